#include "widget_util.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The standard cursor font's glyph names in the font's order; name i is glyph 2i.
const char* const kCursorNames[] = {
    "X_cursor", "arrow", "based_arrow_down", "based_arrow_up", "boat", "bogosity",
    "bottom_left_corner", "bottom_right_corner", "bottom_side", "bottom_tee", "box_spiral",
    "center_ptr", "circle", "clock", "coffee_mug", "cross", "cross_reverse", "crosshair",
    "diamond_cross", "dot", "dotbox", "double_arrow", "draft_large", "draft_small", "draped_box",
    "exchange", "fleur", "gobbler", "gumby", "hand1", "hand2", "heart", "icon", "iron_cross",
    "left_ptr", "left_side", "left_tee", "leftbutton", "ll_angle", "lr_angle", "man",
    "middlebutton", "mouse", "pencil", "pirate", "plus", "question_arrow", "right_ptr",
    "right_side", "right_tee", "rightbutton", "rtl_logo", "sailboat", "sb_down_arrow",
    "sb_h_double_arrow", "sb_left_arrow", "sb_right_arrow", "sb_up_arrow", "sb_v_double_arrow",
    "shuttle", "sizing", "spider", "spraycan", "star", "target", "tcross", "top_left_arrow",
    "top_left_corner", "top_right_corner", "top_side", "top_tee", "trek", "ul_angle", "umbrella",
    "ur_angle", "watch", "xterm"};
static_assert(sizeof kCursorNames / sizeof kCursorNames[0] == 77, "cursor font has 77 glyph names");

}  // namespace

int cursor_glyph(const char* name) {
    for (int i = 0; i < 77; i++)
        if (name && std::strcmp(name, kCursorNames[i]) == 0) return 2 * i;
    return -1;
}

void codepage_font_name(const char* base, unsigned codepage, char* out, size_t size) {
    std::snprintf(out, size, "%.7s%u", base ? base : "", codepage);
}

bool expose_cells(int x, int y, int width, int height, int border, int cw, int ch, int last_row,
                  int last_col, CellRect* out) {
    int row = std::max((y - border) / ch, 0);
    int col = std::max((x - border) / cw, 0);
    int nrows = (y + height - border - 1) / ch - row + 1;
    int ncols = (x + width - border - 1) / cw - col + 1;
    nrows = std::min(nrows, last_row - row + 1);
    ncols = std::min(ncols, last_col - col + 1);
    *out = {row, col, nrows, ncols};
    return nrows >= 1 && ncols >= 1;
}

unsigned long cursor_value(unsigned long v, bool one_bit) {
    if (one_bit) return v ^ 1;
    return ((v & 0x0F) << 4) | ((v & 0xF0) >> 4);
}

