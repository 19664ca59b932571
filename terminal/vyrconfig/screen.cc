/*
 * Draws the configuration screen with curses and runs its key loops: a form of fields, option
 * popups over it and help windows over either. ui_form opens ui_popup for the field under the
 * cursor, both open ui_help on F1, and each loop returns to its caller. Open windows sit on a
 * stack so that closing one can redraw what lay beneath. The key bar is shared, so a loop sets its
 * own text again after a window it opened has closed. ui_start must come first, as it creates the
 * bar.
 */
#include "screen.h"

#include <curses.h>

#include <cstring>
#include <string>
#include <vector>

#include "popup.h"

namespace {

bool active = false;
WINDOW* bar = nullptr;
std::vector<WINDOW*> stack;  // open popups, outermost first

const char kStartBar[] = " !F1! - Help | !ENTER! - Select %s | !Arrows! - Position cursor";
const char kChoiceBar[] =
    " !F1! - Help | !ESC! - Previous menu | !ENTER! - Select %s\n !Arrows! - Position cursor";
const char kFormBar[] =
    " !F1! - Help | !ENTER! - List of options | !F10! - Install\n !Arrows! - Position cursor";
const char kHelpBar[] = " !ESC! - Previous menu";

const int kEscape = 27;
const size_t kHelpWidth = 55;

bool is_enter(int k) { return k == '\n' || k == '\r' || k == KEY_ENTER; }

// Everything under the closed window drawn again, bottom to top.
void close_window(WINDOW* w) {
    // delwin leaves the window's characters on the screen, so everything below is marked as
    // changed and drawn over them. The stack drops its last entry whatever `w` is, so windows must
    // be closed in the reverse order of opening.
    delwin(w);
    stack.pop_back();
    touchwin(stdscr);
    wnoutrefresh(stdscr);
    for (WINDOW* s : stack) {
        touchwin(s);
        wnoutrefresh(s);
    }
    touchwin(bar);
    wnoutrefresh(bar);
    doupdate();
}

WINDOW* open_window(int h, int w, int y, int x) {
    // A window that would run past the screen's edge is cut to fit, as newwin fails on one that
    // does not. A window that cannot be made is not put on the stack, so the caller must not close
    // it.
    if (h > LINES - y) h = LINES - y;
    if (w > COLS - x) w = COLS - x;
    WINDOW* win = newwin(h, w, y, x);
    if (!win) return nullptr;
    keypad(win, TRUE);
    stack.push_back(win);
    return win;
}

void draw_items(WINDOW* win, const OptList& l, const PopupGeom& g, int top) {
    for (size_t i = 0; i < l.items.size(); i++) {
        // Items scrolled off above get a negative row and are skipped, like those below the
        // visible part.
        int row = static_cast<int>(i) / g.cols - top;
        if (row < 0 || row >= g.visible) continue;
        int col = static_cast<int>(i) % g.cols * (g.w + 2) + g.indent;
        if (static_cast<int>(i) == l.current) wattron(win, A_STANDOUT);
        // Pads and cuts the text to the column width, so the highlight is equally wide on every
        // item.
        mvwprintw(win, 2 + row, col, "%-*.*s", g.w, g.w, l.items[i].text.c_str());
        wattroff(win, A_STANDOUT);
    }
}

}  // namespace

void ui_start() {
    initscr();
    cbreak();
    noecho();
    keypad(stdscr, TRUE);
    curs_set(0);
    active = true;
    box(stdscr, 0, 0);
    mvaddstr(1, 1, "Lumora Vexa Configuration Utility");
    mvhline(LINES - 4, 1, ACS_HLINE, COLS - 2);
    bar = newwin(2, COLS - 2, LINES - 3, 1);
    refresh();
}

void ui_end() {
    // May be called from several exits, before ui_start or twice; only the first call after
    // ui_start reaches endwin.
    if (!active) return;
    active = false;
    endwin();
}

bool ui_active() { return active; }

void ui_keybar(const char* text) {
    werase(bar);
    wmove(bar, 0, 0);
    bool bold = false;
    for (const char* p = text; p && *p; p++) {
        // An exclamation mark is not printed but switches bold on or off, so key names stand
        // between two of them. A null text just empties the bar.
        if (*p == '!') {
            bold = !bold;
            if (bold) wattron(bar, A_BOLD);
            else wattroff(bar, A_BOLD);
        } else {
            waddch(bar, static_cast<unsigned char>(*p));
        }
    }
    wattroff(bar, A_BOLD);
    wrefresh(bar);
}

