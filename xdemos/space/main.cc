// space: stars, ringed planets and crossed discs fly toward the viewer.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "field.h"
#include "shape_pixmap.h"

namespace {

using space::Object;

// Color 0 stands apart from the named groups: color i from 1 to 6 takes its pixel from kGroups[i -
// 1], so the two arrays must grow together.
constexpr int kColors = 7;

// No list may be empty, since group_pixel indexes the chosen list before it tests anything else.
const std::vector<const char *> kGroups[kColors - 1] = {
    {"pink", "plum", "red", "IndianRed", "MediumVioletRed", "OrangeRed", "VioletRed"},
    {"Green", "DarkGreen", "DarkOliveGreen", "ForestGreen", "LimeGreen", "MediumForestGreen",
     "MediumSeaGreen", "MediumSpringGreen", "PaleGreen", "SeaGreen", "SpringGreen", "YellowGreen"},
    {"Blue", "CadetBlue", "CornflowerBlue", "DarkSlateBlue", "LightBlue", "LightSteelBlue",
     "MediumBlue", "MediumSlateBlue", "MidnightBlue", "NavyBlue", "Navy", "SkyBlue", "SlateBlue",
     "SteelBlue"},
    {"Yellow", "GreenYellow", "Wheat", "Turquoise", "Sienna"},
    {"orange", "Khaki", "Maroon", "Orchid"},
    {"violet", "BlueViolet", "Salmon", "Gold", "Goldenrod", "Coral"},
};

// The state shared by the event handlers and the frame loop. It is also the DrawSink handed to
// space::update, so every draw or erasure the engine asks for ends in draw() below.
struct App : space::DrawSink {
    Display *dpy = nullptr;
    Window win = 0, root = 0, parent = 0;
    GC gcs[kColors] = {}, bit_gc = nullptr;
    // An entry of 0 means that size has not been needed yet; draw() makes the pixmap on first use
    // and keeps it, so a shape is drawn on the server once per size.
    std::vector<Pixmap> cache[3]; // by shape, indexed by size
    Object objects[space::kObjects];
    space::Field field;
    // waiting makes handle_events block instead of returning to the animation; partly_obscured
    // remembers that a full redraw is due once the window is clear again.
    bool waiting = false, partly_obscured = false;

