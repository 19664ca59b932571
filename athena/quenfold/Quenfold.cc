// The Quenfold widget: figures are drawn once into pixmaps at each layout
// and copied to the window; the engine decides what to show and when.
#include "QuenfoldP.h"

#include <X11/StringDefs.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

namespace {

using QW = QuenfoldRec*;

QW qw(Widget w) { return reinterpret_cast<QW>(w); }

const char kAltDate[] = "%W, %M %d";
const char kBadAlarm[] = "Alarm Time is in incorrect format.";
// Percentage for XBell, taken relative to the keyboard's base volume.
const int kVolume = 50;

#define OFF(f) XtOffsetOf(QuenfoldRec, f)
// XtRImmediate defaults are stored as they stand, XtRString ones go through a converter. At the
// default 256 by 80, qf::layout scales by exactly 1.
XtResource resources[] = {
    {(String)XtNwidth, (String)XtCWidth, (String)XtRDimension, sizeof(Dimension),
     OFF(core.width), (String)XtRImmediate, (XtPointer)256},
    {(String)XtNheight, (String)XtCHeight, (String)XtRDimension, sizeof(Dimension),
     OFF(core.height), (String)XtRImmediate, (XtPointer)80},
    {(String)XtNforeground, (String)XtCForeground, (String)XtRPixel, sizeof(Pixel),
     OFF(quenfold.foreground), (String)XtRString, (XtPointer) "Black"},
    {(String)XtNreverseVideo, (String)XtCReverseVideo, (String)XtRBoolean, sizeof(Boolean),
     OFF(quenfold.reverse_video), (String)XtRImmediate, (XtPointer)False},
    {(String)XtNtails, (String)XtCBoolean, (String)XtRBoolean, sizeof(Boolean),
     OFF(quenfold.tails), (String)XtRImmediate, (XtPointer)False},
    {(String)XtNfade, (String)XtCBoolean, (String)XtRBoolean, sizeof(Boolean),
     OFF(quenfold.fade), (String)XtRImmediate, (XtPointer)False},
    {(String)XtNfadeRate, (String)XtCTime, (String)XtRInt, sizeof(int),
     OFF(quenfold.fade_rate), (String)XtRImmediate, (XtPointer)50},
    {(String)XtNscroll, (String)XtCBoolean, (String)XtRBoolean, sizeof(Boolean),
     OFF(quenfold.scroll), (String)XtRImmediate, (XtPointer)True},
    {(String)XtNdisplayTime, (String)XtCBoolean, (String)XtRBoolean, sizeof(Boolean),
     OFF(quenfold.display_time), (String)XtRImmediate, (XtPointer)True},
    {(String)XtNalarm, (String)XtCBoolean, (String)XtRBoolean, sizeof(Boolean),
     OFF(quenfold.alarm), (String)XtRImmediate, (XtPointer)False},
    {(String)XtNalarmTime, (String)XtCTime, (String)XtRString, sizeof(String),
     OFF(quenfold.alarm_time), (String)XtRString, (XtPointer) "00:00"},
    {(String)XtNbell, (String)XtCBoolean, (String)XtRBoolean, sizeof(Boolean),
     OFF(quenfold.bell), (String)XtRImmediate, (XtPointer)False},
    {(String)XtNseconds, (String)XtCBoolean, (String)XtRBoolean, sizeof(Boolean),
     OFF(quenfold.seconds), (String)XtRImmediate, (XtPointer)False},
    {(String)XtNmilitaryTime, (String)XtCBoolean, (String)XtRBoolean, sizeof(Boolean),
     OFF(quenfold.military), (String)XtRImmediate, (XtPointer)False},
    {(String)XtNdate, (String)XtCString, (String)XtRString, sizeof(String), OFF(quenfold.date),
     (String)XtRImmediate, (XtPointer) nullptr},
    {(String)XtNfont, (String)XtCFont, (String)XtRFontStruct, sizeof(XFontStruct*),
     OFF(quenfold.font), (String)XtRString, (XtPointer) "fixed"},
};
#undef OFF

// ---- time ----

struct Now {
    qf::ClockTime t;
    int ms = 0;
};

// Time and milliseconds come from a single gettimeofday reading, so they can't straddle a second
// boundary and next_tick_ms gets a matching pair.
Now now() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    time_t secs = tv.tv_sec;
    struct tm tm;
    localtime_r(&secs, &tm);
    Now n;
    n.t.hour = tm.tm_hour;
    n.t.minute = tm.tm_min;
    n.t.second = tm.tm_sec;
    n.t.mday = tm.tm_mday;
    n.t.month = tm.tm_mon;
    n.t.year = tm.tm_year + 1900;
    n.t.wday = tm.tm_wday;
    n.t.yday = tm.tm_yday;
    n.ms = static_cast<int>(tv.tv_usec / 1000);
    return n;
}

