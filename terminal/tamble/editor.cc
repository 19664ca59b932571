/*
 * Runs a full-screen hex and character editor over one open file, holding a single page in memory.
 * The main loop carries out a command, rereads the page, draws it and hands the keyboard to an
 * edit loop, which returns the next command. Edits stay in the page buffer, beside a copy of the
 * bytes as read, until the user agrees to write them. Everything shares one Editor, and curses
 * must be started and the file open before the loop begins.
 */
#include "editor.h"

#include <curses.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tamble {

// Volatile because the signal handler stores to it while the key and read loops poll it.
volatile int terminate_requested = 0;

namespace {

enum Act { NONE, SIDE, PREV, NEXT, DONE, GOTO, LEFT, RIGHT, UP, DOWN, REDRAW, SEARCH, PRINT, UNDO };

// Control keys are the letter's code masked to five bits, so 'A' & 31 is 1. Return (13, RIGHT) and
// control-J (10, DOWN) stay distinct only while curses does not translate Return to newline, which
// nonl() ensures.
const struct {
    int key;
    Act act;
} kKeys[] = {
    {'A' & 31, SIDE},   {KEY_F(1), SIDE},   {'B' & 31, PREV},  {KEY_PPAGE, PREV},
    {'F' & 31, NEXT},   {KEY_NPAGE, NEXT},  {'D' & 31, DONE},  {KEY_F(6), DONE},
    {'G' & 31, GOTO},   {KEY_F(5), GOTO},   {'H' & 31, LEFT},  {KEY_LEFT, LEFT},
    {'M' & 31, RIGHT},  {KEY_RIGHT, RIGHT}, {'K' & 31, UP},    {KEY_UP, UP},
    {'J' & 31, DOWN},   {KEY_DOWN, DOWN},   {'L' & 31, REDRAW}, {'N' & 31, SEARCH},
    {KEY_F(2), SEARCH}, {'P' & 31, PRINT},  {KEY_F(4), PRINT}, {'U' & 31, UNDO},
    {KEY_F(3), UNDO},   {KEY_UNDO, UNDO},
};

constexpr int kCtrlH = 'H' & 31, kCtrlU = 'U' & 31;
// Each hex pair takes three columns, so byte 15 of a row sits at 6 + 45 = 51, clear of the
// character column.
constexpr int kHexCol = 6, kCharCol = 58, kFirstRow = 3;
constexpr int kPromptRow = 1, kHintRow = 2, kPromptCol = 22;

Act lookup(int key) {
    for (const auto& k : kKeys)
        if (k.key == key)
            return k.act;
    return NONE;
}

// One key; a terminal whose Backspace sends control-H gets that key back
// as itself. A SIGTERM ends the program here.
int read_key(Editor* e) {
    for (;;) {
        // Tested on both sides of getch(): a signal landing between keys would otherwise go
        // unnoticed until another key came.
        if (terminate_requested)  // arrived while no read was waiting
            finish(e, 1);
        int c = getch();
        if (terminate_requested)
            finish(e, 1);
        if (c == KEY_BACKSPACE)
            return kCtrlH;
        // A failed read or a window resize is no key; the loop waits again.
        if (c != ERR && c != KEY_RESIZE)
            return c;
    }
}

// Starts at the prompt column so that the byte offset at the left of the same row survives.
void clear_prompt() {
    move(kPromptRow, kPromptCol);
    clrtoeol();
    move(kHintRow, 0);
    clrtoeol();
}

// A line typed at the prompt, cut at kAnswerMax. The field shows as much
// of its end as fits the line.
std::string prompt(Editor* e, const char* text) {
    mvaddstr(kPromptRow, kPromptCol, text);
    clrtoeol();
    int y, x;
    getyx(stdscr, y, x);
    // The last column stays free for the cursor. On 80 columns "jump address = " ends at x = 37,
    // leaving 42: a 50-character answer shows its last 42.
    size_t width = COLS - 1 > x ? static_cast<size_t>(COLS - 1 - x) : 0;
    std::string s;
    for (;;) {
        move(y, x);
        clrtoeol();
        addstr(s.substr(s.size() > width ? s.size() - width : 0).c_str());
        refresh();
        int c = read_key(e);
        if (c == '\r' || c == '\n' || c == KEY_ENTER)
            return s;
        if ((c == kCtrlH || c == 127) && !s.empty())
            s.pop_back();
        else if (c >= 32 && c <= 126 && s.size() < kAnswerMax)
            s += static_cast<char>(c);
    }
}

void show_at_prompt(const char* text) {
    mvaddstr(kPromptRow, kPromptCol, text);
    clrtoeol();
}

bool read_only(const Editor* e) { return !e->writable; }

// Reads at off: ERANGE reads nothing, a failed positioning or any other
// error is fatal.
size_t read_at(Editor* e, uint64_t off, char* buf, size_t n) {
    for (;;) {
        ssize_t r = pread(e->fd, buf, n, static_cast<off_t>(off));
        if (r >= 0)
            return static_cast<size_t>(r);
        // An interrupted read is retried unless the interruption was the request to terminate.
        if (errno == EINTR && !terminate_requested)
            continue;
        if (terminate_requested)
            finish(e, 1);
        if (errno == ERANGE)
            return 0;
        fatal(e, errno == ESPIPE || errno == EINVAL || errno == EOVERFLOW ? "lseek() error"
                                                                           : "error in read()");
    }
}

// Makes the file's current bytes the page and its reference copy. This is also how undo works:
// rereading discards whatever was typed.
void read_page(Editor* e) {
    e->len = static_cast<int>(read_at(e, e->page_off, reinterpret_cast<char*>(e->page), kPageSize));
    std::memcpy(e->orig, e->page, kPageSize);
    e->changed = false;
}

void write_page(Editor* e) {
    ssize_t w = pwrite(e->fd, e->page, static_cast<size_t>(e->len), static_cast<off_t>(e->page_off));
    if (w < 0 && (errno == ESPIPE || errno == EINVAL || errno == EOVERFLOW))
        fatal(e, "lseek() error");
    if (w != e->len) {
        // A short write leaves errno unset, so fatal() would otherwise report a stale error.
        if (w >= 0)
            errno = EIO;
        fatal(e, "error in write()");
    }
}

// Clipped at the right edge, so a long file name cannot wrap onto the row below.
void put_line(int row, int col, const std::string& s) {
    move(row, col);
    addnstr(s.c_str(), COLS - col > 0 ? COLS - col : 0);
}

void draw_hex(const Editor* e, int i) {
    put_line(kFirstRow + i / kRowBytes, kHexCol + 3 * (i % kRowBytes), hex_pairs(e->page + i, 1));
}

void draw_char(const Editor* e, int i) {
    put_line(kFirstRow + i / kRowBytes, kCharCol + i % kRowBytes, shown_chars(e->page + i, 1));
}

// Leaves the hint row and the right part of row 1 alone: the byte field ends at column 17, before
// the prompt column, so a message such as "printed" outlives the redraw.
void draw(const Editor* e) {
    char buf[64];
    move(0, 0);
    clrtoeol();
    std::snprintf(buf, sizeof buf, "    (0x%llx bytes) ", static_cast<unsigned long long>(e->size));
    put_line(0, 0, "File: " + e->name + buf + (read_only(e) ? "(read only)" : ""));
    std::snprintf(buf, sizeof buf, "Byte: 0x%-8llx ", static_cast<unsigned long long>(e->page_off));
    put_line(1, 0, buf);
    for (int row = kFirstRow; row < 22; row++) {
        move(row, 0);
        clrtoeol();
    }
    // Rounded up to hold a partial last row: 44 bytes in rows of 16 give 3 rows, the last with 12
    // bytes, and the digit ruler goes on screen row 3 + 3 + 1 = 7.
    int rows = (e->len + kRowBytes - 1) / kRowBytes;
    for (int r = 0; r < rows; r++) {
        int n = e->len - r * kRowBytes < kRowBytes ? e->len - r * kRowBytes : kRowBytes;
        std::snprintf(buf, sizeof buf, "%02x", r * kRowBytes);
        put_line(kFirstRow + r, 0, buf);
        put_line(kFirstRow + r, kHexCol, hex_pairs(e->page + r * kRowBytes, n));
        put_line(kFirstRow + r, kCharCol, shown_chars(e->page + r * kRowBytes, n));
    }
    for (int d = 0; d < kRowBytes; d++) {
        std::snprintf(buf, sizeof buf, "%x", d);
        put_line(kFirstRow + rows + 1, kHexCol + 3 * d, buf);
    }
    put_line(kFirstRow + rows + 1, kCharCol, "0123456789abcdef");
    put_line(22, 0, " ^F/pgdn=fwd  ^A/f1=ascii/hex ^H=left  ^K=up  ^N/f2=srch ^U/f3=undo ^D/f6=done");
    put_line(23, 0, " ^B/pgup=back ^D/f6=done      ^M=right ^J=dwn ^P/f4=prnt ^G/f5=goto ^L=redraw");
}

void place_cursor(const Editor* e) {
    int col = e->ascii_side ? kCharCol + e->cursor % kRowBytes : kHexCol + 3 * (e->cursor % kRowBytes);
    move(kFirstRow + e->cursor / kRowBytes, col);
}

void show_standout(int row, int col, int c) {
    attron(A_STANDOUT);
    mvaddch(row, col, static_cast<chtype>(c));
    attroff(A_STANDOUT);
}

// What an edit leaves for the edit loop: a key to carry out next, or undo.
struct EditEnd {
    int next_key = -1;
    bool undo = false;
};

// Applies one typed key to the byte under the cursor, in the page buffer only. The hex side waits
// for a second key itself. Read-only files and empty pages ignore the key without a beep.
EditEnd edit(Editor* e, int key) {
    EditEnd end;
    if (read_only(e) || e->len == 0)
        return end;
    int i = e->cursor, row = kFirstRow + i / kRowBytes;
    int second = -1;
    if (e->ascii_side) {
        if (key < 32 || key > 126) {
            beep();
            return end;
        }
        show_standout(row, kCharCol + i % kRowBytes, key);
        e->page[i] = static_cast<uint8_t>(key);
        draw_hex(e, i);
    } else {
        int hi = hex_digit(key);
        if (hi < 0) {
            beep();
            return end;
        }
        int col = kHexCol + 3 * (i % kRowBytes);
        show_standout(row, col, key);
        // The high digit takes effect at once and the low half is kept: 4 on 0x01 gives 0x41,
        // which stands if the second key is no digit.
        e->page[i] = static_cast<uint8_t>(hi << 4 | (e->page[i] & 15));
        refresh();
        second = read_key(e);
        int lo = hex_digit(second);
        if (lo >= 0) {
            show_standout(row, col + 1, second);
            e->page[i] = static_cast<uint8_t>(hi << 4 | lo);
        } else if (second == kCtrlU) {
            end.undo = true;
        } else if (second > 256) {
            end.next_key = second;
        }
        draw_char(e, i);
    }
    e->changed = true;
    // Control-H and Left as second key leave the cursor on the byte. Control-H ends there, but
    // Left is also passed back and then moves it.
    if (i < kPageSize - 1 && second != kCtrlH && second != KEY_LEFT)
        e->cursor++;
    return end;
}

// Cursor moves and edits until a key names a command for the main loop.
Act edit_loop(Editor* e) {
    int pending = -1;
    for (;;) {
        // A cursor carried over from a full page may lie past a shorter one. The upper bound goes
        // first: an empty page gives -1, which the next test lifts to 0.
        if (e->cursor > e->len - 1)
            e->cursor = e->len - 1;
        if (e->cursor < 0)
            e->cursor = 0;
        char buf[32];
        // Padded to eight digits so that a shorter offset wipes out the longer one before it.
        std::snprintf(buf, sizeof buf, "0x%-8llx",
                      static_cast<unsigned long long>(e->page_off + e->cursor));
        put_line(1, 6, buf);
        // Comes after all drawing, since every write to the screen moves the curses cursor.
        place_cursor(e);
        refresh();
        int key = pending >= 0 ? pending : read_key(e);
        pending = -1;
        switch (Act act = lookup(key)) {
        case SIDE: e->ascii_side = !e->ascii_side; break;
        case LEFT: e->cursor > 0 ? void(e->cursor--) : void(beep()); break;
        case RIGHT: e->cursor < e->len - 1 ? void(e->cursor++) : void(beep()); break;
        case UP: e->cursor >= kRowBytes ? void(e->cursor -= kRowBytes) : void(beep()); break;
        case DOWN:
            e->cursor + kRowBytes <= e->len - 1 ? void(e->cursor += kRowBytes) : void(beep());
            break;
        case NONE: {
            EditEnd end = edit(e, key);
            if (end.undo)
                return UNDO;
            pending = end.next_key;
            break;
        }
        default: return act;
        }
    }
}

void ask_apply(Editor* e) {
    // Comparing the bytes as well means that edits which put back the original values raise no
    // question.
    if (read_only(e) || !e->changed || std::memcmp(e->page, e->orig, static_cast<size_t>(e->len)) == 0)
        return;
    clear_prompt();
    show_at_prompt("apply changes (y/n): ");
    refresh();
    int c = read_key(e);
    if (c == 'y' || c == 'Y')
        write_page(e);
    else  // dropped: what follows (a print) sees the file's bytes
        std::memcpy(e->page, e->orig, kPageSize);
    clear_prompt();
}

// Relies on a size of at least 1, which main() checks before the editor starts.
void go_to(Editor* e, int64_t v) {
    if (v < 0)
        v = 0;
    // At or past the end: the last byte, so the page shown holds the end.
    if (static_cast<uint64_t>(v) >= e->size)
        v = static_cast<int64_t>(e->size - 1);
    // Splits the offset into page and position: 0x150 becomes page 0x100, cursor 0x50.
    e->page_off = static_cast<uint64_t>(v) & ~uint64_t{0xff};
    e->cursor = static_cast<int>(v & 0xff);
}

void do_goto(Editor* e) {
    clear_prompt();
    int64_t v;
    if (parse_jump(prompt(e, "jump address = "), &v))
        go_to(e, v);
    else
        e->cursor = 0;
}

void do_search(Editor* e) {
    bool hex = !e->ascii_side;
    // A reference, so storing the answer below updates the string remembered for this side alone.
    std::string& prev = hex ? e->prev_hex : e->prev_ascii;
    clear_prompt();
    if (!prev.empty())
        put_line(kHintRow, kPromptCol, "( / = use '" + prev + "')");
    std::string answer = prompt(e, hex ? "hex search = " : "ascii search = ");
    move(kHintRow, 0);
    clrtoeol();
    if (answer.empty())
        answer = prev;
    std::string needle = answer;
    if (answer.empty() || (hex && !parse_hex_bytes(answer, &needle)) || needle.empty()) {
        if (!answer.empty())
            beep();
        return;
    }
    // Stored only once it has parsed, so a bad hex string does not displace the last good one.
    prev = answer;
    auto rd = [e](uint64_t off, char* buf, size_t n) { return read_at(e, off, buf, n); };
    // Starts one past the cursor, so repeating a search finds the next match instead of the
    // current one.
    int64_t at = search_forward(rd, e->page_off + static_cast<uint64_t>(e->cursor) + 1, e->size,
                                needle);
    if (at >= 0)
        go_to(e, at);
}

void do_print(Editor* e) {
    clear_prompt();
    // The file stays open until the terminal is restored, so later prints ask only for a comment.
    // After a failed open the pointer is still null and the name is asked for again.
    if (!e->print) {
        std::string file = prompt(e, "print file = ");
        if (file.empty())
            return;
        e->print = std::fopen(file.c_str(), "a+");
        if (!e->print) {
            char msg[64];
            std::snprintf(msg, sizeof msg, "fopen() error, errno = %d", errno);
            show_at_prompt(msg);
            return;
        }
    }
    PrintPage p;
    p.name = e->name;
    p.size = e->size;
    p.read_only = read_only(e);
    p.cursor_offset = e->page_off + static_cast<uint64_t>(e->cursor);
    p.comment = prompt(e, "print comment = ");
    p.bytes = e->page;
    p.len = e->len;
    std::string text = format_print(p);
    bool ok = std::fwrite(text.data(), 1, text.size(), e->print) == text.size();
    // The flush pushes buffered bytes out now, so a write error shows up with this print.
    if (std::fflush(e->print) != 0 || !ok) {
        char msg[64];
        std::snprintf(msg, sizeof msg, "fwrite() error, errno = %d", errno);
        show_at_prompt(msg);
        return;
    }
    show_at_prompt("printed");
}

}  // namespace

