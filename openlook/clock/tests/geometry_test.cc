/*
 * Checks the clock's arithmetic without an X server: sine table, dots, hands, digit cells, timer
 * delays, canvas sizes and the date label. Most tests walk a table of inputs and expected results,
 * and print the input when a row fails. The expected numbers are exact pixels, so a change in
 * rounding or truncation shows up here first. The window tests use the same functions to know
 * where to look, so they rely on these results.
 */
#include "geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

TEST(SinCos, RoundedToNearest) {
    const SinCos& t = sincos_table();
    // Hundredths, rounded: 45 degrees gives 70.7 and so 71, and the sine of 1 degree gives 1.7 and
    // so 2.
    struct Row { int deg, cos, sin; } rows[] = {
        {0, 100, 0}, {30, 87, 50}, {60, 50, 87}, {90, 0, 100}, {180, -100, 0}, {270, 0, -100}, {45, 71, 71}, {1, 100, 2},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(t.cos100[r.deg], r.cos) << r.deg;
        EXPECT_EQ(t.sin100[r.deg], r.sin) << r.deg;
    }
}

TEST(DotSize, Table) {
    // 64: 10.5 rounds to the even 10, then made odd.
    struct Row { int a, s; } rows[] = {{150, 21}, {75, 13}, {64, 11}, {32, 7}, {10, 3}, {1, 1}};
    for (const Row& r : rows) EXPECT_EQ(dot_size(r.a), r.s) << r.a;
}

TEST(Disc, RadiusTwoCoversTheDiamondAndNoMore) {
    std::set<std::pair<int, int>> on;
    for (const Line& l : disc_lines(2)) {
        // Steps by the sign of each difference, which reaches the end point only for horizontal,
        // vertical and 45-degree lines; with any other slope the loop below would not end.
        int dx = (l.x1 > l.x0) - (l.x1 < l.x0), dy = (l.y1 > l.y0) - (l.y1 < l.y0);
        for (int x = l.x0, y = l.y0;; x += dx, y += dy) {
            on.insert({x, y});
            if (x == l.x1 && y == l.y1) break;
        }
    }
    // Steps: i=0 n=2, i=1 n=2 (decision -1 grows to 5, then n becomes 1 at i=1).
    std::set<std::pair<int, int>> want;
    const char* rows[5] = {".###.", "#####", "#####", "#####", ".###."};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            if (rows[y][x] == '#') want.insert({x, y});
    // Sets are compared, so lines may overlap; only a missing or an extra pixel counts.
    EXPECT_EQ(on, want);
    EXPECT_TRUE(disc_lines(0).empty());
}

TEST(Dots, FaceOf150) {
    auto p = dot_positions(75);
    EXPECT_EQ(p[0].x, 134);  // 75 + 62 - 3
    EXPECT_EQ(p[0].y, 72);
    EXPECT_EQ(p[3].x, 72);  // 90 degrees: straight down
    EXPECT_EQ(p[3].y, 134);
    EXPECT_EQ(p[6].x, 75 - 62 - 3);
}

TEST(Rotate, QuarterTurnsAndTruncation) {
    EXPECT_EQ(rotate(75, 0, 0, 75).x, 75);
    Pt r = rotate(75, 0, 90, 75);  // up becomes right
    EXPECT_EQ(r.x, 150);
    EXPECT_EQ(r.y, 75);
    Pt d = rotate(75, 0, 180, 75);
    EXPECT_EQ(d.x, 74);  // sin of a single-precision pi is not 0: 74.99999 truncates
    EXPECT_EQ(d.y, 150);
    Pt h = rotate(75, 0, 45, 75);  // 75 / sqrt 2 = 53.03...
    EXPECT_EQ(h.x, 75 + 53);
    EXPECT_EQ(h.y, 21);  // 21.97 truncated
}

TEST(Hands, ThreeOClockAndHalfPast) {
    // c = 150: d = 75, t = 17, w = 7, l = 84; hour tip y = 75 - 58 * 2 / 3 = 37.
    Hands h = hands_for(150, 3, 0);
    // At three the tip, 75 - 37 = 38 above the centre, is turned by 90 degrees and ends up 38 to
    // its right.
    EXPECT_EQ(h.hour[0].x, 75 + 38);
    EXPECT_EQ(h.hour[0].y, 75);
    EXPECT_EQ(h.minute[0].x, 75);
    EXPECT_EQ(h.minute[0].y, 17);
    EXPECT_EQ(h.minute[1].x, 68);
    EXPECT_EQ(h.minute[1].y, 84);
    Hands h30 = hands_for(150, 3, 30);
    // The hour hand moves on with the minutes: 3 * 30 + 30 / 2 = 105 degrees.
    Pt want = rotate(75, 37, 105, 75);
    EXPECT_EQ(h30.hour[0].x, want.x);
    EXPECT_EQ(h30.hour[0].y, want.y);
    EXPECT_GT(h30.hour[0].y, 75);  // below the centre line
    EXPECT_EQ(h30.minute[0].y, 133);  // pointing down
}

TEST(SecondHand, FromWindowCentre) {
    // A 150 face in a window 200 wide is shifted by 25, so the hand starts at x = 100 and its tip
    // is at 75 + 58 + 25 = 158.
    Line l = second_hand(150, 200, 150, 25, 0, 15);
    EXPECT_EQ(l.x0, 100);
    EXPECT_EQ(l.y0, 75);
    EXPECT_EQ(l.x1, 75 + 58 + 25);
    EXPECT_EQ(l.y1, 75);
}

