// Layout of swatches, names, arrows and lines, the font chosen, and the
// paging arithmetic.
#include <gtest/gtest.h>

#include "layout.h"

namespace tintrel {
namespace {

TEST(Layout, SizesAndFontForSeveralWindowsAndCounts) {
    // With 64 swatches there are 32 rows, and 34 more pixels of height make each swatch one pixel
    // taller and move top down by two: from 424 to 458, ch goes from 9 to 10 and top from 42 to
    // 44. The font is the largest of 8, 10, 12, 14 and 18 that does not exceed ch, and 8 when even
    // that is too large, as in the 60 by 60 window.
    struct Row {
        int w, h, n;
        int cw, ch, m, top;
        const char *size; // the font's pixel size in the pattern
    } rows[] = {
        {750, 750, 64, 100, 18, 9, 60, "-18-"},    {750, 750, 128, 100, 8, 4, 40, "-8-"},
        {750, 750, 2, 100, 231, 115, 486, "-18-"}, {400, 424, 64, 50, 9, 4, 42, "-8-"},
        {400, 458, 64, 50, 10, 5, 44, "-10-"},     {400, 492, 64, 50, 11, 5, 46, "-10-"},
        {400, 526, 64, 50, 12, 6, 48, "-12-"},     {400, 560, 64, 50, 13, 6, 50, "-12-"},
        {400, 594, 64, 50, 14, 7, 52, "-14-"},     {400, 696, 64, 50, 17, 8, 58, "-14-"},
        {400, 730, 64, 50, 18, 9, 60, "-18-"},     {60, 60, 64, 1, -1, 0, 22, "-8-"},
    };
    for (const Row &r : rows) {
        Layout l = make_layout(r.w, r.h, r.n);
        std::string label =
            std::to_string(r.w) + "x" + std::to_string(r.h) + " n=" + std::to_string(r.n);
        EXPECT_EQ(l.cw, r.cw) << label;
        EXPECT_EQ(l.ch, r.ch) << label;
        EXPECT_EQ(l.m, r.m) << label;
        EXPECT_EQ(l.top, r.top) << label;
        // In an X font name the pixel size follows the usually empty style field. Searching for
        // "--18-" therefore matches the size and not another number in the pattern.
        EXPECT_NE(std::string(l.font).find(std::string("--") + (r.size + 1)), std::string::npos)
            << label << " " << l.font;
    }
}

TEST(Layout, PlacesTwoColumnsArrowsAndLines) {
    Layout l = make_layout(750, 750, 64); // cw 100, ch 18, m 9, top 60
    // Indexes run down the left column first: 31 ends it and 32 starts the right one. Rows are ch
    // + 2 = 20 apart, so 31 is at 60 + 31 * 20 = 680. A name starts one margin past its swatch, at
    // 9 + 100 + 9 = 118, with its baseline ch below the swatch's top.
    struct Row {
        int i;
        Point swatch, name;
    } rows[] = {
        {0, {9, 60}, {118, 78}},    {1, {9, 80}, {118, 98}},      {31, {9, 680}, {118, 698}},
        {32, {359, 60}, {468, 78}}, {63, {359, 680}, {468, 698}},
    };
    for (const Row &r : rows) {
        Point s = swatch_at(l, r.i), n = name_at(l, r.i);
        EXPECT_EQ(s.x, r.swatch.x) << r.i;
        EXPECT_EQ(s.y, r.swatch.y) << r.i;
        EXPECT_EQ(n.x, r.name.x) << r.i;
        EXPECT_EQ(n.y, r.name.y) << r.i;
    }
    EXPECT_EQ(left_arrow_at(l).x, 9);
    EXPECT_EQ(left_arrow_at(l).y, 725);
    EXPECT_EQ(right_arrow_at(l).x, 725);
    EXPECT_EQ(foreground_line_at(l).y, 24);
    EXPECT_EQ(background_line_at(l).y, 42);
}

TEST(Layout, ShownCountIsEvenAndBounded) {
    struct Row {
        long show;
        int n;
    } rows[] = {{7, 8},     {8, 8}, {64, 64}, {127, 128}, {128, 128}, {129, 128},
                {300, 128}, {2, 2}, {1, 2},   {0, 2},     {-4, 2},    {-1000000, 2}};
    for (const Row &r : rows)
        EXPECT_EQ(shown_count(r.show), r.n) << r.show;
}

TEST(Layout, IndexesWrapWithATrueModulo) {
    struct Row {
        long index;
        int size, want;
    } rows[] = {{0 - 64, 750, 686},    {686 + 64, 750, 0}, {-1, 5, 4}, {-11, 5, 4},
                {-1000003, 1000, 997}, {12, 5, 2},         {0, 1, 0}};
    for (const Row &r : rows)
        EXPECT_EQ(wrap_index(r.index, r.size), r.want) << r.index;
}

} // namespace
} // namespace tintrel
