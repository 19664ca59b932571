// What the simulated keyboard and mouse devices receive: scancodes (set 1)
// and mouse packets, the DOS lock state the scancodes imply, and the tiny
// DOS prompt of --echo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "video.h"

struct Keyboard {
    std::vector<uint8_t> received;   // scancodes since the last `keys`
    std::vector<uint8_t> packets;    // mouse packet bytes since the last `mouse`
    bool shift = false, ctrl = false, alt = false;
    bool caps = false, num = false, scroll = false;
    bool extended = false;           // the last byte was the 0xE0 prefix
    int pause_left = 0;              // bytes of an E1 (Pause) sequence still to come
    bool lshift = false, rshift = false;
    // DOS keeps the left and right Ctrl and Alt apart (E0 marks the right).
    bool lctrl = false, rctrl = false, lalt = false, ralt = false;
};

// The DOS lock-LED state as the keyboard device reports it: 1 Caps Lock,
// 2 Num Lock, 4 Scroll Lock.
int dos_leds(const Keyboard& k);

// Feeds scancodes; with `echo`, typed characters appear at the prompt.
// Returns true when video memory changed.
bool kbd_receive(Keyboard& k, const uint8_t* codes, size_t n, Video* echo);

// The ASCII character of a make code in the given state, 0 for none.
char scancode_char(const Keyboard& k, uint8_t code);

extern const char kPrompt[];
// Clears the screen and shows the first prompt.
void echo_start(Video& v);
// Moves the prompt to row `row`, below what the screen shows.
void echo_prompt_at(Video& v, int row);
