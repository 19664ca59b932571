// Row images on displays of any depth but 8 and 1: each byte of a row is
// shown as its colour of our ramp, made into a pixel of the visual.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

namespace vantrel {

struct PixelMap {
    unsigned long pixel[256];
};

// The ramp as pixels of a visual with colour masks (TrueColor or
// DirectColor).
PixelMap make_pixel_map(const Visual* visual);
// The masks' part of a ramp colour: exposed so tests and benchmarks see
// the same pixels.
unsigned long rgb_to_pixel(uint32_t rgb, unsigned long rmask, unsigned long gmask,
                           unsigned long bmask);

// A width x 1 image of the depth, with Xlib's own row size; null when it
// cannot be had.
XImage* make_row_image(Display* dpy, Visual* visual, int depth, int width);
void fill_row_image(XImage* image, const uint8_t* bytes, int width, const PixelMap& map);

}  // namespace vantrel
