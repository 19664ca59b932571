/*
 * Interprets one state record read from the display and drives the screen through ReaderOps.
 * handle_record checks the size, drops records with nothing to do, then sends the rest to the text
 * path or to the graphics path of the adapter. ReaderState carries the mode, geometry and pending
 * full redraw from one record to the next, while a Pass holds what belongs to a single record. The
 * handling paths end in Pass::done, so a waiting VM86 process is released however the record turns
 * out.
 */
#include "readers.h"

#include <cerrno>
#include <cstring>

#include "le_bytes.h"
#include "snapshot.h"
#include "trace.h"

namespace {

// An offset of -1 marks a field the adapter's record does not have, which at() reads as 0.
const RecordLayout kLayouts[] = {
    {ADAPTER_MONO, "vmono", 52, 0x0001, -1, -1, -1, 34, -1, -1, 0x1000},
    {ADAPTER_CGA, "vcga", 52, 0x000F, 26, 28, -1, 34, -1, -1, 0x4000},
    {ADAPTER_EGA, "vega", 120, 0xFFFF, -1, -1, 56, 61, 86, 113, 0x20000},
    {ADAPTER_VGA, "vvga", 896, 0xFFFF, -1, -1, 832, 837, 862, 889, 0x20000},
    {ADAPTER_HERC, "vherc", 52, 0xFFFF, 28, -1, -1, 34, -1, -1, 0x10000},
};

bool ega_like(int adapter) { return adapter == ADAPTER_EGA || adapter == ADAPTER_VGA; }

// One record on its way through a reader; releases the VM86 process at
// most once.
struct Pass {
    const RecordLayout& l;
    const uint8_t* rec;
    unsigned char* base;
    ReaderState& st;
    ReaderOps& ops;
    uint32_t flags;
    bool released = false;

