/*
 * Checks the screen arithmetic by tables of inputs and expected results, and the mask by single
 * bits on both sides of the lens's edge.
 */
#include <gtest/gtest.h>

#include "geometry.h"

TEST(Geometry, DisplaySettingOfAScreen) {
    struct {
        const char* name;
        int screen;
        const char* want;
    } cases[] = {{":0.0", 1, "DISPLAY=:0.1"},
                 {":0", 1, "DISPLAY=:0.1"},
                 {":12.3", 0, "DISPLAY=:12.0"},
                 {"host.example.com:0.0", 1, "DISPLAY=host.example.com:0.1"},
                 {"host.example.com:5", 2, "DISPLAY=host.example.com:5.2"},
                 {"unix", 1, "DISPLAY=unix.1"}};
    for (const auto& c : cases) EXPECT_EQ(display_setting(c.name, c.screen), c.want) << c.name;
}

TEST(Geometry, SnapshotStaysOnTheScreen) {
    struct {
        int x, y;
        // On 1152 x 900, (1111, 862) is the last place before both far edges hold the rectangle:
        // 1111 - 40 = 1071 and 862 - 36 = 826. One pixel further gives 1072 and 827, which then
        // stay.
        int want_x, want_y;
    } cases[] = {{5, 5, 0, 0},          {1151, 899, 1072, 827}, {600, 400, 560, 364},
                 {1151, 5, 1072, 0},    {5, 899, 0, 827},       {40, 36, 0, 0},
                 {1112, 863, 1072, 827}, {1111, 862, 1071, 826}};
    for (const auto& c : cases) {
        Rect r = snapshot_rect(c.x, c.y, 1152, 900);
        EXPECT_EQ(r.x, c.want_x) << c.x << "," << c.y;
        EXPECT_EQ(r.y, c.want_y) << c.x << "," << c.y;
        EXPECT_EQ(r.width, 80);
        EXPECT_EQ(r.height, 73);
    }
}

TEST(Geometry, TheMaskIsClearExactlyOverTheLens) {
    const unsigned char* m = glass_mask_bits();
    auto bit = [&](int x, int y) { return m[y * kGlassStride + x / 8] >> (7 - x % 8) & 1; };
    // The lens covers columns 35 to 114 and rows 5 to 77, so these are its first and last pixels;
    // the four after them lie one step outside.
    EXPECT_EQ(bit(35, 5), 0);
    EXPECT_EQ(bit(114, 77), 0);
    EXPECT_EQ(bit(34, 5), 1);
    EXPECT_EQ(bit(115, 77), 1);
    EXPECT_EQ(bit(35, 4), 1);
    EXPECT_EQ(bit(114, 78), 1);
    // 199 pixels take thirteen 16-bit units, 26 bytes; padding to 8 would give 25.
    EXPECT_EQ(kGlassStride, 26);
}
