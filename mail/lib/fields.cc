/*
 * Splits text into fields in place, removing quotes and escapes as it goes. The write position
 * cannot overtake the read position, since each step writes at most as much as it reads. The
 * fields point into the caller's text, which must be writable and outlive them. str2fields handles
 * free-form lines with white space, separators and "key=value"; Cstr2arg splits strictly at one
 * delimiter. Both return the number of fields, or -1 with errno set.
 */
#include "skerry/fields.h"

#include <cerrno>
#include <cstring>

namespace {

// Shared by all "=" fields of all calls, so callers must not write through those pointers.
char kEqualsMarker[] = "=";

bool is_white(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool is_sep(char c) {
    // strchr also finds the closing null of its string, so a zero byte has to be ruled out first.
    return c && std::strchr(" \t\n\r#,/:;|", c) != nullptr;
}
bool is_octal(char c) {
    return c >= '0' && c <= '7';
}

// Reads the escape after a backslash at *in; returns false for a backslash
// that ends the text (it is dropped).
bool take_escape(char *&in, char *&out, bool named) {
    in++;
    char c = *in;
    if (!c)
        return false;
    if (is_octal(c)) {
        unsigned v = 0;
        // Takes as many octal digits as follow, keeping the low eight bits: "\101" gives 65, and
        // "\1012" gives 522 & 0xFF = 10.
        while (is_octal(*in))
            v = ((v << 3) | static_cast<unsigned>(*in++ - '0')) & 0xFF;
        *out++ = static_cast<char>(v);
        return true;
    }
    // Without named, a letter after the backslash stands for itself, so "\n" is a plain n for
    // Cstr2arg.
    if (named) {
        switch (c) {
        case 'b':
            c = '\b';
            break;
        case 'f':
            c = '\f';
            break;
        case 'n':
            c = '\n';
            break;
        case 'r':
            c = '\r';
            break;
        }
    }
    *out++ = c;
    in++;
    return true;
}

char *skip_white(char *p) {
    while (is_white(*p))
        p++;
    return p;
}

} // namespace

// "a, b=c" gives "a", "=", "b", "c": the marker is placed ahead of the key, the triple form the
// tailoring code reads. "a,,b" gives an empty middle field. If delimiters is given, it receives
// the character that ended each field.
int str2fields(char *text, int maximum, char **fields, char *delimiters) {
    if (!text) {
        errno = EINVAL;
        return -1;
    }
    int n = 0;
    char *in = text;
    for (;;) {
        in = skip_white(in);
        if (!*in || *in == ';' || *in == '#')
            break;
        // At most maximum - 2 fields are returned, plus the closing null; the test for a pair
        // below is one stricter because it adds two.
        if (n >= maximum - 2) {
            errno = E2BIG;
            return -1;
        }
        char *start = in;
        char *out = in;
        bool quoted = false;
        char end = 0;
        while (*in) {
            char c = *in;
            if (c == '"') {
                quoted = !quoted;
                in++;
            } else if (c == '\\') {
                if (!take_escape(in, out, true))
                    break;
            } else if (!quoted && (c == '=' || is_sep(c))) {
                end = c;
                in++;
                break;
            } else {
                *out++ = c;
                in++;
            }
        }
        if (is_white(end)) {
            // One separator, however much white space stands around it.
            char *next = skip_white(in);
            // ';' and '#' are left unread here, so that the next round sees them and ends the
            // line.
            if (*next == '=' || (is_sep(*next) && *next != ';' && *next != '#')) {
                end = *next;
                in = next + 1;
            } else {
                in = next;
            }
        }
        *out = 0;
        if (end == '=') {
            if (n >= maximum - 3) {
                errno = E2BIG;
                return -1;
            }
            if (delimiters)
                delimiters[n] = '=';
            fields[n++] = kEqualsMarker;
        }
        if (delimiters)
            delimiters[n] = end;
        fields[n++] = start;
    }
    fields[n] = nullptr;
    return n;
}

// Keeps empty fields and white space: "a..b" split at '.' gives "a", "", "b", and an empty text
// gives one empty field.
int Cstr2arg(char *text, int maximum, char **fields, int delimiter) {
    if (!text) {
        errno = EINVAL;
        return -1;
    }
    int n = 0;
    char *in = text;
    for (;;) {
        if (n >= maximum - 2) {
            errno = E2BIG;
            return -1;
        }
        char *start = in;
        char *out = in;
        bool quoted = false;
        bool more = false;
        while (*in) {
            char c = *in;
            if (c == '"') {
                quoted = !quoted;
                in++;
            } else if (c == '\\') {
                if (!take_escape(in, out, false))
                    break;
            } else if (!quoted && c == delimiter) {
                in++;
                // A delimiter promises another field, so "a." yields "a" and an empty one.
                more = true;
                break;
            } else {
                *out++ = c;
                in++;
            }
        }
        *out = 0;
        fields[n++] = start;
        if (!more)
            break;
    }
    fields[n] = nullptr;
    return n;
}
