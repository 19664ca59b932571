// kelvagh: a Motif clock with an analog, a digital and a cat face.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "exit_signals.h"
#include "face.h"
#include "kelvagh.h"

#include "bitmaps/analog_icon.xbm"
#include "bitmaps/cat_body.xbm"
#include "bitmaps/cat_details.xbm"
#include "bitmaps/cat_icon.xbm"
#include "bitmaps/cat_tie.xbm"
#include "bitmaps/digital_icon.xbm"
#include "bitmaps/eye_background.xbm"

namespace {

// Filled by XtGetApplicationResources through the offsets in kResources, so a field's type must
// match the type and size given there. setup_face later overwrites padding, nTails and update with
// values fit for the face; for the cat, update then holds milliseconds, not seconds.
struct Settings {
    XFontStruct* font;
    Pixel foreground, background, highlight, hands, catColor, detailColor, tieColor;
    int nTails;
    int padding;
    String mode;
    int update;
    Boolean alarm, bell;
    String file;
    int period;
    Boolean chime, help;
};

#define OFF(f) XtOffsetOf(Settings, f)
// XtRString defaults go through Xt's converters, while XtRImmediate ones are the value itself
// carried in the pointer. A null file marks that none was given and sends alarm_path to the home
// directory.
XtResource kResources[] = {
    {(String) "font", (String) "Font", XtRFontStruct, sizeof(XFontStruct*), OFF(font), XtRString, (XtPointer) "fixed"},
    {(String) "foreground", (String) "Foreground", XtRPixel, sizeof(Pixel), OFF(foreground), XtRString, (XtPointer) "XtDefaultForeground"},
    {(String) "background", (String) "Background", XtRPixel, sizeof(Pixel), OFF(background), XtRString, (XtPointer) "XtDefaultBackground"},
    {(String) "highlight", (String) "HighlightColor", XtRPixel, sizeof(Pixel), OFF(highlight), XtRString, (XtPointer) "XtDefaultForeground"},
    {(String) "hands", (String) "Hands", XtRPixel, sizeof(Pixel), OFF(hands), XtRString, (XtPointer) "XtDefaultForeground"},
    {(String) "catColor", (String) "CatColor", XtRPixel, sizeof(Pixel), OFF(catColor), XtRString, (XtPointer) "XtDefaultForeground"},
    {(String) "detailColor", (String) "DetailColor", XtRPixel, sizeof(Pixel), OFF(detailColor), XtRString, (XtPointer) "XtDefaultBackground"},
    {(String) "tieColor", (String) "TieColor", XtRPixel, sizeof(Pixel), OFF(tieColor), XtRString, (XtPointer) "XtDefaultBackground"},
    {(String) "nTails", (String) "NTails", XtRInt, sizeof(int), OFF(nTails), XtRImmediate, (XtPointer) 16},
    {(String) "padding", (String) "Padding", XtRInt, sizeof(int), OFF(padding), XtRImmediate, (XtPointer) -1},
    {(String) "mode", (String) "Mode", XtRString, sizeof(String), OFF(mode), XtRString, (XtPointer) "analog"},
    {(String) "update", (String) "Update", XtRInt, sizeof(int), OFF(update), XtRImmediate, (XtPointer) 60},
    {(String) "alarm", (String) "Alarm", XtRBoolean, sizeof(Boolean), OFF(alarm), XtRImmediate, (XtPointer) False},
    {(String) "bell", (String) "Bell", XtRBoolean, sizeof(Boolean), OFF(bell), XtRImmediate, (XtPointer) False},
    {(String) "file", (String) "File", XtRString, sizeof(String), OFF(file), XtRImmediate, (XtPointer) nullptr},
    {(String) "period", (String) "Period", XtRInt, sizeof(int), OFF(period), XtRImmediate, (XtPointer) 60},
    {(String) "chime", (String) "Chime", XtRBoolean, sizeof(Boolean), OFF(chime), XtRImmediate, (XtPointer) False},
    {(String) "help", (String) "Help", XtRBoolean, sizeof(Boolean), OFF(help), XtRImmediate, (XtPointer) False},
};
#undef OFF

// Options without an argument store "on", which the Boolean converter reads as true. The leading
// asterisk binds loosely, so a font or colour set here also matches widgets below the shell.
XrmOptionDescRec kOptions[] = {
    {(char*) "-fn", (char*) "*font", XrmoptionSepArg, nullptr},
    {(char*) "-font", (char*) "*font", XrmoptionSepArg, nullptr},
    {(char*) "-fg", (char*) "*foreground", XrmoptionSepArg, nullptr},
    {(char*) "-foreground", (char*) "*foreground", XrmoptionSepArg, nullptr},
    {(char*) "-bg", (char*) "*background", XrmoptionSepArg, nullptr},
    {(char*) "-background", (char*) "*background", XrmoptionSepArg, nullptr},
    {(char*) "-hl", (char*) "*highlight", XrmoptionSepArg, nullptr},
    {(char*) "-highlight", (char*) "*highlight", XrmoptionSepArg, nullptr},
    {(char*) "-hd", (char*) "*hands", XrmoptionSepArg, nullptr},
    {(char*) "-hands", (char*) "*hands", XrmoptionSepArg, nullptr},
    {(char*) "-catcolor", (char*) "*catColor", XrmoptionSepArg, nullptr},
    {(char*) "-detailcolor", (char*) "*detailColor", XrmoptionSepArg, nullptr},
    {(char*) "-tiecolor", (char*) "*tieColor", XrmoptionSepArg, nullptr},
    {(char*) "-padding", (char*) "*padding", XrmoptionSepArg, nullptr},
    {(char*) "-ntails", (char*) "*nTails", XrmoptionSepArg, nullptr},
    {(char*) "-update", (char*) "*update", XrmoptionSepArg, nullptr},
    {(char*) "-alarm", (char*) "*alarm", XrmoptionNoArg, (XPointer) "on"},
    {(char*) "-bell", (char*) "*bell", XrmoptionNoArg, (XPointer) "on"},
    {(char*) "-file", (char*) "*file", XrmoptionSepArg, nullptr},
    {(char*) "-period", (char*) "*period", XrmoptionSepArg, nullptr},
    {(char*) "-chime", (char*) "*chime", XrmoptionNoArg, (XPointer) "on"},
    {(char*) "-mode", (char*) "*mode", XrmoptionSepArg, nullptr},
    {(char*) "-help", (char*) "*help", XrmoptionNoArg, (XPointer) "on"},
};

// Each line is itself a printf format that receives the program name, so a literal percent sign in
// one would have to be doubled.
const char* const kUsage[] = {
    "Usage: %s [toolkitoptions]\n",
    "       [-mode <analog, digital, cat>]\n",
    "       [-alarm]  [-bell]  [-chime]\n",
    "       [-file <alarm file>]  [-period <seconds>]\n",
    "       [-hl <color>]  [-hd <color>]\n",
    "       [-catcolor <color>]\n",
    "       [-detailcolor <color>]\n",
    "       [-tiecolor <color>]\n",
    "       [-padding <pixels>]\n",
    "       [-update <seconds>]\n",
    "       [-ntails <number]\n",
    "       [-help]\n\n",
};

// The whole state of the one clock. The Xt callbacks are registered with null client data and
// reach everything through the global k. The window and the GCs are usable only after main has
// realized the shell.
struct Clock {
    XtAppContext app = nullptr;
    Widget shell = nullptr, area = nullptr;
    Display* dpy = nullptr;
    Window win = 0;
    Settings s{};
    kv::Mode mode = kv::Mode::Analog;
    // While set, tick returns before it re-arms, so the timer chain stops until on_property or
    // on_structure starts it again.
    bool iconified = false;
    bool show_seconds = false;  // analog: second hand; digital: seconds in the text
    kv::Dial dial;
    kv::TextBox box;
    int text_x = 0, text_y = 0;
    GC face_gc = nullptr, erase_gc = nullptr, outline_gc = nullptr, fill_gc = nullptr;
    GC cat_gc = nullptr, tail_gc = nullptr, eye_gc = nullptr;
    // Frames 0 to nTails, one tail and one pair of eyes each, both indexed by swing.index;
    // build_cat fills them for the cat alone.
    std::vector<Pixmap> tails, eyes;
    kv::Swing swing;
    // Hands on the face now; `drawn` false after a redraw cleared them.
    kv::Points minute_pts, hour_pts, second_pts;
    bool drawn = false, second_drawn = false;
    int prev_minute = -1, prev_hour = -1;
    bool chimed = false;
    XtIntervalId timer = 0;
    Atom wm_state = None;
};
Clock k;

void tick(bool rearm);

void on_timeout(XtPointer, XtIntervalId*) {
    // Xt has already dropped a timeout that fired; clearing the id keeps tick from removing it a
    // second time.
    k.timer = 0;
    tick(true);
}

std::vector<XPoint> xpoints(const kv::Points& p) {
    std::vector<XPoint> out;
    for (const kv::Point& q : p) out.push_back({static_cast<short>(q.x), static_cast<short>(q.y)});
    return out;
}

// Erasing repeats the same requests in the background colour, so it needs the very points that
// were drawn. The outline is repeated as well as the fill because it covers edge pixels the fill
// leaves out. When the hand colour equals the background, only the outline is drawn.
void draw_hand(const kv::Points& p, bool erase) {
    if (p.empty()) return;
    std::vector<XPoint> x = xpoints(p);
    if (k.s.background != k.s.hands)
        XFillPolygon(k.dpy, k.win, erase ? k.erase_gc : k.fill_gc, x.data(), static_cast<int>(x.size()),
                     Convex, CoordModeOrigin);
    XDrawLines(k.dpy, k.win, erase ? k.erase_gc : k.outline_gc, x.data(), static_cast<int>(x.size()),
               CoordModeOrigin);
}

// Measures the text for the present moment, so show_seconds must be set first. In a proportional
// font the width depends on the characters shown. ascent and descent are those of the font, not of
// this string.
void measure_text() {
    std::string t = [] {
        time_t now = time(nullptr);
        std::tm lt;
        localtime_r(&now, &lt);
        return kv::digital_text(lt, k.show_seconds);
    }();
    int dir, asc, desc;
    XCharStruct all;
    XTextExtents(k.s.font, t.c_str(), static_cast<int>(t.size()), &dir, &asc, &desc, &all);
    k.box.text_width = all.width;
    k.box.ascent = asc;
    k.box.descent = desc;
    k.box.max_ascent = k.s.font->max_bounds.ascent;
}

void cat_frame() {
    // Both copies paint set bits in the GC's foreground and clear bits in its background, so a new
    // frame covers the old one without an erase. The tail strip starts at 211 and is 89 high,
    // which ends it at the window's bottom, 300.
    XCopyPlane(k.dpy, k.tails[k.swing.index], k.win, k.tail_gc, 0, 0, 150, 89, 0, 211, 1);
    XCopyPlane(k.dpy, k.eyes[k.swing.index], k.win, k.eye_gc, 0, 0, 54, 23, 49, 30, 1);
    // Advancing after the draw means that a tick caused by an expose also moves the cat one frame
    // on.
    kv::swing_step(k.swing, k.s.nTails);
}

// Brings the window up to the present time. rearm is true from the timer and when the window is
// mapped or restored, and false after an expose or resize, which leave the pending timer as it is.
// The minute and hour hands are redrawn only when the time shown has changed or drawn is false.
void tick(bool rearm) {
    if (k.iconified) return;
    time_t now = time(nullptr);
    std::tm lt;
    localtime_r(&now, &lt);
    if (rearm) {
        // At most one timer is pending; without this a restore during a pending timeout would run
        // two chains.
        if (k.timer) XtRemoveTimeOut(k.timer);
        k.timer = XtAppAddTimeOut(k.app, kv::tick_delay_ms(k.mode, k.s.update, lt.tm_sec), on_timeout,
                                  nullptr);
    }
    if (kv::flags().chime)
        for (int n = kv::chime_bells(k.chimed, lt.tm_min); n > 0; n--) XBell(k.dpy, 50);
    if (k.mode == kv::Mode::Digital) {
        std::string t = kv::digital_text(lt, k.show_seconds);
        // Image text paints its background too, so the old characters vanish without a clear.
        XDrawImageString(k.dpy, k.win, k.face_gc, k.text_x, k.text_y, t.c_str(), static_cast<int>(t.size()));
    } else {
        int hour = lt.tm_hour > 12 ? lt.tm_hour - 12 : lt.tm_hour;
        bool changed = hour != k.prev_hour || lt.tm_min != k.prev_minute;
        if (k.mode == kv::Mode::Analog) {
            // Old hands go before new ones are drawn, since they overlap near the centre and a
            // late erase would cut into a fresh hand. A second hand on the face is erased at each
            // tick, the other two only when the minute or hour changes.
            if (k.show_seconds && k.second_drawn) draw_hand(k.second_pts, true);
            if (changed && k.drawn) {
                draw_hand(k.minute_pts, true);
                draw_hand(k.hour_pts, true);
            }
        }
        if (!k.drawn || changed) {
            // The hands lie on a picture here, so a background-coloured erase would leave holes;
            // the whole cat is painted again instead. This call clears drawn, which is set again
            // below.
            if (k.mode == kv::Mode::Cat) kv::redraw_face();
            k.minute_pts = kv::hand_points(k.dial, k.dial.minute, k.dial.hand_w, kv::minute_fraction(lt.tm_min));
            k.hour_pts = kv::hand_points(k.dial, k.dial.hour, k.dial.hand_w, kv::hour_fraction(hour, lt.tm_min));
            draw_hand(k.minute_pts, false);
            draw_hand(k.hour_pts, false);
            k.drawn = true;
        }
        if (k.mode == kv::Mode::Cat) {
            cat_frame();
        } else if (k.show_seconds) {
            k.second_pts = kv::kite_points(k.dial, lt.tm_sec / 60.0);
            draw_hand(k.second_pts, false);
            k.second_drawn = true;
        }
        k.prev_hour = hour;
        k.prev_minute = lt.tm_min;
    }
    // For the cat this waits until the server has handled the frame, so fast ticks cannot pile up
    // requests.
    if (k.mode == kv::Mode::Cat)
        XSync(k.dpy, False);
    else
        XFlush(k.dpy);
}

void on_expose(Widget, XtPointer, XtPointer call) {
    auto* cb = static_cast<XmDrawingAreaCallbackStruct*>(call);
    // A nonzero count announces further Expose events of the same series; acting on the last one
    // repaints once.
    if (cb->event && cb->event->type == Expose && cb->event->xexpose.count != 0) return;
    if (k.mode == kv::Mode::Analog && k.drawn) {
        if (k.second_drawn) draw_hand(k.second_pts, true);
        draw_hand(k.minute_pts, true);
        draw_hand(k.hour_pts, true);
    }
    kv::redraw_face();
    tick(false);
}

void on_resize(Widget w, XtPointer, XtPointer) {
    if (!k.win) return;
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
    switch (k.mode) {
        case kv::Mode::Analog:
            // The new dial must be in place before redraw_face draws its ticks. Stored hand points
            // belong to the old size, and redraw_face clears the flags that would have them
            // erased.
            if (width != k.dial.width || height != k.dial.height) {
                k.dial = kv::analog_dial(width, height, k.s.padding);
                kv::redraw_face();
            }
            break;
        case kv::Mode::Digital: {
            measure_text();
            kv::Point o = kv::digital_origin(width, height, k.box);
            k.text_x = o.x;
            k.text_y = o.y;
            kv::redraw_face();
            break;
        }
        case kv::Mode::Cat:
            printf("HandleResize : shouldn't have been called with cat\n");
            fflush(stdout);
            break;
    }
    tick(false);
}

void on_input(Widget w, XtPointer, XtPointer call) {
    auto* cb = static_cast<XmDrawingAreaCallbackStruct*>(call);
    if (cb->event && cb->event->type == ButtonPress && cb->event->xbutton.button == Button1)
        kv::open_menu(w, cb->event);
}

// Only the window manager's state acts: other properties of the shell
// (desktop, frame extents) change under today's window managers too.
void on_property(Widget, XtPointer, XEvent* e, Boolean*) {
    if (e->type != PropertyNotify || e->xproperty.atom != k.wm_state || e->xproperty.state != PropertyNewValue)
        return;
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(k.dpy, XtWindow(k.shell), k.wm_state, 0, 1, False, AnyPropertyType, &type,
                           &format, &n, &after, &data) != Success)
        return;
    // Format 32 data arrives as an array of C longs, even where a long has 64 bits. An absent or
    // odd property yields 0, which matches neither state below, so nothing changes.
    long state = format == 32 && n >= 1 ? reinterpret_cast<long*>(data)[0] : 0;
    if (data) XFree(data);
    // Acts only on a real change back, so a repeated NormalState does not tick again. Going iconic
    // just sets the flag: the pending timer fires once more and tick ends the chain.
    if (state == NormalState && k.iconified) {
        k.iconified = false;
        tick(true);
    } else if (state == IconicState) {
        k.iconified = true;
    }
}

