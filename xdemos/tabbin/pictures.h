// tabbin's pictures, as XBM bit data (rows of bytes, least significant bit
// leftmost), drawn by tools/draw_cats.py.
#pragma once

namespace tabbin {

constexpr int kCatSize = 32;  // every cat picture and the icon are square
constexpr int kCatCount = 33; // picture 0 is blank: it erases
constexpr int kCursorWidth = 17, kCursorHeight = 12;
constexpr int kCursorHotX = 8, kCursorHotY = 7;

extern const unsigned char *const kCatBits[kCatCount];
extern const unsigned char kIconBits[];
extern const unsigned char kCursorBits[];
extern const unsigned char kCursorMaskBits[];

// Whether pixel (x, y) of an XBM picture `width` pixels wide is set.
inline bool picture_bit(const unsigned char *bits, int width, int x, int y) {
    return (bits[y * ((width + 7) / 8) + x / 8] >> (x % 8)) & 1;
}

} // namespace tabbin