    uint8_t at(int off) const { return off < 0 ? 0 : rec[off]; }
    uint8_t crtc(int r) const { return rec[l.crtc_at + r]; }
    // The text path calls this as soon as its snapshot is taken, so the process need not wait for
    // drawing. The later call from done() then does nothing.
    void release() {
        if ((flags & VM86WAIT) && !released) ops.release();
        released = true;
    }
    int done(int result) {
        release();
        return result;
    }
};

void trace_flags(const Pass& p) {
    const char* who = p.l.adapter == ADAPTER_HERC ? "vmono" : p.l.name;
    TRACE(T_RECORD, "%s_flags=%x ", who, p.flags);
    if (p.flags & p.l.dirty_mask) TRACE(T_RECORD, "Screen ");
    if (p.flags & CURSOR_CHANGED) TRACE(T_RECORD, "Cursor ");
    TRACE(T_RECORD, "dirty ");
    if (p.flags & VM86WAIT) TRACE(T_RECORD, "VM86WAIT ");
    TRACE(T_RECORD, "\n");
}

bool wants_graphics(const Pass& p) {
    uint8_t mode = p.at(p.l.mode_at);
    switch (p.l.adapter) {
    // The second test keeps a session in graphics when the graphics bit is clear and the low five
    // bits are exactly 8, but only if it was there already.
    case ADAPTER_CGA: return (mode & 2) || ((mode & 0x1F) == 8 && p.st.graphics_mode);
    case ADAPTER_HERC: return mode & 2;
    case ADAPTER_EGA:
    case ADAPTER_VGA: return p.at(p.l.grx_at) & 1;
    default: return false;
    }
}

int text_path(Pass& p) {
    const RecordLayout& l = p.l;
    uint8_t mode = p.at(l.mode_at);
    // Start and cursor are CRTC register pairs, high byte first, and count character cells rather
    // than bytes.
    unsigned start = p.crtc(12) << 8 | p.crtc(13);
    unsigned cursor = p.crtc(14) << 8 | p.crtc(15);
    p.st.cursor_off = (p.crtc(10) >> 5) & 1;
    int old_rows = p.st.rows, old_columns = p.st.columns;
    int cols = 80;
    switch (l.adapter) {
    case ADAPTER_CGA: cols = (mode & 3) == 0 ? 40 : 80; break;
    case ADAPTER_EGA:
    case ADAPTER_VGA: cols = (p.at(l.seq1_at) & 8) ? 40 : 80; break;
    case ADAPTER_HERC:
        cols = (mode & 0x40) ? 132 : 80;
        p.st.rows = p.crtc(6);
        break;
    default: break;
    }
    if (l.adapter != ADAPTER_MONO) p.st.columns = cols;
    // Registers can ask for more rows than the snapshot holds.
    clamp_geometry(&p.st.rows, &p.st.columns);
    // Taken again after clamping, because the cursor division must use the width the snapshot
    // really has.
    cols = p.st.columns;
    // A new text layout shares no rows with the old one: draw it whole.
    if (p.st.rows != old_rows || p.st.columns != old_columns) p.st.force_update = 1;
    // With start 80, cursor 245 and 80 columns, rel is 165: row 2, column 5. A cursor before the
    // start wraps to a huge value, and its row is then held at the limit.
    uint32_t rel = static_cast<uint32_t>(cursor - start);
    uint32_t crow = rel / static_cast<uint32_t>(cols);
    uint32_t limit = l.adapter == ADAPTER_HERC ? static_cast<uint32_t>(p.st.rows - 1)
                     : ega_like(l.adapter)    ? static_cast<uint32_t>(p.st.rows)
                                              : 24u;
    p.st.cursor_row = static_cast<int>(crow > limit ? limit : crow);
    p.st.cursor_col = static_cast<int>(rel % static_cast<uint32_t>(cols));

    // The text buffer inside the attached memory; addresses past its end
    // wrap as the adapter's own address counter does.
    size_t window_off = 0, window_size = l.segment;
    if (ega_like(l.adapter)) {
        // Offsets are from A0000: the text window is at B8000 when bit 4 is set, else at B0000.
        window_off = (p.at(l.grx_at) & 4) ? 0x18000 : 0x10000;
        window_size = 0x8000;
        if (l.adapter == ADAPTER_VGA)
            TRACE(T_DETAIL, "Adjust attachAddr from %lx ", reinterpret_cast<unsigned long>(p.base));
        if (l.adapter == ADAPTER_VGA)
            TRACE(T_DETAIL, "to %lx\n", reinterpret_cast<unsigned long>(p.base + window_off));
    }
    size_t text_off = (static_cast<size_t>(start) * 2) % window_size;

    bool changed;
    switch (l.adapter) {
    case ADAPTER_MONO: changed = p.flags & 1; break;
    case ADAPTER_CGA: changed = p.flags & (0xF | CURSOR_CHANGED); break;
    case ADAPTER_HERC: changed = p.flags & 0xFFFF; break;
    default: {
        // Dirty bits stand for 4096-byte pages, and 0xF9F is the last byte of an 80 by 25 screen,
        // so at most two pages matter. In the B8000 window, text offset 0 needs only bit 8, while
        // offset 0x800 ends at 0x179F and needs bits 8 and 9.
        unsigned first = static_cast<unsigned>(((window_off + text_off) >> 12) & 15);
        unsigned last = static_cast<unsigned>(((window_off + (text_off + 0xF9F) % window_size) >> 12) & 15);
        changed = (p.flags >> first & 1) || (p.flags >> last & 1);
    }
    }

    // Coming back from graphics, the window holds no text, so everything is repainted whatever the
    // dirty bits say. The snapshot comes first because memory may change once the process is
    // released.
    if (p.st.graphics_mode) {
        p.ops.take_snapshot(p.base + window_off, window_size, text_off);
        p.release();
        p.ops.repaint_all();
        p.st.graphics_mode = 0;
        if (l.adapter != ADAPTER_HERC) p.st.text_seen = true;
        p.ops.re_enter_text();
    } else if (changed || p.st.force_update) {
        p.ops.take_snapshot(p.base + window_off, window_size, text_off);
        p.release();
        if (p.st.force_update) {
            p.ops.repaint_all();
        } else if (p.st.refresh) {
            p.st.refresh = false;
        } else {
            p.ops.update_screen();
        }
    }
    // Runs even when no text changed, since a record may report only a cursor move.
    p.ops.adjust_cursor(p.st.cursor_row, p.st.cursor_col);
    p.st.force_update = 0;
    return p.done(1);
}

int cga_graphics(Pass& p) {
    uint8_t mode = p.at(p.l.mode_at);
    unsigned dirty = p.flags & 0xF;
    // Bit 0x10 separates the 640-dot from the 320-dot mode, and a switch is handled as a fresh
    // entry into graphics. The comparison must come before set_mode replaces the old mode.
    if (p.st.graphics_mode && ((p.ops.mode() ^ mode) & 0x10)) {
        p.ops.mark_resolution_changed();
        p.st.graphics_mode = 0;
    }
    p.ops.set_mode(mode);
    if (!p.st.graphics_mode) {
        p.st.graphics_mode = 1;
        TRACE(T_GENERAL, "CGA colsel reg is %x\n", p.at(p.l.colsel_at));
        p.ops.set_colsel(p.at(p.l.colsel_at));
        p.ops.enter_graphic();
        // No dirty bits means draw everything, which a newly entered screen needs.
        dirty = 0;
    } else if (p.st.force_update) {
        dirty = 0;
    }
    p.ops.bg_process(dirty);
    p.st.force_update = 0;
    return p.done(1);
}

int herc_graphics(Pass& p) {
    unsigned dirty = p.flags & 0xFFFF;
    p.ops.set_mode(p.at(p.l.mode_at));
    if (!p.st.graphics_mode) {
        p.st.graphics_mode = 1;
        p.ops.enter_graphic();
        dirty = 0;
    } else if (p.st.force_update) {
        dirty = 0;
    }
    p.ops.bg_process(dirty);
    p.st.force_update = 0;
    return p.done(0);
}

int ega_graphics(Pass& p) {
    uint8_t grx = p.at(p.l.grx_at);
    switch ((grx >> 2) & 3) {
    case 3: {  // B8000: the CGA-compatible modes
        unsigned dirty = p.st.force_update ? 0 : (p.flags & 0xFFFF);
        // Builds the equivalent CGA mode: 2 for graphics, plus 0x10 for 640 dots when bit 2 of grx
        // is clear. A grx of 0x0F gives 2 and 0x0D gives 0x12.
        unsigned mode = 2 | ((grx & 2) ? 0 : 0x10);
        if (p.st.graphics_mode && ((mode ^ p.ops.mode()) & 0x10)) {
            p.ops.mark_resolution_changed();
            p.st.graphics_mode = 0;
        }
        p.ops.set_mode(mode);
        if (!p.st.graphics_mode) {
            p.st.graphics_mode = 1;
            const uint8_t* pal = p.rec + p.l.palette_at;
            if (debug_mask) {
                trace_printf("my vga palette is: ");
                for (int i = 0; i < 18; i++) trace_printf("%x:", pal[i]);
                trace_printf("\n");
            }
            // This record has no colour select field, so a value is derived from the palette.
            p.ops.set_colsel(getCGAColorSel(pal, mode));
            p.ops.enter_graphic();
            dirty = 0;
        }
        p.ops.bg_process(dirty);
        // Lets the notice appear again the next time a program selects A0000.
        p.st.graphics_notice_shown = false;
        p.st.force_update = 0;
        return p.done(1);
    }
    case 2:  // B0000
        // Shown once per stay in text. Setting graphics_mode makes the next text record repaint
        // fully, and that sets text_seen again.
        if (p.st.text_seen) {
            p.ops.no_graphics();
            p.st.text_seen = false;
            p.st.graphics_mode = 1;
        }
        p.st.force_update = 0;
        return p.done(1);
    default:  // A0000
        if (!p.st.graphics_notice_shown) {
            TRACE(T_GENERAL, "can't run graphics\n");
            p.ops.graphics_notice();
            p.st.graphics_notice_shown = true;
            return p.done(1);
        }
        p.st.force_update = 0;
        return p.done(1);
    }
}

}  // namespace