// Starts the timer chain at the shell's first MapNotify; main itself never calls tick. The handler
// then trades itself for on_property, which follows iconifying and restoring.
void on_structure(Widget w, XtPointer, XEvent* e, Boolean*) {
    if (e->type != MapNotify) return;
    k.iconified = false;
    XtRemoveEventHandler(w, StructureNotifyMask, False, on_structure, nullptr);
    XtAddEventHandler(w, PropertyChangeMask, False, on_property, nullptr);
    XSync(k.dpy, False);
    tick(true);
}

// XParseGeometry leaves absent parts untouched, so the zeros stay and the has_ flags tell what was
// given. The signs are kept apart because "+0" and "-0" both yield 0.
kv::GeomSpec parse_geometry(const char* g) {
    kv::GeomSpec s;
    unsigned w = 0, h = 0;
    int m = XParseGeometry(g, &s.x, &s.y, &w, &h);
    s.w = static_cast<int>(w);
    s.h = static_cast<int>(h);
    s.has_w = m & WidthValue;
    s.has_h = m & HeightValue;
    s.has_x = m & XValue;
    s.has_y = m & YValue;
    s.x_neg = m & XNegative;
    s.y_neg = m & YNegative;
    return s;
}

// Runs before the shell is realized, and for the digital face after measure_text, whose box sets
// the natural size. The completed geometry goes back to the shell, with a missing size filled in
// and a given position kept.
kv::Placed place_shell() {
    String g = nullptr;
    XtVaGetValues(k.shell, XtNgeometry, &g, nullptr);
    kv::GeomSpec spec = g ? parse_geometry(g) : kv::GeomSpec{};
    kv::Placed p;
    if (k.mode == kv::Mode::Analog) p = kv::analog_geometry(g != nullptr, spec);
    if (k.mode == kv::Mode::Cat) p = kv::cat_geometry(g != nullptr, spec);
    if (k.mode == kv::Mode::Digital) p = kv::digital_geometry(g != nullptr, spec, k.box);
    static std::string kept;  // the shell keeps the pointer
    kept = p.geometry;
    XtVaSetValues(k.shell, XtNgeometry, kept.c_str(), nullptr);
    sscanf(p.geometry.c_str(), "%dx%d", &p.width, &p.height);
    // Equal minimum and maximum sizes pin the window to the 150 by 300 bitmaps.
    if (k.mode == kv::Mode::Cat)
        XtVaSetValues(k.shell, XtNwidth, 150, XtNminWidth, 150, XtNmaxWidth, 150, XtNheight, 300,
                      XtNminHeight, 300, XtNmaxHeight, 300, nullptr);
    return p;
}

