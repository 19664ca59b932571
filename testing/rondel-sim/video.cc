/*
 * Keeps a simulated PC display adapter in a Video: its memory, its registers and the state record
 * built from both. video_reset has to run first, once adapter, mem and mem_size are set, because
 * it sizes the seen copy that build_record compares against. The text routines take their
 * addresses from cell, which works from the display start registers and the column count, so
 * drawing follows whatever set_field last put there. Drawing and poke change memory without
 * marking anything; build_record finds the changes by comparing and then brings seen up to date.
 */
#include "video.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "le_bytes.h"

namespace {

struct AdapterInfo {
    const char* name;
    int code;
    size_t segment;
    size_t record;
    int dirty_bits;  // how many flag bits count as dirty
};
// info falls back on index 3, so the VGA row has to stay fourth when rows are added.
const AdapterInfo kAdapters[] = {
    {"mono", SIM_MONO, 0x1000, 52, 1},    {"cga", SIM_CGA, 0x4000, 52, 4},
    {"ega", SIM_EGA, 0x20000, 120, 16},   {"vga", SIM_VGA, 0x20000, 896, 16},
    {"herc", SIM_HERC, 0x10000, 52, 16},
};

const AdapterInfo& info(int adapter) {
    for (const AdapterInfo& a : kAdapters)
        if (a.code == adapter) return a;
    return kAdapters[3];
}

// Field offsets of the EGA and VGA records.
struct EgaLayout {
    // Byte offsets into the record. The 25 CRTC registers end exactly where the palette starts: 61
    // + 25 = 86 for EGA, 837 + 25 = 862 for VGA.
    size_t seq1, crtc, palette, grx_misc;
};
const EgaLayout kEga = {56, 61, 86, 113};
const EgaLayout kVga = {832, 837, 862, 889};

// Bits 16 and 20 lie above the page bits, which reach bit 15 at most, so the flags share one word
// without clashing.
const uint32_t kCursorChanged = 0x10000;
const uint32_t kVm86Wait = 0x100000;

// The dirty bits of what changed since the last record, by 4 KB page, and
// which pages those are (to copy only them into `seen`).
uint32_t dirty_bits(Video& v, std::vector<size_t>* changed) {
    const AdapterInfo& a = info(v.adapter);
    uint32_t bits = 0;
    for (size_t off = 0; off < v.mem_size; off += 0x1000) {
        // The last page is shorter when the memory is not a multiple of 4 KB; comparing a full
        // page would run past both buffers.
        size_t n = v.mem_size - off < 0x1000 ? v.mem_size - off : 0x1000;
        if (std::memcmp(v.mem + off, v.seen.data() + off, n) == 0) continue;
        changed->push_back(off);
        // Sixteen bits cover up to 32 pages, so pages 16 apart share a bit: offset 0x18000 is page
        // 24 and sets bit 8. A bit the adapter does not have folds into bit 0.
        unsigned bit = static_cast<unsigned>((off >> 12) & 15);
        if (static_cast<int>(bit) >= a.dirty_bits) bit = 0;
        bits |= 1u << bit;
    }
    return bits;
}

void blank_row(Video& v, int row, uint8_t attr) {
    for (int c = 0; c < v.columns; c++) {
        uint8_t* p = cell(v, row, c);
        p[0] = ' ';
        p[1] = attr;
    }
}

}  // namespace

int adapter_code(const std::string& name) {
    for (const AdapterInfo& a : kAdapters)
        if (name == a.name) return a.code;
    return 0;
}

size_t segment_size(int adapter) { return info(adapter).segment; }
size_t record_size(int adapter) { return info(adapter).record; }

