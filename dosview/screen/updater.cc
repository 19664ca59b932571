/*
 * Brings the window in line with a new snapshot of the text screen without redrawing what is
 * already right. take_snapshot turns the current snapshot into the old one and fills the other;
 * update_screen then repaints, or lets find_scroll look for text that moved, scroll it and have
 * scr_fix redraw differing cells. Characters gather in a run of one attribute on one row, so a
 * change of attribute or position flushes it to the sink first. Characters may still be waiting
 * when update_screen returns, so its caller has to flush. CursorRow and CursorCol follow the
 * drawing position.
 */
#include "updater.h"

#include <algorithm>
#include <cstring>

#include "trace.h"

namespace {

void take_attr(TextScreen& s, unsigned attr) {
    if (attr == s.run_attr) return;
    // The sink draws a run with the value set at that moment, so the old run goes out before the
    // value changes.
    run_flush(s);
    s.run_attr = attr;
    s.sink->set_value(attr_mode(s, attr));
}

// Appends one cell at (row, col), moving there first when needed. Cells
// right of the text area (132-column text) are not shown: the text position
// stops at the last column and would put them over it.
void put_cell(TextScreen& s, int row, int col, uint16_t cell) {
    if (col > s.last_col) return;
    take_attr(s, cell >> 8);
    if (s.CursorRow != row || s.CursorCol != col) move_to(s, row, col);
    run_putc(s, shown_char(cell));
    // The column moves on with the run, so neighbouring cells of one attribute need no move_to and
    // go out in one draw_run.
    s.CursorCol++;
}

// A row of the screen in a snapshot; null for a row outside the screen
// (the snapshot holds nothing current there).
const uint16_t* snap_row(const TextScreen& s, const Snapshot* snap, int row) {
    if (row < 0 || row >= s.rows || (row + 1) * s.columns > kMaxCells) return nullptr;
    return snap->cells + row * s.columns;
}

// Row nr of the new snapshot holds what row orow of the old one held. The
// checksums only find candidates: two different rows can share one.
bool same_row(const TextScreen& s, int nr, int orow) {
    if (s.cur->sum[nr][0] != s.old->sum[orow][0] || s.cur->sum[nr][1] != s.old->sum[orow][1]) return false;
    return std::memcmp(s.cur->cells + nr * s.columns, s.old->cells + orow * s.columns,
                       static_cast<size_t>(s.columns) * sizeof(uint16_t)) == 0;
}

}  // namespace

void init_screen(TextScreen& s) {
    s.rows = 25;
    // run_attr and the sink's drawing value must start out equal, since take_attr sets no value
    // while the attribute stays the same.
    s.run_attr = 0x07;
    s.CursorRow = s.CursorCol = 0;
    s.run_count = 0;
    s.old = &s.snaps[0];
    s.cur = &s.snaps[1];
    s.scroll = ScrollState();
    run_flush(s);
    s.sink->clear_window();
    s.sink->set_value(attr_mode(s, 0x07));
}

int take_snapshot(TextScreen& s, const uint8_t* window, size_t size, size_t offset) {
    // The swap makes the text now on the window the old snapshot and reuses the older buffer for
    // the new text. A repaint or update must follow before the next call, or the old snapshot no
    // longer describes the window.
    std::swap(s.cur, s.old);
    clamp_geometry(&s.rows, &s.columns);
    s.blank_rows = fill_snapshot(s.cur, window, size, offset, s.rows, s.columns);
    return s.blank_rows;
}

void update_screen(TextScreen& s) {
    // With 25 rows, 20 of them blank and 8 matching by checksum, the window is cleared and
    // redrawn; with 10 matching, find_scroll takes over.
    int m = match_count(s.cur->sum, s.old->sum, s.rows);
    if (s.blank_rows >= 19 && m <= 9) repaint_all(s);
    else find_scroll(s);
}

