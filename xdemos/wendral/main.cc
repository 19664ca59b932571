// wendral: draws a random maze around its logo, solves it, and starts again.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "logo.h"
#include "maze.h"

namespace {

using wendral::kCell;

// run_phase moves on by adding one, so the order of these values is the order of the show.
enum Phase { kSetUp = 1, kDrawBorder, kCarve, kPauseBeforeSolving, kSolve, kPauseAfterSolving };

// The program's whole state, handed to the maze code as its sink: carving and solving draw through
// wall and segment and ask interrupted whether to stop. Event handlers change only the flags and
// the phase; the main loop and run_phase act on them afterwards.
struct App : wendral::MazeSink {
    Display *dpy = nullptr;
    Window win = 0;
    GC solid = nullptr, stipple = nullptr;
    Pixmap logo = 0;
    int width = 0, height = 0;
    wendral::Maze maze;
    int phase = kSetUp;
    // paused makes the main loop block for events, solving tells button 2 that there is something
    // to pause, restart asks the main loop for a new maze, and interrupt tells the running maze
    // code to return.
    bool paused = false, solving = false, restart = false, interrupt = false;

    void wall(int x, int y, int d) override;
    void segment(int x, int y, int d, bool solid_path) override;
    bool interrupted() override;
};

const wendral::Random kRand = [] { return rand(); };

// Outer walls of the last column and row lie on the grid's last pixel, so a
// window of whole cells shows them.
void App::wall(int x, int y, int d) {
    int x0 = x * kCell, y0 = y * kCell, x1 = x0 + kCell, y1 = y0 + kCell;
    int right = std::min(x1, maze.cols * kCell - 1), bottom = std::min(y1, maze.rows * kCell - 1);
    switch (d) {
    case wendral::kUp:
        XDrawLine(dpy, win, solid, x0, y0, x1, y0);
        break;
    case wendral::kRight:
        XDrawLine(dpy, win, solid, right, y0, right, y1);
        break;
    case wendral::kDown:
        XDrawLine(dpy, win, solid, x0, bottom, x1, bottom);
        break;
    default:
        XDrawLine(dpy, win, solid, x0, y0, x0, y1);
        break;
    }
}

void App::segment(int x, int y, int d, bool solid_path) {
    wendral::Rect r = wendral::segment_rect(x, y, d);
    XFillRectangle(dpy, win, solid_path ? solid : stipple, r.x, r.y, unsigned(r.width),
                   unsigned(r.height));
    // Solving runs without returning to the main loop, so each step is sent at once to be seen as
    // it is made.
    XFlush(dpy);
}

void handle(App &a, XEvent &e);

bool App::interrupted() {
    if (!XPending(dpy))
        return false;
    XEvent e;
    XNextEvent(dpy, &e);
    // Cleared first so that the answer concerns this one event. An event without a handler lets
    // the work go on.
    interrupt = false;
    handle(*this, e);
    return interrupt;
}

// Does not return, so on_button needs no return after calling it.
void quit(App &a) {
    XFreeGC(a.dpy, a.solid);
    XFreeGC(a.dpy, a.stipple);
    XFreePixmap(a.dpy, a.logo);
    XDestroyWindow(a.dpy, a.win);
    XCloseDisplay(a.dpy);
    std::exit(0);
}

void request_restart(App &a) {
    a.restart = true;
    a.interrupt = true;
}

void on_button(App &a, XEvent &e) {
    if (e.xbutton.button == Button3)
        quit(a);
    // Button 2 pauses or resumes only while a solution is in progress; otherwise it falls through
    // and restarts, like button 1. Resuming goes through the pause phase, so solving continues
    // after two seconds.
    if (e.xbutton.button == Button2 && a.solving) {
        a.paused = !a.paused;
        a.phase = kPauseBeforeSolving;
        a.interrupt = true;
        return;
    }
    request_restart(a);
}

void on_restart_event(App &a, XEvent &) {
    request_restart(a);
}

void on_unmap(App &a, XEvent &) {
    // A hidden window stops the show. The events that come when it is mapped again request a
    // restart, and do_restart clears the pause.
    a.paused = true;
    a.interrupt = true;
    XClearWindow(a.dpy, a.win);
}

using Handler = void (*)(App &, XEvent &);
// Indexed by event type. Slots that main does not fill stay null, and handle ignores those events.
Handler handlers[LASTEvent];

void handle(App &a, XEvent &e) {
    if (e.type < LASTEvent && handlers[e.type])
        handlers[e.type](a, e);
}

void draw_border(App &a) {
    XClearWindow(a.dpy, a.win);
    const wendral::Maze &m = a.maze;
    for (int x = 0; x < m.cols; ++x) {
        // Only walls still marked in the maze are drawn, so a side whose bit is clear stays open.
        if (m.at(x, 0) & wendral::wall_bit(wendral::kUp))
            a.wall(x, 0, wendral::kUp);
        if (m.at(x, m.rows - 1) & wendral::wall_bit(wendral::kDown))
            a.wall(x, m.rows - 1, wendral::kDown);
    }
    for (int y = 0; y < m.rows; ++y) {
        if (m.at(0, y) & wendral::wall_bit(wendral::kLeft))
            a.wall(0, y, wendral::kLeft);
        if (m.at(m.cols - 1, y) & wendral::wall_bit(wendral::kRight))
            a.wall(m.cols - 1, y, wendral::kRight);
    }
    if (m.logo)
        XCopyPlane(a.dpy, a.logo, a.win, a.solid, 0, 0, wendral::kLogoSize, wendral::kLogoSize,
                   m.lx * kCell + 3, m.ly * kCell + 3, 1);
    a.segment(m.start.x, m.start.y, m.start.side, true);
    a.segment(m.end.x, m.end.y, m.end.side, true);
}

void run_phase(App &a) {
    switch (a.phase) {
    case kSetUp:
        wendral::set_up(a.maze, wendral::cells_for(a.width), wendral::cells_for(a.height), kRand);
        break;
    case kDrawBorder:
        draw_border(a);
        break;
    case kCarve:
        wendral::carve(a.maze, kRand, a);
        break;
    case kPauseBeforeSolving:
        // sleep does not send buffered requests, so without the flush the end of the maze could
        // stay invisible during the pause.
        XFlush(a.dpy);
        sleep(2);
        break;
    case kSolve:
        a.solving = true;
        // Handlers called from the main loop leave this flag set. If it were not cleared, a
        // solution that ran to its end would be taken for an interrupted one.
        a.interrupt = false;
        wendral::solve(a.maze, a);
        a.solving = a.paused; // a pause from button 2 keeps the solving's place
        // The handler has already chosen what comes next, so the phase must not be advanced here.
        if (a.interrupt)
            return;
        break;
    case kPauseAfterSolving:
        XFlush(a.dpy);
        sleep(4);
        a.phase = kSetUp;
        // Returns so that the increment below does not turn kSetUp into kDrawBorder.
        return;
    }
    ++a.phase;
}

void do_restart(App &a) {
    a.restart = false;
    a.paused = false;
    a.solving = false;
    Window root;
    int x, y;
    unsigned w, h, bw, depth;
    // Reads the size from the server, so that a restart caused by a resize builds the maze for the
    // new size.
    XGetGeometry(a.dpy, a.win, &root, &x, &y, &w, &h, &bw, &depth);
    a.width = int(w);
    a.height = int(h);
    XClearWindow(a.dpy, a.win);
    a.phase = kSetUp;
}

[[noreturn]] void usage(const char *prog) {
    std::fprintf(stderr, "usage: %s -S -r [-g geometry] [-d display]\n", prog);
    std::exit(0);
}

} // namespace