// The mode registers are set before the screen is cleared because text_offset reads grx_misc on
// EGA and VGA, and the CRTC is zeroed first so that the text starts at cell 0.
void video_reset(Video& v) {
    std::memset(v.crtc, 0, sizeof v.crtc);
    v.crtc[10] = 0x06;  // cursor start line, cursor on
    v.crtc[11] = 0x07;
    v.columns = 80;
    v.rows = 25;
    switch (v.adapter) {
    case SIM_CGA: v.mode_reg = 0x09; break;  // 80-column text, video on
    // CRTC register 6 holds the number of displayed rows, the same register set_field updates for
    // "rows".
    case SIM_HERC: v.mode_reg = 0x00; v.crtc[6] = 25; break;
    case SIM_MONO: v.crtc[10] = 0x0b; v.crtc[11] = 0x0c; break;
    default: v.seq1 = 0; v.grx_misc = 0x0e; break;  // text at B8000, odd/even
    }
    // Taken before the clearing below, so the blanks written next count as changes in the first
    // record.
    v.seen.assign(v.mem, v.mem + v.mem_size);
    clear_text(v, 0x07);
    set_cursor(v, 0, 0);
}

size_t text_offset(const Video& v) {
    // Bit 2 of the register picks the window: with the segment at A0000, 0x18000 is B8000 and
    // 0x10000 is B0000. The reset value 0x0e has the bit set.
    if (v.adapter == SIM_EGA || v.adapter == SIM_VGA) return (v.grx_misc & 4) ? 0x18000 : 0x10000;
    return 0;
}

// Counted in character cells, not bytes. A start of 80 moves an 80-column screen down by one row,
// which is 160 bytes.
uint16_t display_start(const Video& v) { return static_cast<uint16_t>(v.crtc[12] << 8 | v.crtc[13]); }
uint16_t cursor_address(const Video& v) { return static_cast<uint16_t>(v.crtc[14] << 8 | v.crtc[15]); }

void set_cursor(Video& v, int row, int col) {
    // The cursor registers hold an absolute cell address, so a later change of the display start
    // does not carry the cursor along. With start 0 and 80 columns, row 2, column 5 is 165, stored
    // as 0x00 and 0xa5.
    unsigned a = display_start(v) + static_cast<unsigned>(row * v.columns + col);
    v.crtc[14] = static_cast<uint8_t>(a >> 8);
    v.crtc[15] = static_cast<uint8_t>(a);
}

uint8_t* cell(Video& v, int row, int col) {
    // Addresses wrap inside the adapter's text buffer, as its address
    // counter does (EGA and VGA: the 32 KB text window).
    size_t buffer = (v.adapter == SIM_EGA || v.adapter == SIM_VGA) ? 0x8000 : v.mem_size;
    // The product is taken before the remainder. On VGA with start 0x3ff0, row 0, column 20 is
    // cell 16388, byte 32776, which wraps to byte 8 of the window.
    size_t off = 2 * (display_start(v) + static_cast<size_t>(row * v.columns + col)) % buffer;
    // The second remainder keeps the result inside a segment smaller than the adapter's usual
    // size. mem_size must not be 0 here.
    return v.mem + (text_offset(v) + off) % v.mem_size;
}

// Text runs on into the next row at the right edge and stops after the last row; it does not
// scroll. A string of exactly 80 characters from column 0 fills one 80-column row and touches
// nothing in the next.
void put_text(Video& v, int row, int col, uint8_t attr, const std::string& s) {
    for (char c : s) {
        if (row >= v.rows) break;
        uint8_t* p = cell(v, row, col);
        p[0] = static_cast<uint8_t>(c);
        p[1] = attr;
        if (++col >= v.columns) {
            col = 0;
            row++;
        }
    }
}

void clear_text(Video& v, uint8_t attr) {
    for (int r = 0; r < v.rows; r++)
        for (int c = 0; c < v.columns; c++) {
            uint8_t* p = cell(v, r, c);
            p[0] = ' ';
            p[1] = attr;
        }
}

