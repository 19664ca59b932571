/*
 * Feeds arbitrary bytes to the decoder and traps if a message it accepts fails to decode again
 * after encoding.
 */
#include <cstddef>
#include <cstdint>

#include "wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XtwMessage m;
    if (xtw_decode(data, size, &m)) {
        std::vector<uint8_t> again = xtw_encode(m);
        XtwMessage n;
        if (!xtw_decode(again.data(), again.size(), &n)) __builtin_trap();
    }
    return 0;
}
