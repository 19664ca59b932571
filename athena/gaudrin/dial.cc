/*
 * Draws one meter with plain Xlib calls, scaling its parts from the window's width and height so
 * that the dial fits whatever size it is given. draw_face() paints opaque layers from the rim
 * inwards and then the scale and legend, while draw_needle() inverts pixels on top of them.
 * Painting the face wipes out a needle, so a caller draws the face first and then the needle at
 * its current value. Angles start at the bottom and grow counterclockwise, as in dial_point().
 */
#include "dial.h"

#include <cmath>

#include "meter.h"

namespace gaudrin {
namespace {

void fill_ellipse(Display* dpy, Window win, GC gc, int w, int h, double f) {
    XPoint pts[360];
    int cx = w / 2 + 1, cy = h / 2 + 1;
    for (int i = 0; i < 360; ++i) {
        double r = i * M_PI / 180.0;
        pts[i].x = static_cast<short>(cx + std::sin(r) * w * f / 2);
        pts[i].y = static_cast<short>(cy + std::cos(r) * h * f / 2);
    }
    XFillPolygon(dpy, win, gc, pts, 360, Complex, CoordModeOrigin);
}

XPoint xp(Point p) { return {static_cast<short>(p.x), static_cast<short>(p.y)}; }

// Seven segments, each (a, b)-(c, d) in 1/200 of the centre's offsets.
const int kSegments[7][4] = {{-10, -10, 10, -10}, {10, -10, 10, 0}, {10, 0, 10, 10},
                             {10, 10, -10, 10},   {-10, 10, -10, 0}, {-10, 0, -10, -10},
                             {-10, 0, 10, 0}};
const unsigned char kLit[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// (x, y) is the middle of the digit. Bit s of the digit's kLit entry switches on row s of
// kSegments. The table has ten entries, so d must be 0 to 9.
void draw_digit(Display* dpy, Window win, GC gc, int cx, int cy, double x, double y, int d) {
    for (int s = 0; s < 7; ++s) {
        if (!(kLit[d] & (1 << s))) continue;
        const int* g = kSegments[s];
        XDrawLine(dpy, win, gc, static_cast<int>(x + cx * g[0] / 200.0),
                  static_cast<int>(y + cy * g[1] / 200.0), static_cast<int>(x + cx * g[2] / 200.0),
                  static_cast<int>(y + cy * g[3] / 200.0));
    }
}

void draw_label(Display* dpy, Window win, GC gc, int w, int h, double theta, int label) {
    int cx = w / 2 + 1, cy = h / 2 + 1;
    double r = (theta + 1) * M_PI / 180.0;
    double x = cx + std::sin(r) * cx * 0.65, y = cy + std::cos(r) * cy * 0.65;
    // 10 has no entry in kLit, so it is drawn as two digits, with the 1 shifted left to 0.9 of x.
    if (label == 10) {
        draw_digit(dpy, win, gc, cx, cy, x * 0.9, y, 1);
        draw_digit(dpy, win, gc, cx, cy, x, y, 0);
    } else {
        draw_digit(dpy, win, gc, cx, cy, x, y, label);
    }
}

void draw_scale(Display* dpy, Window win, GC gc, int w, int h) {
    // Three degrees are one percent. Multiples of 30 get a thick mark and a label: 330 gives 0,
    // 180 gives 5 and 30 gives 10.
    for (int t = 330; t >= 30; t -= 3) {
        if (t % 30 != 0) {
            Point a = dial_point(w, h, t, 0.8), b = dial_point(w, h, t, 0.85);
            XDrawLine(dpy, win, gc, a.x, a.y, b.x, b.y);
            continue;
        }
        // The corners run round the mark in order, since XFillPolygon is told that the shape is
        // Convex.
        XPoint q[4] = {xp(dial_point(w, h, t + 1, 0.75)), xp(dial_point(w, h, t - 1, 0.75)),
                       xp(dial_point(w, h, t - 1, 0.85)), xp(dial_point(w, h, t + 1, 0.85))};
        XFillPolygon(dpy, win, gc, q, 4, Convex, CoordModeOrigin);
        draw_label(dpy, win, gc, w, h, t, (330 - t) / 30);
    }
}

// "x10%" as seven polylines of (px, py) points, -1000 ending each.
const int kLegend[] = {-17, -5, -7,  5,  -1000, -7, -5, -17, 5,  -1000, -2, -5, -2, 5, -1000,
                       2,   -5, 12,  -5, 12,    5,  2,  5,   2,  -5,    -1000,
                       17,  -5, 20,  -5, 20,    -2, 17, -2,  17, -5,    -1000,
                       27,  -5, 17,  5,  -1000,
                       24,  2,  27,  2,  27,    5,  24, 5,   24, 2,     -1000};

void draw_legend(Display* dpy, Window win, GC gc, int w, int h) {
    int cx = w / 2 + 1, cy = h / 2 + 1;
    XPoint pts[8];
    int n = 0;
    for (size_t i = 0; i < sizeof kLegend / sizeof kLegend[0]; ++i) {
        if (kLegend[i] == -1000) {
            XDrawLines(dpy, win, gc, pts, n, CoordModeOrigin);
            n = 0;
            continue;
        }
        // The second coordinate is consumed here, so the loop head sees an x or the end marker.
        // The longest polyline has five points, which fits in pts.
        int px = kLegend[i], py = kLegend[++i];
        pts[n++] = {static_cast<short>(cx + cx * px / 100.0),
                    static_cast<short>(cy * 1.35 + cy * py / 100.0)};
    }
}

}  // namespace

void draw_face(Display* dpy, Window win, const DialGCs& gc, int w, int h) {
    // The background ellipse covers all but the outer 5 percent of this one, which leaves the rim.
    fill_ellipse(dpy, win, gc.border, w, h, 1.0);
    fill_ellipse(dpy, win, gc.background, w, h, 0.95);
    fill_ellipse(dpy, win, gc.border, w, h, 0.1);
    draw_scale(dpy, win, gc.border, w, h);
    draw_legend(dpy, win, gc.border, w, h);
}

void draw_needle(Display* dpy, Window win, GC invert, int w, int h, int v) {
    double t = value_angle(v);
    // The first and last points are both the tip, which closes the outline. Removing a needle
    // takes the same v, w and h, so that the same pixels are inverted back.
    XPoint p[6] = {xp(dial_point(w, h, t, 0.75)),    xp(dial_point(w, h, t + 1, 0.7)),
                   xp(dial_point(w, h, t + 7, 0.1)), xp(dial_point(w, h, t - 7, 0.1)),
                   xp(dial_point(w, h, t - 1, 0.7)), xp(dial_point(w, h, t, 0.75))};
    XDrawLines(dpy, win, invert, p, 6, CoordModeOrigin);
}

}  // namespace gaudrin
