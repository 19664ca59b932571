// tavolin's two costs a user waits for: start-up (which reads and
// allocates the whole colour-name database) and the rows of a large class
// after OK in the kind list. Each runs on a private server.
#include <Xm/FileSB.h>
#include <Xm/ScrolledW.h>
#include <Xm/BulletinB.h>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "colours.h"
#include "launch.h"
#include "resedit.h"
#include "tavolin.h"
#include "xharness.h"

namespace {

xh::Xvfb* server() {
    static xh::Xvfb* x = [] {
        auto* s = new xh::Xvfb;
        if (!s->start()) abort();
        return s;
    }();
    return x;
}

// From exec to the main window on the screen.
void BM_StartUp(benchmark::State& state) {
    for (auto _ : state) {
        xh::App app;
        xh::AppOptions o;
        o.argv = {"/bin/sh", "-c",
                  "cp -r '" TAVOLIN_TEMPLATE_DIR "' template && exec \"$0\"",
                  std::string(SUITE_BIN_DIR) + "/tavolin"};
        o.display = server()->display();
        app.start(o);
        if (!xh::find_window(server()->dpy(), "Saltherk", 20000)) state.SkipWithError("no window");
        state.PauseTiming();
        app.kill(SIGTERM);
        app.wait();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond)->Iterations(5);

void open_state() {
    if (tv::g.top) return;
    static char name[] = "tavolin_bench";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    XtToolkitInitialize();
    tv::g.app = XtCreateApplicationContext();
    tv::g.dpy = XtOpenDisplay(tv::g.app, server()->display().c_str(), "tavolin", "Saltherk",
                              nullptr, 0, &argc, argv);
    tv::g.screen = DefaultScreen(tv::g.dpy);
    tv::g.cmap = DefaultColormap(tv::g.dpy, tv::g.screen);
    tv::g.top = XtVaAppCreateShell("tavolin", "Saltherk", applicationShellWidgetClass, tv::g.dpy,
                                   nullptr);
    tv::g.work = XtVaCreateManagedWidget("s_text", xmBulletinBoardWidgetClass, tv::g.top,
                                         nullptr);
    tv::g.display_region = XtVaCreateManagedWidget("Form", xmBulletinBoardWidgetClass,
                                                   tv::g.work, XmNwidth, 275, XmNheight, 400,
                                                   nullptr);
    tv::g.scroller = XtVaCreateManagedWidget("s_text", xmScrolledWindowWidgetClass, tv::g.work,
                                             XmNx, 350, XmNwidth, 500, XmNheight, 370,
                                             XmNscrollingPolicy, 0, nullptr);
    tv::alloc_class_colours();
    XtRealizeWidget(tv::g.top);
}

// Reading the database and allocating every colour it names.
void BM_ColourList(benchmark::State& state) {
    open_state();
    // Its notes about the database go nowhere; the results need stdout.
    fflush(stdout);
    int saved = dup(1), null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    for (auto _ : state) tv::build_colour_list();
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(null);
    state.counters["colours"] = static_cast<double>(tv::colour_list.size());
}
BENCHMARK(BM_ColourList)->Unit(benchmark::kMillisecond);

// From OK on "File Selection Box" to its rows, editors and values.
void BM_FileSelectionBoxRows(benchmark::State& state) {
    open_state();
    Widget fsb = XmCreateFileSelectionBox(tv::g.display_region, const_cast<char*>("fsb"),
                                          nullptr, 0);
    XtManageChild(fsb);
    tv::g.active = fsb;
    size_t rows = 0;
    for (auto _ : state) {
        tv::ResourceList* l = tv::build_list(fsb);
        XSync(tv::g.dpy, False);
        rows = l->e.size();
        state.PauseTiming();
        tv::destroy_list(l, true);
        while (XtAppPending(tv::g.app)) XtAppProcessEvent(tv::g.app, XtIMAll);
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_FileSelectionBoxRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
