/*
 * Provides the string helpers for names, paths and tailoring fields. Comparisons without regard to
 * case go through one folding function that changes ASCII letters only, so the locale has no
 * effect on them. Functions that take a result buffer return that buffer, while path_dup and
 * str_join return memory that the caller frees. fields2str turns a field list back into one line
 * of text, rendering its fields one at a time.
 */
#include "skerry/text.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
inline int up(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}
} // namespace

// An absolute name ignores the directory. With a null directory "rel" becomes "/rel". Output
// longer than size - 1 is cut.
char *path_join(const char *name, const char *directory, char *result, size_t size) {
    if (*name == '/')
        std::snprintf(result, size, "%s", name);
    else
        std::snprintf(result, size, "%s/%s", directory ? directory : "", name);
    return result;
}

char *path_dup(const char *name, const char *directory) {
    char buf[kPathMax];
    return strdup(path_join(name, directory, buf, sizeof buf));
}

void get_ids(int *real, int *effective) {
    if (real)
        *real = static_cast<int>(getuid());
    if (effective)
        *effective = static_cast<int>(geteuid());
}

// Null equals only null here, whereas ci_order takes null as an empty string.
bool ci_same(const char *a, const char *b) {
    if (!a || !b)
        return a == b;
    return ci_order(a, b) == 0;
}

bool str_same(const char *a, const char *b) {
    if (!a || !b)
        return a == b;
    return std::strcmp(a, b) == 0;
}

// Compares at most n characters; n of zero or less compares the whole strings.
bool ci_prefix(const char *a, const char *b, int n) {
    if (!a || !b)
        return a == b;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(a);
    const unsigned char *q = reinterpret_cast<const unsigned char *>(b);
    for (int i = 0; n <= 0 || i < n; i++, p++, q++) {
        if (up(*p) != up(*q))
            return false;
        // Both strings end here, since the characters were just found equal.
        if (!*p)
            return true;
    }
    return true;
}

int ci_order(const char *a, const char *b) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(a ? a : "");
    const unsigned char *q = reinterpret_cast<const unsigned char *>(b ? b : "");
    for (;; p++, q++) {
        int d = up(*p) - up(*q);
        if (d || !*p)
            return d;
    }
}

// Gives the offset of the first match, or -1. The separate test for n == 0 is needed because
// ci_prefix takes a length of 0 as "compare everything".
int ci_index(const char *needle, const char *text) {
    size_t n = std::strlen(needle);
    for (const char *t = text; *t; t++)
        if (ci_prefix(t, needle, static_cast<int>(n)) || n == 0)
            return static_cast<int>(t - text);
    return n == 0 ? 0 : -1;
}

// The result never grows past the text, so a buffer of the text's length plus one is enough.
char *squash_blanks(const char *text, char *result) {
    char *out = result;
    bool blank = false;
    for (const char *p = text; *p; p++) {
        if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') {
            // A blank is only noted here and written before the next visible character. Leading
            // blanks are not noted and trailing ones never get written.
            blank = out != result;
            continue;
        }
        if (blank)
            *out++ = ' ';
        blank = false;
        *out++ = *p;
    }
    *out = 0;
    return result;
}

// The argument list must end with a null pointer, which stops the loop.
char *str_join(const char *first, ...) {
    std::string all;
    va_list ap;
    va_start(ap, first);
    for (const char *s = first; s; s = va_arg(ap, const char *))
        all += s;
    va_end(ap);
    return strdup(all.c_str());
}

namespace {
bool needs_quotes(const char *f) {
    return std::strpbrk(f, "\t ,./:;=|") != nullptr;
}

void render_field(const char *f, std::string &out) {
    // An empty field is shown as a bare comma; a comma inside a field therefore forces quotes.
    if (!*f) {
        out += ',';
        return;
    }
    bool q = needs_quotes(f);
    if (q)
        out += '"';
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(f); *p; p++) {
        switch (*p) {
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            // Control characters become three octal digits, such as \001; bytes from 0200 up pass
            // unchanged.
            if (*p < 040 || *p == 0177) {
                char b[8];
                std::snprintf(b, sizeof b, "\\%03o", *p);
                out += b;
            } else {
                out += static_cast<char>(*p);
            }
        }
    }
    if (q)
        out += '"';
}
} // namespace

char *fields2str(int width, char **fields, char *result) {
    std::string out;
    int col = 0;
    for (int i = 0; fields && fields[i]; i++) {
        std::string one;
        // "=", "name", "abc" becomes name=abc. With fewer than two fields after it, "=" is
        // rendered like any other field.
        if (std::strcmp(fields[i], "=") == 0 && fields[i + 1] && fields[i + 2]) {
            render_field(fields[i + 1], one);
            one += '=';
            render_field(fields[i + 2], one);
            i += 2;
        } else {
            render_field(fields[i], one);
        }
        if (!out.empty()) {
            if (width > 0 && col + 1 + static_cast<int>(one.size()) > width) {
                out += "\n\t";
                // The tab that starts a continuation line counts as 8 columns.
                col = 8;
            } else {
                out += ' ';
                col++;
            }
        }
        out += one;
        col += static_cast<int>(one.size());
    }
    // The caller's buffer must hold kFieldsTextSize bytes; longer text is cut.
    std::snprintf(result, kFieldsTextSize, "%s", out.c_str());
    return result;
}
