// wendral's logo and icon: 64 x 64 XBM bits, drawn by tools/draw_logo.py.
#pragma once

namespace wendral {

constexpr int kLogoSize = 64;
extern const unsigned char kLogoBits[kLogoSize * kLogoSize / 8];

} // namespace wendral
