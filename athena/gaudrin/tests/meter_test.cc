/*
 * Checks the meter's arithmetic without a display: shares of the counters, needle sweeps, dial
 * points and options. Most tests walk a table of inputs and expected results, and a failure prints
 * the case it belongs to. The functions under test write into arrays or settings passed to them,
 * so cases start from fresh copies and leave nothing behind for the next.
 */
#include "meter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gaudrin {
namespace {

// In the wrap case, 0x10 minus 0xFFFFFFF0 is 32 modulo 2^32, the only time elapsed, hence 100. In
// the backwards case the differences are 100, 100, 0 and -10; the last counts as 0, so the total
// is 200 and the first two get 50 each.
TEST(GaudrinPercentages, Table) {
    struct Case {
        const char* name;
        uint32_t prev[kDials], cur[kDials];
        int before[kDials], want[kDials];
    };
    const Case cases[] = {
        {"plain shares", {0, 0, 0, 0}, {50, 25, 20, 5}, {0, 0, 0, 0}, {50, 25, 20, 5}},
        {"truncated toward zero", {0, 0, 0, 0}, {1, 1, 1, 0}, {0, 0, 0, 0}, {33, 33, 33, 0}},
        {"total 0 keeps the values", {7, 7, 7, 7}, {7, 7, 7, 7}, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {"wrap modulo 2^32", {0xFFFFFFF0u, 0, 0, 0}, {0x10u, 0, 0, 0}, {0, 0, 0, 0}, {100, 0, 0, 0}},
        {"a counter going backwards counts 0", {100, 0, 0, 50}, {200, 100, 0, 40}, {0, 0, 0, 0},
         {50, 50, 0, 0}},
    };
    for (const Case& k : cases) {
        uint32_t prev[kDials];
        int v[kDials];
        // percentages() writes to both arrays, while the table is const and `k.before` shows which
        // values must survive a total of 0.
        for (int i = 0; i < kDials; ++i) prev[i] = k.prev[i], v[i] = k.before[i];
        percentages(prev, k.cur, v);
        for (int i = 0; i < kDials; ++i) {
            EXPECT_EQ(v[i], k.want[i]) << k.name << " dial " << i;
            // `prev` has to catch up with `cur` even when nothing elapsed or a counter went
            // backwards.
            EXPECT_EQ(prev[i], k.cur[i]) << k.name << " previous " << i;
        }
    }
}

// Halving starts above 100: 3 of 3 stays 100, while 5 of 4 is 125 and becomes 62, and 4 of 2 is
// 200 and becomes 100.
TEST(GaudrinPercentages, Share) {
    const struct {
        uint64_t diff, total;
        int want;
    } cases[] = {{1, 3, 33}, {2, 3, 66}, {3, 3, 100}, {5, 4, 62}, {4, 2, 100}, {0, 9, 0}};
    for (auto& k : cases) EXPECT_EQ(share(k.diff, k.total), k.want) << k.diff << "/" << k.total;
}

TEST(GaudrinSweep, BothPassesBothWays) {
    struct Case {
        int d, n;
        std::vector<int> first, second;
    };
    const Case cases[] = {
        {0, 3, {0, 1, 2}, {1, 2, 3}},
        {5, 2, {5, 4, 3}, {4, 3, 2}},
        {4, 4, {}, {}},
        {0, 1, {0}, {1}},
    };
    for (const Case& k : cases) {
        Sweep s = sweep(k.d, k.n);
        EXPECT_EQ(s.first, k.first) << k.d << "->" << k.n;
        EXPECT_EQ(s.second, k.second) << k.d << "->" << k.n;
    }
    // Every value drawn twice but the two ends: one needle, at n.
    Sweep s = sweep(0, 100);
    // The first pass covers 0 to 99 and leaves out the target, which comes last in the second
    // pass.
    EXPECT_EQ(s.first.size(), 100u);
    EXPECT_EQ(s.second.back(), 100);
}

TEST(GaudrinGeometry, Points) {
    // Exact comparison works because these whole numbers are represented exactly in a double.
    EXPECT_EQ(value_angle(0), 330);
    EXPECT_EQ(value_angle(50), 180);
    EXPECT_EQ(value_angle(100), 30);
    Point top = dial_point(100, 100, 180, 0.75);
    EXPECT_EQ(top.x, 51);
    EXPECT_EQ(top.y, 12);  // 51 - 38.25, truncated toward zero
    // Angle 0 points down. The centre is at 100 / 2 + 1 = 51, so radius factor 1 reaches 102.
    Point bottom = dial_point(100, 100, 0, 1);
    EXPECT_EQ(bottom.x, 51);
    EXPECT_EQ(bottom.y, 102);
    Point right = dial_point(100, 100, 90, 0.5);
    // 51 + 25.5 is 76.5, truncated to 76.
    EXPECT_EQ(right.x, 76);
    EXPECT_EQ(right.y, 51);
}

// The pointers lead into the strings of `v`, so the vector must outlive the result and stay
// unchanged while it is in use.
std::vector<char*> args(std::vector<std::string>& v) {
    std::vector<char*> a;
    for (auto& s : v) a.push_back(&s[0]);
    return a;
}

TEST(GaudrinOptions, Table) {
    struct Case {
        std::vector<std::string> argv;
        bool ok;
        std::string host;
        int interval, mon;
    };
    const Case cases[] = {
        {{"gaudrin"}, true, "h", 3000, -1},
        {{"gaudrin", "-update"}, true, "h", 3000, -1},
        {{"gaudrin", "-bogus"}, true, "h", 3000, -1},
        {{"gaudrin", "-update", "1"}, true, "h", 1000, -1},
        {{"gaudrin", "-update", "5"}, true, "h", 5000, -1},
        {{"gaudrin", "-update", "0"}, true, "h", 1000, -1},
        {{"gaudrin", "-update", "x"}, true, "h", 1000, -1},
        {{"gaudrin", "-update", "-4"}, true, "h", 1000, -1},
        {{"gaudrin", "-host", "far", "-mon", "wait"}, true, "far", 3000, 3},
        {{"gaudrin", "-mon", "sys"}, true, "h", 3000, 2},
        {{"gaudrin", "-mon", "user"}, true, "h", 3000, 1},
        {{"gaudrin", "-mon", "idle"}, true, "h", 3000, 0},
        {{"gaudrin", "-mon", "load"}, false, "h", 3000, -1},
        {{"gaudrin", "-update", "2", "-host"}, false, "h", 2000, -1},
        {{"gaudrin", "-x", "1"}, false, "h", 3000, -1},
    };
    for (const Case& k : cases) {
        // A copy is needed because the table is const and argv takes pointers to writable
        // characters.
        std::vector<std::string> v = k.argv;
        std::vector<char*> a = args(v);
        Settings s;
        s.host = "h";
        std::string label = v.size() > 1 ? v[1] + " " + std::to_string(v.size()) : "none";
        EXPECT_EQ(parse_options(static_cast<int>(a.size()), a.data(), &s), k.ok) << label;
        // After a refusal the settings are not compared, since options before the bad one may
        // already have been stored.
        if (!k.ok) continue;
        EXPECT_EQ(s.host, k.host) << label;
        EXPECT_EQ(s.interval_ms, k.interval) << label;
        EXPECT_EQ(s.mon, k.mon) << label;
    }
}

}  // namespace
}  // namespace gaudrin
