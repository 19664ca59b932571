/*
 * Runs the event loop and keeps one timer per client and one input function per file descriptor,
 * all on the shared Xt application context. Setting a timer works out its due time and arms a
 * single Xt timeout; when that fires, the function runs and the next due time is counted from the
 * original start, so late calls do not make the ticks drift. The Xt callbacks look their entry up
 * by key, which lets a user function replace or remove its own registration while it runs.
 */
#include <time.h>

#include <algorithm>

#include "impl.h"

namespace {

long now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

struct Timer {
    Notify_timer_func func;
    long armed = 0, due = 0;
    int first = 0, interval = 0;
    XtIntervalId id = 0;
};
std::map<Xv_object, Timer> timers;

struct Input {
    Notify_input_func func;
    XtInputId id;
};
std::map<int, Input> inputs;

void arm(Xv_object client);

void timer_fired(XtPointer closure, XtIntervalId*) {
    Xv_object client = static_cast<Xv_object>(closure);
    auto t = timers.find(client);
    if (t == timers.end()) return;
    t->second.id = 0;
    long fired = t->second.due;
    Notify_timer_func f = t->second.func;  // the call may set a new timer
    f();
    t = timers.find(client);
    // A removed timer is gone from the map, and a replaced one has a new id or due time; either
    // way the old schedule must not be carried on.
    if (t == timers.end() || t->second.id || t->second.due != fired) return;
    // Should the call come before its due time by this clock, taking the later of the two stops
    // the same tick from being handed out twice.
    t->second.due = xv_timer_next(t->second.armed, t->second.first, t->second.interval,
                                  std::max(fired, now_ms()));
    arm(client);
}

void arm(Xv_object client) {
    Timer& t = timers[client];
    if (t.due < 0) {
        timers.erase(client);
        return;
    }
    long delay = std::max(0L, t.due - now_ms());
    t.id = XtAppAddTimeOut(xv().app, static_cast<unsigned long>(delay), timer_fired, client);
}

void input_ready(XtPointer, int* fd, XtInputId*) {
    auto in = inputs.find(*fd);
    if (in == inputs.end()) return;
    // Copied because the function may unregister itself, which erases the map entry in the middle
    // of the call.
    Notify_input_func f = in->second.func;
    f(*fd);
}

}  // namespace

// Gives the first tick later than after_ms, or -1 when none is left. Armed at 0 with first 2 and
// interval 5, an after_ms of 1999 gives 2000, 2000 gives 7000 and 12500 gives 17000: missed ticks
// are skipped, not made up.
long xv_timer_next(long armed_ms, int first, int interval, long after_ms) {
    if (first <= 0 && interval <= 0) return -1;
    long start = armed_ms + 1000L * std::max(first, 0);
    if (after_ms < start) return start;
    if (interval <= 0) return -1;
    long step = 1000L * interval;
    return start + ((after_ms - start) / step + 1) * step;
}

void notify_set_itimer_func(Xv_object client, Notify_timer_func func, int first, int interval) {
    auto t = timers.find(client);
    if (t != timers.end()) {
        if (t->second.id) XtRemoveTimeOut(t->second.id);
        timers.erase(t);
    }
    if (!func || (first <= 0 && interval <= 0)) return;
    Timer& n = timers[client];
    n.func = std::move(func);
    n.armed = now_ms();
    n.first = first;
    n.interval = interval;
    // Asking from one millisecond before arming makes a first of 0 due at once instead of an
    // interval later.
    n.due = xv_timer_next(n.armed, first, interval, n.armed - 1);
    arm(client);
}

void notify_set_input_func(int fd, Notify_input_func func) {
    auto in = inputs.find(fd);
    if (in != inputs.end()) {
        XtRemoveInput(in->second.id);
        inputs.erase(in);
    }
    if (!func) return;
    XtInputId id = XtAppAddInput(xv().app, fd, reinterpret_cast<XtPointer>(XtInputReadMask),
                                 input_ready, nullptr);
    inputs[fd] = {std::move(func), id};
}

void notify_start() {
    XvGlobal& g = xv();
    g.stop = false;
    while (!g.stop) XtAppProcessEvent(g.app, XtIMAll);
}

void notify_stop() { xv().stop = true; }

void xv_main_loop(Frame frame) {
    while (!frame->destroyed) XtAppProcessEvent(xv().app, XtIMAll);
}
