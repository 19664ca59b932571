// The directory manager over 10,000 entries, and a 10,000-item list's
// expose and data replacement on a private X server.
#include <benchmark/benchmark.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "MultiListP.h"
#include "ScrolledList.h"
#include "dirmgr.h"
#include "xharness.h"

namespace {

// Times the directory manager, with a plain shell listing for comparison, and then the scrolled
// list's painting and data replacement, using Google Benchmark. The costly input is built once, on
// first use, and shared: big_dir makes the scratch directory and client() starts the X server and
// the widgets. Each benchmark fetches its input before its loop, so the set-up is not timed.
constexpr int kEntries = 10000;

// A scratch directory of 10,000 entries: help files, other files and a few
// directories, made once.
const std::string& big_dir() {
    static std::string dir;
    if (!dir.empty()) return dir;
    // mkdtemp writes the final name into this buffer, so it has to be a writable array.
    char tmpl[] = "/tmp/quibrel-bench.XXXXXX";
    dir = mkdtemp(tmpl);
    // Registered after `dir` was constructed, so it runs before that string is destroyed at exit.
    std::atexit([] { std::system(("rm -rf " + dir).c_str()); });
    for (int i = 0; i < kEntries; ++i) {
        std::string name = dir + "/entry" + std::to_string(i);
        if (i % 100 == 0) {
            mkdir(name.c_str(), 0755);
            continue;
        }
        // Odd numbers make 5,000 .hlp files. The even ones, less the 100 directories, make 4,900
        // .txt files.
        name += i % 2 ? ".hlp" : ".txt";
        close(open(name.c_str(), O_CREAT | O_WRONLY, 0644));
    }
    return dir;
}

void BM_DirectoryManagerHelpFiles(benchmark::State& state) {
    const std::string& dir = big_dir();
    for (auto _ : state) {
        quibrel::DirectoryMgr* dm = quibrel::DirectoryMgrCreateForPattern(dir, 2, "*.hlp");
        benchmark::DoNotOptimize(dm->selected_count);
        quibrel::DirectoryMgrDestroy(dm);
    }
}
BENCHMARK(BM_DirectoryManagerHelpFiles)->Unit(benchmark::kMillisecond);

void BM_LsLong(benchmark::State& state) {
    std::string cmd = "ls -l " + big_dir() + " > /dev/null";
    // The time includes starting a shell and ls on each pass.
    for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
}
BENCHMARK(BM_LsLong)->Unit(benchmark::kMillisecond);

// One toolkit client with a realized ScrolledList of 10,000 items.
struct ListClient {
    xh::Xvfb xvfb;
    XtAppContext app;
    Display* dpy;
    Widget shell, list, multilist;
    std::vector<std::string> owned;
    std::vector<String> items;

    ListClient() {
        xvfb.start();
        for (int i = 0; i < kEntries; ++i) owned.push_back("help topic number " + std::to_string(i));
        // Taken only after `owned` is complete, because a growing vector may move its strings and
        // leave earlier pointers dangling.
        for (std::string& s : owned) items.push_back(&s[0]);
        // No numberStrings is set below, so this null is what ends the list.
        items.push_back(nullptr);
        XtToolkitInitialize();
        app = XtCreateApplicationContext();
        int argc = 0;
        dpy = XtOpenDisplay(app, xvfb.display().c_str(), "bench", "Bench", nullptr, 0, &argc, nullptr);
        shell = XtAppCreateShell("bench", "Bench", applicationShellWidgetClass, dpy, nullptr, 0);
        list = XtVaCreateManagedWidget("list", scrolledListWidgetClass, shell, XtNlist, items.data(),
                                       XtNwidth, 300, XtNheight, 400, nullptr);
        multilist = ScrolledListMultiList(list);
        XtRealizeWidget(shell);
        // Waits for the server and then handles what has arrived, so that start-up events do not
        // fall into a timed loop.
        XSync(dpy, False);
        while (XtAppPending(app)) XtAppProcessEvent(app, XtIMAll);
    }
};

// Destroyed at exit, which stops its server.
ListClient& client() {
    static ListClient c;
    return c;
}

void BM_ScrolledListExposeVisible(benchmark::State& state) {
    ListClient& c = client();
    // A hand-made event covering 300 by 400 pixels from the window's origin stands for the visible
    // part of the list.
    XEvent ev = {};
    ev.xexpose.type = Expose;
    ev.xexpose.window = XtWindow(c.multilist);
    ev.xexpose.width = 300;
    ev.xexpose.height = 400;
    for (auto _ : state) {
        XtClass(c.multilist)->core_class.expose(c.multilist, &ev, nullptr);
        // Xlib only queues requests, so the sync is needed to count the server's drawing in the
        // time.
        XSync(c.dpy, False);
    }
}
BENCHMARK(BM_ScrolledListExposeVisible)->Unit(benchmark::kMicrosecond);

void BM_ScrolledListRedrawAll(benchmark::State& state) {
    ListClient& c = client();
    for (auto _ : state) {
        // Without an event there is no rectangle to limit the painting to.
        XtClass(c.multilist)->core_class.expose(c.multilist, nullptr, nullptr);
        XSync(c.dpy, False);
    }
}
BENCHMARK(BM_ScrolledListRedrawAll)->Unit(benchmark::kMillisecond);

void BM_MultiListReplaceData(benchmark::State& state) {
    ListClient& c = client();
    for (auto _ : state) {
        // A longest of 0 makes measuring all 10,000 strings part of the timed work, and False
        // keeps size requests to the parent out of it.
        MultiListReplaceData(c.multilist, c.items.data(), kEntries, 0, False, nullptr);
        XSync(c.dpy, False);
    }
}
BENCHMARK(BM_MultiListReplaceData)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
