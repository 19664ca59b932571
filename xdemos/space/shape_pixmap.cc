/*
 * Builds the one-bit picture of a shape on the X server. make_shape_pixmap clears a new pixmap and
 * hands draw_shape a canvas that turns its abstract steps into Xlib calls. Canvas and function
 * share one graphics context, whose function and line width the steps change, so the order of
 * calls matters and both are reset at the end.
 */
#include "shape_pixmap.h"

#include "field.h"

namespace space {

namespace {

class PixmapCanvas : public ShapeCanvas {
  public:
    PixmapCanvas(Display *d, Pixmap p, GC gc) : dpy_(d), pix_(p), gc_(gc) {}
    void fill_circle(int x, int y, int w, int h) override {
        XFillArc(dpy_, pix_, gc_, x, y, unsigned(w), unsigned(h), 0, 360 * 64);
    }
    void ellipse(int x, int y, int w, int h) override {
        XSetLineAttributes(dpy_, gc_, 1, LineSolid, CapButt, JoinMiter);
        XDrawArc(dpy_, pix_, gc_, x, y, unsigned(w), unsigned(h), 0, 360 * 64);
    }
    void set_xor(bool on) override { XSetFunction(dpy_, gc_, on ? GXxor : GXcopy); }
    // Leaves the context clearing, so later steps clear too until set_xor or the final reset.
    void clear_line(int x0, int y0, int x1, int y1, int width) override {
        XSetLineAttributes(dpy_, gc_, unsigned(width), LineSolid, CapButt, JoinMiter);
        XSetFunction(dpy_, gc_, GXclear);
        XDrawLine(dpy_, pix_, gc_, x0, y0, x1, y1);
    }

  private:
    Display *dpy_;
    Pixmap pix_;
    GC gc_;
};

} // namespace

Pixmap make_shape_pixmap(Display *dpy, Drawable d, GC gc, int shape, int size) {
    unsigned w = unsigned(shape_width(shape, size)), h = unsigned(2 * size);
    Pixmap p = XCreatePixmap(dpy, d, w, h, 1);
    XSetFunction(dpy, gc, GXcopy);
    XSetForeground(dpy, gc, 0);
    // A new pixmap's contents are undefined, hence the fill with 0.
    XFillRectangle(dpy, p, gc, 0, 0, w, h);
    XSetForeground(dpy, gc, 1);
    PixmapCanvas c(dpy, p, gc);
    draw_shape(c, shape, size);
    XSetFunction(dpy, gc, GXcopy);
    XSetLineAttributes(dpy, gc, 0, LineSolid, CapButt, JoinMiter);
    return p;
}

} // namespace space
