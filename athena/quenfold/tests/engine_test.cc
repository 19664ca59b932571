// The clock's pure decisions: figures, bells, the alarm, tick times over a
// whole day, the date codes, alarm setting and the geometry.
#include <gtest/gtest.h>

#include "engine.h"

namespace {

// four_chars keeps the leading zero on both dials, so 9:05 is "0905" either way; hiding it is left
// to hidden_zero, which may do so for figure 0 on the 12-hour dial only.
TEST(QuenfoldFigures, TwelveAndTwentyFourHourDials) {
    struct Case {
        int h, m;
        bool mil;
        const char* want;
        bool hidden;
    } cases[] = {
        {12, 0, false, "1200", false}, {0, 0, false, "1200", false}, {9, 5, false, "0905", true},
        {13, 7, false, "0107", true},  {23, 59, false, "1159", false}, {10, 30, false, "1030", false},
        {9, 5, true, "0905", false},   {0, 0, true, "0000", false},  {23, 59, true, "2359", false},
    };
    for (const Case& c : cases) {
        std::string s = qf::four_chars(c.h, c.m, c.mil);
        EXPECT_EQ(s, c.want) << c.h << ":" << c.m << " mil " << c.mil;
        EXPECT_EQ(qf::hidden_zero(s, 0, c.mil), c.hidden) << c.want;
        for (int i = 1; i < 4; ++i) EXPECT_FALSE(qf::hidden_zero(s, i, c.mil));
    }
}

// Masks follow the segment bits in engine.h: a 1 is upper and lower right, bits 5 and 6, so 0x60.
// The tail of the 6 is the top bar, bit 0 (0x5E to 0x5F); that of the 9 is the bottom bar, bit 2
// (0x6B to 0x6F).
TEST(QuenfoldFigures, SegmentsAndTails) {
    EXPECT_EQ(qf::segment_mask('8', false), 0x7F);
    EXPECT_EQ(qf::segment_mask('1', false), 0x60);
    EXPECT_EQ(qf::segment_mask('6', false), 0x5E);
    EXPECT_EQ(qf::segment_mask('6', true), 0x5F);
    EXPECT_EQ(qf::segment_mask('9', false), 0x6B);
    EXPECT_EQ(qf::segment_mask('9', true), 0x6F);
    EXPECT_EQ(qf::segment_mask('7', true), 0x61) << "tails touch only 6 and 9";
    EXPECT_EQ(qf::segment_mask(' ', false), 0);
}

// Without seconds there is no tick each second to blink on, so the second must be ignored and the
// colon stay lit.
TEST(QuenfoldColon, BlinksWithSecondsOnly) {
    EXPECT_TRUE(qf::colon_shown(false, 0));
    EXPECT_TRUE(qf::colon_shown(false, 2));
    EXPECT_FALSE(qf::colon_shown(true, 0));
    EXPECT_TRUE(qf::colon_shown(true, 1));
    EXPECT_FALSE(qf::colon_shown(true, 58));
}

// Two bells on the hour, one on the half. Without seconds new_minute decides and the second does
// not matter; with seconds second 0 decides, so 10:30:00 rings even when new_minute is false.
TEST(QuenfoldChime, HalfHourBells) {
    qf::ChimeSettings bell;
    bell.bell = true;
    qf::ChimeSettings secs = bell;
    secs.seconds = true;
    struct Case {
        const qf::ChimeSettings* s;
        int h, m, sec;
        bool new_minute;
        int bells;
    } cases[] = {
        {&bell, 10, 0, 0, true, 2},   {&bell, 10, 30, 0, true, 1}, {&bell, 10, 15, 0, true, 0},
        {&bell, 10, 0, 5, true, 2},   // a late tick still rings once per minute
        {&bell, 10, 0, 5, false, 0},  {&secs, 10, 0, 0, true, 2},  {&secs, 10, 0, 1, false, 0},
        {&secs, 10, 30, 0, false, 1}, {&secs, 10, 30, 12, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qf::chime(*c.s, c.h, c.m, c.sec, c.new_minute).bells, c.bells)
            << c.h << ":" << c.m << ":" << c.sec << " seconds " << c.s->seconds;
    qf::ChimeSettings off;
    EXPECT_EQ(qf::chime(off, 10, 0, 0, true).bells, 0);
}

// The alarm is set on a half hour with the bell on as well, so second 0 has both reasons to ring.
// It must give the alarm's 2 bells, not 1 and not 3.
TEST(QuenfoldChime, AlarmWindowIsTheFirstFiveSecondsOfItsMinute) {
    qf::ChimeSettings s;
    s.alarm = true;
    s.bell = true;
    s.alarm_hour = 7;
    s.alarm_minute = 30;
    for (int sec = 0; sec < 60; ++sec) {
        qf::Chime c = qf::chime(s, 7, 30, sec, sec == 0);
        EXPECT_EQ(c.flashing, sec <= 4) << sec;
        EXPECT_EQ(c.bells, sec <= 4 ? 2 : 0) << sec << ": the half-hour bell gave way";
    }
    EXPECT_FALSE(qf::chime(s, 7, 29, 59, false).flashing);
    // 19:30 looks like 7:30 on a 12-hour dial, but the alarm hour is compared in 24 hours.
    EXPECT_FALSE(qf::chime(s, 19, 30, 0, true).flashing);
    s.alarm = false;
    EXPECT_FALSE(qf::chime(s, 7, 30, 0, true).flashing);
}

// Days of ticks from an exposure at start_ms, each scheduled from the clock
// as the widget does, with the timer firing `late` ms after its time.
struct DayRun {
    std::vector<long> ticks;  // ms since the first midnight
    // flashes counts flashing ticks, not alarms: one alarm gives five.
    int bells = 0, flashes = 0;
};
// Lateness is added to each delay but does not pile up, since the next delay is computed from the
// late time. From 12345 with late 3, the first delay is 47655 + 3 and the tick falls at 60003; the
// next is 59997 + 3 later, at 120003.
DayRun run_days(const qf::ChimeSettings& s, long start_ms, int late, int days = 1) {
    DayRun r;
    bool flashing = false;
    // No minute has this number, so the first tick counts as a new minute.
    long last_minute = -1;
    // Captures flashing by reference: the loop's step runs after the body, so the delay after a
    // tick already follows what that tick's chime said.
    auto delay = [&](long t) {
        return qf::next_tick_ms(static_cast<int>(t / 1000 % 60), static_cast<int>(t % 1000),
                                s.seconds || flashing) + late;
    };
    // The exposure itself is no tick; the first one comes a delay later. The midnight that ends
    // the run is left out.
    for (long t = start_ms + delay(start_ms); t < days * 86400000L; t += delay(t)) {
        long of_day = t % 86400000L;
        int hour = static_cast<int>(of_day / 3600000), minute = static_cast<int>(of_day / 60000 % 60);
        qf::Chime c = qf::chime(s, hour, minute, static_cast<int>(t / 1000 % 60),
                                t / 60000 != last_minute);
        // Minutes are counted from the first midnight, not within the day, so the same time on the
        // next day is a new minute.
        last_minute = t / 60000;
        r.ticks.push_back(t);
        r.bells += c.bells;
        r.flashes += c.flashing;
        flashing = c.flashing;
    }
    return r;
}

TEST(QuenfoldTicks, MinuteTicksStayOnTheMinuteAcrossADayAndAfterAFlash) {
    qf::ChimeSettings s;
    s.bell = true;
    s.alarm = true;
    s.alarm_hour = 7;
    s.alarm_minute = 30;
    for (int late : {0, 3, 40}) {
        DayRun r = run_days(s, 12345, late);  // exposed at 00:00:12.345
        EXPECT_EQ(r.flashes, 5) << late;
        // 23 hours of 2 bells, 24 half hours less the alarm's, 5 flashes of 2.
        EXPECT_EQ(r.bells, 23 * 2 + 23 + 5 * 2) << late;
        // Lateness is at most 40 ms here, so a tick 1000 ms or more into its minute can only come
        // from the per-second schedule. The tick at second 4 still flashes and so schedules one at
        // second 5; that one does not flash and returns to full minutes.
        size_t off_minute = 0;
        for (long t : r.ticks) {
            bool flash_minute = t / 60000 == 7 * 60 + 30;
            if (!flash_minute) {
                EXPECT_EQ(t % 60000, late) << t << " late " << late;
            }
            if (t % 60000 >= 1000) ++off_minute;
        }
        EXPECT_EQ(off_minute, 5u) << "only the flash ticks, seconds 1-5, are off the minute";
        // Minutes 00:01 to 23:59 give 1439 ticks, plus the five at seconds 1-5 of the alarm's
        // minute.
        EXPECT_EQ(r.ticks.size(), 1439u + 5) << late;
    }
}

// If the ticks stayed at second 5 after the first flash, they would miss the window of seconds 0-4
// on the following days. Three days of five flashes make 15.
TEST(QuenfoldTicks, TheAlarmFiresEveryDayAfterItsFlash) {
    qf::ChimeSettings s;
    s.alarm = true;
    s.alarm_hour = 6;
    s.alarm_minute = 0;
    DayRun r = run_days(s, 0, 7, 3);
    EXPECT_EQ(r.flashes, 15);
}

TEST(QuenfoldTicks, EverySecondWithSeconds) {
    qf::ChimeSettings s;
    s.seconds = true;
    s.bell = true;
    DayRun r = run_days(s, 500, 0);
    EXPECT_EQ(r.ticks.size(), 86399u);
    // 23 full hours of 2 bells and 24 half hours of 1: 46 + 24.
    EXPECT_EQ(r.bells, 70) << "00:00 itself was before the start";
    EXPECT_EQ(qf::next_tick_ms(30, 250, true), 750);
    EXPECT_EQ(qf::next_tick_ms(59, 999, false), 1);
    // Exactly on the boundary the delay is a whole minute, not 0, or a punctual tick would
    // schedule itself again at once.
    EXPECT_EQ(qf::next_tick_ms(0, 0, false), 60000);
}

// Months count from 0, so month 2 is March. An unknown code vanishes together with its %, and so
// does a lone % at the end.
TEST(QuenfoldDate, Codes) {
    qf::ClockTime t;
    t.mday = 5;
    t.month = 2;
    t.year = 2026;
    t.wday = 4;
    struct Case {
        const char* fmt;
        const char* want;
    } cases[] = {
        {"%W, %M %d", "Thursday, March 5"},
        {"%w %m %d %y %Y", "Thu Mar 5 26 2026"},
        {"100%% sure", "100% sure"},
        {"%a%H%q!", "!"},
        {"trailing %", "trailing "},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(qf::format_date(c.fmt, t), c.want) << c.fmt;
    // A year whose last two digits start with 0 must keep that zero; month 11 and weekday 0 are
    // the ends of their ranges.
    t.year = 2005;
    t.month = 11;
    t.wday = 0;
    EXPECT_EQ(qf::format_date("%y %M %W", t), "05 December Sunday");
}

TEST(QuenfoldAlarmTime, Parsing) {
    struct Case {
        const char* text;
        bool ok;
        int h, m;
    } cases[] = {{"07:30", true, 7, 30}, {"7:5", true, 7, 5},   {"23:59", true, 23, 59},
                 {"24:00", false, 0, 0}, {"12:60", false, 0, 0}, {"noon", false, 0, 0},
                 {"12", false, 0, 0},    {"-1:30", false, 0, 0}, {"", false, 0, 0}};
    for (const Case& c : cases) {
        // -9 is no valid hour or minute, so a value written by a failed parse would show.
        int h = -9, m = -9;
        EXPECT_EQ(qf::parse_alarm_time(c.text, &h, &m), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(h, c.h) << c.text;
            EXPECT_EQ(m, c.m) << c.text;
        } else {
            EXPECT_EQ(h, -9) << c.text;
        }
    }
    int h, m;
    EXPECT_FALSE(qf::parse_alarm_time(nullptr, &h, &m));
}

// Stepping one figure never carries into another: 7:59 with its units raised is 7:50, and 7:05
// with its tens lowered is 7:55. The units of hours wrap at 3 when the tens are 2, else at 9. A
// figure outside 0..3 changes nothing.
TEST(QuenfoldAlarmTime, FigureSteps) {
    struct Case {
        int h, m, figure, delta, want_h, want_m;
    } cases[] = {
        {15, 0, 0, 1, 5, 0},    {12, 0, 0, 1, 22, 0},   {5, 0, 0, 1, 15, 0},  {23, 0, 0, 1, 3, 0},
        {19, 0, 0, 1, 9, 0},    {15, 0, 0, -1, 15, 0},  // the 1 of 15 counts as 2 both ways
          {5, 0, 0, -1, 15, 0}, {2, 0, 0, -1, 22, 0},
        {23, 0, 1, 1, 20, 0},   {20, 0, 1, -1, 23, 0},  {19, 0, 1, 1, 10, 0}, {10, 0, 1, -1, 19, 0},
        {9, 0, 1, 1, 0, 0},     {0, 0, 1, -1, 9, 0},    {7, 50, 2, 1, 7, 0},  {7, 5, 2, -1, 7, 55},
        {7, 59, 3, 1, 7, 50},   {7, 50, 3, -1, 7, 59},  {7, 30, 4, 1, 7, 30},
    };
    for (const Case& c : cases) {
        int h = c.h, m = c.m;
        qf::step_alarm_figure(&h, &m, c.figure, c.delta);
        EXPECT_EQ(h, c.want_h) << c.h << ":" << c.m << " figure " << c.figure << " by " << c.delta;
        EXPECT_EQ(m, c.want_m) << c.h << ":" << c.m << " figure " << c.figure << " by " << c.delta;
        EXPECT_LE(h, 23);
    }
}

// At 256 x 80 both scales are 1. Figures are 5 pixels apart: 5, then 5 + 48 + 5 = 58. The colon
// starts where figure 1 ends, 58 + 48 = 106, and figure 2 follows at 106 + 30 + 5 = 141.
TEST(QuenfoldGeometry, DesignSizeFigures) {
    qf::Layout mil = qf::layout(256, 80, 0, false, true);
    EXPECT_EQ(mil.fig_w, 48);
    EXPECT_EQ(mil.fig_h, 70);
    EXPECT_EQ(mil.fig_y, 5);
    int want_x[4] = {5, 58, 141, 194};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mil.fig_x[i], want_x[i]) << i;
    EXPECT_EQ(mil.colon_x, 106);
    EXPECT_EQ(mil.colon_w, 30);

    qf::Layout twelve = qf::layout(256, 80, 0, false, false);
    EXPECT_EQ(twelve.fig_w, 60);
    // Figure 0 starts off the left edge and shows only its last 20 pixels. That is enough, since
    // the one leading figure this dial shows is a 1, which lights right-hand segments only.
    int want12[4] = {-40, 25, 120, 185};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(twelve.fig_x[i], want12[i]) << i;
    EXPECT_EQ(twelve.colon_x, 85);

    qf::Layout secs = qf::layout(256, 80, 13, true, true);
    EXPECT_EQ(secs.fig_w, 32);
    EXPECT_EQ(secs.fig_h, 57) << "the date strip is taken off";
    EXPECT_EQ(secs.small_w, 16);
    EXPECT_EQ(secs.small_x[0], 256 - 2 * (16 + 5));
    EXPECT_EQ(secs.small_x[1], 256 - 16 - 5);
    // Half size, half-thick segments: the top bar 3 pixels deep, not 6.
    EXPECT_EQ(secs.small_seg[0][2].y, 3);
    EXPECT_EQ(secs.small_seg[6][0].x, 16);
}

// Figure positions and sizes must double exactly, with no rounding left over; the polygon points
// get a tolerance.
TEST(QuenfoldGeometry, DoubleSizeDoublesEveryLength) {
    qf::Layout a = qf::layout(256, 80, 0, false, true);
    qf::Layout b = qf::layout(512, 160, 0, false, true);
    EXPECT_EQ(b.fig_w, 2 * a.fig_w);
    EXPECT_EQ(b.fig_h, 2 * a.fig_h);
    EXPECT_EQ(b.fig_y, 2 * a.fig_y);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b.fig_x[i], 2 * a.fig_x[i]) << i;
    EXPECT_EQ(b.colon_x, 2 * a.colon_x);
    EXPECT_EQ(b.colon_w, 2 * a.colon_w);
    for (int s = 0; s < qf::kSegments; ++s) {
        ASSERT_EQ(a.seg[s].size(), b.seg[s].size());
        for (size_t p = 0; p < a.seg[s].size(); ++p) {
            // The 2-pixel insets of the Part stay 2 pixels; all else doubles.
            EXPECT_NEAR(b.seg[s][p].x, 2 * a.seg[s][p].x, 2) << s << "/" << p;
            EXPECT_NEAR(b.seg[s][p].y, 2 * a.seg[s][p].y, 2) << s << "/" << p;
        }
    }
}

// The order of the points counts, not just the shape: x_test.cc takes the edges of the middle bar
// from points 1, 2 and 4.
TEST(QuenfoldGeometry, SegmentPolygonsAtDesignSize) {
    std::vector<qf::Point> seg[qf::kSegments];
    qf::segment_polygons(48, 70, 1, 1, seg);
    auto eq = [](const std::vector<qf::Point>& v, std::vector<qf::Point> want) {
        if (v.size() != want.size()) return false;
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i].x != want[i].x || v[i].y != want[i].y) return false;
        return true;
    };
    EXPECT_TRUE(eq(seg[0], {{2, 0}, {46, 0}, {40, 6}, {8, 6}}));
    EXPECT_TRUE(eq(seg[1], {{2, 34}, {6, 32}, {42, 32}, {46, 34}, {42, 38}, {6, 38}}));
    EXPECT_TRUE(eq(seg[2], {{2, 70}, {46, 70}, {42, 64}, {6, 64}}));
    EXPECT_TRUE(eq(seg[3], {{0, 2}, {0, 33}, {6, 30}, {6, 8}}));
    EXPECT_TRUE(eq(seg[6], {{48, 35}, {48, 70}, {42, 62}, {42, 40}}));
}