// ---- graphics contexts, stipples, pixmaps ----

void make_gcs(QW w) {
    QuenfoldPart& q = w->quenfold;
    Pixel fg = q.foreground, bg = w->core.background_pixel;
    // Reverse video is nothing but this swap. Everything is painted with one of the two GCs, so a
    // change needs new GCs first and then new pixmaps, which still hold the old colours.
    if (q.reverse_video) std::swap(fg, bg);
    XGCValues v;
    v.font = q.font->fid;
    // With graphics exposures on, the many XCopyArea calls from pixmaps would each send an event
    // back.
    v.graphics_exposures = False;
    XtGCMask mask = GCForeground | GCBackground | GCFont | GCGraphicsExposures;
    v.foreground = fg;
    v.background = bg;
    // XtGetGC hands out shared, read-only GCs: changing one could alter other users' drawing, and
    // each must go back through XtReleaseGC. fade_figures, which keeps changing its stipple,
    // therefore works with a GC of its own.
    q.draw_gc = XtGetGC(reinterpret_cast<Widget>(w), mask, &v);
    v.foreground = bg;
    v.background = fg;
    q.erase_gc = XtGetGC(reinterpret_cast<Widget>(w), mask, &v);
}

void free_gcs(QW w) {
    XtReleaseGC(reinterpret_cast<Widget>(w), w->quenfold.draw_gc);
    XtReleaseGC(reinterpret_cast<Widget>(w), w->quenfold.erase_gc);
}

// Called from Initialize, before the widget has a window, so the root window serves as the
// drawable. Index 0 stays None and the levels run from 1 to 7; a bitmap that can't be made ends
// the whole program.
void make_stipples(QW w) {
    Display* dpy = XtDisplay(reinterpret_cast<Widget>(w));
    Window root = RootWindowOfScreen(XtScreen(reinterpret_cast<Widget>(w)));
    w->quenfold.stipple[0] = None;
    for (int i = 1; i <= 7; ++i) {
        const char* bits = reinterpret_cast<const char*>(qf::fade_stipple(i));
        w->quenfold.stipple[i] = XCreateBitmapFromData(dpy, root, bits, 16, 16);
        if (w->quenfold.stipple[i] == None) {
            std::fputs("Couldn't create stipple!\n", stderr);
            std::exit(1);
        }
    }
}

// Ids are tested before freeing and zeroed after it, so the call can be repeated and copes with
// small figures that weren't made because seconds are off. Initialize must have zeroed the ids
// before the first call.
void free_pixmaps(QW w) {
    QuenfoldPart& q = w->quenfold;
    Display* dpy = XtDisplay(reinterpret_cast<Widget>(w));
    for (Pixmap* p : {q.figure, q.small})
        for (int i = 0; i < 10; ++i)
            if (p[i]) XFreePixmap(dpy, p[i]), p[i] = 0;
    if (q.blank) XFreePixmap(dpy, q.blank), q.blank = 0;
    if (q.colon) XFreePixmap(dpy, q.colon), q.colon = 0;
}

// Bit s of mask selects polygon seg[s], in the order set by segment_polygons. Convex is a promise
// to the server, so a new segment shape with a dent in it might not be filled correctly.
void fill_segments(Display* dpy, Drawable d, GC gc, const std::vector<qf::Point>* seg, int mask) {
    for (int s = 0; s < qf::kSegments; ++s) {
        if (!(mask & (1 << s))) continue;
        std::vector<XPoint> pts;
        for (const qf::Point& p : seg[s])
            pts.push_back({static_cast<short>(p.x), static_cast<short>(p.y)});
        XFillPolygon(dpy, d, gc, pts.data(), static_cast<int>(pts.size()), Convex, CoordModeOrigin);
    }
}

// Needs a realized widget, since the pixmap is made for its window. Sides are raised to 1 because
// X rejects a pixmap with a zero side, which a tiny window could ask for. A mask of 0 gives a
// blank; the caller owns the result.
Pixmap figure_pixmap(QW w, int width, int height, const std::vector<qf::Point>* seg, int mask) {
    Widget wd = reinterpret_cast<Widget>(w);
    Display* dpy = XtDisplay(wd);
    Pixmap p = XCreatePixmap(dpy, XtWindow(wd), width > 0 ? width : 1, height > 0 ? height : 1,
                             w->core.depth);
    XFillRectangle(dpy, p, w->quenfold.erase_gc, 0, 0, width > 0 ? width : 1,
                   height > 0 ? height : 1);
    fill_segments(dpy, p, w->quenfold.draw_gc, seg, mask);
    return p;
}

bool date_shown(QW w) { return w->quenfold.date && w->quenfold.date[0]; }

