// A CGA 320x200 picture on a real window: a whole-screen change and a
// one-tile change, found by the tile sums, converted and put run by run,
// beside one XPutImage of the whole picture. Each put is synced, so the
// time includes the server's work; the server's processor time per
// iteration is reported beside the client's.
#include <benchmark/benchmark.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "adapters.h"
#include "gx_image.h"
#include "xharness.h"

namespace {

double process_cpu_seconds(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    unsigned long ut = 0, st = 0;
    // utime and stime are fields 14 and 15; the command in field 2 has no blank here.
    int n = std::fscanf(f, "%*d %*s %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &ut, &st);
    std::fclose(f);
    return n == 2 ? static_cast<double>(ut + st) / sysconf(_SC_CLK_TCK) : 0;
}

struct Screen {
    xh::Xvfb x;
    Display* dpy = nullptr;
    Window win = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    std::vector<uint8_t> mem = std::vector<uint8_t>(0x4000);
    GxImage g;
    GxView v;
    bool ok = false;

    Screen() {
        if (!x.start({}, "1024x768x24") || !(dpy = x.dpy())) return;
        int s = DefaultScreen(dpy);
        win = XCreateSimpleWindow(dpy, RootWindow(dpy, s), 0, 0, 320, 200, 0, 0, 0);
        XMapWindow(dpy, win);
        gc = XCreateGC(dpy, win, 0, nullptr);
        gx_init(g, ADAPTER_CGA, 32);
        const unsigned long px[4] = {0, 0x00aa00, 0xaa0000, 0xaa5500};
        build_table(g, px);
        image = XCreateImage(dpy, DefaultVisual(dpy, s), 24, ZPixmap, 0, reinterpret_cast<char*>(g.buffer.data()),
                             static_cast<unsigned>(g.l.width / 2), static_cast<unsigned>(g.l.height), 8, 0);
        image->byte_order = image->bitmap_bit_order = LSBFirst;
        image->bitmap_unit = 8;
        image->bits_per_pixel = 32;
        v = {mem.data(), 0x0a, true, ADAPTER_CGA};
        for (size_t i = 0; i < mem.size(); i++) mem[i] = static_cast<uint8_t>(i * 31);
        put_changes(0);
        ok = true;
    }
    ~Screen() {
        if (image) {
            image->data = nullptr;  // the buffer is the GxImage's
            XDestroyImage(image);
        }
    }
    int put_changes(unsigned dirty) {
        int puts = 0;
        for (const GxRect& r : gx_changed(g, v, dirty, 320, 200)) {
            GxPut p = gx_fill(g, v, r);
            if (p.height < 1) continue;
            image->width = p.image_width;
            image->height = p.height;
            image->bytes_per_line = p.bytes_per_line;
            XPutImage(dpy, win, gc, image, 0, 0, p.x, p.y, static_cast<unsigned>(p.width),
                      static_cast<unsigned>(p.height));
            puts++;
        }
        XSync(dpy, False);
        return puts;
    }
};

Screen& screen() {
    static Screen s;  // one server for the whole run, stopped at exit
    return s;
}

template <class Step>
void run(benchmark::State& state, Step step) {
    Screen& s = screen();
    if (!s.ok) {
        state.SkipWithError("no X server");
        return;
    }
    double server0 = process_cpu_seconds(s.x.pid());
    for (auto _ : state) step(s);
    state.counters["server_cpu_us"] = benchmark::Counter(
        (process_cpu_seconds(s.x.pid()) - server0) * 1e6 / static_cast<double>(state.iterations()));
}

void BM_GxFullScreenChangePut(benchmark::State& state) {
    unsigned k = 0;
    int puts = 0;
    run(state, [&](Screen& s) {
        for (uint8_t& b : s.mem) b = static_cast<uint8_t>(b + 1 + (k & 1));
        k++;
        puts = s.put_changes(0xf);
    });
    state.counters["puts"] = puts;
}

void BM_GxOneTileChangePut(benchmark::State& state) {
    int puts = 0;
    run(state, [&](Screen& s) {
        s.mem[0x2000 + 75 * 80 + 25]++;
        puts = s.put_changes(0x8);  // page 3: the odd bank's second half
    });
    state.counters["puts"] = puts;
}

void BM_OneXPutImageOfThePicture(benchmark::State& state) {
    run(state, [](Screen& s) {
        s.image->width = s.g.l.width / 2;
        s.image->height = s.g.l.height;
        s.image->bytes_per_line = s.g.l.width / 2 * 4;
        XPutImage(s.dpy, s.win, s.gc, s.image, 0, 0, 0, 0, 320, 200);
        XSync(s.dpy, False);
    });
}

}  // namespace

BENCHMARK(BM_GxFullScreenChangePut)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GxOneTileChangePut)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneXPutImageOfThePicture)->Unit(benchmark::kMicrosecond);
