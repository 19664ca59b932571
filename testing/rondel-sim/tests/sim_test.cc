/*
 * Checks the simulator's keyboard, text, graphics and record code in memory, without a window or a
 * child process. Screen supplies the video memory where a test needs it; the test types, draws or
 * sets a register, then reads back rows, raw bytes or the record. Building a record uses up the
 * pending change bits, so tests of those bits first call flags() to reach a quiet state.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard.h"
#include "video.h"

namespace {

// v.mem points into mem, so mem must not be resized, and a copied Screen would still draw into the
// first one's buffer. video_reset runs last, when adapter, size and memory are all set.
struct Screen {
    std::vector<uint8_t> mem;
    Video v;
    explicit Screen(int adapter) {
        v.adapter = adapter;
        v.mem_size = segment_size(adapter);
        mem.assign(v.mem_size, 0);
        v.mem = mem.data();
        video_reset(v);
    }
    // The first four bytes of the record hold the flags, with the changed pages in the low 16
    // bits. Each call reports what changed since the one before.
    uint32_t flags() {
        uint8_t rec[1024];
        build_record(v, rec);
        uint32_t f;
        std::memcpy(&f, rec, 4);
        return f;
    }
};

TEST(SimEcho, TypedLineIsEchoedAfterThePromptAndEnterStartsANewOne) {
    Screen s(SIM_VGA);
    echo_start(s.v);
    Keyboard k;
    // d i r, Enter, then x with Backspace erasing it.
    const uint8_t codes[] = {0x20, 0xa0, 0x17, 0x97, 0x13, 0x93, 0x1c, 0x9c, 0x2d, 0xad, 0x0e, 0x8e};
    EXPECT_TRUE(kbd_receive(k, codes, sizeof codes, &s.v));
    std::vector<std::string> rows = text_rows(s.v);
    EXPECT_EQ(rows[0], "C:\\>dir");
    EXPECT_EQ(rows[1], "C:\\>");
    // Row 1 starts at cell 80 and the prompt takes four cells, so with the x erased the cursor is
    // at 84.
    EXPECT_EQ(cursor_address(s.v), 80 + 4);
}

TEST(SimEcho, ShiftAndCapsLockGiveCapitals) {
    Keyboard k;
    k.shift = true;
    EXPECT_EQ(scancode_char(k, 0x1e), 'A');
    k.shift = false;
    k.caps = true;
    EXPECT_EQ(scancode_char(k, 0x1e), 'A');
    // Caps Lock affects letters; the digit row stays as it is.
    EXPECT_EQ(scancode_char(k, 0x02), '1');
}

TEST(SimEcho, PromptScrollsAtTheBottom) {
    Screen s(SIM_CGA);
    echo_start(s.v);
    Keyboard k;
    const uint8_t enter[] = {0x1c, 0x9c};
    // 30 Enters on 25 rows push the first prompts off the top, so both the first and the last row
    // must still show one.
    for (int i = 0; i < 30; i++) kbd_receive(k, enter, 2, &s.v);
    std::vector<std::string> rows = text_rows(s.v);
    EXPECT_EQ(rows[24], "C:\\>");
    EXPECT_EQ(rows[0], "C:\\>");
}

TEST(SimKeyboard, LockKeysToggleOncePerPress) {
    Keyboard k;
    const uint8_t caps_tap[] = {0x3a, 0xba};
    kbd_receive(k, caps_tap, 2, nullptr);
    EXPECT_EQ(dos_leds(k), 1);
    const uint8_t num_tap[] = {0x45, 0xc5};
    kbd_receive(k, num_tap, 2, nullptr);
    kbd_receive(k, caps_tap, 2, nullptr);
    // Caps Lock is 1 and Num Lock 2: the taps give 1, then 3, then 2. Toggling on the release
    // codes as well would undo each tap.
    EXPECT_EQ(dos_leds(k), 2);
}

TEST(SimRecord, DirtyBitsFollowThe4KPagesThatChanged) {
    Screen s(SIM_VGA);
    s.flags();
    EXPECT_EQ(s.flags() & 0xffff, 0u);
    put_text(s.v, 0, 0, 0x07, "A");  // text at 0x18000: page bit 8
    // 0x18000 lies in 4K page 24, reported in bit 24 - 16 = 8; page 1 below has bit 1.
    EXPECT_EQ(s.flags() & 0xffff, 1u << 8);
    s.v.mem[0x1000] = 1;
    EXPECT_EQ(s.flags() & 0xffff, 1u << 1);
}

TEST(SimRecord, CursorMoveAndWaitAreFlagged) {
    Screen s(SIM_CGA);
    s.flags();
    set_cursor(s.v, 3, 4);
    s.v.wait = true;
    uint32_t f = s.flags();
    // Both flags lie above the 16 page bits, so they cannot be mistaken for changed memory.
    EXPECT_TRUE(f & 0x10000);
    EXPECT_TRUE(f & 0x100000);
}

// The record's expected total size, then the byte offsets in it of the CRTC registers and the code
// page.
struct Layout {
    int adapter;
    size_t size, crtc, codepage;
};
class SimLayout : public ::testing::TestWithParam<Layout> {};
TEST_P(SimLayout, RegistersStandAtTheirOffsets) {
    Layout l = GetParam();
    Screen s(l.adapter);
    set_cursor(s.v, 1, 2);
    s.v.codepage = 437;
    uint8_t rec[1024];
    EXPECT_EQ(build_record(s.v, rec), l.size);
    // CRTC register 15 is the low byte of the cursor address: row 1, column 2 is 80 + 2 = 82.
    EXPECT_EQ(rec[l.crtc + 15], 82);
    EXPECT_EQ(rec[l.codepage] | rec[l.codepage + 1] << 8, 437);
}
INSTANTIATE_TEST_SUITE_P(Adapters, SimLayout,
                         ::testing::Values(Layout{SIM_MONO, 52, 34, 24}, Layout{SIM_CGA, 52, 34, 24},
                                           Layout{SIM_HERC, 52, 34, 24}, Layout{SIM_EGA, 120, 61, 24},
                                           Layout{SIM_VGA, 896, 837, 24}));

}  // namespace

namespace {

// Scrolling moves whole rows, up and down, whether the screen lies in one
// piece or wraps at the end of the text buffer (a display start near its
// end), and blanks the rows it frees.
TEST(SimScroll, RowsMoveTheSameWhereverTheScreenLies) {
    // From 0x1fd0 just 48 cells remain before the end at 0x2000, so the wrap falls inside row 0,
    // at column 48.
    for (unsigned start : {0u, 0x1fd0u}) {  // CGA buffer: 0x2000 cells
        Screen s(SIM_CGA);
        set_field(s.v, "start", start);
        for (int r = 0; r < 25; r++) put_text(s.v, r, 0, 0x07, "row " + std::to_string(r));
        // From 0x1fd0 the screen runs past the buffer's end.
        if (start) {
            EXPECT_LT(cell(s.v, 24, 0), cell(s.v, 0, 0));
        }
        // A positive count moves rows up: row 2 lands on 0, and rows 23 and 24 are blanked with
        // attribute 0x1e.
        scroll_text(s.v, 2, 0x1e);
        std::vector<std::string> rows = text_rows(s.v);
        EXPECT_EQ(rows[0], "row 2") << start;
        EXPECT_EQ(rows[22], "row 24") << start;
        EXPECT_EQ(rows[23], "") << start;
        EXPECT_EQ(cell(s.v, 24, 79)[1], 0x1e) << start;
        // A negative count moves rows down: "row 23", now at 21, lands on 24, and rows 0 to 2
        // become blank.
        scroll_text(s.v, -3, 0x07);
        rows = text_rows(s.v);
        EXPECT_EQ(rows[2], "") << start;
        EXPECT_EQ(rows[3], "row 2") << start;
        EXPECT_EQ(rows[24], "row 23") << start;
    }
}

}  // namespace

namespace {

TEST(SimGraphics, PatternsLandInTheirBanksAndPages) {
    struct Case {
        int adapter;
        const char* kind;
        int page;
        size_t offset;  // a byte of scan line 1, all top value
        uint8_t want;
    } cases[] = {
        {SIM_CGA, "cga320", 0, 0x2000, 0xff},  {SIM_CGA, "cga640", 0, 0x2000 + 79, 0xff},
        {SIM_VGA, "cga320", 0, 0x1a000, 0xff}, {SIM_HERC, "herc", 0, 0x2000 + 89, 0xff},
        {SIM_HERC, "herc", 1, 0xa000, 0xff},   {SIM_CGA, "cga320", 0, 0, 0x00},  // line 0 starts at value 0
    };
    for (const Case& c : cases) {
        Screen s(c.adapter);
        ASSERT_TRUE(draw_graphics(s.v, c.kind, c.page)) << c.kind;
        EXPECT_EQ(s.mem[c.offset], c.want) << c.kind << " " << std::hex << c.offset;
    }
    Screen mono(SIM_MONO);
    EXPECT_FALSE(draw_graphics(mono.v, "herc", 0));  // larger than the segment
    EXPECT_FALSE(draw_graphics(mono.v, "ega", 0));
    // The mono segment ends at 0xfff, so two bytes fit at 0xffe but not at 0xfff.
    EXPECT_TRUE(poke(mono.v, 0xffe, {1, 2}));
    EXPECT_EQ(mono.mem[0xfff], 2);
    EXPECT_FALSE(poke(mono.v, 0xfff, {1, 2}));
    // Offset plus length wraps round to 0 here, so a bounds check on the plain sum would let it
    // through.
    EXPECT_FALSE(poke(mono.v, ~size_t{0}, {1}));
}

}  // namespace

namespace {

// A mode or palette change repaints though no byte of memory moved (a
// picture drawn in text mode then switched to graphics must show); the
// cursor and the display start do not.
TEST(SimRecord, DisplayRegisterChangesMarkEveryPageOnce) {
    struct Case {
        int adapter;
        const char* field;
        uint32_t dirty;
    };
    // The mask covers the adapter's pages: 16K of CGA memory is four 4K pages, 0xf, while the
    // others use all 16 bits.
    const Case cases[] = {
        {SIM_CGA, "mode", 0xf},          {SIM_CGA, "colsel", 0xf},     {SIM_VGA, "palette3", 0xffff},
        {SIM_VGA, "seq1", 0xffff},       {SIM_HERC, "mode", 0xffff},   {SIM_CGA, "cursor_addr", 0},
        {SIM_CGA, "start", 0},           {SIM_VGA, "codepage", 0},
    };
    for (const Case& c : cases) {
        Screen s(c.adapter);
        s.flags();
        s.flags();
        ASSERT_EQ(s.flags() & 0xffff, 0u) << c.field;
        ASSERT_TRUE(set_field(s.v, c.field, 0x0a));
        EXPECT_EQ(s.flags() & 0xffff, c.dirty) << c.adapter << " " << c.field;
        // The mark is used up by one record; without that the display would be repainted every
        // time.
        EXPECT_EQ(s.flags() & 0xffff, 0u) << c.adapter << " " << c.field;
    }
}

}  // namespace