GC make_gc(Pixel fg, Pixel bg, bool font) {
    XGCValues v;
    v.foreground = fg;
    v.background = bg;
    v.line_width = 0;
    v.graphics_exposures = False;
    unsigned long mask = GCForeground | GCBackground | GCLineWidth | GCGraphicsExposures;
    if (font) {
        v.font = k.s.font->fid;
        mask |= GCFont;
    }
    return XCreateGC(k.dpy, k.win, mask, &v);
}

// The wide round strokes matter for drawing the tail bitmaps; tail_gc and eye_gc serve plane
// copies, where the stroke settings play no part. With graphics_exposures off those copies send no
// NoExpose events back.
GC stroke_gc(Drawable d, unsigned long fg, unsigned long bg) {
    XGCValues v;
    v.function = GXcopy;
    v.plane_mask = AllPlanes;
    v.foreground = fg;
    v.background = bg;
    v.line_width = 15;
    v.cap_style = CapRound;
    v.join_style = JoinRound;
    v.graphics_exposures = False;
    return XCreateGC(k.dpy, d,
                     GCFunction | GCPlaneMask | GCForeground | GCBackground | GCLineWidth | GCCapStyle |
                         GCJoinStyle | GCGraphicsExposures,
                     &v);
}

Pixmap bitmap(const unsigned char* bits, int w, int h) {
    return XCreateBitmapFromData(k.dpy, k.win, reinterpret_cast<const char*>(bits), w, h);
}

