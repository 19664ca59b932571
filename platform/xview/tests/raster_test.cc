// Raster operations read back bit by bit: between 1-bit images, and from
// 1-bit images onto windows at depth 8 (screen 0) and depth 24 (screen 1).
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <vector>

#include "xv_fixture.h"

namespace {

// At width 16 a row is exactly two bytes with no padding, which the array sizes and bit() rely on.
constexpr int kW = 16, kH = 4;
// Two small patterns, one row of 16 bits each, most significant bit left.
const unsigned char kSrc[kH * 2] = {0xF0, 0x0F, 0xAA, 0x55, 0xFF, 0x00, 0x12, 0x34};
const unsigned char kDst[kH * 2] = {0xCC, 0xCC, 0x0F, 0xF0, 0x00, 0xFF, 0x81, 0x18};

// The byte is chosen by x / 8 and the bit counted down from the top. For x = 12, y = 0 in kSrc
// that is byte 1, 0x0F, shifted right by 3, which gives 1.
bool bit(const unsigned char* p, int x, int y) { return p[y * 2 + x / 8] >> (7 - x % 8) & 1; }

// The reference result for one pixel, from source bit s and old destination bit d. XOR is the
// default branch, so an op without its own case would be judged as XOR.
bool expected(int op, bool s, bool d) {
    switch (op) {
    case PIX_CLR: return false;
    case PIX_SET: return true;
    case PIX_SRC: return s;
    case PIX_OR: return s || d;
    default: return s != d;
    }
}

// Returns the pixels from the origin row by row, so (x, y) is at index y * w + x. An entry is true
// only where the pixel equals `one`; any other value, not just the background, reads as false.
std::vector<bool> read_bits(Drawable d, int w, int h, unsigned long one) {
    XImage* xi = XGetImage(xv().dpy, d, 0, 0, w, h, AllPlanes, ZPixmap);
    std::vector<bool> v;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) v.push_back(XGetPixel(xi, x, y) == one);
    XDestroyImage(xi);
    return v;
}

class Raster : public XvTest {};

TEST_F(Raster, EveryOpBetweenBitmapsIsExact) {
    Xv_Screen s = xv_nth_screen(nullptr, 0);
    Server_image src = xv_image_create(s, kW, kH, 1, kSrc);
    for (int op : {PIX_CLR, PIX_XOR, PIX_SRC, PIX_OR, PIX_SET}) {
        // Made anew for each op, so every result starts from kDst and not from what the previous
        // op left.
        Server_image dst = xv_image_create(s, kW, kH, 1, kDst);
        xv_rop(dst, 0, 0, kW, kH, op, src, 0, 0);
        std::vector<bool> got = read_bits(xv_image_pixmap(dst), kW, kH, 1);
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++)
                EXPECT_EQ(got[y * kW + x], expected(op, bit(kSrc, x, y), bit(kDst, x, y)))
                    << "op " << op << " at " << x << "," << y;
        xv_image_destroy(dst);
    }
}

// A canvas on each screen: the bitmap put with copy, OR and XOR over a
// background with the destination pattern already in it.
TEST_F(Raster, BitmapsOntoWindowsAtBothDepths) {
    for (int screen : {0, 1}) {
        Frame f = xv_frame_create(FRAME_BASE, xv_screen_root(xv_nth_screen(nullptr, screen)));
        xv_set_size(f, 64, 16);
        Canvas c = xv_canvas_create(f);
        xv_set_size(c, 64, 16);
        xv_set_show(f, true);
        Xv_Window pw = canvas_paint_window(c);
        // Drawing into a window that is not yet viewable is lost, and XGetImage on it fails with
        // BadMatch, so wait until the server reports the window as mapped.
        ASSERT_TRUE(pump([&] { return xh::root_geometry(outside(), xv_xid(pw)).viewable; }));
        Xv_Screen s = xv_nth_screen(nullptr, screen);
        Server_image src = xv_image_create(s, kW, kH, 1, kSrc);
        Server_image dst = xv_image_create(s, kW, kH, 1, kDst);
        Pixel fg, bg;
        XtVaGetValues(pw->widget, XmNforeground, &fg, XmNbackground, &bg, nullptr);
        // With equal colours every pixel would compare as foreground and the checks below would
        // mean nothing.
        ASSERT_NE(fg, bg);
        for (int op : {PIX_SRC, PIX_OR, PIX_XOR}) {
            // Lays the destination pattern down again before each op, so the ops do not build on
            // one another.
            xv_rop(pw, 0, 0, kW, kH, PIX_SRC, dst, 0, 0);
            xv_rop(pw, 0, 0, kW, kH, op, src, 0, 0);
            XSync(xv().dpy, False);
            std::vector<bool> got = read_bits(xv_xid(pw), kW, kH, fg);
            for (int y = 0; y < kH; y++)
                for (int x = 0; x < kW; x++)
                    EXPECT_EQ(got[y * kW + x], expected(op, bit(kSrc, x, y), bit(kDst, x, y)))
                        << "screen " << screen << " op " << op << " at " << x << "," << y;
        }
        // XOR twice gives the window back.
        xv_rop(pw, 0, 0, kW, kH, PIX_SRC, dst, 0, 0);
        XSync(xv().dpy, False);
        // Taken once the destination pattern is in place; two XORs with the same source must
        // cancel out and give this again.
        std::vector<bool> before = read_bits(xv_xid(pw), kW, kH, fg);
        xv_rop(pw, 0, 0, kW, kH, PIX_XOR, src, 0, 0);
        xv_rop(pw, 0, 0, kW, kH, PIX_XOR, src, 0, 0);
        XSync(xv().dpy, False);
        EXPECT_EQ(read_bits(xv_xid(pw), kW, kH, fg), before) << "screen " << screen;
        xv_destroy(f);
    }
}

