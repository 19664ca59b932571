// The dog pictures and where a picture goes in its widget: pure data and
// arithmetic, no X.
#pragma once

#include <vector>

namespace dogs {

constexpr int kPictureWidth = 152, kPictureHeight = 91;
enum Picture { kWag1 = 0, kWag2 = 1, kBark = 2 };

// A one-bit picture in bitmap-file order: rows of 19 bytes, the lowest bit
// of each byte leftmost; a set bit is the foreground.
std::vector<unsigned char> picture_bits(Picture which);

// One axis of the placement: the picture is centred when it is smaller
// than the room inside the margins, else its middle is shown.
struct AxisPlace {
    int src, dst, copy;
};
AxisPlace place_axis(int size, int margin, int picture);

}  // namespace dogs