void restore_terminal(Editor* e) {
    if (e->print)
        std::fclose(e->print);
    e->print = nullptr;
    move(LINES - 1, 0);
    clrtobot();
    refresh();
    echo();
    endwin();
}

void finish(Editor* e, int status) {
    restore_terminal(e);
    std::exit(status);
}

void fatal(Editor* e, const char* what) {
    // Closing the print file and leaving curses can both change errno. perror() waits until curses
    // has ended, so its message lands on the normal screen.
    int err = errno;
    restore_terminal(e);
    errno = err;
    std::perror(what);
    std::exit(1);
}

void run_editor(Editor* e) {
    Act cmd = REDRAW;
    for (;;) {
        switch (cmd) {
        case REDRAW: clear(); break;
        case NEXT:
            // Strictly less: a 512-byte file has no page at 0x200, so NEXT on page 0x100 beeps.
            if (e->page_off + kPageSize < e->size)
                e->page_off += kPageSize;
            else
                beep();
            break;
        case PREV:
            if (e->page_off >= kPageSize) {
                e->page_off -= kPageSize;
            } else {
                e->page_off = 0;
                e->cursor = 0;
                beep();
            }
            break;
        case GOTO: do_goto(e); break;
        case SEARCH: do_search(e); break;
        case PRINT: do_print(e); break;
        case DONE: finish(e, 0);
        default: break;
        }
        read_page(e);
        draw(e);
        cmd = edit_loop(e);
        // Asked before the command runs, while page_off still names the edited page; a page turn
        // first would send the bytes to the wrong place. Undo skips the question, and the reread
        // drops the edits.
        if (cmd != UNDO)
            ask_apply(e);
    }
}

}  // namespace tamble
