// Arbitrary state records and video memory through a reader and the
// updater: no read or draw may leave the buffers, a record that makes the
// VM86 process wait is released exactly once (any other never), and every
// run fits the run buffer and the text area.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "readers.h"
#include "updater.h"
#include "widget_util.h"

namespace {

// Takes the place of the window and draws nothing. It aborts on a call outside the ranges the
// updater has to keep, which the fuzzer reports as a crash.
class CheckingSink : public DrawSink {
  public:
    void set_value(unsigned long) override {}
    void cursor_set(int row, int col) override {
        // A position may be one past the last row or column; a scroll region, checked below, may
        // not.
        if (row < 0 || row > kMaxRows || col < 0 || col > 132) std::abort();
    }
    void draw_run(const char*, int n) override {
        if (n <= 0 || n > kRunMax) std::abort();
    }
    void clear_to_eol() override {}
    void clear_window() override {}
    void scroll_region(int top, int bottom) override {
        if (top < 0 || bottom >= kMaxRows || top > bottom) std::abort();
    }
    void scroll_band(int, bool) override {}
};

// Joins the reader to the real updater as the widget would, and counts the releases. It holds
// references, so the screen and the reader state must outlive it.
class FuzzOps : public ReaderOps {
  public:
    FuzzOps(TextScreen& s, const ReaderState& st) : s_(s), st_(st) {}
    int releases = 0;
    void release() override { releases++; }
    void check_codepage(unsigned) override {}
    void take_snapshot(const uint8_t* window, size_t size, size_t offset) override {
        if (offset >= size) std::abort();
        // The geometry has to be set before the snapshot is taken from it.
        s_.rows = st_.rows;
        s_.columns = st_.columns;
        ::take_snapshot(s_, window, size, offset);
    }
    void repaint_all() override { ::repaint_all(s_); }
    void update_screen() override { ::update_screen(s_); }
    void adjust_cursor(int r, int c) override {
        s_.cursor_off = st_.cursor_off;
        ::adjust_cursor(s_, r, c);
        // Sends out the run still being collected, so that the sink gets to check it.
        run_flush(s_);
    }
    void re_enter_text() override {}
    void enter_graphic() override {}
    void mark_resolution_changed() override {}
    void bg_process(unsigned) override {}
    void graphics_notice() override {}
    void no_graphics() override {}
    unsigned mode() override { return mode_; }
    void set_mode(unsigned m) override { mode_ = m; }
    void set_colsel(unsigned) override {}

  private:
    TextScreen& s_;
    const ReaderState& st_;
    unsigned mode_ = 0;
};

}  // namespace

// Byte 0 picks one of five record layouts and byte 1 sets the starting state by bits. The rest is
// records, each followed by a patch of video memory.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const RecordLayout* l = record_layout(1 + data[0] % 5);
    uint8_t state = data[1];
    data += 2;
    size -= 2;
    ReaderState st;
    st.graphics_mode = state & 1;
    st.force_update = (state >> 1) & 1;
    st.refresh = state & 4;
    st.text_seen = (state >> 3) & 1;
    st.graphics_notice_shown = (state >> 4) & 1;

    static auto s = std::make_unique<TextScreen>();
    static CheckingSink sink;
    s->sink = &sink;
    s->mono = state & 0x20;
    init_screen(*s);
    std::vector<uint8_t> mem(l->segment);
    // Fills video memory by repeating the bytes after the first record. The size test also keeps
    // the modulo from dividing by zero.
    for (size_t i = 0; i < mem.size() && size > l->size; i++) mem[i] = data[l->size + i % (size - l->size)];

    FuzzOps ops(*s, st);
    // Records one after another, each followed by a patch of video memory.
    while (size >= l->size) {
        ops.releases = 0;
        handle_record(*l, data, static_cast<ssize_t>(l->size), mem.data(), st, ops);
        uint32_t flags = data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
        // The first four bytes are the flags, lowest byte first. With the wait bit one release is
        // due, without it none.
        if (ops.releases != ((flags & VM86WAIT) ? 1 : 0)) std::abort();
        data += l->size;
        size -= l->size;
        if (size < 3) break;
        size_t at = (data[0] | data[1] << 8) * 2 % mem.size();
        size_t n = data[2] % 65;
        data += 3;
        size -= 3;
        for (size_t i = 0; i < n && i < size; i++) mem[(at + i) % mem.size()] = data[i];
        // Cut to what is left, or the unsigned size would wrap below zero.
        n = n < size ? n : size;
        data += n;
        size -= n;
        CellRect r;  // an expose as the window reports it
        // These four bytes are read but not consumed, so they also begin the next record. The odd
        // sizes, 1 to 511, keep the exposed area from being empty.
        if (size >= 4 && expose_cells(data[0] * 2, data[1] * 2, data[2] * 2 + 1, data[3] * 2 + 1, 2, 6, 13,
                                      s->last_row, s->last_col, &r))
            redraw_rect(*s, r.row, r.col, r.nrows, r.ncols);
    }
    return 0;
}
