// Costs of the clock while it runs, measured from outside:
//   cat [seconds]     the cat face at the default tails: client and server
//                     CPU, and ticks per second seen from the tail region;
//   reread [seconds]  resident memory while the alarm file (1 MB) is
//                     re-read every five minutes; bytes read tell the
//                     re-reads. faketime's speed-up does not reach the
//                     interval timer, so this takes real minutes.
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "launch.h"
#include "rgbgrab.h"
#include "xwin.h"

namespace {

long field(const std::string& path, int n) {  // the n-th field of a stat line
    std::string s = xh::slurp(path);
    size_t p = s.rfind(')');
    if (p == std::string::npos) return 0;
    std::istringstream in(s.substr(p + 2));
    std::string f;
    for (int i = 3; i <= n && in >> f; i++) {
    }
    return atol(f.c_str());
}
long cpu_ms(pid_t pid) {
    std::string p = "/proc/" + std::to_string(pid) + "/stat";
    return (field(p, 14) + field(p, 15)) * 1000 / sysconf(_SC_CLK_TCK);
}
long status_kb(pid_t pid, const char* key) {
    std::istringstream in(xh::slurp("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return atol(line.c_str() + strlen(key));
    return 0;
}
long rchar(pid_t pid) {
    std::istringstream in(xh::slurp("/proc/" + std::to_string(pid) + "/io"));
    std::string k;
    long v;
    while (in >> k >> v)
        if (k == "rchar:") return v;
    return 0;
}
// Our own child of this name (the server, or the clock under faketime).
pid_t child_named(pid_t parent, const char* comm) {
    DIR* d = opendir("/proc");
    pid_t found = 0;
    while (dirent* e = d ? readdir(d) : nullptr) {
        pid_t p = atoi(e->d_name);
        if (p <= 0) continue;
        std::string c = xh::slurp("/proc/" + std::to_string(p) + "/comm");
        if (field("/proc/" + std::to_string(p) + "/stat", 4) == parent && c.rfind(comm, 0) == 0) found = p;
    }
    if (d) closedir(d);
    return found;
}

int cat(int seconds) {
    xh::Xvfb x;
    if (!x.start()) return 1;
    xh::App app;
    xh::AppOptions o;
    o.argv = {"kelvagh", "-mode", "cat"};
    o.display = x.display();
    if (!app.start(o)) return 1;
    Window w = xh::find_window(x.dpy(), "Kelvagh");
    if (!w || !xh::wait_mapped(x.dpy(), w)) return 1;
    pid_t server = child_named(getpid(), "Xvfb");
    usleep(500000);
    long c0 = cpu_ms(app.pid()), s0 = cpu_ms(server);
    auto t0 = std::chrono::steady_clock::now();
    sleep(seconds);
    double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() * 1000;
    long c = cpu_ms(app.pid()) - c0, s = cpu_ms(server) - s0;
    // Tick rate: count tail changes over one second of 5 ms polls.
    int changes = 0;
    xh::Image prev = xh::grab_rgb(x.dpy(), w);
    auto t1 = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - t1 < std::chrono::seconds(1)) {
        xh::Image now = xh::grab_rgb(x.dpy(), w);
        if (xh::rect_changed(prev, now, 0, 211, 150, 89)) changes++;
        prev = now;
        usleep(5000);
    }
    printf("cat face, %d s: client CPU %ld ms (%.2f%%), Xvfb CPU %ld ms (%.2f%%); tail changes seen in 1 s: %d\n",
           seconds, c, 100.0 * c / real, s, 100.0 * s / real, changes);
    return 0;
}

int reread(int seconds) {
    xh::Xvfb x;
    if (!x.start()) return 1;
    char t[] = "/tmp/kelvagh-bench.XXXXXX";
    std::string dir = mkdtemp(t);
    std::string file = dir + "/alarms";
    {
        std::ofstream f(file);
        for (int i = 0; i < 20000; i++) f << "# padding line of the bench's alarm file, fifty bytes\n";
        f << "Th 9:00\tfar away\n";
    }
    xh::App app;
    xh::AppOptions o;
    o.argv = {"kelvagh", "-alarm", "-file", file};
    o.display = x.display();
    if (!app.start(o)) return 1;
    Window w = xh::find_window(x.dpy(), "Kelvagh");
    if (!w || !xh::wait_mapped(x.dpy(), w)) return 1;
    pid_t clock = child_named(app.pid(), "kelvagh");
    if (!clock) clock = app.pid();
    long r0 = rchar(clock), m0 = status_kb(clock, "VmRSS:");
    sleep(seconds);
    long r = rchar(clock) - r0, m = status_kb(clock, "VmRSS:");
    printf("re-reads, %d s: %.1f MB read (%ld re-reads of %ld bytes), RSS %ld kB -> %ld kB, peak %ld kB\n",
           seconds, r / 1e6, r / static_cast<long>(xh::slurp(file).size()), static_cast<long>(xh::slurp(file).size()),
           m0, m, status_kb(clock, "VmHWM:"));
    kill(clock, SIGTERM);
    xh::run({"rm", "-rf", dir});
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string what = argc > 1 ? argv[1] : "cat";
    int seconds = argc > 2 ? atoi(argv[2]) : 60;
    if (what == "cat") return cat(seconds);
    if (what == "reread") return reread(seconds);
    fprintf(stderr, "usage: kelvagh_bench cat|reread [seconds]\n");
    return 2;
}
