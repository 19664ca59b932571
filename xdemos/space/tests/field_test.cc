// The star field's engine: the command line, new objects, updates and the
// shapes' drawing steps.
#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "field.h"

namespace space {
namespace {

// Hands out the given numbers, then zeros.
Random script(std::deque<long> values) {
    // std::function copies its target, so the queue sits behind a shared pointer: all copies of
    // the generator then take from the same sequence.
    auto q = std::make_shared<std::deque<long>>(std::move(values));
    return [q] {
        if (q->empty())
            return 0L;
        long v = q->front();
        q->pop_front();
        return v;
    };
}

Random seeded(unsigned seed) {
    auto gen = std::make_shared<std::mt19937>(seed);
    // The generator gives 32 bits; dropping one keeps the result within the non-negative 31-bit
    // range Random promises.
    return [gen] { return long((*gen)() >> 1); };
}

// Stores a copy of the object at each call, so erasures and drawings are counted alike.
struct Counter : DrawSink {
    std::vector<Object> draws;
    void draw(const Object &o) override { draws.push_back(o); }
};

// The rows show that a display argument beats the environment, that a null or empty DISPLAY
// without one means usage, and that two displays do too. An unknown letter, as in -fx, is refused,
// while a lone "-" and a word without a colon pass unnoticed. -R also turns on full.
TEST(Space, ArgumentsAreReadFromTheLastToTheFirst) {
    struct Row {
        std::vector<const char *> args;
        const char *env;
        bool usage;
        std::string display;
        bool full, root, reverse, color, centre;
    } rows[] = {
        {{}, ":9", false, ":9", false, false, false, false, false},
        {{}, nullptr, true, "", false, false, false, false, false},
        {{}, "", true, "", false, false, false, false, false},
        {{"host:1"}, nullptr, false, "host:1", false, false, false, false, false},
        {{":1", ":2"}, nullptr, true, ":1", false, false, false, false, false},
        {{"-fr", "-C"}, ":3", false, ":3", true, false, true, true, false},
        {{"-R"}, ":3", false, ":3", true, true, false, false, false},
        {{"-c", "word", ":4"}, ":3", false, ":4", false, false, false, false, true},
        {{"-fx"}, ":3", true, ":3", true, false, false, false, false},
        {{"-"}, ":3", false, ":3", false, false, false, false, false},
    };
    for (const Row &r : rows) {
        std::vector<const char *> argv = {"space"};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        Args a = parse_args(int(argv.size()), argv.data(), r.env);
        std::string label = r.args.empty() ? "(none)" : r.args[0];
        EXPECT_EQ(a.usage, r.usage) << label;
        // With usage set the remaining fields carry no promise, so the values in those rows are
        // not compared.
        if (r.usage)
            continue;
        EXPECT_EQ(a.display, r.display) << label;
        EXPECT_EQ(a.full, r.full) << label;
        EXPECT_EQ(a.root, r.root) << label;
        EXPECT_EQ(a.reverse, r.reverse) << label;
        EXPECT_EQ(a.color, r.color) << label;
        EXPECT_EQ(a.centre, r.centre) << label;
    }
}

// Random objects are checked against ranges first, then scripted numbers pin down the exact
// arithmetic, and last the centred field must give X = Y = 0.
TEST(Space, NewObjectsStartFarAwayWithinTheViewAndTheirShapeByChance) {
    Field f;
    Random rnd = seeded(11);
    for (int i = 0; i < 2000; ++i) {
        Object o;
        new_object(o, f, rnd);
        EXPECT_GE(o.Z, 30000);
        EXPECT_LE(o.Z, 65534);
        // The allowed offset grows with depth, so distant objects spread over the same view: at
        // depth 30000 X lies in -4000 to 3999 and Y in -2500 to 2499.
        long e = o.Z * f.width / 3000, b = o.Z * f.height / 3000;
        EXPECT_GE(o.X, -e);
        EXPECT_LT(o.X, e);
        EXPECT_GE(o.Y, -b);
        EXPECT_LT(o.Y, b);
        // Whole-number division makes the size 2 at depth 30000, 1 up to 60000 and 0 beyond;
        // fill_for later raises 0 to 1.
        EXPECT_EQ(o.size, 60000 / o.Z);
        EXPECT_FALSE(o.drawn);
    }
    struct Row {
        long a;
        int shape, color;
    } rows[] = {{10, kStar, 5},        {199, kStar, 5},      {9, kRingedPlanet, 0},
                {3, kRingedPlanet, 0}, {2, kCrossedDisc, 0}, {100, kCrossedDisc, 0}};
    for (const Row &r : rows) {
        Object o;
        new_object(o, f, script({r.a, 5000, 7, 9, 11})); // a, depth, X, Y, colour
        EXPECT_EQ(o.shape, r.shape) << r.a;
        EXPECT_EQ(o.color, r.color) << r.a;
        EXPECT_EQ(o.Z, 35000);
        // 35000 * 400 / 3000 is 4666, so X is 7 - 4666 = -4659.
        EXPECT_EQ(o.X, 7 - 35000 * 400 / 3000);
        // The projection gives -4659 * 1500 / 35000 = -199. The half width is not in it yet;
        // update adds that.
        EXPECT_EQ(o.sx, o.X * 1500 / 35000);
    }
    Field c;
    c.centre = true;
    for (int i = 0; i < 100; ++i) {
        Object o;
        new_object(o, c, rnd);
        EXPECT_EQ(o.X, 0);
        EXPECT_EQ(o.Y, 0);
    }
}

// Checks both sides of the limit: at 65200 one call erases the object, at 65150, 65100 and 65050
// nothing is drawn, and at 64000 it appears again.
TEST(Space, BeyondDepth65000AnObjectIsOnlyErasedAndStaysInvisible) {
    Field f;
    Object o;
    // The third number gives X = 4676 - 4666 = 10 and the fourth Y = 2926 - 2916 = 10, which keeps
    // the object close to the line of sight.
    new_object(o, f, script({50, 5000, 4676, 2926})); // depth 35000, X = Y = 10
    o.Z = 65200;
    o.drawn = true;
    Counter c;
    update(o, f, seeded(1), c);
    EXPECT_EQ(c.draws.size(), 1u); // the erasure
    EXPECT_FALSE(o.drawn);
    for (int i = 0; i < 3; ++i) {
        o.Z -= 50;
        update(o, f, seeded(1), c);
    }
    EXPECT_EQ(c.draws.size(), 1u);
    o.Z = 64000;
    update(o, f, seeded(1), c);
    EXPECT_EQ(c.draws.size(), 2u);
    EXPECT_TRUE(o.drawn);
    // 10 * 1500 / 64000 rounds down to 0, so the object sits at 200, the middle of the window.
    EXPECT_EQ(o.sx, o.X * 1500 / 64000 + 200);
}

TEST(Space, BelowDepth400AnObjectIsErasedAndMadeNew) {
    Field f;
    Object o;
    new_object(o, f, script({50, 5000, 4676, 2926})); // depth 35000, X = Y = 10
    // At this depth the object projects to 10 * 1500 / 600 = 25 from the centre, at (225, 150),
    // well inside the window, so it is drawn.
    o.Z = 600;
    Counter c;
    update(o, f, seeded(2), c);
    ASSERT_TRUE(o.drawn);
    o.Z = 399;
    update(o, f, seeded(2), c);
    // The first call drew and the second only erased: the replacement is far away and is not drawn
    // until a later update.
    EXPECT_EQ(c.draws.size(), 2u);
    EXPECT_FALSE(o.drawn);
    EXPECT_GE(o.Z, 30000);
}

TEST(Space, AnObjectLeavingTheWindowIsMadeNew) {
    Field f;
    Object o;
    new_object(o, f, script({50, 5000, 4676, 2926})); // depth 35000, X = Y = 10
    o.X = 5000;                                       // far right of the line of sight
    o.Z = 1000;                                       // screen x 7700
    Counter c;
    update(o, f, seeded(3), c);
    // The object had never been drawn, so there is nothing to erase, and its replacement is not
    // drawn in the same call either.
    EXPECT_TRUE(c.draws.empty());
    EXPECT_GE(o.Z, 30000);
}

// A step that ends at zero or below gives 200 instead, so the projection never divides by zero:
// 271 becomes 1, but 270 becomes 200. Both are under 400, where the next update makes the object
// new.
TEST(Space, FramesStepTheDepthBy270DownTo200) {
    struct Row {
        long z, want;
    } rows[] = {{30000, 29730}, {271, 1}, {270, 200}, {100, 200}, {-5, 200}};
    for (const Row &r : rows) {
        Object o;
        o.Z = r.z;
        advance(o);
        EXPECT_EQ(o.Z, r.want) << r.z;
    }
}

// The rectangle is twice the size high and, for the ringed planet, four times the size wide. Size
// 10 at (100, 50) thus starts at x = 90 for a star and at 80 for a planet. Size 0 is drawn as 1,
// and 600 as 400.
TEST(Space, FillsAreCentredAndTheSizeIsClampedTo400) {
    struct Row {
        int shape;
        long size, sx, sy;
        Fill want;
    } rows[] = {
        {kStar, 10, 100, 50, {90, 40, 20, 20, 10}},
        {kRingedPlanet, 10, 100, 50, {80, 40, 40, 20, 10}},
        {kCrossedDisc, 3, 0, 0, {-3, -3, 6, 6, 3}},
        {kStar, 0, 5, 5, {4, 4, 2, 2, 1}},
        {kStar, 600, 0, 0, {-400, -400, 800, 800, 400}},
        {kRingedPlanet, 401, 0, 0, {-800, -400, 1600, 800, 400}},
    };
    for (const Row &r : rows) {
        Object o;
        o.shape = r.shape;
        o.size = r.size;
        o.sx = r.sx;
        o.sy = r.sy;
        Fill f = fill_for(o);
        EXPECT_EQ(f.x, r.want.x) << r.shape << " " << r.size;
        EXPECT_EQ(f.y, r.want.y) << r.shape << " " << r.size;
        EXPECT_EQ(f.width, r.want.width) << r.shape << " " << r.size;
        EXPECT_EQ(f.height, r.want.height) << r.shape << " " << r.size;
        EXPECT_EQ(f.size, r.want.size) << r.shape << " " << r.size;
    }
}

// Writes each operation as text in calling order, so one comparison covers the steps, their
// coordinates and their order.
struct Recorder : ShapeCanvas {
    std::vector<std::string> ops;
    void fill_circle(int x, int y, int w, int h) override { add("fill", x, y, w, h); }
    void ellipse(int x, int y, int w, int h) override { add("ellipse", x, y, w, h); }
    void set_xor(bool on) override { ops.push_back(on ? "xor" : "copy"); }
    void clear_line(int x0, int y0, int x1, int y1, int width) override {
        add("clear", x0, y0, x1, y1);
        // Relies on add having just pushed the entry, and appends the line width to it.
        ops.back() += " w" + std::to_string(width);
    }
    void add(const char *op, int a, int b, int c, int d) {
        ops.push_back(std::string(op) + " " + std::to_string(a) + "," + std::to_string(b) + " " +
                      std::to_string(c) + "," + std::to_string(d));
    }
};

// Circles are 2 * size - 1 across, so size 5 fills 9. A planet of size 6 has its circle at x = 6
// and an ellipse 23 wide from y = 3. A disc of size 8 is crossed from 4 to 12 with lines of width
// 8 / 4 = 2; at size 3 the width stays 1.
TEST(Space, ShapesAreDrawnFromCirclesEllipsesAndClearedDiagonals) {
    struct Row {
        int shape, size;
        std::vector<std::string> ops;
    } rows[] = {
        {kStar, 1, {"fill 0,0 1,1"}},
        {kStar, 5, {"fill 0,0 9,9"}},
        {kRingedPlanet, 1, {"xor", "fill 1,0 1,1", "ellipse 0,0 3,1"}},
        {kRingedPlanet, 6, {"xor", "fill 6,0 11,11", "ellipse 0,3 23,6"}},
        {kCrossedDisc, 3, {"fill 0,0 5,5", "clear 1,1 4,4 w1", "clear 4,1 1,4 w1"}},
        {kCrossedDisc, 8, {"fill 0,0 15,15", "clear 4,4 12,12 w2", "clear 12,4 4,12 w2"}},
    };
    for (const Row &r : rows) {
        Recorder c;
        draw_shape(c, r.shape, r.size);
        EXPECT_EQ(c.ops, r.ops) << r.shape << " " << r.size;
    }
}

} // namespace
} // namespace space
