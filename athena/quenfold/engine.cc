/*
 * Computes what the clock shows and where, without calling X: the strings for figures and date,
 * the alarm and bell decisions, the tick delays and the geometry. layout derives the positions
 * from the window size and has segment_polygons fill in the shapes; segment_mask picks among those
 * shapes by bit, and pressed_figure and figure_frame work from the same Layout. The one state kept
 * between calls is the stipple table.
 */
#include "engine.h"

#include <cmath>
#include <cstdio>

namespace qf {

namespace {

// Bit s of an entry lights polygon s of segment_polygons, so the two orders must change together.
const int kFigures[10] = {0x7D, 0x60, 0x37, 0x67, 0x6A, 0x4F, 0x5E, 0x61, 0x7F, 0x6B};

const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
const char* const kDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                              "Thursday", "Friday", "Saturday"};

int trunc_int(double v) { return static_cast<int>(v); }

// Stipples as rows of two bytes; the denser three are the inverses of the
// sparser three, built on first use.
struct Stipples {
    unsigned char rows[8][32];
    Stipples() {
        const unsigned char p1[4] = {0x80, 0x80, 0x08, 0x08};
        const unsigned char p2[4] = {0x88, 0x88, 0x22, 0x22};
        const unsigned char p3[16] = {0xA2, 0xA2, 0x15, 0x15, 0xA8, 0xA8, 0x45, 0x45,
                                      0x2A, 0x2A, 0x51, 0x51, 0x8A, 0x8A, 0x54, 0x54};
        const unsigned char p4[4] = {0x55, 0x55, 0xAA, 0xAA};
        for (int i = 0; i < 32; ++i) {
            rows[1][i] = p1[i % 4];
            rows[2][i] = p2[i % 4];
            rows[3][i] = p3[i % 16];
            rows[4][i] = p4[i % 4];
        }
        // Levels 5, 6 and 7 invert 3, 2 and 1, so levels n and 8 - n complement each other pixel
        // for pixel.
        for (int n = 5; n <= 7; ++n)
            for (int i = 0; i < 32; ++i) rows[n][i] = static_cast<unsigned char>(~rows[8 - n][i]);
    }
};

}  // namespace

int segment_mask(char c, bool tails) {
    if (c < '0' || c > '9') return 0;
    int m = kFigures[c - '0'];
    if (tails && c == '6') m |= 1 << 0;
    if (tails && c == '9') m |= 1 << 2;
    return m;
}

// In 12-hour form 0:05 gives "1205" and 13:05 gives "0105"; the leading zero stays in the string
// and is left to hidden_zero.
std::string four_chars(int hour, int minute, bool military) {
    if (!military) {
        if (hour == 0) hour = 12;
        if (hour > 12) hour -= 12;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%02d", hour % 100, minute % 100);
    return buf;
}

bool hidden_zero(const std::string& chars, int i, bool military) {
    return !military && i == 0 && !chars.empty() && chars[0] == '0';
}

bool colon_shown(bool seconds, int second) { return !seconds || second % 2 == 1; }

Chime chime(const ChimeSettings& s, int hour, int minute, int second, bool new_minute) {
    Chime c;
    // Holds for seconds 0 to 4 of the alarm minute. Being tested first, it replaces the half-hour
    // bell when both fall together.
    if (s.alarm && hour == s.alarm_hour && minute == s.alarm_minute && second <= 4) {
        c.bells = 2;
        c.flashing = true;
    } else if (s.bell && (minute == 0 || minute == 30) && (s.seconds ? second == 0 : new_minute)) {
        c.bells = minute == 0 ? 2 : 1;
    }
    return c;
}

// At second 42 and 250 ms the wait is 750 ms to the next second or 17750 ms to the next minute.
long next_tick_ms(int second, int millisecond, bool each_second) {
    if (each_second) return 1000 - millisecond;
    return 60000 - (second * 1000L + millisecond);
}

std::string format_date(const std::string& format, const ClockTime& t) {
    std::string out;
    char buf[32];
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        // A lone % at the end is dropped, as is an unknown letter together with its %.
        if (++i == format.size()) break;
        switch (format[i]) {
        case '%': out += '%'; break;
        case 'M': out += kMonths[t.month % 12]; break;
        case 'm': out.append(kMonths[t.month % 12], 3); break;
        case 'W': out += kDays[t.wday % 7]; break;
        case 'w': out.append(kDays[t.wday % 7], 3); break;
        case 'd':
            std::snprintf(buf, sizeof buf, "%d", t.mday);
            out += buf;
            break;
        case 'y':
            std::snprintf(buf, sizeof buf, "%02d", t.year % 100);
            out += buf;
            break;
        case 'Y':
            std::snprintf(buf, sizeof buf, "%d", t.year);
            out += buf;
            break;
        default: break;
        }
    }
    return out;
}

bool parse_alarm_time(const char* text, int* hour, int* minute) {
    int h, m;
    // "7:5" is read as 7 and 5, "24:00" fails the range test, and text after the minutes is
    // ignored. The outputs are written only on success.
    if (!text || std::sscanf(text, "%2d:%2d", &h, &m) != 2) return false;
    if (h < 0 || h > 23 || m < 0 || m > 59) return false;
    *hour = h;
    *minute = m;
    return true;
}

