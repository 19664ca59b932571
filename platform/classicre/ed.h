// Ed-style regular expressions (the compile-and-advance family) over POSIX
// basic expressions in the C locale, where "." matches every byte and
// "+ ? | {" are plain characters.
#pragma once

#include <string>

namespace classicre {

struct EdRegex;

// Error numbers of the ed family.
enum EdError {
    kEdRange = 11,      // bad range in a bracket expression
    kEdSubReg = 25,     // \digit out of range
    kEdOther = 36,      // any other fault
    kEdParen = 42,      // \( \) imbalance
    kEdBrace = 45,      // \{ \} imbalance
    kEdBadBrace = 46,   // bad number inside \{ \}
    kEdBracket = 49,    // [ ] imbalance
    kEdSpace = 50,      // expression too big
};

// Compiles `text`; 0 with *out set, else an ed error number and *out null.
// The caller frees *out with ed_free.
int ed_compile(const std::string& text, EdRegex** out);

// Whether the expression matches `s` starting at its first character (the
// match need not reach the end unless the expression ends in "$").
bool ed_advance(const char* s, const EdRegex* re);

void ed_free(EdRegex* re);

}  // namespace classicre
