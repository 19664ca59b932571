// How long a SHOWHELP for a 200-line entry takes to show its window: the
// first time (built), after a dismissal (built again) and with the window
// up (reused, until its text is replaced). Prints wall time per case and
// pindwick's CPU time for the whole run.
#include <X11/Xlib.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "xharness.h"
#include "xmotif.h"
#include "xwin.h"

namespace {

double now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

double cpu_seconds(pid_t pid) {
    std::string stat = xh::slurp("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    unsigned long ut = 0, st = 0;
    sscanf(stat.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &ut,
           &st);
    return static_cast<double>(ut + st) / sysconf(_SC_CLK_TCK);
}

// Waits for a MapNotify of a top-level window named "t: Help".
Window wait_map(Display* dpy) {
    for (;;) {
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type == MapNotify && xh::wm_name(dpy, e.xmap.window) == "t: Help")
            return e.xmap.window;
    }
}

}  // namespace

int main() {
    char tmpl[] = "/tmp/pindwick-bench.XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    std::string dir = tmpl;
    std::ofstream info(dir + "/t.info");
    for (const char* name : {"a", "b"}) {
        info << ":" << name << "\n";
        for (int i = 0; i < 200; i++) info << name << " line " << i << " of the entry\n";
    }
    info.close();
    xh::Xvfb x;
    if (!x.start()) return 1;
    Display* dpy = XOpenDisplay(x.display().c_str());
    xh::tolerate_vanished_windows();
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    xh::Child p;
    p.spawn({std::string(SUITE_BIN_DIR) + "/pindwick"},
            {"DISPLAY=" + x.display(), "HELPPATH=" + dir}, true, dir + "/err");

    double t0 = now();
    p.write_line("SHOWHELP SCREEN_NO=0 MOUSE_X=500 MOUSE_Y=400 HELPKEY=t:a ;");
    Window w = wait_map(dpy);
    printf("first SHOWHELP to mapped:        %7.2f ms\n", (now() - t0) * 1e3);

    xh::send_wm_delete(dpy, w);
    xh::eventually(5000, [&] { return !xh::root_geometry(dpy, w).viewable; });
    t0 = now();
    p.write_line("SHOWHELP HELPKEY=t:b ;");
    w = wait_map(dpy);
    printf("after dismissal, to mapped:      %7.2f ms\n", (now() - t0) * 1e3);

    xh::Image before = xh::grab(dpy, w);
    t0 = now();
    p.write_line("SHOWHELP HELPKEY=t:a ;");
    xh::eventually(5000, [&] { return xh::grab(dpy, w).pixels != before.pixels; });
    printf("reused window, to new text:      %7.2f ms (grab polling included)\n",
           (now() - t0) * 1e3);
    printf("pindwick CPU for the run:        %7.2f s\n", cpu_seconds(p.pid()));
    p.close_input();
    p.wait(5000);
    XCloseDisplay(dpy);
    xh::run({"rm", "-rf", dir});
    return 0;
}
