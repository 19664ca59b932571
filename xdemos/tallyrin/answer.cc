/*
 * Turns an input stream into one-letter commands: read_answer fills the caller's buffer with a
 * line, and parse_answer judges it by its first byte alone.
 */
#include "answer.h"

#include <cctype>
#include <cstring>

Answer parse_answer(const char* line) {
    switch (toupper(static_cast<unsigned char>(line[0]))) {
    case 'S':
    case '\n':
    case '\0': return Answer::Show;
    case 'Z': return Answer::Zero;
    case 'Q': return Answer::Quit;
    default: return Answer::Invalid;
    }
}

bool read_answer(FILE* in, char buf[10]) {
    if (!fgets(buf, 10, in)) return false;
    // No newline means the line was cut, or that input ended without one; EOF stops the loop in
    // the second case.
    if (!strchr(buf, '\n')) {
        int c;
        while ((c = getc(in)) != EOF && c != '\n') {
        }
    }
    return true;
}
