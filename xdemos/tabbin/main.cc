// tabbin: a cat that lives in a window and chases the pointer.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cat.h"
#include "options.h"
#include "pictures.h"

namespace {

using tabbin::Cat;

// What the drawing code and the event handlers share. pixmaps[i] and gcs[i] belong together and
// show picture i; both are zero until make_pictures has run.
struct App {
    Display *dpy = nullptr;
    Window win = 0;
    Pixmap pixmaps[tabbin::kCatCount] = {};
    GC gcs[tabbin::kCatCount] = {};
    Cat cat;
    bool quit = false;
};

// fputs adds no newline, so msg must end with its own. The X connection is not closed here: the
// server drops it when the process ends.
[[noreturn]] void die(const std::string &msg) {
    std::fputs(msg.c_str(), stderr);
    std::exit(1);
}

// `out` gets the colour the screen can show, `exact` the one in the server's database. A name that
// cannot be allocated ends the program, so callers need no check.
unsigned long named_pixel(App &a, const std::string &prog, const char *name, XColor *out) {
    XColor exact;
    if (!XAllocNamedColor(a.dpy, DefaultColormap(a.dpy, DefaultScreen(a.dpy)), name, out, &exact))
        die(prog + ": Can't XAllocNamedColor( \"" + name + "\" ).\n");
    return out->pixel;
}

Cursor make_cursor(App &a, const std::string &prog) {
    Window root = DefaultRootWindow(a.dpy);
    Pixmap img =
        XCreateBitmapFromData(a.dpy, root, reinterpret_cast<const char *>(tabbin::kCursorBits),
                              tabbin::kCursorWidth, tabbin::kCursorHeight);
    Pixmap mask =
        XCreateBitmapFromData(a.dpy, root, reinterpret_cast<const char *>(tabbin::kCursorMaskBits),
                              tabbin::kCursorWidth, tabbin::kCursorHeight);
    XColor white, black;
    named_pixel(a, prog, "white", &white);
    named_pixel(a, prog, "black", &black);
    // Set bits of img are painted black and clear ones white, but just where mask has a set bit.
    // The cursor does not need the two pixmaps afterwards, so they are freed at once.
    Cursor c = XCreatePixmapCursor(a.dpy, img, mask, &black, &white, tabbin::kCursorHotX,
                                   tabbin::kCursorHotY);
    XFreePixmap(a.dpy, img);
    XFreePixmap(a.dpy, mask);
    return c;
}

// Needs the window to exist and `depth` to be its real depth, because X refuses a tile whose depth
// differs from that of the window it fills.
void make_pictures(App &a, unsigned depth) {
    int scr = DefaultScreen(a.dpy);
    for (int i = 0; i < tabbin::kCatCount; ++i) {
        a.pixmaps[i] = XCreatePixmapFromBitmapData(
            a.dpy, a.win,
            reinterpret_cast<char *>(const_cast<unsigned char *>(tabbin::kCatBits[i])),
            tabbin::kCatSize, tabbin::kCatSize, BlackPixel(a.dpy, scr), WhitePixel(a.dpy, scr),
            depth);
        XGCValues v;
        v.function = GXcopy;
        v.foreground = BlackPixel(a.dpy, scr);
        v.background = WhitePixel(a.dpy, scr);
        v.fill_style = FillTiled;
        v.tile = a.pixmaps[i];
        // The server reads just the fields named in this mask, which are the five set above; the
        // rest of v is uninitialised.
        a.gcs[i] = XCreateGC(a.dpy, a.win,
                             GCFunction | GCForeground | GCBackground | GCFillStyle | GCTile, &v);
    }
}

void fill(App &a, int frame, int x, int y) {
    // Tiles are laid out from the window's corner unless the origin is moved. Without this line a
    // cat at x = 40 would start with column 8 of its picture, since 40 % 32 is 8.
    XSetTSOrigin(a.dpy, a.gcs[frame], x, y);
    XFillRectangle(a.dpy, a.win, a.gcs[frame], x, y, tabbin::kCatSize, tabbin::kCatSize);
}

// The blank goes first because a step shorter than 32 pixels leaves the two squares overlapping,
// and erasing later would cut into the new picture. The flush sends the requests before the main
// loop goes to sleep.
void draw(App &a, const tabbin::Drawing &d) {
    if (d.erase)
        fill(a, 0, d.erase_x, d.erase_y);
    fill(a, d.frame, d.x, d.y);
    XFlush(a.dpy);
}

void on_key(App &a, XEvent &e) {
    char buf[8];
    KeySym sym;
    // buf is not null-terminated, so n alone tells how many bytes are valid. Shift or Caps Lock
    // turns q into Q, hence both letters below.
    int n = XLookupString(&e.xkey, buf, sizeof buf, &sym, nullptr);
    if ((e.xkey.state & Mod1Mask) && n == 1 && (buf[0] == 'q' || buf[0] == 'Q'))
        a.quit = true;
}

// The contents of an unmapped window can be lost, so the last picture is put back without waiting
// for a tick. A last_frame of 0 means there is nothing to restore.
void on_map(App &a, XEvent &) {
    if (a.cat.last_frame)
        fill(a, a.cat.last_frame, a.cat.last_x, a.cat.last_y);
}

void on_configure(App &a, XEvent &e) {
    tabbin::resize(a.cat, e.xconfigure.width, e.xconfigure.height);
}

using Handler = void (*)(App &, XEvent &);
// Indexed by event type. Static storage starts as null, and handle_events drops types whose entry
// is null, such as the UnmapNotify that StructureNotifyMask also brings.
Handler handlers[LASTEvent];

// XCheckMaskEvent does not block: it returns False once no matching event is left, and the loop
// ends.
void handle_events(App &a) {
    XEvent e;
    while (XCheckMaskEvent(a.dpy, KeyPressMask | StructureNotifyMask, &e))
        if (e.type < LASTEvent && handlers[e.type])
            handlers[e.type](a, e);
}

// Does nothing, but must be installed: the default action of SIGALRM kills the process, and an
// ignored signal would not end sigsuspend.
void on_alarm(int) {}

// The tick is split into seconds and microseconds, so a long one is valid.
void start_ticks(long us) {
    struct sigaction sa = {};
    sa.sa_handler = on_alarm;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGALRM, &sa, nullptr);
    itimerval t = {};
    // tv_usec must stay below 1000000 or setitimer refuses it: 2500000 becomes 2 s and 500000 us.
    t.it_interval.tv_sec = us / 1000000;
    t.it_interval.tv_usec = us % 1000000;
    // The first expiry has to be set too, because a zero it_value leaves the timer off whatever
    // the interval is.
    t.it_value = t.it_interval;
    setitimer(ITIMER_REAL, &t, nullptr);
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv, argv + argc);
    tabbin::Parsed p = tabbin::parse_options(args);
    // Checked before the display is opened, so -help works without an X server.
    if (p.done) {
        std::fputs(p.message.c_str(), stderr);
        return p.status;
    }
    const tabbin::Options &o = p.opts;
    const std::string prog = argv[0];
    App a;
    a.dpy = XOpenDisplay(o.display.empty() ? nullptr : o.display.c_str());
    if (!a.dpy)
        die(prog + ": Can't open display" + (o.display.empty() ? ".\n" : " " + o.display + ".\n"));
    int scr = DefaultScreen(a.dpy);

    int x = 1, y = 1;
    unsigned w = 320, h = 256;
    if (!o.geometry.empty()) {
        // Parts absent from the string keep their defaults: "+30+40" moves the window but leaves
        // it 320 x 256.
        int f = XParseGeometry(o.geometry.c_str(), &x, &y, &w, &h);
        // A negative offset counts from the far edge, and 4 is the two borders of 2 pixels. On a
        // 1024-pixel screen, "-10" with width 320 gives -10 + 1024 - 320 - 4 = 690.
        if (f & XNegative)
            x += DisplayWidth(a.dpy, scr) - int(w) - 4;
        if (f & YNegative)
            y += DisplayHeight(a.dpy, scr) - int(h) - 4;
    }
    Cursor cursor = make_cursor(a, prog);

    XSetWindowAttributes at;
    at.background_pixel = WhitePixel(a.dpy, scr);
    at.border_pixel = BlackPixel(a.dpy, scr);
    at.override_redirect = False;
    at.cursor = cursor;
    a.win = XCreateWindow(a.dpy, RootWindow(a.dpy, scr), x, y, w, h, 2, CopyFromParent, InputOutput,
                          CopyFromParent,
                          CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWCursor, &at);
    Pixmap icon =
        XCreateBitmapFromData(a.dpy, a.win, reinterpret_cast<const char *>(tabbin::kIconBits),
                              tabbin::kCatSize, tabbin::kCatSize);
    // Hints and names are set before XMapWindow, because a window manager reads the initial state
    // when the window is mapped.
    XWMHints wm = {};
    wm.flags = IconPixmapHint | StateHint;
    wm.icon_pixmap = icon;
    wm.initial_state = o.iconic ? IconicState : NormalState;
    XSetWMHints(a.dpy, a.win, &wm);
    XSizeHints sh = {};
    sh.flags = PPosition | PSize;
    sh.x = x;
    sh.y = y;
    sh.width = w;
    sh.height = h;
    XSetWMNormalHints(a.dpy, a.win, &sh);
    const std::string title = o.title.empty() ? prog : o.title;
    XStoreName(a.dpy, a.win, title.c_str());
    XSetIconName(a.dpy, a.win, title.c_str());
    XMapWindow(a.dpy, a.win);

    Window root;
    unsigned bw, depth;
    // The depth was copied from the parent, so it has to be asked for before the pictures are
    // made. The size is read back as well, and make_cat gets that one.
    XGetGeometry(a.dpy, a.win, &root, &x, &y, &w, &h, &bw, &depth);
    make_pictures(a, depth);
    XSelectInput(a.dpy, a.win, KeyPressMask | StructureNotifyMask);
    handlers[KeyPress] = on_key;
    handlers[MapNotify] = on_map;
    handlers[ConfigureNotify] = on_configure;

    // SIGALRM stays blocked except inside the wait, so a tick that comes
    // while a step runs ends the next wait at once instead of being lost.
    sigset_t alarm, waiting;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    sigprocmask(SIG_BLOCK, &alarm, &waiting);
    // `waiting` is the mask from before the block. Removing SIGALRM from it lets the alarm through
    // in sigsuspend even if the process was started with it blocked.
    sigdelset(&waiting, SIGALRM);
    a.cat = tabbin::make_cat(int(w), int(h), o.speed);
    start_ticks(o.tick_us);

    while (!a.quit) {
        Window r, child;
        int rx, ry, px, py;
        unsigned mask;
        XQueryPointer(a.dpy, a.win, &r, &child, &rx, &ry, &px, &py, &mask);
        draw(a, tabbin::tick(a.cat, px, py));
        sigsuspend(&waiting);
        // Events are read once a tick, so a key press can wait up to 125 ms at the default rate. A
        // quit takes effect before another picture is drawn.
        handle_events(a);
    }
    for (int i = 0; i < tabbin::kCatCount; ++i) {
        XFreeGC(a.dpy, a.gcs[i]);
        XFreePixmap(a.dpy, a.pixmaps[i]);
    }
    XCloseDisplay(a.dpy);
    return 0;
}
