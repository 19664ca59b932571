// Reading the texts a window shows from its pixels, in a known character-
// cell font (all glyphs one width, ink inside the cell: "fixed", "6x13",
// "9x15" and the like). Tests set such a font for the widgets they read,
// through the program's resources, and read labels, list items and
// messages back without asking the program.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "xharness.h"

namespace xh {

// The glyphs of a font as ink masks, rendered on our own connection.
class CellFont {
  public:
    CellFont(Display* dpy, const char* name);
    bool ok() const { return width_ > 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The printable ASCII character whose mask is `cell` (width x height,
    // row by row), or 0 when none is.
    char match(const std::vector<bool>& cell) const;

  private:
    int width_ = 0, height_ = 0;
    std::vector<std::pair<char, std::vector<bool>>> glyphs_;
};

// The lines of text inside the rectangle of `img` (width -1: to the edge),
// top to bottom. Ink is every pixel that differs from the rectangle's
// commonest colour, so the text may have any colours. A line whose ink does
// not read as glyphs of `font` is left out.
std::vector<std::string> read_text_lines(const Image& img, const CellFont& font, int x = 0,
                                         int y = 0, int width = -1, int height = -1);

// The lines joined with newlines.
std::string read_text(const Image& img, const CellFont& font, int x = 0, int y = 0,
                      int width = -1, int height = -1);

// The text a window shows now. A window that changes size or goes away
// while it is read reads as "" instead of ending the test with an X error,
// so it can be polled while the program lays itself out.
std::string window_text(Display* dpy, Window w, const CellFont& font);

}  // namespace xh
