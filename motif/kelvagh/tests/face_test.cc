// The faces' numbers: sizes, hands at fixed times, tail and eye frames,
// intervals and the digital text.
#include "face.h"

#include <gtest/gtest.h>

namespace {

using kv::Point;
using kv::Points;

// A padding of -1 asks for the mode's own default, while 3 is kept as given. The cat intervals
// agree with 1000 divided by the clamped tail count: 1000 / 36 gives 27 for a request of 50, and 0
// counts as 1.
TEST(Face, ModesAndIntervals) {
    EXPECT_EQ(kv::mode_of("cat"), kv::Mode::Cat);
    EXPECT_EQ(kv::mode_of("digital"), kv::Mode::Digital);
    EXPECT_EQ(kv::mode_of("bogus"), kv::Mode::Analog);
    EXPECT_EQ(kv::face_padding(kv::Mode::Analog, -1), 8);
    EXPECT_EQ(kv::face_padding(kv::Mode::Digital, -1), 10);
    EXPECT_EQ(kv::face_padding(kv::Mode::Cat, 3), 3);
    EXPECT_EQ(kv::clamp_ntails(0), 1);
    EXPECT_EQ(kv::clamp_ntails(50), 36);
    // Integer milliseconds: "about 62" at the default.
    EXPECT_EQ(kv::cat_interval(16), 62);
    EXPECT_EQ(kv::cat_interval(0), 1000);
    EXPECT_EQ(kv::cat_interval(50), 27);
    // Delays run to the next multiple of the update within the minute: at second 7 with update 15,
    // 8 seconds remain, and at second 0 a full 15. An update of 7, which does not divide 60, gets
    // its full 7000 ms even though second 7 is 4 seconds away. Zero and negative updates act as 1.
    struct Case {
        int update, sec, ms;
    } cases[] = {{15, 7, 8000}, {15, 0, 15000}, {7, 3, 7000}, {60, 5, 55000},
                 {30, 29, 1000}, {1, 9, 1000}, {0, 9, 1000}, {-5, 9, 1000}};
    for (const Case& c : cases)
        EXPECT_EQ(kv::tick_delay_ms(kv::Mode::Analog, c.update, c.sec), c.ms) << c.update;
    // In cat mode the update is already in milliseconds and passes through, whatever the second.
    EXPECT_EQ(kv::tick_delay_ms(kv::Mode::Cat, 62, 9), 62);
}

// Radius is half the side less the padding on both sides: (164 - 16) / 2 = 74. The tick, minute
// and hour lengths fit 90, 70 and 40 per cent of it with the fraction dropped, as 51.8 becomes 51.
TEST(Face, DialLengths) {
    kv::Dial d = kv::analog_dial(164, 164, 8);
    EXPECT_EQ(d.cx, 82);
    EXPECT_EQ(d.radius, 74);
    EXPECT_EQ(d.tick, 66);
    EXPECT_EQ(d.minute, 51);
    EXPECT_EQ(d.hour, 29);
    EXPECT_EQ(d.hand_w, 5);
    EXPECT_EQ(d.second_w, 3);
    kv::Dial c = kv::cat_dial(8);
    EXPECT_EQ(c.cx, 75);
    EXPECT_EQ(c.cy, 150);
    EXPECT_EQ(c.radius, 39);
    EXPECT_EQ(c.hand_w, 4);
    // The shorter side decides: (100 - 16) / 2 = 42.
    EXPECT_EQ(kv::analog_dial(300, 100, 8).radius, 42);
}

// Points come in pairs, each pair one edge of the triangle. At three the hour tip lies at 82 + 29
// = 111, and the base sits 5 behind the centre and 5 to either side. Hour 15 must fold to 3.
TEST(Face, HandsAtThree) {
    kv::Dial d = kv::analog_dial(164, 164, 8);
    Points hour = kv::hand_points(d, d.hour, d.hand_w, kv::hour_fraction(15, 0));
    EXPECT_EQ(hour, (Points{{111, 82}, {77, 77}, {77, 77}, {77, 87}, {77, 87}, {111, 82}}));
    Points minute = kv::hand_points(d, d.minute, d.hand_w, kv::minute_fraction(0));
    EXPECT_EQ(minute, (Points{{82, 31}, {77, 87}, {77, 87}, {87, 87}, {87, 87}, {82, 31}}));
    // The second hand's kite stays out near the ticks, from y 18 to 29, and does not reach the
    // centre at 82. Its last point repeats the first to close the outline.
    Points kite = kv::kite_points(d, 0);
    EXPECT_EQ(kite, (Points{{82, 18}, {79, 24}, {79, 24}, {82, 29}, {82, 29}, {85, 24}, {82, 18}}));
    EXPECT_DOUBLE_EQ(kv::hour_fraction(9, 30), 9.5 / 12);
}

// Minute m has its inner end at index 2m and its outer end at 2m + 1, so 60 minutes give 120
// points and three o'clock, minute 15, starts at 30.
TEST(Face, DialTicks) {
    kv::Dial d = kv::analog_dial(164, 164, 8);
    Points t = kv::dial_ticks(d);
    ASSERT_EQ(t.size(), 120u);
    EXPECT_EQ(t[0], (Point{82, 16}));
    EXPECT_EQ(t[1], (Point{82, 8}));
    EXPECT_EQ(t[30], (Point{148, 82}));  // 3 o'clock, from the tick length
    EXPECT_EQ(t[31], (Point{156, 82}));
    EXPECT_EQ(t[3].y, 82 - 73);          // a minor tick from radius - 2
}

TEST(Face, TailAndEyeFrames) {
    Points first = kv::tail_frame(0, 16), last = kv::tail_frame(16, 16);
    ASSERT_EQ(first.size(), 7u);
    EXPECT_EQ(first[0], (Point{74, -15}));
    EXPECT_EQ(first[1], (Point{40, 51}));
    EXPECT_EQ(last[1], (Point{97, 56}));
    // One and 36 are the ends of the clamped range. The index runs up to n inclusive, so a swing
    // of n steps has n + 1 frames, and both extremes must stay within the bounds.
    for (int n : {1, 16, 36})
        for (int i = 0; i <= n; i++)
            for (Point p : kv::tail_frame(i, n)) {
                EXPECT_GE(p.x, 7);
                EXPECT_LT(p.x, 143);
                EXPECT_LT(p.y, 82);
            }
    Points eye = kv::eye_frame(0, 16);
    ASSERT_EQ(eye.size(), 26u);
    EXPECT_EQ(eye[0], (Point{12, 0}));
    EXPECT_EQ(eye[13], (Point{12, 22}));
    EXPECT_NE(kv::eye_frame(0, 16), kv::eye_frame(16, 16));
    for (int i = 0; i <= 16; i++)
        for (Point p : kv::eye_frame(i, 16)) {
            EXPECT_GE(p.x, 0);
            // The outline must also fit when shifted 31 to the right within a width of 54, which
            // limits x to 22.
            EXPECT_LT(p.x + 31, 54);
            EXPECT_GE(p.y, 0);
            EXPECT_LT(p.y, 23);
        }
}

// The index is recorded before each step. The end positions are not repeated, so a full swing
// takes 2n steps, six for n = 3.
TEST(Face, SwingOutAndBack) {
    kv::Swing s;
    std::vector<int> seen;
    for (int k = 0; k < 8; k++) {
        seen.push_back(s.index);
        kv::swing_step(s, 3);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 2, 1, 0, 1}));
    kv::Swing one;
    kv::swing_step(one, 1);
    kv::swing_step(one, 1);
    EXPECT_EQ(one.index, 0);
}

