// The alarms on the face (banner, indicator, bell), their interval timer
// and the pop-up menu.
#include <Xm/MenuShell.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/ToggleB.h>
#include <sys/time.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>

#include "alarms.h"
#include "children.h"
#include "kelvagh.h"

#include "bitmaps/indicator.xbm"

namespace {

// What the next expiry of the interval timer does.
enum class Expiry { Idle, Sound, Scroll, Reread };

// All alarm state in one place. The field next decides what a timer expiry means, so it must be
// set together with the timer. The period is in seconds, but countdown is in quarter-second ticks,
// and pos is negative while the banner is still sliding in.
struct Alarms {
    kv::AlarmDisplay d;
    XtAppContext app = nullptr;
    XtSignalId signal = 0;
    volatile sig_atomic_t expired = 0;
    Expiry next = Expiry::Idle;
    GC inverse_gc = nullptr;
    Pixmap indicator = 0;
    int text_start = 0, widest = 1, available = 0, in_view = 0;

    kv::NextAlarm pending;
    time_t last_sounded = 0;
    std::string path;  // remembered for the five-minute re-read
    bool sounding = false;
    int period = 0, countdown = 0;
    kv::Banner banner;
    int pos = 0;
    bool blink = false;

    Widget menu = nullptr, alarm_toggle = nullptr;
};
Alarms a;

// The handler only notes the expiry: the work draws and rings the bell,
// so it runs from the toolkit's loop.
void on_sigalrm(int) { XtNoticeSignal(a.signal); }

// A one-shot timer unless repeat is set. Zero for both times disarms it, which is how
// stop_sounding uses it.
void set_timer(long sec, long usec, bool repeat) {
    struct itimerval it = {};
    it.it_value.tv_sec = sec;
    it.it_value.tv_usec = usec;
    if (repeat) it.it_interval = it.it_value;
    setitimer(ITIMER_REAL, &it, nullptr);
}

void erase_indicator() { XFillRectangle(a.d.dpy, a.d.win, a.inverse_gc, 3, 3, 15, 15); }

void show_indicator() { XCopyPlane(a.d.dpy, a.indicator, a.d.win, a.d.face_gc, 0, 0, 15, 15, 3, 3, 1); }

void stop_sounding() {
    a.sounding = false;
    // An expiry already noted but not yet delivered then finds Idle in on_expiry and does nothing.
    a.next = Expiry::Idle;
    set_timer(0, 0, false);
}

bool read_alarms(const std::string& path) {
    // Cleared before anything can fail, so after a false return found is also false and
    // draw_indicator draws nothing.
    a.pending = kv::NextAlarm{};
    if (path.empty()) return false;
    std::ifstream in(path);
    if (!in) return false;
    // An alarm already sounded this second is not found again: it is due
    // "now" until the second is over.
    time_t now = time(nullptr), from = std::max(now, a.last_sounded + 1);
    std::tm lt;
    localtime_r(&from, &lt);
    a.pending = kv::next_alarm(in, from, lt);
    // The search started at from, so its delay is too short by the gap. With an alarm sounded at
    // second 1000 and a reread in that same second, from is 1001, and an alarm at 1060 gets 59 + 1
    // = 60 seconds.
    a.pending.delay += static_cast<long>(from - now);
    return a.pending.found;
}

// Waits either for the alarm itself or for the next reread. A zero wait cannot go to the timer,
// since that would disarm it, so the signal is raised directly and on_expiry runs from the loop.
void schedule() {
    kv::Schedule s = kv::schedule_for(a.pending.delay);
    a.next = s.sound ? Expiry::Sound : Expiry::Reread;
    if (s.seconds > 0)
        set_timer(s.seconds, 0, false);
    else
        XtNoticeSignal(a.signal);  // due this second: sound now
}

void start_sounding() {
    std::string unit = kv::banner_unit(a.pending.message);
    int width = XTextWidth(a.d.font, unit.c_str(), static_cast<int>(unit.size()));
    a.banner = kv::build_banner(unit, width, a.available);
    // Starting this far below zero makes the text enter from the right edge, one character width
    // per tick.
    a.pos = -a.in_view;
    a.sounding = true;
    // Remembered so that read_alarms looks past this alarm when the file is read again within the
    // same second.
    a.last_sounded = a.pending.when;
    a.next = Expiry::Scroll;
    set_timer(0, 250000, true);
    if (a.period > 0) {
        XBell(a.d.dpy, 25);
        // The timer ticks four times a second, so a period of 5 seconds is 20 ticks.
        a.countdown = a.period * 4;
    }
    XFlush(a.d.dpy);
}

void scroll() {
    kv::ScrollDraw at = kv::scroll_step(a.pos, a.banner, a.text_start, a.widest);
    // The offset is never beyond the end of the text, because scroll_step limits it. At worst this
    // is an empty string.
    XmString s = XmStringCreate(const_cast<char*>(a.banner.text.c_str() + at.first),
                                const_cast<char*>("ISO8859-1"));
    XmStringDrawImage(a.d.dpy, a.d.win, a.d.font_list, s, a.d.face_gc, static_cast<Position>(at.x), 3, 1024,
                      XmALIGNMENT_BEGINNING, XmSTRING_DIRECTION_L_TO_R, nullptr);
    XmStringFree(s);
    // Flips on every tick, so the indicator is shown for a quarter second and gone for the next.
    a.blink = !a.blink;
    if (a.blink)
        show_indicator();
    else
        erase_indicator();
    // The period is tested at each tick, so switching the bell off in the menu silences it while
    // the banner goes on scrolling.
    if (a.period > 0 && --a.countdown <= 0) {
        XBell(a.d.dpy, 25);
        a.countdown = a.period * 4;
    }
    XFlush(a.d.dpy);
}

void reread() {
    if (a.path.empty()) return;
    if (read_alarms(a.path)) {
        schedule();
    } else {
        // With no alarm found the path is forgotten and no timer is set, which ends the chain of
        // rereads until arm_alarms is called again.
        a.path.clear();
        erase_indicator();
    }
}

// Reached both from the timer's signal and from schedule when an alarm is due at once. It runs in
// the toolkit's loop, where Xlib calls are allowed.
void on_expiry(XtPointer, XtSignalId*) {
    switch (a.next) {
        case Expiry::Sound: start_sounding(); break;
        case Expiry::Scroll: scroll(); break;
        case Expiry::Reread: reread(); break;
        case Expiry::Idle: break;
    }
}

enum Item { kAlarmSet, kBell, kChime, kAcknowledge, kReread, kEdit, kExit };

void do_reread() {
    kv::flags().alarm = true;
    if (a.sounding) {
        // Has to come before arming, which sets a new timer and a new next that this call would
        // wipe out.
        stop_sounding();
        kv::redraw_face();
    }
    kv::arm_alarms(kv::flags().path);
    // The menu must show that alarms are on again. False keeps on_item from running, which would
    // flip the flag straight back.
    if (a.alarm_toggle) XmToggleButtonSetState(a.alarm_toggle, True, False);
}

void edit() {
    const char* editor = getenv("EDITOR");
    mc::ChildResult r = mc::start_child(kv::editor_argv(editor, kv::flags().path), true);
    // If the editor could not be started, the alarms stay armed as they were.
    if (r.started) do_reread();
}

void on_item(Widget, XtPointer tag, XtPointer) {
    kv::Flags& f = kv::flags();
    switch (static_cast<Item>(reinterpret_cast<intptr_t>(tag))) {
        case kAlarmSet:
            f.alarm = !f.alarm;
            if (!f.alarm) {
                if (a.sounding) {
                    stop_sounding();
                    kv::redraw_face();
                }
                // An empty path makes read_alarms fail, so arm_alarms takes its disarming branch.
                kv::arm_alarms(std::string());
            } else {
                kv::arm_alarms(f.path);
            }
            break;
        case kBell:
            f.bell = !f.bell;
            // Only the period in use goes to 0. The configured one stays in the flags, so
            // switching the bell on again restores it.
            kv::set_bell_period(f.bell ? f.period : 0);
            break;
        case kChime: f.chime = !f.chime; break;
        case kAcknowledge:
            if (!a.sounding) break;
            stop_sounding();
            // Arms the next alarm. The one just acknowledged is not picked again, because
            // read_alarms starts after last_sounded.
            kv::arm_alarms(f.alarm ? f.path : std::string());
            kv::redraw_face();
            break;
        case kReread: do_reread(); break;
        case kEdit: edit(); break;
        case kExit: exit(0);
    }
}

// Toggle and push buttons report through different callbacks, but both reach on_item with the item
// as tag. The set argument matters for toggles only.
Widget add_item(Widget menu, WidgetClass cls, const char* name, const char* label, Item item, bool set) {
    XmString s = XmStringCreateLocalized(const_cast<char*>(label));
    Widget w = XtVaCreateManagedWidget(name, cls, menu, XmNlabelString, s, nullptr);
    XmStringFree(s);
    XtPointer tag = reinterpret_cast<XtPointer>(static_cast<intptr_t>(item));
    if (cls == xmToggleButtonWidgetClass) {
        XmToggleButtonSetState(w, set, False);
        XtAddCallback(w, XmNvalueChangedCallback, on_item, tag);
    } else {
        XtAddCallback(w, XmNactivateCallback, on_item, tag);
    }
    return w;
}

void build_menu(Widget parent) {
    Widget shell = XtVaCreatePopupShell("menuShell", xmMenuShellWidgetClass, parent, XmNwidth, 100, XmNheight,
                                        100, XmNallowShellResize, True, XmNoverrideRedirect, True, nullptr);
    a.menu = XtVaCreateWidget("menu", xmRowColumnWidgetClass, shell, XmNrowColumnType, XmMENU_POPUP,
                              XmNwhichButton, 1, nullptr);
    const kv::Flags& f = kv::flags();
    XtVaCreateManagedWidget("sepW1", xmSeparatorWidgetClass, a.menu, nullptr);
    // The only item whose widget is kept, since do_reread has to change its state later.
    a.alarm_toggle = add_item(a.menu, xmToggleButtonWidgetClass, "toggle", "Alarm Set", kAlarmSet, f.alarm);
    add_item(a.menu, xmToggleButtonWidgetClass, "toggle", "Alarm Bell", kBell, f.bell);
    add_item(a.menu, xmToggleButtonWidgetClass, "toggle", "Chime", kChime, f.chime);
    add_item(a.menu, xmPushButtonWidgetClass, "pushButton", "Acknowledge Alarm", kAcknowledge, false);
    add_item(a.menu, xmPushButtonWidgetClass, "pushButton", "Reread Alarm File", kReread, false);
    add_item(a.menu, xmPushButtonWidgetClass, "pushButton", "Edit Alarm File", kEdit, false);
    XtVaCreateManagedWidget("sepW2", xmSeparatorWidgetClass, a.menu, nullptr);
    add_item(a.menu, xmPushButtonWidgetClass, "pushButton", "Exit", kExit, false);
}

}  // namespace

