/*
 * Feeds arbitrary bytes to parse_clockrc and traps unless every setting is 0 or 1 and face
 * survives reformatting.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    Settings s = parse_clockrc(text);
    if ((s.face | s.seconds | s.date) & ~1) __builtin_trap();
    if (parse_clockrc(format_clockrc(s)).face != s.face) __builtin_trap();
    return 0;
}