// The zones are 53 pixels wide, a figure and its gap, but figure 2 also owns the colon: 104 to 186
// is 53 + 30. Past the last zone there is no figure.
TEST(QuenfoldGeometry, AlarmFiguresUnderThePointerAndTheirFrames) {
    qf::Layout l = qf::layout(256, 80, 13, false, true);
    struct Case {
        int x, figure;
    } cases[] = {{0, 0}, {50, 0}, {51, 1}, {103, 1}, {104, 2}, {185, 2}, {186, 2}, {187, 3}, {239, 3},
                 {240, -1}, {255, -1}};
    for (const Case& c : cases) EXPECT_EQ(qf::pressed_figure(l, c.x), c.figure) << c.x;
    qf::Rect r = qf::figure_frame(l, 2);
    EXPECT_EQ(r.x, 138);  // 2.5 + 2 * 53 + 30
    EXPECT_EQ(r.y, 2);
    EXPECT_EQ(r.width, 53);
    // The figure height is 70 less the strip of 13, and the frame adds 5.
    EXPECT_EQ(r.height, 5 + 57);
    EXPECT_EQ(qf::scroll_distance(qf::layout(256, 80, 0, false, false)), 71);
    // A longer sweep takes bigger steps; a short one still needs at least 1 to get anywhere.
    EXPECT_EQ(qf::scroll_step(71), 2);
    EXPECT_EQ(qf::scroll_step(20), 1);
}

// A stipple is 16 x 16 bits, 256 in all, so density n/8 means 32 * n bits set: 96 for n = 3.
TEST(QuenfoldStipples, DensitiesRiseAndTheDenseOnesInvert) {
    int prev = 0;
    for (int n = 1; n <= 7; ++n) {
        const unsigned char* s = qf::fade_stipple(n);
        ASSERT_NE(s, nullptr);
        int bits = 0;
        for (int i = 0; i < 32; ++i) bits += __builtin_popcount(s[i]);
        EXPECT_EQ(bits, 256 * n / 8) << n;
        EXPECT_GT(bits, prev);
        prev = bits;
    }
    EXPECT_EQ(qf::fade_stipple(1)[0], 0x80);
    EXPECT_EQ(qf::fade_stipple(1)[2], 0x08);
    // The complement of the first byte of stipple 1: density 7/8 is 1/8 inverted.
    EXPECT_EQ(qf::fade_stipple(7)[0], 0x7F);
    EXPECT_EQ(qf::fade_stipple(3)[16], 0xA2);
    // 0 lies outside 1..7 and has no bitmap, so a caller must not read through the result.
    EXPECT_EQ(qf::fade_stipple(0), nullptr);
}

}  // namespace
