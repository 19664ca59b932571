// The clock's decisions and geometry, free of X: which four characters and
// colon to show, when to ring, when the next tick falls, the date line, the
// alarm-setting arithmetic, and where every figure and segment lies for a
// widget of a given size. The widget only draws what these return.
#pragma once

#include <string>
#include <vector>

namespace qf {

// Segment bits: 0 top, 1 middle, 2 bottom, 3 upper left, 4 lower left,
// 5 upper right, 6 lower right.
enum { kSegments = 7 };
// The lit segments of figure c ('0'..'9'); any other character lights none.
int segment_mask(char c, bool tails);

// The clock's local time, as the widget reads it.
struct ClockTime {
    int hour = 0, minute = 0, second = 0;
    int mday = 1, month = 0, year = 1970;  // month 0..11, year in full
    int wday = 0, yday = 0;                // wday 0 Sunday
};

// The four figure characters: 24-hour "%02d%02d", or on a 12-hour dial
// (0 becomes 12, 13-23 lose 12). Alarm-setting mode passes military.
std::string four_chars(int hour, int minute, bool military);
// Whether figure i of `chars` is a leading zero the 12-hour display hides.
bool hidden_zero(const std::string& chars, int i, bool military);
bool colon_shown(bool seconds, int second);

struct ChimeSettings {
    bool alarm = false, bell = false, seconds = false;
    int alarm_hour = 0, alarm_minute = 0;
};
struct Chime {
    int bells = 0;          // rung at volume 50
    bool flashing = false;  // the alarm's minute: invert and tick each second
};
// What a tick at this time rings. new_minute: no earlier tick fell in this
// minute (without seconds the half-hour bell rings on that tick only, so
// the ticks of an alarm's flash do not ring it again).
Chime chime(const ChimeSettings& s, int hour, int minute, int second, bool new_minute);

// Milliseconds from (second, millisecond) of the current minute to the next
// full second (`each_second`) or the next full minute. Ticks computed from
// the clock land on the boundary whatever the last tick's delay was.
long next_tick_ms(int second, int millisecond, bool each_second);

// The date line of `format`: %% %M %m %W %w %d %y %Y; any other character
// after % gives nothing.
std::string format_date(const std::string& format, const ClockTime& t);

// "%2d:%2d" with hour <= 23 and minute <= 59; false leaves h and m alone.
bool parse_alarm_time(const char* text, int* hour, int* minute);
// Figure `figure` (0 tens of hours .. 3 units of minutes) of the alarm time
// stepped by delta (+1 or -1), wrapping within its range.
void step_alarm_figure(int* hour, int* minute, int figure, int delta);

struct Point {
    int x, y;
};
// Geometry of a widget of width x height. strip: the date strip height
// (font ascent + descent) when it is reserved, else 0.
struct Layout {
    double sx = 1, sy = 1;
    int width = 0, height = 0, strip = 0;
    int fig_w = 0, fig_h = 0;  // large figures
    int fig_x[4] = {0, 0, 0, 0}, fig_y = 0;
    int colon_x = 0, colon_w = 0;
    int circle_d = 0, circle_x = 0, circle_y[2] = {0, 0};  // inside the colon
    int small_w = 0, small_h = 0, small_x[2] = {0, 0};     // seconds figures
    std::vector<Point> seg[kSegments];                      // large figure
    std::vector<Point> small_seg[kSegments];
};
Layout layout(int width, int height, int strip, bool seconds, bool military);
// The polygons of the seven segments of a w x h figure at scale sx, sy.
void segment_polygons(int w, int h, double sx, double sy, std::vector<Point> out[kSegments]);

// The alarm figure under a press at x (alarm-setting mode), or -1.
int pressed_figure(const Layout& l, int x);
struct Rect {
    int x, y, width, height;
};
Rect figure_frame(const Layout& l, int i);

// Scroll: the distance swept and its step.
int scroll_distance(const Layout& l);
int scroll_step(int distance);

// Fade stipple n (1..7, density n/8): 16 rows of two bytes, bitmap order.
const unsigned char* fade_stipple(int n);

}  // namespace qf
