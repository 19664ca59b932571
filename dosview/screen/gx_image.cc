/*
 * Finds which parts of CGA-class or Hercules graphics memory changed and converts them to image
 * bytes. gx_init sizes everything for the adapter and must run first; build_table must then supply
 * pixel values before a colour fill. For an update, gx_changed compares tile checksums and returns
 * runs of changed tiles, and gx_fill turns one such area into packed lines in the buffer. Both
 * read memory through a GxView, and the checksums, table and buffer persist in GxImage between
 * calls.
 */
#include "gx_image.h"

#include <algorithm>
#include <cstring>

#include "adapters.h"
#include "le_bytes.h"
#include "trace.h"

namespace {

const size_t kBank = 0x2000;
const int kCgaLine = 80, kHercLine = 90;
const size_t kHercPage = 32768;

const uint8_t* herc_page(const GxView& v) { return v.base + ((v.mode & 0x80) ? kHercPage : 0); }

// The first byte of scan line `line`, `byte` bytes in.
const uint8_t* line_at(const GxImage& g, const GxView& v, int line, int byte) {
    if (g.l.herc)
        return herc_page(v) + static_cast<size_t>(line & 3) * kBank + static_cast<size_t>(line / 4) * kHercLine + byte;
    return v.base + g.l.bank_base + static_cast<size_t>(line & 1) * kBank + static_cast<size_t>(line / 2) * kCgaLine +
           byte;
}

// Each of the n words is four source bytes, and each byte selects N bytes of table. N must equal
// the image's entry size, or the look-up lands between entries.
template <size_t N>
void expand_n(const uint8_t* table, const uint8_t* src, uint8_t* dst, int n) {
    for (int i = 0; i < 4 * n; i++, dst += N) std::memcpy(dst, table + src[i] * N, N);
}

}  // namespace

GxLayout gx_layout(int adapter) {
    if (adapter == ADAPTER_HERC) return {true, 0, 720, 348, 16, 16, 45, 22};
    size_t bank = (adapter == ADAPTER_EGA || adapter == ADAPTER_VGA) ? 0x18000 : 0;
    return {false, bank, 640, 200, 32, 10, 20, 20};
}

void gx_init(GxImage& g, int adapter, int image_bpp) {
    g.l = gx_layout(adapter);
    g.image_bpp = image_bpp;
    g.entry = image_bpp ? static_cast<size_t>(image_bpp) / 2 : 0;  // four pixels
    g.table.assign(256 * g.entry, 0);
    // Zero is also the checksum of a blank tile, so the first update must come with no dirty bits,
    // which puts tiles without comparing them.
    g.sums.assign(static_cast<size_t>(g.l.cols * g.l.rows) * 2, 0);
    // The widest area: the whole width rounded up to words, plus the word
    // an unaligned start adds, over every line.
    size_t bits = static_cast<size_t>((g.l.width + 31) / 32 + 1) * 32;
    size_t lines = static_cast<size_t>(g.l.height) + 1;
    // For CGA, bits is 672: a line needs 84 bytes as mono, or 336 pixels and 1344 bytes at 32 bits
    // per pixel.
    size_t mono = bits / 8 * lines, colour = bits / 2 * static_cast<size_t>(image_bpp) / 8 * lines;
    g.buffer.assign(std::max(mono, colour), 0);
    TRACE(T_GENERAL, "GX_init: image depth = %d\n", image_bpp);
}

// The low half is a wrapping sum of 32-bit words, and the high half collects the sum's top bit
// after each addition. A 32 by 10 tile takes ten additions, five from each bank. The start must be
// on an even line, because the second bank is reached by adding kBank.
uint64_t cga_tile_sum(const uint8_t* first, int width, int height) {
    uint32_t lo = 0, hi = 0;
    for (size_t bank = 0; bank < 2; bank++)
        for (int l = 0; l < height / 2; l++) {
            const uint8_t* p = first + bank * kBank + static_cast<size_t>(l) * kCgaLine;
            for (int w = 0; w < width / 32; w++) {
                lo += le32(p + 4 * w);
                hi = (hi << 1) | (lo >> 31);
            }
        }
    return static_cast<uint64_t>(hi) << 32 | lo;
}

