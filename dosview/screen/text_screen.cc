/*
 * Connects the display device's records to the text updater and the DOS widget. Each of the five
 * adapter readers goes through read_and_handle, which reads one record from vscreen_fd and hands
 * it to handle_record with the widget's reader state and the ops object; ops leads on to the
 * updater, which draws through the sink object. Rows, columns and the cursor switch are copied
 * from the reader state into the TextScreen before the updater uses them. init_screen must run
 * before an update, because it gives the TextScreen its sink.
 */
#include "text_screen.h"

#include <cstdio>

#include "dos_widget.h"
#include "graphics.h"
#include "menu.h"
#include "msg.h"
#include "readers.h"
#include "rondel.h"
#include "text_draw.h"
#include "valo.h"

namespace {

// The updater's drawing calls on the DOS widget.
class WidgetSink : public DrawSink {
  public:
    void set_value(unsigned long v) override { dos_part(dos_widget).value = v; }
    void cursor_set(int row, int col) override { CursorSet(dos_widget, row, col, 0); }
    // The value is read when the run is drawn, so the updater has to flush a run before it sets
    // the value of the next one.
    void draw_run(const char* s, int n) override { ::draw_run(dos_widget, s, n, dos_part(dos_widget).value); }
    void clear_to_eol() override { ::clear_to_eol(dos_widget); }
    void clear_window() override { ::clear_window(dos_widget); }
    void scroll_region(int top, int bottom) override {
        dos_part(dos_widget).scroll_top = top;
        dos_part(dos_widget).scroll_bottom = bottom;
    }
    void scroll_band(int amount, bool up) override {
        if (up) Scroll(dos_widget, amount);
        else ReScroll(dos_widget, amount);
    }
};

class ProgramOps : public ReaderOps {
  public:
    void release() override { rdl_ioctl_int(vscreen_fd, VM86RELEASE, 0); }
    void check_codepage(unsigned cp) override { ::check_codepage(cp); }
    void take_snapshot(const uint8_t* window, size_t size, size_t offset) override {
        // The window must show the old snapshot whole before it is replaced.
        settle_copies(dos_widget);
        // The snapshot is laid out by these rows and columns, so they are set before the fill. The
        // updater clamps its own copy, not the reader state's.
        TextScreen& s = text_screen(dos_widget);
        const ReaderState& st = reader_state(dos_widget);
        s.rows = st.rows;
        s.columns = st.columns;
        ::take_snapshot(s, window, size, offset);
    }
    void repaint_all() override { ::repaint_all(text_screen(dos_widget)); }
    void update_screen() override { ::update_screen(text_screen(dos_widget)); }
    void adjust_cursor(int row, int col) override {
        TextScreen& s = text_screen(dos_widget);
        s.cursor_off = reader_state(dos_widget).cursor_off;
        ::adjust_cursor(s, row, col);
        // update_screen and adjust_cursor can both leave characters waiting in the run; this flush
        // puts them on the window.
        run_flush(s);
    }
    void re_enter_text() override { ::re_enter_text(); }
    void enter_graphic() override { ::enter_graphic(); }
    void mark_resolution_changed() override { ::mark_resolution_changed(); }
    void bg_process(unsigned dirty) override { BG_process(dirty); }
    void graphics_notice() override { createGraphicsMessage(); }
    void no_graphics() override { show_no_graphics("NO_GRAPHICS"); }
    unsigned mode() override { return dos_part(dos_widget).mode; }
    void set_mode(unsigned m) override { dos_part(dos_widget).mode = m; }
    void set_colsel(unsigned c) override { dos_part(dos_widget).colsel = c; }
};

WidgetSink sink;
ProgramOps ops;

// One read of the record from the display descriptor, then the handling
// common to every adapter.
int read_and_handle(int adapter, uint8_t* rec, unsigned char* base) {
    const RecordLayout& l = *record_layout(adapter);
    // The caller's buffer must hold l.size bytes. The result is passed on unchecked, so
    // handle_record also receives short and failed reads.
    ssize_t got = rdl_read(vscreen_fd, rec, l.size);
    return handle_record(l, rec, got, base, reader_state(dos_widget), ops);
}

}  // namespace

TextScreen& text_screen(Widget w) { return *dos_part(w).text; }
ReaderState& reader_state(Widget w) { return *dos_part(w).reader; }

int vmono_update(unsigned char* base) {
    static uint8_t rec[52];
    return read_and_handle(ADAPTER_MONO, rec, base);
}
int vcga_update(unsigned char* base) {
    static uint8_t rec[52];
    return read_and_handle(ADAPTER_CGA, rec, base);
}
int vherc_update(unsigned char* base) {
    static uint8_t rec[52];
    return read_and_handle(ADAPTER_HERC, rec, base);
}
int vega_update(unsigned char* base) {
    static uint8_t rec[120];
    return read_and_handle(ADAPTER_EGA, rec, base);
}
int vvga_update(unsigned char* base) {
    static uint8_t rec[896];
    return read_and_handle(ADAPTER_VGA, rec, base);
}

void init_screen() {
    TextScreen& s = text_screen(dos_widget);
    // The sink and the mono flag come first: the updater's init_screen already clears the window
    // through the one and picks the drawing value by the other.
    s.sink = &sink;
    s.mono = dos_widget->core.depth == 1;
    reader_state(dos_widget).rows = 25;
    init_screen(s);
}

void loop_cursor_show() {
    DOSPart& d = dos_part(dos_widget);
    const ReaderState& st = *d.reader;
    // cursor_shown keeps the toggles paired: a second show without a hide between them does
    // nothing.
    if (d.cursor_shown || st.graphics_mode || st.cursor_off) return;
    d.cursor_shown = 1;
    cursor_toggle(dos_widget, 1);
}

void loop_cursor_hide() {
    DOSPart& d = dos_part(dos_widget);
    // cursor_off is not tested here, so a cursor drawn before the adapter switched it off is still
    // taken away.
    if (!d.cursor_shown || d.reader->graphics_mode) return;
    cursor_toggle(dos_widget, 0);
    d.cursor_shown = 0;
}

void show_no_graphics(const char* key) {
    TextScreen& s = text_screen(dos_widget);
    run_flush(s);
    int row = s.CursorRow, col = s.CursorCol;
    move_to(s, 0, 0);
    show_message(key, 0, stdout, nullptr);
    move_to(s, row, col);
    run_flush(s);
}

// The DOS menu's "refresh": redraw the whole screen from the next record.
void refresh_func(Widget, XtPointer, XtPointer) {
    if (dos_menu) XtUnmanageChild(dos_menu);
    // Set before the reader runs, so that the record read by this very call is handled with it.
    reader_state(dos_widget).force_update = 1;
    screen_reader(screen_base);
}