// Cuts the equal rows off the top and bottom, tries shifts of what remains by counting matching
// checksums, then looks for a long unbroken run of rows that match at the best shift. The band
// around that run is scrolled, and the rows above and below it are fixed in place.
void find_scroll(TextScreen& s) {
    const auto* nw = s.cur->sum;
    const auto* od = s.old->sum;
    auto differs = [&](int r) { return !same_row(s, r, r); };
    int top = 0;
    while (top < s.rows && !differs(top)) top++;
    if (top == s.rows) return;
    // Row top is known to differ, so the upward search stops there at the latest and needs no
    // bounds check.
    int bottom = s.rows - 1;
    while (!differs(bottom)) bottom--;
    if (top == bottom) return scr_fix(s, bottom, bottom, 1);

    int n = bottom - top + 1;
    int best = match_count(nw + top, od + top, n);
    int dir = SCROLL_NONE, best_pos = top;
    // A shift of k - top leaves only cnt rows to compare, so the search ends once best is larger
    // than that. Ties go to the larger shift, and to up over down.
    for (int k = top; k <= bottom + 1 && best <= bottom - k + 1; k++) {
        int cnt = bottom - k + 1;
        int a = match_count(nw + top, od + k, cnt);  // text moved up by k - top
        int b = match_count(nw + k, od + top, cnt);  // moved down
        if (best <= a || best <= b) {
            best_pos = k;
            if (a >= b) best = a, dir = SCROLL_UP;
            else best = b, dir = SCROLL_DOWN;
        }
    }
    int shift = best_pos - top;
    if (shift == 0 || best == 0 || dir == SCROLL_NONE) return scr_fix(s, top, top, n);

    int pos = top, best_run = 0, start = top;
    while (bottom - pos - shift > best_run) {
        int cnt = bottom - pos - shift + 1;
        int len = dir == SCROLL_UP ? run_length(nw + pos, od + pos + shift, cnt)
                                   : run_length(nw + pos + shift, od + pos, cnt);
        if (len > best_run) best_run = len, start = pos;
        pos += len + 1;
    }
    int end = start + best_run - 1;
    int span = best_run + shift;
    if (start > top) scr_fix(s, top, top, start - top);
    // A shift of 3 with a run of 1 gives span 4, and 3 > 2 fixes the span in place. A shift of 1
    // with a run of 10 gives span 11, and 1 > 7 is false, so the band is scrolled.
    if (shift > (2 * span) / 3) {
        scr_fix(s, start, start, span);
    } else if (dir == SCROLL_UP) {
        // The band is the run plus the rows it moves across: start 2, a run of 10 and shift 1 give
        // end 11 and a band from 2 to 12.
        scroll_up(s, start, end + shift, shift);
        scr_fix(s, start, start + shift, end - start);
    } else {
        scrolldown(s, start, end + shift, shift);
        scr_fix(s, start + shift, start, end - start);
    }
    scr_fix(s, end + shift + 1, end + shift + 1, bottom - end - shift);
}

// newrow is the line to bring up to date, oldrow the old snapshot's row which that line shows now;
// the two differ after a scroll. A count of 0 or less does nothing, so find_scroll can pass empty
// stretches.
void scr_fix(TextScreen& s, int newrow, int oldrow, int count) {
    if (count <= 0) return;
    if (newrow < 0 || newrow > s.rows || oldrow < 0 || oldrow > s.rows || newrow + count > s.rows ||
        oldrow + count > s.rows) {
        TRACE(T_GENERAL, "ERR:scr_fix:new=%d old=%d nrow=%d", newrow, oldrow, count);
        newrow = std::max(newrow, 0);
        oldrow = std::max(oldrow, 0);
        count = std::min(count, s.rows - std::max(newrow, oldrow));
    }
    for (int i = 0; i < count; i++) {
        int nr = newrow + i, orow = oldrow + i;
        if (same_row(s, nr, orow)) continue;
        const uint16_t* nc = s.cur->cells + nr * s.columns;
        const uint16_t* oc = s.old->cells + orow * s.columns;
        int len = static_cast<int>(s.cur->len[nr]);
        int olen = static_cast<int>(s.old->len[orow]);
        for (int c = 0; c < len; c++)
            if (nc[c] != oc[c]) put_cell(s, nr, c, nc[c]);
        // A new row of 10 cells over an old one of 30 has cells 0 to 9 compared and is then
        // cleared from column 10. An empty new row is cleared from column 0.
        if (len >= olen && len != 0) continue;
        if (len > s.last_col) continue;  // what is left lies right of the text area
        move_to(s, nr, len);
        s.sink->clear_to_eol();
    }
}

