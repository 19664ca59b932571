/*
 * Turns window pixels into 0xRRGGBB through the window's own colormap. A plain grab comes first;
 * its values are replaced by looked-up colours only when the visual is neither TrueColor nor
 * DirectColor. Both entry points share the same reduction to 8 bits a channel.
 */
#include "rgbgrab.h"

#include <unordered_map>
#include <vector>

namespace xh {

namespace {

bool indexed(const XWindowAttributes &a) {
    return a.visual->c_class != TrueColor && a.visual->c_class != DirectColor;
}

// X gives 16 bits a channel and the high byte is kept: 0x1200, 0x3400, 0x5600 become 0x123456.
uint32_t to_rgb(const XColor &c) {
    return uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
}

} // namespace

uint32_t pixel_rgb(Display *dpy, Window w, unsigned long pixel) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a))
        return 0;
    XColor c = {};
    c.pixel = pixel;
    XQueryColor(dpy, a.colormap, &c);
    return to_rgb(c);
}

Image grab_rgb(Display *dpy, Window w) {
    Image img = grab(dpy, w);
    XWindowAttributes a;
    if (img.pixels.empty() || !XGetWindowAttributes(dpy, w, &a) || !indexed(a))
        return img;
    // One query for all the distinct values in the picture.
    std::unordered_map<uint32_t, uint32_t> rgb;
    for (uint32_t p : img.pixels)
        rgb.emplace(p, 0);
    std::vector<XColor> cs;
    for (auto &kv : rgb) {
        XColor c = {};
        c.pixel = kv.first;
        cs.push_back(c);
    }
    // Fills in the colours and leaves each pixel field alone, which leads the answers back to
    // their map entries.
    XQueryColors(dpy, a.colormap, cs.data(), int(cs.size()));
    for (const XColor &c : cs)
        rgb[uint32_t(c.pixel)] = to_rgb(c);
    for (uint32_t &p : img.pixels)
        p = rgb[p];
    return img;
}

} // namespace xh
