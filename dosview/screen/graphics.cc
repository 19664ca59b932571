// The graphics image on the window: the engine (gx_image) fills the
// buffer, this file owns the two XImages over it and puts what it fills.
#include "graphics.h"

#include <X11/Xutil.h>

#include <new>

#include "adapters.h"
#include "dos_widget.h"
#include "gx_image.h"
#include "text_draw.h"
#include "trace.h"
#include "valo.h"

namespace {

// Both XImages point straight into gx.buffer, so the buffer must not be resized once GX_init has
// created them.
GxImage gx;
unsigned char* gx_base;
XImage* mono_image;
XImage* colour_image;
bool planes_set;
bool truecolor;

// Built anew for each call, because the mode in the widget changes while the session runs.
GxView view(Widget w) {
    return {gx_base, dos_part(w).mode, w->core.depth > 1, adapter};
}

}  // namespace

// Needs a realized widget, since it asks the server about the window. Until it has made
// mono_image, BG_process and Scrn_put return without drawing.
void GX_init(unsigned char* base) {
    Widget w = dos_widget;
    Display* dpy = XtDisplay(w);
    XWindowAttributes a;
    TRACE_ANY("Calling XGetWindowAttributes(%lx,%lx,%lx)\n", reinterpret_cast<unsigned long>(dpy),
              XtWindow(w), reinterpret_cast<unsigned long>(&a));
    Status st = XGetWindowAttributes(dpy, XtWindow(w), &a);
    TRACE_ANY("retval of XGetWindowAttributes() = %d\n", st);
    TRACE_ANY("width= %d  height = %d\n", a.width, a.height);
    TRACE_ANY("depth= %d  visual = %lu\n", a.depth, a.visual ? a.visual->visualid : 0);
    gx_base = base;
    truecolor = a.visual && (a.visual->c_class == TrueColor || a.visual->c_class == DirectColor);
    int bpp = 0;
    if (a.depth > 1) {
        int n;
        XPixmapFormatValues* f = XListPixmapFormats(dpy, &n);
        // Depth and storage size differ: a depth of 24 is often stored in 32 bits per pixel. The
        // server's format list gives the size that XPutImage data must have.
        for (int i = 0; f && i < n; i++)
            if (f[i].depth == a.depth) bpp = f[i].bits_per_pixel;
        if (f) XFree(f);
    }
    try {
        // A pixel size the tables cannot produce is passed as 0, which means no colour image.
        // SetCGAColors later treats that as fatal.
        gx_init(gx, adapter, bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32 ? bpp : 0);
    } catch (const std::bad_alloc&) {
        fatal_error("can't allocate memory for the image buffer");
    }
    char* data = reinterpret_cast<char*>(gx.buffer.data());
    mono_image = XCreateImage(dpy, a.visual, 1, XYBitmap, 0, data, static_cast<unsigned>(gx.l.width),
                              static_cast<unsigned>(gx.l.height), 8, 0);
    if (mono_image) {
        // Video memory keeps the leftmost dot in the top bit of each byte. With this order and
        // 8-bit units its bytes can be copied unchanged.
        mono_image->byte_order = mono_image->bitmap_bit_order = MSBFirst;
        mono_image->bitmap_unit = 8;
    }
    if (a.depth > 1 && gx.image_bpp) {
        // A colour pixel takes two source bits, hence half the width. The least-significant-first
        // order set below must agree with the way build_table lays out pixels.
        colour_image = XCreateImage(dpy, a.visual, static_cast<unsigned>(a.depth), ZPixmap, 0, data,
                                    static_cast<unsigned>(gx.l.width / 2), static_cast<unsigned>(gx.l.height), 8, 0);
        if (colour_image) {
            colour_image->byte_order = colour_image->bitmap_bit_order = LSBFirst;
            colour_image->bitmap_unit = 8;
            colour_image->bits_per_pixel = gx.image_bpp;
        }
    }
    if (!mono_image) fatal_error("can't allocate memory for the image buffer");
}

void BG_process(unsigned dirty) {
    Widget w = dos_widget;
    if (!w || !XtWindow(w) || !mono_image) return;
    DOSPart& d = dos_part(w);
    TRACE(T_GENERAL, "gx: Term->core.width is: %d\n", w->core.width);
    if (!planes_set) {
        XSetPlaneMask(d.display, d.graphics_gc, AllPlanes);
        planes_set = true;
    }
    // gx_changed has already stored the new checksums, so an area skipped here would stay stale
    // until its contents change again or a full update comes.
    for (const GxRect& r : gx_changed(gx, view(w), dirty, w->core.width, w->core.height))
        Scrn_put(w, r.x, r.y, r.width, r.height);
}

void Scrn_put(Widget w, int x, int y, int width, int height) {
    if (!XtWindow(w) || !mono_image) return;
    // gx_fill clips the area and widens it to aligned bounds, so what is put can be larger than
    // what was asked for.
    GxPut p = gx_fill(gx, view(w), {x, y, width, height});
    if (p.height < 1 || p.width < 1) return;
    XImage* im = p.colour ? colour_image : mono_image;
    // One image header serves areas of every size: it is set to match the packed lines that
    // gx_fill has just written.
    im->width = p.image_width;
    im->height = p.height;
    im->bytes_per_line = p.bytes_per_line;
    DOSPart& d = dos_part(w);
    XPutImage(d.display, d.window, d.graphics_gc, im, 0, 0, p.x, p.y, static_cast<unsigned>(p.width),
              static_cast<unsigned>(p.height));
}

void SetCGAColors(Widget w) {
    DOSPart& d = dos_part(w);
    TRACE(T_GENERAL, "SetCGAColors: colormap is %lx\n", d.colormap);
    TRACE(T_GENERAL, "cga_colsel is %x\n", d.colsel);
    TRACE(T_GENERAL, "cga_depth is %x\n", w->core.depth);
    // The widget gets the DOS colormap only if the resource asks for it and one exists. Otherwise
    // its pixels come from the default colormap.
    if (!colors_ready) {
        if (dos_cmap_possible) map_entries(w);
        bool use = app_res.installcolormap && dos_colormap;
        d.colormap = use ? dos_colormap : default_colormap;
        map_pixels(w, use);
    }
    if (!gx.image_bpp) fatal_error("VALO requires 4- or 8- bit depth image support for graphics operation.\n");
    // Pixel values 1 and 0 are white and black only in a colormap; a
    // TrueColor display draws the 640-dot mode in DOS white on black.
    if (truecolor) {
        XSetForeground(d.display, d.graphics_gc, d.dos_pixels[15]);
        XSetBackground(d.display, d.graphics_gc, d.dos_pixels[0]);
    }
    choose_cga_colors(w);
}

void choose_cga_colors(Widget w) {
    DOSPart& d = dos_part(w);
    // With bit 0x10 set, or on a 1-bit display, the mono image is used and the expansion table is
    // not read.
    if (w->core.depth <= 1 || (d.mode & 0x10)) return;
    int idx[4];
    cga_color_indexes(d.colsel, idx);
    unsigned long p[4];
    for (int k = 0; k < 4; k++) p[k] = d.dos_pixels[idx[k]];
    TRACE(T_GENERAL, "Choosing colors: %lx,", p[0]);
    TRACE(T_GENERAL, "%lx, %lx, %lx\n", p[1], p[2], p[3]);
    build_table(gx, p);
}
