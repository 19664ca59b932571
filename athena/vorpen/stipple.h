// The stippled background of the mode Form: when it is used and its bits.
#pragma once

namespace vorpen {

// 16 by 16, rows of 0x55 0x55 and 0xAA 0xAA by turns.
extern const unsigned char kStippleBits[32];

// With -stipple, or on a screen whose default visual has 2 colormap
// entries or fewer.
inline bool use_stipple(bool option, int map_entries) { return option || map_entries <= 2; }

}  // namespace vorpen
