// The cat's life: pointer tracking, the state machine, the direction rule
// and the clamp, as functions of the state and the inputs. No X here: the
// caller queries the pointer and draws what a tick asks for.
#pragma once

namespace tabbin {

enum State {
    kResting,
    kWashing,
    kScratching,
    kYawning,
    kSleeping,
    kAwake,
    kRunUp,
    kRunDown,
    kRunLeft,
    kRunRight,
    kRunUpLeft,
    kRunUpRight,
    kRunDownLeft,
    kRunDownRight,
    kWallTop,
    kWallBottom,
    kWallLeft,
    kWallRight,
    kStateCount
};

// The two pictures each state alternates between.
extern const int kStateFrames[kStateCount][2];

struct Cat {
    int width = 320, height = 256; // of the window
    int x = 0, y = 0;              // top left of the 32 x 32 picture
    int last_x = 0, last_y = 0;    // where the last picture was drawn
    int last_frame = 0;            // 0 until the first drawing
    int mx = 0, my = 0;            // this tick's step
    int ptr_x = 0, ptr_y = 0, prev_ptr_x = 0, prev_ptr_y = 0;
    int state = kResting, state_count = 0, tick_count = 0;
    double speed = 16.0;
    double t1 = 0, t2 = 0; // direction thresholds, from make_cat
};

// A cat in the middle of a window of that size, at rest.
Cat make_cat(int width, int height, double speed);

// What one tick draws: when `erase`, the blank picture over the square at
// (erase_x, erase_y) first; then picture `frame` at (x, y).
struct Drawing {
    bool erase = false;
    int erase_x = 0, erase_y = 0;
    int frame = 0, x = 0, y = 0;
};

// One tick with the pointer at (px, py) in window coordinates: the step is
// worked out, the picture chosen, the counters and the state advanced.
Drawing tick(Cat &c, int px, int py);

// The window changed size: the cat is pulled back inside.
void resize(Cat &c, int width, int height);

// The pieces of a tick, for tests.
void track_pointer(Cat &c, int px, int py);
bool pointer_moved(const Cat &c);
int direction_state(const Cat &c);
int frame_for(const Cat &c);
// Clamps the position into the window; true when it was at or beyond an edge.
bool clamp(Cat &c);

} // namespace tabbin