// Draws row src of the current snapshot on window line wrow, which must already be cleared,
// because long gaps are skipped and not drawn. During a scroll the two row numbers differ.
void write_new_line(TextScreen& s, int src, int wrow, int count) {
    const uint16_t* row = snap_row(s, s.cur, src);
    if (!row) {
        TRACE(T_GENERAL, "ERR:write_new_line row=%d", src);
        return;
    }
    count = std::min(count, s.columns);
    int c = 0;
    // Five or more blanks in a row are jumped over with move_to; up to four are drawn as
    // characters, which keeps the run unbroken.
    while (c < count) {
        int r = c;
        while (r < count && (row[r] == 0x0720 || row[r] == 0x0820)) r++;
        if (r - c > 4) {  // a long gap of the cleared line's own colour
            c = r;
            move_to(s, wrow, c);
            continue;
        }
        put_cell(s, wrow, c, row[c]);
        c++;
    }
}

// Moves rows start to end up by n, one row at a time, and fills the freed bottom line after each
// step. With start 0, end 24 and n 2, that line is filled from current rows 23 and then 24.
void scroll_up(TextScreen& s, int start, int end, int n) {
    if (!(start < end && n > 0)) return;
    if (start < 0 || end >= s.rows || n > end - start + 1) {
        TRACE(T_GENERAL, "ERR:scroll_up start=%d end=%d nrow=%d", start, end, n);
        start = std::max(start, 0);
        end = std::min(end, s.rows - 1);
        n = std::min(n, end - start + 1);
        if (!(start < end && n > 0)) return;
    }
    s.scroll = {SCROLL_UP, start, end, n, 0};
    s.sink->scroll_region(start, end);
    for (int i = 0; i < n; i++) {
        run_flush(s);
        move_to(s, end, 0);
        // The step is counted before the sink makes it, because scroll_band may call back into
        // redraw_rect, which works out from done what the lines hold.
        s.scroll.done++;
        s.sink->scroll_band(1, true);
        int src = end - n + 1 + i;
        if (s.cur->len[src] > 0) write_new_line(s, src, end, static_cast<int>(s.cur->len[src]));
    }
    s.scroll.dir = SCROLL_NONE;
}

void scrolldown(TextScreen& s, int start, int end, int n) {
    if (!(end > start && n > 0)) return;
    if (start < 0 || end >= s.rows || n > end - start + 1) {
        TRACE(T_GENERAL, "ERR:scrolldown start=%d end=%d nrw=%d", start, end, n);
        start = std::max(start, 0);
        end = std::min(end, s.rows - 1);
        n = std::min(n, end - start + 1);
        if (!(end > start && n > 0)) return;
    }
    s.scroll = {SCROLL_DOWN, start, end, n, 0};
    s.sink->scroll_region(start, end);
    for (int i = 0; i < n; i++) {
        run_flush(s);
        move_to(s, start, 0);
        s.scroll.done++;
        s.sink->scroll_band(1, false);
        int src = start + n - 1 - i;
        if (s.cur->len[src] > 0) write_new_line(s, src, start, static_cast<int>(s.cur->len[src]));
    }
    s.scroll.dir = SCROLL_NONE;
}

void repaint_all(TextScreen& s) {
    run_flush(s);
    s.sink->clear_window();
    move_to(s, 0, 0);
    for (int r = 0; r < s.rows; r++) {
        // The window was just cleared, so a row of length 0 needs no drawing.
        if (s.cur->len[r] == 0) continue;
        move_to(s, r, 0);
        write_new_line(s, r, r, static_cast<int>(s.cur->len[r]));
    }
    run_flush(s);
}

void move_to(TextScreen& s, int row, int col) {
    run_flush(s);
    s.CursorRow = row;
    s.CursorCol = col;
    s.sink->cursor_set(row, col);
}