int draw_sample(Video& v) {
    clear_text(v, 0x07);
    std::string bar = " Rondel DOS session";
    // Padded or cut to the exact row width, so the bar colours the whole row and does not spill
    // into row 1.
    bar.resize(static_cast<size_t>(v.columns), ' ');
    put_text(v, 0, 0, 0x70, bar);
    // Code page 850: double lines C9 CD BB BA C8 BC, single C4 B3, shades B0-B2 DB.
    const int top = 2, left = 2, width = 60, height = 8;
    const uint8_t box = 0x1e, inside = 0x1f;
    std::string h(static_cast<size_t>(width - 2), '\xcd');
    put_text(v, top, left, box, "\xc9" + h + "\xbb");
    // With top 2 and height 8 the sides take rows 3 to 8, between the borders in rows 2 and 9.
    for (int r = top + 1; r < top + height - 1; r++)
        put_text(v, r, left, box, "\xba" + std::string(static_cast<size_t>(width - 2), ' ') + "\xba");
    put_text(v, top + height - 1, left, box, "\xc8" + h + "\xbc");
    // Written over the finished border. The literals are split after some escapes because a hex
    // escape takes in every hex digit that follows: unsplit, the d of "digo" would become part of
    // \xa2.
    put_text(v, top, left + 3, 0x1b, " C\xa2" "digo 850 ");
    put_text(v, top + 1, left + 2, inside, "Caf\x82, se\xa4or, Gr\x94\xe1" "e, \x8fngstr\x94m, gar\x87on");
    put_text(v, top + 2, left + 2, inside, "\x9a" "ber \x80" "a va: na\x8bve ni\xa4o, d\x82j\x85 vu");
    put_text(v, top + 3, left + 2, box, std::string(static_cast<size_t>(width - 4), '\xc4'));
    // The sixteen colours: each background 0-7 with a bright foreground.
    for (int i = 0; i < 16; i++) {
        // Backgrounds run 0-7 twice while the foreground counts down from 15 to 0: i = 3 gives
        // 0x3c and i = 11 gives 0x34. The two colours are never equal, so each digit stays
        // visible.
        uint8_t attr = static_cast<uint8_t>((i & 7) << 4 | (15 - i));
        put_text(v, top + 4, left + 2 + 3 * i, attr, std::string(" ") + "0123456789ABCDEF"[i] + " ");
    }
    put_text(v, top + 5, left + 2, 0x1a, "\xb0\xb0\xb0\xb1\xb1\xb1\xb2\xb2\xb2\xdb\xdb\xdb");
    // Attribute bit 7 is set here, which shows as blinking or as a bright background depending on
    // the display mode.
    put_text(v, top + 5, left + 16, 0x9f, " blinking or bright ");
    put_text(v, top + 5, left + 38, 0x4e, " \xb3 red \xb3 ");
    // The box ends in row 9, so 11 leaves row 10 blank before whatever is written next.
    return top + height + 1;
}

void scroll_text(Video& v, int n, uint8_t attr) {
    int rows = v.rows, cols = v.columns;
    if (n == 0) return;
    int k = n > 0 ? n : -n;
    // Only the count is limited, while n keeps its sign for the direction. Scrolling by the full
    // height or more moves nothing and blanks every row.
    if (k > rows) k = rows;
    size_t row_bytes = static_cast<size_t>(cols) * 2;
    uint8_t* first = cell(v, 0, 0);
    // Holds when the last cell ends where an unwrapped screen would: 80x25 takes 4000 bytes, so
    // the last cell has to start at byte 3998.
    if (cell(v, rows - 1, cols - 1) + 2 == first + rows * row_bytes) {
        // The screen lies in one piece: move its rows at once.
        size_t moved = (rows - k) * row_bytes;
        // Source and target overlap unless at least half the screen scrolls away, hence memmove.
        if (n > 0) std::memmove(first, first + k * row_bytes, moved);
        else std::memmove(first + k * row_bytes, first, moved);
    } else {
        // It wraps at the end of the buffer: row by row through a copy.
        std::vector<uint8_t> copy(rows * row_bytes);
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < cols; c++) std::memcpy(&copy[r * row_bytes + c * 2], cell(v, r, c), 2);
        for (int r = 0; r < rows; r++) {
            int from = r + n;
            // These rows have no source on the old screen; the blanking at the end fills them.
            if (from < 0 || from >= rows) continue;
            for (int c = 0; c < cols; c++) std::memcpy(cell(v, r, c), &copy[from * row_bytes + c * 2], 2);
        }
    }
    // Scrolling up by 2 on 25 rows blanks rows 24 and 23; scrolling down by 2 blanks rows 0 and 1.
    for (int i = 0; i < k; i++) blank_row(v, n > 0 ? rows - 1 - i : i, attr);
}

