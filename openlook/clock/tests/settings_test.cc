/*
 * Checks parse_clockrc and format_clockrc against fixed texts, with the fields in the order face,
 * seconds, date.
 */
#include "settings.h"

#include <gtest/gtest.h>

TEST(Clockrc, ParseTable) {
    // A field that is no number, or one too large, ends the reading, and the fields from there on
    // keep the defaults 1 0 0: "0 y 1" gives 0 0 0.
    struct Row { const char* text; int face, seconds, date; } rows[] = {
        {"", 1, 0, 0},          {"0 1 1\n", 0, 1, 1},    {"0", 0, 0, 0},
        {"0 1", 0, 1, 0},       {"  0\n1\t1", 0, 1, 1},  {"2 1 1", 1, 1, 1},
        {"-1 0 1", 1, 0, 1},    {"x 1 1", 1, 0, 0},      {"0 y 1", 0, 0, 0},
        {"99999999999999 1 1", 1, 0, 0}, {"+0 +1 -0", 0, 1, 0}, {"0,1,1", 0, 0, 0},
    };
    for (const Row& r : rows) {
        Settings s = parse_clockrc(r.text);
        EXPECT_EQ(s.face, r.face) << r.text;
        EXPECT_EQ(s.seconds, r.seconds) << r.text;
        EXPECT_EQ(s.date, r.date) << r.text;
    }
}

TEST(Clockrc, FormatRoundTrips) {
    Settings s{0, 1, 1};
    EXPECT_EQ(format_clockrc(s), "0 1 1\n");
    EXPECT_EQ(format_clockrc(Settings{}), "1 0 0\n");
    Settings back = parse_clockrc(format_clockrc(s));
    EXPECT_EQ(back.face, 0);
    EXPECT_EQ(back.date, 1);
}