// One font line at the bottom is set aside for a date, and also while the alarm is being set, when
// SetAlarm treats that strip as the alarm switch. Otherwise the figures get the room.
int strip_height(QW w) {
    const QuenfoldPart& q = w->quenfold;
    if (!date_shown(w) && q.display_time) return 0;
    return q.font->ascent + q.font->descent;
}

// The geometry can be computed at any time, but the pixmaps need a window, so Realize calls this
// again once there is one. The GCs must be up to date before the call, since the figures are
// painted with them here.
void do_layout(QW w) {
    QuenfoldPart& q = w->quenfold;
    q.lay = qf::layout(w->core.width, w->core.height, strip_height(w), q.seconds, q.military);
    // The old string described figures of the previous size; forgetting it makes the next
    // draw_clock repaint all four without animation.
    q.last[0] = '\0';
    Widget wd = reinterpret_cast<Widget>(w);
    if (!XtIsRealized(wd)) return;
    Display* dpy = XtDisplay(wd);
    free_pixmaps(w);
    const qf::Layout& l = q.lay;
    for (int i = 0; i < 10; ++i) {
        q.figure[i] = figure_pixmap(w, l.fig_w, l.fig_h, l.seg, qf::segment_mask('0' + i, q.tails));
        // draw_clock reads the small figures under this same flag, so a change of seconds must be
        // followed by a new layout.
        if (q.seconds)
            q.small[i] = figure_pixmap(w, l.small_w, l.small_h, l.small_seg,
                                       qf::segment_mask('0' + i, q.tails));
    }
    q.blank = figure_pixmap(w, l.fig_w, l.fig_h, l.seg, 0);
    q.colon = figure_pixmap(w, l.colon_w, l.fig_h, l.seg, 0);
    for (int k = 0; k < 2; ++k)
        XFillArc(dpy, q.colon, q.draw_gc, l.circle_x, l.circle_y[k], l.circle_d, l.circle_d, 0,
                 360 * 64);
}

// ---- drawing ----

Pixmap pixmap_of(QW w, const char* chars, int i) {
    const QuenfoldPart& q = w->quenfold;
    char c = chars[i];
    if (c < '0' || c > '9' || qf::hidden_zero(chars, i, q.military)) return q.blank;
    return q.figure[c - '0'];
}

void draw_frame(QW w, int i, GC gc) {
    qf::Rect r = qf::figure_frame(w->quenfold.lay, i);
    XDrawRectangle(XtDisplay(reinterpret_cast<Widget>(w)), XtWindow(reinterpret_cast<Widget>(w)), gc,
                   r.x, r.y, r.width, r.height);
}

// The old figures rise out of their places while the new ones come up from
// below, one thirtieth of the distance a step.
void scroll_figures(QW w, const char* chars, const bool changed[4]) {
    QuenfoldPart& q = w->quenfold;
    const qf::Layout& l = q.lay;
    Display* dpy = XtDisplay(reinterpret_cast<Widget>(w));
    Window win = XtWindow(reinterpret_cast<Widget>(w));
    int d = qf::scroll_distance(l), step = qf::scroll_step(d), h = l.fig_h, y0 = l.fig_y;
    // For a default-sized window without a strip, h is 70, d is 71 and step is 2. At t = 2 the old
    // figure's rows 2 to 69 fill the first 68 rows, one row is cleared, and the new figure's top
    // row appears at row 69. The loop stops short of d; draw_figures then puts the new figures in
    // their resting place.
    for (int t = step; t < d; t += step) {
        for (int i = 0; i < 4; ++i) {
            if (!changed[i]) continue;
            int x = l.fig_x[i];
            if (h - t > 0) XCopyArea(dpy, pixmap_of(w, q.last, i), win, q.draw_gc, 0, t, l.fig_w,
                                     h - t, x, y0);
            int old_end = h - t > 0 ? h - t : 0;
            int new_top = d - t;
            if (new_top > old_end)
                XFillRectangle(dpy, win, q.erase_gc, x, y0 + old_end, l.fig_w, new_top - old_end);
            int n = h - new_top;
            if (n > 0) XCopyArea(dpy, pixmap_of(w, chars, i), win, q.draw_gc, 0, 0, l.fig_w, n, x,
                                 y0 + new_top);
        }
        // Waits until the server has carried out the step. Nothing else paces the scroll, and
        // without this the steps would pile up in the request queue.
        XSync(dpy, False);
    }
}