    // Erasing works only if the object still has the position, size, shape and color it was drawn
    // with, because the second exclusive-or must hit exactly the same pixels.
    void draw(const Object &o) override {
        space::Fill f = space::fill_for(o);
        Pixmap &p = cache[o.shape][size_t(f.size)];
        if (!p)
            p = space::make_shape_pixmap(dpy, win, bit_gc, o.shape, int(f.size));
        GC gc = gcs[o.color];
        XSetStipple(dpy, gc, p);
        // A stipple repeats from its origin, which is the window's corner by default. Moving it to
        // the rectangle's corner makes bit (0,0) of the shape land on the rectangle's first pixel.
        XSetTSOrigin(dpy, gc, int(f.x), int(f.y));
        XFillRectangle(dpy, win, gc, int(f.x), int(f.y), unsigned(f.width), unsigned(f.height));
    }
};

const space::Random kRandom = [] { return random(); };

// After the clear nothing is on the screen, so the drawn flags must drop as well. A flag left up
// would make the next update "erase" an absent object, and exclusive-or would paint it instead.
void redraw_all(App &a) {
    XClearWindow(a.dpy, a.win);
    for (Object &o : a.objects)
        o.drawn = false;
}

// Tries one name at random, then the whole list in order, and falls back to white, so a full
// colormap or an unknown name still yields a usable pixel.
unsigned long group_pixel(App &a, const std::vector<const char *> &names) {
    Colormap cm = DefaultColormap(a.dpy, DefaultScreen(a.dpy));
    XColor screen, exact;
    size_t pick = names.size() == 1 ? 0 : size_t(random() % long(names.size() - 1));
    if (XAllocNamedColor(a.dpy, cm, names[pick], &screen, &exact))
        return screen.pixel;
    for (const char *n : names)
        if (XAllocNamedColor(a.dpy, cm, n, &screen, &exact))
            return screen.pixel;
    return WhitePixel(a.dpy, DefaultScreen(a.dpy));
}

void on_expose(App &a, XEvent &) {
    redraw_all(a);
}

// Full cover stops the animation, and partial cover lets it go on but marks the picture as
// suspect. The return to full view then clears and redraws, once.
void on_visibility(App &a, XEvent &e) {
    if (e.xvisibility.window != a.win)
        return;
    switch (e.xvisibility.state) {
    case VisibilityFullyObscured:
        a.waiting = true;
        break;
    case VisibilityUnobscured:
        a.waiting = false;
        if (a.partly_obscured)
            redraw_all(a);
        a.partly_obscured = false;
        break;
    default:
        a.waiting = false;
        a.partly_obscured = true;
        break;
    }
}

// Under a window manager the frame may be unmapped instead of the window itself, so events on
// either count.
bool ours(App &a, Window w) {
    return w == a.win || w == a.parent;
}

void on_unmap(App &a, XEvent &e) {
    if (ours(a, e.xunmap.window))
        a.waiting = true;
}

void on_map(App &a, XEvent &e) {
    if (!ours(a, e.xmap.window))
        return;
    a.waiting = false;
    redraw_all(a);
}

// Follows the window into and out of a frame, moving the structure events to the new parent. The
// root is skipped both times: selecting there would replace the mask main set on it and end the
// reparent notices.
void on_reparent(App &a, XEvent &e) {
    if (e.xreparent.window != a.win)
        return;
    if (a.parent != a.root)
        XSelectInput(a.dpy, a.parent, NoEventMask);
    a.parent = e.xreparent.parent;
    if (a.parent != a.root)
        XSelectInput(a.dpy, a.parent, StructureNotifyMask);
}

void on_configure(App &a, XEvent &e) {
    if (e.xconfigure.window != a.win)
        return;
    redraw_all(a);
    // A mere move also arrives here and needs only the redraw. After a size change each object is
    // projected again at its present depth, without the step that advance would add.
    if (e.xconfigure.width != a.field.width || e.xconfigure.height != a.field.height) {
        a.field.width = e.xconfigure.width;
        a.field.height = e.xconfigure.height;
        for (Object &o : a.objects)
            space::update(o, a.field, kRandom, a);
    }
}

using Handler = void (*)(App &, XEvent &);
Handler handlers[LASTEvent];

// Drains the queue and returns only when it is empty and the window can be seen. With waiting set,
// XNextEvent sleeps until a handler clears the flag.
void handle_events(App &a) {
    // While the window cannot be seen, wait for events instead of drawing.
    while (XPending(a.dpy) || a.waiting) {
        XEvent e;
        XNextEvent(a.dpy, &e);
        // Extension events have types from LASTEvent up and would index past the table; a null
        // entry means the event is ignored.
        if (e.type < LASTEvent && handlers[e.type])
            handlers[e.type](a, e);
    }
}

void set_up_colors(App &a, const space::Args &args, unsigned long background,
                   unsigned long *pixels) {
    int scr = DefaultScreen(a.dpy);
    for (int i = 0; i < kColors; ++i)
        pixels[i] = WhitePixel(a.dpy, scr) | BlackPixel(a.dpy, scr);
    if (!args.color)
        return;
    pixels[0] = WhitePixel(a.dpy, scr);
    // The contexts draw by exclusive-or over the background, so the background is mixed in
    // beforehand: background ^ (pixel ^ background) gives the wanted pixel.
    for (int i = 1; i < kColors; ++i)
        pixels[i] = group_pixel(a, kGroups[i - 1]) ^ background;
}

} // namespace

