/*
 * Pins down, with fixed inputs, the arithmetic behind the text window: building a font name,
 * turning an exposed pixel rectangle into cells, and choosing the value that draws the cursor
 * cell. The tests share no state.
 */
#include "widget_util.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CodePageFont, FirstSevenCharactersThenTheCodePage) {
    char out[64];
    codepage_font_name("6x13pc", 437, out, sizeof out);
    EXPECT_STREQ(out, "6x13pc437");
    codepage_font_name("0123456789", 850, out, sizeof out);
    EXPECT_STREQ(out, "0123456850");
    codepage_font_name(nullptr, 850, out, sizeof out);
    EXPECT_STREQ(out, "850");
}

TEST(ExposeCells, PixelsToCellsCutToTheTextArea) {
    // The call below uses border 2, cells of 6x13 and last row and column 59 and 79. For x=470 the
    // first column is (470-2)/6 = 78; the right end lies past column 79 and is cut there, leaving
    // 2 columns.
    struct {
        int x, y, w, h;
        bool any;
        CellRect want;
    } cases[] = {
        {0, 0, 6, 1, true, {0, 0, 1, 1}},       // pixels 0-5 with border 2: column 0 only
        {0, 0, 8, 1, true, {0, 0, 1, 1}},       // up to pixel 7: still column 0
        {0, 0, 9, 1, true, {0, 0, 1, 2}},       // pixel 8 is column 1
        {0, 0, 484, 329, true, {0, 0, 26, 80}},  // the whole 80x25 window and its bottom border
        {470, 300, 100, 100, true, {22, 78, 9, 2}},
        {0, 0, 1, 1, true, {0, 0, 1, 1}},
        {2000, 0, 10, 10, false, {0, 333, 1, -252}},
    };
    for (auto& c : cases) {
        CellRect r;
        EXPECT_EQ(expose_cells(c.x, c.y, c.w, c.h, 2, 6, 13, 59, 79, &r), c.any) << c.x << "," << c.y;
        // When no cell is touched only the return value counts, and the rectangle is not compared.
        if (!c.any) continue;
        EXPECT_EQ(r.row, c.want.row);
        EXPECT_EQ(r.col, c.want.col);
        EXPECT_EQ(r.nrows, c.want.nrows);
        EXPECT_EQ(r.ncols, c.want.ncols) << c.x << "," << c.y;
    }
}

TEST(CursorValue, SwapsTheNibblesOrFlipsReverse) {
    EXPECT_EQ(cursor_value(0x1E, false), 0xE1u);  // drawn blue on brown: the background has 3 bits
    EXPECT_EQ(cursor_value(0x07, false), 0x70u);
    // With true only bit 0 changes, so 3 becomes 2 and bit 1 survives.
    EXPECT_EQ(cursor_value(0, true), 1u);
    EXPECT_EQ(cursor_value(3, true), 2u);
}

}  // namespace
