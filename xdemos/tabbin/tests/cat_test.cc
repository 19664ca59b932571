// The cat's engine: timings of rest, wash, scratch, yawn and sleep, waking,
// walls, speed, the clamp, the direction rule and the picture choice.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cat.h"

namespace tabbin {
namespace {

// The pointer where the cat aims: its bottom middle.
int target_x(const Cat &c) {
    return c.x + 16;
}
int target_y(const Cat &c) {
    return c.y + 32;
}

// The current and the previous pointer both start at the aim point, so the first tick sees neither
// a distance to run nor a pointer move.
Cat settled_cat() {
    Cat c = make_cat(320, 256, 16.0);
    c.ptr_x = c.prev_ptr_x = target_x(c);
    c.ptr_y = c.prev_ptr_y = target_y(c);
    return c;
}

TEST(Cat, StartsInTheMiddleAtRest) {
    // Each coordinate is half of the side less 16: (320 - 16) / 2 = 152 and (256 - 16) / 2 = 120.
    // The thresholds are the sines of 67.5 and 22.5 degrees.
    Cat c = make_cat(320, 256, 16.0);
    EXPECT_EQ(c.x, 152);
    EXPECT_EQ(c.y, 120);
    EXPECT_EQ(c.state, kResting);
    EXPECT_NEAR(c.t1, 0.92388, 1e-5);
    EXPECT_NEAR(c.t2, 0.38268, 1e-5);
}

TEST(Cat, WithAStillPointerRestsWashesScratchesYawnsAndSleeps) {
    Cat c = settled_cat();
    std::vector<std::pair<int, int>> changes; // (tick, new state)
    int state = c.state;
    for (int t = 1; t <= 200; ++t) {
        tick(c, target_x(c), target_y(c));
        if (c.state != state)
            changes.push_back({t, state = c.state});
    }
    // The ticks are running totals: rest lasts 8, washing 20, scratching 8 and yawning 6.
    // Comparing the whole list also proves that no further change comes up to tick 200.
    std::vector<std::pair<int, int>> want = {
        {8, kWashing}, {28, kScratching}, {36, kYawning}, {42, kSleeping}};
    EXPECT_EQ(changes, want);
}

TEST(Cat, AMoveOfSixPixelsLetsItSleepAndSevenWakeIt) {
    struct Row {
        // The limit holds for each axis by itself: (-6, -6) is about 8.5 pixels away and still
        // lets the cat sleep, while (-7, 3) wakes it through x alone.
        int dx, dy, state;
    } rows[] = {{6, 0, kSleeping}, {0, 6, kSleeping}, {-6, -6, kSleeping},
                {7, 0, kAwake},    {0, -7, kAwake},   {-7, 3, kAwake}};
    for (const Row &r : rows) {
        Cat c = settled_cat();
        c.state = kSleeping;
        tick(c, target_x(c) + r.dx, target_y(c) + r.dy);
        EXPECT_EQ(c.state, r.state) << r.dx << "," << r.dy;
    }
}

TEST(Cat, EveryRestingStateWakesOnAMove) {
    for (int s : {kResting, kWashing, kScratching, kYawning, kSleeping, kWallTop, kWallBottom,
                  kWallLeft, kWallRight}) {
        Cat c = settled_cat();
        c.state = s;
        // 40 pixels is well past the 6 that count as still. The count must restart with the new
        // state, or ticks already spent would shorten it.
        tick(c, target_x(c) + 40, target_y(c));
        EXPECT_EQ(c.state, kAwake) << "state " << s;
        EXPECT_EQ(c.state_count, 0);
    }
}

TEST(Cat, AtRestAgainstAWallWithThePointerBeyondItScratchesTheWall) {
    struct Row {
        const char *label;
        // 288 is 320 - 32 and 224 is 256 - 32, the furthest places where the whole picture fits.
        // In the "inside" row the pointer is at the aim point, (100 + 16, 100 + 32), so the cat
        // washes instead.
        int x, y, px, py, state;
    } rows[] = {
        {"left", 0, 100, -30, 132, kWallLeft},    {"right", 288, 100, 350, 132, kWallRight},
        {"top", 100, 0, 116, -20, kWallTop},      {"bottom", 100, 224, 116, 300, kWallBottom},
        {"inside", 100, 100, 116, 132, kWashing},
    };
    for (const Row &r : rows) {
        Cat c = make_cat(320, 256, 16.0);
        c.x = c.last_x = r.x;
        c.y = c.last_y = r.y;
        c.ptr_x = c.prev_ptr_x = r.px;
        c.ptr_y = c.prev_ptr_y = r.py;
        // Eight ticks is the length of a rest, and the wall or the wash is chosen when it ends.
        for (int t = 0; t < 8; ++t)
            tick(c, r.px, r.py);
        EXPECT_EQ(c.state, r.state) << r.label;
    }
}

TEST(Cat, RunsIntoTheWallThenRestsThere) {
    Cat c = settled_cat();
    c.state = kRunLeft;
    int px = -50, py = target_y(c);
    c.ptr_x = c.prev_ptr_x = px;
    int t = 0;
    // From x = 152 at 16 pixels a tick the wall is about 10 ticks away. The limit of 100 makes a
    // cat that keeps running fail the test instead of hanging it.
    while (c.state != kResting && t < 100)
        tick(c, px, py), ++t;
    EXPECT_EQ(c.state, kResting);
    EXPECT_EQ(c.x, 0);
    for (int i = 0; i < 8; ++i)
        tick(c, px, py);
    EXPECT_EQ(c.state, kWallLeft);
}

TEST(Cat, SpeedBoundsTheStepAndANearPointerIsReachedInOneTick) {
    Cat c = make_cat(320, 256, 4.0);
    c.state = kRunRight;
    // Twenty steps of at most 4 cover 80 pixels, and the pointer is over 200 away, so the cat is
    // under way in every pass. Truncating the step can shorten it but not lengthen it.
    for (int i = 0; i < 20; ++i) {
        tick(c, 10, 10);
        EXPECT_LE(std::hypot(c.mx, c.my), 4.0);
    }
    // Three pixels is less than one step of 4, so the cat goes the whole distance and no further.
    // The next tick has a zero step, which puts it at rest.
    Cat n = make_cat(320, 256, 4.0);
    n.state = kRunRight;
    n.ptr_x = n.prev_ptr_x = target_x(n) + 3;
    int x0 = n.x;
    tick(n, target_x(n) + 3, target_y(n));
    EXPECT_EQ(n.x, x0 + 3);
    tick(n, target_x(n), target_y(n));
    EXPECT_EQ(n.state, kResting);
}

TEST(Cat, AStepTowardAFarPointerTruncatesTowardZero) {
    Cat c = make_cat(320, 256, 16.0);
    c.x = c.y = 0;
    track_pointer(c, 16 + 30, 32 + 40); // 3-4-5 triangle, distance 50
    EXPECT_EQ(c.mx, 9);                 // 16 * 30 / 50 = 9.6
    EXPECT_EQ(c.my, 12);                // 40 * 16 / 50 = 12.8
    // track_pointer leaves the position alone, so this call aims from (16, 32) again. Rounding
    // down would give -10 and -13 here, which would make the cat faster to the left and upward.
    track_pointer(c, 16 - 30, 32 - 40);
    EXPECT_EQ(c.mx, -9);
    EXPECT_EQ(c.my, -12);
}

TEST(Cat, ResizingBelowTheCatPullsItBackInside) {
    Cat c = make_cat(320, 256, 16.0);
    c.x = 250;
    c.y = 200;
    resize(c, 100, 80);
    // The largest position is the side less the picture: 100 - 32 = 68 and 80 - 32 = 48. The
    // second resize keeps the size and checks the other end, where a negative x becomes 0.
    EXPECT_EQ(c.x, 68);
    EXPECT_EQ(c.y, 48);
    c.x = -5;
    resize(c, 100, 80);
    EXPECT_EQ(c.x, 0);
}

TEST(Cat, DirectionRuleAtTheEightDirectionsAndTheBoundaries) {
    struct Row {
        // y grows downward, so a negative my means up. The sine decides: 41 / hypot(100, 41) is
        // 0.379, below T2, and 42 gives 0.387, above it. Likewise 100 / hypot(41, 100) is 0.925,
        // above T1, and with 42 it is 0.922, below.
        int mx, my, state;
    } rows[] = {
        {0, 0, kResting},
        {0, -5, kRunUp},
        {0, 5, kRunDown},
        {5, 0, kRunRight},
        {-5, 0, kRunLeft},
        {5, -5, kRunUpRight},
        {-5, -5, kRunUpLeft},
        {5, 5, kRunDownRight},
        {-5, 5, kRunDownLeft},
        // Around 22.5 and 67.5 degrees: s against T2 and T1.
        {100, -41, kRunRight},
        {100, -42, kRunUpRight},
        {41, -100, kRunUp},
        {42, -100, kRunUpRight},
        {-100, -41, kRunLeft},
        {-100, -42, kRunUpLeft},
        {100, 41, kRunRight},
        {100, 42, kRunDownRight},
        {42, 100, kRunDownRight},
        {41, 100, kRunDown},
        {-42, 100, kRunDownLeft},
        {-41, 100, kRunDown},
    };
    // Built by make_cat because the thresholds of a plain Cat are 0.
    Cat c = make_cat(320, 256, 16.0);
    for (const Row &r : rows) {
        c.mx = r.mx;
        c.my = r.my;
        EXPECT_EQ(direction_state(c), r.state) << r.mx << "," << r.my;
    }
}

TEST(Cat, PictureChoiceAlternatesEveryTickAndSleepsFourTicksAPicture) {
    Cat c = make_cat(320, 256, 16.0);
    struct Row {
        // A running cat takes its first picture on even ticks and its second on odd ones. Asleep,
        // tick / 4 is what alternates: 3 / 4 is 0 and gives 6, 4 / 4 is 1 and gives 7, 8 / 4 is 2
        // and gives 6 again.
        int state, tick, frame;
    } rows[] = {
        {kSleeping, 0, 6}, {kSleeping, 3, 6}, {kSleeping, 4, 7},   {kSleeping, 7, 7},
        {kSleeping, 8, 6}, {kRunUp, 0, 9},    {kRunUp, 1, 10},     {kRunUp, 2, 9},
        {kWashing, 1, 1},  {kWashing, 2, 2},  {kWallRight, 5, 32}, {kResting, 1, 1},
    };
    for (const Row &r : rows) {
        c.state = r.state;
        c.tick_count = r.tick;
        EXPECT_EQ(frame_for(c), r.frame) << "state " << r.state << " tick " << r.tick;
    }
}

TEST(Cat, ATickErasesTheOldSquareOnlyWhenTheCatMoved) {
    Cat c = settled_cat();
    Drawing first = tick(c, target_x(c), target_y(c));
    EXPECT_FALSE(first.erase);
    EXPECT_EQ(first.frame, 1);
    c.state = kRunRight;
    int x0 = c.x;
    tick(c, target_x(c) + 100, target_y(c)); // moves during this tick
    // The tick before drew at x0 and then took its step, so the old square is erased one tick
    // after the move was worked out.
    Drawing d = tick(c, target_x(c) + 100, target_y(c));
    EXPECT_TRUE(d.erase);
    EXPECT_EQ(d.erase_x, x0);
    EXPECT_GT(d.x, x0);
}

TEST(Cat, CountersWrapAndStop) {
    Cat c = settled_cat();
    c.state = kSleeping;
    // From 9998 the tick counter goes to 0, while the state counter stays at 9999, so neither can
    // overflow however long the cat sleeps.
    c.tick_count = 9998;
    c.state_count = 9999;
    tick(c, target_x(c), target_y(c));
    EXPECT_EQ(c.tick_count, 0);
    EXPECT_EQ(c.state_count, 9999);
}

} // namespace
} // namespace tabbin