void ui_help(const char* text) {
    std::vector<std::string> lines = wrap_text(text, kHelpWidth);
    // Starts at the length of the title \"Help\", so that short texts still leave room for it.
    int longest = 4;
    for (const std::string& s : lines) longest = std::max(longest, static_cast<int>(s.size()));
    WINDOW* win = open_window(static_cast<int>(lines.size()) + 2, longest + 2, 4, 9);
    if (!win) return;
    box(win, 0, 0);
    mvwaddstr(win, 0, 2, "Help");
    for (size_t i = 0; i < lines.size(); i++) mvwaddstr(win, 1 + static_cast<int>(i), 1, lines[i].c_str());
    ui_keybar(kHelpBar);
    wrefresh(win);
    // Escape is the only way out. The caller then has to restore its own key bar.
    while (wgetch(win) != kEscape) {
    }
    close_window(win);
}

bool ui_popup(OptList* l, const char* help, bool escape_ok) {
    PopupGeom g = popup_geom(*l, COLS, LINES);
    int count = static_cast<int>(l->items.size());
    WINDOW* win = open_window(g.visible + 4, g.width, 3, 2);
    if (!win) return false;
    char keys[160];
    std::snprintf(keys, sizeof keys, escape_ok ? kChoiceBar : kStartBar, l->unit);
    // The cursor moves in this copy, and l->current changes only on Enter, so Escape keeps the
    // earlier choice. An index outside the list is brought back into it.
    int cur = count ? std::min(std::max(l->current, 0), count - 1) : 0;
    // Scrolls at once if needed, so the popup opens with the current item in view.
    int top = popup_scroll(g, 0, count ? cur / g.cols : 0);
    ui_keybar(keys);
    bool chosen = true;
    for (;;) {
        werase(win);
        box(win, 0, 0);
        mvwaddstr(win, 0, 2, l->title);
        OptList shown = *l;
        // With -1 no item matches, so an empty list shows no highlight.
        shown.current = count ? cur : -1;
        draw_items(win, shown, g, top);
        wrefresh(win);
        int k = wgetch(win);
        if (k == KEY_UP || k == KEY_DOWN || k == KEY_LEFT || k == KEY_RIGHT) {
            PopupMove m = k == KEY_UP ? MOVE_UP : k == KEY_DOWN ? MOVE_DOWN
                          : k == KEY_LEFT ? MOVE_LEFT : MOVE_RIGHT;
            cur = popup_move(g, count, cur, m);
            top = popup_scroll(g, top, cur / g.cols);
        } else if (k == KEY_F(1)) {
            ui_help(help);
            ui_keybar(keys);
        } else if (k == kEscape && escape_ok) {
            chosen = false;
            break;
        } else if (is_enter(k)) {
            // On an empty list Enter closes the popup and leaves l->current alone, yet still
            // returns true.
            if (count) l->current = cur;
            break;
        }
    }
    close_window(win);
    return chosen;
}

void ui_form(FormField* fields, int n, void (*draw_panel)()) {
    // Drawn before the on_entry calls below, which may use values it sets: the panel in main.cc
    // stores the memory size that building the formats needs.
    draw_panel();
    for (int i = 0; i < n; i++) {
        mvaddstr(10 + i, 12, fields[i].label);
        if (fields[i].on_entry) fields[i].on_entry();
    }
    ui_keybar(kFormBar);
    int cur = 0;
    for (;;) {
        for (int i = 0; i < n; i++) {
            const OptList& l = *fields[i].list;
            // A list with no valid current item, such as an empty one, shows as blanks, which also
            // wipe the value drawn before.
            const char* v = l.current >= 0 && l.current < static_cast<int>(l.items.size())
                                ? l.items[static_cast<size_t>(l.current)].text.c_str() : "";
            if (i == cur) attron(A_STANDOUT);
            mvprintw(10 + i, 51, "%-*.*s", fields[i].width, fields[i].width, v);
            attroff(A_STANDOUT);
        }
        refresh();
        int k = getch();
        if (is_enter(k)) {
            ui_popup(fields[cur].list, fields[cur].help, true);
            if (fields[cur].after_choice) fields[cur].after_choice();
            ui_keybar(kFormBar);
        } else if (k == KEY_F(1)) {
            ui_help(fields[cur].help);
            ui_keybar(kFormBar);
        } else if (k == KEY_DOWN) {
            cur = (cur + 1) % n;
        } else if (k == KEY_UP) {
            // Adding n first keeps the result from going negative: from field 0 of 3 it gives 2.
            cur = (cur + n - 1) % n;
        } else if (k == KEY_HOME) {
            cur = 0;
        } else if (k == KEY_END) {
            cur = n - 1;
        } else if (k == KEY_F(10)) {
            ui_keybar(nullptr);
            return;
        }
    }
}