uint16_t current_cell(const TextScreen& s, int row, int col) {
    if (row < 0 || col < 0 || col >= s.columns) return 0x0720;
    int i = row * s.columns + col;
    return i < kMaxCells ? s.cur->cells[i] : 0x0720;
}

void adjust_cursor(TextScreen& s, int row, int col) {
    TRACE(T_UPDATE, "adjust_cursor row=%d col=%d", row, col);
    if (s.rows != 25 && row > s.rows - 1) {
        row = s.rows - 1;
        TRACE(T_UPDATE, " %s newrow=%d", "top", row);
    }
    TRACE(T_UPDATE, " CursorRow=%d CursorCol=%d\n", s.CursorRow, s.CursorCol);
    if (s.CursorRow != row || s.CursorCol != col) {
        // The cell under the drawing position can join the run only if it has the run's attribute,
        // since a run is drawn with one value.
        uint16_t here = current_cell(s, s.CursorRow, s.CursorCol);
        // Stepping one cell right costs less as one more character of the run.
        if (row == s.CursorRow && col == s.CursorCol + 1 && s.CursorCol <= s.last_col &&
            (here >> 8) == s.run_attr) {
            run_putc(s, shown_char(here));
            s.CursorCol++;
        } else {
            move_to(s, row, col);
        }
    }
    if (s.cursor_off && !s.cursor_was_off) TRACE(T_UPDATE, "cursor OFF\n");
    if (!s.cursor_off && s.cursor_was_off) TRACE(T_UPDATE, "cursor on\n");
    s.cursor_was_off = s.cursor_off;
}

void run_putc(TextScreen& s, char c) {
    s.run[s.run_count++] = c;
    // Flushing at kRunMax keeps the index inside the buffer and leaves its extra byte for the
    // terminator that run_flush writes.
    if (s.run_count >= kRunMax) run_flush(s);
}

void run_flush(TextScreen& s) {
    if (s.run_count == 0) return;
    s.run[s.run_count] = '\0';
    s.sink->draw_run(s.run, s.run_count);
    s.run_count = 0;
}

unsigned long attr_mode(const TextScreen& s, unsigned attr) {
    if (!s.mono) return attr;
    unsigned long v;
    // The mask drops 0x80 and 0x08, and 0x08 comes back below as flag 2: 0x0F gives 0 | 2 = 2.
    // 0x70 takes the default and gives 1, the bit that cursor_value flips.
    switch (attr & 0x77) {
    case 0x07: v = 0; break;
    case 0x01: v = 4; break;
    case 0x00: v = 8; break;
    default: v = 1; break;
    }
    if (attr & 0x08) v |= 2;
    TRACE(T_MONO, "Mode %x -> %lx\n", attr, v);
    return v;
}

void redraw_rect(TextScreen& s, int row, int col, int nrows, int ncols) {
    // Drawing moves the text position, so it is put back at the end for an update that this redraw
    // may have interrupted.
    int save_row = s.CursorRow, save_col = s.CursorCol;
    if (nrows - 1 == s.last_row && ncols - 1 == s.last_col) {
        repaint_all(s);
    } else {
        const ScrollState& sc = s.scroll;
        for (int r = row; r < row + nrows; r++) {
            const Snapshot* src = s.cur;
            int sr = r;
            if (sc.dir == SCROLL_UP) {
                if (r < sc.start + sc.count - sc.done) src = s.old, sr = r + sc.done;
                else sr = r - sc.count + sc.done;
            } else if (sc.dir == SCROLL_DOWN) {
                if (r > sc.end - sc.count + sc.done) src = s.old, sr = r - sc.done;
                else sr = r + sc.count - sc.done;
            }
            const uint16_t* cells = snap_row(s, src, sr);
            move_to(s, r, col);
            for (int c = col; c < col + ncols; c++) {
                // Cells off the screen (the border strip, 40-column mode)
                // are blanks, as a cleared window shows them.
                put_cell(s, r, c, cells && c < s.columns ? cells[c] : 0x0720);
            }
        }
    }
    move_to(s, save_row, save_col);
}
