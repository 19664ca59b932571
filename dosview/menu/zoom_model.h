// The records the zoom sends to the console and the emulator's drivers,
// built from plain values so that tests check their bytes without X or a
// console.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rondel.h"

// The console termio record's flag bits, in its own classic numbering.
enum : unsigned {
    TIO_IGNPAR = 0x0004, TIO_INPCK = 0x0010, TIO_ISTRIP = 0x0020, TIO_INLCR = 0x0040,
    TIO_IGNCR = 0x0080, TIO_ICRNL = 0x0100, TIO_IUCLC = 0x0200, TIO_IXANY = 0x0800,
    TIO_IXOFF = 0x1000,
    TIO_OPOST = 0x0001,
    TIO_CSIZE = 0x0030, TIO_CS8 = 0x0030, TIO_PARENB = 0x0100,
    TIO_ISIG = 0x0001, TIO_ICANON = 0x0002, TIO_XCASE = 0x0004, TIO_ECHO = 0x0008,
    TIO_ECHOE = 0x0010, TIO_ECHOK = 0x0020, TIO_ECHONL = 0x0040,
};
// Byte offsets in the record: four 16-bit flag words, the line byte, then
// the control characters.
enum : size_t { TIO_IFLAG = 0, TIO_OFLAG = 2, TIO_CFLAG = 4, TIO_LFLAG = 6, TIO_CC = kTermioCcOffset };

// The terminal settings for raw keyboard input: 8 bits, no parity, no input
// or output processing, no echo or signals, reads of one byte; every other
// bit as the console had it.
void termio_make_raw(uint8_t rec[kTermioSize]);

// The lock LEDs in DOS's layout (the keyboard device's LED query); the
// console's (KDGETLED/KDSETLED) is CON_LED_*.
enum : int { DOS_LED_CAPS = 1, DOS_LED_NUM = 2, DOS_LED_SCROLL = 4 };
int dos_leds_to_console(int dos);
int console_leds_to_dos(int con);

// The SETZOOM payload: the hot key's modifiers (X Shift 1, Control 4,
// Mod1 8) as DOS shift-state bits, then the key's PC scancode.
constexpr size_t kSetZoomSize = 2;
void setzoom_payload(unsigned seq_state, unsigned char scancode, uint8_t out[kSetZoomSize]);

// What init_vt_info learns of the zoom terminal.
struct VtInfo {
    int num = 0;
    int contype = 0;
    uint32_t mc_id = 0, mc_data = 0;
};

constexpr size_t kDisplayRecordSize = 20, kKeyboardRecordSize = 32, kPpiDescriptorSize = 12;
constexpr uint32_t kPpiKindKeyboard = 0x20002;

// The display console record; the display information query's two words
// give the display and monitor types, a VGA shown as EGA when use_ega.
// *disptype and *montype get the values written.
void fill_display_record(uint8_t rec[kDisplayRecordSize], const VtInfo& vt, uint32_t disp_word,
                         uint32_t mon_word, bool use_ega, int* disptype, int* montype);
// The keyboard console record with its constant fields.
void fill_keyboard_record(uint8_t rec[kKeyboardRecordSize], const VtInfo& vt);
// A SETPPIFUNC request followed by its console record (none for the
// mouse); returns its length.
size_t build_ppi_request(uint8_t out[kPpiRequestMax], int v86pid, uint32_t kind, const uint8_t* record,
                         size_t record_len, const uint8_t descriptor[kPpiDescriptorSize]);

// A vt_mode record.
void vt_mode_record(uint8_t out[kVtModeSize], unsigned mode, unsigned waitv, unsigned relsig,
                    unsigned acqsig, unsigned frsig);

// The display kind's letter for the display information query's first
// word: m, h, c, e, v (e for a VGA when use_ega) or t.
char display_kind_letter(uint32_t first_word, bool use_ega);
