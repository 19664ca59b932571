// The keycode and keysym file readers over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "xlate.h"

// A broken rule ends in a trap, which the fuzzer reports as a crash along with the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    unsigned char table[256];
    // The reader leaves keycodes below 8 as they were, so they must start at zero for the check
    // below.
    std::memset(table, 0, sizeof table);
    parse_xc_text(text, size, table);
    for (int kc = 0; kc < 256; kc++)
        if (table[kc] > 126 || (table[kc] && kc < 8)) __builtin_trap();
    XsPair pairs[kXsymPairs];
    int n = parse_xs_text(text, size, pairs);
    if (n < 0 || n > kXsymPairs) __builtin_trap();
    for (int i = 0; i < n; i++)
        if (pairs[i].keyn < 1 || pairs[i].keyn > 126 || pairs[i].keysym == 0) __builtin_trap();
    char saved[256 * 12];
    size_t len = format_xcodetable(table, saved, sizeof saved);
    unsigned char back[256] = {};
    parse_xc_text(saved, len, back);
    // Saving and rereading must give back the same 248 entries from keycode 8 up.
    if (std::memcmp(back + 8, table + 8, 248) != 0) __builtin_trap();
    return 0;
}
