/*
 * Tests the mouse arithmetic without a display: pointer positions go into mouse_motion, which adds
 * the movement to pend_x and pend_y, and mouse_packets drains those into three-byte packets.
 * mouse_button changes the button bits that every packet carries. Near an edge mouse_motion also
 * asks for a warp, and later motion must not count that jump as movement.
 */
#include <gtest/gtest.h>

#include "mouse.h"


#include <vector>

namespace {

std::vector<std::vector<int>> packets(MouseState& m) {
    std::vector<std::vector<int>> out;
    // Movement bytes are signed: without the cast, -60 would compare as 196.
    for (const MousePacket& p : mouse_packets(m))
        out.push_back({p[0], static_cast<signed char>(p[1]), static_cast<signed char>(p[2])});
    return out;
}

TEST(MousePackets, MovementSplitsIntoStepsOfSixty) {
    const struct {
        int dx, dy;
        std::vector<std::vector<int>> want;
    } cases[] = {
        {130, 0, {{0xF0, 60, 0}, {0xF0, 60, 0}, {0xF0, 10, 0}}},
        {-75, 0, {{0xF0, -60, 0}, {0xF0, -15, 0}}},
        {0, 0, {{0xF0, 0, 0}}},
        {5, -70, {{0xF0, 5, -60}, {0xF0, 0, -10}}},
        {60, 60, {{0xF0, 60, 60}}},
    };
    for (const auto& c : cases) {
        MouseState m;
        m.pend_x = c.dx;
        m.pend_y = c.dy;
        EXPECT_EQ(packets(m), c.want) << c.dx << "," << c.dy;
        EXPECT_EQ(m.pend_x, 0);
        EXPECT_EQ(m.pend_y, 0);
    }
}

// A set bit means released. Button 1 clears 0x80, button 2 0x40 and button 3 0x20, so 1 and 3 held
// leave 0x50.
TEST(MousePackets, ButtonsClearTheirBitWhileHeld) {
    MouseState m;
    mouse_button(m, 1, 1);
    EXPECT_EQ(m.buttons, 0x70);
    mouse_button(m, 3, 1);
    EXPECT_EQ(m.buttons, 0x50);
    mouse_button(m, 4, 1);  // wheel: nothing changes
    mouse_button(m, 5, 0);
    EXPECT_EQ(m.buttons, 0x50);
    mouse_button(m, 1, 0);
    mouse_button(m, 2, 1);
    EXPECT_EQ(m.buttons, 0x90);
    EXPECT_EQ(packets(m), (std::vector<std::vector<int>>{{0x90, 0, 0}}));
}

MouseState window(int x, int y) {
    MouseState m;
    m.width = 640;
    m.height = 400;
    m.last_x = x;
    m.last_y = y;
    return m;
}

TEST(MouseMotion, InsideTheWindowNoWarp) {
    MouseState m = window(300, 200);
    MotionStep s = mouse_motion(m, 310, 195);
    EXPECT_TRUE(s.send);
    EXPECT_FALSE(s.warp);
    EXPECT_EQ(m.pend_x, 10);
    EXPECT_EQ(m.pend_y, -5);
    EXPECT_EQ(mouse_motion(m, 310, 195).send, 0);  // no movement, no packet
}

TEST(MouseMotion, EdgeWarps) {
    const struct {
        const char* what;
        int from_x, from_y, x, y;
        int tx, ty;
    } cases[] = {
        {"slow to x=20: middle", 25, 200, 20, 200, 320, 200},
        {"fast into the left edge: far side", 45, 200, 30, 200, 590, 200},
        {"fast into the right edge", 580, 200, 610, 200, 50, 200},
        {"fast to the bottom, slow in x", 300, 340, 303, 370, 320, 50},
        {"slow to the top", 300, 45, 300, 39, 320, 200},
    };
    for (const auto& c : cases) {
        MouseState m = window(c.from_x, c.from_y);
        MotionStep s = mouse_motion(m, c.x, c.y);
        EXPECT_TRUE(s.send) << c.what;
        ASSERT_TRUE(s.warp) << c.what;
        EXPECT_EQ(s.tx, c.tx) << c.what;
        EXPECT_EQ(s.ty, c.ty) << c.what;
        EXPECT_EQ(m.pend_x, c.x - c.from_x) << c.what;
    }
    MouseState m = window(40, 200);
    EXPECT_FALSE(mouse_motion(m, 41, 200).warp);  // x 40 is inside
}

TEST(MouseMotion, MotionFromBeforeTheWarpCountsFromWhereItWas) {
    MouseState m = window(25, 200);
    MotionStep s = mouse_motion(m, 20, 200);
    ASSERT_TRUE(s.warp);
    // Empties the pending movement, so the next check sees one step only.
    mouse_packets(m);
    // Still queued from before the warp: 5 more to the left.
    s = mouse_motion(m, 15, 200);
    EXPECT_TRUE(s.send);
    EXPECT_FALSE(s.warp);
    EXPECT_EQ(m.pend_x, -5);
    EXPECT_TRUE(m.warping);
    mouse_packets(m);
    // The warp has arrived; motion counts from the target.
    s = mouse_motion(m, 322, 200);
    // Counted from the warp target at 320, not from the last position of 15.
    EXPECT_EQ(m.pend_x, 2);
    EXPECT_FALSE(m.warping);
    EXPECT_EQ(m.last_x, 322);
}

}  // namespace
