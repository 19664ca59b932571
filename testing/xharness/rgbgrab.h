// Window grabs in colours, whatever the visual: at depths below 24 a grab
// holds colormap indices, which these look up.
#pragma once

#include <X11/Xlib.h>

#include "xharness.h"

namespace xh {

// The window's contents as 0xRRGGBB, each pixel looked up in the window's
// colormap when its visual is not TrueColor.
Image grab_rgb(Display *dpy, Window w);

// The colour a pixel value shows in the window's colormap, 0xRRGGBB.
uint32_t pixel_rgb(Display *dpy, Window w, unsigned long pixel);

} // namespace xh
