/*
 * Draws on windows, icons and off-screen images with one set of raster operations. Each drawing
 * call first resolves its destination to a drawable, a depth and a pair of colours, then takes the
 * graphics context shared by that screen and depth, with its function and colours set afresh, and
 * issues the Xlib request. One-bit images work on raw 0 and 1 bits, whereas on windows the same
 * operations are recast in terms of foreground and background colours, because pixel values there
 * are not simply 0 and 1.
 */
#include <Xm/Xm.h>

#include <vector>

#include "impl.h"

namespace {

// A drawable and the colours its 1 and 0 bits take.
struct Target {
    Drawable d = 0;
    int depth = 1, screen = 0;
    unsigned long fg = 1, bg = 0;
    bool window = false;
};

Target target_of(Xv_object o) {
    XvGlobal& g = xv();
    Target t;
    t.screen = o->screen;
    if (o->kind == Kind::Image) {
        t.d = o->pixmap;
        t.depth = o->depth;
        // A one-bit image keeps the default 1 and 0, which are its pixel values; deeper images
        // need real pixels of the screen.
        if (o->depth > 1) {
            t.fg = BlackPixel(g.dpy, o->screen);
            t.bg = WhitePixel(g.dpy, o->screen);
        }
        return t;
    }
    t.window = true;
    t.depth = DefaultDepth(g.dpy, o->screen);
    t.fg = BlackPixel(g.dpy, o->screen);
    t.bg = WhitePixel(g.dpy, o->screen);
    if (o->kind == Kind::Icon) {
        t.d = o->window;
        return t;
    }
    // The widget must be realized before anything is drawn on it, as it has no X window until
    // then. Its colours are read on each call, so a change made with panel_set_colors takes effect
    // at the next drawing.
    t.d = XtWindow(o->widget);
    Pixel fg, bg;
    XtVaGetValues(o->widget, XmNforeground, &fg, XmNbackground, &bg, nullptr);
    t.fg = fg;
    t.bg = bg;
    return t;
}

int function_of(int op) {
    switch (op) {
    case PIX_CLR: return GXclear;
    case PIX_XOR: return GXxor;
    case PIX_OR: return GXor;
    case PIX_SET: return GXset;
    default: return GXcopy;
    }
}

}  // namespace

// One context per screen and depth, put back to plain copying before use.
GC gc_for(int screen, Drawable d, int depth) {
    // Kept for the life of the display, which outlives every static.
    static auto* gcs = new std::map<std::pair<int, int>, GC>;
    // X accepts a context for any drawable of the same root and depth, so that pair is the key and
    // d matters just for the first creation.
    auto g = gcs->find({screen, depth});
    if (g != gcs->end()) return g->second;
    XGCValues v;
    // Copies would otherwise send an exposure event back for each request.
    v.graphics_exposures = False;
    GC gc = XCreateGC(xv().dpy, d, GCGraphicsExposures, &v);
    (*gcs)[{screen, depth}] = gc;
    return gc;
}

// The context is shared, so whatever an earlier call left in these fields has to be overwritten.
// The stipple and its origin are not reset: code that turns stippling on sets both. A second call
// for the same target changes the context the first one returned.
static GC prepare(const Target& t, int function, unsigned long fg, unsigned long bg) {
    GC gc = gc_for(t.screen, t.d, t.depth);
    XGCValues v;
    v.function = function;
    v.foreground = fg;
    v.background = bg;
    v.fill_style = FillSolid;
    v.clip_mask = None;
    XChangeGC(xv().dpy, gc, GCFunction | GCForeground | GCBackground | GCFillStyle | GCClipMask,
              &v);
    return gc;
}

Server_image xv_image_create(Xv_Screen screen, int width, int height, int depth,
                             const unsigned char* bits) {
    XvGlobal& g = xv();
    XvObject* im = xv_new(Kind::Image, screen);
    int s = screen ? screen->screen : DefaultScreen(g.dpy);
    im->screen = s;
    im->width = width;
    im->height = height;
    im->depth = depth;
    im->pixmap = XCreatePixmap(g.dpy, RootWindow(g.dpy, s), width, height, depth);
    Target t = target_of(im);
    // The contents of a new pixmap are undefined, so it is filled with the background: 0 at depth
    // 1, white when deeper.
    GC gc = prepare(t, GXcopy, t.bg, t.bg);
    XFillRectangle(g.dpy, im->pixmap, gc, 0, 0, width, height);
    if (bits && depth == 1) {
        // Our rows are padded to 16 bits, most significant bit first.
        int stride = (width + 15) / 16 * 2;
        // A width of 17 gives (17 + 15) / 16 * 2 = 4 bytes a row, and bits must hold that many for
        // each row. The copy is there because an XImage wants writable data.
        std::vector<char> copy(bits, bits + stride * height);
        XImage* xi = XCreateImage(g.dpy, DefaultVisual(g.dpy, s), 1, XYBitmap, 0, copy.data(),
                                  width, height, 16, stride);
        // XCreateImage assumes the display's own bit and byte order; both are replaced by the
        // order of our rows, or the picture would be scrambled on a display that differs.
        xi->byte_order = MSBFirst;
        xi->bitmap_bit_order = MSBFirst;
        XPutImage(g.dpy, im->pixmap, prepare(t, GXcopy, 1, 0), xi, 0, 0, 0, 0, width, height);
        // XDestroyImage frees the data it points to, but this memory belongs to the vector.
        xi->data = nullptr;
        XDestroyImage(xi);
    }
    return im;
}

