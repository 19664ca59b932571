// vantrel's engine: regions, the escape-time iteration, the rows of the
// Mandelbrot and Julia pictures as bytes (count + 16) or bits, and our own
// colour ramp for screens without a colour map. No X here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantrel {

constexpr int kPixelOffset = 16;
constexpr int kBaseLimit = 64;

struct Region {
    double lx, ux, ly, uy;
};
constexpr Region kInitial = {-2.0, 1.0, -1.5, 1.5};

// The zoom stack. Empty until the first reset(); the initial region at the
// bottom is never popped.
class RegionStack {
  public:
    bool empty() const { return s_.empty(); }
    const Region& top() const { return s_.back(); }
    void reset() { s_.assign(1, kInitial); }
    void push(const Region& r) { s_.push_back(r); }
    void pop() {
        if (s_.size() > 1) s_.pop_back();
    }
    size_t size() const { return s_.size(); }

  private:
    std::vector<Region> s_;
};

// Steps z <- z^2 + c from z0 that keep |z|^2 <= 4, at most `limit`.
inline int escape_count(double zr, double zi, double cr, double ci, int limit) {
    int count = 0;
    while (count < limit) {
        double r2 = zr * zr, i2 = zi * zi;
        double t = r2 - i2 + cr;
        zi = 2 * zr * zi + ci;
        zr = t;
        if (zr * zr + zi * zi > 4.0) break;
        ++count;
    }
    return count;
}

// Bytes per image row: one per pixel in colour, one bit per pixel (and a
// spare byte) on a monochrome screen.
inline int row_bytes(int width, bool mono) { return mono ? width / 8 + 1 : width; }
inline int limit_for(bool mono) { return mono ? kBaseLimit : 4 * kBaseLimit; }

// One Mandelbrot row at imaginary part y, columns from lx by dx. Colour:
// the byte count + 16 of each column; mono: the bit of every column that
// never escapes, most significant first (the row is cleared first).
void mandel_row(double lx, double dx, double y, int width, int limit, bool mono, uint8_t* row);

// What one drawing of the Mandelbrot set uses: the picture's width and the
// height noted at the last width change give the steps.
struct MandelFrame {
    double dx, dy;
};
inline MandelFrame mandel_frame(const Region& r, int width, int noted_height) {
    return {(r.ux - r.lx) / width, (r.uy - r.ly) / noted_height};
}

// Row `row` of the Mandelbrot picture of region r with steps f.
inline void mandel_picture_row(const Region& r, const MandelFrame& f, int row, int width,
                               int limit, bool mono, uint8_t* buf) {
    mandel_row(r.lx, f.dx, r.uy - row * f.dy, width, limit, mono, buf);
}

// Julia row r of a width x height picture of the square -1.5..1.5 for the
// constant a + ib: `row` is row r, `mirror` row height - r (column c of
// one is column width - 1 - c of the other). Mono rows are not cleared.
void julia_rows(double a, double b, int r, int width, int height, int limit, bool mono,
                uint8_t* row, uint8_t* mirror);

// The region of a rubber band from (x0, y0) to (x1, y1), either way round,
// in a picture noted as W x H.
Region zoom_region(const Region& r, int x0, int y0, int x1, int y1, int W, int H);

// The point of the region at pixel (x, y) of a width x height window.
void region_point(const Region& r, int x, int y, int width, int height, double* a, double* b);

// Our ramp of 256 colours, 0xRRGGBB; entry 16 (never escaped at the
// colour limit) is dark.
uint32_t ramp_rgb(uint8_t v);

}  // namespace vantrel
