/*
 * Checks the part of the zoom that works on plain memory: the terminal settings edit, the lock
 * light mapping, the hot-key payload and the byte layouts of the records passed to the console and
 * the virtual devices. No test opens a device; each calls a function and compares its result with
 * values written out by hand. Several buffers start with a non-zero fill, so that a byte the
 * function fails to write shows up as a mismatch. Record fields are little-endian and found by
 * offset, so a changed expectation here means a changed layout for the driver at the other end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "le_bytes.h"
#include "zoom_model.h"

namespace {

// The console's cooked settings with every bit set, so that each bit the
// raw edit must keep shows as kept.
TEST(ZoomTermio, RawEditClearsOnlyItsBitsAndSetsOneByteReads) {
    uint8_t rec[kTermioSize];
    for (size_t i = 0; i < kTermioSize; i++) rec[i] = static_cast<uint8_t>(0xA0 + i);
    for (size_t at : {TIO_IFLAG, TIO_OFLAG, TIO_LFLAG}) put_le16(rec + at, 0xffff);
    put_le16(rec + TIO_CFLAG, 0xffcf);  // CSIZE 0: five bits, parity on
    uint8_t want[kTermioSize];
    std::memcpy(want, rec, sizeof rec);
    // The mask removes 0x1bf4 and leaves 0xe40b; every input bit outside it has to survive.
    put_le16(want + TIO_IFLAG, 0xffff & ~0x1bf4u);
    put_le16(want + TIO_OFLAG, 0xfffe);
    // 0xffcf loses the parity bit 0x0100 and gains the eight-bit size 0x0030: 0xfecf | 0x0030 is
    // 0xfeff.
    put_le16(want + TIO_CFLAG, 0xfeff);
    put_le16(want + TIO_LFLAG, 0xff80);
    // A minimum of one byte with no timer makes a read wait for the first byte and then return at
    // once.
    want[TIO_CC + VMIN_INDEX] = 1;
    want[TIO_CC + VTIME_INDEX] = 0;
    termio_make_raw(rec);
    for (size_t i = 0; i < kTermioSize; i++) EXPECT_EQ(rec[i], want[i]) << "byte " << i;
}

// The record already holds the edit's own result, so running the edit twice must equal running it
// once.
TEST(ZoomTermio, RawEditOfAlreadyRawSettingsChangesNothing) {
    uint8_t rec[kTermioSize] = {};
    put_le16(rec + TIO_CFLAG, TIO_CS8);
    rec[TIO_CC + VMIN_INDEX] = 1;
    uint8_t copy[kTermioSize];
    std::memcpy(copy, rec, sizeof rec);
    termio_make_raw(rec);
    EXPECT_EQ(std::memcmp(rec, copy, sizeof rec), 0);
}

// The outer two bits trade places and the middle one stays: DOS 3 (binary 011) becomes console 6
// (110), while 5 and 7 map to themselves.
TEST(ZoomLeds, DosAndConsoleLayoutsMapBothWays) {
    const struct {
        int dos, con;
    } cases[] = {
        {0, 0}, {DOS_LED_CAPS, CON_LED_CAP}, {DOS_LED_NUM, CON_LED_NUM}, {DOS_LED_SCROLL, CON_LED_SCR},
        {1, 4}, {4, 1}, {5, 5}, {3, 6}, {6, 3}, {7, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dos_leds_to_console(c.dos), c.con) << "dos " << c.dos;
        EXPECT_EQ(console_leds_to_dos(c.con), c.dos) << "console " << c.con;
    }
    // Bits outside the three locks are not passed on.
    EXPECT_EQ(dos_leds_to_console(0xf8), 0);
}

// X state bits 1 and 4 keep their values and 8 becomes 0x10, so 13 = 8 + 4 + 1 gives 0x10 + 4 + 1
// = 0x15.
TEST(ZoomSetZoom, ModifiersBecomeDosShiftBitsBesideTheScancode) {
    const struct {
        const char* what;
        unsigned state;
        unsigned char scancode;
        uint8_t mods;
    } cases[] = {
        {"Alt-d", 8, 0x20, 0x10},
        {"Ctrl-Shift-x", 5, 0x2E, 0x05},
        {"Shift-Ctrl-Alt-q", 13, 0x10, 0x15},
        {"Lock and Mod2 are no hot-key modifiers", 2 | 0x10 | 8, 0x20, 0x10},
    };
    for (const auto& c : cases) {
        uint8_t p[kSetZoomSize] = {0xff, 0xff};
        setzoom_payload(c.state, c.scancode, p);
        EXPECT_EQ(p[0], c.mods) << c.what;
        EXPECT_EQ(p[1], c.scancode) << c.what;
    }
}

// Every byte of the two 32-bit values differs, so a swapped byte or a swapped field cannot pass
// unnoticed.
VtInfo sample_vt() {
    VtInfo vt;
    vt.num = 3;
    vt.contype = 0x1234;
    vt.mc_id = 0x11223344;
    vt.mc_data = 0x55667788;
    return vt;
}

std::vector<uint8_t> bytes(const uint8_t* p, size_t n) { return std::vector<uint8_t>(p, p + n); }

TEST(ZoomRecords, DisplayRecordAndTheEgaChoiceForAVga) {
    // Both words are cut to their low 16 bits, so 0xAAAA0005 counts as 5. The EGA choice turns
    // type 5 into 4 and its monitor into 0, but a display that is already 4 keeps monitor 2.
    const struct {
        const char* what;
        uint32_t disp, mon;
        bool use_ega;
        int want_disp, want_mon;
    } cases[] = {
        {"vga", 0xAAAA0005, 0xBBBB0002, false, 5, 2},
        {"vga shown as ega", 5, 2, true, 4, 0},
        {"ega stays", 4, 2, true, 4, 2},
        {"high halves dropped", 0x00070003, 0x00090001, false, 3, 1},
    };
    for (const auto& c : cases) {
        uint8_t rec[kDisplayRecordSize];
        std::memset(rec, 0xee, sizeof rec);
        int disp = -1, mon = -1;
        fill_display_record(rec, sample_vt(), c.disp, c.mon, c.use_ega, &disp, &mon);
        EXPECT_EQ(disp, c.want_disp) << c.what;
        EXPECT_EQ(mon, c.want_mon) << c.what;
        // Console type at offset 0, display at 2, monitor at 4, then the two 32-bit values at 8
        // and 12; the bytes between and after them must be zero.
        std::vector<uint8_t> want = {0x34, 0x12, static_cast<uint8_t>(c.want_disp), 0,
                                     static_cast<uint8_t>(c.want_mon), 0, 0, 0,
                                     0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 0, 0, 0, 0};
        EXPECT_EQ(bytes(rec, sizeof rec), want) << c.what;
    }
}

TEST(ZoomRecords, KeyboardRecordCarriesItsConstants) {
    uint8_t rec[kKeyboardRecordSize];
    std::memset(rec, 0xee, sizeof rec);
    fill_keyboard_record(rec, sample_vt());
    std::vector<uint8_t> want(kKeyboardRecordSize, 0);
    want[0] = 0x34;
    want[1] = 0x12;
    want[12] = 4;
    want[20] = 1;
    // Low byte first: offset 24 gets 0x44 and offset 27 gets 0x11.
    for (int i = 0; i < 4; i++) {
        want[24 + i] = static_cast<uint8_t>(0x11223344u >> (8 * i));
        want[28 + i] = static_cast<uint8_t>(0x55667788u >> (8 * i));
    }
    EXPECT_EQ(bytes(rec, sizeof rec), want);
}

// Process id at offset 0, kind at 4, descriptor at 16, and the device's record, if it has one,
// straight after the fixed part. The mouse has no record, so its request is the fixed part alone.
TEST(ZoomRecords, PpiRequestsForEachDevice) {
    uint8_t desc[kPpiDescriptorSize];
    for (size_t i = 0; i < sizeof desc; i++) desc[i] = static_cast<uint8_t>(0xD0 + i);
    uint8_t kbd[kKeyboardRecordSize], disp[kDisplayRecordSize];
    std::memset(kbd, 0x4b, sizeof kbd);
    std::memset(disp, 0x44, sizeof disp);
    const struct {
        const char* what;
        uint32_t kind;
        const uint8_t* record;
        size_t len;
    } cases[] = {
        {"display", 0, disp, sizeof disp},
        {"keyboard", kPpiKindKeyboard, kbd, sizeof kbd},
        {"mouse", 0, nullptr, 0},
    };
    for (const auto& c : cases) {
        uint8_t req[kPpiRequestMax];
        size_t n = build_ppi_request(req, 4242, c.kind, c.record, c.len, desc);
        EXPECT_EQ(n, kPpiRequestSize + c.len) << c.what;
        EXPECT_EQ(le32(req), 4242u) << c.what;
        EXPECT_EQ(le32(req + 4), c.kind) << c.what;
        // Only zero or non-zero is checked here: the word tells whether a record follows.
        EXPECT_EQ(le32(req + 8) != 0, c.len != 0) << c.what;
        EXPECT_EQ(bytes(req + 16, kPpiDescriptorSize), bytes(desc, sizeof desc)) << c.what;
        if (c.len) {
            EXPECT_EQ(bytes(req + kPpiRequestSize, c.len), bytes(c.record, c.len)) << c.what;
        }
    }
}

TEST(ZoomRecords, VtModeRecord) {
    // Mode and wait flag take one byte each, then the release, acquire and forced-release signals
    // take two bytes each.
    uint8_t m[kVtModeSize];
    vt_mode_record(m, VT_PROCESS, 0, 10, 12, 15);
    EXPECT_EQ(bytes(m, sizeof m), (std::vector<uint8_t>{1, 0, 10, 0, 12, 0, 15, 0}));
}

TEST(ZoomDisplayKind, LetterPerDisplayType) {
    // The index is the display type. The two strings differ only at 5 and 8, where the EGA choice
    // turns v into e.
    const char* plain = "tmhceveevt";
    const char* ega = "tmhceeeeet";
    for (uint32_t t = 0; t <= 9; t++) {
        EXPECT_EQ(display_kind_letter(t, false), plain[t]) << t;
        EXPECT_EQ(display_kind_letter(t, true), ega[t]) << t;
    }
    // The type is not cut to its low byte: 0x105 would then be 5 and give v.
    EXPECT_EQ(display_kind_letter(0x105, false), 't');
}

}  // namespace
