// The worms' engine: directions, moves and wrap, trails, colour entries,
// the hue circle, and the command line.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "worms.h"

namespace worms {
namespace {

// A random source that repeats one value. make_worm uses it as direction v % 36, and move only
// looks at whether it is odd or even, so a test can choose each turn.
Random fixed(long v) {
    return [v] { return v; };
}

// Each row is a direction in steps of 10 degrees with its step at size 2. Truncation goes towards
// zero: direction 35 has cos 350 * 2 = 1.97, which gives 1, and sin 350 * 2 = -0.35, which gives
// 0.
TEST(Worms, DirectionTableIsTruncatedThroughSinglePrecision) {
    Table t = make_table(2);
    struct Row {
        int k, dx, dy;
    } rows[] = {{0, 2, 0}, {3, 1, 1}, // sin 30 degrees is just below 0.5 in double precision
                {6, 1, 1}, {9, 0, 2}, {18, -2, 0}, {27, 0, -2}, {33, 1, -1}, {35, 1, 0}};
    for (const Row &r : rows) {
        EXPECT_EQ(t.dx[r.k], r.dx) << r.k;
        EXPECT_EQ(t.dy[r.k], r.dy) << r.k;
    }
    // What double precision would give.
    EXPECT_EQ(int(std::sin(30 * M_PI / 180) * 2), 0);
    EXPECT_EQ(int(std::cos(60 * M_PI / 180) * 2), 1);
    Table big = make_table(100);
    // 100 * cos 10 = 98.48 and 100 * sin 10 = 17.36, both cut to whole pixels.
    EXPECT_EQ(big.dx[1], 98);
    EXPECT_EQ(big.dy[1], 17);
}

TEST(Worms, AWormStartsAtTheCentreAndTurnsTenDegreesAStep) {
    Worm w = make_worm(5, 500, 300, fixed(40));
    EXPECT_EQ(w.hx, 250);
    EXPECT_EQ(w.hy, 150);
    // 40 % 36 = 4.
    EXPECT_EQ(w.dir, 4);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w.xs[size_t(i)], 250);
    Table t = make_table(2);
    move(w, t, 500, 300, fixed(1)); // odd: one direction on
    EXPECT_EQ(w.dir, 5);
    // Two steps back from 5 lead through 4 to 3.
    move(w, t, 500, 300, fixed(2)); // even: one back
    move(w, t, 500, 300, fixed(2));
    EXPECT_EQ(w.dir, 3);
}

// Rows give the step size, the direction to move in, the head before the move, the window and the
// head wanted after it. For size 1000 to the right, (10 + 1000 + 300) % 300 = 110; to the left, 10
// - 1000 + 300 = -690 leaves -90, and adding 300 gives 210.
TEST(Worms, HeadsWrapAtEveryEdgeAndWithLargeSteps) {
    struct Row {
        int size, dir, x, y, w, h, want_x, want_y;
    } rows[] = {
        {2, 0, 499, 10, 500, 300, 1, 10},      // right edge, moving right
        {2, 18, 0, 10, 500, 300, 498, 10},     // left edge, moving left
        {2, 9, 10, 299, 500, 300, 10, 1},      // bottom, moving down
        {2, 27, 10, 0, 500, 300, 10, 298},     // top, moving up
        {1000, 0, 10, 10, 300, 200, 110, 10},  // a step of three widths and more
        {1000, 18, 10, 10, 300, 200, 210, 10}, // the same leftwards: no negative square
        {3000, 27, 5, 5, 7, 7, 5, 1},          // (5 - 3000 + 7) mod 7
    };
    for (const Row &r : rows) {
        Table t = make_table(r.size);
        Worm w = make_worm(3, r.w, r.h, fixed(0));
        // The head is placed by hand after make_worm has put it at the centre; move reads only hx,
        // hy and dir to find the new square.
        w.hx = r.x;
        w.hy = r.y;
        w.dir = (r.dir + 1) % kDirections; // the move turns one back first
        Move m = move(w, t, r.w, r.h, fixed(0));
        EXPECT_EQ(m.hx, r.want_x) << "size " << r.size << " dir " << r.dir;
        EXPECT_EQ(m.hy, r.want_y) << "size " << r.size << " dir " << r.dir;
        EXPECT_GE(m.hx, 0);
        EXPECT_LT(m.hx, r.w);
    }
}

TEST(Worms, TheTailIsClearedLengthStepsLaterAndLengthZeroNeverClears) {
    Table t = make_table(2);
    // Copies of a std::function copy its captures, so the generator sits behind a shared pointer
    // and every copy draws from one sequence. The shift leaves 31 bits, never negative, as
    // random() does; make_worm needs that for a valid direction.
    auto gen = std::make_shared<std::mt19937>(3);
    Random rnd = [gen] { return long((*gen)() >> 1); };
    Worm w = make_worm(4, 400, 400, rnd);
    std::vector<std::pair<int, int>> heads;
    for (int i = 0; i < 20; ++i) {
        Move m = move(w, t, 400, 400, rnd);
        ASSERT_TRUE(m.clear);
        // The ring holds 4 squares, all at the centre (200, 200) to begin with. Moves 0 to 3
        // therefore clear the centre, and move 4 clears the head drawn by move 0.
        if (i >= 4)
            EXPECT_EQ(std::make_pair(m.cx, m.cy), heads[size_t(i - 4)]) << i;
        else
            EXPECT_EQ(std::make_pair(m.cx, m.cy), std::make_pair(200, 200));
        heads.push_back({m.hx, m.hy});
    }
    // Length 0 makes an empty ring, so move has no old square to report.
    Worm trail = make_worm(0, 400, 400, rnd);
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(move(trail, t, 400, 400, rnd).clear);
}

// Without the march, worm 2 of 3 gets 2 * 256 / 3 = 170. With it the counter is added and wraps:
// worm 10 of 64 at c = 1000 gives 40 + 1000 = 1040, and 1040 % 256 = 16.
TEST(Worms, ColourEntriesWithAndWithoutTheMarch) {
    struct Row {
        int i, count;
        long c;
        int n, want;
    } rows[] = {{0, 64, 0, 256, 0},    {1, 64, 0, 256, 4},      {63, 64, 0, 256, 252},
                {63, 64, 1, 256, 253}, {63, 64, 4, 256, 0},     {10, 64, 1000, 256, 16},
                {2, 3, 0, 256, 170},   {499, 500, 0, 256, 255}, {5, 500, 7, 16, 7}};
    for (const Row &r : rows)
        EXPECT_EQ(color_entry(r.i, r.count, r.c, r.n), r.want)
            << r.i << "/" << r.count << " c " << r.c;
}

// Rows cover whole hue steps, where the colour is pure, and points halfway between them. Entry 192
// of 256 is hue 4.5, so red is 1 - 0.9 * 0.5 = 0.55 and (int)(255 * 0.55) = 140.
TEST(Worms, TheHueCircle) {
    struct Row {
        int i, n;
        Rgb want;
    } rows[] = {
        {0, 256, {255 << 8, 25 << 8, 25 << 8}},    // red: p = 0.1 -> (int)25.5
        {64, 256, {140 << 8, 255 << 8, 25 << 8}},  // hue 1.5: q = 1 - 0.9 * 0.5
        {128, 256, {25 << 8, 255 << 8, 255 << 8}}, // cyan
        {192, 256, {140 << 8, 25 << 8, 255 << 8}}, {1, 6, {255 << 8, 255 << 8, 25 << 8}}, // yellow
        {5, 6, {255 << 8, 25 << 8, 255 << 8}},                                            // magenta
    };
    for (const Row &r : rows) {
        Rgb c = hue_color(r.i, r.n);
        EXPECT_EQ(c.red, r.want.red) << r.i << "/" << r.n;
        EXPECT_EQ(c.green, r.want.green) << r.i << "/" << r.n;
        EXPECT_EQ(c.blue, r.want.blue) << r.i << "/" << r.n;
    }
}

// The accepted rows mix joined values, separate values and grouped flags. Among the refused ones,
// 100000 and 200 are each in range, but their product of 20000000 squares is above the limit of 1
// << 24, which is 16777216.
TEST(Worms, CommandLines) {
    struct Row {
        std::vector<std::string> args;
        bool usage;
        int l, n, s;
    } rows[] = {
        {{}, false, 50, 64, 2},
        {{"-l", "0"}, false, 0, 64, 2},
        {{"-l10", "-n", "3", "-s7"}, false, 10, 3, 7},
        {{"-SCR"}, false, 50, 64, 2},
        {{"-CRl", "5"}, false, 5, 64, 2},
        {{"-l", "-1"}, true, 0, 0, 0},
        {{"-n", "0"}, true, 0, 0, 0},
        {{"-s", "0"}, true, 0, 0, 0},
        {{"-s", "4097"}, true, 0, 0, 0},
        {{"-n", "12x"}, true, 0, 0, 0},
        {{"-n", " 3"}, true, 0, 0, 0},
        {{"-l", "99999999999"}, true, 0, 0, 0},
        {{"-l", "100000", "-n", "200"}, true, 0, 0, 0},
        {{"-l"}, true, 0, 0, 0},
        {{"-x"}, true, 0, 0, 0},
    };
    for (const Row &r : rows) {
        std::vector<std::string> argv = {"worms"};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        Parsed p = parse_args(argv);
        std::string label =
            r.args.empty() ? "(none)" : r.args[0] + (r.args.size() > 1 ? " " + r.args[1] : "");
        EXPECT_EQ(p.usage, r.usage) << label;
        // After a usage error the settings may be half filled, so they are not compared.
        if (r.usage)
            continue;
        EXPECT_EQ(p.s.length, r.l) << label;
        EXPECT_EQ(p.s.count, r.n) << label;
        EXPECT_EQ(p.s.size, r.s) << label;
    }
    // Covers what the rows leave out: the three flags and the two options whose strings are taken
    // over unchanged.
    Parsed f = parse_args({"worms", "-SCR", "-g", "100x100-0-0", "-d", ":5"});
    EXPECT_TRUE(f.s.saver && f.s.march && f.s.rotate);
    EXPECT_EQ(f.s.geometry, "100x100-0-0");
    EXPECT_EQ(f.s.display, ":5");
    EXPECT_EQ(
        usage_text("worms"),
        "usage: worms -S -C -R [-l length] [-s size] [-n number]\n[-g geometry] [-d display]\n"
        " -S screensaver\n -C chromocolor\n -R Rotate colormap\n");
}

} // namespace
} // namespace worms
