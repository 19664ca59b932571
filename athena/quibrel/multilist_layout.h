// The MultiList grid: how many rows and columns, how big a cell, which item
// sits where, and the size the widget would like. Pure arithmetic, so the
// widget and its tests share it.
#pragma once

namespace quibrel {

struct GridInput {
    int items = 0;
    int longest = 0;  // widest item in pixels
    int column_spacing = 8, row_spacing = 0;
    int font_height = 0;  // maximum ascent + maximum descent
    int default_columns = 1;  // 0: as many as the size allows
};

struct Grid {
    int rows = 1, columns = 1;
    int column_width = 0, row_height = 0;
};

// Lays out `in` in a widget of *width x *height. A dimension that may
// change gets the size the grid wants; one that may not shapes the grid.
// True when it proposes a size that differs from the one given.
bool multilist_layout(const GridInput& in, bool width_may_change, bool height_may_change,
                      int* width, int* height, Grid* out);

// The item in row `row`, column `column` (-1 when none): row by row with
// `vertical_list`, else column by column.
int grid_item(const Grid& g, int items, bool vertical_list, int row, int column);
// The row and column of an item.
void grid_cell(const Grid& g, bool vertical_list, int item, int* row, int* column);
// The item under a point of the widget, or -1.
int grid_item_at(const Grid& g, int items, bool vertical_list, int x, int y);

}  // namespace quibrel
