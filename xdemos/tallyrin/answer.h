// tallyrin's command line: one answer a line, read from a stream.
#pragma once

#include <cstdio>

enum class Answer { Show, Zero, Quit, Invalid };

// By the first character, in either case; an empty line shows.
Answer parse_answer(const char* line);
// Reads one line, keeping at most 9 characters and discarding the rest of
// a longer one, so a line is always one answer. False at end of input.
bool read_answer(FILE* in, char buf[10]);