void xv_image_destroy(Server_image im) {
    if (!im || !im->pixmap) return;
    XFreePixmap(xv().dpy, im->pixmap);
    // The object itself stays, and the zero makes a second destroy do nothing.
    im->pixmap = 0;
}

Pixmap xv_image_pixmap(Server_image im) { return im->pixmap; }
int xv_image_depth(Server_image im) { return im->depth; }

void xv_rop(Xv_object dst, int x, int y, int w, int h, int op, Server_image src, int sx, int sy) {
    Display* dpy = xv().dpy;
    Target t = target_of(dst);
    if (!src || op == PIX_CLR || op == PIX_SET) {
        bool set = op == PIX_SET;
        // On a window, set and clear mean painting in the foreground or background colour. On an
        // image, GXset and GXclear write all-one or all-zero bits whatever the colours.
        GC gc = t.window ? prepare(t, GXcopy, set ? t.fg : t.bg, t.bg)
                         : prepare(t, function_of(op), t.fg, t.bg);
        XFillRectangle(dpy, t.d, gc, x, y, w, h);
        return;
    }
    // Between images of equal depth the operation can work on the raw bits.
    if (src->depth == t.depth && (!t.window || t.depth == 1)) {
        XCopyArea(dpy, src->pixmap, t.d, prepare(t, function_of(op), t.fg, t.bg), sx, sy, w, h, x,
                  y);
        return;
    }
    // A deeper source already holds pixel values and is copied as it is, with op not applied.
    // XCopyArea needs both sides to have the same depth.
    if (src->depth != 1) {
        XCopyArea(dpy, src->pixmap, t.d, prepare(t, GXcopy, t.fg, t.bg), sx, sy, w, h, x, y);
        return;
    }
    // A bitmap onto colours: 1 bits are the foreground, 0 bits the background.
    if (op == PIX_OR) {
        GC gc = prepare(t, GXcopy, t.fg, t.bg);
        XSetStipple(dpy, gc, src->pixmap);
        // Lines the stipple up so that source pixel (sx, sy) lands on (x, y): with x = 10 and sx =
        // 4 the origin is 6, and source column 4 falls on 10. FillStippled paints just the 1 bits
        // and leaves the rest of the target untouched.
        XSetTSOrigin(dpy, gc, x - sx, y - sy);
        XSetFillStyle(dpy, gc, FillStippled);
        XFillRectangle(dpy, t.d, gc, x, y, w, h);
        return;
    }
    if (op == PIX_XOR) {
        // Where the bit is 1 this swaps the two colours, and where it is 0 nothing changes. With
        // foreground 5 and background 3 the mask is 6: 3 ^ 6 = 5 and 5 ^ 6 = 3, so drawing twice
        // restores the picture.
        XCopyPlane(dpy, src->pixmap, t.d, prepare(t, GXxor, t.fg ^ t.bg, 0), sx, sy, w, h, x, y,
                   1);
        return;
    }
    XCopyPlane(dpy, src->pixmap, t.d, prepare(t, GXcopy, t.fg, t.bg), sx, sy, w, h, x, y, 1);
}

void xv_vector(Xv_object dst, int x0, int y0, int x1, int y1, int op, int value) {
    Target t = target_of(dst);
    GC gc;
    // With PIX_XOR the value is ignored and the line inverts what is under it; for other
    // operations value picks foreground or background.
    if (op == PIX_XOR)
        gc = prepare(t, GXxor, t.window ? t.fg ^ t.bg : 1, 0);
    else
        gc = prepare(t, GXcopy, value ? t.fg : t.bg, t.bg);
    XDrawLine(xv().dpy, t.d, gc, x0, y0, x1, y1);
}

void pw_polygon_2(Xv_object dst, int dx, int dy, const std::vector<XPoint>& points, int op,
                  Server_image pattern, int sx, int sy) {
    Display* dpy = xv().dpy;
    Target t = target_of(dst);
    GC gc = op == PIX_XOR ? prepare(t, GXxor, t.window ? t.fg ^ t.bg : 1, 0)
                          : prepare(t, GXcopy, op == PIX_CLR ? t.bg : t.fg, t.bg);
    if (pattern) {
        XSetStipple(dpy, gc, pattern->pixmap);
        XSetTSOrigin(dpy, gc, dx - sx, dy - sy);
        // Opaque, so 0 bits are painted in the background colour too, unlike PIX_OR in xv_rop.
        // Under PIX_XOR the background is 0 and those bits leave the target as it was.
        XSetFillStyle(dpy, gc, FillOpaqueStippled);
    }
    std::vector<XPoint> moved(points);
    for (XPoint& p : moved) {
        p.x = static_cast<short>(p.x + dx);
        p.y = static_cast<short>(p.y + dy);
    }
    XFillPolygon(dpy, t.d, gc, moved.data(), static_cast<int>(moved.size()), Complex,
                 CoordModeOrigin);
}

void xv_text(Xv_object dst, int x, int y, int op, Xv_Font font, const std::string& s) {
    Display* dpy = xv().dpy;
    Target t = target_of(dst);
    GC gc = prepare(t, GXcopy, t.fg, t.bg);
    if (font && font->xfont) XSetFont(dpy, gc, font->xfont->fid);
    // PIX_SRC also fills the box behind the glyphs with the background; other operations draw the
    // glyphs alone. In both cases y is the baseline, not the top.
    if (op == PIX_SRC)
        XDrawImageString(dpy, t.d, gc, x, y, s.data(), static_cast<int>(s.size()));
    else
        XDrawString(dpy, t.d, gc, x, y, s.data(), static_cast<int>(s.size()));
}
