/*
 * Checks the screen updater without an X server, by drawing into a model of the window that
 * records runs, copies and clears. A rig holds a block of video memory that a test changes; its
 * update takes a snapshot, lets the updater compare it with the one before, moves the cursor and
 * flushes the pending run. The tests then check two things: that the window shows the new
 * snapshot, and that it got there with the expected amount of work. Others call the parts
 * directly: row lengths and checksums, geometry limits, exposes and attribute conversion.
 */
#include "updater.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "window_model.h"

namespace {

constexpr size_t kWindow = 0x8000;  // a colour text buffer

// Video memory of one text screen plus the updater and a window model.
struct Rig {
    // Tests write to this memory only, and the window changes when update() is called. Cells are
    // two bytes, the character and then the attribute.
    std::vector<uint8_t> vm = std::vector<uint8_t>(kWindow, 0);
    std::unique_ptr<TextScreen> s = std::make_unique<TextScreen>();
    WindowModel w;
    unsigned start = 0;  // display start, in cells
    int columns = 80;

    // Draws a blank screen first and then zeroes the log and the counters, so a test counts only
    // the work of its own updates.
    Rig() {
        s->sink = &w;
        init_screen(*s);
        cls();
        update();
        w.log.clear();
        w.runs = w.copies = w.clears = 0;
    }
    uint8_t* cell(int row, int col) {
        // Counts cells from the display start and wraps at the end of the buffer. With start 80,
        // row 24 column 0 is cell 80 + 1920 = 2000, at byte 4000.
        return &vm[((start + static_cast<unsigned>(row * columns + col)) * 2) % kWindow];
    }
    void put(int row, int col, uint8_t attr, const std::string& text) {
        for (char ch : text) {
            uint8_t* p = cell(row, col++);
            p[0] = static_cast<uint8_t>(ch);
            p[1] = attr;
        }
    }
    void cls(uint8_t attr = 0x07) {
        for (int r = 0; r < 25; r++)
            for (int c = 0; c < columns; c++) put(r, c, attr, " ");
    }
    // 25 distinct lines.
    void lines(int first) {
        // Overwrites only as many cells as the text has; the rest of the row stays as it was.
        for (int r = 0; r < 25; r++) put(r, 0, 0x07, "line " + std::to_string(first + r));
    }
    void scroll(int n) {  // n > 0 up
        // All rows are copied out first, since source and target rows overlap. The rows uncovered
        // by the shift become blanks with attribute 07.
        std::vector<uint16_t> copy(25 * columns);
        for (int r = 0; r < 25; r++)
            for (int c = 0; c < columns; c++) std::memcpy(&copy[r * columns + c], cell(r, c), 2);
        for (int r = 0; r < 25; r++) {
            int from = r + n;
            for (int c = 0; c < columns; c++) {
                uint16_t v = (from >= 0 && from < 25) ? copy[from * columns + c] : 0x0720;
                std::memcpy(cell(r, c), &v, 2);
            }
        }
    }
    // The order matters: the width is needed for the snapshot, the snapshot for the comparison,
    // and the cursor is moved when the rows are done. The flush comes last because moving the
    // cursor can leave characters waiting in the run.
    void update(int crow = 0, int ccol = 0) {
        s->columns = columns;
        take_snapshot(*s, vm.data(), vm.size(), start * 2);
        update_screen(*s);
        adjust_cursor(*s, crow, ccol);
        run_flush(*s);
    }
    // Every visible cell of the window shows what the snapshot holds.
    void expect_window_is_screen() {
        for (int r = 0; r < 25; r++)
            for (int c = 0; c < columns; c++) {
                uint16_t v = s->cur->cells[r * columns + c];
                char ch = static_cast<char>(v & 0xFF);
                // Cells whose foreground and background are both black, apart from the bright and
                // blink bits, are expected as blanks, and so are the characters 0 and FF.
                // Attribute 08 is one such case.
                if ((v >> 8 & 0x77) == 0 || ch == 0 || static_cast<uint8_t>(ch) == 0xFF) ch = ' ';
                ASSERT_EQ(w.shown(r, c), WindowModel::look(ch, v >> 8)) << "row " << r << " col " << c;
            }
    }
    int draws_outside_row(int row) {
        int n = 0;
        for (const std::string& l : w.log)
            if (l.rfind("run ", 0) == 0 && l.rfind("run " + std::to_string(row) + ",", 0) != 0) n++;
        return n;
    }
};

// One change of the screen and the work it may cost. Copies and clears must match exactly, while
// max_runs is an upper limit.
struct UpdateCase {
    const char* name;
    std::function<void(Rig&)> before, after;
    int copies, clears, max_runs;  // max_runs -1: not checked
    int from_row = 3, from_col = 7;  // the cursor before; after, it is at 3,7
};

class UpdateTable : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(UpdateTable, WindowShowsTheNewScreenWithTheExpectedWork) {
    const UpdateCase& c = GetParam();
    Rig rig;
    c.before(rig);
    rig.update(c.from_row, c.from_col);
    // Makes sure the window's position is where the case wants it before the counting starts,
    // since the cost of the cursor move is part of what is measured.
    ASSERT_EQ(rig.w.text_row(), c.from_row);
    ASSERT_EQ(rig.w.text_col(), c.from_col);
    rig.w.log.clear();
    rig.w.runs = rig.w.copies = rig.w.clears = 0;
    c.after(rig);
    rig.update(3, 7);
    rig.expect_window_is_screen();
    EXPECT_EQ(rig.w.copies, c.copies);
    EXPECT_EQ(rig.w.clears, c.clears);
    if (c.max_runs >= 0) {
        EXPECT_LE(rig.w.runs, c.max_runs);
    }
    EXPECT_EQ(rig.w.text_row(), 3);
    EXPECT_EQ(rig.w.text_col(), 7);
}

auto nothing = [](Rig&) {};
auto text = [](Rig& r) { r.lines(0); };

INSTANTIATE_TEST_SUITE_P(
    Core, UpdateTable,
    ::testing::Values(
        UpdateCase{"NoChange", text, nothing, 0, 0, 0},
        UpdateCase{"OneChangedRow", text, [](Rig& r) { r.put(5, 10, 0x1e, "hello"); }, 0, 0, 1},
        UpdateCase{"ScrollUpOne", text, [](Rig& r) { r.scroll(1); r.put(24, 0, 0x07, "new"); }, 1, 0, 2},
        UpdateCase{"ScrollDownOne", text, [](Rig& r) { r.scroll(-1); r.put(0, 0, 0x07, "top"); }, 1, 0, 2},
        UpdateCase{"ScrollUpThree", text,
                   [](Rig& r) { r.scroll(3); r.put(22, 0, 0x07, "a"); r.put(24, 0, 0x07, "c"); }, 3, 0, 4},
        UpdateCase{"ScrollDownThree", text, [](Rig& r) { r.scroll(-3); r.put(1, 0, 0x4f, "b"); }, 3, 0, 4},
        UpdateCase{"ClearScreen", text, [](Rig& r) { r.cls(); }, 0, 1, 0},
        UpdateCase{"ClearToPrompt", text, [](Rig& r) { r.cls(); r.put(0, 0, 0x07, "C:\\>"); }, 0, 1, 1},
        UpdateCase{"CursorMoveOnly", text, nothing, 0, 0, 0, 20, 41},
        UpdateCase{"CursorOff", text, [](Rig& r) { r.s->cursor_off = true; }, 0, 0, 0},
        UpdateCase{"DisplayStartMovesOneRow", text,
                   [](Rig& r) {
                       // Moving the start by 80 cells shows the same memory one row higher, so the
                       // updater should see a scroll by one although no cell was moved.
                       r.start += 80;
                       // Row 24 now lies in memory that was still zero. These blanks get attribute
                       // 07; the zero cells after them show as black blanks too.
                       r.put(24, 0, 0x07, "         ");
                       r.put(24, 0, 0x07, "fresh");
                   },
                   1, 0, 2},
        UpdateCase{"AttributeChangeSplitsRuns", text,
                   [](Rig& r) { r.put(2, 0, 0x1e, "ab"); r.put(2, 2, 0x4f, "cd"); }, 0, 0, 2}),
    [](const ::testing::TestParamInfo<UpdateCase>& i) { return std::string(i.param.name); });

// A whole-screen scroll is copied while the rows it moves by are at most
// two thirds of the rows it spans (25 here: 16 rows), and redrawn beyond.
TEST(Updater, ScrollOrRedrawThresholdIsTwoThirdsOfTheSpan) {
    for (int dir : {1, -1})
        for (int shift : {1, 15, 16, 17, 24}) {
            Rig rig;
            rig.lines(0);
            rig.update();
            rig.w.log.clear();
            rig.w.runs = rig.w.copies = rig.w.clears = 0;
            rig.scroll(dir * shift);
            rig.update();
            rig.expect_window_is_screen();
            // Two thirds of 25 is 16.7, so a shift of 16 takes 16 copies, one for each row moved,
            // while 17 and 24 take none.
            EXPECT_EQ(rig.w.copies, shift <= 16 ? shift : 0) << "shift " << dir * shift;  // a copy a row
        }
}

TEST(Snapshot, RowLengthAndChecksumSeeEveryCell) {
    uint16_t row[132];
    for (uint16_t& c : row) c = 0x0720;
    uint32_t blank[2], other[2];
    // The length is the position after the last cell that is not blank: 0 for an empty row, and 79
    // once column 78 holds a letter.
    EXPECT_EQ(row_length(row, 80), 0);
    row[78] = 0x0741;
    EXPECT_EQ(row_length(row, 80), 79);
    row[78] = 0x0720;
    row[79] = 0x0F20;  // bright blank: same length, different sum
    row_checksum(row, 80, other);
    row[79] = 0x0720;
    row_checksum(row, 80, blank);
    EXPECT_EQ(row_length(row, 80), 0);
    EXPECT_TRUE(blank[0] != other[0] || blank[1] != other[1]);
    row_checksum(row, 132, blank);
    row[131] = 0x0741;  // past column 128
    row_checksum(row, 132, other);
    EXPECT_TRUE(blank[0] != other[0] || blank[1] != other[1]);
    EXPECT_EQ(row_length(row, 132), 132);
}

TEST(Snapshot, CopyWrapsAtTheEndOfTheTextBuffer) {
    std::vector<uint8_t> vm(0x1000, 0);
    // The last cell of a 4 KB buffer. The start 0x1FFE wraps to 0xFFE, so the A is cell 0, and the
    // B at offset 0 follows as cell 1.
    vm[0xFFE] = 'A';
    vm[0xFFF] = 0x07;
    vm[0] = 'B';
    vm[1] = 0x07;
    auto snap = std::make_unique<Snapshot>();
    // Start address well past the buffer: the counter wraps.
    fill_snapshot(snap.get(), vm.data(), vm.size(), 0x1FFE, 25, 80);
    EXPECT_EQ(snap->cells[0], 0x0741);
    EXPECT_EQ(snap->cells[1], 0x0742);
}

TEST(Snapshot, GeometryIsCutToFitTheSnapshot) {
    // The limit is on cells as well as rows: 36 rows of 132 are 4752 cells and fit, 37 would be
    // 4884, more than the 4800 of 60 by 80. No rows become one row, and 7 columns become 80, while
    // 40 stay as they are.
    struct {
        int rows, cols, want_rows, want_cols;
    } cases[] = {{25, 80, 25, 80}, {255, 132, 36, 132}, {0, 40, 1, 40}, {61, 80, 60, 80},
                 {60, 80, 60, 80}, {25, 7, 25, 80},    {37, 132, 36, 132}};
    for (auto& c : cases) {
        int r = c.rows, k = c.cols;
        clamp_geometry(&r, &k);
        EXPECT_EQ(r, c.want_rows) << c.rows << "x" << c.cols;
        EXPECT_EQ(k, c.want_cols) << c.rows << "x" << c.cols;
    }
}

TEST(Updater, LongBlankGapsAreSkippedShortOnesDrawn) {
    Rig rig;
    rig.put(4, 0, 0x07, "ab      cd");  // six blanks
    rig.put(6, 0, 0x07, "ab    cd");    // four blanks
    rig.cls();
    rig.update();
    rig.put(4, 0, 0x07, "ab      cd");
    rig.put(6, 0, 0x07, "ab    cd");
    rig.w.log.clear();
    rig.s->old->len[4] = rig.s->old->len[6] = 0;
    take_snapshot(*rig.s, rig.vm.data(), rig.vm.size(), 0);
    rig.w.log.clear();
    // Called directly for the two rows, so that no search for a scroll or a clear comes in
    // between.
    write_new_line(*rig.s, 4, 4, static_cast<int>(rig.s->cur->len[4]));
    write_new_line(*rig.s, 6, 6, static_cast<int>(rig.s->cur->len[6]));
    run_flush(*rig.s);
    std::vector<std::string> runs;
    for (const std::string& l : rig.w.log)
        if (l.rfind("run", 0) == 0) runs.push_back(l);
    // The gap of six ends the first run and a new one starts at column 2 + 6 = 8. The gap of four
    // is drawn as part of its run.
    EXPECT_EQ(runs, (std::vector<std::string>{"run 4,0 'ab'", "run 4,8 'cd'", "run 6,0 'ab    cd'"}));
}

TEST(Updater, NulAndFFShowAsSpacesInUpdatesAndExposes) {
    Rig rig;
    // The length is given because the text contains a zero byte, at which the string would
    // otherwise end.
    rig.put(1, 0, 0x07, std::string("x\0y\xffz", 5));
    rig.update();
    rig.expect_window_is_screen();
    EXPECT_EQ(rig.w.shown(1, 1), "bg0");
    EXPECT_EQ(rig.w.shown(1, 3), "bg0");
    // Wipes the model so that the second check sees what the expose draws and not what the update
    // left.
    rig.w.clear_window();
    redraw_rect(*rig.s, 0, 0, 25, 80);
    rig.expect_window_is_screen();
    EXPECT_EQ(rig.w.shown(1, 2), "y/7/0");
}

TEST(Updater, ExposedCellsOffTheScreenAreBlank) {
    Rig rig;
    rig.columns = 40;
    rig.cls(0x1e);
    rig.update();
    // Whatever lies in the snapshot past the screen is not shown.
    for (int i = 40 * 25; i < kMaxCells; i++) rig.s->cur->cells[i] = 0x3041;
    rig.w.clear_window();
    // Asks for more than the 25 by 40 screen has: row 25 and columns 40 to 79 must come out blank,
    // not filled from the spare cells.
    redraw_rect(*rig.s, 0, 0, 26, 80);
    for (int c = 0; c < 80; c++) EXPECT_EQ(rig.w.shown(25, c), "bg0") << c;
    EXPECT_EQ(rig.w.shown(0, 39), "bg1");
    EXPECT_EQ(rig.w.shown(0, 40), "bg0");
}

TEST(Updater, CellsRightOfTheTextAreaLeaveTheLastColumnAlone) {
    // 132-column text in a window of 80: whatever changes past column 79,
    // the window shows columns 0-79 of the screen.
    struct {
        const char* name;
        std::function<void(Rig&)> before, after;
        int crow, ccol;
    } cases[] = {
        {"ChangePastTheEdge", [](Rig& r) { r.put(0, 79, 0x1e, "A"); r.put(0, 100, 0x07, "B"); },
         [](Rig& r) { r.put(0, 100, 0x07, "C"); }, 5, 0},
        {"RowShortensButStaysPastTheEdge", [](Rig& r) { r.put(0, 79, 0x1e, "A"); r.put(0, 119, 0x07, "x"); },
         [](Rig& r) { r.put(0, 119, 0x07, " "); r.put(0, 85, 0x07, "y"); }, 5, 0},
        {"CursorStepsRightPastTheEdge", [](Rig&) {}, [](Rig& r) { r.put(0, 70, 0x07, "abcdefghijklmnopqrstu"); },
         0, 80},
    };
    // Only columns 0 to 79 of row 0 are compared, as the change lies beyond them or runs across
    // the edge. In the last case the 21 letters reach column 90, and the cursor steps from 80 to
    // 81, both outside the window.
    for (auto& c : cases) {
        Rig rig;
        rig.columns = 132;
        rig.cls();
        c.before(rig);
        rig.update();
        c.after(rig);
        rig.update(c.crow, c.ccol);
        // The cursor one cell on, as a cursor-only record moves it.
        adjust_cursor(*rig.s, c.crow, c.ccol + 1);
        run_flush(*rig.s);
        for (int col = 0; col < 80; col++) {
            uint16_t v = rig.s->cur->cells[col];
            ASSERT_EQ(rig.w.shown(0, col), WindowModel::look(shown_char(v), v >> 8)) << c.name << " col " << col;
        }
    }
}

// The shift of 10 is more than two thirds of the 12 rows it spans, which is 8, so the two matching
// rows are drawn again instead of copied.
TEST(Updater, ScrollThatDoesNotPayIsRedrawnInPlace) {
    Rig rig;
    rig.lines(0);
    rig.update();
    rig.w.copies = 0;
    // Rows 5-16 (a 12-row band) move up by 10: only two rows carry over.
    for (int r = 5; r <= 6; r++) rig.put(r, 0, 0x07, "line " + std::to_string(r + 10) + "   ");
    for (int r = 7; r <= 16; r++) rig.put(r, 0, 0x07, "other " + std::to_string(r));
    rig.update();
    rig.expect_window_is_screen();
    EXPECT_EQ(rig.w.copies, 0);
}

TEST(Updater, ExposeInTheMiddleOfAScrollRedrawsWhatTheWindowHolds) {
    for (int n : {1, 3, -1, -4}) {
        Rig rig;
        rig.lines(0);
        rig.update();
        rig.scroll(n);
        if (n > 0) {
            rig.put(24, 0, 0x07, "new bottom");
        } else {
            rig.put(0, 0, 0x07, "new top");
        }
        int exposes = 0;
        // Runs after each copy, when the window is part of the way to the new snapshot. An expose
        // then has to draw the rows as they are at this step; drawing the final screen would put
        // rows where the next copy moves them on once more.
        rig.w.on_scroll = [&] {
            exposes++;
            int row = rig.w.text_row(), col = rig.w.text_col();
            std::vector<std::string> before = rig.w.picture(25, 80);
            redraw_rect(*rig.s, 0, 0, 25, 80);
            std::vector<std::string> after = rig.w.picture(25, 80);
            // This row was just emptied by the copy, so it is left out of the comparison.
            int freed = n > 0 ? 24 : 0;  // cleared by the copy, drawn next
            before[freed] = after[freed] = "";
            EXPECT_EQ(after, before) << "step " << exposes;
            // The updater goes on from its position after the expose, so the repaint has to leave
            // it unchanged.
            EXPECT_EQ(rig.w.text_row(), row);
            EXPECT_EQ(rig.w.text_col(), col);
        };
        rig.update();
        EXPECT_EQ(exposes, n > 0 ? n : -n);
        rig.expect_window_is_screen();
    }
}

TEST(Updater, WholeWindowExposeRepaints) {
    Rig rig;
    rig.lines(0);
    rig.update();
    rig.w.clear_window();
    rig.s->last_row = 24;  // a widget whose text area is exactly the screen
    redraw_rect(*rig.s, 0, 0, 25, 80);
    rig.expect_window_is_screen();
    EXPECT_EQ(rig.w.clears, 2);
}

TEST(Updater, CursorStepRightExtendsTheRunInsteadOfMoving) {
    Rig rig;
    rig.put(0, 0, 0x07, "C:\\>d");
    rig.update(0, 4);
    rig.w.log.clear();
    // The cell under the old position has the run's attribute: one more
    // character of the run brings the position along.
    adjust_cursor(*rig.s, 0, 5);
    // The d is held in the run and the position already counts it; the sink hears of it only at
    // the flush.
    EXPECT_TRUE(rig.w.log.empty());
    EXPECT_EQ(rig.s->CursorCol, 5);
    run_flush(*rig.s);
    EXPECT_EQ(rig.w.log, (std::vector<std::string>{"run 0,4 'd'"}));
}

TEST(Updater, AttrModeOnOneBitDisplays) {
    TextScreen s;
    s.mono = true;
    // The wanted values are sums of bits: 1 for a background, 2 for a bright foreground, 4 for
    // foreground 1, and 8 for black on black. So 09 gives 2 + 4 = 6 and 1E gives 1 + 2 = 3, and
    // the blink bit in 87 adds nothing.
    struct {
        unsigned attr;
        unsigned long want;
    } cases[] = {{0x07, 0}, {0x0F, 2}, {0x01, 4}, {0x09, 6}, {0x00, 8}, {0x70, 1}, {0x87, 0}, {0x1E, 3}};
    for (auto& c : cases) EXPECT_EQ(attr_mode(s, c.attr), c.want) << std::hex << c.attr;
    s.mono = false;
    // On a colour display the attribute is passed through unchanged.
    EXPECT_EQ(attr_mode(s, 0x1E), 0x1Eu);
}

TEST(Updater, MatchCountNeverCountsTheLastWord) {
    uint32_t a[3][2] = {{1, 2}, {3, 4}, {5, 6}};
    uint32_t b[3][2] = {{1, 2}, {3, 4}, {5, 6}};
    EXPECT_EQ(match_count(a, b, 3), 2);  // 5 of 6 words, halved
    EXPECT_EQ(run_length(a, b, 3), 3);
    b[1][1] = 0;
    // Five of the six words are equal now, the last is not counted, and 4 halved is again 2. The
    // run length stops at the first row that differs, so it drops to 1.
    EXPECT_EQ(match_count(a, b, 3), 2);
    EXPECT_EQ(run_length(a, b, 3), 1);
    EXPECT_EQ(match_count(a, b, 0), 0);
}

}  // namespace

