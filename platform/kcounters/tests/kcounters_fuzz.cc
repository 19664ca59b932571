/*
 * Feeds arbitrary bytes to parse_cpu_line with their exact length, ignoring the result.
 */
#include <cstddef>
#include <cstdint>

#include "kcounters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint32_t c[kcounters::kStates];
    kcounters::parse_cpu_line(reinterpret_cast<const char*>(data), size, c);
    return 0;
}
