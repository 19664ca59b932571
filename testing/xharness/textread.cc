/*
 * Reads text out of pixels by exact comparison with the glyphs the X server itself draws. CellFont
 * renders each printable ASCII character into a bitmap; a picture is reduced to ink, meaning
 * whatever differs from its commonest colour, and then searched from the top for cell grids on
 * which every cell is a known glyph. Text in another font, or with other ink in its cells, is
 * therefore skipped and not misread by guesswork. window_text does the same for a live window and
 * swaps the process-wide X error handler while it grabs.
 */
#include "textread.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <map>

namespace xh {

CellFont::CellFont(Display* dpy, const char* name) {
    XFontStruct* f = XLoadQueryFont(dpy, name);
    if (!f) return;
    // Reading steps from cell to cell by one fixed width, so a font whose widths differ is
    // refused. Both early returns leave the size and the glyph list unset.
    if (f->min_bounds.width != f->max_bounds.width || f->max_bounds.width <= 0) {
        XFreeFont(dpy, f);
        return;
    }
    int w = f->max_bounds.width, h = f->ascent + f->descent;
    // One bit deep, so a pixel is either ink or not, whatever the screen's visual.
    Pixmap pm = XCreatePixmap(dpy, DefaultRootWindow(dpy), w, h, 1);
    XGCValues v;
    v.font = f->fid;
    GC gc = XCreateGC(dpy, pm, GCFont, &v);
    // Space is included: its empty mask is what lets blanks inside a line match.
    for (int c = 32; c < 127; ++c) {
        // XDrawString sets only the glyph's own pixels, so the previous character has to be wiped
        // first.
        XSetForeground(dpy, gc, 0);
        XFillRectangle(dpy, pm, gc, 0, 0, w, h);
        XSetForeground(dpy, gc, 1);
        char ch = static_cast<char>(c);
        XDrawString(dpy, pm, gc, 0, f->ascent, &ch, 1);
        XImage* im = XGetImage(dpy, pm, 0, 0, w, h, 1, XYPixmap);
        std::vector<bool> mask(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) mask[static_cast<size_t>(y) * w + x] = XGetPixel(im, x, y) != 0;
        XDestroyImage(im);
        glyphs_.push_back({ch, std::move(mask)});
    }
    XFreeGC(dpy, gc);
    XFreePixmap(dpy, pm);
    XFreeFont(dpy, f);
    width_ = w;
    height_ = h;
}

// The cell must match in every pixel. If two characters look the same, the one with the lower code
// wins; 0 means no match and is never a stored character.
char CellFont::match(const std::vector<bool>& cell) const {
    for (const auto& g : glyphs_)
        if (g.second == cell) return g.first;
    return 0;
}

namespace {

// Ink of a rectangle: pixels other than its commonest colour.
struct Ink {
    int w = 0, h = 0;
    std::vector<bool> on;
    // Points outside the rectangle count as blank, so a cell may hang over its edge.
    bool at(int x, int y) const {
        return x >= 0 && y >= 0 && x < w && y < h && on[static_cast<size_t>(y) * w + x];
    }
    bool row(int y) const {
        for (int x = 0; x < w; ++x)
            if (at(x, y)) return true;
        return false;
    }
};

Ink ink_of(const Image& img, int x0, int y0, int w, int h) {
    std::map<uint32_t, int> counts;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ++counts[img.at(x0 + x, y0 + y)];
    uint32_t bg = 0;
    int best = -1;
    // On a tie the smaller pixel value becomes the background, since the map is ordered and only a
    // higher count replaces it.
    for (const auto& kv : counts)
        if (kv.second > best) {
            best = kv.second;
            bg = kv.first;
        }
    Ink ink;
    ink.w = w;
    ink.h = h;
    ink.on.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ink.on[static_cast<size_t>(y) * w + x] = img.at(x0 + x, y0 + y) != bg;
    return ink;
}

// Reads the strip of rows [top, top + font height) with cells starting at
// x0; false when a cell holds no glyph of the font.
bool read_strip(const Ink& ink, const CellFont& f, int top, int x0, int right, std::string* out) {
    out->clear();
    std::vector<bool> cell(static_cast<size_t>(f.width()) * f.height());
    // Goes on until a cell covers the last ink column: with x0 7, width 6 and right 20 the cells
    // start at 7, 13 and 19.
    for (int cx = x0; cx <= right; cx += f.width()) {
        for (int y = 0; y < f.height(); ++y)
            for (int x = 0; x < f.width(); ++x)
                cell[static_cast<size_t>(y) * f.width() + x] = ink.at(cx + x, top + y);
        char c = f.match(cell);
        if (!c) return false;
        *out += c;
    }
    return true;
}

}  // namespace

std::vector<std::string> read_text_lines(const Image& img, const CellFont& font, int x, int y,
                                         int width, int height) {
    std::vector<std::string> lines;
    if (!font.ok()) return lines;
    // A negative size means the rest of the picture; larger ones are cut to fit.
    if (width < 0) width = img.width - x;
    if (height < 0) height = img.height - y;
    width = std::min(width, img.width - x);
    height = std::min(height, img.height - y);
    if (width <= 0 || height <= 0) return lines;
    // The background is judged within the requested rectangle alone, so a panel of another colour
    // can be read by its own bounds.
    Ink ink = ink_of(img, x, y, width, height);
    const int fh = font.height(), fw = font.width();
    for (int row = 0; row < ink.h;) {
        if (!ink.row(row)) {
            ++row;
            continue;
        }
        // The first ink row lies somewhere in a line's cells: try each cell
        // top that covers it, and each cell grid through the first ink column.
        bool read = false;
        // With the first ink in row 20 and a height of 13, the tops 8 to 20 are tried and the
        // first that reads wins. A top may be negative, for text close to the upper edge.
        for (int top = row - fh + 1; top <= row && !read; ++top) {
            int left = ink.w, right = -1;
            for (int yy = std::max(0, top); yy < top + fh; ++yy)
                for (int xx = 0; xx < ink.w; ++xx)
                    if (ink.at(xx, yy)) {
                        left = std::min(left, xx);
                        right = std::max(right, xx);
                    }
            // The first ink column can be anywhere in its cell: with left 10 and width 6, x0 runs
            // from 5 to 10.
            for (int x0 = left - fw + 1; x0 <= left && !read; ++x0) {
                std::string text;
                if (read_strip(ink, font, top, x0, right, &text)) {
                    lines.push_back(text);
                    // Continues just below the line. As top is at least row - fh + 1, row always
                    // grows and the loop ends.
                    row = top + fh;
                    read = true;
                }
            }
        }
        if (!read) {
            // Ink that is no text of this font: skip past its band.
            while (row < ink.h && ink.row(row)) ++row;
        }
    }
    return lines;
}

std::string read_text(const Image& img, const CellFont& font, int x, int y, int width,
                      int height) {
    std::string out;
    for (const std::string& line : read_text_lines(img, font, x, y, width, height)) {
        if (!out.empty()) out += '\n';
        out += line;
    }
    return out;
}

namespace {

int failed_requests = 0;
int count_error(Display*, XErrorEvent*) {
    ++failed_requests;
    return 0;
}

}  // namespace

std::string window_text(Display* dpy, Window w, const CellFont& font) {
    // Errors of earlier requests are delivered to the old handler here, so they are not counted as
    // this grab's.
    XSync(dpy, False);
    failed_requests = 0;
    XErrorHandler old = XSetErrorHandler(count_error);
    Image img;
    XWindowAttributes a;
    XImage* xi = nullptr;
    // XGetImage fails on a window that is not viewable, so such a window gives an empty text.
    if (XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable)
        xi = XGetImage(dpy, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    // Waits for any error of the requests above while the counting handler is still in place.
    XSync(dpy, False);
    XSetErrorHandler(old);
    if (!xi) return "";
    if (failed_requests == 0) img = to_image(xi);
    XDestroyImage(xi);
    return img.width ? read_text(img, font) : "";
}

}  // namespace xh
