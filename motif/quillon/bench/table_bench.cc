// Laying out N children in a Table, beside an XmForm and an XmRowColumn
// holding the same children, on a private server; run by hand.
#include <X11/IntrinsicP.h>
#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <benchmark/benchmark.h>

#include <string>

#include "Table.h"
#include "xharness.h"

namespace {

// Times the whole life of a container: each pass of lay_out builds a shell, a box of the chosen
// class and n push buttons, realizes and resizes them, destroys the shell and drains the queue.
// The display and application context are shared globals, so main has to start the server and open
// the display before it runs the benchmarks.
xh::Xvfb* server;
XtAppContext app;
Display* dpy;

enum Kind { kTable, kForm, kRowColumn };

void lay_out(benchmark::State& state, Kind kind) {
    int n = int(state.range(0));
    for (auto _ : state) {
        Widget shell = XtVaAppCreateShell("bench", "Bench", applicationShellWidgetClass, dpy,
                                          XmNwidth, 800, XmNheight, 800, nullptr);
        WidgetClass cls = kind == kTable  ? tableWidgetClass
                          : kind == kForm ? xmFormWidgetClass
                                          : xmRowColumnWidgetClass;
        // Only the row-column knows these two resources; Xt ignores unknown names, so one call
        // serves the three classes.
        Widget box = XtVaCreateWidget("box", cls, shell, XmNnumColumns, 10, XmNpacking,
                                      XmPACK_COLUMN, nullptr);
        WidgetList kids = new Widget[n];
        for (int i = 0; i < n; ++i) {
            std::string name = "b" + std::to_string(i);
            kids[i] = XtCreateWidget(name.c_str(), xmPushButtonWidgetClass, box, nullptr, 0);
            // Ten children to a row: child 57 goes to column 7, row 5.
            if (kind == kTable) TblPlaceChild(kids[i], i % 10, i / 10, 1, 1, 0);
        }
        XtManageChildren(kids, Cardinal(n));
        XtManageChild(box);
        XtRealizeWidget(shell);
        // A size other than the shell's 800 makes Xt call the box's resize method, so a second
        // layout is timed.
        XtResizeWidget(box, 900, 900, 0);
        XtDestroyWidget(shell);
        while (XtAppPending(app)) XtAppProcessEvent(app, XtIMAll);
        delete[] kids;
    }
}

void BM_Table(benchmark::State& s) { lay_out(s, kTable); }
void BM_Form(benchmark::State& s) { lay_out(s, kForm); }
void BM_RowColumn(benchmark::State& s) { lay_out(s, kRowColumn); }
BENCHMARK(BM_Table)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Form)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowColumn)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    server = new xh::Xvfb;
    if (!server->start()) return 1;
    XtToolkitInitialize();
    app = XtCreateApplicationContext();
    int zero = 0;
    // The argument count passed is zero, so benchmark flags stay in argv for
    // benchmark::Initialize.
    dpy = XtOpenDisplay(app, server->display().c_str(), "bench", "Bench", nullptr, 0, &zero,
                        nullptr);
    if (!dpy) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete server;
    return 0;
}
