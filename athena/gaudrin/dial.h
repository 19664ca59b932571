// Drawing one meter: face, scale, digits, legend and the inverted needle.
#pragma once

#include <X11/Xlib.h>

namespace gaudrin {

struct DialGCs {
    GC border, background, invert;
};

// The whole face of a w by h meter in window `win`.
void draw_face(Display* dpy, Window win, const DialGCs& gc, int w, int h);
// The needle at value v, drawn with the invert context: twice removes it.
void draw_needle(Display* dpy, Window win, GC invert, int w, int h, int v);

}  // namespace gaudrin