// Lines and patterned polygons against the same shapes drawn with plain
// Xlib into a bitmap of the test's own.
TEST_F(Raster, VectorsAndPolygonsMatchAReference) {
    Display* dpy = xv().dpy;
    Xv_Screen s = xv_nth_screen(nullptr, 0);
    unsigned char check[32];
    // Both bytes of a row are equal and the rows alternate between 0xAA and 0x55, so neighbouring
    // pixels differ across and down. The check at the end of the test depends on this.
    for (int r = 0; r < 16; r++) check[2 * r] = check[2 * r + 1] = r % 2 ? 0x55 : 0xAA;
    Server_image pattern = xv_image_create(s, 16, 16, 1, check);
    Server_image img = xv_image_create(s, 40, 40, 1);
    std::vector<XPoint> tri = {{20, 2}, {3, 35}, {37, 30}};
    pw_polygon_2(img, 0, 0, tri, PIX_SRC, pattern, 0, 0);
    xv_vector(img, 20, 2, 3, 35, PIX_SET, 1);
    // XOR inverts whatever is already there, fill and edge included, so it comes last, and the
    // reference has to draw in the same order.
    xv_vector(img, 0, 39, 39, 0, PIX_XOR, 1);

    Pixmap ref = XCreatePixmap(dpy, RootWindow(dpy, 0), 40, 40, 1);
    GC gc = XCreateGC(dpy, ref, 0, nullptr);
    // A new pixmap has undefined contents, and all 40 x 40 pixels are compared, so it is cleared
    // first.
    XSetForeground(dpy, gc, 0);
    XFillRectangle(dpy, ref, gc, 0, 0, 40, 40);
    XSetForeground(dpy, gc, 1);
    XSetBackground(dpy, gc, 0);
    XSetStipple(dpy, gc, xv_image_pixmap(pattern));
    // Opaque stippling paints 1 bits in the foreground and 0 bits in the background; with those
    // set to 1 and 0 the pattern's bits are copied as they are. The default stipple origin (0, 0)
    // matches the zero offsets passed to pw_polygon_2.
    XSetFillStyle(dpy, gc, FillOpaqueStippled);
    XPoint pts[3] = {{20, 2}, {3, 35}, {37, 30}};
    XFillPolygon(dpy, ref, gc, pts, 3, Complex, CoordModeOrigin);
    // Lines obey the fill style too, so without this they would come out stippled.
    XSetFillStyle(dpy, gc, FillSolid);
    XDrawLine(dpy, ref, gc, 20, 2, 3, 35);
    XSetFunction(dpy, gc, GXxor);
    XDrawLine(dpy, ref, gc, 0, 39, 39, 0);
    XFreeGC(dpy, gc);
    EXPECT_EQ(read_bits(xv_image_pixmap(img), 40, 40, 1), read_bits(ref, 40, 40, 1));
    // The pattern really is in the fill: both values inside the triangle.
    std::vector<bool> got = read_bits(xv_image_pixmap(img), 40, 40, 1);
    // Row 25 falls on pattern row 9, which is 0x55; columns 20 and 21 fall on its columns 4 and 5,
    // bits 0 and 1. Both points lie clear of the two lines, so only the fill decides them.
    EXPECT_NE(got[25 * 40 + 20], got[25 * 40 + 21]);
    XFreePixmap(dpy, ref);
}

}  // namespace

TEST_F(Raster, ImagesKnowTheirSize) {
    // Neither number is a multiple of 8 or 16 and they differ, so a size rounded up to the row
    // padding or swapped would show.
    Server_image im = xv_image_create(xv_nth_screen(nullptr, 0), 37, 49, 1);
    EXPECT_EQ(xv_get_width(im), 37);
    EXPECT_EQ(xv_get_height(im), 49);
    xv_image_destroy(im);
}