const RecordLayout* record_layout(int adapter) {
    for (const RecordLayout& l : kLayouts)
        if (l.adapter == adapter) return &l;
    return nullptr;
}

int handle_record(const RecordLayout& l, const uint8_t* rec, ssize_t got, unsigned char* base,
                  ReaderState& state, ReaderOps& ops) {
    if (got != static_cast<ssize_t>(l.size)) {
        // Saved before tracing, which could overwrite errno.
        int err = got < 0 ? errno : 0;
        if (l.adapter == ADAPTER_MONO) TRACE_ANY("n_read is %zd, should be %zu\n", got, l.size);
        TRACE_ANY("\n%s read fail. errno:%d", l.name, err);
        return 0;  // a partial record is no record: no change, no release
    }
    Pass p{l, rec, base, state, ops, le32(rec)};
    if (!(p.flags & (l.dirty_mask | CURSOR_CHANGED)) && !state.force_update) return p.done(0);
    trace_flags(p);
    // With bit 8 clear the CGA picture is switched off. Nothing is drawn and force_update stays
    // set, so a requested redraw waits for a later record.
    if (l.adapter == ADAPTER_CGA && !(p.at(l.mode_at) & 8)) return p.done(0);
    ops.check_codepage(rec[24] | rec[25] << 8);
    if (ega_like(l.adapter)) {
        const char* who = l.adapter == ADAPTER_EGA ? "ega" : "vga";
        TRACE(T_DETAIL, "the %s GRX_MISC is: %x\n", who, p.at(l.grx_at));
        TRACE(T_DETAIL, "the %s FLAGS are: %x\n", who, p.flags);
    }
    bool graphics = wants_graphics(p);
    if (l.adapter == ADAPTER_VGA) TRACE(T_DETAIL, graphics ? "Graphics\n" : "Text\n");
    if (!graphics) return text_path(p);
    switch (l.adapter) {
    case ADAPTER_CGA: return cga_graphics(p);
    case ADAPTER_HERC: return herc_graphics(p);
    default: return ega_graphics(p);
    }
}

// Makes a CGA colour select byte from EGA or VGA palette registers, for cga_color_indexes to
// decode. In the 320-dot mode, pal[0] of 1 with an odd pal[2] gives 0x31, hence colours 1, 11, 13,
// 15; an even pal[2] gives 0x11, hence 1, 10, 12, 14.
unsigned getCGAColorSel(const uint8_t* pal, unsigned mode) {
    unsigned v;
    if (mode & 0x10) {
        v = pal[1] == 0x17 ? 0x3F : ((pal[1] & 0x0F) | 0x30);
        TRACE(T_DETAIL, "getCGAColorSel HiRes: returning %x\n", v);
    } else {
        v = (pal[2] & 1) ? ((pal[0] & 0x0F) | 0x30) : ((pal[0] & 0x0F) | 0x10);
        TRACE(T_DETAIL, "getCGAColorSel: returning %x\n", v);
    }
    return v;
}