// Paints the cat once into a pixmap and draws each animation frame in advance, so moving tail and
// eyes takes only copies. The body layer goes first because its opaque stipple fills the whole
// picture; the other two touch only their set bits.
void build_cat() {
    int depth = DefaultDepthOfScreen(XtScreen(k.shell));
    Pixmap pic = XCreatePixmap(k.dpy, k.win, 150, 300, depth);
    struct Layer {
        const unsigned char* bits;
        Pixel colour;
        int fill;
    } layers[] = {{cat_body_bits, k.s.catColor, FillOpaqueStippled},
                  {cat_details_bits, k.s.detailColor, FillStippled},
                  {cat_tie_bits, k.s.tieColor, FillStippled}};
    GC gc = XCreateGC(k.dpy, pic, 0, nullptr);
    XSetBackground(k.dpy, gc, k.s.background);
    for (const Layer& l : layers) {
        Pixmap st = bitmap(l.bits, 150, 300);
        XSetForeground(k.dpy, gc, l.colour);
        XSetStipple(k.dpy, gc, st);
        XSetFillStyle(k.dpy, gc, l.fill);
        XFillRectangle(k.dpy, pic, gc, 0, 0, 150, 300);
        XFreePixmap(k.dpy, st);
    }
    // With the picture as tile, one rectangle fill at the origin puts back the entire cat;
    // redraw_face relies on that.
    XSetTile(k.dpy, gc, pic);
    XSetFillStyle(k.dpy, gc, FillTiled);
    k.cat_gc = gc;
    k.tail_gc = stroke_gc(k.win, k.s.catColor, k.s.background);
    k.eye_gc = stroke_gc(k.win, k.s.catColor, k.s.detailColor);

    // A GC fits drawables of one depth, so this 1-bit pixmap exists just to create one for the
    // bitmaps; the GC outlives it.
    Pixmap one = XCreatePixmap(k.dpy, k.win, 1, 1, 1);
    GC bit = stroke_gc(one, 1, 0);
    XFreePixmap(k.dpy, one);
    // The bound is inclusive because swing.index runs from 0 to nTails: 16 tails make 17 frames.
    for (int i = 0; i <= k.s.nTails; i++) {
        Pixmap t = XCreatePixmap(k.dpy, k.win, 150, 89, 1);
        // A new pixmap has undefined contents, so it is zeroed first. The foreground then stays 1
        // for the tail and both eyes.
        XSetForeground(k.dpy, bit, 0);
        XFillRectangle(k.dpy, t, bit, 0, 0, 150, 89);
        XSetForeground(k.dpy, bit, 1);
        std::vector<XPoint> p = xpoints(kv::tail_frame(i, k.s.nTails));
        XDrawLines(k.dpy, t, bit, p.data(), static_cast<int>(p.size()), CoordModeOrigin);
        k.tails.push_back(t);

        Pixmap e = bitmap(eye_background_bits, 54, 23);
        std::vector<XPoint> q = xpoints(kv::eye_frame(i, k.s.nTails));
        XFillPolygon(k.dpy, e, bit, q.data(), static_cast<int>(q.size()), Complex, CoordModeOrigin);
        for (XPoint& pt : q) pt.x = static_cast<short>(pt.x + 31);
        XFillPolygon(k.dpy, e, bit, q.data(), static_cast<int>(q.size()), Complex, CoordModeOrigin);
        k.eyes.push_back(e);
    }
    XFreeGC(k.dpy, bit);
}

