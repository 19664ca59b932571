/*
 * Computes the window's geometry from its size and swatch count. make_layout derives the shared
 * measures once, and the position functions read them from the Layout, placing the swatches in two
 * columns of shown / 2 rows.
 */
#include "layout.h"

namespace tintrel {

int shown_count(long show) {
    if (show < 2)
        return 2; // fewer would leave rows of no height
    if (show > kMaxShown)
        return kMaxShown;
    // Odd counts round up so that both columns are equally long: 7 becomes 8, and 127 still fits
    // as 128.
    return int(show % 2 ? show + 1 : show);
}

int wrap_index(long index, int size) {
    // C++ remainders take the sign of the index: -20 % 752 is -20, which becomes 732. The size
    // must not be zero.
    long r = index % size;
    return int(r < 0 ? r + size : r);
}

namespace {

const char *font_for(int ch) {
    if (ch <= 9)
        return "*-bold-r-normal--8-*-*-*-*-*-iso8859-*";
    if (ch <= 11)
        return "*-bold-r-normal--10-*-*-*-*-*-iso8859-*";
    if (ch <= 13)
        return "*-bold-r-normal--12-*-*-*-*-*-iso8859-*";
    if (ch > 17)
        return "*-bold-r-normal--18-*-*-*-*-*-iso8859-*";
    return "*-bold-r-normal--14-*-*-*-*-*-iso8859-*";
}

int column_offset(const Layout &l, int i) {
    return i < l.shown / 2 ? 0 : (l.width - 50) / 2;
}
int row(const Layout &l, int i) {
    return i < l.shown / 2 ? i : i - l.shown / 2;
}

} // namespace

Layout make_layout(int width, int height, int shown) {
    Layout l;
    l.width = width;
    l.height = height;
    l.shown = shown;
    l.cw = (width - 50) / 7;
    // For height 750 and 40 swatches this is (1400 - 80 - 8) / 44 = 29. The 20 rows then start at
    // 82 and end at 700.
    l.ch = (2 * (height - 50) - 2 * shown - 8) / (shown + 4);
    l.m = l.ch / 2;
    l.top = 2 * l.ch + 24;
    l.font = font_for(l.ch);
    return l;
}

Point swatch_at(const Layout &l, int i) {
    return {l.m + column_offset(l, i), row(l, i) * (l.ch + 2) + l.top};
}

Point name_at(const Layout &l, int i) {
    return {l.cw + 2 * l.m + column_offset(l, i), (l.ch + 2) * row(l, i) + l.top + l.ch};
}

Point left_arrow_at(const Layout &l) {
    return {l.m, l.height - 25};
}
Point right_arrow_at(const Layout &l) {
    return {l.width - l.m - 16, l.height - 25};
}
Point foreground_line_at(const Layout &l) {
    return {l.m, l.top - 2 * l.ch};
}
Point background_line_at(const Layout &l) {
    return {l.m, l.top - l.ch};
}

} // namespace tintrel
