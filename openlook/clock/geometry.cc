/*
 * Computes positions, sizes, shapes and times as plain numbers, with no drawing. Sizes scale in
 * integer pixels from small reference grids, 128 units for the hands and 18 x 24 for the digits.
 * dot_positions takes its angles from sincos_table, while rotate computes sine and cosine afresh
 * for the hands. digit_layout gives the scale that digit_shapes applies to the shared segment
 * polygons, and time_cells chooses which digit image goes in which place.
 */
#include "geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

const SinCos& sincos_table() {
    static const SinCos table = [] {
        SinCos t{};
        for (int k = 0; k < 360; ++k) {
            double r = k * M_PI / 180.0;
            t.cos100[k] = static_cast<int>(std::nearbyint(std::cos(r) * 100.0));
            t.sin100[k] = static_cast<int>(std::nearbyint(std::sin(r) * 100.0));
        }
        return t;
    }();
    return table;
}

// From a length of 34 up the result comes from (a + 20) / 8, below that from a / 5, because t is
// capped at 1.6. An even value is raised by 1: length 75 gives 11.875, rounded to 12, then 13.
int dot_size(int a) {
    float t = 20.0f / static_cast<float>(a) + 1.0f;
    if (t > 1.6f) t = 1.6f;
    int s = static_cast<int>(std::nearbyintf(static_cast<float>(a) * t / 8.0f));
    return s % 2 == 0 ? s + 1 : s;
}

// Walks one eighth of the circle, with n as the span length at offset i, and mirrors each step
// into eight spans. Radius 0 yields no lines; radius 1 yields a plus of five pixels.
std::vector<Line> disc_lines(int r) {
    std::vector<Line> out;
    int decision = 3 - 2 * r, n = r;
    for (int i = 0; i <= n; ++i) {
        int e = n;
        if (e > 0) {
            for (int sx : {r + i, r - i}) {
                out.push_back({sx, r, sx, r + e});
                out.push_back({sx, r, sx, r - e});
            }
            for (int sy : {r + i, r - i}) {
                out.push_back({r, sy, r + e, sy});
                out.push_back({r, sy, r - e, sy});
            }
        }
        if (decision < 0) {
            decision += 4 * i + 6;
        } else {
            decision += 4 * (i - n) + 10;
            --n;
        }
    }
    return out;
}

std::array<Pt, 12> dot_positions(int R) {
    const SinCos& t = sincos_table();
    int b = dot_size(R);
    std::array<Pt, 12> out{};
    for (int i = 0; i < 12; ++i) {
        int k = i * 30;
        // The dots lie on a circle of 5/6 R, and b / 4 shifts the corner up and left. With R = 75
        // and b = 13, dot 0 is at 75 + 62 - 3 = 134 across and 75 - 3 = 72 down.
        out[i] = {R + (R * 20 * t.cos100[k]) / 2400 - b / 4, R + (R * 20 * t.sin100[k]) / 2400 - b / 4};
    }
    return out;
}

Pt rotate(int x, int y, int g, int m) {
    float theta = static_cast<float>(g) * 2.0f * static_cast<float>(M_PI) / 360.0f;
    float c = std::cos(theta), s = std::sin(theta);
    float dx = static_cast<float>(x - m), dy = static_cast<float>(y - m);
    float fm = static_cast<float>(m);
    return {static_cast<int>(c * dx - s * dy + fm), static_cast<int>(s * dx + c * dy + fm)};
}

// With c = 128 the minute tip is 49 above the centre, the hour tip 32 above, and the base 8 below
// it and 12 wide. The hour hand adds half a degree a minute, so 3:30 is 105 degrees.
Hands hands_for(int c, int hour, int minute) {
    int m = c / 2, d = c / 2, t = 15 * c / 128, w = 6 * c / 128, l = 8 * c / 128 + d;
    auto triangle = [&](Pt tip, int g) {
        return std::array<Pt, 3>{rotate(tip.x, tip.y, g, m), rotate(d - w, l, g, m), rotate(d + w, l, g, m)};
    };
    Hands h;
    h.hour = triangle({m, d - (d - t) * 2 / 3}, hour * 30 + minute / 2);
    h.minute = triangle({m, t}, minute * 6);
    return h;
}

Line second_hand(int b, int w, int h, int ox, int oy, int second) {
    Pt p = rotate(b / 2, 15 * b / 128, second * 6, b / 2);
    return {w / 2, h / 2, p.x + ox, p.y + oy};
}