// A file given by the user is taken as it stands. Otherwise HOME comes first, then the password
// database; if neither is found, the path becomes "/.Xclock".
std::string alarm_path() {
    if (k.s.file) return k.s.file;
    const char* home = getenv("HOME");
    if (!home) {
        struct passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : "";
    }
    return std::string(home) + "/.Xclock";
}

void set_icon() {
    const unsigned char* bits = k.mode == kv::Mode::Cat       ? cat_icon_bits
                                : k.mode == kv::Mode::Digital ? digital_icon_bits
                                                              : analog_icon_bits;
    Pixmap icon = XCreateBitmapFromData(k.dpy, DefaultRootWindow(k.dpy), reinterpret_cast<const char*>(bits), 51, 51);
    XtVaSetValues(k.shell, XtNiconPixmap, icon, nullptr);
}

void load_font() {
    if (!k.s.font) k.s.font = XLoadQueryFont(k.dpy, "fixed");
    if (!k.s.font) {
        fprintf(stderr, "kelvagh : Unable to load default font %s. Please re-run with another font\n", "fixed");
        exit(255);
    }
}

// Turns the raw settings into usable ones, so it must precede place_shell and build_cat. With the
// default update of 60 neither face shows seconds; at 45 the digital one does and the analog one
// does not.
void setup_face() {
    k.s.padding = kv::face_padding(k.mode, k.s.padding);
    switch (k.mode) {
        case kv::Mode::Analog:
            k.s.update = kv::sane_update(k.s.update);
            k.show_seconds = k.s.update <= 30;
            break;
        case kv::Mode::Digital:
            k.s.update = kv::sane_update(k.s.update);
            k.show_seconds = k.s.update <= 59;
            k.box.padding = k.s.padding;
            measure_text();
            break;
        case kv::Mode::Cat:
            k.s.nTails = kv::clamp_ntails(k.s.nTails);
            k.s.update = kv::cat_interval(k.s.nTails);
            k.show_seconds = false;
            break;
    }
}

}  // namespace

