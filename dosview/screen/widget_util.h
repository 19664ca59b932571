// Small pure pieces of the DOS widget and its drawing, apart from X so
// tests and the fuzzer use them as the widget does.
#pragma once

#include <cstddef>

// "<first 7 characters of base><code page>": the font of a code page.
void codepage_font_name(const char* base, unsigned codepage, char* out, size_t size);

// The cells an expose rectangle covers, cut to the text area; false when
// it covers none.
struct CellRect {
    int row, col, nrows, ncols;
};
bool expose_cells(int x, int y, int width, int height, int border, int cw, int ch, int last_row,
                  int last_col, CellRect* out);
// The drawing value with foreground and background exchanged (the cursor).
unsigned long cursor_value(unsigned long value, bool one_bit);
