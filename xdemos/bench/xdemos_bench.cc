// Speed of the Xlib demos, each at depth 8 and depth 24 on a private Xvfb:
//   tintrel: from a press on the right arrow to the next page shown, -show 128;
//   tabbin:  processor time per tick, running after the pointer and asleep;
//   worms:   passes per second (from the bytes it writes to the server);
//   space:   frames per second (one flush, so one write, a frame);
//   wendral: cells carved per second, with the walls drawn on the server;
//   x11perf: the server's own fill rates, for comparison.
//   xdemos_bench [NAME...]   (all of them when none is named)
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "colordb.h"
#include "launch.h"
#include "layout.h"
#include "maze.h"
#include "rgbgrab.h"
#include "worms.h"
#include "xinput.h"
#include "xwin.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpu_seconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::istringstream in(s.substr(s.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14)
            utime = std::atol(field.c_str());
        if (i == 15)
            stime = std::atol(field.c_str());
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

void bench_tintrel(xh::Xvfb &x, int depth, int pages) {
    std::ifstream f("/usr/share/X11/rgb.txt");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto table = tintrel::read_color_db(text);
    char tmpl[] = "/tmp/xdemos-bench.XXXXXX";
    if (!mkdtemp(tmpl))
        return;
    std::string mounts = std::string(tmpl) + "/mounts";
    std::ofstream(mounts) << "/usr/share/X11/rgb.txt /usr/X5/lib/X11/rgb.txt\n";
    xh::App app;
    xh::AppOptions o;
    o.argv = {"tintrel", "-show", "128", "-scroll", "128"};
    o.display = x.display();
    o.mounts_file = mounts;
    if (!app.start(o))
        return;
    Display *d = x.dpy();
    Window w = xh::find_window(d, "tintrel");
    tintrel::Layout l = tintrel::make_layout(750, 750, 128);
    tintrel::Point last = tintrel::swatch_at(l, 127), right = tintrel::right_arrow_at(l),
                   left = tintrel::left_arrow_at(l);
    xh::Geometry g = xh::root_geometry(d, w);
    xh::Input in(x.display());
    int first = 0;
    auto shown = [&](int f) {
        // The colour the server gives the name, which may differ from the file's.
        XColor exact, screen;
        const std::string &name = table[(f + 127) % table.size()].name;
        XLookupColor(d, DefaultColormap(d, DefaultScreen(d)), name.c_str(), &exact, &screen);
        uint32_t want =
            uint32_t(screen.red >> 8) << 16 | (screen.green >> 8) << 8 | screen.blue >> 8;
        return xh::root_pixel(d, g.x + last.x + 2 + l.cw / 2, g.y + last.y + 2 + l.ch / 2) == want;
    };
    xh::eventually(5000, [&] { return shown(0); });
    double total = 0;
    int p = 0;
    for (; p < pages; ++p) {
        // Forth and back over the first two pages: further on, Debian's file
        // names colours the server does not know, which ends the program.
        tintrel::Point arrow = p % 2 ? left : right;
        first = p % 2 ? 0 : 128;
        auto t0 = Clock::now();
        in.click_at(w, arrow.x + 8, arrow.y + 8);
        if (!xh::eventually(5000, [&] { return shown(first); })) {
            const std::string &name = table[(first + 127) % table.size()].name;
            std::printf("tintrel depth %d: page %d not shown (%s)\n", depth, p, name.c_str());
            break;
        }
        total += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    std::printf("tintrel depth %d: page of 128 swatches redrawn in %.2f ms (mean of %d)\n", depth,
                total / p, p);
    app.kill(SIGTERM);
    app.wait();
    xh::run({"rm", "-rf", tmpl});
}

void bench_tabbin(xh::Xvfb &x, int depth, double seconds) {
    const long tick_us = 2000;
    for (bool running : {true, false}) {
        xh::App app;
        xh::AppOptions o;
        o.argv = {"tabbin", "-title", "bench", "-time", std::to_string(tick_us)};
        o.display = x.display();
        if (!app.start(o))
            return;
        Window w = xh::find_window_named(x.dpy(), "bench");
        xh::Input in(x.display());
        in.move_to(w, 160, 200);
        usleep(300000); // to let a still pointer put the cat to sleep
        double c0 = cpu_seconds(app.pid());
        auto t0 = Clock::now();
        int step = 0;
        while (std::chrono::duration<double>(Clock::now() - t0).count() < seconds) {
            if (running)
                in.move_to(w, step % 2 ? 20 : 300, step % 3 * 100 + 20);
            ++step;
            usleep(running ? 100000 : 200000);
        }
        double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        double cpu = cpu_seconds(app.pid()) - c0;
        double ticks = wall * 1e6 / double(tick_us);
        std::printf("tabbin depth %d, %s: %.1f us of processor time per tick (%.0f ticks)\n", depth,
                    running ? "running" : "asleep", cpu * 1e6 / ticks, ticks);
        in.chord("alt+q");
        app.wait();
    }
}

// Counters of the process's writes ("wchar" bytes, "syscw" calls).
long io_counter(pid_t pid, const char *name) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long v = 0;
    while (f >> key >> v)
        if (key == std::string(name) + ":")
            return v;
    return 0;
}

