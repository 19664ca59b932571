// The layout grammar on any bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "table_layout.h"

// Parses the input as a layout string and traps if an entry has an empty or overlong name, a span
// below 1 or a negative cell, then runs the option parser on the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string s(reinterpret_cast<const char*>(data), size);
    tbl::Parsed p = tbl::parse_layout(s);
    for (const tbl::Location& l : p.entries)
        if (l.name.empty() || l.name.size() > tbl::kMaxRun || l.hspan < 1 || l.vspan < 1 ||
            l.col < 0 || l.row < 0)
            __builtin_trap();
    tbl::parse_options(s);
    return 0;
}
