// The adapter state records and their five readers. After each update
// message the loop calls the session's reader, which reads the record,
// decides between text and graphics and hands the work on.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "adapters.h"

// Record flags.
enum : uint32_t { CURSOR_CHANGED = 0x10000, VM86WAIT = 0x100000 };

// What the readers keep from one record to the next, and share with the
// loop and the drawing: the text layout and cursor the registers give, and
// the session's text or graphics state.
struct ReaderState {
    int columns = 80, rows = 25;
    int cursor_row = 0, cursor_col = 0;
    int cursor_off = 0;     // the adapter hides the text cursor
    int graphics_mode = 0;  // the session is in a graphics mode
    int force_update = 0;   // the next text update redraws everything
    bool refresh = false;   // an expose will repaint: the next text update draws nothing
    bool text_seen = true;  // text shown since the last unshowable graphics message
    bool graphics_notice_shown = false;
};

unsigned getCGAColorSel(const uint8_t* palette, unsigned mode);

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
                  ReaderState& state, ReaderOps& ops);
