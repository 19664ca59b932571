/*
 * Works out font names, exposed cells and cursor colours from plain numbers and strings, with no X
 * calls and no stored state.
 */
#include "widget_util.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

void codepage_font_name(const char* base, unsigned codepage, char* out, size_t size) {
    std::snprintf(out, size, "%.7s%u", base ? base : "", codepage);
}

bool expose_cells(int x, int y, int width, int height, int border, int cw, int ch, int last_row,
                  int last_col, CellRect* out) {
    int row = std::max((y - border) / ch, 0);
    int col = std::max((x - border) / cw, 0);
    // The - 1 gives the rectangle's last pixel: with border 2, ch 16, y 34 and height 16, row is 2
    // and 47 / 16 is 2, so one row is covered.
    int nrows = (y + height - border - 1) / ch - row + 1;
    int ncols = (x + width - border - 1) / cw - col + 1;
    nrows = std::min(nrows, last_row - row + 1);
    ncols = std::min(ncols, last_col - col + 1);
    *out = {row, col, nrows, ncols};
    return nrows >= 1 && ncols >= 1;
}

unsigned long cursor_value(unsigned long v, bool one_bit) {
    if (one_bit) return v ^ 1;
    // 0x1F becomes 0xF1; bits above the low eight are dropped.
    return ((v & 0x0F) << 4) | ((v & 0xF0) >> 4);
}