// Minute figures wrap without a carry: 59 stepped up in its last figure is 50. Adding the range
// before % keeps the result from going negative when delta is -1.
void step_alarm_figure(int* hour, int* minute, int figure, int delta) {
    int tens = *hour / 10, units = *hour % 10;
    switch (figure) {
    case 0:
        if (*hour > 13 && tens == 1) tens = 2;
        // Skip tens that would make no hour (25 from 05 going down).
        do tens = (tens + delta + 3) % 3;
        while (tens * 10 + units > 23);
        *hour = tens * 10 + units;
        break;
    case 1: {
        // Keeps the hour below 24: 23 stepped up becomes 20.
        int range = *hour > 19 ? 4 : 10;
        *hour = tens * 10 + (units + delta + range) % range;
        break;
    }
    case 2: *minute = ((*minute / 10 + delta + 6) % 6) * 10 + *minute % 10; break;
    case 3: *minute = *minute / 10 * 10 + (*minute % 10 + delta + 10) % 10; break;
    default: break;
    }
}

// With w 48, h 70 and both scales 1, the top segment has corners (2,0), (46,0), (40,6) and (8,6),
// which leaves a gap to the side segments.
void segment_polygons(int w, int h, double sx, double sy, std::vector<Point> out[kSegments]) {
    auto t = trunc_int;
    int h2 = h / 2;
    out[0] = {{2, 0}, {w - 2, 0}, {t(w - (6 * sx + 2)), t(6 * sy)}, {t(6 * sx + 2), t(6 * sy)}};
    out[1] = {{2, h2 - 1},           {t(6 * sx), t(h2 - 3 * sy)}, {t(w - 6 * sx), t(h2 - 3 * sy)},
              {w - 2, h2 - 1},       {t(w - 6 * sx), t(h2 + 3 * sy)},
              {t(6 * sx), t(h2 + 3 * sy)}};
    out[2] = {{2, h}, {w - 2, h}, {t(w - 6 * sx), t(h - 6 * sy)}, {t(6 * sx), t(h - 6 * sy)}};
    out[3] = {{0, 2}, {0, h2 - 2}, {t(6 * sx), t(h2 - 5 * sy)}, {t(6 * sx), t(8 * sy)}};
    out[4] = {{0, h2}, {0, h}, {t(6 * sx), t(h - 8 * sy)}, {t(6 * sx), t(h2 + 5 * sy)}};
    out[5] = {{w, 2}, {w, h2 - 2}, {t(w - 6 * sx), t(h2 - 5 * sy)}, {t(w - 6 * sx), t(8 * sy)}};
    out[6] = {{w, h2}, {w, h}, {t(w - 6 * sx), t(h - 8 * sy)}, {t(w - 6 * sx), t(h2 + 5 * sy)}};
}

Layout layout(int width, int height, int strip, bool seconds, bool military) {
    Layout l;
    l.width = width;
    l.height = height;
    l.strip = strip;
    l.sx = width / 256.0;
    l.sy = height / 80.0;
    int usable = height - strip;
    l.fig_w = (seconds ? width / 4 : width / 3) - trunc_int(25 * l.sx);
    if (military) l.fig_w -= l.fig_w / 5;
    l.fig_h = usable - trunc_int(10 * l.sy);
    int w = l.fig_w, h = l.fig_h;
    // In 12-hour form the first figure is a 1 or hidden, so all four move left by three quarters
    // of a figure. At 256 by 80 without seconds a figure is 60 wide and they start at -40, 25, 120
    // and 185.
    double off = military ? 0 : -0.75 * w;
    for (int i = 0; i < 4; ++i)
        l.fig_x[i] = i * w + trunc_int(off + l.sx * (5 * (i + 1) + (i >= 2 ? 30 : 0)));
    l.fig_y = trunc_int(5 * l.sy);
    l.colon_x = 2 * w + trunc_int(10 * l.sx + off);
    l.colon_w = trunc_int(30 * l.sx);
    l.circle_d = w / 7;
    l.circle_x = trunc_int(15 * l.sx);
    l.circle_y[0] = h / 3;
    l.circle_y[1] = 2 * h / 3;
    segment_polygons(w, h, l.sx, l.sy, l.seg);
    if (seconds) {
        l.small_w = w / 2;
        l.small_h = h / 2;
        l.small_x[0] = width - 2 * (w / 2 + trunc_int(5 * l.sx));
        l.small_x[1] = width - w / 2 - trunc_int(5 * l.sx);
        // Half-size figures get half-thick segments: at full thickness the
        // segments of a 16-pixel figure run into one another.
        segment_polygons(l.small_w, l.small_h, l.sx / 2, l.sy / 2, l.small_seg);
    }
    return l;
}

// Only right edges are compared, so a press on the colon counts as figure 2. The sums leave out
// the 12-hour shift and so fit the 24-hour layout, which alarm setting uses.
int pressed_figure(const Layout& l, int x) {
    for (int i = 0; i < 4; ++i) {
        int right = (i + 1) * l.fig_w + trunc_int(l.sx * (5 * (i + 1) + (i >= 2 ? 30 : 0))) -
                    trunc_int(2.5 * l.sx);
        if (x < right) return i;
    }
    return -1;
}

Rect figure_frame(const Layout& l, int i) {
    Rect r;
    r.x = trunc_int(2.5 * l.sx + i * (5 * l.sx + l.fig_w) + (i >= 2 ? 30 * l.sx : 0));
    r.y = trunc_int(2.5 * l.sy);
    r.width = trunc_int(5 * l.sx) + l.fig_w;
    r.height = trunc_int(5 * l.sy) + l.fig_h;
    return r;
}

int scroll_distance(const Layout& l) {
    return trunc_int(l.height - 10 * l.sy + 1) - l.strip;
}

int scroll_step(int distance) { return distance / 30 > 1 ? distance / 30 : 1; }

// The rows are static: they last as long as the program and must not be freed.
const unsigned char* fade_stipple(int n) {
    static const Stipples s;
    if (n < 1 || n > 7) return nullptr;
    return s.rows[n];
}

}  // namespace qf
