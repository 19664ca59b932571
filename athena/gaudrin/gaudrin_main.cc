// gaudrin: four dials showing how the processor's time was shared since the
// last look, read from the kernel's counters every few seconds.
#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/Box.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/Label.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dial.h"
#include "kcounters.h"
#include "meter.h"

namespace {

const char kUnix[] = "/stand/unix";
const char kKmem[] = "/dev/kmem";
constexpr size_t kSysinfoSize = 196;

#include "gaudrin_icon.xbm"

// State shared by the timer and the redraw action. An index stands for the same state of the
// processor in all the arrays: idle, user, system, I/O wait.
struct Meter {
    XtAppContext app = nullptr;
    Widget meters[gaudrin::kDials] = {};
    gaudrin::DialGCs gcs[gaudrin::kDials] = {};
    // Counters at the last successful reading, from which the next differences are taken.
    uint32_t prev[gaudrin::kDials] = {};
    int value[gaudrin::kDials] = {};
    // The value whose needle is on the screen. It must stay in step with the pixels, because a
    // needle is erased by drawing it again at this value.
    int drawn[gaudrin::kDials] = {};
    long sysinfo = 0;
    int kmem = -1;
    int interval_ms = 3000;
} m;

void usage() {
    std::fputs("gaudril <Toolkit Options> [-host hostname] [-mon sys|user|idle] [-update second]\n",
               stderr);
    std::exit(255);
}

// The counters of the four states; false when they cannot be read (not
// reported: the dials keep their values).
bool read_counters(uint32_t out[gaudrin::kDials]) {
    unsigned char rec[kSysinfoSize];
    // A short read counts as failure just like an error, and `out` is then left untouched.
    if (kmem_read(m.kmem, m.sysinfo, rec, sizeof rec) != static_cast<ssize_t>(sizeof rec))
        return false;
    std::memcpy(out, rec, sizeof(uint32_t) * gaudrin::kDials);
    return true;
}

int dial_of(Widget w) {
    for (int i = 0; i < gaudrin::kDials; ++i)
        if (m.meters[i] == w) return i;
    return -1;
}

// Repaints the whole meter at the value in `drawn`. The face covers the old needle, so a single
// inverted drawing puts it back.
void redraw(Widget w, XEvent*, String*, Cardinal*) {
    int i = dial_of(w);
    // Before realization a widget has no window to draw in.
    if (i < 0 || !XtIsRealized(w)) return;
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XtNwidth, &width, XtNheight, &height, nullptr);
    gaudrin::draw_face(XtDisplay(w), XtWindow(w), m.gcs[i], width, height);
    gaudrin::draw_needle(XtDisplay(w), XtWindow(w), m.gcs[i].invert, width, height, m.drawn[i]);
}

void move_needle(int i, int n) {
    Widget w = m.meters[i];
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XtNwidth, &width, XtNheight, &height, nullptr);
    // Going from 0 to 3, the passes draw 0, 1, 2 and then 1, 2, 3. The needle on screen at 0 is
    // inverted away, 1 and 2 appear and vanish, and 3 remains. With n equal to the drawn value
    // both passes are empty.
    gaudrin::Sweep s = gaudrin::sweep(m.drawn[i], n);
    if (XtIsRealized(w)) {
        for (int v : s.first) gaudrin::draw_needle(XtDisplay(w), XtWindow(w), m.gcs[i].invert, width, height, v);
        for (int v : s.second) gaudrin::draw_needle(XtDisplay(w), XtWindow(w), m.gcs[i].invert, width, height, v);
    }
    // Recorded even when nothing could be drawn, so that the first exposure shows the latest
    // value.
    m.drawn[i] = n;
}

void tick(XtPointer, XtIntervalId*) {
    uint32_t cur[gaudrin::kDials];
    // After a failed read `prev` is not advanced either, so the next successful tick covers the
    // longer span.
    if (read_counters(cur)) gaudrin::percentages(m.prev, cur, m.value);
    for (int i = 0; i < gaudrin::kDials; ++i) move_needle(i, m.value[i]);
    XFlush(XtDisplay(m.meters[0]));
    // An Xt timeout fires once, so each tick has to arrange the next.
    XtAppAddTimeOut(m.app, m.interval_ms, tick, nullptr);
}

