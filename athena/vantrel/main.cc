// vantrel: the Mandelbrot set in a window, zoomed with a rubber band, and
// the Julia set of a picked point in a window of its own. Each row goes to
// the server as one image.
#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/Box.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/Paned.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fractal.h"
#include "pixels.h"

namespace {

using vantrel::Region;

// One picture's row images and the size they were made for.
struct Rows {
    // -1 matches no window width, so the first draw builds the images.
    int width = -1;
    int height = 0;
    int limit = vantrel::kBaseLimit;
    int bytes = 0;
    // make_rows allocates and free_rows releases both. At depth 8 and 1 an image's data is the
    // buffer itself; the second pair is for the mirrored Julia row and stays null for the
    // Mandelbrot picture.
    uint8_t* buf[2] = {};
    XImage* image[2] = {};
};

struct State {
    Display* dpy = nullptr;
    int screen = 0;
    Visual* visual = nullptr;
    int depth = 0;
    Widget window = nullptr;
    vantrel::RegionStack regions;
    Rows mandel, julia;
    Window julia_window = 0;
    vantrel::PixelMap map;
};
State st;

bool mono() { return st.depth == 1; }

void free_rows(Rows& r) {
    for (int i = 0; i < 2; ++i) {
        if (r.image[i]) {
            // XDestroyImage frees the data too; at depth 8 and 1 that is buf[i], which is freed
            // below, so it is detached first.
            r.image[i]->data = nullptr;
            XDestroyImage(r.image[i]);
        }
        free(r.buf[i]);
        r.image[i] = nullptr;
        r.buf[i] = nullptr;
    }
}

// New row buffers and images after a width change; false (and "malloc
// failed") when they cannot be had. At depth 8 and 1 the row bytes are the
// image; at other depths Xlib sizes the image and the bytes are mapped
// into it through our ramp.
bool make_rows(Rows& r, int width, int height, int count) {
    free_rows(r);
    // The old images are gone, so the width stays -1 until all new ones exist; a failure leaves it
    // so and the next draw tries again.
    r.width = -1;
    r.bytes = vantrel::row_bytes(width, mono());
    r.limit = vantrel::limit_for(mono());
    for (int i = 0; i < count; ++i) {
        r.buf[i] = static_cast<uint8_t*>(malloc(r.bytes));
        if (!r.buf[i]) {
            printf("malloc failed\n");
            fflush(stdout);
            free_rows(r);
            return false;
        }
        memset(r.buf[i], 0, r.bytes);
        if (st.depth == 8 || st.depth == 1) {
            r.image[i] = XCreateImage(st.dpy, st.visual, st.depth, ZPixmap, 0,
                                      reinterpret_cast<char*>(r.buf[i]), width, 1, 8, r.bytes);
            // Column 0 is the top bit, 0x80, of its byte, and the image has to be read in that
            // order.
            if (r.image[i]) r.image[i]->bitmap_bit_order = r.image[i]->byte_order = MSBFirst;
        } else {
            r.image[i] = vantrel::make_row_image(st.dpy, st.visual, st.depth, width);
        }
        if (!r.image[i]) {
            printf("malloc failed\n");
            fflush(stdout);
            free_rows(r);
            return false;
        }
    }
    r.width = width;
    r.height = height;
    return true;
}

void put_row(Window w, Rows& r, int which, int y) {
    // At depth 8 and 1 the image shares the row buffer, so there is nothing to convert.
    if (st.depth != 8 && st.depth != 1)
        vantrel::fill_row_image(r.image[which], r.buf[which], r.width, st.map);
    XPutImage(st.dpy, w, DefaultGC(st.dpy, st.screen), r.image[which], 0, 0, 0, y, r.width, 1);
}

void backing_store_always(Window w) {
    XSetWindowAttributes a;
    a.backing_store = Always;
    XChangeWindowAttributes(st.dpy, w, CWBackingStore, &a);
}

// The region stack must not be empty, as top() needs an entry: Mandel resets it first, and Unzoom
// and Zoom return early when it is empty.
void draw_mandel() {
    Window w = XtWindow(st.window);
    backing_store_always(w);
    XWindowAttributes at;
    XGetWindowAttributes(st.dpy, w, &at);
    // A change of height alone makes no new images, so st.mandel.height stays that of the last
    // width change. The steps here and the zoom both use it, which keeps the band on the picture
    // as drawn.
    if (at.width != st.mandel.width && !make_rows(st.mandel, at.width, at.height, 1)) return;
    if (!st.mandel.image[0]) return;
    const Region& r = st.regions.top();
    vantrel::MandelFrame f = vantrel::mandel_frame(r, st.mandel.width, st.mandel.height);
    XClearWindow(st.dpy, w);
    for (int row = 0; row < at.height; ++row) {
        vantrel::mandel_picture_row(r, f, row, st.mandel.width, st.mandel.limit, mono(),
                                    st.mandel.buf[0]);
        put_row(w, st.mandel, 0, row);
    }
    XFlush(st.dpy);
}

void Quit(Widget, XEvent*, String*, Cardinal*) { exit(0); }

void Mandel(Widget, XEvent*, String*, Cardinal*) {
    st.regions.reset();
    draw_mandel();
}

void Unzoom(Widget, XEvent*, String*, Cardinal*) {
    // Empty until Mandel has run. At the bottom of the stack pop() changes nothing and the initial
    // region is drawn again.
    if (st.regions.empty()) return;
    st.regions.pop();
    draw_mandel();
}

void Clear(Widget, XEvent*, String*, Cardinal*) { XClearWindow(st.dpy, XtWindow(st.window)); }

// XDrawRectangle takes unsigned sizes, so the smaller corner and the absolute differences are
// passed. Under XOR, a second call with the same corners removes the rectangle.
void band(Window w, GC gc, int ax, int ay, int bx, int by) {
    int x = ax < bx ? ax : bx, y = ay < by ? ay : by;
    XDrawRectangle(st.dpy, w, gc, x, y, abs(bx - ax), abs(by - ay));
}

// The rubber band: the server is grabbed from press to release so that
// nothing else draws under the XOR rectangle.
void Zoom(Widget, XEvent*, String*, Cardinal*) {
    if (st.regions.empty()) return;
    Window w = XtWindow(st.window);
    GC gc = DefaultGC(st.dpy, st.screen);
    XSetForeground(st.dpy, gc, 0xff);
    XSetSubwindowMode(st.dpy, gc, IncludeInferiors);
    XSetFunction(st.dpy, gc, GXxor);
    XSelectInput(st.dpy, w, ButtonPressMask | ButtonReleaseMask | PointerMotionMask);
    bool pressed = false, drawn = false;
    int ax = 0, ay = 0, px = 0, py = 0;
    for (;;) {
        XEvent ev;
        XNextEvent(st.dpy, &ev);
        if (ev.xany.window != w) continue;
        // A second button pressed during the drag must not move the fixed corner (ax, ay).
        if (ev.type == ButtonPress && !pressed) {
            XGrabServer(st.dpy);
            pressed = true;
            ax = px = ev.xbutton.x;
            ay = py = ev.xbutton.y;
        } else if (ev.type == MotionNotify && pressed) {
            // Skips to the newest queued motion, so a slow display does not lag behind the
            // pointer; when none is left, ev keeps the last one.
            while (XCheckTypedWindowEvent(st.dpy, w, MotionNotify, &ev)) {
            }
            if (drawn) band(w, gc, ax, ay, px, py);
            px = ev.xmotion.x;
            py = ev.xmotion.y;
            band(w, gc, ax, ay, px, py);
            drawn = true;
        } else if (ev.type == ButtonRelease && pressed) {
            px = ev.xbutton.x;
            py = ev.xbutton.y;
            if (drawn) band(w, gc, ax, ay, px, py);
            break;
        }
    }
    // The GC is the screen's default one, which put_row also uses; left at XOR, the new picture
    // would be combined with what the window holds.
    XSetFunction(st.dpy, gc, GXcopy);
    XUngrabServer(st.dpy);
    // Sends the ungrab now, not after the rows have been computed, so other clients are not held
    // up by the drawing.
    XFlush(st.dpy);
    Region z = vantrel::zoom_region(st.regions.top(), ax, ay, px, py, st.mandel.width,
                                    st.mandel.height);
    st.regions.push(z);
    printf("zoom: lx, ux, ly, uy = %f %f %f %f\n", z.lx, z.ux, z.ly, z.uy);
    fflush(stdout);
    draw_mandel();
}

Window julia_window() {
    if (st.julia_window) return st.julia_window;
    Window jw = XCreateSimpleWindow(st.dpy, RootWindow(st.dpy, st.screen), 0, 0, 200, 200, 1, 1, 0);
    XSelectInput(st.dpy, jw, ExposureMask);
    XMapWindow(st.dpy, jw);
    XEvent ev;
    // Waits for the first Expose: drawing into the window before it is mapped would be lost. The
    // window is then kept and reused for later picks.
    XWindowEvent(st.dpy, jw, ExposureMask, &ev);
    st.julia_window = jw;
    return jw;
}

void draw_julia(double a, double b) {
    Window jw = julia_window();
    char name[128];
    snprintf(name, sizeof name, "%f + %fi", a, b);
    XStoreName(st.dpy, jw, name);
    XClearWindow(st.dpy, jw);
    XWindowAttributes at;
    XGetWindowAttributes(st.dpy, jw, &at);
    Rows& j = st.julia;
    if (at.width != j.width && !make_rows(j, at.width, at.height, 2)) return;
    if (!j.image[0]) return;
    // Half the rows suffice, as each call also fills the mirrored one. With height 200, r = 1 also
    // gives row 199, and r = 100 is its own mirror and is sent once.
    for (int r = 0; r <= at.height / 2; ++r) {
        vantrel::julia_rows(a, b, r, j.width, at.height, j.limit, mono(), j.buf[0], j.buf[1]);
        put_row(jw, j, 0, r);
        if (at.height - r != r) put_row(jw, j, 1, at.height - r);
        // julia_rows sets bits but clears none, so on a monochrome screen leftover bits would show
        // in the next pair.
        if (mono()) {
            memset(j.buf[0], 0, j.bytes);
            memset(j.buf[1], 0, j.bytes);
        }
    }
    XFlush(st.dpy);
}

void Julia(Widget, XEvent*, String*, Cardinal*) {
    if (st.regions.empty()) return;
    Window w = XtWindow(st.window);
    backing_store_always(w);
    XSelectInput(st.dpy, w, ButtonPressMask | ButtonReleaseMask);
    XEvent ev;
    // Only a release in the picture picks the point; the press before it is read and passed over.
    do XNextEvent(st.dpy, &ev);
    while (ev.type != ButtonRelease || ev.xany.window != w);
    XWindowAttributes at;
    XGetWindowAttributes(st.dpy, w, &at);
    double a, b;
    // On the initial region at 150 x 150, a release at (50, 50) gives a = -1, b = 0.5.
    vantrel::region_point(st.regions.top(), ev.xbutton.x, ev.xbutton.y, at.width, at.height, &a, &b);
    printf("julia: a = %f, b = %f\n", a, b);
    fflush(stdout);
    draw_julia(a, b);
}

// Xt finds actions by these strings in translation tables; build() attaches no callbacks to the
// buttons.
XtActionsRec kActions[] = {
    {const_cast<char*>("Quit"), Quit},     {const_cast<char*>("Mandel"), Mandel},
    {const_cast<char*>("Zoom"), Zoom},     {const_cast<char*>("Unzoom"), Unzoom},
    {const_cast<char*>("Julia"), Julia},   {const_cast<char*>("Clear"), Clear},
};

void build(Widget top) {
    Widget pane = XtVaCreateManagedWidget("pane", panedWidgetClass, top, nullptr);
    Widget box = XtVaCreateManagedWidget("box", boxWidgetClass, pane, nullptr);
    for (const char* name : {"quit", "mandel", "zoom", "unzoom", "julia", "clear"})
        XtVaCreateManagedWidget(name, commandWidgetClass, box, nullptr);
    Widget form = XtVaCreateManagedWidget("form", formWidgetClass, pane, nullptr);
    // Chained to all four sides, the picture grows with the form; the new width is noticed at the
    // next draw.
    st.window = XtVaCreateManagedWidget("window", widgetClass, form, XtNwidth, 150, XtNheight, 150,
                                        XtNtop, XtChainTop, XtNbottom, XtChainBottom, XtNleft,
                                        XtChainLeft, XtNright, XtChainRight, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    XtAppContext app;
    Widget top = XtVaAppInitialize(&app, "Vantrel", nullptr, 0, &argc, argv, nullptr, nullptr);
    XtAppAddActions(app, kActions, XtNumber(kActions));
    st.dpy = XtDisplay(top);
    st.screen = DefaultScreen(st.dpy);
    st.visual = DefaultVisual(st.dpy, st.screen);
    st.depth = DefaultDepth(st.dpy, st.screen);
    st.map = vantrel::make_pixel_map(st.visual);
    build(top);
    XtRealizeWidget(top);
    XtAppMainLoop(app);
    return 0;
}
