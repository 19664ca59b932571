/*
 * Turns rows of byte values into one-row X images. A table of 256 pixels is built from the ramp
 * and a visual's colour masks, and a row is then filled by looking up each byte in it. The map and
 * the image passed together must belong to the same visual, or the pixels' bits fall in the wrong
 * channels.
 */
#include "pixels.h"

#include <cstdlib>
#include <cstring>

#include "fractal.h"

namespace vantrel {

namespace {

// Rounds an 8-bit channel to the mask's width: for 255 and mask 0xf800, shift is 11, max 31, and
// 31 << 11 gives 0xf800.
unsigned long scale(unsigned long v8, unsigned long mask) {
    // Without a set bit the shift loop below would find no end.
    if (!mask) return 0;
    int shift = 0;
    while (!(mask >> shift & 1)) ++shift;
    unsigned long max = mask >> shift;
    return (v8 * max + 127) / 255 << shift;
}

}  // namespace

unsigned long rgb_to_pixel(uint32_t rgb, unsigned long rmask, unsigned long gmask,
                           unsigned long bmask) {
    return scale(rgb >> 16 & 0xff, rmask) | scale(rgb >> 8 & 0xff, gmask) | scale(rgb & 0xff, bmask);
}

PixelMap make_pixel_map(const Visual* v) {
    PixelMap m;
    for (int i = 0; i < 256; ++i)
        m.pixel[i] = rgb_to_pixel(ramp_rgb(static_cast<uint8_t>(i)), v->red_mask, v->green_mask,
                                  v->blue_mask);
    return m;
}

XImage* make_row_image(Display* dpy, Visual* visual, int depth, int width) {
    XImage* img = XCreateImage(dpy, visual, depth, ZPixmap, 0, nullptr, width, 1, 32, 0);
    if (!img) return nullptr;
    // Must come from the malloc family, since XDestroyImage frees data along with the image.
    img->data = static_cast<char*>(calloc(1, img->bytes_per_line));
    if (!img->data) {
        XDestroyImage(img);
        return nullptr;
    }
    return img;
}

void fill_row_image(XImage* image, const uint8_t* bytes, int width, const PixelMap& map) {
    if (image->bits_per_pixel == 32) {
        // The common case, written straight in the image's byte order.
        auto* p = reinterpret_cast<unsigned char*>(image->data);
        bool msb = image->byte_order == MSBFirst;
        for (int c = 0; c < width; ++c, p += 4) {
            uint32_t v = static_cast<uint32_t>(map.pixel[bytes[c]]);
            if (msb) {
                p[0] = v >> 24, p[1] = v >> 16, p[2] = v >> 8, p[3] = v;
            } else {
                p[0] = v, p[1] = v >> 8, p[2] = v >> 16, p[3] = v >> 24;
            }
        }
        return;
    }
    for (int c = 0; c < width; ++c) XPutPixel(image, c, 0, map.pixel[bytes[c]]);
}

}  // namespace vantrel
