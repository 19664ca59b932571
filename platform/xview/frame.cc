/*
 * Builds frames, canvases and icons on Xt and Motif widgets and turns X events into the toolkit's
 * own. A frame is a shell holding a bulletin board, which in turn holds the canvases; a canvas has
 * a separate paint object that receives its events. Handlers on the widgets translate what arrives
 * and pass it to the functions callers have registered. Frames are realized when created but stay
 * unmapped until shown, and sizes of the various kinds go through common helpers.
 */
#include <X11/Shell.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <Xm/BulletinB.h>
#include <Xm/DrawingA.h>
#include <Xm/Protocols.h>
#include <Xm/Xm.h>

#include <algorithm>

#include "impl.h"

void run_interposers(XvObject* obj, const XvEvent& ev) {
    // A copy: an interposer may add another.
    std::vector<Notify_event_func> chain = obj->interposers;
    for (auto& f : chain) f(obj, ev);
}

// Functions run in the order they were added, and one added while an event is being handled runs
// from the next event on.
void notify_interpose_event_func(Xv_object obj, Notify_event_func func) {
    obj->interposers.push_back(std::move(func));
}

void notify_interpose_destroy_func(Xv_object obj, Notify_destroy_func func) {
    // Added at the front, so the newest destroy function runs first.
    obj->destroyers.insert(obj->destroyers.begin(), std::move(func));
}

namespace {

// With checking, each function is asked first and any one can stop the destruction before cleanup
// has begun. Without it the frame goes unconditionally. The object outlives its widgets, marked as
// destroyed, so later show and size queries on it can still answer.
void destroy_frame(XvObject* f, bool checking) {
    if (f->destroyed) return;
    // A copy, because a destroy function may register another while the chain runs.
    std::vector<Notify_destroy_func> chain = f->destroyers;
    if (checking)
        for (auto& d : chain)
            if (!d(f, DESTROY_CHECKING)) return;
    for (auto& d : chain) d(f, DESTROY_CLEANUP);
    f->destroyed = true;
    Widget shell = f->widget;
    f->widget = nullptr;
    // The first shell is the application's toplevel widget, which the rest of the program still
    // refers to, so it only loses its windows.
    if (shell == xv().toplevel)
        XtUnrealizeWidget(shell);
    else
        XtDestroyWidget(shell);
}

void wm_delete(Widget, XtPointer closure, XtPointer) {
    destroy_frame(static_cast<XvObject*>(closure), true);
}

// Returns the state number, or -1 if the property is missing or has another form.
long wm_state(Display* dpy, Window w) {
    Atom a = XInternAtom(dpy, "WM_STATE", False), type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    long state = -1;
    if (XGetWindowProperty(dpy, w, a, 0, 2, False, a, &type, &format, &n, &after, &data) ==
            Success &&
        data && n >= 1 && format == 32)
        state = reinterpret_cast<long*>(data)[0];
    if (data) XFree(data);
    return state;
}

// Open and close follow the window manager's WM_STATE of the shell.
void shell_event(Widget w, XtPointer closure, XEvent* e, Boolean*) {
    XvObject* f = static_cast<XvObject*>(closure);
    if (e->type == PropertyNotify &&
        e->xproperty.atom == XInternAtom(XtDisplay(w), "WM_STATE", False)) {
        long st = wm_state(XtDisplay(w), XtWindow(w));
        // The flag makes a repeated notice of the same state harmless: interposers hear one event
        // for each real change. A withdrawn window has neither state and changes nothing.
        if (st == IconicState && !f->iconic) {
            f->iconic = true;
            run_interposers(f, {XV_EV_CLOSE});
        } else if (st == NormalState && f->iconic) {
            f->iconic = false;
            run_interposers(f, {XV_EV_OPEN});
        }
    } else if (e->type == KeyPress && f->props) {
        // Index 0 looks up the key without its modifiers, so Shift or Control does not matter.
        if (XLookupKeysym(&e->xkey, 0) == XK_L3) f->props(f);
    }
}

void paint_event(Widget w, XtPointer closure, XEvent* e, Boolean*) {
    XvObject* paint = static_cast<XvObject*>(closure);
    XvObject* canvas = paint->parent;
    // One exposure may come as several rectangles; count is 0 on the last, so a burst gives a
    // single repaint.
    if (e->type == Expose && e->xexpose.count == 0) {
        run_interposers(paint, {XV_EV_REPAINT});
    } else if (e->type == ConfigureNotify) {
        Dimension cw, ch;
        XtVaGetValues(w, XmNwidth, &cw, XmNheight, &ch, nullptr);
        // ConfigureNotify also comes for changes that leave the size alone, and those must not
        // look like a resize.
        if (cw == canvas->last_w && ch == canvas->last_h) return;
        canvas->last_w = cw;
        canvas->last_h = ch;
        // The resize procedure runs before the interposers, which can then rely on what it has set
        // up.
        if (canvas->resize) canvas->resize(canvas, cw, ch);
        run_interposers(paint, {XV_EV_RESIZE});
    } else if (e->type == ButtonPress && e->xbutton.button == Button3) {
        XvEvent ev{XV_EV_MENU};
        // Root coordinates, so a menu can be placed on the screen without knowing where the canvas
        // is.
        ev.x = e->xbutton.x_root;
        ev.y = e->xbutton.y_root;
        run_interposers(paint, ev);
    }
}

XtEventDispatchProc default_expose = nullptr;

// Icon windows have no widget: their exposures come here first.
Boolean dispatch_expose(XEvent* e) {
    auto icon = xv().icons.find(e->xany.window);
    // Windows that are not icons go on to the dispatcher that was there before, or widgets would
    // no longer be repainted.
    if (icon == xv().icons.end()) return default_expose(e);
    if (e->xexpose.count == 0) {
        XvObject* ic = icon->second;
        // The image is drawn first, so interposers paint on top of it.
        if (ic->image) xv_rop(ic, 0, 0, 64, 64, PIX_SRC, ic->image, 0, 0);
        run_interposers(ic, {XV_EV_REPAINT});
    }
    return True;
}

Widget make_shell(int screen, int x, int y) {
    XvGlobal& g = xv();
    // The application's toplevel serves as the first shell on the default screen, once. Later
    // frames, and those on other screens, get a shell of their own.
    if (!g.toplevel_used && screen == DefaultScreen(g.dpy)) {
        g.toplevel_used = true;
        XtVaSetValues(g.toplevel, XtNmappedWhenManaged, False, XtNallowShellResize, True,
                      nullptr);
        return g.toplevel;
    }
    return XtVaAppCreateShell(nullptr, "XView", topLevelShellWidgetClass, g.dpy, XtNscreen,
                              ScreenOfDisplay(g.dpy, screen), XtNx, x, XtNy, y,
                              XtNmappedWhenManaged, False, XtNallowShellResize, True, nullptr);
}

}  // namespace

