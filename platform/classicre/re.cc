/*
 * Wraps regcomp and regexec so that compiling, matching and error texts all run under the C
 * locale. Each function holds a CLocale on its stack, which restores the thread's previous locale
 * on every return.
 */
#include "re.h"

#include <locale.h>
#include <regex.h>

namespace classicre {

struct Regex {
    regex_t re;
};

namespace {

// Under a UTF-8 locale "." would miss a byte that is not a whole character.
class CLocale {
  public:
    CLocale() {
        // Created once and kept, since uselocale needs the object to stay valid while it is in
        // force.
        static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
        old_ = uselocale(c);
    }
    ~CLocale() { uselocale(old_); }

  private:
    locale_t old_;
};

}  // namespace

int re_compile(const std::string& text, Regex** out) {
    *out = nullptr;
    CLocale c;
    Regex* r = new Regex;
    int rc = regcomp(&r->re, text.c_str(), 0);
    if (rc != 0) {
        delete r;
        return rc;
    }
    *out = r;
    return 0;
}

bool re_search(const Regex* re, const char* s) {
    CLocale c;
    return regexec(&re->re, s, 0, nullptr, 0) == 0;
}

bool re_match_start(const Regex* re, const char* s) {
    CLocale c;
    regmatch_t m;
    // regexec reports the leftmost match, so "x[ab]" on "yxa" gives offset 1 and fails here.
    return regexec(&re->re, s, 1, &m, 0) == 0 && m.rm_so == 0;
}

std::string re_error_text(int error) {
    CLocale c;
    char buf[256];
    regerror(error, nullptr, buf, sizeof buf);
    return buf;
}

void re_free(Regex* re) {
    if (!re) return;
    regfree(&re->re);
    delete re;
}

}  // namespace classicre
