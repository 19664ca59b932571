/*
 * Checks the tile code on plain memory, without a display. Screen pairs zeroed adapter memory with
 * an image state and a view of it; a test changes bytes through at(), then looks at the rectangles
 * from gx_changed or the pixels from gx_fill. gx_changed compares with what it saw earlier, so the
 * change tests first call it with dirty bits 0, which reports the whole image and sets the state
 * that later calls are measured against.
 */
#include "gx_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "adapters.h"

namespace {

// The view holds a raw pointer into mem, so a copied Screen would still look at the memory of the
// one it was copied from.
struct Screen {
    std::vector<uint8_t> mem = std::vector<uint8_t>(0x20000, 0);
    GxImage g;
    GxView v;
    Screen(int adapter, unsigned mode, bool deep, int bpp) {
        gx_init(g, adapter, bpp);
        v = {mem.data(), mode, deep, adapter};
    }
    // The byte holding bit x of scan line y.
    uint8_t& at(int y, int x) {
        size_t off = g.l.herc ? ((v.mode & 0x80) ? 32768u : 0u) + (y & 3) * 0x2000u + (y / 4) * 90u
                              : g.l.bank_base + (y & 1) * 0x2000u + (y / 2) * 80u;
        return mem[off + static_cast<size_t>(x / 8)];
    }
};

TEST(GxImage, ColourSelectGivesBackgroundAndPalette) {
    struct Case {
        unsigned colsel;
        // The low four bits are the background; the other three are 2, 4, 6, plus 1 for bit 0x20
        // and plus 8 for bit 0x10. So 0x34 gives 4 and then 11, 13, 15.
        int want[4];
    } cases[] = {{0x21, {1, 3, 5, 7}}, {0x34, {4, 11, 13, 15}}, {0x14, {4, 10, 12, 14}}, {0x00, {0, 2, 4, 6}}};
    for (const Case& c : cases) {
        int got[4];
        cga_color_indexes(c.colsel, got);
        for (int k = 0; k < 4; k++) EXPECT_EQ(got[k], c.want[k]) << std::hex << c.colsel << " " << k;
    }
}

TEST(GxImage, FullRedrawPutsOneImagePerTileRow) {
    for (int adapter : {ADAPTER_CGA, ADAPTER_VGA, ADAPTER_HERC}) {
        Screen s(adapter, 0x10, true, 8);
        // The window is larger than any of the images, so the tile grid alone sets the width of
        // the rectangles.
        auto rects = gx_changed(s.g, s.v, 0, 2000, 2000);
        ASSERT_EQ(rects.size(), static_cast<size_t>(s.g.l.rows)) << adapter;
        for (int r = 0; r < s.g.l.rows; r++)
            EXPECT_EQ(rects[r], (GxRect{0, r * s.g.l.tile_h, s.g.l.cols * s.g.l.tile_w, s.g.l.tile_h})) << adapter;
    }
}

TEST(GxImage, OneChangedByteConvertsOneTileRun) {
    struct Case {
        int adapter;
        unsigned mode;
        int y, x;  // a bit of the changed byte
        unsigned dirty;
        GxRect want;
    } cases[] = {
        {ADAPTER_CGA, 0x10, 0, 0, 1, {0, 0, 32, 10}},
        {ADAPTER_CGA, 0x10, 105, 200, 4, {192, 100, 32, 10}},  // odd bank: page 2
        {ADAPTER_VGA, 0x00, 199, 639, 0x800, {608, 190, 32, 10}},
        {ADAPTER_HERC, 0x00, 347, 719, 8, {704, 336, 16, 16}},
        {ADAPTER_HERC, 0x80, 17, 40, 8, {32, 16, 16, 16}},  // page 1
    };
    for (const Case& c : cases) {
        Screen s(c.adapter, c.mode, true, 8);
        for (int y = 0; y < s.g.l.height; y++)
            for (int x = 0; x < s.g.l.width; x += 8) s.at(y, x) = static_cast<uint8_t>(x * 7 + y);
        gx_changed(s.g, s.v, 0, 720, 348);
        // The same dirty bits must give nothing while memory is unchanged; only then does the
        // single rectangle below prove that the flipped bit was found.
        EXPECT_TRUE(gx_changed(s.g, s.v, c.dirty, 720, 348).empty()) << c.adapter;
        s.at(c.y, c.x) ^= 0x01;
        auto rects = gx_changed(s.g, s.v, c.dirty, 720, 348);
        ASSERT_EQ(rects.size(), 1u) << c.adapter << " " << c.y;
        // The expected corner is the changed bit rounded down to its tile: x 200 and y 105 give
        // 192 and 100 with tiles of 32 by 10.
        EXPECT_EQ(rects[0], c.want) << c.adapter << " " << c.y << ": " << rects[0].x << "," << rects[0].y;
    }
}

TEST(GxImage, CleanHalvesOfTheBanksAreSkipped) {
    // Dirty page 1 (lower half of the even bank): the upper ten tile rows
    // are not looked at, even where their memory changed.
    Screen s(ADAPTER_CGA, 0x10, true, 8);
    gx_changed(s.g, s.v, 0, 640, 200);
    s.at(0, 0) = 0xff;
    s.at(150, 0) = 0xff;
    auto rects = gx_changed(s.g, s.v, 2, 640, 200);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].y, 150 / 10 * 10);
    // Pages 0 and 2 dirty: the lower rows but the middle one are skipped.
    s.at(199, 0) = 0xff;
    s.at(100, 8) = 0xff;  // line 100 is in tile row 10 and page 0
    rects = gx_changed(s.g, s.v, 1, 640, 200);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], (GxRect{0, 0, 32, 10}));
    EXPECT_EQ(rects[1], (GxRect{0, 100, 32, 10}));
}