namespace {

// A changed row whose checksum equals the old one (collisions happen: a
// few in a million random rows), forced here by giving it the old sum.
TEST(Updater, RowsWithCollidingChecksumsAreComparedCellByCell) {
    struct {
        int row;      // where the changed row lies
        bool lines;   // the other rows hold distinct text (a scroll is looked for)
    } cases[] = {{0, false}, {12, true}, {24, false}, {3, true}};
    for (const auto& c : cases) {
        Rig r;
        if (c.lines) r.lines(0);
        r.put(c.row, 0, 0x07, "abcd");
        r.update();
        // The same four letters in another order, so the row length is equal too and only the
        // cells tell the rows apart.
        r.put(c.row, 0, 0x07, "cdab");
        r.s->columns = r.columns;
        take_snapshot(*r.s, r.vm.data(), r.vm.size(), 0);
        // Has to come between the snapshot, which computes the sums, and the comparison, which
        // reads them. That is why the steps of the rig's update are written out here.
        std::memcpy(r.s->cur->sum[c.row], r.s->old->sum[c.row], sizeof r.s->cur->sum[c.row]);
        update_screen(*r.s);
        adjust_cursor(*r.s, 0, 0);
        run_flush(*r.s);
        r.expect_window_is_screen();
        EXPECT_EQ(r.w.shown(c.row, 0), WindowModel::look('c', 0x07)) << c.row;
    }
}

}  // namespace
