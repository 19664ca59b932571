/*
 * Works out where a popup's items go and how its cursor travels, with plain numbers and no
 * drawing. popup_geom turns a list and the screen size into a grid filled row by row; popup_move
 * and popup_scroll use that grid to find the next item and the first row to show. wrap_text stands
 * apart and breaks help text into lines.
 */
#include "popup.h"

#include <algorithm>

PopupGeom popup_geom(const OptList& l, int screen_cols, int screen_lines) {
    PopupGeom g;
    g.w = l.width;
    if (g.w == 0)
        for (const OptItem& i : l.items) g.w = std::max(g.w, static_cast<int>(i.text.size()));
    g.cols = l.one_column ? 1 : std::max(1, (screen_cols - 4) / (g.w + 2));
    int count = static_cast<int>(l.items.size());
    // Rounds up, so 7 items in 3 columns take 3 rows, the last with one item.
    g.rows = (count + g.cols - 1) / g.cols;
    g.width = g.cols * (g.w + 2);
    int title = static_cast<int>(std::string(l.title).size()) + 4;
    g.indent = 1;
    if (g.width < title) {
        g.indent = (title - g.width) / 2 + 1;
        g.width = title;
    }
    // The window starts at row 3 and must end above the key bar's two lines
    // and the line over them.
    g.visible = std::min(g.rows, std::max(1, screen_lines - 10));
    return g;
}

int popup_move(const PopupGeom& g, int count, int cur, PopupMove m) {
    if (count <= 0) return 0;
    int row = cur / g.cols, col = cur % g.cols;
    auto at = [&](int r, int c) { return r * g.cols + c; };
    switch (m) {
    case MOVE_UP:
        if (row > 0) return at(row - 1, col);
        // The last row may be short: with 7 items in 3 columns, up from item 1 would reach 7,
        // which does not exist, so it goes to 4.
        return at(g.rows - 1, col) < count ? at(g.rows - 1, col) : at(std::max(0, g.rows - 2), col);
    case MOVE_DOWN: return cur + g.cols < count ? cur + g.cols : col;
    case MOVE_LEFT:
        if (col > 0) return cur - 1;
        return at(row, g.cols - 1) < count ? at(row, g.cols - 1) : count - 1;
    case MOVE_RIGHT: return col + 1 < g.cols && cur + 1 < count ? cur + 1 : at(row, 0);
    }
    return cur;
}

int popup_scroll(const PopupGeom& g, int top, int row) {
    if (row < top) return row;
    // With 14 visible rows from top 0, moving to row 14 makes row 1 the first.
    if (row >= top + g.visible) return row - g.visible + 1;
    return top;
}

std::vector<std::string> wrap_text(const std::string& text, size_t width) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') at++;
        if (at >= text.size()) break;
        size_t end = at + width;
        if (end >= text.size()) {
            lines.push_back(text.substr(at));
            break;
        }
        // The search includes the position just past the width, so a word that fills the line
        // exactly still fits. `width` must be at least 1, or `at` would not advance.
        size_t cut = text.rfind(' ', end);
        if (cut == std::string::npos || cut <= at) cut = end;  // a word longer than a line
        std::string line = text.substr(at, cut - at);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
        at = cut;
    }
    return lines;
}