uint64_t herc_tile_sum(const uint8_t* page, int row, int col) {
    uint32_t sum = 0;
    int last = std::min(row * 16 + 15, 347);
    // Doubling before each addition makes the order of lines count, so swapping two different
    // lines changes the sum. Sixteen lines of 16 bits fit in 32 bits without overflow.
    for (int l = row * 16; l <= last; l++)
        sum = sum * 2 + le16(page + static_cast<size_t>(l & 3) * kBank + static_cast<size_t>(l / 4) * kHercLine +
                             static_cast<size_t>(col) * 2);
    return sum;
}

void copy_words(const uint8_t* src, uint8_t* dst, int n) { std::memcpy(dst, src, static_cast<size_t>(n) * 4); }
void expand4(const GxImage& g, const uint8_t* src, uint8_t* dst, int n) { expand_n<2>(g.table.data(), src, dst, n); }
void expand8(const GxImage& g, const uint8_t* src, uint8_t* dst, int n) { expand_n<4>(g.table.data(), src, dst, n); }

void expand_wide(const GxImage& g, const uint8_t* src, uint8_t* dst, int n) {
    switch (g.entry) {
    case 8: expand_n<8>(g.table.data(), src, dst, n); break;
    case 12: expand_n<12>(g.table.data(), src, dst, n); break;
    default: expand_n<16>(g.table.data(), src, dst, n); break;
    }
}

void build_table4(GxImage& g, const unsigned long p[4]) {
    for (int i = 0; i < 256; i++) {
        uint8_t* e = &g.table[static_cast<size_t>(i) * 2];
        // The leftmost pixel goes in the low nibble, as the image's LSBFirst order expects. Index
        // 0x1B holds the pairs 0, 1, 2, 3, so e[0] is p[0] with p[1] above it, and e[1] is p[2]
        // with p[3] above it.
        e[0] = static_cast<uint8_t>((p[i >> 6 & 3] & 15) | (p[i >> 4 & 3] & 15) << 4);
        e[1] = static_cast<uint8_t>((p[i >> 2 & 3] & 15) | (p[i & 3] & 15) << 4);
    }
}

void build_table8(GxImage& g, const unsigned long p[4]) {
    for (int i = 0; i < 256; i++)
        for (int k = 0; k < 4; k++) g.table[static_cast<size_t>(i) * 4 + k] = static_cast<uint8_t>(p[i >> (6 - 2 * k) & 3]);
}

void build_table(GxImage& g, const unsigned long p[4]) {
    if (g.image_bpp == 4) return build_table4(g, p);
    if (g.image_bpp == 8) return build_table8(g, p);
    // Two, three or four bytes per pixel. Without a colour image this is 0 and the loops write
    // nothing.
    size_t bytes = g.entry / 4;
    for (int i = 0; i < 256; i++)
        for (int k = 0; k < 4; k++) {
            unsigned long px = p[i >> (6 - 2 * k) & 3];
            for (size_t b = 0; b < bytes; b++)
                g.table[static_cast<size_t>(i) * g.entry + static_cast<size_t>(k) * bytes + b] =
                    static_cast<uint8_t>(px >> (8 * b));
        }
}

void cga_color_indexes(unsigned colsel, int out[4]) {
    // Colour select 0x30 gives 0, 11, 13, 15, and 0x00 gives 0, 2, 4, 6.
    int intense = (colsel & 0x10) ? 8 : 0;
    int first = (colsel & 0x20) ? 3 : 2;
    out[0] = static_cast<int>(colsel & 15);
    for (int k = 0; k < 3; k++) out[k + 1] = first + 2 * k + intense;
}

bool gx_colour(const GxImage& g, const GxView& v) { return !g.l.herc && v.deep && !(v.mode & 0x10) && g.image_bpp; }

