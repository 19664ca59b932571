// The clock's arithmetic apart from X: the degree table, dots, discs,
// hands, the digit layout and segment shapes, times and sizes.
#pragma once

#include <array>
#include <string>
#include <vector>

struct Pt {
    int x, y;
};
struct Line {
    int x0, y0, x1, y1;
};

// cos and sin x 100 for each whole degree, rounded to nearest (ties even).
struct SinCos {
    std::array<int, 360> cos100, sin100;
};
const SinCos& sincos_table();

// The odd dot size of a length.
int dot_size(int a);
// The eight spans per step of a midpoint disc of radius r centred on (r, r).
std::vector<Line> disc_lines(int r);
// Top-left corners of the twelve dots on a face of radius R; each is a
// (b + 1) square with b = dot_size(R).
std::array<Pt, 12> dot_positions(int R);
// (x, y) turned by g degrees clockwise about (m, m), truncated.
Pt rotate(int x, int y, int g, int m);

struct Hands {
    std::array<Pt, 3> hour, minute;  // tip, then the two base corners
};
Hands hands_for(int c, int hour, int minute);
// The second hand of a face of size b drawn in a w x h window at offset
// (ox, oy).
Line second_hand(int b, int w, int h, int ox, int oy, int second);

// ---- digital face -------------------------------------------------------
struct DigitGeometry {
    int d = 18, e = 24;  // digit width and height
    int scale = 1;       // of the segment grid
    int g = 2;           // gap
    std::array<int, 6> x{};  // hour tens, hour units, colon, minute tens, units, seconds
};
DigitGeometry digit_layout(int W, int H, bool digital);

constexpr int kColon = 10, kBlank = 11;
// The polygons filled for a digit image (0-9, kColon), on the grid scaled
// by `scale`; none for kBlank.
std::vector<std::vector<Pt>> digit_shapes(int digit, int scale);
// The five cells shown for a time: hour tens (1 or kBlank), hour units,
// kColon, minute tens, minute units.
std::array<int, 5> time_cells(int hour, int minute);

// ---- timer, sizing, date ----------------------------------------------
struct TimerStart {
    int first, interval;
    bool tick_now;
};
// At start-up, `second` the current tm_sec (0-60).
TimerStart startup_timer(bool seconds_on, int second);
// For the next minute boundary, seconds off.
TimerStart minute_timer(int second);

struct Size {
    int w, h;
};
// The canvas size at start-up from its current size.
Size canvas_size(bool digital, bool size_given, Size current);

// "Mar 7": month 0-11, day of the month.
std::string date_label(int month, int mday);