// Skips the checking round, so destroy functions cannot refuse here. Objects other than frames are
// left alone.
void xv_destroy(Xv_object obj) {
    if (obj && obj->kind == Kind::Frame) destroy_frame(obj, false);
}

Frame xv_frame_create(FrameKind kind, Xv_Window owner, int x, int y) {
    XvGlobal& g = xv();
    XvObject* f = xv_new(Kind::Frame, owner);
    f->frame_kind = kind;
    if (!owner) f->screen = DefaultScreen(g.dpy);
    // Must be worked out before make_shell, which marks the toplevel as used.
    bool first_base = kind == FRAME_BASE && !g.toplevel_used;
    f->widget = make_shell(f->screen, x, y);
    int w = 1, h = 1;
    // The size from the command line applies to the first base frame only; others start at 1 by 1
    // and grow with their contents.
    if (first_base && g.size_w > 0 && g.size_h > 0) {
        w = g.size_w;
        h = g.size_h;
    }
    f->area = XtVaCreateManagedWidget("frame", xmBulletinBoardWidgetClass, f->widget,
                                      XmNmarginWidth, 0, XmNmarginHeight, 0, XmNresizePolicy,
                                      XmRESIZE_GROW, XmNwidth, w, XmNheight, h, XmNshadowThickness,
                                      0, nullptr);
    // Motif would otherwise act on the close button by itself; this leaves the decision to
    // wm_delete and the frame's destroy functions.
    XtVaSetValues(f->widget, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    XmAddWMProtocolCallback(f->widget, XmInternAtom(g.dpy, (char*)"WM_DELETE_WINDOW", False),
                            wm_delete, f);
    XtAddEventHandler(f->widget, PropertyChangeMask, False, shell_event, f);
    XtAddEventHandler(f->area, KeyPressMask, False, shell_event, f);
    // Installed once. A second call would return dispatch_expose itself as the previous
    // dispatcher, and it would then call itself without end.
    if (!default_expose) default_expose = XtSetEventDispatcher(g.dpy, Expose, dispatch_expose);
    // Gives the shell a window at once, which showing and property queries need, while
    // mappedWhenManaged being off keeps it off the screen.
    XtRealizeWidget(f->widget);
    return f;
}

void frame_set_label(Frame f, const std::string& label) {
    f->label = label;
    XtVaSetValues(f->widget, XtNtitle, label.c_str(), nullptr);
}
std::string frame_get_label(Frame f) { return f->label; }

void frame_set_icon(Frame f, Icon icon) {
    XtVaSetValues(f->widget, XtNiconWindow, icon->window, nullptr);
}

void frame_set_props_proc(Frame f, std::function<void(Frame)> proc) { f->props = std::move(proc); }
bool frame_closed(Frame f) { return f->iconic; }
void frame_set_pinned(Frame f, bool pinned) { f->pinned = pinned; }
bool frame_pinned(Frame f) { return f->pinned; }

void frame_set_rows_columns(Frame f, int rows, int columns, Xv_Font font) {
    XFontStruct* fs = xv_font_info(font);
    // Without font information a cell counts as 8 by 13 pixels, so 24 rows of 80 columns give 640
    // by 312.
    int cw = fs ? fs->max_bounds.width : 8, ch = fs ? fs->ascent + fs->descent : 13;
    xv_set_size(f, columns * cw, rows * ch);
}

// ---- any window object ----------------------------------------------------

static Widget geometry_widget(Xv_object o) {
    if (o->kind == Kind::Textsw) return XtParent(o->text);
    return o->widget;
}

void xv_set_show(Xv_object o, bool show) {
    Widget w = geometry_widget(o);
    if (o->kind != Kind::Frame) {
        if (show)
            XtManageChild(w);
        else
            XtUnmanageChild(w);
        return;
    }
    if (o->destroyed) return;
    if (show) {
        XtMapWidget(w);
    } else {
        // Withdrawing also tells the window manager, which a plain unmap would not do for a window
        // that is already iconified.
        XWithdrawWindow(XtDisplay(w), XtWindow(w), o->screen);
    }
    XFlush(XtDisplay(w));
}

bool xv_get_show(Xv_object o) {
    if (o->kind != Kind::Frame) return XtIsManaged(geometry_widget(o));
    if (o->destroyed) return false;
    XWindowAttributes a;
    // A window that is mapped inside an unmapped ancestor still counts as shown; an iconified
    // frame, whose window is unmapped, does not.
    return XGetWindowAttributes(XtDisplay(o->widget), XtWindow(o->widget), &a) &&
           a.map_state != IsUnmapped;
}

void win_front(Xv_object o) {
    Widget w = o->kind == Kind::Frame ? o->widget : geometry_widget(o);
    if (w && XtIsRealized(w)) XRaiseWindow(XtDisplay(w), XtWindow(w));
}

void xv_set_xy(Xv_object o, int x, int y) {
    XtVaSetValues(geometry_widget(o), XtNx, x, XtNy, y, nullptr);
}

void xv_set_size(Xv_object o, int w, int h) {
    // X has no windows of zero width or height, so the smallest size is 1 by 1.
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (o->kind == Kind::Frame) {
        // The bulletin board and the shell around it are both set, so the contents keep the
        // frame's size.
        XtVaSetValues(o->area, XtNwidth, w, XtNheight, h, nullptr);
        XtVaSetValues(o->widget, XtNwidth, w, XtNheight, h, nullptr);
    } else {
        XtVaSetValues(geometry_widget(o), XtNwidth, w, XtNheight, h, nullptr);
    }
}

// Names are compared by address, so callers have to pass the XtN constants themselves. Roots,
// icons and images have no widget to ask and answer from known sizes, with 0 for a position. A
// destroyed frame gives 0 as well.
static int get_dim(Xv_object o, const char* which) {
    if (o->kind == Kind::Root) {
        Screen* s = ScreenOfDisplay(xv().dpy, o->screen);
        return which == XtNwidth ? WidthOfScreen(s) : which == XtNheight ? HeightOfScreen(s) : 0;
    }
    if (o->kind == Kind::Icon) return which == XtNwidth || which == XtNheight ? 64 : 0;
    if (o->kind == Kind::Image) return which == XtNwidth ? o->width : which == XtNheight ? o->height : 0;
    Widget w = o->kind == Kind::Frame ? o->widget : geometry_widget(o);
    if (!w) return 0;
    if (which == XtNx || which == XtNy) {
        // Positions are signed and sizes unsigned, and Xt writes straight into the variable, so
        // its type has to match the resource.
        Position p = 0;
        XtVaGetValues(w, which, &p, nullptr);
        return p;
    }
    Dimension d = 0;
    XtVaGetValues(w, which, &d, nullptr);
    return d;
}

int xv_get_x(Xv_object o) { return get_dim(o, XtNx); }
int xv_get_y(Xv_object o) { return get_dim(o, XtNy); }
int xv_get_width(Xv_object o) { return get_dim(o, XtNwidth); }
int xv_get_height(Xv_object o) { return get_dim(o, XtNheight); }

void win_below(Xv_object o, Xv_object other) {
    Dimension bw = 0;
    XtVaGetValues(geometry_widget(other), XtNborderWidth, &bw, nullptr);
    // A height leaves out the border, which lies on both sides: with y 10, height 20 and border 1
    // the next object starts at 10 + 20 + 2 = 32.
    XtVaSetValues(geometry_widget(o), XtNy, xv_get_y(other) + xv_get_height(other) + 2 * bw,
                  nullptr);
}

// The extent of a composite's managed children.
static void children_extent(Widget parent, int* w, int* h) {
    WidgetList kids = nullptr;
    Cardinal n = 0;
    XtVaGetValues(parent, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
    *w = *h = 1;
    for (Cardinal i = 0; i < n; i++) {
        if (!XtIsManaged(kids[i])) continue;
        Position x, y;
        Dimension cw, ch, bw;
        XtVaGetValues(kids[i], XtNx, &x, XtNy, &y, XtNwidth, &cw, XtNheight, &ch, XtNborderWidth,
                      &bw, nullptr);
        *w = std::max(*w, x + cw + 2 * bw);
        *h = std::max(*h, y + ch + 2 * bw);
    }
}

static void fit(Xv_object o, bool width, bool height) {
    Widget holder = o->kind == Kind::Frame ? o->area : o->widget;
    int w, h;
    children_extent(holder, &w, &h);
    // The side that is not being fitted keeps its present size.
    if (!width) w = xv_get_width(o);
    if (!height) h = xv_get_height(o);
    xv_set_size(o, w, h);
}

void window_fit(Xv_object o) { fit(o, true, true); }
void window_fit_height(Xv_object o) { fit(o, false, true); }
void window_fit_width(Xv_object o) { fit(o, true, false); }

// ---- canvas -------------------------------------------------------------

Canvas xv_canvas_create(Frame frame) {
    XvObject* c = xv_new(Kind::Canvas, frame);
    Dimension w, h;
    XtVaGetValues(frame->area, XtNwidth, &w, XtNheight, &h, nullptr);
    c->widget = XtVaCreateManagedWidget("canvas", xmDrawingAreaWidgetClass, frame->area,
                                        XmNmarginWidth, 0, XmNmarginHeight, 0, XmNresizePolicy,
                                        XmRESIZE_GROW, XmNwidth, w, XmNheight, h, XmNshadowThickness,
                                        0, nullptr);
    // Starting from the size at creation keeps a first ConfigureNotify of that size from being
    // reported as a resize.
    c->last_w = w;
    c->last_h = h;
    XvObject* p = xv_new(Kind::Paint, c);
    // The paint object shares the canvas's widget. It is the one handed to the event handler,
    // which finds the canvas as its parent.
    p->widget = c->widget;
    c->paint = p;
    XtAddEventHandler(c->widget, ExposureMask | StructureNotifyMask | ButtonPressMask, False,
                      paint_event, p);
    return c;
}

Xv_Window canvas_paint_window(Canvas c) { return c->paint; }
void canvas_set_resize_proc(Canvas c, std::function<void(Canvas, int, int)> proc) {
    c->resize = std::move(proc);
}
void window_set_menu(Xv_Window paint, Menu menu) { paint->menu = menu; }

// ---- icon --------------------------------------------------------------

Icon xv_icon_create(Xv_Screen screen) {
    XvGlobal& g = xv();
    XvObject* ic = xv_new(Kind::Icon, screen);
    int s = screen ? screen->screen : DefaultScreen(g.dpy);
    // Set again because without a screen object the icon belongs to the default screen.
    ic->screen = s;
    ic->window = XCreateSimpleWindow(g.dpy, RootWindow(g.dpy, s), 0, 0, 64, 64, 0,
                                     BlackPixel(g.dpy, s), WhitePixel(g.dpy, s));
    XSelectInput(g.dpy, ic->window, ExposureMask);
    // dispatch_expose finds the icon by this entry; without it the exposures would go to Xt, which
    // knows no widget for the window.
    g.icons[ic->window] = ic;
    if (!default_expose) default_expose = XtSetEventDispatcher(g.dpy, Expose, dispatch_expose);
    return ic;
}

Window icon_drawable(Icon icon) { return icon->window; }
// Only remembers the image; it is drawn at the icon's next exposure.
void icon_set_image(Icon icon, Server_image image) { icon->image = image; }
