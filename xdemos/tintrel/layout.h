// Where the browser puts its swatches, names, arrows and colour lines for a
// window size and a swatch count, and which font fits; and the paging
// arithmetic. No X here.
#pragma once

namespace tintrel {

constexpr int kMaxShown = 128;

// The swatch count for a -show value: even, 2 to kMaxShown.
int shown_count(long show);

// (index mod size), never negative.
int wrap_index(long index, int size);

struct Point {
    int x = 0, y = 0;
};

struct Layout {
    int width = 0, height = 0, shown = 0;
    int cw = 0, ch = 0, m = 0, top = 0; // swatch width and height, margin, first row
    const char *font = nullptr;         // a font name pattern
};

Layout make_layout(int width, int height, int shown);
Point swatch_at(const Layout &l, int i);
// The baseline start of swatch i's name.
Point name_at(const Layout &l, int i);
Point left_arrow_at(const Layout &l);
Point right_arrow_at(const Layout &l);
Point foreground_line_at(const Layout &l);
Point background_line_at(const Layout &l);

} // namespace tintrel