TEST(DigitLayout, Table) {
    // The expected x0 is what remains of the width after six cells and six gaps, halved: (145 - 12
    // - 108) / 2 = 12, truncated. A narrow window makes it negative.
    struct Row {
        int W, H;
        bool digital;
        int d, e, scale, g, x0;
    } rows[] = {
        {145, 70, true, 18, 24, 1, 2, 12},
        {300, 100, true, 37, 49, 2, 4, (300 - 24 - 222) / 2},
        {145, 30, true, 17, 22, 1, 2, 15},  // 22.5 < 24: shrunk once
        {100, 35, true, 18, 24, 1, 2, (100 - 12 - 108) / 2},  // counts as 150, cells outside
        {100, 150, false, 12, 16, 1, 1, (100 - 6 - 72) / 2},
    };
    for (const Row& r : rows) {
        DigitGeometry g = digit_layout(r.W, r.H, r.digital);
        EXPECT_EQ(g.d, r.d) << r.W << "x" << r.H;
        EXPECT_EQ(g.e, r.e) << r.W << "x" << r.H;
        EXPECT_EQ(g.scale, r.scale) << r.W << "x" << r.H;
        EXPECT_EQ(g.g, r.g) << r.W << "x" << r.H;
        EXPECT_EQ(g.x[0], r.x0) << r.W << "x" << r.H;
        for (int i = 1; i < 6; ++i) EXPECT_EQ(g.x[i], r.x0 + i * (r.d + r.g));
    }
    DigitGeometry g = digit_layout(145, 70, true);
    EXPECT_EQ(g.x[5], 112);
}

TEST(DigitShapes, TableAndScale) {
    EXPECT_EQ(digit_shapes(8, 1).size(), 7u);
    EXPECT_EQ(digit_shapes(1, 1).size(), 2u);
    EXPECT_EQ(digit_shapes(kColon, 1).size(), 2u);
    EXPECT_TRUE(digit_shapes(kBlank, 1).empty());
    auto two = digit_shapes(2, 2);
    ASSERT_EQ(two.back().size(), 6u);  // the middle
    EXPECT_EQ(two.back()[3].x, 34);
    EXPECT_EQ(two.back()[3].y, 24);
    int maxx = 0, maxy = 0;
    // Goes through the codes from 0 up to kColon. Unscaled, the shapes fit a box of 18 x 24, so at
    // scale 2 nothing may pass 36 x 48.
    for (int dgt = 0; dgt <= kColon; ++dgt)
        for (auto& poly : digit_shapes(dgt, 2))
            for (Pt p : poly) maxx = std::max(maxx, p.x), maxy = std::max(maxy, p.y);
    EXPECT_EQ(maxx, 36);
    EXPECT_EQ(maxy, 48);
}

TEST(TwelveHour, Cells) {
    // Hour 0 is shown as 12 and 13 as 1; an hour of one digit has a blank in front, so the colon
    // stays in the middle cell.
    struct Row { int h, m; std::array<int, 5> cells; } rows[] = {
        {0, 5, {1, 2, kColon, 0, 5}},   {13, 45, {kBlank, 1, kColon, 4, 5}},
        {12, 0, {1, 2, kColon, 0, 0}},  {9, 59, {kBlank, 9, kColon, 5, 9}},
        {22, 10, {1, 0, kColon, 1, 0}}, {23, 1, {1, 1, kColon, 0, 1}},
    };
    for (const Row& r : rows) EXPECT_EQ(time_cells(r.h, r.m), r.cells) << r.h << ":" << r.m;
}

TEST(Timer, StartDelays) {
    // With seconds off the first tick comes at the end of the minute, 60 - 56 = 4, and then every
    // 60; with seconds on it comes after 2 and then every second.
    struct Row { bool secs; int now, first, interval; bool tick; } rows[] = {
        {false, 56, 4, 60, true}, {true, 56, 2, 1, false}, {false, 0, 60, 60, true},
        {false, 60, 1, 60, true},  // leap second: never 0
    };
    for (const Row& r : rows) {
        TimerStart t = startup_timer(r.secs, r.now);
        EXPECT_EQ(t.first, r.first) << r.now;
        EXPECT_EQ(t.interval, r.interval) << r.now;
        EXPECT_EQ(t.tick_now, r.tick) << r.now;
    }
}

TEST(CanvasSize, WithAndWithoutSizeOption) {
    // Without the option the current size is ignored. With it, each side is judged alone: one that
    // is too small becomes 100 wide or 35 high, while 150 x 70 digital is just large enough to
    // stay.
    struct Row { bool digital, given; Size cur, want; } rows[] = {
        {true, false, {400, 400}, {145, 70}},  {false, false, {10, 10}, {150, 150}},
        {false, true, {200, 80}, {200, 35}},   {false, true, {89, 90}, {100, 90}},
        {true, true, {149, 69}, {100, 35}},    {true, true, {150, 70}, {150, 70}},
    };
    for (const Row& r : rows) {
        Size s = canvas_size(r.digital, r.given, r.cur);
        EXPECT_EQ(s.w, r.want.w) << r.cur.w << "x" << r.cur.h;
        EXPECT_EQ(s.h, r.want.h) << r.cur.w << "x" << r.cur.h;
    }
}

TEST(DateLabel, MonthAndDay) {
    // Months count from 0, as in struct tm, and days from 1.
    EXPECT_EQ(date_label(2, 7), "Mar 7");
    EXPECT_EQ(date_label(11, 31), "Dec 31");
    EXPECT_EQ(date_label(0, 1), "Jan 1");
}
