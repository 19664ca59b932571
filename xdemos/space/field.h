// The star field: the command line, new objects, their flight toward the
// viewer, and how each shape is drawn. No X here: drawing goes through
// small interfaces the X side implements.
#pragma once

#include <functional>
#include <string>

namespace space {

constexpr int kObjects = 70;
constexpr int kMaxSize = 400;
enum Shape { kStar, kRingedPlanet, kCrossedDisc };

struct Args {
    std::string display;
    bool full = false, root = false, reverse = false, color = false, centre = false;
    bool usage = false;
};
// Read from the last argument to the first; `env_display` is DISPLAY (or null).
Args parse_args(int argc, const char *const *argv, const char *env_display);

// Non-negative 31-bit random numbers.
using Random = std::function<long()>;

struct Object {
    long sx = 0, sy = 0; // on the screen
    long X = 0, Y = 0, Z = 0;
    long size = 0;
    bool drawn = false;
    int shape = kStar, color = 0;
};

struct Field {
    long width = 400, height = 250;
    bool centre = false;
};

void new_object(Object &o, const Field &f, const Random &rnd);

// Draws or erases an object (exclusive-or: the same call does both).
class DrawSink {
  public:
    virtual ~DrawSink() = default;
    virtual void draw(const Object &o) = 0;
};

// One step of the object toward the viewer at its current depth.
void update(Object &o, const Field &f, const Random &rnd, DrawSink &sink);
// The depth step of each frame, before the update.
void advance(Object &o);

// Where a drawing fills: the rectangle, also the stipple's origin, and the
// shape's size, clamped to 1..kMaxSize.
struct Fill {
    long x, y, width, height, size;
};
Fill fill_for(const Object &o);
long shape_width(int shape, long size);

// The drawing operations a shape's bitmap is made of.
class ShapeCanvas {
  public:
    virtual ~ShapeCanvas() = default;
    virtual void fill_circle(int x, int y, int w, int h) = 0;
    virtual void ellipse(int x, int y, int w, int h) = 0; // an outline, line width 1
    virtual void set_xor(bool on) = 0;
    // A line of that width with every pixel cleared.
    virtual void clear_line(int x0, int y0, int x1, int y1, int width) = 0;
};
// The bitmap is (shape_width x 2 size) and starts cleared.
void draw_shape(ShapeCanvas &c, int shape, int size);

} // namespace space
