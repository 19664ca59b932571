// Any expression and text, bounded: compile, search, match; never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "re.h"

// The first newline splits the input: "a+\nb" gives the expression "a+" and the text "b". Without
// a newline everything is expression and the text is empty.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 200) return 0;
    std::string in(reinterpret_cast<const char*>(data), size);
    size_t cut = in.find('\n');
    std::string expr = in.substr(0, cut);
    std::string text = cut == std::string::npos ? "" : in.substr(cut + 1);
    // c_str() would end the expression at an embedded null byte.
    if (expr.find('\0') != std::string::npos) return 0;
    classicre::Regex* re = nullptr;
    if (classicre::re_compile(expr, &re) == 0) {
        classicre::re_search(re, text.c_str());
        classicre::re_match_start(re, text.c_str());
        classicre::re_free(re);
    }
    return 0;
}
