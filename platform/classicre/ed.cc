/*
 * Gives regular expressions the error numbers of the ed family, leaving compiling and matching to
 * the re functions. ed_compile wraps the compiled Regex in an EdRegex, or sends the failure code
 * through ed_error, which may scan the text again to recognise an open bracket.
 */
#include "ed.h"

#include <regex.h>

#include "re.h"

namespace classicre {

struct EdRegex {
    Regex* re;
};

namespace {

// Whether a bracket expression of `s` runs to the end. The C library reports
// that as a collation fault; ed reports it as the bracket imbalance it is.
bool open_bracket(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\') {
            ++i;
        } else if (s[i] == '[') {
            size_t j = i + 1;
            if (j < s.size() && s[j] == '^') ++j;
            // A "]" right after "[" or "[^" is an ordinary member, so "[]" is still open while
            // "[]a]" is closed.
            if (j < s.size() && s[j] == ']') ++j;
            for (; j < s.size() && s[j] != ']'; ++j) {
                if (s[j] == '[' && j + 1 < s.size() && (s[j + 1] == ':' || s[j + 1] == '.' || s[j + 1] == '=')) {
                    size_t end = s.find(std::string(1, s[j + 1]) + "]", j + 2);
                    if (end == std::string::npos) return true;
                    // Jumps to the "]" that ends the class, so in "[[:alpha:]]" only the last one
                    // closes the expression.
                    j = end + 1;
                }
            }
            if (j >= s.size()) return true;
            i = j;
        }
    }
    return false;
}

int ed_error(int posix, const std::string& text) {
    // Checked ahead of the switch, so "x[ab" yields 49 whichever code regcomp chose.
    if (posix != REG_EBRACK && open_bracket(text)) return kEdBracket;
    switch (posix) {
        case REG_EBRACK: return kEdBracket;
        case REG_EPAREN: return kEdParen;
        case REG_EBRACE: return kEdBrace;
        case REG_BADBR: return kEdBadBrace;
        case REG_ESUBREG: return kEdSubReg;
        case REG_ERANGE: return kEdRange;
        case REG_ESPACE: return kEdSpace;
        default: return kEdOther;
    }
}

}  // namespace

int ed_compile(const std::string& text, EdRegex** out) {
    *out = nullptr;
    Regex* r = nullptr;
    int rc = re_compile(text, &r);
    if (rc != 0) return ed_error(rc, text);
    *out = new EdRegex{r};
    return 0;
}

bool ed_advance(const char* s, const EdRegex* re) { return re_match_start(re->re, s); }

void ed_free(EdRegex* re) {
    if (!re) return;
    re_free(re->re);
    delete re;
}

}  // namespace classicre