// Segments lit in both figures stay; those coming on thicken through the
// seven stipples while those going off thin out.
void fade_figures(QW w, const char* chars, const bool changed[4]) {
    QuenfoldPart& q = w->quenfold;
    const qf::Layout& l = q.lay;
    Widget wd = reinterpret_cast<Widget>(w);
    Display* dpy = XtDisplay(wd);
    Window win = XtWindow(wd);
    XGCValues v;
    XGetGCValues(dpy, q.draw_gc, GCForeground | GCBackground, &v);
    v.fill_style = FillStippled;
    v.graphics_exposures = False;
    GC gc = XCreateGC(dpy, win, GCForeground | GCBackground | GCFillStyle | GCGraphicsExposures, &v);
    // Each figure is composed off screen and copied in one go, so its erased state isn't seen on
    // the window.
    Pixmap scratch = XCreatePixmap(dpy, win, l.fig_w, l.fig_h, w->core.depth);
    for (int k = 1; k <= 7; ++k) {
        for (int i = 0; i < 4; ++i) {
            if (!changed[i]) continue;
            auto mask_of = [&](const char* s) {
                return qf::hidden_zero(s, i, q.military) ? 0 : qf::segment_mask(s[i], q.tails);
            };
            int was = mask_of(q.last), will = mask_of(chars);
            XFillRectangle(dpy, scratch, q.erase_gc, 0, 0, l.fig_w, l.fig_h);
            fill_segments(dpy, scratch, q.draw_gc, l.seg, was & will);
            // At k = 2 the arriving segments use stipple 2 and the departing ones stipple 6, its
            // exact inverse. FillStippled leaves unset pixels alone, so the erased ground shows
            // through.
            XSetStipple(dpy, gc, q.stipple[k]);
            fill_segments(dpy, scratch, gc, l.seg, will & ~was);
            XSetStipple(dpy, gc, q.stipple[8 - k]);
            fill_segments(dpy, scratch, gc, l.seg, was & ~will);
            XCopyArea(dpy, scratch, win, q.draw_gc, 0, 0, l.fig_w, l.fig_h, l.fig_x[i], l.fig_y);
        }
        XFlush(dpy);
        // Milliseconds become microseconds: at the default rate of 50 the seven steps sleep about
        // 350 ms, during which the widget handles no events. XFlush comes first, or the step would
        // sit in Xlib's buffer through the sleep. A negative rate counts as 0.
        usleep(static_cast<useconds_t>(q.fade_rate > 0 ? q.fade_rate : 0) * 1000);
    }
    XFreePixmap(dpy, scratch);
    XFreeGC(dpy, gc);
}

void draw_figures(QW w, const char* chars, bool animate) {
    QuenfoldPart& q = w->quenfold;
    const qf::Layout& l = q.lay;
    Display* dpy = XtDisplay(reinterpret_cast<Widget>(w));
    Window win = XtWindow(reinterpret_cast<Widget>(w));
    bool changed[4];
    for (int i = 0; i < 4; ++i) changed[i] = q.last[0] == '\0' || q.last[i] != chars[i];
    // Animation needs a known previous state: after do_layout or Redisplay has emptied last, the
    // figures are simply copied. Fade is asked first and wins if both flags are set.
    if (animate && q.last[0] != '\0') {
        if (q.fade)
            fade_figures(w, chars, changed);
        else if (q.scroll)
            scroll_figures(w, chars, changed);
    }
    // All four are copied whether changed or not, which also replaces the last scroll step and the
    // last, still stippled, fade step with the finished figures.
    for (int i = 0; i < 4; ++i) {
        // A hidden leading zero: the blank, 5 pixels right of the place.
        int x = l.fig_x[i] + (pixmap_of(w, chars, i) == q.blank ? 5 : 0);
        XCopyArea(dpy, pixmap_of(w, chars, i), win, q.draw_gc, 0, 0, l.fig_w, l.fig_h, x, l.fig_y);
    }
    if (!q.display_time && q.selected >= 0) draw_frame(w, q.selected, q.draw_gc);
    std::memcpy(q.last, chars, 5);
}

// Call this only with a date set: the pattern pointer is turned into a std::string, which can't be
// built from null. draw_clock checks date_shown first.
void draw_date(QW w, const qf::ClockTime& t) {
    QuenfoldPart& q = w->quenfold;
    Widget wd = reinterpret_cast<Widget>(w);
    Display* dpy = XtDisplay(wd);
    Window win = XtWindow(wd);
    int width = w->core.width, height = w->core.height;
    int strip = q.font->ascent + q.font->descent;
    XFillRectangle(dpy, win, q.erase_gc, 0, height - strip, width, strip);
    std::string text =
        q.display_time ? qf::format_date(q.date, t) : std::string("Push HERE to Set/Unset Alarm");
    int tw = XTextWidth(q.font, text.c_str(), static_cast<int>(text.size()));
    // A text 100 pixels wide in a 256-pixel window starts at 78. One too wide to centre starts at
    // 2, so it loses its end and not its beginning.
    int x = width > tw + 3 ? (width - tw) / 2 : 2;
    XDrawString(dpy, win, q.draw_gc, x, height - 5, text.c_str(), static_cast<int>(text.size()));
    if (q.alarm) XDrawString(dpy, win, q.draw_gc, 5, height - 5, "*", 1);
    q.last_yday = t.yday;
}

