// Start to window shown for hosts files of 1,000 and 20,000 lines.
#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "launch.h"
#include "xharness.h"
#include "xmotif.h"
#include "xwin.h"

int main() {
    xh::Xvfb server;
    if (!server.start(xh::font_path_args())) return 1;
    Display* dpy = XOpenDisplay(server.display().c_str());
    char t[] = "/tmp/marnholt-bench.XXXXXX";
    std::string dir = mkdtemp(t);
    for (int lines : {1000, 20000}) {
        std::string hosts = dir + "/hosts" + std::to_string(lines);
        std::ofstream f(hosts);
        // Spreads i over the last three parts of the address, so the lines are all distinct: i =
        // 19999 becomes 10.0.78.31.
        for (int i = 0; i < lines; i++) f << "10." << i / 65536 % 256 << "." << i / 256 % 256 << "." << i % 256 << "\n";
        f.close();
        // Pairs the generated file with /etc/X0.hosts, the path list_path gives for hosts. The
        // temporary stream closes at the end of the statement, so the line is written before the
        // app starts.
        std::ofstream(dir + "/mounts") << hosts << " /etc/X0.hosts\n";
        // The clock starts before the app does, so the figure includes process start and reading
        // the list.
        auto start = std::chrono::steady_clock::now();
        xh::App app;
        xh::AppOptions o;
        o.argv = {"marnholt", "-h"};
        o.display = server.display();
        o.mounts_file = dir + "/mounts";
        app.start(o);
        Window w = xh::find_window_named(dpy, "Administration: Accepted Remote Hosts", 60000);
        auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        printf("%6d lines: %s in %.0f ms\n", lines, w ? "window shown" : "no window", ms);
        if (w) xh::send_wm_delete(dpy, w);
        app.wait(10000);
    }
    xh::run({"rm", "-rf", dir});
    XCloseDisplay(dpy);
    return 0;
}
