// The simulated video adapter: its memory (the shared segment valo
// attaches), its registers, and the state record built from both at the
// moment valo reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum SimAdapter { SIM_MONO = 1, SIM_CGA = 2, SIM_EGA = 3, SIM_VGA = 4, SIM_HERC = 5 };

struct Video {
    int adapter = SIM_VGA;
    uint8_t* mem = nullptr;     // the attached segment
    size_t mem_size = 0;
    std::vector<uint8_t> seen;  // memory as of the last record read
    uint8_t crtc[25] = {};
    uint8_t mode_reg = 0;       // CGA mode control, Hercules mode
    uint8_t colsel = 0;
    uint8_t seq1 = 0;           // EGA/VGA sequencer clocking mode
    uint8_t grx_misc = 0;       // EGA/VGA graphics controller GR6
    uint8_t palette[18] = {};
    uint16_t codepage = 850;
    uint16_t seen_cursor = 0xffff;
    bool wait = false;          // next record carries VM86WAIT
    bool repaint = false;       // a display register changed: next record marks every page
    int short_reads = 0;        // that many next reads come back short
    int failed_reads = 0;       // that many next reads fail
    int columns = 80, rows = 25;
};

int adapter_code(const std::string& name);  // 0 for an unknown name
size_t segment_size(int adapter);
size_t record_size(int adapter);
void video_reset(Video& v);          // 80x25 text, cursor at 0,0
size_t text_offset(const Video& v);  // where the text buffer starts in the segment
uint16_t display_start(const Video& v);
uint16_t cursor_address(const Video& v);
void set_cursor(Video& v, int row, int col);
// The cell (row, col) of the visible text, within the segment.
uint8_t* cell(Video& v, int row, int col);
void put_text(Video& v, int row, int col, uint8_t attr, const std::string& s);
void clear_text(Video& v, uint8_t attr);
void scroll_text(Video& v, int n, uint8_t attr);  // n > 0 up, n < 0 down
// Clears the screen and draws what a DOS screen is made of: a title bar, a
// double-lined box of text with accented code-page 850 letters, the
// sixteen colours and the line and shade characters. Returns the first
// row below it.
int draw_sample(Video& v);
// Builds the state record into out (record_size bytes) and makes the
// current memory and cursor the "seen" state, unless the read is to come
// back short or fail. Returns the bytes to send.
size_t build_record(Video& v, uint8_t* out);
// `set FIELD VALUE` from the command line: false for an unknown field.
bool set_field(Video& v, const std::string& field, long value);
// The visible text as rows of characters, for `screen`.
std::vector<std::string> text_rows(Video& v);
// Draws a test pattern into graphics memory: kind cga320, cga640 or herc
// (page 0 or 1). Pixel (x, y) has value (x / band width + y / band
// height) modulo the number of values, with four bands of lines and four
// (320-dot) or ten (others) bands of columns; scan line 1 has the highest
// value throughout. False for an unknown kind or a segment too small.
bool draw_graphics(Video& v, const std::string& kind, int page);
// Writes bytes at an offset of the segment: false when they do not fit.
bool poke(Video& v, size_t offset, const std::vector<uint8_t>& bytes);