XtActionsRec actions[] = {
    {const_cast<char*>("expose"), redraw},
    {const_cast<char*>("resize"), redraw},
};

// XtGetGC hands out shared, read-only contexts, so the drawing code must not alter them.
void make_gcs(Widget box, gaudrin::DialGCs* g) {
    Pixel border = 0, background = 0;
    XtVaGetValues(box, XtNborderColor, &border, XtNbackground, &background, nullptr);
    XGCValues v;
    v.foreground = border;
    g->border = XtGetGC(box, GCForeground, &v);
    v.foreground = background;
    g->background = XtGetGC(box, GCForeground, &v);
    // GXinvert flips the bits already in the window and ignores the foreground, which is why a
    // second drawing restores them.
    v.function = GXinvert;
    g->invert = XtGetGC(box, GCFunction, &v);
}

void build(Widget top, const std::string& host) {
    Widget base = XtCreateManagedWidget("base", formWidgetClass, top, nullptr, 0);
    std::string first = host + " : Idle";
    // The order must match that of the counters, as index i ties a text to its dial.
    const char* texts[gaudrin::kDials] = {first.c_str(), "User", "System", "Wait I/O"};
    Widget label = nullptr, meter = nullptr, first_label = nullptr;
    XtTranslations tr = XtParseTranslationTable("<Expose>:\texpose() \n\t <ResReq>:\texpose()");
    // `label` and `meter` start as null, so the first column has no left neighbour; later ones
    // attach to the column before. The meters hang below the first label.
    for (int i = 0; i < gaudrin::kDials; ++i) {
        label = XtVaCreateManagedWidget("info", labelWidgetClass, base, XtNlabel, texts[i],
                                        XtNwidth, 100, XtNfromHoriz, label, nullptr);
        if (!first_label) first_label = label;
        meter = XtVaCreateManagedWidget("meter", boxWidgetClass, base, XtNwidth, 100, XtNheight,
                                        100, XtNborderWidth, 0, XtNfromVert, first_label,
                                        XtNfromHoriz, meter, nullptr);
        m.meters[i] = meter;
        make_gcs(meter, &m.gcs[i]);
        XtOverrideTranslations(meter, tr);
    }
}

}  // namespace

int main(int argc, char** argv) {
    XtToolkitInitialize();
    m.app = XtCreateApplicationContext();
    // Xt removes the options it knows from argc and argv, so parse_options() must run after this.
    Display* dpy = XtOpenDisplay(m.app, nullptr, "gaudrin", "Gaudrin", nullptr, 0, &argc, argv);
    if (!dpy) {
        std::fprintf(stderr, "gaudrin: can't open display\n");
        return 1;
    }
    Widget top = XtVaAppCreateShell("gaudrin", "Gaudrin", applicationShellWidgetClass, dpy, nullptr);
    Pixmap icon = XCreateBitmapFromData(dpy, DefaultRootWindow(dpy),
                                        reinterpret_cast<const char*>(gaudrin_icon_bits),
                                        gaudrin_icon_width, gaudrin_icon_height);
    XtVaSetValues(top, XtNiconPixmap, icon, nullptr);

    gaudrin::Settings s;
    char name[256] = {};
    // One byte less than the zeroed buffer keeps the name terminated even if it is cut. It is the
    // default that -host replaces.
    gethostname(name, sizeof name - 1);
    s.host = name;
    if (!gaudrin::parse_options(argc, argv, &s)) usage();
    m.interval_ms = s.interval_ms;
    build(top, s.host);

    m.sysinfo = ksym_lookup(kUnix, "sysinfo");
    if (m.sysinfo == 0) {
        std::fprintf(stderr, "no namelist in %s\n", kUnix);
        return 1;
    }
    m.kmem = kmem_open(kKmem);
    if (m.kmem < 0) {
        std::fprintf(stderr, "fali to open %s\n", kKmem);
        return 1;
    }
    // Sets the baseline for the first tick. If it fails, the baseline stays at zero.
    read_counters(m.prev);
    // Action names in translations are bound when a widget is realized, so the table is registered
    // before that.
    XtAppAddActions(m.app, actions, XtNumber(actions));
    XtAppAddTimeOut(m.app, m.interval_ms, tick, nullptr);
    XtRealizeWidget(top);
    XtAppMainLoop(m.app);
    return 0;
}