// The colon and the seconds are copied on each call, the figures only when their string differs
// from last, and the date only when the day has changed. A caller that has erased the window must
// therefore reset last and last_yday first.
void draw_clock(QW w, const qf::ClockTime& t, bool animate) {
    QuenfoldPart& q = w->quenfold;
    const qf::Layout& l = q.lay;
    Widget wd = reinterpret_cast<Widget>(w);
    Display* dpy = XtDisplay(wd);
    Window win = XtWindow(wd);
    // The alarm time is formatted in 24-hour form whatever the setting, so that 00 and 12 stay
    // distinct while it is edited.
    std::string chars = q.display_time ? qf::four_chars(t.hour, t.minute, q.military)
                                       : qf::four_chars(q.alarm_hour, q.alarm_minute, true);
    // The blank is as wide as a figure: only the colon's width of it is used.
    Pixmap colon = qf::colon_shown(q.seconds, t.second) ? q.colon : q.blank;
    XCopyArea(dpy, colon, win, q.draw_gc, 0, 0, l.colon_w, l.fig_h, l.colon_x, l.fig_y);
    if (chars != q.last) draw_figures(w, chars.c_str(), animate);
    if (q.seconds) {
        XCopyArea(dpy, q.small[t.second / 10 % 10], win, q.draw_gc, 0, 0, l.small_w, l.small_h,
                  l.small_x[0], l.fig_y);
        XCopyArea(dpy, q.small[t.second % 10], win, q.draw_gc, 0, 0, l.small_w, l.small_h,
                  l.small_x[1], l.fig_y);
    }
    if (date_shown(w) && t.yday != q.last_yday) draw_date(w, t);
}

// ---- ticks ----

void tick(XtPointer closure, XtIntervalId*);

void cancel_timer(QW w) {
    if (w->quenfold.timer) XtRemoveTimeOut(w->quenfold.timer);
    w->quenfold.timer = 0;
}

// Call this only when no timer is pending: the new id overwrites the old one, which could then no
// longer be cancelled. The delay is worked out from a clock reading each time, so the lateness of
// one tick isn't carried into the next.
void schedule(QW w, const Now& n) {
    const QuenfoldPart& q = w->quenfold;
    // Flashing inverts the clock once a second, so it needs second ticks even when no seconds are
    // shown.
    long ms = qf::next_tick_ms(n.t.second, n.ms, q.seconds || q.flashing);
    w->quenfold.timer = XtAppAddTimeOut(XtWidgetToApplicationContext(reinterpret_cast<Widget>(w)),
                                        static_cast<unsigned long>(ms), tick, w);
}

void set_boolean(QW w, const char* name, Boolean value) {
    Arg a;
    XtSetArg(a, (String)name, value);
    XtSetValues(reinterpret_cast<Widget>(w), &a, 1);
}

void chime(QW w, const qf::ClockTime& t) {
    QuenfoldPart& q = w->quenfold;
    long second = (t.hour * 60L + t.minute) * 60 + t.second;
    if (second == q.last_tick_second) return;
    // If the previous tick fell in minute 449 of the day and this one comes at 07:30:02, which is
    // minute 450, the minute still counts as new. With seconds off, a late tick therefore still
    // rings the half hour.
    bool new_minute = second / 60 != q.last_tick;
    q.last_tick = second / 60;
    q.last_tick_second = second;
    qf::ChimeSettings s;
    s.alarm = q.alarm;
    s.bell = q.bell;
    s.seconds = q.seconds;
    s.alarm_hour = q.alarm_hour;
    s.alarm_minute = q.alarm_minute;
    qf::Chime c = qf::chime(s, t.hour, t.minute, t.second, new_minute);
    Display* dpy = XtDisplay(reinterpret_cast<Widget>(w));
    for (int i = 0; i < c.bells; ++i) XBell(dpy, kVolume);
    if (c.flashing) {
        // Saved only at the first flash of a run, as later ones would see an inverted value. From
        // normal video, seconds 0 to 4 go on, off, on, off, on, and the tick after them restores
        // off.
        if (!q.flashing) q.flash_saved_rv = q.reverse_video;
        q.flashing = True;
        set_boolean(w, XtNreverseVideo, !q.reverse_video);
    } else if (q.flashing) {
        // Five inversions would leave the clock inverted: put back what it had.
        q.flashing = False;
        if (q.reverse_video != q.flash_saved_rv) set_boolean(w, XtNreverseVideo, q.flash_saved_rv);
    }
}