int main(int argc, char **argv) {
    space::Args args = space::parse_args(argc, argv, std::getenv("DISPLAY"));
    if (args.usage) {
        std::fputs("usage: space [host:screen] [-frCc]\n", stderr);
        return 0;
    }
    timeval tv;
    gettimeofday(&tv, nullptr);
    srandom(unsigned(tv.tv_sec ^ tv.tv_usec));
    App a;
    a.dpy = XOpenDisplay(args.display.c_str());
    if (!a.dpy) {
        std::fputs("Could not connect to X server.\n", stderr);
        return 1;
    }
    int scr = DefaultScreen(a.dpy);
    a.root = a.parent = RootWindow(a.dpy, scr);
    unsigned long background = args.reverse ? WhitePixel(a.dpy, scr) : BlackPixel(a.dpy, scr);
    unsigned long pixels[kColors];
    set_up_colors(a, args, background, pixels);

    int x = 50, y = 50;
    a.field.width = 400;
    a.field.height = 250;
    if (args.full) {
        x = y = 0;
        a.field.width = DisplayWidth(a.dpy, scr);
        a.field.height = DisplayHeight(a.dpy, scr);
    }
    a.field.centre = args.centre;
    long events =
        ExposureMask | VisibilityChangeMask | StructureNotifyMask | SubstructureNotifyMask;
    if (args.root) {
        a.win = a.root;
        // The new background shows only after a clear, which the XClearWindow further down
        // performs for both kinds of window.
        XSetWindowBackground(a.dpy, a.win, background);
        XSelectInput(a.dpy, a.win, events);
    } else {
        a.win = XCreateSimpleWindow(a.dpy, a.root, x, y, unsigned(a.field.width),
                                    unsigned(a.field.height), 0, background, background);
        // Events are selected before the window is mapped, so the first MapNotify and Expose are
        // not lost.
        XSelectInput(a.dpy, a.win, events);
        const char *name = args.color ? "Color Halcyra" : "Halcyra";
        XChangeProperty(a.dpy, a.win, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(name), int(std::strlen(name)));
        XSelectInput(a.dpy, a.root, SubstructureNotifyMask); // to see the window reparented
        XMapWindow(a.dpy, a.win);
    }
    for (int i = 0; i < kColors; ++i) {
        XGCValues v;
        v.function = GXxor;
        // With this fill style only the stipple's 1 bits are touched, so the rectangle's corners
        // around a shape stay as they are.
        v.fill_style = FillStippled;
        v.background = BlackPixel(a.dpy, scr);
        v.foreground = pixels[i];
        a.gcs[i] =
            XCreateGC(a.dpy, a.win, GCFunction | GCFillStyle | GCBackground | GCForeground, &v);
    }
    // A context can be used only with drawables of its own depth, so a throwaway one-bit pixmap
    // serves as the model. The context outlives it.
    Pixmap one = XCreatePixmap(a.dpy, a.win, 1, 1, 1);
    a.bit_gc = XCreateGC(a.dpy, one, 0, nullptr);
    XFreePixmap(a.dpy, one);
    // One more than kMaxSize, so that size 400 is itself a valid index.
    for (auto &c : a.cache)
        c.assign(space::kMaxSize + 1, 0);
    XClearWindow(a.dpy, a.win);
    for (Object &o : a.objects)
        space::new_object(o, a.field, kRandom);

    handlers[Expose] = on_expose;
    handlers[VisibilityNotify] = on_visibility;
    handlers[UnmapNotify] = on_unmap;
    handlers[MapNotify] = on_map;
    handlers[ReparentNotify] = on_reparent;
    handlers[ConfigureNotify] = on_configure;
    // Each frame handles events first, then steps and redraws the objects, so a resize or cover
    // takes effect before the next drawing.
    for (;;) {
        handle_events(a);
        for (Object &o : a.objects) {
            space::advance(o);
            space::update(o, a.field, kRandom, a);
        }
        XFlush(a.dpy);
    }
}
