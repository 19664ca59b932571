// The adapter state records and their five readers. After each update
// message the loop calls the session's reader, which reads the record,
// decides between text and graphics and hands the work on.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// Record flags.
enum : uint32_t { CURSOR_CHANGED = 0x10000, VM86WAIT = 0x100000 };

// Reader outputs shared with the loop, the updater and the drawing.
extern int columns;
extern int rows;
extern int cursor_row, cursor_col;
extern int text_seen;
extern int graphics_notice_shown;

int vmono_update(unsigned char* screen_base);
int vcga_update(unsigned char* screen_base);
int vherc_update(unsigned char* screen_base);
int vega_update(unsigned char* screen_base);
int vvga_update(unsigned char* screen_base);

unsigned getCGAColorSel(const uint8_t* palette, unsigned mode);
void clear_graphics_notice();

// What a reader does with a decoded record. The program's own set drives
// the updater, the window and the device; tests record the calls.
class ReaderOps {
  public:
    virtual ~ReaderOps() = default;
    virtual void release() = 0;  // lets the waiting VM86 process go on
    virtual void check_codepage(unsigned codepage) = 0;
    // The text lies `offset` bytes into `window` (size bytes, wrapping).
    virtual void take_snapshot(const uint8_t* window, size_t size, size_t offset) = 0;
    virtual void repaint_all() = 0;
    virtual void update_screen() = 0;
    virtual void adjust_cursor(int row, int col) = 0;  // and flush the pending run
    virtual void re_enter_text() = 0;
    virtual void enter_graphic() = 0;
    virtual void mark_resolution_changed() = 0;
    virtual void bg_process(unsigned dirty) = 0;
    virtual void graphics_notice() = 0;  // the notice that graphics cannot be shown
    virtual void no_graphics() = 0;      // the NO_GRAPHICS message
    // The DOS widget's `mode` and `colsel`.
    virtual unsigned mode() = 0;
    virtual void set_mode(unsigned mode) = 0;
    virtual void set_colsel(unsigned colsel) = 0;
};

// Record layout of one adapter.
struct RecordLayout {
    int adapter;
    const char* name;      // in trace lines
    size_t size;
    uint32_t dirty_mask;
    int mode_at, colsel_at, seq1_at, crtc_at, palette_at, grx_at;  // -1: none
    size_t segment;        // size of the attached screen memory
};
const RecordLayout* record_layout(int adapter);

// One record as read: `got` is what the read returned. A short or failed
// read changes nothing and releases nothing. `base` is the attached screen
// memory of layout->segment bytes.
int handle_record(const RecordLayout& layout, const uint8_t* rec, ssize_t got, unsigned char* base,
                  ReaderOps& ops);

// The program's own operations (device, updater, window).
ReaderOps& program_reader_ops();
