/*
 * Turns regions of the plane into rows of escape counts, and screen positions back into points.
 * The row functions run escape_count on each column and store count + 16 as a byte, or set a bit
 * where the limit was reached; ramp_rgb gives those bytes their colours. Nothing is kept between
 * calls: the caller owns the buffers.
 */
#include "fractal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantrel {

void mandel_row(double lx, double dx, double y, int width, int limit, bool mono, uint8_t* row) {
    if (mono) memset(row, 0, row_bytes(width, true));
    for (int c = 0; c < width; ++c) {
        double x = lx + c * dx;
        int n = escape_count(x, y, x, y, limit);
        // At the colour limit, count 256 + 16 is 272, which wraps to byte 16; count 240 gives byte
        // 0.
        if (!mono)
            row[c] = static_cast<uint8_t>(n + kPixelOffset);
        else if (n == limit)
            row[c / 8] |= 0x80 >> (c % 8);
    }
}

void julia_rows(double a, double b, int r, int width, int height, int limit, bool mono,
                uint8_t* row, uint8_t* mirror) {
    double dx = 2 * 1.5 / width, dy = 2 * 1.5 / height;
    double y = -1.5 + r * dy;
    for (int c = 0; c < width; ++c) {
        double x = -1.5 + c * dx;
        int n = escape_count(x, y, a, b, limit);
        // z and -z have the same square, so one count serves both rows.
        int m = width - 1 - c;
        if (!mono) {
            row[c] = mirror[m] = static_cast<uint8_t>(n + kPixelOffset);
        } else if (n == limit) {
            row[c / 8] |= 0x80 >> (c % 8);
            mirror[m / 8] |= 0x80 >> (m % 8);
        }
    }
}

Region zoom_region(const Region& r, int x0, int y0, int x1, int y1, int W, int H) {
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    double w = r.ux - r.lx, h = r.uy - r.ly;
    Region z;
    // Screen y grows downwards, so the smaller y gives the upper bound. On the initial region at
    // 150 x 150, (75, 30) to (25, 60) gives x -1.5 to -0.5 and y 0.3 to 0.9.
    z.lx = r.lx + static_cast<double>(x0) / W * w;
    z.ux = r.lx + static_cast<double>(x1) / W * w;
    z.uy = r.uy - static_cast<double>(y0) / H * h;
    z.ly = r.uy - static_cast<double>(y1) / H * h;
    return z;
}

void region_point(const Region& r, int x, int y, int width, int height, double* a, double* b) {
    *a = r.lx + static_cast<double>(x) / width * (r.ux - r.lx);
    *b = r.uy - static_cast<double>(y) / height * (r.uy - r.ly);
}

uint32_t ramp_rgb(uint8_t v) {
    // Entry 16 is count 0 of the 8-bit byte cycle: dark; the counts above
    // it run through blue, white and orange.
    double t = static_cast<uint8_t>(v - kPixelOffset) / 255.0;
    auto channel = [](double x) { return static_cast<uint32_t>(std::lround(std::clamp(x, 0.0, 1.0) * 255)); };
    double r = 9 * (1 - t) * t * t * t;
    double g = 15 * (1 - t) * (1 - t) * t * t;
    double b = 8.5 * (1 - t) * (1 - t) * (1 - t) * t;
    // Lift the exterior so that near counts differ visibly from the dark set.
    if (v != kPixelOffset) {
        // The square root lifts low values most: at count 1 blue goes from about 8 to 98 of 255.
        r = 0.15 + 0.85 * std::sqrt(r);
        g = 0.10 + 0.90 * std::sqrt(g);
        b = 0.25 + 0.75 * std::sqrt(b);
    }
    return channel(r) << 16 | channel(g) << 8 | channel(b);
}

}  // namespace vantrel