// Day and hour are padded with a space to two columns, so the text keeps its length as they
// change. Midnight shows as 0, not 12.
TEST(Face, DigitalText) {
    std::tm t = {};
    t.tm_year = 91;
    t.tm_mon = 0;
    t.tm_mday = 8;
    t.tm_wday = 2;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    EXPECT_EQ(kv::digital_text(t, true), "Tue Jan  8  9:05:07 1991");
    EXPECT_EQ(kv::digital_text(t, false), "Tue Jan  8  9:05 1991");
    t.tm_hour = 19;
    // The weekday remains Tue because it is printed from tm_wday as given, not worked out from the
    // date.
    t.tm_mday = 18;
    EXPECT_EQ(kv::digital_text(t, true), "Tue Jan 18 19:05:07 1991");
    t.tm_hour = 0;
    EXPECT_EQ(kv::digital_text(t, false), "Tue Jan 18  0:05 1991");
}

// Lower-case letters mark the parts that are present; a capital X or Y marks an offset as both
// present and negative.
kv::GeomSpec spec(const char* parts, int w, int h, int x, int y) {
    kv::GeomSpec g;
    std::string p = parts;
    g.has_w = p.find('w') != std::string::npos;
    g.has_h = p.find('h') != std::string::npos;
    g.has_x = p.find('x') != std::string::npos;
    g.has_y = p.find('y') != std::string::npos;
    g.x_neg = p.find('X') != std::string::npos;
    g.y_neg = p.find('Y') != std::string::npos;
    g.has_x |= g.x_neg;
    g.has_y |= g.y_neg;
    g.w = w;
    g.h = h;
    g.x = x;
    g.y = y;
    return g;
}

