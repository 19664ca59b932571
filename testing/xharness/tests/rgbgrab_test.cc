// Colour grabs on an 8-bit PseudoColor server and a 24-bit TrueColor one.
#include <gtest/gtest.h>

#include "rgbgrab.h"
#include "xwin.h"

namespace {

TEST(RgbGrab, ShowsAllocatedColoursAtDepth8And24) {
    // The same colour must come back from both: at depth 8 the grab holds colormap indices that
    // need looking up, at depth 24 the pixels already are the colours.
    for (const char *screen : {"320x200x8", "320x200x24"}) {
        xh::Xvfb x;
        ASSERT_TRUE(x.start({}, screen));
        Display *d = x.dpy();
        Colormap cm = DefaultColormap(d, DefaultScreen(d));
        XColor c = {};
        c.red = 0x1200;
        c.green = 0x3400;
        c.blue = 0x5600;
        ASSERT_TRUE(XAllocColor(d, cm, &c));
        Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 40, 30, 0, 0, c.pixel);
        XMapWindow(d, w);
        XSync(d, False);
        ASSERT_TRUE(xh::wait_mapped(d, w));
        xh::Image img = xh::grab_rgb(d, w);
        // The window has no border and shows only its background, so all 1200 of its pixels must
        // match.
        EXPECT_EQ(xh::count_pixels(img, 0x123456), 40 * 30) << screen;
        EXPECT_EQ(xh::pixel_rgb(d, w, c.pixel), 0x123456u) << screen;
    }
}

} // namespace
