#include <gtest/gtest.h>

#include "xview.h"

// Expiries of a timer armed at t = 1000 ms, each asked right after the one
// before (as the notifier does), and after a late wake-up.
TEST(Timer, ScheduleFromFirstDelayAndInterval) {
    struct {
        const char* what;
        int first, interval;
        long after;
        long want;
    } cases[] = {
        {"first expiry", 2, 1, 999, 3000},
        {"then each interval", 2, 1, 3000, 4000},
        {"a little late still keeps the grid", 2, 1, 4030, 5000},
        {"a missed tick is skipped, not bunched", 4, 60, 65000 + 1, 125000},
        {"one shot fires once", 5, 0, 999, 6000},
        {"one shot is then done", 5, 0, 6000, -1},
        {"(0, 0) stops", 0, 0, 999, -1},
        {"(0, n) fires at once", 0, 3, 999, 1000},
        {"(0, n) then every n", 0, 3, 1000, 4000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xv_timer_next(1000, c.first, c.interval, c.after), c.want) << c.what;
}

TEST(Timer, NoDriftOverManyIntervals) {
    long t = 999, armed = 1000;
    for (int i = 0; i < 10000; i++) t = xv_timer_next(armed, 1, 1, t + 7);  // each call 7 ms late
    EXPECT_EQ(t, armed + 1000L * 10000);
}