size_t build_record(Video& v, uint8_t* out) {
    size_t size = record_size(v.adapter);
    // Bytes that no field below fills are sent as zero.
    std::memset(out, 0, size);
    std::vector<size_t> changed;
    uint32_t flags = dirty_bits(v, &changed);
    if (cursor_address(v) != v.seen_cursor) flags |= kCursorChanged;
    if (v.wait) flags |= kVm86Wait;
    // The emulator's display driver repaints after a mode or palette
    // change, even when no byte of video memory moved.
    if (v.repaint) flags |= (1u << info(v.adapter).dirty_bits) - 1;
    v.repaint = false;
    put_le32(out, flags);
    put_le16(out + 24, v.codepage);
    if (v.adapter == SIM_EGA || v.adapter == SIM_VGA) {
        const EgaLayout& l = v.adapter == SIM_EGA ? kEga : kVga;
        out[l.seq1] = v.seq1;
        std::memcpy(out + l.crtc, v.crtc, 25);
        std::memcpy(out + l.palette, v.palette, 18);
        out[l.grx_misc] = v.grx_misc;
    } else {
        // The mode byte goes to offset 26 for CGA but 28 for Hercules; a mono record carries
        // neither mode nor colour.
        if (v.adapter == SIM_CGA) {
            out[26] = v.mode_reg;
            out[28] = v.colsel;
        } else if (v.adapter == SIM_HERC) {
            out[28] = v.mode_reg;
        }
        // Only the first 18 registers fit: 34 + 18 is the whole 52-byte record.
        std::memcpy(out + 34, v.crtc, 18);
    }
    // A read that will come back short or fail delivers nothing: what it
    // would have reported is still news for the next read.
    if (v.short_reads == 0 && v.failed_reads == 0) {
        // Pages that compared equal already match, so copying the changed ones makes seen complete
        // again.
        for (size_t off : changed)
            std::memcpy(v.seen.data() + off, v.mem + off, std::min<size_t>(0x1000, v.mem_size - off));
        v.seen_cursor = cursor_address(v);
    }
    return size;
}

bool set_field(Video& v, const std::string& field, long value) {
    uint8_t b = static_cast<uint8_t>(value);
    if (field == "mode") v.mode_reg = b;
    else if (field == "colsel") v.colsel = b;
    else if (field == "seq1") v.seq1 = b;
    else if (field == "grx_misc") v.grx_misc = b;
    else if (field == "codepage") v.codepage = static_cast<uint16_t>(value);
    else if (field == "start") {
        v.crtc[12] = static_cast<uint8_t>(value >> 8);
        v.crtc[13] = b;
    } else if (field == "cursor_start") v.crtc[10] = b;
    else if (field == "cursor_end") v.crtc[11] = b;
    else if (field == "cursor_addr") {
        v.crtc[14] = static_cast<uint8_t>(value >> 8);
        v.crtc[15] = b;
    } else if (field == "columns") v.columns = value == 40 ? 40 : value == 132 ? 132 : 80;
    else if (field == "rows") {
        // Limited to 1-60, so 0 gives 1 and 99 gives 60, and the register gets the limited value.
        v.rows = value < 1 ? 1 : value > 60 ? 60 : static_cast<int>(value);
        v.crtc[6] = static_cast<uint8_t>(v.rows);
    } else if (field.rfind("crtc", 0) == 0) {
        int i = std::atoi(field.c_str() + 4);
        if (i < 0 || i > 24) return false;
        v.crtc[i] = b;
    } else if (field.rfind("palette", 0) == 0) {
        int i = std::atoi(field.c_str() + 7);
        if (i < 0 || i > 17) return false;
        v.palette[i] = b;
    } else return false;
    // Start, cursor, code page and numbered CRTC writes do not force a repaint. A moved cursor
    // address raises its own flag in build_record.
    if (field == "mode" || field == "colsel" || field == "seq1" || field == "grx_misc" || field == "columns" ||
        field == "rows" || field.rfind("palette", 0) == 0)
        v.repaint = true;
    return true;
}

