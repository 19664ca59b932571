// The alarm file and the alarm schedule as data: lines in, the next alarm
// and what the interval timer should do out. No X header.
#pragma once

#include <ctime>
#include <istream>
#include <string>
#include <vector>

namespace kv {

// One used line of the alarm file. day: 0 Sunday..6 Saturday, -1 daily.
struct AlarmLine {
    int day = -1;
    int hour = 0, minute = 0;
    std::string message;  // may be empty ("alarm" when shown)
};
// False for comments and lines without a ":" followed later by a TAB.
bool parse_alarm_line(const std::string& line, AlarmLine* out);

struct NextAlarm {
    bool found = false;
    time_t when = 0;
    long delay = 0;  // seconds from now
    std::string message;
};
// The earliest alarm of the file's text at `now`, whose local time is `lt`;
// the first line wins among equal times.
NextAlarm next_alarm(std::istream& lines, time_t now, const std::tm& lt);
NextAlarm next_alarm(const std::string& text, time_t now, const std::tm& lt);

// What the timer does next: sound after `seconds`, or re-read after 300.
struct Schedule {
    bool sound = false;
    long seconds = 0;
};
Schedule schedule_for(long delay);

// The scrolling banner: copies of message + " ... " covering the width
// and one more, at most 1023 characters.
struct Banner {
    std::string text;
    int unit_len = 0;  // characters in one copy
};
const int kBannerMax = 1023;
std::string banner_unit(const std::string& message);
Banner build_banner(const std::string& unit, int unit_width, int available_width);

// One 250 ms step: `pos` moves on; returns where to draw from.
struct ScrollDraw {
    int first = 0;  // index into the banner text
    int x = 0;
};
ScrollDraw scroll_step(int& pos, const Banner& b, int text_start, int widest);

}  // namespace kv

namespace kv {

// How the alarm file is edited: vi or $EDITOR inside an xterm, or emacs
// on its own; the path is always one argument of its own.
std::vector<std::string> editor_argv(const char* editor, const std::string& path);

}  // namespace kv