std::vector<GxRect> gx_changed(GxImage& g, const GxView& v, unsigned dirty, int win_w, int win_h) {
    const GxLayout& l = g.l;
    int end_line = std::min(l.height, win_h), end_col;
    if (l.herc) {
        end_col = std::min(720, win_w);
    } else {
        // In the 320-dot mode one window pixel covers two source bits. A window 200 pixels wide
        // therefore shows 400 bits, which round up to 13 tiles.
        bool half = v.deep && !(v.mode & 0x10);
        int limit = half ? 320 : 640;
        end_col = win_w < limit ? (half ? 2 * win_w : win_w) : 640;
    }
    TRACE(T_GENERAL, "gx: prelim end_subcol is: %d\n", end_col);
    int end_row = (std::max(end_line, 0) + l.tile_h - 1) / l.tile_h;
    int end_subcol = (std::max(end_col, 0) + l.tile_w - 1) / l.tile_w;
    TRACE(T_GENERAL, "BG_process: raw dirty bit is %x\n", dirty);
    // CGA and Hercules flags start at bit 0, while EGA and VGA have the B8000 pages at bits 8 to
    // 11. The shift lets one mask serve both; if no bit survives it, every tile in range is put.
    if (v.adapter == ADAPTER_CGA || v.adapter == ADAPTER_HERC) dirty <<= 8;
    unsigned kept = dirty & 0xf00;
    TRACE(T_GENERAL, "BG_process: masked dirty bit is %x\n", kept);
    int start_row = 0;
    if (!l.herc && kept) {
        // The middle tile row straddles pages 0 and 1 (and 2 and 3): it
        // belongs to both halves.
        if (!(kept & 0x500)) start_row = l.rows / 2;
        else if (!(kept & 0xa00)) end_row = std::min(end_row, l.rows / 2 + 1);
    }
    TRACE(T_GENERAL, "end_subrow = %d end_subcol =%d st_subrow =%d st_subcol =%d\n", end_row, end_subcol, start_row, 0);
    std::vector<GxRect> out;
    const uint8_t* page = herc_page(v);
    for (int row = start_row; row < end_row; row++) {
        int run = 0;
        // Ends the run of changed tiles before column upto and starts the next one after it. If
        // columns 0, 1 and 3 of five changed, put(2) emits columns 0 to 1, put(4) emits column 3
        // and the final put(5) emits nothing.
        auto put = [&](int upto) {
            if (upto > run) out.push_back({run * l.tile_w, row * l.tile_h, (upto - run) * l.tile_w, l.tile_h});
            run = upto + 1;
        };
        for (int col = 0; col < end_subcol; col++) {
            uint64_t sum = l.herc ? herc_tile_sum(page, row, col)
                                  : cga_tile_sum(line_at(g, v, row * l.tile_h, col * 4), l.tile_w, l.tile_h);
            uint32_t* stored = &g.sums[static_cast<size_t>(row * l.cols + col) * 2];
            uint32_t lo = static_cast<uint32_t>(sum), hi = static_cast<uint32_t>(sum >> 32);
            if (kept && stored[0] == lo && stored[1] == hi) {
                put(col);
            } else {
                stored[0] = lo;
                stored[1] = hi;
            }
        }
        put(end_subcol);
    }
    return out;
}

GxPut gx_fill(GxImage& g, const GxView& v, GxRect r) {
    GxPut p = {};
    if (r.x < 0) r.width += r.x, r.x = 0;
    if (r.y < 0) r.height += r.y, r.y = 0;
    r.width = std::min(r.width, g.l.width - r.x);
    r.height = std::min(r.height, g.l.height - r.y);
    TRACE(T_GENERAL, "\nScrn_put:  x=%d y=%d width=%d height=%d\n", r.x, r.y, r.width, r.height);
    if (r.width < 1 || r.height < 1) return p;
    // The start moves down to an even line and a 32-bit boundary, and the size grows by the same
    // amount. For x 40 and width 10, x0 is 32 and width 18, which is one word; in colour that is
    // put at x 16, 9 pixels wide.
    int y0 = r.y & ~1, height = r.height + (r.y & 1);
    int x0 = r.x & ~31, width = r.width + (r.x & 31);
    int words = (width + 31) / 32, bits = words * 32;
    p.colour = gx_colour(g, v);
    size_t stride = p.colour ? static_cast<size_t>(bits) * static_cast<size_t>(g.image_bpp) / 16
                             : static_cast<size_t>(bits) / 8;
    for (int i = 0; i < height; i++) {
        const uint8_t* src = line_at(g, v, y0 + i, x0 / 8);
        uint8_t* dst = g.buffer.data() + static_cast<size_t>(i) * stride;
        if (!p.colour) copy_words(src, dst, words);
        else if (g.image_bpp == 4) expand4(g, src, dst, words);
        else if (g.image_bpp == 8) expand8(g, src, dst, words);
        else expand_wide(g, src, dst, words);
    }
    p.height = height;
    p.y = y0;
    p.image_width = p.colour ? bits / 2 : bits;
    p.bytes_per_line = static_cast<int>(stride);
    p.x = p.colour ? x0 / 2 : x0;
    p.width = p.colour ? width / 2 : width;
    return p;
}