namespace kv {

Flags& flags() {
    static Flags f;
    return f;
}

// Must run before arm_alarms, which needs the GC, the bitmap and the signal id made here. With a
// widest character of 10 and a window width of 200, the text starts at 31, 169 pixels are
// available, and in_view is 178 / 10 = 17.
void prepare_alarm_display(XtAppContext app, const AlarmDisplay& d) {
    a.d = d;
    a.app = app;
    a.widest = d.font->max_bounds.width > 0 ? d.font->max_bounds.width : 1;
    a.text_start = a.widest + 21;
    a.available = d.width - a.text_start;
    a.in_view = (a.available + a.widest - 1) / a.widest;
    XGCValues v;
    XGetGCValues(d.dpy, d.face_gc, GCForeground | GCBackground | GCFont | GCLineWidth, &v);
    // Swapping the colours gives a GC that fills with the face's background, which is how
    // erase_indicator removes the bitmap.
    std::swap(v.foreground, v.background);
    v.graphics_exposures = False;
    a.inverse_gc = XCreateGC(d.dpy, d.win, GCForeground | GCBackground | GCFont | GCLineWidth | GCGraphicsExposures, &v);
    a.indicator = XCreateBitmapFromData(d.dpy, d.win, reinterpret_cast<const char*>(indicator_bits), 15, 15);
    // The id must exist before the handler is installed, because the handler passes it to
    // XtNoticeSignal.
    a.signal = XtAppAddSignal(app, on_expiry, nullptr);
    struct sigaction sa = {};
    sa.sa_handler = on_sigalrm;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &sa, nullptr);
}

// The success branch leaves the sounding flag alone, so the menu code stops a sounding alarm
// before it calls this.
void arm_alarms(const std::string& path) {
    if (read_alarms(path)) {
        a.path = path;
        draw_indicator();
        schedule();
        return;
    }
    a.path.clear();
    if (a.sounding) a.sounding = false;
    stop_sounding();
    erase_indicator();
}

void set_bell_period(int seconds) { a.period = seconds > 0 ? seconds : 0; }

void draw_indicator() {
    if (a.pending.found) show_indicator();
}

void open_menu(Widget parent, XEvent* event) {
    if (!a.menu) build_menu(parent);
    // The position is read from the button fields of the event, so the caller must pass a button
    // event.
    XmMenuPosition(a.menu, &event->xbutton);
    XtManageChild(a.menu);
}

}  // namespace kv