// Each missing dimension takes its own default, and the cat keeps 150x300 whatever size is asked
// for. An offset of zero from the far edge must print as -0, which the sign flag alone tells apart
// from +0.
TEST(Face, Geometries) {
    struct Case {
        bool given;
        kv::GeomSpec g;
        const char* analog;
        const char* cat;
    } cases[] = {
        {false, {}, "164x164", "150x300"},
        {true, spec("xy", 0, 0, 10, 10), "164x164+10+10", "150x300+10+10"},
        {true, spec("wh", 200, 100, 0, 0), "200x100", "150x300"},
        {true, spec("h", 0, 100, 0, 0), "164x100", "150x300"},
        {true, spec("whxy", 90, 80, 3, 4), "90x80+3+4", "150x300+3+4"},
        {true, spec("XY", 0, 0, -5, 0), "164x164-5-0", "150x300-5-0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kv::analog_geometry(c.given, c.g).geometry, c.analog);
        EXPECT_EQ(kv::cat_geometry(c.given, c.g).geometry, c.cat);
    }
    kv::Placed p = kv::analog_geometry(true, spec("w", 300, 0, 0, 0));
    EXPECT_EQ(p.width, 300);
    EXPECT_EQ(p.height, 164);

    // The default width is the text's 120 plus 31 on each side, and the height is 10 + 3 plus 10
    // above and below. A wider window centres the text, (400 - 120) / 2 = 140, but x does not drop
    // below 31 when the window is too narrow.
    kv::TextBox t{120, 10, 3, 11, 10};  // W0 = 182, H0 = 33
    kv::Placed d = kv::digital_geometry(false, {}, t);
    EXPECT_EQ(d.geometry, "182x33");
    EXPECT_EQ(d.text_x, 31);
    EXPECT_EQ(d.text_y, 20);
    d = kv::digital_geometry(true, spec("w", 400, 0, 0, 0), t);
    EXPECT_EQ(d.geometry, "400x33");
    EXPECT_EQ(d.text_x, 140);
    EXPECT_EQ(d.text_y, 20);
    d = kv::digital_geometry(true, spec("wxy", 100, 0, 1, 2), t);  // narrower than the text
    EXPECT_EQ(d.geometry, "100x33+1+2");
    EXPECT_EQ(d.text_x, 31);
    d = kv::digital_geometry(true, spec("whxy", 100, 60, 1, 2), t);
    EXPECT_EQ(d.text_x, 31);
    EXPECT_EQ(d.text_y, 36);
    EXPECT_EQ(kv::digital_origin(400, 60, t), (Point{140, 34}));
    // Only x is held at its margin here; y follows the tiny height down to 5.
    EXPECT_EQ(kv::digital_origin(10, 2, t), (Point{31, 5}));
}

// The flag carries over between calls, so a minute seen twice rings once. Minutes other than 0 and
// 30 arm it again.
TEST(Face, Chime) {
    bool chimed = false;
    std::vector<int> bells;
    for (int m : {59, 0, 0, 1, 29, 30, 30, 31, 0}) bells.push_back(kv::chime_bells(chimed, m));
    EXPECT_EQ(bells, (std::vector<int>{0, 2, 0, 0, 0, 1, 0, 0, 2}));
}

}  // namespace
