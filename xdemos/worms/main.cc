// worms: coloured worms crawl through the window, wrapping at the edges.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "worms.h"

namespace {

// The state that the event handlers and pass share. Only the first n entries of colors are in use,
// and can_rotate is set only when the program owns a writable colour map.
struct App {
    Display *dpy = nullptr;
    Window win = 0;
    GC gc = nullptr, white = nullptr;
    Colormap cmap = 0;
    worms::Settings s;
    worms::Table table;
    std::vector<worms::Worm> worms;
    XColor colors[worms::kMaxColors] = {};
    int n = worms::kMaxColors;
    bool color_mode = true, can_rotate = false, drawing = true, paused = false;
    int width = 0, height = 0;
    long march = 0;
    Atom protocols = 0, delete_window = 0;
};

const worms::Random kRandom = [] { return random(); };

// Worms are made for the current width and height, so both must be set before the call.
void make_worms(App &a) {
    a.worms.clear();
    for (int i = 0; i < a.s.count; ++i)
        a.worms.push_back(worms::make_worm(a.s.length, a.width, a.height, kRandom));
}

// Ends the program with status 0. As it never returns, choose_colors can go on with at least 16
// colours.
[[noreturn]] void too_few() {
    std::fprintf(stderr, "Couldn't allocate even %d colors - exiting\n", 16);
    std::exit(0);
}

// A writable colour map along the hue circle where the depth has a
// writable visual; otherwise the default visual with arbitrary pixels.
void choose_colors(App &a, Visual **visual, int *depth, unsigned long *background) {
    int scr = DefaultScreen(a.dpy);
    *visual = DefaultVisual(a.dpy, scr);
    *depth = DefaultDepth(a.dpy, scr);
    *background = BlackPixel(a.dpy, scr);
    a.cmap = DefaultColormap(a.dpy, scr);
    // With fewer than three map entries the worms are drawn through the white GC, and no colours
    // are set up.
    if ((*visual)->map_entries < 3) {
        a.color_mode = false;
        return;
    }
    XVisualInfo vi;
    // The first match wins, so PseudoColor is preferred to GrayScale and that to DirectColor, all
    // at the default depth.
    if (XMatchVisualInfo(a.dpy, scr, *depth, PseudoColor, &vi) ||
        XMatchVisualInfo(a.dpy, scr, *depth, GrayScale, &vi) ||
        XMatchVisualInfo(a.dpy, scr, *depth, DirectColor, &vi)) {
        *visual = vi.visual;
        a.cmap = XCreateColormap(a.dpy, RootWindow(a.dpy, scr), vi.visual, AllocNone);
        // The cap keeps n within the colors and pixels arrays.
        a.n = std::min(vi.colormap_size, worms::kMaxColors);
        if (a.n < 16)
            too_few();
        unsigned long pixels[worms::kMaxColors];
        // The call grants all the cells or none, so each failure asks for one fewer until the
        // request fits or falls below 16.
        while (!XAllocColorCells(a.dpy, a.cmap, False, nullptr, 0, pixels, unsigned(a.n)))
            if (--a.n < 16)
                too_few();
        for (int i = 0; i < a.n; ++i) {
            // Entry 0 is black, and its pixel becomes the window background.
            worms::Rgb c = i == 0 ? worms::Rgb{0, 0, 0} : worms::hue_color(i, a.n);
            a.colors[i].pixel = pixels[i];
            a.colors[i].red = c.red;
            a.colors[i].green = c.green;
            a.colors[i].blue = c.blue;
            a.colors[i].flags = DoRed | DoGreen | DoBlue;
        }
        XStoreColors(a.dpy, a.cmap, a.colors, a.n);
        *background = a.colors[0].pixel;
        a.can_rotate = true;
    } else {
        // Nothing is allocated here: the entries get pixel values from 0 to 255, and can_rotate
        // stays false because there is no map to rewrite.
        for (XColor &c : a.colors)
            c.pixel = unsigned(random() % 256);
    }
}

// Each entry takes the next one's pixel, so the colours march through the pixels.
void rotate(App &a) {
    // Pixels p0, p1, p2 become p1, p2, p0 while the RGB values stay with their entries. Storing
    // them again recolours what is already on the window without redrawing it.
    unsigned long first = a.colors[0].pixel;
    for (int i = 0; i + 1 < a.n; ++i)
        a.colors[i].pixel = a.colors[i + 1].pixel;
    a.colors[a.n - 1].pixel = first;
    XStoreColors(a.dpy, a.cmap, a.colors, a.n);
}

void on_visibility(App &a, XEvent &e) {
    a.drawing = e.xvisibility.state != VisibilityFullyObscured;
}
void on_key(App &a, XEvent &) {
    a.paused = !a.paused;
}
void on_expose(App &a, XEvent &) {
    a.drawing = true;
}

// ConfigureNotify also arrives when the window is moved, so a move starts new worms as well.
// Clearing the window removes the trails of the old ones.
void on_configure(App &a, XEvent &e) {
    a.width = e.xconfigure.width;
    a.height = e.xconfigure.height;
    make_worms(a);
    XClearWindow(a.dpy, a.win);
}

void on_client_message(App &a, XEvent &e) {
    // The window manager's close request carries the delete atom in its first data word. The loop
    // in main has no exit, so the program ends here.
    if (e.xclient.message_type == a.protocols && Atom(e.xclient.data.l[0]) == a.delete_window) {
        XCloseDisplay(a.dpy);
        std::exit(0);
    }
}

using Handler = void (*)(App &, XEvent &);
// Static storage starts as null pointers, and the loop skips event types without a handler.
Handler handlers[LASTEvent];

void pass(App &a) {
    // This comes before the pause check, so the colours keep moving while the worms stand still.
    if (a.s.rotate && a.color_mode && a.can_rotate)
        rotate(a);
    if (a.paused)
        return;
    unsigned sz = unsigned(a.s.size);
    for (int i = 0; i < a.s.count; ++i) {
        // One step clears at most one square and draws one. Clearing goes first, so that a head
        // drawn on the same spot stays visible.
        worms::Move m = worms::move(a.worms[size_t(i)], a.table, a.width, a.height, kRandom);
        if (m.clear)
            XClearArea(a.dpy, a.win, m.cx, m.cy, sz, sz, False);
        if (a.color_mode) {
            XSetForeground(a.dpy, a.gc,
                           a.colors[worms::color_entry(i, a.s.count, a.march, a.n)].pixel);
            XFillRectangle(a.dpy, a.win, a.gc, m.hx, m.hy, sz, sz);
        } else {
            XFillRectangle(a.dpy, a.win, a.white, m.hx, m.hy, sz, sz);
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    worms::Parsed p = worms::parse_args(std::vector<std::string>(argv, argv + argc));
    if (p.usage) {
        std::fputs(worms::usage_text(argv[0]).c_str(), stderr);
        return 1;
    }
    App a;
    a.s = p.s;
    srandom(unsigned(getpid()));
    a.table = worms::make_table(a.s.size);
    // A null name makes Xlib use the DISPLAY variable, and XDisplayName then reports the name that
    // was tried.
    const char *display = a.s.display.empty() ? nullptr : a.s.display.c_str();
    a.dpy = XOpenDisplay(display);
    if (!a.dpy) {
        std::fprintf(stderr, "Can't open %s\n", XDisplayName(display));
        return 0;
    }
    int scr = DefaultScreen(a.dpy);
    Visual *visual;
    int depth;
    unsigned long background;
    // This must come before the window is created, which needs the visual, depth, background and
    // colour map chosen here.
    choose_colors(a, &visual, &depth, &background);

    int x = 10, y = 10;
    unsigned w = 500, h = 500;
    if (a.s.saver) {
        x = y = 0;
        w = unsigned(DisplayWidth(a.dpy, scr));
        h = unsigned(DisplayHeight(a.dpy, scr));
    } else {
        // Only the parts found in the string are written, so the others keep the values set above.
        int f = XParseGeometry(a.s.geometry.empty() ? "=500x500+10+10" : a.s.geometry.c_str(), &x,
                               &y, &w, &h);
        // A negative offset counts from the right edge: -10 with a width of 500 on a 1024-pixel
        // screen gives 514.
        if (f & XNegative)
            x += DisplayWidth(a.dpy, scr) - int(w);
        if (f & YNegative)
            y += DisplayHeight(a.dpy, scr) - int(h);
    }
    XSetWindowAttributes at;
    at.background_pixel = background;
    // If the visual or depth differs from the root's, X refuses a window that inherits its border
    // or colour map, so both are given.
    at.border_pixel = background;
    at.colormap = a.cmap;
    a.win = XCreateWindow(a.dpy, RootWindow(a.dpy, scr), x, y, w, h, 0, depth, InputOutput, visual,
                          CWBackPixel | CWBorderPixel | CWColormap, &at);
    XSizeHints sh = {};
    sh.flags = PPosition | PSize;
    sh.x = x;
    sh.y = y;
    sh.width = int(w);
    sh.height = int(h);
    XSetStandardProperties(a.dpy, a.win, "Worms", "Worms", None, argv, argc, &sh);
    XWMHints wm = {};
    wm.flags = InputHint | StateHint;
    wm.input = True;
    wm.initial_state = NormalState;
    XSetWMHints(a.dpy, a.win, &wm);
    a.protocols = XInternAtom(a.dpy, "WM_PROTOCOLS", False);
    a.delete_window = XInternAtom(a.dpy, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(a.dpy, a.win, &a.delete_window, 1);
    XMapRaised(a.dpy, a.win);
    XSelectInput(a.dpy, a.win,
                 KeyPressMask | ExposureMask | VisibilityChangeMask | StructureNotifyMask);
    a.gc = XCreateGC(a.dpy, a.win, 0, nullptr);
    XGCValues v;
    v.foreground = WhitePixel(a.dpy, scr);
    a.white = XCreateGC(a.dpy, a.win, GCForeground, &v);
    // The requested size serves until the first ConfigureNotify brings the real one.
    a.width = int(w);
    a.height = int(h);
    make_worms(a);

    handlers[VisibilityNotify] = on_visibility;
    handlers[KeyPress] = on_key;
    handlers[ConfigureNotify] = on_configure;
    handlers[ClientMessage] = on_client_message;
    handlers[Expose] = on_expose;
    for (;;) {
        // Nothing to show: wait for an event instead of spinning.
        bool idle = !a.drawing || (a.paused && !(a.s.rotate && a.can_rotate) && !a.s.march);
        // XNextEvent blocks when idle; otherwise it is called only with an event waiting, so the
        // worms keep moving. One event is taken per turn.
        if (idle || XPending(a.dpy)) {
            XEvent e;
            XNextEvent(a.dpy, &e);
            if (e.type < LASTEvent && handlers[e.type])
                handlers[e.type](a, e);
        }
        if (a.drawing)
            pass(a);
        // The count goes on during a pause, so the colours have shifted when drawing resumes.
        if (a.s.march)
            ++a.march;
    }
}