void tick(XtPointer closure, XtIntervalId*) {
    QW w = static_cast<QW>(closure);
    // The timeout has fired and Xt has dropped it, so the stale id is cleared before anything
    // below can pass it to cancel_timer.
    w->quenfold.timer = 0;
    Now n = now();
    draw_clock(w, n.t, true);
    chime(w, n.t);
    if (w->quenfold.timer == 0) schedule(w, n);
}

// ---- class methods ----

String copy_alarm_time(QW w, String text) {
    QuenfoldPart& q = w->quenfold;
    // The text and the parsed hour and minute must agree, so a bad string replaces all three with
    // midnight after a warning. The returned copy belongs to the widget.
    if (!qf::parse_alarm_time(text, &q.alarm_hour, &q.alarm_minute)) {
        XtAppWarning(XtWidgetToApplicationContext(reinterpret_cast<Widget>(w)), kBadAlarm);
        q.alarm_hour = q.alarm_minute = 0;
        return XtNewString("00:00");
    }
    return XtNewString(text);
}

// Empty text becomes null, so "no date" has one form in the record and Initialize can test the
// pointer alone.
String copy_date(String d) { return d && d[0] ? XtNewString(d) : nullptr; }

void Initialize(Widget, Widget neww, ArgList, Cardinal*) {
    QW w = qw(neww);
    QuenfoldPart& q = w->quenfold;
    q.alarm_time = copy_alarm_time(w, q.alarm_time);
    if (q.fade) q.scroll = False;
    q.date = copy_date(q.date);
    // With a date given, toggle-date switches between it and no date; without one, between no date
    // and the default pattern.
    q.alt_date = q.date ? nullptr : XtNewString(kAltDate);
    make_gcs(w);
    make_stipples(w);
    for (int i = 0; i < 10; ++i) q.figure[i] = q.small[i] = 0;
    q.blank = q.colon = 0;
    q.timer = 0;
    q.last[0] = '\0';
    q.last_yday = -1;
    q.selected = -1;
    q.saved_seconds = q.seconds;
    q.saved_military = q.military;
    q.flashing = q.flash_saved_rv = False;
    q.last_tick = q.last_tick_second = -1;
    q.lay = qf::layout(w->core.width, w->core.height, strip_height(w), q.seconds, q.military);
}

void Realize(Widget wd, XtValueMask* mask, XSetWindowAttributes* attrs) {
    *mask |= CWBitGravity;
    // A resize then discards the window's contents and exposes all of it. Otherwise shrinking
    // could bring no Expose event and leave figures of the old size.
    attrs->bit_gravity = ForgetGravity;
    XtCreateWindow(wd, InputOutput, CopyFromParent, *mask, attrs);
    do_layout(qw(wd));
}

void Resize(Widget wd) { do_layout(qw(wd)); }

void Redisplay(Widget wd, XEvent*, Region) {
    QW w = qw(wd);
    QuenfoldPart& q = w->quenfold;
    // The old timer must go because schedule below starts another, and the two would run side by
    // side. While the alarm is being set none is started, so the clock neither ticks nor rings.
    cancel_timer(w);
    // Painted with erase_gc because the window's own background doesn't follow reverse video.
    XFillRectangle(XtDisplay(wd), XtWindow(wd), q.erase_gc, 0, 0, w->core.width, w->core.height);
    q.last[0] = '\0';
    q.last_yday = -1;
    Now n = now();
    draw_clock(w, n.t, false);
    if (q.display_time) schedule(w, n);
}

void Destroy(Widget wd) {
    QW w = qw(wd);
    QuenfoldPart& q = w->quenfold;
    // A tick arriving after the record is gone would use freed memory.
    cancel_timer(w);
    free_gcs(w);
    free_pixmaps(w);
    for (int i = 1; i <= 7; ++i) XFreePixmap(XtDisplay(wd), q.stipple[i]);
    XtFree(q.alarm_time);
    XtFree(q.date);
    XtFree(q.alt_date);
}

