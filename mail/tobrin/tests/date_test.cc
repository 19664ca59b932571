/*
 * Checks that date text from mail headers becomes seconds since 1970, and that such seconds become
 * the short text of the date column. The first test walks a table in which -1 stands for text that
 * can't be used. Both set the zone to UTC first, because some results depend on local time.
 */
#include "date.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// 5 March 1991 19:20 GMT.
constexpr int64_t kT = 668200800;

// A zone is taken off to reach GMT: 14:20 at -0500 is 19:20, the same moment as 20:20 MET.
TEST(Date, Table) {
    struct Case {
        const char *text;
        int64_t want;
    } cases[] = {
        {"Tue, 5 Mar 91 14:20 -0500", kT},
        {"5 Mar 1991 1420 EST", kT},
        {"5 Mar 91 19:20 GMT", kT},
        {"5 Mar 91 19:20:00 +0000", kT},
        {"5 Mar 91 19:20 xyz", kT - 1}, // unknown zone word
        {"5 Mar 91 19:20 Z", kT},
        {"5 Mar 91 20:20 MET", kT},
        {"5 Mar 91 18:20 a", kT}, // military: a is -1 hour as tabled, negated
        {"5 Mar 91 20:20 n", kT},
        {"5-mar-91 19:20:30 ut", kT + 30},
        {"4 Mar 91 24:00 -0000", 668131200},
        {"29 Feb 1992 00:00 GMT", 699321600},
        {"1 Jan 1970 00:00 GMT", 0},
        {"1 Jan 05 00:00 GMT", 1104537600}, // two-digit year before 70 is 20xx
        {"1 Jan 2040 00:00 GMT", -1},       // past the index's 32 bits
        {"32 Mar 91 10:00 GMT", -1},
        {"5 Mar 91 25:00 GMT", -1},
        {"5 Mar 91 10:60 GMT", -1},
        {"5 Foo 91 10:00 GMT", -1},
        {"", -1},
        {"garbage", -1},
        {"Tue Mar  5 19:20:00 1991", kT}, // ctime form, local zone UTC
    };
    setenv("TZ", "UTC", 1);
    tzset();
    for (const Case &c : cases)
        EXPECT_EQ(c.want, parsedate(c.text, kT)) << c.text;
}

TEST(Date, Text) {
    setenv("TZ", "UTC", 1);
    tzset();
    // Nine characters of text and the closing NUL.
    char out[10] = {};
    datetext(kT, out);
    EXPECT_STREQ(" 5 Mar 91", out);
    datetext(117028800, out); // 16 September 1973
    EXPECT_STREQ("16 Sep 73", out);
}

} // namespace
