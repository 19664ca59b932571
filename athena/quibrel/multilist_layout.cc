/*
 * Works out the grid of a multi-column list and maps between items, cells and points.
 * multilist_layout must fill the Grid first, as it keeps rows, columns and cell sizes at 1 or
 * more; the other functions divide by these without checking.
 */
#include "multilist_layout.h"

#include <algorithm>

namespace quibrel {

namespace {

// Division rounded up: 7 items in 3 columns give 6 / 3 + 1 = 3 rows.
int rows_for(int items, int columns) { return items <= 0 ? 1 : (items - 1) / columns + 1; }

}  // namespace

bool multilist_layout(const GridInput& in, bool wf, bool hf, int* width, int* height, Grid* g) {
    const int old_w = *width, old_h = *height;
    // A cell is never narrower or lower than a pixel, so the divisions
    // below are safe and a realized window is never empty.
    g->column_width = std::max(1, in.longest + in.column_spacing);
    g->row_height = std::max(1, in.font_height + in.row_spacing + 2);
    if (in.default_columns != 0) {
        g->columns = std::max(1, in.default_columns);
        g->rows = rows_for(in.items, g->columns);
        if (wf)
            *width = g->column_width * g->columns;
        else
            g->column_width = std::max(1, *width / g->columns);
        if (hf) *height = g->row_height * g->rows;
    } else if (wf && hf) {
        g->columns = 1;
        g->rows = std::max(1, in.items);
        *width = g->column_width;
        *height = g->row_height * g->rows;
    } else if (wf) {
        // The fixed height sets the rows, and rows_for with its arguments' roles swapped gives the
        // columns.
        g->rows = std::max(1, *height / g->row_height);
        g->columns = rows_for(in.items, g->rows);
        *width = g->column_width * g->columns;
    } else {
        g->columns = std::max(1, *width / g->column_width);
        g->rows = rows_for(in.items, g->columns);
        // Spreads the spare width: 160 pixels with 50-pixel cells make 3 columns, each widened to
        // 53.
        g->column_width = std::max(1, *width / g->columns);
        if (hf) *height = g->row_height * g->rows;
    }
    return *width != old_w || *height != old_h;
}

int grid_item(const Grid& g, int items, bool vertical_list, int row, int column) {
    if (row < 0 || column < 0 || row >= g.rows || column >= g.columns) return -1;
    // With 7 items in 3 by 3, row 2, column 1 is 7 row by row, past the last item 6, so -1.
    int item = vertical_list ? row * g.columns + column : column * g.rows + row;
    return item < items ? item : -1;
}

void grid_cell(const Grid& g, bool vertical_list, int item, int* row, int* column) {
    if (vertical_list) {
        *row = item / g.columns;
        *column = item % g.columns;
    } else {
        *column = item / g.rows;
        *row = item % g.rows;
    }
}

int grid_item_at(const Grid& g, int items, bool vertical_list, int x, int y) {
    // Division truncates toward zero, so x = -5 would otherwise land in column 0.
    if (x < 0 || y < 0) return -1;
    return grid_item(g, items, vertical_list, y / g.row_height, x / g.column_width);
}

}  // namespace quibrel