// Xt passes the values before the change in current and the live widget in neww. Order matters:
// alarm setting forces military before that flag is compared, and the GCs are replaced before
// do_layout paints with them. A true return makes Xt clear a realized window, and the resulting
// Expose event leads to Redisplay.
Boolean SetValues(Widget current, Widget, Widget neww, ArgList, Cardinal*) {
    QuenfoldPart& c = qw(current)->quenfold;
    QW w = qw(neww);
    QuenfoldPart& q = w->quenfold;
    bool redisplay = false, relayout = false, gcs = false;
    if (q.display_time != c.display_time) {
        q.last[0] = '\0';
        if (!q.display_time) q.military = True;
        relayout = redisplay = true;
    }
    // Comparing pointers is enough, since an untouched resource still holds the address of the
    // private copy. The new text is copied before the old copy is freed.
    if (q.alarm_time != c.alarm_time) {
        q.alarm_time = copy_alarm_time(w, q.alarm_time);
        XtFree(c.alarm_time);
        redisplay = true;
    }
    if (q.foreground != c.foreground || w->core.background_pixel != qw(current)->core.background_pixel ||
        q.reverse_video != c.reverse_video || q.tails != c.tails || q.fade != c.fade ||
        q.military != c.military || q.font != c.font)
        gcs = relayout = redisplay = true;
    if (q.seconds != c.seconds) {
        // The pending tick was timed for the other interval; Redisplay starts one that fits.
        cancel_timer(w);
        relayout = redisplay = true;
    }
    if (q.date != c.date) {
        q.date = copy_date(q.date);
        XtFree(c.date);
        q.last_yday = -1;
        relayout = redisplay = true;
    }
    if (q.alarm != c.alarm) redisplay = true;
    if (gcs) {
        free_gcs(qw(current));
        make_gcs(w);
    }
    if (relayout) do_layout(w);
    return redisplay;
}

// ---- actions ----

void bell(Widget wd) { XBell(XtDisplay(wd), kVolume); }

void flip(Widget wd, const char* name, Boolean value) { set_boolean(qw(wd), name, !value); }

void ToggleBell(Widget wd, XEvent*, String*, Cardinal*) {
    flip(wd, XtNbell, qw(wd)->quenfold.bell);
    if (qw(wd)->quenfold.bell) bell(wd);
}

// SetValues doesn't compare scroll, so nothing is redrawn; the choice shows at the next change of
// a figure.
void ToggleScroll(Widget wd, XEvent*, String*, Cardinal*) {
    flip(wd, XtNscroll, qw(wd)->quenfold.scroll);
}

void ToggleFade(Widget wd, XEvent*, String*, Cardinal*) {
    flip(wd, XtNfade, qw(wd)->quenfold.fade);
    // Keeps the rule set in Initialize that fade excludes scroll. Turning fade off again doesn't
    // bring scroll back.
    if (qw(wd)->quenfold.fade) set_boolean(qw(wd), XtNscroll, False);
}

void ToggleReverse(Widget wd, XEvent*, String*, Cardinal*) {
    flip(wd, XtNreverseVideo, qw(wd)->quenfold.reverse_video);
}

void ToggleTails(Widget wd, XEvent*, String*, Cardinal*) {
    flip(wd, XtNtails, qw(wd)->quenfold.tails);
}

void ToggleAlarm(Widget wd, XEvent*, String*, Cardinal*) {
    flip(wd, XtNalarm, qw(wd)->quenfold.alarm);
}

void ToggleSeconds(Widget wd, XEvent*, String*, Cardinal*) {
    // Refused while the alarm is being set: switch_mode will restore the value it saved, and would
    // overwrite a change made in between.
    if (qw(wd)->quenfold.display_time)
        flip(wd, XtNseconds, qw(wd)->quenfold.seconds);
    else
        bell(wd);
}

void ToggleMilitary(Widget wd, XEvent*, String*, Cardinal*) {
    if (qw(wd)->quenfold.display_time)
        flip(wd, XtNmilitaryTime, qw(wd)->quenfold.military);
    else
        bell(wd);
}

void ToggleDate(Widget wd, XEvent*, String*, Cardinal*) {
    QW w = qw(wd);
    QuenfoldPart& q = w->quenfold;
    if (!q.display_time) return bell(wd);
    // Both are private copies; set values would copy again, so swap here.
    std::swap(q.date, q.alt_date);
    q.last_yday = -1;
    // Swapping a date in or out changes the strip and so the height of the figures. XClearArea
    // with zero sizes covers the whole window, and its last argument asks for the Expose event
    // that leads to Redisplay.
    do_layout(w);
    if (XtIsRealized(wd)) XClearArea(XtDisplay(wd), XtWindow(wd), 0, 0, 0, 0, True);
}

// Enters or leaves alarm setting. The three resources go into one XtSetValues call, so SetValues
// lays out once and sees no state in between. The user's settings are saved on entry, before they
// are overwritten.
void switch_mode(QW w) {
    QuenfoldPart& q = w->quenfold;
    Arg a[3];
    if (q.display_time) {
        q.saved_seconds = q.seconds;
        q.saved_military = q.military;
        q.selected = -1;
        cancel_timer(w);
        XtSetArg(a[0], XtNdisplayTime, False);
        XtSetArg(a[1], XtNseconds, False);
        XtSetArg(a[2], XtNmilitaryTime, True);
    } else {
        XtSetArg(a[0], XtNdisplayTime, True);
        XtSetArg(a[1], XtNseconds, q.saved_seconds);
        XtSetArg(a[2], XtNmilitaryTime, q.saved_military);
    }
    XtSetValues(reinterpret_cast<Widget>(w), a, 3);
}

