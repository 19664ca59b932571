// PC scancodes (set 1) of each key number, as an AT keyboard sends them.
#pragma once

// saved_ss bits: the DOS side's shift and lock state.
enum : unsigned {
    SS_LSHIFT = 0x001,
    SS_RSHIFT = 0x002,
    SS_LCTRL = 0x004,
    SS_RCTRL = 0x008,
    SS_LALT = 0x010,
    SS_RALT = 0x020,
    SS_NUMLOCK = 0x040,
    SS_CAPSLOCK = 0x080,
    SS_SCROLLLOCK = 0x100,
};

// Key numbers of the shift and lock keys, which the key handler tracks.
enum KeyNumber : int {
    KN_CAPSLOCK = 30,
    KN_LSHIFT = 44,
    KN_RSHIFT = 57,
    KN_LCTRL = 58,
    KN_LALT = 60,
    KN_RALT = 62,
    KN_RCTRL = 64,
    KN_NUMLOCK = 90,
    KN_SCROLLLOCK = 125,
};

// Longest sequence emit writes (Pause: six bytes), with its NUL.
constexpr int kMaxScanSeq = 8;

// Writes the NUL-ended make (make = 1) or break (0) sequence of key number
// kn in shift state ss into buf; returns 0 when the key sends nothing.
int emit(int kn, int make, unsigned ss, unsigned char* buf);