// A 145 x 70 digital canvas is treated as 150 wide: d = 18, e = 24, scale = 1, g = 2, and the
// first cell starts at (145 - 12 - 108) / 2 = 12.
DigitGeometry digit_layout(int W, int H, bool digital) {
    DigitGeometry g;
    int wc = digital && W < 150 ? 150 : W;
    g.d = static_cast<int>(wc * 0.75 / 6);
    g.e = g.d * 4 / 3;
    // Narrows the digits until their height fits in three quarters of H; the test on d ends the
    // loop when no size fits.
    while (H * 0.75 < g.e && g.d > 0) {
        --g.d;
        g.e = g.d * 4 / 3;
    }
    g.scale = std::max(g.e / 24, 1);
    g.g = static_cast<int>(g.d * 0.125);
    int x0 = (W - 6 * g.g - 6 * g.d) / 2;
    for (int i = 0; i < 6; ++i) g.x[i] = x0 + i * (g.d + g.g);
    return g;
}

namespace {

enum Shape {
    kTop089, kUpperLeft, kUpperRight, kLowerLeft, kLowerRight, kBottom05689, kOneUpper, kOneLower,
    kTop237, kBottom2, kBottom3, kTop56, kColonUpper, kColonLower, kMiddle, kShapes
};

// Listed in Shape order, because digit_shapes uses a Shape as the index.
const std::vector<Pt> kSegments[kShapes] = {
    {{1, 0}, {3, 2}, {15, 2}, {17, 0}},
    {{0, 0}, {2, 2}, {2, 10}, {0, 12}},
    {{18, 0}, {16, 2}, {16, 10}, {18, 12}},
    {{0, 12}, {2, 14}, {2, 22}, {0, 24}},
    {{18, 12}, {16, 14}, {16, 22}, {18, 24}},
    {{1, 24}, {3, 22}, {15, 22}, {17, 24}},
    {{12, 0}, {10, 2}, {10, 10}, {12, 12}},
    {{12, 12}, {10, 14}, {10, 22}, {12, 24}},
    {{0, 0}, {2, 2}, {15, 2}, {17, 0}},
    {{1, 24}, {3, 22}, {16, 22}, {18, 24}},
    {{0, 24}, {2, 22}, {15, 22}, {17, 24}},
    {{1, 0}, {3, 2}, {16, 2}, {18, 0}},
    {{10, 6}, {12, 8}, {10, 10}, {8, 8}},
    {{10, 14}, {12, 16}, {10, 18}, {8, 16}},
    {{1, 12}, {2, 11}, {16, 11}, {17, 12}, {16, 13}, {2, 13}},
};

const std::vector<Shape> kDigits[11] = {
    {kTop089, kUpperLeft, kUpperRight, kLowerLeft, kLowerRight, kBottom05689},
    {kOneUpper, kOneLower},
    {kTop237, kUpperRight, kBottom2, kLowerLeft, kMiddle},
    {kTop237, kUpperRight, kLowerRight, kBottom3, kMiddle},
    {kUpperLeft, kUpperRight, kLowerRight, kMiddle},
    {kTop56, kUpperLeft, kLowerRight, kBottom05689, kMiddle},
    {kTop56, kUpperLeft, kLowerLeft, kLowerRight, kBottom05689, kMiddle},
    {kTop237, kUpperRight, kLowerRight},
    {kTop089, kUpperLeft, kUpperRight, kLowerLeft, kLowerRight, kBottom05689, kMiddle},
    {kTop089, kUpperLeft, kUpperRight, kLowerRight, kBottom05689, kMiddle},
    {kColonUpper, kColonLower},
};

}  // namespace

std::vector<std::vector<Pt>> digit_shapes(int digit, int scale) {
    std::vector<std::vector<Pt>> out;
    if (digit < 0 || digit > kColon) return out;
    for (Shape s : kDigits[digit]) {
        std::vector<Pt> poly = kSegments[s];
        for (Pt& p : poly) p = {p.x * scale, p.y * scale};
        out.push_back(std::move(poly));
    }
    return out;
}

// Hour 0 shows as 12, and 13:05 gives blank, 1, colon, 0, 5.
std::array<int, 5> time_cells(int hour, int minute) {
    int h = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
    return {h >= 10 ? 1 : kBlank, h % 10, kColon, minute / 10, minute % 10};
}

TimerStart startup_timer(bool seconds_on, int second) {
    if (seconds_on) return {2, 1, false};
    return minute_timer(second);
}

TimerStart minute_timer(int second) {
    // At a leap second 60 - 60 is 0, which would stop the timer.
    return {std::max(60 - second, 1), 60, true};
}

Size canvas_size(bool digital, bool size_given, Size cur) {
    if (!size_given) return digital ? Size{145, 70} : Size{150, 150};
    Size s = cur;
    if (s.h < (digital ? 70 : 90)) s.h = 35;
    if (s.w < (digital ? 150 : 90)) s.w = 100;
    return s;
}

std::string date_label(int month, int mday) {
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[32];
    // A month outside 0 to 11 falls back to Jan, keeping the index within the table.
    std::snprintf(buf, sizeof buf, "%s %d", kMonths[month < 0 || month > 11 ? 0 : month], mday);
    return buf;
}
