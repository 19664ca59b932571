// Layout of option popups and help windows, and the popup's cursor moves;
// no curses here.
#pragma once

#include <string>
#include <vector>

#include "install.h"

struct PopupGeom {
    int w;        // column width
    int cols, rows;
    int width;    // window width
    int indent;   // of the items
    int visible;  // rows shown at once; fewer than rows when the screen is short
};

PopupGeom popup_geom(const OptList& l, int screen_cols, int screen_lines);

enum PopupMove { MOVE_UP, MOVE_DOWN, MOVE_LEFT, MOVE_RIGHT };
// The item the cursor moves to from `cur`.
int popup_move(const PopupGeom& g, int count, int cur, PopupMove m);
// The first row shown so that row `row` is visible, moving from `top`.
int popup_scroll(const PopupGeom& g, int top, int row);

// Text broken at blanks into lines of at most `width` characters.
std::vector<std::string> wrap_text(const std::string& text, size_t width);
