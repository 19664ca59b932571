// Feeds arbitrary bytes to the colour database reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "colordb.h"

// For every input the table must hold at most kMaxColors entries, each with a name of 1 to
// kMaxNameLength bytes. A breach traps, which the fuzzer records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    auto table =
        tintrel::read_color_db(std::string_view(reinterpret_cast<const char *>(data), size));
    if (table.size() > tintrel::kMaxColors)
        __builtin_trap();
    for (const auto &e : table)
        if (e.name.empty() || e.name.size() > tintrel::kMaxNameLength)
            __builtin_trap();
    return 0;
}
