/*
 * Draws the dog's one-bit pictures from ellipses, rectangles and thick lines, and works out where
 * a picture falls along one axis of a widget. Each picture is painted afresh on a Canvas, where
 * later shapes overwrite earlier ones, so the drawing order matters. Canvas::set is the single
 * place that changes bits, which settles clipping and bit order for the other shapes. The
 * placement arithmetic is separate and keeps no state.
 */
#include "picture.h"

#include <algorithm>
#include <cmath>

namespace dogs {

namespace {

// Rounds up to whole bytes: (152 + 7) / 8 = 19.
constexpr int kRowBytes = (kPictureWidth + 7) / 8;

struct Canvas {
    std::vector<unsigned char> bits = std::vector<unsigned char>(kRowBytes * kPictureHeight);
    void set(int x, int y, bool on = true) {
        // Shapes may overrun the edge: a bark stroke ending at x 151 also covers x 152, which
        // would otherwise land in the next row.
        if (x < 0 || y < 0 || x >= kPictureWidth || y >= kPictureHeight) return;
        unsigned char& b = bits[static_cast<size_t>(y) * kRowBytes + x / 8];
        if (on) b |= static_cast<unsigned char>(1u << (x % 8));
        else b &= static_cast<unsigned char>(~(1u << (x % 8)));
    }
    void ellipse(int cx, int cy, int rx, int ry, bool on = true) {
        for (int y = cy - ry; y <= cy + ry; y++)
            for (int x = cx - rx; x <= cx + rx; x++) {
                double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
                if (dx * dx + dy * dy <= 1.0) set(x, y, on);
            }
    }
    void rect(int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++) set(x, y);
    }
    // A line `r` pixels thick from (x0, y0) to (x1, y1).
    void line(int x0, int y0, int x1, int y1, double r) {
        // The ends must differ, since len2 is a divisor. The margin of 4 around the box limits r
        // to 4.
        double lx = x1 - x0, ly = y1 - y0, len2 = lx * lx + ly * ly;
        for (int y = std::min(y0, y1) - 4; y <= std::max(y0, y1) + 4; y++)
            for (int x = std::min(x0, x1) - 4; x <= std::max(x0, x1) + 4; x++) {
                double t = std::clamp(((x - x0) * lx + (y - y0) * ly) / len2, 0.0, 1.0);
                double dx = x - (x0 + t * lx), dy = y - (y0 + t * ly);
                if (dx * dx + dy * dy <= r * r) set(x, y);
            }
    }
};

}  // namespace

std::vector<unsigned char> picture_bits(Picture which) {
    Canvas c;
    c.ellipse(76, 50, 38, 17);       // body
    c.ellipse(120, 32, 14, 13);      // head
    c.ellipse(135, 38, 10, 6);       // snout
    c.ellipse(112, 24, 5, 11, false);  // ear, cut out of the head
    c.ellipse(112, 26, 3, 8);
    c.set(125, 27, false);           // eye
    c.set(126, 27, false);
    c.set(125, 28, false);
    c.set(126, 28, false);
    for (int x : {46, 58, 90, 102}) c.rect(x, 60, x + 6, 86);
    if (which == kWag1) c.line(40, 44, 14, 16, 2.5);
    else c.line(40, 44, 12, 58, 2.5);
    if (which == kBark) {
        c.line(130, 40, 146, 46, 1.5);  // open mouth
        for (int i = 0; i < 3; i++) c.line(148, 30 + 8 * i, 151, 28 + 10 * i, 1.0);
        for (int y = 40; y <= 44; y++)
            for (int x = 138; x <= 146; x++) c.set(x, y, false);
    }
    return c.bits;
}

// Size 200, margin 4, picture 152 leaves 192 and gives dst 100 - 76 = 24. Size 100 leaves 92, so
// src is 30. A copy of zero or less means there is nothing to show.
AxisPlace place_axis(int size, int margin, int picture) {
    int inner = size - 2 * margin;
    if (picture < std::max(inner, 0)) return {0, size / 2 - picture / 2, picture};
    return {(picture - inner) / 2, margin, inner};
}

}  // namespace dogs
