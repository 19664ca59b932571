// The graphics screen image without X: the tile layout of CGA-class and
// Hercules video memory, the tile checksums that find what changed, and
// the conversion of an area into the bytes of a 1-bit or a colour image.
// The X side (graphics.cc) only creates the images over `buffer` and puts
// the areas this code fills.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct GxLayout {
    bool herc;
    size_t bank_base;  // CGA-class banks from the screen base (EGA and VGA: 0x18000)
    int width, height;
    int tile_w, tile_h;
    int cols, rows;
};
GxLayout gx_layout(int adapter);

// An area in source coordinates: x counts bits of a scan line.
struct GxRect {
    int x, y, width, height;
    bool operator==(const GxRect& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

struct GxImage {
    GxLayout l;
    std::vector<uint32_t> sums;  // two words per tile
    std::vector<uint8_t> table;  // 256 entries of four pixels, `entry` bytes each
    size_t entry = 0;
    int image_bpp = 0;           // colour image's bits per pixel, 0: none
    std::vector<uint8_t> buffer;
};

// Sizes the buffer and the checksums for the layout. image_bpp is 0 on a
// 1-bit display, else 4, 8, 16, 24 or 32.
void gx_init(GxImage& g, int adapter, int image_bpp);

uint64_t cga_tile_sum(const uint8_t* first, int width, int height);
uint64_t herc_tile_sum(const uint8_t* page, int row, int col);
void copy_words(const uint8_t* src, uint8_t* dst, int n);
void expand4(const GxImage& g, const uint8_t* src, uint8_t* dst, int n);
void expand8(const GxImage& g, const uint8_t* src, uint8_t* dst, int n);
// The same look-up for 16-, 24- and 32-bit pixels (TrueColor displays).
void expand_wide(const GxImage& g, const uint8_t* src, uint8_t* dst, int n);

// The expansion table from four pixel values (background, then the three
// palette colours), stored least significant byte first.
void build_table(GxImage& g, const unsigned long pixels[4]);
void build_table4(GxImage& g, const unsigned long pixels[4]);
void build_table8(GxImage& g, const unsigned long pixels[4]);

// The background and palette colours of colour select `colsel` as indexes
// into the sixteen DOS colours.
void cga_color_indexes(unsigned colsel, int out[4]);

// What an update puts: the screen's memory as valo sees it, the dirty bits
// of the state record (0: everything), the window's size, the widget's mode
// and whether the display is deeper than 1 bit. Stores the new checksums.
struct GxView {
    const uint8_t* base;  // screen base
    unsigned mode;
    bool deep;
    int adapter;
};
std::vector<GxRect> gx_changed(GxImage& g, const GxView& v, unsigned dirty, int win_w, int win_h);

// Whether this update uses the colour image.
bool gx_colour(const GxImage& g, const GxView& v);

// Fills the buffer for an area and says how to put it: at (x, y) in window
// pixels, width window pixels wide, from an image of image_width pixels,
// height lines and bytes_per_line bytes a line. Empty (height 0) when the
// area is outside the image.
struct GxPut {
    int x, y, width, height;
    int image_width, bytes_per_line;
    bool colour;
};
GxPut gx_fill(GxImage& g, const GxView& v, GxRect r);
