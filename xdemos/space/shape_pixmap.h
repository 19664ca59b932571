// The shapes' one-bit pixmaps, drawn on the server.
#pragma once

#include <X11/Xlib.h>

namespace space {

// A depth-1 pixmap of the shape at that size (1 to 400), cleared and then
// drawn with 1 bits; `gc` is a context of depth 1, left as it was.
Pixmap make_shape_pixmap(Display *dpy, Drawable d, GC gc, int shape, int size);

} // namespace space
