// Speed of the Xlib demos, each at depth 8 and depth 24 on a private Xvfb:
//   tintrel: from a press on the right arrow to the next page shown, -show 128;
//   tabbin:  processor time per tick, running after the pointer and asleep.
//   xdemos_bench [PAGES] [SECONDS]
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "colordb.h"
#include "launch.h"
#include "layout.h"
#include "rgbgrab.h"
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

} // namespace

int main(int argc, char **argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    int pages = argc > 1 ? std::atoi(argv[1]) : 40;
    double seconds = argc > 2 ? std::atof(argv[2]) : 4;
    for (int depth : {8, 24}) {
        xh::Xvfb x;
        if (!x.start({}, "1024x900x" + std::to_string(depth)))
            return 1;
        bench_tintrel(x, depth, pages);
        bench_tabbin(x, depth, seconds);
    }
}