// Keeps one string per row, empty for a blank one, so an index is a row number. Only spaces are
// trimmed: a zero byte shows as a dot and stays.
std::vector<std::string> text_rows(Video& v) {
    std::vector<std::string> rows;
    for (int r = 0; r < v.rows; r++) {
        std::string s;
        for (int c = 0; c < v.columns; c++) {
            uint8_t ch = cell(v, r, c)[0];
            s += (ch >= 32 && ch < 127) ? static_cast<char>(ch) : '.';
        }
        while (!s.empty() && s.back() == ' ') s.pop_back();
        rows.push_back(s);
    }
    return rows;
}

namespace {

// Where pixel x of scan line y lives in graphics memory, and how many bits
// a pixel has.
struct GfxLayout {
    size_t base;
    int width, height, bits;
    bool herc;
};

void put_pixel(Video& v, const GfxLayout& l, int x, int y, unsigned value) {
    size_t line = l.herc ? (y & 3) * 0x2000u + (y / 4) * 90u : (y & 1) * 0x2000u + (y / 2) * 80u;
    size_t bit = static_cast<size_t>(x) * l.bits;
    uint8_t& b = v.mem[l.base + line + bit / 8];
    // The leftmost pixel sits in the highest bits. At 2 bits, x = 10 starts at bit 20: byte 2,
    // shift 2, mask 0x0c, and the other three pixels of that byte are kept.
    int shift = static_cast<int>(8 - l.bits - bit % 8);
    unsigned mask = ((1u << l.bits) - 1) << shift;
    b = static_cast<uint8_t>((b & ~mask) | ((value << shift) & mask));
}

}  // namespace

bool draw_graphics(Video& v, const std::string& kind, int page) {
    GfxLayout l;
    size_t cga_base = (v.adapter == SIM_EGA || v.adapter == SIM_VGA) ? 0x18000 : 0;
    if (kind == "cga320") l = {cga_base, 320, 200, 2, false};
    else if (kind == "cga640") l = {cga_base, 640, 200, 1, false};
    else if (kind == "herc") l = {page ? 32768u : 0u, 720, 348, 1, true};
    else return false;
    if (l.base + (l.herc ? 32768 : 0x4000) > v.mem_size) return false;
    // Vertical bands of every pixel value, moving one value down every
    // band of lines, and scan line 1 in the last value: a line in the
    // wrong bank or place shows.
    int values = 1 << l.bits;
    // Bands are 80 dots wide for cga320, 64 for cga640 and 72 for herc, and 50 or 87 lines high.
    // In cga320 the pixel at x = 200, y = 60 gets 2 + 1 = 3.
    int bw = l.width / (l.bits == 2 ? 4 : 10), bh = l.height / 4;
    for (int y = 0; y < l.height; y++)
        for (int x = 0; x < l.width; x++)
            put_pixel(v, l, x, y, y == 1 ? values - 1u : static_cast<unsigned>((x / bw + y / bh) % values));
    return true;
}

bool poke(Video& v, size_t offset, const std::vector<uint8_t>& bytes) {
    // The offset is checked first so that the subtraction cannot wrap, and a sum that could
    // overflow is avoided. An empty write at the very end is accepted.
    if (offset > v.mem_size || bytes.size() > v.mem_size - offset) return false;
    std::copy(bytes.begin(), bytes.end(), v.mem + offset);
    return true;
}
