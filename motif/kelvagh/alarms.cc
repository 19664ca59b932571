/*
 * Turns the text of an alarm file into what the face needs next: the nearest alarm, how long to
 * wait, and the banner to scroll. next_alarm hands each line to parse_alarm_line and keeps the
 * earliest result, whose delay schedule_for turns into a wait for the alarm or for a reread. For a
 * sounding alarm, banner_unit and build_banner make the repeated text and scroll_step moves
 * through it one character per call. No state is kept here: the caller passes the time and holds
 * the scroll position.
 */
#include "alarms.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <sstream>

namespace kv {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// A decimal number that saturates instead of overflowing.
long number(const std::string& s, size_t& i) {
    long v = 0;
    while (i < s.size() && isdigit(static_cast<unsigned char>(s[i]))) {
        v = std::min(v * 10 + (s[i] - '0'), 100000L);
        i++;
    }
    return v;
}

// The first letter decides, and the second only separates Sa from Su and Th from Tu. The result
// counts from Sunday as 0, like tm_wday, and -1 means every day.
int day_of(const std::string& f) {
    size_t i = 0;
    while (i < f.size() && blank(f[i])) i++;
    if (i == f.size()) return -1;
    char c = static_cast<char>(toupper(static_cast<unsigned char>(f[i])));
    char n = i + 1 < f.size() ? static_cast<char>(toupper(static_cast<unsigned char>(f[i + 1]))) : 0;
    switch (c) {
        case 'F': return 5;
        case 'M': return 1;
        case 'S': return n == 'A' ? 6 : 0;
        case 'T': return n == 'H' ? 4 : 2;
        case 'W': return 3;
        default: return -1;
    }
}

}  // namespace

bool parse_alarm_line(const std::string& line, AlarmLine* out) {
    if (!line.empty() && line[0] == '#') return false;
    size_t colon = line.find(':'), tab = line.find('\t');
    // A line needs a colon and a later tab. A rejected line leaves *out untouched.
    if (colon == std::string::npos || tab == std::string::npos || tab < colon) return false;
    AlarmLine a;
    std::string f1 = line.substr(0, colon);
    a.day = day_of(f1);
    size_t i = f1.find_first_of("0123456789");
    long hour = i == std::string::npos ? 0 : number(f1, i);

    std::string f2 = line.substr(colon + 1, tab - colon - 1);
    i = 0;
    while (i < f2.size() && blank(f2[i])) i++;
    bool neg = i < f2.size() && f2[i] == '-';
    if (i < f2.size() && (f2[i] == '-' || f2[i] == '+')) i++;
    long minute = number(f2, i);
    if (neg) minute = -minute;
    while (i < f2.size() && blank(f2[i])) i++;
    bool pm = i < f2.size() && (f2[i] == 'p' || f2[i] == 'P');

    a.minute = static_cast<int>(std::clamp(minute, 0L, 59L));
    // With p, 7 becomes 19 and 12 stays 12. Without it, 12 becomes 0. Hours above 12 are taken as
    // 24-hour time and capped at 23.
    if (hour < 12) hour += pm ? 12 : 0;
    else if (hour == 12) hour = pm ? 12 : 0;
    a.hour = static_cast<int>(std::min(hour, 23L));

    size_t m = tab + 1;
    while (m < line.size() && blank(line[m])) m++;
    size_t end = line.find('\n', m);
    if (end == std::string::npos) end = line.size();
    while (end > m && blank(line[end - 1])) end--;
    a.message = line.substr(m, end - m);
    *out = a;
    return true;
}

NextAlarm next_alarm(const std::string& text, time_t now, const std::tm& lt) {
    std::istringstream in(text);
    return next_alarm(in, now, lt);
}

NextAlarm next_alarm(std::istream& in, time_t now, const std::tm& lt) {
    NextAlarm best;
    time_t midnight = now - lt.tm_hour * 3600 - lt.tm_min * 60 - lt.tm_sec;
    std::string line;
    AlarmLine a;
    while (std::getline(in, line)) {
        if (!parse_alarm_line(line, &a)) continue;
        time_t t = midnight + a.hour * 3600 + a.minute * 60;
        if (a.day >= 0) {
            int d = a.day, w = lt.tm_wday;
            // A weekday gone by, or today at a past time, moves to next week. On Wednesday (3), a
            // Monday alarm (1) becomes 8, five days ahead.
            if (d < w || (d == w && t < now)) d += 7;
            t += static_cast<time_t>(d - w) * 86400;
        } else if (t < now) {
            t += 86400;
        }
        // At equal times the earlier line in the file wins.
        if (best.found && t >= best.when) continue;
        best.found = true;
        best.when = t;
        best.message = a.message;
    }
    if (best.found) best.delay = static_cast<long>(best.when - now);
    return best;
}

Schedule schedule_for(long delay) {
    // The limit is above the 300-second reread, so a delay of 361 still leaves 61 seconds after
    // it.
    if (delay <= 360) return {true, std::max(delay, 0L)};
    return {false, 300};
}

std::string banner_unit(const std::string& message) {
    return (message.empty() ? std::string("alarm") : message) + " ... ";
}

Banner build_banner(const std::string& unit, int unit_width, int available_width) {
    Banner b;
    b.unit_len = static_cast<int>(unit.size());
    if (unit_width < 1) unit_width = 1;
    b.text = unit;
    long covered = 0;
    do {
        b.text += unit;
        covered += unit_width;
    } while (available_width - covered > 0 && b.text.size() < static_cast<size_t>(kBannerMax));
    if (b.text.size() > static_cast<size_t>(kBannerMax)) b.text.resize(kBannerMax);
    return b;
}

ScrollDraw scroll_step(int& pos, const Banner& b, int text_start, int widest) {
    pos++;
    if (pos < 0) return {0, text_start - widest * pos};
    // Going back by one whole unit shows the same text, so the loop has no visible jump.
    if (b.unit_len > 0 && pos >= b.unit_len) pos -= b.unit_len;
    int first = std::min(pos, static_cast<int>(b.text.size()));
    return {first, text_start};
}

}  // namespace kv

namespace kv {

std::vector<std::string> editor_argv(const char* editor, const std::string& path) {
    std::string e = editor ? editor : "vi";
    // Started directly, while other editors run inside an xterm. A null or empty name means vi.
    if (e == "emacs") return {"emacs", path};
    if (e.empty()) e = "vi";
    return {"xterm", "-e", e, path};
}

}  // namespace kv
