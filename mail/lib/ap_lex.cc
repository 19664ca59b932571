// The lexer of the address parser and its input sources.
#include <cstdio>
#include <cstdlib>

#include "ap_internal.h"
#include "skerry/ap.h"

// Both depths are saved by ap_fpush and put back by ap_fpop, so brackets or groups left open in an
// included file do not carry over to the text around it.
int ap_angle_depth = 0;
int ap_group_depth = 0;

namespace {

// Differs from 0, which the readers return for the end of input.
constexpr int kEnd = -1;

enum Class {
    C_BLANK,
    C_ILLEGAL,
    C_END,
    C_SPECIAL,
    C_QUOTE_NEXT,
    C_ATOM,
    C_OPEN,
    C_CLOSE,
    C_STRING,
    C_BRACKET
};

// Carriage return and the other control characters are illegal, but backspace counts as an atom.
Class char_class(int c) {
    if (c == 0)
        return C_END;
    if (c == '\t' || c == '\n' || c == ' ')
        return C_BLANK;
    if (c < 0x20 || c >= 0x7F)
        return c == '\b' ? C_ATOM : C_ILLEGAL;
    switch (c) {
    case ',':
    case '@':
    case ':':
    case ';':
    case '<':
    case '>':
        return C_SPECIAL;
    case '\\':
        return C_QUOTE_NEXT;
    case '(':
        return C_OPEN;
    case ')':
        return C_CLOSE;
    case '"':
        return C_STRING;
    case '[':
    case ']':
        return C_BRACKET;
    }
    return C_ATOM;
}

// ---- sources

struct Source {
    // Returns the next character, or 0 at the end.
    int (*read)(Source *);
    const char *text;
    FILE *fp;
    int pushed;       // the push-back character, or kEnd for none
    bool ended;       // the end was pushed back
    int angle, group; // saved depths of the source below
    Source *below;
};

// Stops at a newline without stepping over it, so further reads keep returning 0.
int read_text(Source *s) {
    if (!s->text || !*s->text || *s->text == '\n')
        return 0;
    return static_cast<unsigned char>(*s->text++);
}

// A newline becomes a comma, so the lines of a file read as a list of addresses.
int read_file(Source *s) {
    int c = std::getc(s->fp);
    if (c == EOF)
        return 0;
    return c == '\n' ? ',' : c;
}

// The bottom of the source stack. It is static, so ap_fpop must never free it.
Source text_source = {read_text, nullptr, nullptr, kEnd, false, 0, 0, nullptr};
Source *current = &text_source;

int next_char() {
    Source *s = current;
    // Once the end is pushed back it is returned again and again, until ap_restart or ap_use_text
    // clears the flag.
    if (s->ended)
        return 0;
    int c;
    if (s->pushed != kEnd) {
        c = s->pushed;
        s->pushed = kEnd;
    } else {
        c = s->read(s);
    }
    // Bytes with the top bit set read as DEL, which is illegal.
    return c >= 0x80 ? 0x7F : c;
}

// Holds a single character, so a second push before a read would overwrite the first. The end goes
// into its own flag.
void push_back(int c) {
    if (c == 0)
        current->ended = true;
    else
        current->pushed = c;
}

} // namespace

void ap_use_text(const char *text) {
    text_source.text = text;
    text_source.pushed = kEnd;
    text_source.ended = false;
}

const char *ap_text_position() {
    Source *s = &text_source;
    if (s->ended || !s->text)
        return nullptr;
    // A pushed-back character was already read from the text, so the position is one earlier.
    // After the word in "a,b" the comma is pending, and the result points at it.
    const char *p = s->text - (s->pushed != kEnd ? 1 : 0);
    return (*p && *p != '\n') ? p : nullptr;
}

void ap_restart() {
    // The pushed-back character is kept, as it belongs to the next address.
    current->ended = false;
}

// On failure returns -1 with the current source unchanged. On success the file is read until
// ap_fpop, which closes it.
int ap_fpush(const char *path) {
    FILE *fp = std::fopen(path, "r");
    if (!fp)
        return -1;
    Source *s = static_cast<Source *>(std::calloc(1, sizeof(Source)));
    if (!s) {
        std::fclose(fp);
        return -1;
    }
    *s = Source{read_file, nullptr, fp, kEnd, false, ap_angle_depth, ap_group_depth, current};
    current = s;
    return 0;
}

void ap_fpop() {
    if (current == &text_source)
        return;
    Source *s = current;
    current = s->below;
    ap_angle_depth = s->angle;
    ap_group_depth = s->group;
    std::fclose(s->fp);
    std::free(s);
}

// Reads one token and leaves the character that ended a word for the next call. "joe@host" gives a
// word, APT_AT, a word, then APT_END on each further call.
int ap_token(std::string *text) {
    int c;
    do
        c = next_char();
    while (char_class(c) == C_BLANK);
    text->clear();
    switch (char_class(c)) {
    case C_END:
        push_back(0);
        return APT_END;
    case C_ILLEGAL:
        return APT_ERROR;
    case C_SPECIAL:
        switch (c) {
        case ',':
            return APT_COMMA;
        case '@':
            return APT_AT;
        case ':':
            return APT_COLON;
        case ';':
            return APT_SEMI;
        case '>':
            return APT_RANGLE;
        }
        // Only "<" gets here. A second one directly after it makes an include; anything else is
        // pushed back.
        c = next_char();
        if (c == '<')
            return APT_INCLUDE;
        push_back(c);
        return APT_LANGLE;
    case C_OPEN: {
        // Comments nest, and the inner parentheses stay in the text: "(a(b)c)" yields "a(b)c".
        int depth = 1;
        for (;;) {
            c = next_char();
            Class k = char_class(c);
            if (k == C_END) {
                push_back(0);
                return APT_ERROR;
            }
            if (k == C_ILLEGAL)
                return APT_ERROR;
            // The backslash is dropped and the next character is taken literally, so a quoted
            // parenthesis does not change the depth and an illegal character is accepted.
            if (k == C_QUOTE_NEXT) {
                c = next_char();
                if (char_class(c) == C_END) {
                    push_back(0);
                    return APT_ERROR;
                }
            } else if (k == C_OPEN) {
                depth++;
            } else if (k == C_CLOSE && --depth == 0) {
                return APT_COMMENT;
            }
            *text += static_cast<char>(c);
        }
    }
    // Only the end of input is an error here; blanks, specials and illegal characters are kept. An
    // empty string "" returns a word with empty text.
    case C_STRING:
        for (;;) {
            c = next_char();
            if (c == 0) {
                push_back(0);
                return APT_ERROR;
            }
            if (c == '"')
                return APT_WORD;
            if (c == '\\') {
                c = next_char();
                if (c == 0) {
                    push_back(0);
                    return APT_ERROR;
                }
            }
            *text += static_cast<char>(c);
        }
    default:
        break;
    }
    // A word: atoms, backslashes (kept, protecting nothing), ")", "[" and "]".
    for (;;) {
        *text += static_cast<char>(c);
        c = next_char();
        Class k = char_class(c);
        if (k == C_ILLEGAL)
            return APT_ERROR;
        // A blank, a special, "(", a double quote or the end finishes the word.
        if (k != C_ATOM && k != C_QUOTE_NEXT && k != C_CLOSE && k != C_BRACKET)
            break;
    }
    push_back(c);
    return APT_WORD;
}
