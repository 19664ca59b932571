/*
 * Checks the fractal arithmetic and the pixel conversion without a display. Expected values are
 * worked out by hand or recomputed point by point with escape_count, so the row functions are held
 * to the single-point one. The region tests pin the mapping from window coordinates to the plane,
 * and the last test ties the ramp to the masks' pixels.
 */
#include "fractal.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "pixels.h"

namespace vantrel {
namespace {

TEST(VantrelFractal, EscapeCounts) {
    struct C {
        double x, y;
        int limit, want;
    } rows[] = {
        {0, 0, 256, 256},     // inside: never escapes
        {-1, 0, 64, 64},      // the period-2 cycle
        {2, 2, 64, 0},        // the first step is already out
        {1, 0, 64, 1},        // 1 -> 2 (|z|^2 4 stays) -> 5
        {0.5, 0, 64, 3},      // 0.5 .75 1.0625 1.6289, then 3.153 is out
        {-2, 0, 64, 64},      // the tip: z stays at 2, |z|^2 = 4 is not out
    };
    for (const C& c : rows) EXPECT_EQ(escape_count(c.x, c.y, c.x, c.y, c.limit), c.want) << c.x << "," << c.y;
}

TEST(VantrelFractal, ColourRowsAreCountPlus16AsABytes) {
    std::vector<uint8_t> row(3);
    // x = -2, -1, 0 at y 0: all inside at the colour limit 256: 256 + 16 = 16 as a byte.
    mandel_row(-2, 1, 0, 3, 256, false, row.data());
    EXPECT_EQ(row, (std::vector<uint8_t>{16, 16, 16}));
    // The points are 0.5 and 1, whose counts 3 and 1 appear in the table of EscapeCounts.
    mandel_row(0.5, 0.5, 0, 2, 64, false, row.data());
    EXPECT_EQ(row[0], 3 + 16);
    EXPECT_EQ(row[1], 1 + 16);
}

TEST(VantrelFractal, MonoRowsSetOnlyTheNeverEscaped) {
    // 10 columns from -2 by 0.3 at y 0: inside for x in [-2, 0.25].
    std::vector<uint8_t> row(row_bytes(10, true), 0xff);
    ASSERT_EQ(row.size(), 2u);
    mandel_row(-2, 0.3, 0, 10, 64, true, row.data());
    uint16_t bits = 0;
    // Column 0 is bit 0x8000, so the high byte of bits is row[0], and columns 8 and 9 land in the
    // top two bits of row[1].
    for (int c = 0; c < 10; ++c)
        if (escape_count(-2 + 0.3 * c, 0, -2 + 0.3 * c, 0, 64) == 64) bits |= 0x8000 >> c;
    EXPECT_EQ(row[0], bits >> 8);
    EXPECT_EQ(row[1], bits & 0xff) << "the row is cleared first";
    EXPECT_EQ(row[0] & 0x80, 0x80) << "column 0 is the most significant bit";
}

TEST(VantrelFractal, JuliaRowsMirrorThroughTheOrigin) {
    const int w = 40, h = 40;
    std::vector<uint8_t> row(w), mirror(w), other(w), unused(w);
    // The middle row h / 2 is included, so the rows and their mirrors together cover the whole
    // height.
    for (int r = 0; r <= h / 2; ++r) {
        julia_rows(-0.4, 0.6, r, w, h, 256, false, row.data(), mirror.data());
        for (int c = 0; c < w; ++c) EXPECT_EQ(mirror[w - 1 - c], row[c]);
        double y = -1.5 + r * 3.0 / h;
        // Every seventh column is compared with the single-point count; the byte cast wraps 256 +
        // 16 to 16 just as the row does.
        for (int c = 0; c < w; c += 7)
            EXPECT_EQ(row[c], static_cast<uint8_t>(escape_count(-1.5 + c * 3.0 / w, y, -0.4, 0.6, 256) + 16));
    }
    std::vector<uint8_t> bits(row_bytes(w, true)), mbits(row_bytes(w, true));
    julia_rows(0, 0, h / 2, w, h, 64, true, bits.data(), mbits.data());
    // c = 0: the unit disc; row h/2 is y = 0, columns with |x| < 1 are set.
    for (int c = 0; c < w; ++c) {
        double x = -1.5 + c * 3.0 / w;
        bool set = bits[c / 8] & (0x80 >> (c % 8));
        EXPECT_EQ(set, x * x < 1.0) << c;
        // The mirror holds in mono too: column 0 is bit 0x80 of byte 0, and its partner, column
        // 39, is bit 0x01 of byte 4.
        int m = w - 1 - c;
        EXPECT_EQ(static_cast<bool>(mbits[m / 8] & (0x80 >> (m % 8))), set) << c;
    }
}

TEST(VantrelFractal, ZoomEitherWayRoundWithRealDivisions) {
    Region a = zoom_region(kInitial, 30, 40, 90, 120, 150, 150);
    // The same two corners in the opposite order must give exactly the same region, hence
    // EXPECT_EQ rather than a tolerance below.
    Region b = zoom_region(kInitial, 90, 120, 30, 40, 150, 150);
    EXPECT_DOUBLE_EQ(a.lx, -2.0 + 30.0 / 150 * 3);
    EXPECT_DOUBLE_EQ(a.ux, -2.0 + 90.0 / 150 * 3);
    // Window y grows downwards and the plane's y upwards, so the smaller row, 40, gives the upper
    // bound: 1.5 - 0.8 = 0.7.
    EXPECT_DOUBLE_EQ(a.uy, 1.5 - 40.0 / 150 * 3);
    EXPECT_DOUBLE_EQ(a.ly, 1.5 - 120.0 / 150 * 3);
    EXPECT_EQ(a.lx, b.lx);
    EXPECT_EQ(a.ux, b.ux);
    EXPECT_EQ(a.ly, b.ly);
    EXPECT_EQ(a.uy, b.uy);
    Region c = zoom_region(kInitial, 1, 1, 2, 2, 150, 150);
    EXPECT_GT(c.lx, -2.0) << "1 / 150 is not 0";
    double x, y;
    // Column 75 of 150 is half of the width 3, so -2 + 1.5 = -0.5; row 50 is a third of the height
    // 3, so 1.5 - 1 = 0.5.
    region_point(kInitial, 75, 50, 150, 150, &x, &y);
    EXPECT_DOUBLE_EQ(x, -0.5);
    EXPECT_DOUBLE_EQ(y, 0.5);
}

TEST(VantrelFractal, RegionStackKeepsTheInitialRegion) {
    RegionStack s;
    EXPECT_TRUE(s.empty());
    s.reset();
    s.push({0, 1, 0, 1});
    s.push({0, 0.5, 0, 0.5});
    s.pop();
    EXPECT_EQ(s.top().ux, 1);
    s.pop();
    // This pop finds just the initial region left and must not remove it.
    s.pop();
    EXPECT_EQ(s.size(), 1u);
    EXPECT_EQ(s.top().lx, kInitial.lx);
    s.push({0, 1, 0, 1});
    s.reset();
    EXPECT_EQ(s.size(), 1u);
}

TEST(VantrelFractal, RampAndPixels) {
    EXPECT_EQ(ramp_rgb(16), 0u) << "the set itself is dark";
    std::set<uint32_t> colours;
    for (int v = 0; v < 256; ++v) colours.insert(ramp_rgb(static_cast<uint8_t>(v)));
    EXPECT_GT(colours.size(), 200u);
    for (int v = 0; v < 256; ++v) {
        if (v == 16) continue;
        EXPECT_GT(ramp_rgb(static_cast<uint8_t>(v)), 0x100000u) << v;
    }
    EXPECT_EQ(rgb_to_pixel(0x123456, 0xff0000, 0xff00, 0xff), 0x123456u);
    // In a 5-6-5 layout full white fills all three masks: 0xf800 | 0x7e0 | 0x1f = 0xffff.
    EXPECT_EQ(rgb_to_pixel(0xffffff, 0xf800, 0x7e0, 0x1f), 0xffffu);
    EXPECT_EQ(rgb_to_pixel(0xff0000, 0xf800, 0x7e0, 0x1f), 0xf800u);
}

}  // namespace
}  // namespace vantrel