int main(int argc, char **argv) {
    bool reverse = false, screen_size = false;
    opterr = 0; // the usage line says it all
    const char *display = nullptr, *geometry = nullptr;
    for (int c; (c = getopt(argc, argv, "rSd:g:")) != -1;) {
        switch (c) {
        case 'r':
            reverse = true;
            break;
        case 'S':
            screen_size = true;
            break;
        case 'd':
            display = optarg;
            break;
        case 'g':
            geometry = optarg;
            break;
        default:
            usage(argv[0]);
        }
    }
    srand(unsigned(getpid()));
    App a;
    a.dpy = XOpenDisplay(display);
    if (!a.dpy) {
        std::fprintf(stderr, "%s: Can't open display: %s\n", argv[0], XDisplayName(display));
        return 1;
    }
    int scr = DefaultScreen(a.dpy);
    unsigned long fg = BlackPixel(a.dpy, scr), bg = WhitePixel(a.dpy, scr);
    // Swapped before the window and the GCs are made, since all of them take their colours from
    // this pair.
    if (reverse)
        std::swap(fg, bg);

    XSizeHints sh = {};
    int x = 0, y = 0, w = 0, h = 0;
    if (screen_size) {
        // The 4 pixels are the window's border of 2 on either side, so the window and its border
        // just fill the screen.
        w = DisplayWidth(a.dpy, scr) - 4;
        h = DisplayHeight(a.dpy, scr) - 4;
        sh.flags = USPosition | USSize;
    } else {
        // Parts missing from the user's string come from the default one. The font unit is given
        // as 1 by 1, so sizes count in pixels: 636 by 456 at 10, 10.
        sh.flags = XGeometry(a.dpy, scr, geometry, "636x456+10+10", 2, 1, 1, 0, 0, &x, &y, &w, &h);
    }
    sh.flags |= PMinSize;
    sh.x = x;
    sh.y = y;
    sh.width = w;
    sh.height = h;
    sh.min_width = sh.min_height = 200;

    a.win = XCreateSimpleWindow(a.dpy, RootWindow(a.dpy, scr), x, y, unsigned(w), unsigned(h), 2,
                                fg, bg);
    a.logo = XCreateBitmapFromData(a.dpy, a.win, reinterpret_cast<const char *>(wendral::kLogoBits),
                                   wendral::kLogoSize, wendral::kLogoSize);
    if (!a.logo) {
        std::fputs("Can't create logo pixmap\n", stderr);
        return 1;
    }
    XSetStandardProperties(a.dpy, a.win, "Wendral", "Wendral", a.logo, argv, argc, &sh);
    XGCValues v;
    v.foreground = fg;
    v.background = bg;
    a.solid = XCreateGC(a.dpy, a.win, GCForeground | GCBackground, &v);
    static const char kStipple[] = {0x01, 0x02}; // (0, 0) and (1, 1)
    // The colours are the reverse of the solid GC's. Opaque stippling paints both the set and the
    // clear bits, so a stippled segment fully covers a solid one drawn there before.
    v.foreground = bg;
    v.background = fg;
    v.fill_style = FillOpaqueStippled;
    v.stipple = XCreateBitmapFromData(a.dpy, a.win, kStipple, 2, 2);
    a.stipple = XCreateGC(a.dpy, a.win, GCForeground | GCBackground | GCFillStyle | GCStipple, &v);
    XSelectInput(a.dpy, a.win, ButtonPressMask | ExposureMask | StructureNotifyMask);
    // The table is filled before the window is mapped and the loop starts, so the first events
    // already find their handlers.
    handlers[ButtonPress] = on_button;
    handlers[Expose] = on_restart_event;
    handlers[ConfigureNotify] = on_restart_event;
    handlers[UnmapNotify] = on_unmap;
    XMapWindow(a.dpy, a.win);
    a.width = w;
    a.height = h;

    for (;;) {
        // Waiting events come before the next phase, and each round does just one of the two.
        if (XPending(a.dpy) || a.paused) {
            XEvent e;
            XNextEvent(a.dpy, &e); // blocks while paused, instead of spinning
            handle(a, e);
        } else {
            run_phase(a);
        }
        // Done here and not in the handlers, which may run inside carve or solve. A phase reset
        // there would be advanced by run_phase once that work returned, and the set-up would be
        // skipped.
        if (a.restart)
            do_restart(a);
    }
}
