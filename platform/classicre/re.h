// The classic re_comp/re_exec pair, rebuilt over POSIX basic expressions in
// the C locale: "." matches every byte, "+ ? | {" are plain characters, and a
// failed compile leaves nothing to execute.
#pragma once

#include <string>

namespace classicre {

struct Regex;

// Compiles `text`; 0 with *out set, else the regcomp error number and *out
// null. The caller frees *out with re_free.
int re_compile(const std::string& text, Regex** out);

// Whether the expression matches anywhere in `s` (the re_exec use).
bool re_search(const Regex* re, const char* s);

// Whether the leftmost match starts at the first character of `s`.
bool re_match_start(const Regex* re, const char* s);

// The text of a regcomp error number.
std::string re_error_text(int error);

void re_free(Regex* re);

}  // namespace classicre
