// tamble's screen, keys and commands on one open file (curses).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "text.h"

namespace tamble {

struct Editor {
    int fd = -1;
    std::string name;  // cut to 199 characters
    uint64_t size = 0;
    bool writable = false;
    uint64_t page_off = 0;  // a multiple of 256
    uint8_t page[kPageSize] = {}, orig[kPageSize] = {};
    int len = 0;
    int cursor = 0;
    bool ascii_side = false;
    bool changed = false;
    std::string prev_ascii, prev_hex;
    FILE* print = nullptr;
};

// Set from the SIGTERM handler; the key reads return and see it.
extern volatile int terminate_requested;

// Runs the main loop until done; never returns.
[[noreturn]] void run_editor(Editor* e);

// Closes the print file and gives the terminal back as it was.
void restore_terminal(Editor* e);
// Restores the terminal and exits.
[[noreturn]] void finish(Editor* e, int status);
// Restores the terminal, then reports errno through perror and exits 1.
[[noreturn]] void fatal(Editor* e, const char* what);

}  // namespace tamble
