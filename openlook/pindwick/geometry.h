// Screen arithmetic of the help windows, apart from X.
#pragma once

#include <string>

// "DISPLAY=" and `name` with its screen part (the "." and digits after the
// display number that follows the last ":") made ".<screen>", or
// ".<screen>" appended when it has none.
std::string display_setting(const std::string& name, int screen);

struct Rect {
    int x, y, width, height;
};
constexpr int kSnapWidth = 80, kSnapHeight = 73;
// The part of a screen the magnifier shows around the pointer.
Rect snapshot_rect(int pointer_x, int pointer_y, int screen_width, int screen_height);

// The glass and its mask, one bit deep, rows padded to 16 bits, most
// significant bit leftmost (an XBM would pad to 8). The mask is clear over
// the lens, where the snapshot shows through.
constexpr int kGlassWidth = 199, kGlassHeight = 133, kLensX = 35, kLensY = 5;
constexpr int kGlassStride = (kGlassWidth + 15) / 16 * 2;
const unsigned char* glass_bits();
const unsigned char* glass_mask_bits();
