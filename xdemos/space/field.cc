/*
 * Moves objects towards the viewer and projects them onto the screen, leaving the drawing to a
 * sink. new_object places an object far away, advance brings it nearer, and update redraws it when
 * its projection changed, or replaces it once it is too near or off screen. The stored sx, sy and
 * size describe what is on screen, so erasing depends on them. fill_for and draw_shape share
 * shape_width, which keeps box and picture the same width.
 */
#include "field.h"

#include <algorithm>
#include <cstring>

namespace space {

Args parse_args(int argc, const char *const *argv, const char *env_display) {
    Args a;
    bool have_display = false;
    // Runs from last to first, so of several displays the leftmost is kept, though usage is set as
    // well. The colon test comes first: "-x:0" is a display, not flags.
    for (int i = argc - 1; i >= 1; --i) {
        const char *s = argv[i];
        if (std::strchr(s, ':')) {
            if (have_display)
                a.usage = true;
            a.display = s;
            have_display = true;
        } else if (s[0] == '-') {
            for (const char *c = s + 1; *c; ++c) {
                switch (*c) {
                case 'f':
                    a.full = true;
                    break;
                case 'R':
                    a.root = a.full = true;
                    break;
                case 'r':
                    a.reverse = true;
                    break;
                case 'C':
                    a.color = true;
                    break;
                case 'c':
                    a.centre = true;
                    break;
                default:
                    a.usage = true;
                    break;
                }
            }
        }
    }
    if (!have_display) {
        if (env_display && *env_display)
            a.display = env_display;
        else
            a.usage = true;
    }
    return a;
}

void new_object(Object &o, const Field &f, const Random &rnd) {
    long a = rnd();
    o.Z = rnd() % 35535 + 30000;
    if (f.centre) {
        o.X = o.Y = 0;
    } else {
        // Bounds chosen so that the projection spans the field: with Z = 30000 and width 800, e is
        // 8000, and X from -8000 to 7999 lands on columns 0 to 799.
        long e = o.Z * f.width / 3000, b = o.Z * f.height / 3000;
        o.X = e ? rnd() % (2 * e) - e : 0;
        o.Y = b ? rnd() % (2 * b) - b : 0;
    }
    o.sx = o.X * 1500 / o.Z;
    o.sy = o.Y * 1500 / o.Z;
    o.size = 60000 / o.Z;
    o.drawn = false;
    o.color = 0;
    // Of 100 kinds, 0 to 2 are crossed discs, 3 to 9 ringed planets and the rest stars.
    long kind = a % 100;
    if (kind > 9) {
        o.shape = kStar;
        o.color = int(rnd() % 6);
    } else {
        o.shape = kind >= 3 ? kRingedPlanet : kCrossedDisc;
    }
}

void advance(Object &o) {
    if (o.Z <= 270)
        o.Z = 200;
    else
        o.Z -= 270;
}

namespace {

void erase(Object &o, DrawSink &sink) {
    if (!o.drawn)
        return;
    // Erasing is the same draw call repeated, so it must run before sx, sy or size change.
    sink.draw(o);
    o.drawn = false;
}

} // namespace

void update(Object &o, const Field &f, const Random &rnd, DrawSink &sink) {
    if (o.Z <= 0)
        o.Z = 1;
    long nx = o.X * 1500 / o.Z + f.width / 2, ny = o.Y * 1500 / o.Z + f.height / 2;
    long ns = 60000 / o.Z;
    if (nx == o.sx && ny == o.sy && ns == o.size)
        return;
    if (o.Z >= 400) {
        erase(o, sink);
        // Still too far to show. A new object at 65534 needs two steps to reach 64994.
        if (o.Z > 65000)
            return;
        if (nx <= f.width && ny <= f.height && nx >= -2 * o.size && ny >= -2 * o.size) {
            o.sx = nx;
            o.sy = ny;
            o.size = ns;
            sink.draw(o);
            o.drawn = true;
        } else {
            new_object(o, f, rnd);
        }
        return;
    }
    erase(o, sink);
    new_object(o, f, rnd);
}

long shape_width(int shape, long size) {
    return shape == kRingedPlanet ? 4 * size : 2 * size;
}

Fill fill_for(const Object &o) {
    // Distant objects have size 0 (60000 / 60001), so at least 1 is drawn.
    long size = std::clamp(o.size, 1L, long(kMaxSize));
    long w = shape_width(o.shape, size);
    return {o.sx - w / 2, o.sy - size, w, 2 * size, size};
}

void draw_shape(ShapeCanvas &c, int shape, int size) {
    int w = int(shape_width(shape, size)), h = 2 * size;
    switch (shape) {
    case kRingedPlanet:
        c.set_xor(true);
        c.fill_circle(size, 0, 2 * size - 1, 2 * size - 1);
        c.ellipse(0, size / 2, 4 * size - 1, size);
        break;
    case kCrossedDisc: {
        c.fill_circle(0, 0, w - 1, h - 1);
        // For size 10 the cross runs from 5 to 15 in a box of 20, 2 wide.
        int width = size > 3 ? size / 4 : 1, a = size / 2, b = size / 2 + size;
        c.clear_line(a, a, b, b, width);
        c.clear_line(b, a, a, b, width);
        break;
    }
    default:
        c.fill_circle(0, 0, w - 1, h - 1);
        break;
    }
}

} // namespace space
