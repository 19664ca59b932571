// Pattern conversion and compilation: any pattern either compiles or is
// reported; the filter then runs on a few names without fault.
#include <cstdint>
#include <string>

#include "ed.h"
#include "pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    std::string pattern(reinterpret_cast<const char*>(data), size);
    if (pattern.find('\0') != std::string::npos) return 0;
    classicre::EdRegex* re = nullptr;
    // The compile errors PatternFilter would exit on are taken here instead.
    if (classicre::ed_compile(quibrel::PatternToRegex(pattern), &re) != 0) return 0;
    for (const char* name : {"", ".", "a.hlp", "xa", "\xe9\xff", "[ab]"})
        classicre::ed_advance(name, re);
    classicre::ed_free(re);
    return 0;
}