TEST(GxImage, NarrowWindowLimitsTheTileColumns) {
    struct Case {
        unsigned mode;
        bool deep;
        int win_w;
        // Widths count bits of a memory line, rounded up to 32-bit tiles and cut at 640. In mode
        // 0x00 with a deep image a pixel takes two bits, so a window of 100 needs 200 bits, which
        // becomes 224.
        int want_w;
    } cases[] = {{0x10, true, 300, 320}, {0x10, true, 700, 640}, {0x00, true, 100, 224}, {0x00, true, 320, 640},
                 {0x00, false, 300, 320}};
    for (const Case& c : cases) {
        Screen s(ADAPTER_CGA, c.mode, c.deep, c.deep ? 8 : 0);
        auto rects = gx_changed(s.g, s.v, 0, c.win_w, 200);
        ASSERT_FALSE(rects.empty());
        EXPECT_EQ(rects[0].width, c.want_w) << c.win_w;
    }
}

TEST(GxImage, FillExpandsPixelsInTheImageFormat) {
    const unsigned long px[4] = {0x11, 0x2233, 0x445566, 0x778899aa};
    struct Case {
        int bpp;
        std::vector<uint8_t> want;  // the first four pixels of line 1
    } cases[] = {
        {4, {0x31, 0xa6}},  // low nibble first
        {8, {0x11, 0x33, 0x66, 0xaa}},
        {16, {0x11, 0, 0x33, 0x22, 0x66, 0x55, 0xaa, 0x99}},
        {24, {0x11, 0, 0, 0x33, 0x22, 0, 0x66, 0x55, 0x44, 0xaa, 0x99, 0x88}},
        {32, {0x11, 0, 0, 0, 0x33, 0x22, 0, 0, 0x66, 0x55, 0x44, 0, 0xaa, 0x99, 0x88, 0x77}},
    };
    for (const Case& c : cases) {
        Screen s(ADAPTER_CGA, 0x00, true, c.bpp);
        build_table(s.g, px);
        s.at(1, 0) = 0x1b;  // pixels 0, 1, 2, 3
        GxPut p = gx_fill(s.g, s.v, {0, 1, 32, 1});
        EXPECT_EQ(p.y, 0);
        EXPECT_EQ(p.height, 2);
        EXPECT_EQ(p.x, 0);
        EXPECT_EQ(p.width, 16);
        EXPECT_EQ(p.image_width, 16);
        EXPECT_EQ(p.bytes_per_line, 16 * c.bpp / 8);
        ASSERT_TRUE(p.colour);
        const uint8_t* line1 = s.g.buffer.data() + p.bytes_per_line;
        EXPECT_EQ(std::vector<uint8_t>(line1, line1 + c.want.size()), c.want) << c.bpp;
    }
}

TEST(GxImage, FillCopiesBitsAlignedToWords) {
    Screen s(ADAPTER_HERC, 0x80, true, 32);
    s.at(5, 40) = 0xa5;
    // x goes down from 40 to 32 and y from 5 to 4. The remaining 688 pixels are padded to 704, a
    // multiple of 32, hence 88 bytes per line.
    GxPut p = gx_fill(s.g, s.v, {40, 5, 700, 1});
    EXPECT_FALSE(p.colour);
    EXPECT_EQ(p.x, 32);
    EXPECT_EQ(p.y, 4);
    EXPECT_EQ(p.height, 2);
    EXPECT_EQ(p.width, 720 - 32);  // cut at the image's width
    EXPECT_EQ(p.image_width, 704);
    EXPECT_EQ(p.bytes_per_line, 88);
    EXPECT_EQ(s.g.buffer[88 + 1], 0xa5);
    // Nothing outside the image.
    EXPECT_EQ(gx_fill(s.g, s.v, {720, 0, 10, 10}).height, 0);
    EXPECT_EQ(gx_fill(s.g, s.v, {0, 348, 10, 10}).height, 0);
}

TEST(GxImage, TileSumsFollowTheirLayouts) {
    std::vector<uint8_t> mem(0x8000, 0);
    mem[0] = 1;            // even bank, first word
    mem[0x2000 + 80] = 1;  // odd bank, second line
    uint64_t s = cga_tile_sum(mem.data(), 32, 10);
    EXPECT_EQ(static_cast<uint32_t>(s), 2u);
    // Each line's word is shifted once more than the next line's.
    mem.assign(0x8000, 0);
    mem[0x2000 + 1] = 1;  // line 1, high byte
    EXPECT_EQ(herc_tile_sum(mem.data(), 0, 0), 0x100u << 14);
}

}  // namespace
