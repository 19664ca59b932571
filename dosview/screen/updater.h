// The text-screen updater: compares the new snapshot with the old one and
// brings the window in line through a small drawing interface, so the logic
// runs without a display (tests, fuzzing, benchmarks).
#pragma once

#include <cstddef>
#include <cstdint>

#include "snapshot.h"

// What the updater asks of the window. The DOS widget implements it with X
// requests; tests record the calls.
class DrawSink {
  public:
    virtual ~DrawSink() = default;
    virtual void set_value(unsigned long value) = 0;       // drawing value of the next run
    virtual void cursor_set(int row, int col) = 0;         // text position
    virtual void draw_run(const char* chars, int count) = 0;  // at the text position
    virtual void clear_to_eol() = 0;
    virtual void clear_window() = 0;
    virtual void scroll_region(int top, int bottom) = 0;
    // One step of a band scroll: copies the band by `amount` rows (up or
    // down) and clears the freed rows. May call back into redraw_rect.
    virtual void scroll_band(int amount, bool up) = 0;
};

constexpr int kRunMax = 4096;

enum ScrollDir { SCROLL_NONE = 0, SCROLL_UP = 1, SCROLL_DOWN = 2 };

struct ScrollState {
    int dir = SCROLL_NONE;
    int start = 0, end = 0, count = 0, done = 0;
};

struct TextScreen {
    Snapshot snaps[2] = {};
    Snapshot* cur = &snaps[1];  // the new snapshot: the screen being drawn
    Snapshot* old = &snaps[0];
    int rows = 25, columns = 80;
    int blank_rows = 0;
    bool mono = false;          // 1-bit display: attributes become flag sets
    int last_row = 59, last_col = 79;  // the widget's text extent
    char run[kRunMax + 1] = {};
    int run_count = 0;
    unsigned run_attr = 0x07;
    int CursorRow = 0, CursorCol = 0;  // where the pending run starts
    ScrollState scroll;
    bool cursor_off = false;  // the adapter hides the text cursor
    bool cursor_was_off = false;
    DrawSink* sink = nullptr;

    TextScreen() = default;
    TextScreen(const TextScreen&) = delete;
    TextScreen& operator=(const TextScreen&) = delete;
};

void init_screen(TextScreen& s);
// Swaps the snapshots and copies the visible text (see fill_snapshot).
int take_snapshot(TextScreen& s, const uint8_t* window, size_t size, size_t offset);
void update_screen(TextScreen& s);
void repaint_all(TextScreen& s);
void adjust_cursor(TextScreen& s, int row, int col);
void run_flush(TextScreen& s);
void run_putc(TextScreen& s, char c);
unsigned long attr_mode(const TextScreen& s, unsigned attr);
void redraw_rect(TextScreen& s, int row, int col, int nrows, int ncols);

// Steps of the update, exposed for tests.
void find_scroll(TextScreen& s);
void scr_fix(TextScreen& s, int newrow, int oldrow, int count);
void write_new_line(TextScreen& s, int src, int wrow, int count);
void scroll_up(TextScreen& s, int start, int end, int n);
void scrolldown(TextScreen& s, int start, int end, int n);

// A cell as it is drawn: spaces for invisible attributes, NUL and 0xFF.
inline char shown_char(uint16_t cell) {
    unsigned ch = cell & 0xFF;
    if (((cell >> 8) & 0x77) == 0 || ch == 0 || ch == 0xFF) return ' ';
    return static_cast<char>(ch);
}

// Moves the drawing position, flushing the pending run first.
void move_to(TextScreen& s, int row, int col);
// The cell at (row, col) of the current snapshot; a blank for a cell
// outside it.
uint16_t current_cell(const TextScreen& s, int row, int col);