// Bytes one pass writes: per worm a ClearArea (16) and a PolyFillRectangle
// (20), and a ChangeGC (16) wherever the foreground differs from the last.
long worms_pass_bytes(int count) {
    long bytes = 0;
    int last = -1;
    for (int i = 0; i < count; ++i) {
        int e = worms::color_entry(i, count, 0, 256);
        bytes += 36 + (e != last ? 16 : 0);
        last = e;
    }
    return bytes;
}

void bench_worms(xh::Xvfb &x, int depth) {
    for (int count : {64, 500}) {
        xh::App app;
        xh::AppOptions o;
        o.argv = {"worms", "-n", std::to_string(count)};
        o.display = x.display();
        if (!app.start(o) || !xh::find_window_named(x.dpy(), "Worms"))
            return;
        usleep(300000);
        long b0 = io_counter(app.pid(), "wchar");
        auto t0 = Clock::now();
        usleep(3000000);
        long b1 = io_counter(app.pid(), "wchar");
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        std::printf("worms depth %d, -n %d: %.0f passes per second\n", depth, count,
                    double(b1 - b0) / double(worms_pass_bytes(count)) / s);
        xh::send_wm_delete(x.dpy(), xh::find_window_named(x.dpy(), "Worms"));
        app.wait();
    }
}

void bench_space(xh::Xvfb &x, int depth) {
    xh::App app;
    xh::AppOptions o;
    o.argv = {"space"};
    o.display = x.display();
    if (!app.start(o) || !xh::find_window_named(x.dpy(), "Halcyra"))
        return;
    usleep(300000);
    long w0 = io_counter(app.pid(), "syscw");
    auto t0 = Clock::now();
    usleep(3000000);
    long w1 = io_counter(app.pid(), "syscw");
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("space depth %d: %.0f frames per second\n", depth, double(w1 - w0) / s);
    app.kill(SIGTERM);
    app.wait();
}

// The walls drawn as the program draws them, on a window of the same size.
struct LineSink : wendral::MazeSink {
    Display *dpy = nullptr;
    Window win = 0;
    GC gc = nullptr;
    void wall(int x, int y, int d) override {
        int x0 = x * 10, y0 = y * 10;
        if (d == wendral::kUp)
            XDrawLine(dpy, win, gc, x0, y0, x0 + 10, y0);
        else if (d == wendral::kRight)
            XDrawLine(dpy, win, gc, x0 + 10, y0, x0 + 10, y0 + 10);
        else if (d == wendral::kDown)
            XDrawLine(dpy, win, gc, x0, y0 + 10, x0 + 10, y0 + 10);
        else
            XDrawLine(dpy, win, gc, x0, y0, x0, y0 + 10);
    }
    void segment(int, int, int, bool) override {}
};

void bench_wendral(xh::Xvfb &x, int depth) {
    Display *d = x.dpy();
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1000, 800, 0, 0, 1);
    XMapWindow(d, w);
    LineSink sink;
    sink.dpy = d;
    sink.win = w;
    sink.gc = XCreateGC(d, w, 0, nullptr);
    wendral::Random rnd = [] { return rand(); };
    long cells = 0;
    auto t0 = Clock::now();
    for (int i = 0; i < 20; ++i) {
        wendral::Maze m;
        wendral::set_up(m, 100, 80, rnd);
        wendral::carve(m, rnd, sink);
        XSync(d, False);
        cells += 100 * 80 - (m.logo ? 49 : 0);
    }
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("wendral depth %d: %.0f cells carved per second (100 x 80 grids, walls drawn)\n",
                depth, double(cells) / s);
    XFreeGC(d, sink.gc);
    XDestroyWindow(d, w);
}

void bench_x11perf(xh::Xvfb &x, int depth) {
    std::string out = xh::run({"x11perf", "-display", x.display(), "-repeat", "1", "-time", "1",
                               "-rect10", "-rect100", "-fcircle10", "-seg10"});
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.find("reps") != std::string::npos)
            std::printf("x11perf depth %d: %s\n", depth, line.c_str());
}

} // namespace

int main(int argc, char **argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    std::set<std::string> names(argv + 1, argv + argc);
    auto wanted = [&](const char *n) { return names.empty() || names.count(n); };
    for (int depth : {8, 24}) {
        xh::Xvfb x;
        if (!x.start({}, "1024x900x" + std::to_string(depth)))
            return 1;
        if (wanted("x11perf"))
            bench_x11perf(x, depth);
        if (wanted("tintrel"))
            bench_tintrel(x, depth, 40);
        if (wanted("tabbin"))
            bench_tabbin(x, depth, 4);
        if (wanted("worms"))
            bench_worms(x, depth);
        if (wanted("space"))
            bench_space(x, depth);
        if (wanted("wendral"))
            bench_wendral(x, depth);
    }
}
