// The shapes' pixmaps as the server draws them, against references drawn
// here straight from their description.
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include "field.h"
#include "shape_pixmap.h"
#include "xharness.h"

namespace {

// Reads the one-bit pixmap back row by row into a flat list, so two pixmaps of equal size can be
// compared with one ==.
std::vector<int> bits(Display *d, Pixmap p, int w, int h) {
    XImage *img = XGetImage(d, p, 0, 0, unsigned(w), unsigned(h), 1, XYPixmap);
    std::vector<int> v;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            v.push_back(int(XGetPixel(img, x, y) & 1));
    XDestroyImage(img);
    return v;
}

// Repeats the shapes in plain Xlib calls without draw_shape or its canvas, so a mistake in either
// shows up as a difference. The caller frees the pixmap.
Pixmap reference(Display *d, GC gc, int shape, int s) {
    int w = shape == space::kRingedPlanet ? 4 * s : 2 * s, h = 2 * s;
    Pixmap p = XCreatePixmap(d, DefaultRootWindow(d), unsigned(w), unsigned(h), 1);
    XSetFunction(d, gc, GXcopy);
    XSetForeground(d, gc, 0);
    XFillRectangle(d, p, gc, 0, 0, unsigned(w), unsigned(h));
    XSetForeground(d, gc, 1);
    if (shape == space::kRingedPlanet) {
        // Where the ring crosses the planet, exclusive-or turns set bits off, so the ring stays
        // visible against the filled circle.
        XSetFunction(d, gc, GXxor);
        // X counts angles in 64ths of a degree, so 23040 is a full circle.
        XFillArc(d, p, gc, s, 0, unsigned(2 * s - 1), unsigned(2 * s - 1), 0, 23040);
        XSetLineAttributes(d, gc, 1, LineSolid, CapButt, JoinMiter);
        XDrawArc(d, p, gc, 0, s / 2, unsigned(4 * s - 1), unsigned(s), 0, 23040);
        XSetLineAttributes(d, gc, 0, LineSolid, CapButt, JoinMiter);
    } else {
        XFillArc(d, p, gc, 0, 0, unsigned(w - 1), unsigned(h - 1), 0, 23040);
        if (shape == space::kCrossedDisc) {
            // The width is a quarter of the size, 2 at size 8 and 10 at size 40. Below 4 the
            // quotient would be 0, which X treats as a separate thin-line mode, so 1 is used.
            XSetLineAttributes(d, gc, unsigned(s > 3 ? s / 4 : 1), LineSolid, CapButt, JoinMiter);
            XSetFunction(d, gc, GXclear);
            XDrawLine(d, p, gc, s / 2, s / 2, s / 2 + s, s / 2 + s);
            XDrawLine(d, p, gc, s / 2 + s, s / 2, s / 2, s / 2 + s);
            // The context serves the next reference too, so the line width returns to 0 here and
            // the function to copy below.
            XSetLineAttributes(d, gc, 0, LineSolid, CapButt, JoinMiter);
        }
    }
    XSetFunction(d, gc, GXcopy);
    return p;
}

TEST(SpaceShapes, PixmapsMatchTheirReferencesAtSmallSizes) {
    xh::Xvfb x;
    ASSERT_TRUE(x.start({}, "320x200x24"));
    Display *d = x.dpy();
    Pixmap one = XCreatePixmap(d, DefaultRootWindow(d), 1, 1, 1);
    // Two contexts keep the sides apart: state left behind by one drawing cannot affect the other
    // and hide a difference.
    GC gc = XCreateGC(d, one, 0, nullptr), ref_gc = XCreateGC(d, one, 0, nullptr);
    for (int shape : {space::kStar, space::kRingedPlanet, space::kCrossedDisc})
        for (int size : {1, 2, 3, 4, 5, 8, 13, 40}) {
            int w = int(space::shape_width(shape, size)), h = 2 * size;
            Pixmap got = space::make_shape_pixmap(d, DefaultRootWindow(d), gc, shape, size);
            Pixmap want = reference(d, ref_gc, shape, size);
            std::vector<int> g = bits(d, got, w, h), r = bits(d, want, w, h);
            EXPECT_EQ(g, r) << "shape " << shape << " size " << size;
            int set = 0;
            for (int b : g)
                set += b;
            // A 1 x 1 circle draws nothing: the smallest objects are not seen.
            if (size > 1) {
                EXPECT_GT(set, 0) << "shape " << shape << " size " << size;
            }
            XFreePixmap(d, got);
            XFreePixmap(d, want);
        }
    // The crossed disc has its cross cut out: fewer bits than the star.
    Pixmap star = space::make_shape_pixmap(d, DefaultRootWindow(d), gc, space::kStar, 20);
    Pixmap disc = space::make_shape_pixmap(d, DefaultRootWindow(d), gc, space::kCrossedDisc, 20);
    int s = 0, c = 0;
    for (int b : bits(d, star, 40, 40))
        s += b;
    for (int b : bits(d, disc, 40, 40))
        c += b;
    // At size 20 the cross is two bars of width 5 running from 10 to 30, so it removes far more
    // than the 40 bits asked for here.
    EXPECT_LT(c, s - 40);
    XFreeGC(d, gc);
    XFreeGC(d, ref_gc);
    XFreePixmap(d, one);
}

} // namespace