// Button 3 switches the mode in either state; buttons 1 and 2 ring the bell unless the alarm is
// being set. The first press on a figure just frames it and a further press steps it: 07:30 with
// the second figure framed becomes 08:30 on button 1 and 06:30 on button 2.
void SetAlarm(Widget wd, XEvent* ev, String*, Cardinal*) {
    QW w = qw(wd);
    QuenfoldPart& q = w->quenfold;
    if (ev->type != ButtonPress) return;
    unsigned button = ev->xbutton.button;
    if (button == Button3) return switch_mode(w);
    if (q.display_time || (button != Button1 && button != Button2)) return bell(wd);
    if (q.lay.strip && ev->xbutton.y >= w->core.height - q.lay.strip)
        return flip(wd, XtNalarm, q.alarm);
    int i = qf::pressed_figure(q.lay, ev->xbutton.x);
    if (i < 0) return;
    if (i != q.selected) {
        if (q.selected >= 0) draw_frame(w, q.selected, q.erase_gc);
        draw_frame(w, i, q.draw_gc);
        q.selected = i;
        return;
    }
    int h = q.alarm_hour, m = q.alarm_minute;
    qf::step_alarm_figure(&h, &m, i, button == Button1 ? 1 : -1);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", h, m);
    Arg a;
    // The text lives on the stack, so it matters that SetValues makes its own copy before
    // XtSetValues returns.
    XtSetArg(a, XtNalarmTime, text);
    XtSetValues(wd, &a, 1);
}

XtActionsRec actions[] = {
    {(String) "toggle-bell", ToggleBell},
    {(String) "toggle-scroll", ToggleScroll},
    {(String) "toggle-fade", ToggleFade},
    {(String) "toggle-reverse-video", ToggleReverse},
    {(String) "toggle-seconds", ToggleSeconds},
    {(String) "toggle-military-time", ToggleMilitary},
    {(String) "toggle-date", ToggleDate},
    {(String) "toggle-tails", ToggleTails},
    {(String) "toggle-alarm", ToggleAlarm},
    {(String) "set-alarm", SetAlarm},
};

// The names must match those in the actions table. The button binding matches every button and
// leaves SetAlarm to tell them apart.
const char translations[] = "<Key>b: toggle-bell()\n"
                            "<Key>j: toggle-scroll()\n"
                            "<Key>f: toggle-fade()\n"
                            "<Key>r: toggle-reverse-video()\n"
                            "<Key>s: toggle-seconds()\n"
                            "<Key>m: toggle-military-time()\n"
                            "<Key>d: toggle-date()\n"
                            "<Key>t: toggle-tails()\n"
                            "<Key>a: toggle-alarm()\n"
                            "<BtnDown>: set-alarm()";

}  // namespace

// XtExposeCompressSeries merges a run of Expose events into one Redisplay call, which suits a
// method that repaints the whole window. The record can't be const because Xt writes to it when
// the class is initialized.
QuenfoldClassRec quenfoldClassRec = {
    {
        /* superclass */ reinterpret_cast<WidgetClass>(&widgetClassRec),
        /* class_name */ (String) "Quenfold",
        /* widget_size */ sizeof(QuenfoldRec),
        /* class_initialize */ nullptr,
        /* class_part_initialize */ nullptr,
        /* class_inited */ False,
        /* initialize */ Initialize,
        /* initialize_hook */ nullptr,
        /* realize */ Realize,
        /* actions */ actions,
        /* num_actions */ XtNumber(actions),
        /* resources */ resources,
        /* num_resources */ XtNumber(resources),
        /* xrm_class */ NULLQUARK,
        /* compress_motion */ True,
        /* compress_exposure */ XtExposeCompressSeries,
        /* compress_enterleave */ True,
        /* visible_interest */ False,
        /* destroy */ Destroy,
        /* resize */ Resize,
        /* expose */ Redisplay,
        /* set_values */ SetValues,
        /* set_values_hook */ nullptr,
        /* set_values_almost */ XtInheritSetValuesAlmost,
        /* get_values_hook */ nullptr,
        /* accept_focus */ nullptr,
        /* version */ XtVersion,
        /* callback_private */ nullptr,
        /* tm_table */ const_cast<String>(translations),
        /* query_geometry */ nullptr,
        /* display_accelerator */ XtInheritDisplayAccelerator,
        /* extension */ nullptr,
    },
    {0},
};

WidgetClass quenfoldWidgetClass = reinterpret_cast<WidgetClass>(&quenfoldClassRec);
