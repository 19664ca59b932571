/*
 * Finds the "DOS" window through the xharness helpers, grabs its pixels and writes them out as
 * PPM. A step that fails puts its reason in *err and leaves the returned size empty.
 */
#include "screenshot.h"

#include <X11/Xlib.h>

#include <cstdio>

#include "xharness.h"

std::string screenshot(const std::string& path, std::string* err) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return *err = "cannot open the display", "";
    std::string size;
    Window w = xh::find_window(dpy, "DOS", 2000);
    if (!w) {
        *err = "no DOS window";
    } else {
        xh::Image img = xh::grab(dpy, w);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || img.width == 0) {
            *err = f ? "cannot read the window" : "cannot write " + path;
        } else {
            std::fprintf(f, "P6\n%d %d\n255\n", img.width, img.height);
            for (uint32_t p : img.pixels) {
                // A pixel is read as 0xRRGGBB and the casts keep the low byte: 0x123456 goes out
                // as 12 34 56.
                unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                        static_cast<unsigned char>(p)};
                std::fwrite(rgb, 1, 3, f);
            }
            size = std::to_string(img.width) + "x" + std::to_string(img.height);
        }
        // Buffered bytes may be written only at the close, so a failure here also voids the size.
        if (f && std::fclose(f) != 0) size.clear(), *err = "cannot write " + path;
    }
    XCloseDisplay(dpy);
    return size;
}
