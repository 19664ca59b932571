/*
 * Feeds hand-made adapter records to handle_record and compares the calls it makes, in order, with
 * an expected string. Rec builds the bytes of a record, run() passes them on with the fixture's
 * state, and RecordingOps writes one entry per call instead of drawing. The state and the recorded
 * mode outlive a run while the log does not, so a test can lead the reader through several records
 * and check only the last reaction.
 */
#include "readers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>


namespace {

// Records what the reader asks for, one word per call.
struct RecordingOps : ReaderOps {
    std::vector<std::string> log;
    // Set and read without a log entry, and kept between runs, so a later record can be compared
    // with the mode of an earlier one.
    unsigned mode_ = 0;
    // Must be set before the reader runs, as take_snapshot logs the window as a distance from it;
    // run() does so.
    const uint8_t* base = nullptr;
    // Both numbers are always passed to snprintf, which ignores those the format does not use. The
    // formats expect unsigned long, hence the casts in adjust_cursor.
    void add(const char* fmt, unsigned long a = 0, unsigned long b = 0) {
        char s[64];
        snprintf(s, sizeof s, fmt, a, b);
        log.push_back(s);
    }
    void release() override { add("release"); }
    void check_codepage(unsigned cp) override { add("cp %lu", cp); }
    void take_snapshot(const uint8_t* window, size_t size, size_t offset) override {
        char s[64];
        snprintf(s, sizeof s, "snap %zx+%zx/%zx", static_cast<size_t>(window - base), offset, size);
        log.push_back(s);
    }
    void repaint_all() override { add("repaint"); }
    void update_screen() override { add("update"); }
    void adjust_cursor(int r, int c) override { add("cursor %lu,%lu", static_cast<unsigned long>(r), static_cast<unsigned long>(c)); }
    void re_enter_text() override { add("text"); }
    void enter_graphic() override { add("graphic"); }
    void mark_resolution_changed() override { add("reschange"); }
    void bg_process(unsigned d) override { add("bg %lx", d); }
    void graphics_notice() override { add("notice"); }
    void no_graphics() override { add("nographics"); }
    unsigned mode() override { return mode_; }
    void set_mode(unsigned m) override { mode_ = m; }
    void set_colsel(unsigned c) override { add("colsel %lx", c); }
};

// One adapter's record with named fields.
struct Rec {
    // Declared before b because members are initialised in this order and b takes its size from
    // the layout.
    const RecordLayout& l;
    std::vector<uint8_t> b;
    // Starts each adapter in visible 80-column text with code page 850 and the cursor on, so a
    // test sets only what differs. No flag is set, and an unchanged record asks for nothing.
    explicit Rec(int adapter) : l(*record_layout(adapter)), b(l.size, 0) {
        b[24] = 850 & 0xFF;
        b[25] = 850 >> 8;
        crtc(10, 0x06);
        if (adapter == ADAPTER_CGA) mode(0x09);
        if (adapter == ADAPTER_HERC) crtc(6, 25);
        if (adapter == ADAPTER_EGA || adapter == ADAPTER_VGA) grx(0x0E);
    }
    // Stored low byte first. A call replaces all flags, so they have to be given together, as in
    // flags(C | W).
    Rec& flags(uint32_t f) {
        for (int i = 0; i < 4; i++) b[i] = static_cast<uint8_t>(f >> (8 * i));
        return *this;
    }
    Rec& crtc(int r, uint8_t v) { b[l.crtc_at + r] = v; return *this; }
    // Start and cursor addresses count cells, not bytes, and go high byte first into two
    // registers: 0x800 puts 8 in register 12 and 0 in register 13.
    Rec& start(unsigned a) { return crtc(12, a >> 8).crtc(13, a & 0xFF); }
    Rec& cursor(unsigned a) { return crtc(14, a >> 8).crtc(15, a & 0xFF); }
    // This setter and the next three need an adapter that has the register; its offset is -1
    // otherwise and the write would miss the record.
    Rec& mode(uint8_t v) { b[l.mode_at] = v; return *this; }
    Rec& colsel(uint8_t v) { b[l.colsel_at] = v; return *this; }
    Rec& seq1(uint8_t v) { b[l.seq1_at] = v; return *this; }
    Rec& grx(uint8_t v) { b[l.grx_at] = v; return *this; }
    Rec& palette(int i, uint8_t v) { b[l.palette_at + i] = v; return *this; }
};

class Readers : public ::testing::Test {
  protected:
    // The default -2 stands for a complete read, which leaves -1 free to mean a failed one. Memory
    // and log start afresh on each call; st and the recorded mode carry over.
    int run(const Rec& r, ssize_t got = -2) {
        mem.assign(r.l.segment, 0);
        ops.base = mem.data();
        ops.log.clear();
        return handle_record(r.l, r.b.data(), got == -2 ? static_cast<ssize_t>(r.l.size) : got,
                             mem.data(), st, ops);
    }
    std::string calls() const {
        std::string s;
        for (const std::string& c : ops.log) s += (s.empty() ? "" : " ") + c;
        return s;
    }
    std::vector<uint8_t> mem;
    ReaderState st;
    RecordingOps ops;
};

// `result` is the return value of handle_record, and `calls` is the whole log, so a call too many
// fails the case just as a missing one does.
struct Case {
    const char* name;
    int adapter;
    std::function<void(Rec&)> setup;
    int result;
    const char* calls;
};

// Each case gets a new fixture, so it starts from the defaults of ReaderState: 80 by 25 text,
// nothing forced.
class ReaderTable : public Readers, public ::testing::WithParamInterface<Case> {};

TEST_P(ReaderTable, DecidesAndReleasesAsTheRecordSays) {
    const Case& c = GetParam();
    Rec r(c.adapter);
    c.setup(r);
    EXPECT_EQ(run(r), c.result);
    EXPECT_EQ(calls(), c.calls);
}

const uint32_t W = VM86WAIT, C = CURSOR_CHANGED;

// Snapshots read as window+offset/size in hex. On EGA and VGA the window 18000 is B8000 counted
// from A0000, and its 4 KB pages have dirty bits from 8 up. Offsets are twice the start address:
// start 0x2001 gives byte 0x4002, which wraps to 2 in a buffer of 0x4000. A cursor at 99 with
// start 100 is -1, or 65535 in 16 bits; 65535 % 80 is column 15, and the row is cut to 24 on CGA
// but 25 on VGA. A width other than the default 80 turns update into repaint.
INSTANTIATE_TEST_SUITE_P(
    Records, ReaderTable,
    ::testing::Values(
        Case{"NothingDirty", ADAPTER_CGA, [](Rec&) {}, 0, ""},
        Case{"WaitAloneIsReleased", ADAPTER_VGA, [](Rec& r) { r.flags(W); }, 0, "release"},
        Case{"CgaCursorOnlyRunsTheUpdate", ADAPTER_CGA, [](Rec& r) { r.flags(C).cursor(81); }, 1,
             "cp 850 snap 0+0/4000 update cursor 1,1"},
        Case{"MonoCursorOnlyMovesTheCursor", ADAPTER_MONO, [](Rec& r) { r.flags(C).cursor(160); }, 1,
             "cp 850 cursor 2,0"},
        Case{"HercCursorOnlyMovesTheCursor", ADAPTER_HERC, [](Rec& r) { r.flags(C | W).cursor(5); }, 1,
             "cp 850 cursor 0,5 release"},
        Case{"ReleaseFollowsTheSnapshot", ADAPTER_CGA, [](Rec& r) { r.flags(1 | W); }, 1,
             "cp 850 snap 0+0/4000 release update cursor 0,0"},
        Case{"CgaVideoOffIsNotDrawn", ADAPTER_CGA, [](Rec& r) { r.flags(1 | W).mode(0x01); }, 0, "release"},
        Case{"Cga40ColumnText", ADAPTER_CGA, [](Rec& r) { r.flags(1).mode(0x08).cursor(41); }, 1,
             "cp 850 snap 0+0/4000 repaint cursor 1,1"},
        Case{"CgaGraphicsEntered", ADAPTER_CGA, [](Rec& r) { r.flags(2 | W).mode(0x0A).colsel(0x21); }, 1,
             "cp 850 colsel 21 graphic bg 0 release"},
        Case{"EgaStartZeroTestsPageEight", ADAPTER_EGA, [](Rec& r) { r.flags(1 << 8); }, 1,
             "cp 850 snap 18000+0/8000 update cursor 0,0"},
        Case{"EgaOtherPageIsNoTextChange", ADAPTER_EGA, [](Rec& r) { r.flags(1 << 9); }, 1, "cp 850 cursor 0,0"},
        Case{"EgaStart800TestsPageNine", ADAPTER_EGA, [](Rec& r) { r.flags(1 << 9).start(0x800).cursor(0x800); }, 1,
             "cp 850 snap 18000+1000/8000 update cursor 0,0"},
        Case{"EgaB0000Text", ADAPTER_EGA, [](Rec& r) { r.flags(1).grx(0x0A); }, 1,
             "cp 850 snap 10000+0/8000 update cursor 0,0"},
        Case{"VgaLastByteOnNextPage", ADAPTER_VGA, [](Rec& r) { r.flags(1 << 9).start(0x7F0).cursor(0x7F0); }, 1,
             "cp 850 snap 18000+fe0/8000 update cursor 0,0"},
        // Start 0x30: the screen's last byte is the last of page 8; one
        // cell later it is the first of page 9.
        Case{"VgaLastByteEndsPageEight", ADAPTER_VGA, [](Rec& r) { r.flags(1 << 9).start(0x30).cursor(0x30); }, 1,
             "cp 850 cursor 0,0"},
        Case{"VgaLastByteStartsPageNine", ADAPTER_VGA, [](Rec& r) { r.flags(1 << 9).start(0x31).cursor(0x31); }, 1,
             "cp 850 snap 18000+62/8000 update cursor 0,0"},
        Case{"Vga40Columns", ADAPTER_VGA, [](Rec& r) { r.flags(1 << 8).seq1(8).cursor(45); }, 1,
             "cp 850 snap 18000+0/8000 repaint cursor 1,5"},
        Case{"CursorBelowStartIsLimited", ADAPTER_CGA, [](Rec& r) { r.flags(C).start(100).cursor(99); }, 1,
             "cp 850 snap 0+c8/4000 update cursor 24,15"},
        Case{"VgaCursorBelowStartStopsAtRowCount", ADAPTER_VGA, [](Rec& r) { r.flags(1 << 8).start(100).cursor(99); }, 1,
             "cp 850 snap 18000+c8/8000 update cursor 25,15"},
        Case{"StartPastTheBufferWraps", ADAPTER_CGA, [](Rec& r) { r.flags(1).start(0x2001).cursor(0x2001); }, 1,
             "cp 850 snap 0+2/4000 update cursor 0,0"},
        Case{"EgaA0000ShowsTheNotice", ADAPTER_EGA, [](Rec& r) { r.flags(1 | W).grx(0x01); }, 1,
             "cp 850 notice release"},
        Case{"VgaB0000GraphicsMessage", ADAPTER_VGA, [](Rec& r) { r.flags(1).grx(0x09); }, 1, "cp 850 nographics"},
        Case{"VgaB8000Graphics640", ADAPTER_VGA, [](Rec& r) { r.flags(1).grx(0x0D).palette(1, 0x17); }, 1,
             "cp 850 colsel 3f graphic bg 0"},
        Case{"VgaB8000Graphics320", ADAPTER_VGA, [](Rec& r) { r.flags(1).grx(0x0F).palette(0, 0x21).palette(2, 3); }, 1,
             "cp 850 colsel 31 graphic bg 0"},
        Case{"HercGraphics", ADAPTER_HERC, [](Rec& r) { r.flags(0x8002).mode(0x82); }, 0, "cp 850 graphic bg 0"}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST_F(Readers, ShortOrFailedReadChangesNothingAndReleasesNothing) {
    Rec r(ADAPTER_VGA);
    // With the dirty bits, the wait flag and the cursor flag all set, a reader that looked at the
    // record would leave calls in the log.
    r.flags(0xFFFF | W | C);
    st.force_update = 1;
    for (ssize_t got : {static_cast<ssize_t>(0), static_cast<ssize_t>(448), static_cast<ssize_t>(895),
                        static_cast<ssize_t>(-1)}) {
        EXPECT_EQ(run(r, got), 0) << got;
        EXPECT_EQ(calls(), "") << got;
    }
    // A text update would have cleared this, so its value shows that the state was not touched
    // either.
    EXPECT_EQ(st.force_update, 1);
}

TEST_F(Readers, TextStatesAndForcedUpdates) {
    Rec r(ADAPTER_CGA);
    r.flags(1 | W);
    st.force_update = 1;
    EXPECT_EQ(run(r), 1);
    // The release comes after the snapshot but before the drawing: the DOS process may write again
    // once its screen is copied, and need not wait for the window.
    EXPECT_EQ(calls(), "cp 850 snap 0+0/4000 release repaint cursor 0,0");
    EXPECT_EQ(st.force_update, 0);

    st.refresh = true;
    run(r);
    // The snapshot is still taken, so the stored screen stays current though nothing is drawn. The
    // flag serves one update only.
    EXPECT_EQ(calls(), "cp 850 snap 0+0/4000 release cursor 0,0");
    EXPECT_FALSE(st.refresh);

    // Back from graphics: the whole screen, then the text window size.
    st.graphics_mode = 1;
    run(r);
    // The repaint comes from leaving graphics alone, as force_update and refresh were both used up
    // above.
    EXPECT_EQ(calls(), "cp 850 snap 0+0/4000 release repaint text cursor 0,0");
    EXPECT_EQ(st.graphics_mode, 0);
}

TEST_F(Readers, CgaMode8KeepsGraphicsAndResolutionChangeIsMarked) {
    Rec r(ADAPTER_CGA);
    r.flags(1).mode(0x0A);
    run(r);
    EXPECT_EQ(st.graphics_mode, 1);
    r.mode(0x08);  // 40-column text bits while graphics are shown: still graphics
    run(r);
    // Without a new entry the dirty bits go straight to bg; on entry it gets 0 instead.
    EXPECT_EQ(calls(), "cp 850 bg 1");
    r.mode(0x1A);  // 640-dot graphics
    run(r);
    // Bit 0x10 differs from the earlier 0x0A, so the change is marked and graphics are entered
    // again with a full redraw.
    EXPECT_EQ(calls(), "cp 850 reschange colsel 0 graphic bg 0");
    EXPECT_EQ(ops.mode_, 0x1Au);
}

TEST_F(Readers, NoticesAndMessagesOncePerEntry) {
    Rec r(ADAPTER_EGA);
    r.flags(1).grx(0x01);
    run(r);
    run(r);
    // The log holds only the second run: the notice was given in the first and is not repeated.
    EXPECT_EQ(calls(), "cp 850");
    r.grx(0x0D);  // a B8000 graphics mode in between
    run(r);
    r.grx(0x01);
    run(r);
    EXPECT_EQ(calls(), "cp 850 notice");

    Rec v(ADAPTER_VGA);
    // The EGA records above left their marks in the shared state, so it is put back to text before
    // the VGA part.
    st.graphics_mode = 0;
    st.text_seen = true;
    v.flags(1).grx(0x09);
    run(v);
    run(v);
    EXPECT_EQ(calls(), "cp 850");
    v.grx(0x0E);  // text again
    // Showing text is what arms the message again; without this record the next graphics one would
    // stay silent.
    run(v);
    v.grx(0x09);
    run(v);
    EXPECT_EQ(calls(), "cp 850 nographics");
}

TEST_F(Readers, HerculesRowsAreCutToTheSnapshot) {
    Rec r(ADAPTER_HERC);
    r.flags(1).crtc(6, 255).mode(0x40).cursor(132 * 50);
    run(r);
    // 255 rows are first cut to 60, and then to 4800 / 132 = 36. The cursor at row 50 is held on
    // the last row, 35.
    EXPECT_EQ(st.rows, 36);
    EXPECT_EQ(st.columns, 132);
    EXPECT_EQ(st.cursor_row, 35);
    r.mode(0).crtc(6, 61);
    run(r);
    // 61 rows become 60, which at 80 columns fill the 4800 cells exactly.
    EXPECT_EQ(st.rows, 60);
    EXPECT_EQ(st.columns, 80);
}

TEST_F(Readers, TextModeChangeRedrawsTheWholeScreen) {
    Rec r(ADAPTER_CGA);
    r.flags(1);
    run(r);
    EXPECT_EQ(calls(), "cp 850 snap 0+0/4000 update cursor 0,0");
    r.mode(0x08);  // 40 columns
    run(r);
    // Rows of another width cannot be compared with the old ones, so the change of columns forces
    // a full repaint; the same record again needs only an update.
    EXPECT_EQ(calls(), "cp 850 snap 0+0/4000 repaint cursor 0,0");
    EXPECT_EQ(st.columns, 40);
    run(r);
    EXPECT_EQ(calls(), "cp 850 snap 0+0/4000 update cursor 0,0");
    // Hercules: the row count alone changes the layout, and registers that
    // ask for more rows than fit are one layout however often they come.
    Rec h(ADAPTER_HERC);
    h.flags(1);
    // The first entry repaints because the CGA records left 40 columns in the state. 43 rows fit
    // and count as a new layout. 255 and 200 rows at 132 columns both end as 36, so the last entry
    // is an update: the comparison uses the cut values, not the registers.
    for (auto [r6, mode, want] : {std::tuple<int, int, const char*>{25, 0, "repaint"}, {25, 0, "update"},
                                  {43, 0, "repaint"}, {43, 0, "update"}, {255, 0x40, "repaint"},
                                  {255, 0x40, "update"}, {200, 0x40, "update"}}) {
        h.crtc(6, static_cast<uint8_t>(r6)).mode(static_cast<uint8_t>(mode));
        run(h);
        EXPECT_EQ(calls(), std::string("cp 850 snap 0+0/10000 ") + want + " cursor 0,0") << r6;
    }
}

TEST_F(Readers, CursorOffFollowsRegisterTen) {
    Rec r(ADAPTER_MONO);
    // Bit 0x20 of register 10 hides the cursor; 0x0B lacks it and shows the cursor again.
    r.flags(1).crtc(10, 0x20);
    run(r);
    EXPECT_EQ(st.cursor_off, 1);
    r.crtc(10, 0x0B);
    run(r);
    EXPECT_EQ(st.cursor_off, 0);
}

TEST(CgaColorSel, FromThePalette) {
    uint8_t p[18] = {};
    p[1] = 0x17;
    // With mode bit 0x10 set, entry 1 supplies the low four bits and its bit 0x10 turns into 8:
    // 0x17 gives 0x0F, and 0x30 is added.
    EXPECT_EQ(getCGAColorSel(p, 0x12), 0x3Fu);
    p[1] = 0x05;
    EXPECT_EQ(getCGAColorSel(p, 0x12), 0x35u);
    p[0] = 0x04;
    p[2] = 0x02;
    // Without that bit entry 0 gives the background, here 4, and the lowest bit of entry 2 chooses
    // 0x20: 2 leaves it clear for 0x14, and 3 sets it for 0x34.
    EXPECT_EQ(getCGAColorSel(p, 0x02), 0x14u);
    p[2] = 0x03;
    EXPECT_EQ(getCGAColorSel(p, 0x02), 0x34u);
}

}  // namespace