// Paints only the parts that stay put and marks the hands as gone, so nothing tries to erase them.
// Hands, digits and tail come back with the next tick, which on_expose and on_resize call right
// after.
void kv::redraw_face() {
    k.drawn = k.second_drawn = false;
    switch (k.mode) {
        case kv::Mode::Analog: {
            XClearWindow(k.dpy, k.win);
            kv::Points t = kv::dial_ticks(k.dial);
            std::vector<XSegment> seg;
            for (size_t i = 0; i + 1 < t.size(); i += 2)
                seg.push_back({static_cast<short>(t[i].x), static_cast<short>(t[i].y),
                               static_cast<short>(t[i + 1].x), static_cast<short>(t[i + 1].y)});
            XDrawSegments(k.dpy, k.win, k.face_gc, seg.data(), static_cast<int>(seg.size()));
            break;
        }
        case kv::Mode::Digital:
            XClearWindow(k.dpy, k.win);
            break;
        case kv::Mode::Cat:
            XFillRectangle(k.dpy, k.win, k.cat_gc, 0, 0, 150, 300);
            break;
    }
    kv::draw_indicator();
}

int main(int argc, char** argv) {
    static char name[] = "kelvagh";
    // Xt can take the instance name for resource lookup from argv[0]; fixing it keeps the lookup
    // the same under another file name.
    if (argc > 0) argv[0] = name;
    mc::catch_exit_signals();
    k.shell = XtOpenApplication(&k.app, "Kelvagh", kOptions, XtNumber(kOptions), &argc, argv, nullptr,
                                applicationShellWidgetClass, nullptr, 0);
    k.dpy = XtDisplay(k.shell);
    XtGetApplicationResources(k.shell, &k.s, kResources, XtNumber(kResources), nullptr, 0);
    if (k.s.help) {
        for (const char* line : kUsage) printf(line, "kelvagh");
        return 0;
    }
    Boolean iconic = False;
    XtVaGetValues(k.shell, XtNiconic, &iconic, nullptr);
    k.iconified = iconic;
    k.mode = kv::mode_of(k.s.mode ? k.s.mode : "analog");
    set_icon();
    load_font();
    XmFontList fl = XmFontListCreate(k.s.font, const_cast<char*>("ISO8859-1"));
    if (!fl) {
        fprintf(stderr, "kelvagh : Unable to create font list -- exiting\n");
        return 255;
    }
    setup_face();
    kv::Placed placed = place_shell();
    k.text_x = placed.text_x;
    k.text_y = placed.text_y;

    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, k.shell, nullptr);
    k.area = XtVaCreateManagedWidget(
        "drawingArea", xmDrawingAreaWidgetClass, form, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
        XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNforeground,
        k.s.foreground, XmNbackground, k.s.background, XmNwidth, placed.width, XmNheight, placed.height,
        XmNmarginWidth, 0, XmNmarginHeight, 0, nullptr);
    // Windows exist from here on; the cursor and the GCs below need k.win.
    XtRealizeWidget(k.shell);
    k.wm_state = XInternAtom(k.dpy, "WM_STATE", False);
    XtAddEventHandler(k.shell, StructureNotifyMask, False, on_structure, nullptr);
    k.win = XtWindow(k.area);
    XDefineCursor(k.dpy, k.win, XCreateFontCursor(k.dpy, XC_top_left_arrow));

    if (k.mode == kv::Mode::Cat)
        k.dial = kv::cat_dial(k.s.padding);
    else
        k.dial = kv::analog_dial(placed.width, placed.height, k.s.padding);
    k.face_gc = make_gc(k.s.foreground, k.s.background, true);
    k.erase_gc = make_gc(k.s.background, k.s.background, false);
    k.outline_gc = make_gc(k.s.highlight, k.s.background, false);
    k.fill_gc = make_gc(k.s.hands, k.s.background, false);

    // From here on these flags count for the alarms and the chime: the menu switches them, and
    // tick reads chime from them, not from k.s.
    kv::Flags& f = kv::flags();
    f.alarm = k.s.alarm;
    f.bell = k.s.bell;
    f.chime = k.s.chime;
    f.period = k.s.period;
    f.path = alarm_path();
    kv::AlarmDisplay d;
    d.dpy = k.dpy;
    d.win = k.win;
    d.width = placed.width;
    d.font = k.s.font;
    d.font_list = fl;
    d.face_gc = k.face_gc;
    d.foreground = k.s.foreground;
    d.background = k.s.background;
    kv::prepare_alarm_display(k.app, d);
    kv::arm_alarms(f.alarm ? f.path : std::string());
    kv::set_bell_period(f.bell ? f.period : 0);
    if (k.mode == kv::Mode::Cat) build_cat();

    // Added last, so that the first expose finds the GCs, the dial and the cat's frames ready.
    XtAddCallback(k.area, XmNexposeCallback, on_expose, nullptr);
    XtAddCallback(k.area, XmNresizeCallback, on_resize, nullptr);
    XtAddCallback(k.area, XmNinputCallback, on_input, nullptr);
    XtAppMainLoop(k.app);
    return 0;
}
