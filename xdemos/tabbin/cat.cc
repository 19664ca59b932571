/*
 * Moves a cat after the pointer, one tick at a time, and says which frame to draw and what to
 * erase. tick aims at the pointer, reports the present position and frame, and only then counts
 * and advances the state, so a change shows on the following tick. A cat that stops goes from
 * resting through washing or wall scratching to sleep; a large enough pointer movement wakes it,
 * and it runs again.
 */
#include "cat.h"

#include <cmath>

namespace tabbin {

// Indexed by state, so the rows must stay in the order of the state constants.
const int kStateFrames[kStateCount][2] = {
    {1, 1},   {2, 1},   {3, 4},   {5, 5},   {6, 7},   {8, 8},   {9, 10},  {11, 12}, {13, 14},
    {15, 16}, {17, 18}, {19, 20}, {21, 22}, {23, 24}, {25, 26}, {27, 28}, {29, 30}, {31, 32},
};

namespace {

constexpr int kSize = 32;
constexpr int kCounterTop = 9998;
constexpr int kWake = 6; // a pointer movement beyond this many pixels wakes the cat

// Entering the present state again keeps the counters, so a cat running straight on does not
// restart its animation.
void enter(Cat &c, int state) {
    if (state == c.state)
        return;
    c.state = state;
    c.state_count = 0;
    c.tick_count = 0;
}

// state_count rises on every second tick, so a limit of 4 in advance means 8 ticks.
void count(Cat &c) {
    if (++c.tick_count > kCounterTop)
        c.tick_count = 0;
    if (c.tick_count % 2 == 0 && c.state_count <= kCounterTop)
        ++c.state_count;
}

// A resting cat either washes or, with the pointer beyond a wall it sits
// against, scratches that wall.
int rest_choice(const Cat &c) {
    if (c.mx < 0 && c.x <= 0)
        return kWallLeft;
    if (c.mx > 0 && c.x >= c.width - kSize)
        return kWallRight;
    if (c.my < 0 && c.y <= 0)
        return kWallTop;
    if (c.my > 0 && c.y >= c.height - kSize)
        return kWallBottom;
    return kWashing;
}

void advance(Cat &c) {
    bool moved = pointer_moved(c);
    switch (c.state) {
    case kResting:
        if (moved)
            enter(c, kAwake);
        else if (c.state_count >= 4)
            enter(c, rest_choice(c));
        break;
    case kWashing:
    case kWallTop:
    case kWallBottom:
    case kWallLeft:
    case kWallRight:
        if (moved)
            enter(c, kAwake);
        else if (c.state_count >= 10)
            enter(c, kScratching);
        break;
    case kScratching:
        if (moved)
            enter(c, kAwake);
        else if (c.state_count >= 4)
            enter(c, kYawning);
        break;
    case kYawning:
        if (moved)
            enter(c, kAwake);
        else if (c.state_count >= 3)
            enter(c, kSleeping);
        break;
    case kSleeping:
        if (moved)
            enter(c, kAwake);
        break;
    case kAwake:
        if (c.state_count > 2)
            enter(c, direction_state(c));
        break;
    default: // running
        c.x += c.mx;
        c.y += c.my;
        enter(c, direction_state(c));
        // clamp runs first and pulls the cat back inside. If that leaves it where it was last
        // drawn, the wall blocks it and it rests.
        if (clamp(c) && c.x == c.last_x && c.y == c.last_y)
            enter(c, kResting);
        break;
    }
}

} // namespace

Cat make_cat(int width, int height, double speed) {
    const double pi = 3.1415926535;
    Cat c;
    c.width = width;
    c.height = height;
    c.x = (width - 16) / 2;
    c.y = (height - 16) / 2;
    c.last_x = c.x;
    c.last_y = c.y;
    c.speed = speed;
    c.t1 = std::sin(3 * pi / 8);
    c.t2 = std::sin(pi / 8);
    return c;
}

void track_pointer(Cat &c, int px, int py) {
    c.prev_ptr_x = c.ptr_x;
    c.prev_ptr_y = c.ptr_y;
    c.ptr_x = px;
    c.ptr_y = py;
    // The cat aims its bottom middle at the pointer.
    int dx = px - c.x - kSize / 2, dy = py - c.y - kSize;
    if (dx == 0 && dy == 0) {
        c.mx = c.my = 0;
        return;
    }
    double d = std::sqrt(double(dx) * dx + double(dy) * dy);
    if (d <= c.speed) {
        c.mx = dx;
        c.my = dy;
    } else {
        // Truncation keeps the step within the speed: for dx = 30, dy = 40 and speed 13, the
        // distance is 50 and the step is (7, 10).
        c.mx = int(c.speed * dx / d);
        c.my = int(dy * c.speed / d);
    }
}

bool pointer_moved(const Cat &c) {
    return std::abs(c.ptr_x - c.prev_ptr_x) > kWake || std::abs(c.ptr_y - c.prev_ptr_y) > kWake;
}

int direction_state(const Cat &c) {
    if (c.mx == 0 && c.my == 0)
        return kResting;
    // Screen y grows downward, hence the minus sign. The limits sin 67.5° and sin 22.5° split the
    // circle into eight equal sectors: a step of (10, -10) gives 0.71, up and right.
    double s = -c.my / std::sqrt(double(c.mx) * c.mx + double(c.my) * c.my);
    bool right = c.mx > 0;
    if (s > c.t1)
        return kRunUp;
    if (s > c.t2)
        return right ? kRunUpRight : kRunUpLeft;
    if (s > -c.t2)
        return right ? kRunRight : kRunLeft;
    if (s > -c.t1)
        return right ? kRunDownRight : kRunDownLeft;
    return kRunDown;
}

int frame_for(const Cat &c) {
    // A sleeping cat changes frame every 4 ticks, the others on each tick.
    bool second = c.state == kSleeping ? c.tick_count % 8 > 3 : c.tick_count % 2 == 1;
    return kStateFrames[c.state][second ? 1 : 0];
}

// Touching an edge counts as well as crossing it.
bool clamp(Cat &c) {
    bool edge = false;
    auto one = [&edge](int &v, int top) {
        if (v <= 0) {
            v = 0;
            edge = true;
        } else if (v >= top) {
            v = top;
            edge = true;
        }
    };
    one(c.y, c.height - kSize);
    one(c.x, c.width - kSize);
    return edge;
}

Drawing tick(Cat &c, int px, int py) {
    track_pointer(c, px, py);
    Drawing d;
    d.frame = frame_for(c);
    d.x = c.x;
    d.y = c.y;
    // Table frames start at 1, so a last frame of 0 means nothing has been drawn to erase.
    if (c.last_frame != 0 && (c.x != c.last_x || c.y != c.last_y)) {
        d.erase = true;
        d.erase_x = c.last_x;
        d.erase_y = c.last_y;
    }
    c.last_x = c.x;
    c.last_y = c.y;
    c.last_frame = d.frame;
    count(c);
    advance(c);
    return d;
}

void resize(Cat &c, int width, int height) {
    c.width = width;
    c.height = height;
    // last_x and last_y stay, so the next tick still erases the old place if the cat was pushed
    // inward.
    clamp(c);
}

} // namespace tabbin
