// The three settings and their ".clockrc" line.
#pragma once

#include <string>

struct Settings {
    int face = 1;  // 0 digital, 1 analog
    int seconds = 0;
    int date = 0;
};

// Reads up to three decimal numbers; a missing, unreadable or out-of-range
// number leaves that setting (and, when unreadable, the rest) at its default.
Settings parse_clockrc(const std::string& text);
std::string format_clockrc(const Settings& s);
