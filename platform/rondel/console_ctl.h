// The console's and its virtual terminals' controls and records, in this
// layer's own numbering and layout: the machine has no such console, so both
// valo and the simulated console agree on these and on nothing else. The
// terminal settings controls carry a prefix because the system's ioctl
// header defines their plain names with other numbers.
#pragma once

#include <cstddef>

enum : unsigned {
    KDDISPTYPE = 0x4B01,   // one 32-bit word: 1 MONO, 2 HERCULES, 3 CGA, 4 EGA, 5 VGA
    KDSKBMODE = 0x4B06,    // argument: 0 raw scancodes, 1 translated
    KDSETMODE = 0x4B0A,    // argument: 0 text, 1 graphics
    KDGETLED = 0x4B31,     // one 32-bit word, the lock LEDs
    KDSETLED = 0x4B32,     // argument: the lock LEDs
    KDCONTYPE = 0x4B3E,    // the result is the console type
    MULT_CON_INIT = 0x4D23,  // four 32-bit words: id1, id2, then mc_id and mc_data back
    CON_TCGETA = 0x5401,   // a termio record from the terminal
    CON_TCSETAW = 0x5407,  // a termio record to the terminal, after output drains
    VT_OPENQRY = 0x5600,   // one 32-bit word: a free terminal's number, -1 for none
    VT_GETMODE = 0x5601,   // a vt_mode record from the terminal
    VT_SETMODE = 0x5602,   // a vt_mode record to the terminal
    VT_GETSTATE = 0x5603,  // a vt_stat record from the console
    VT_RELDISP = 0x5605,   // argument: 0 refuse, 1 allow the release, 2 acknowledge acquisition
    VT_ACTIVATE = 0x5606,  // argument: the terminal to switch to
    VT_WAITACTIVE = 0x5607,
    KDDISPINFO = 0x77730001,  // two 32-bit words: display type, monitor type
};

// The console's lock-LED bits (KDGETLED, KDSETLED); DOS numbers its own
// lock states otherwise.
constexpr unsigned CON_LED_SCR = 1, CON_LED_NUM = 2, CON_LED_CAP = 4;

// vt_mode record, little-endian: mode byte (0 automatic, 1 process-
// controlled), waitv byte, then 16-bit release, acquire and forced-release
// signals.
constexpr size_t kVtModeSize = 8;
constexpr unsigned VT_AUTO = 0, VT_PROCESS = 1;
// vt_stat record: 16-bit active terminal, signal, and a bit per open terminal.
constexpr size_t kVtStatSize = 6;
// termio record: 16-bit input, output, control and local flags, the line
// discipline byte and eight control characters.
constexpr size_t kTermioSize = 17;
constexpr size_t kTermioCc = 9;
// VMIN and VTIME index the control characters, which follow the line byte.
constexpr size_t kTermioCcOffset = 9;
constexpr unsigned VMIN_INDEX = 4, VTIME_INDEX = 5;
