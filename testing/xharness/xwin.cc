/*
 * Inspects and drives another program's windows over a display connection the caller owns. Queries
 * copy what Xlib returns into C++ values, free the originals, and turn failure into an empty or
 * default value or false. Property changes and client messages end in XSync, so the server has
 * handled them before the call returns. SelectionOwner has its own connection and replies only
 * inside serve(), so read_selection on its selection needs serve() running at the same time, in
 * another thread or process.
 */
#include "xwin.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <cstring>

namespace xh {

// The encoding in tp is not looked at, so the bytes come back as stored. An unset property and an
// empty one both give "".
static std::string text_property(Display* dpy, Window w, Atom which) {
    XTextProperty tp;
    if (!XGetTextProperty(dpy, w, &tp, which) || !tp.value) return "";
    std::string s(reinterpret_cast<char*>(tp.value), tp.nitems);
    XFree(tp.value);
    return s;
}

std::string wm_name(Display* dpy, Window w) { return text_property(dpy, w, XA_WM_NAME); }
std::string wm_icon_name(Display* dpy, Window w) {
    return text_property(dpy, w, XA_WM_ICON_NAME);
}

std::pair<std::string, std::string> wm_class(Display* dpy, Window w) {
    XClassHint h = {nullptr, nullptr};
    if (!XGetClassHint(dpy, w, &h)) return {};
    // A std::string cannot be built from a null pointer, so a missing half becomes "". The copies
    // are made before Xlib's strings are freed.
    std::pair<std::string, std::string> r(h.res_name ? h.res_name : "",
                                          h.res_class ? h.res_class : "");
    XFree(h.res_name);
    XFree(h.res_class);
    return r;
}

// Callers test hints->flags to see which fields the client set; the separate `supplied` mask is
// dropped.
bool size_hints(Display* dpy, Window w, XSizeHints* hints) {
    long supplied;
    return XGetWMNormalHints(dpy, w, hints, &supplied) != 0;
}

Window find_window_named(Display* dpy, const char* name, int timeout_ms) {
    return find_window_if(dpy, [&](Window w) { return wm_name(dpy, w) == name; }, timeout_ms);
}

Geometry root_geometry(Display* dpy, Window w) {
    Geometry g;
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a)) return g;
    Window child;
    // The attributes' own x and y are relative to the parent, which may be a window manager's
    // frame. Translating the window's origin gives root coordinates: a borderless window at (3,
    // 20) in a borderless frame at (100, 50) yields (103, 70).
    XTranslateCoordinates(dpy, w, a.root, 0, 0, &g.x, &g.y, &child);
    g.width = a.width;
    g.height = a.height;
    // IsViewable also requires every ancestor to be mapped, so a mapped child of an unmapped
    // parent counts as not viewable.
    g.viewable = a.map_state == IsViewable;
    return g;
}

static void walk(Display* dpy, Window w, int depth, std::vector<WindowNode>* out) {
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    // A window that cannot be queried ends only its own branch; the nodes already collected stay.
    if (!XQueryTree(dpy, w, &root, &parent, &kids, &n)) return;
    for (unsigned i = 0; i < n; i++) {
        out->push_back({kids[i], depth, root_geometry(dpy, kids[i])});
        walk(dpy, kids[i], depth + 1, out);
    }
    if (kids) XFree(kids);
}

std::vector<WindowNode> descendants(Display* dpy, Window w) {
    std::vector<WindowNode> out;
    XSync(dpy, False);
    walk(dpy, w, 1, &out);
    return out;
}

std::vector<WindowNode> viewable_at_depth(Display* dpy, Window w, int depth) {
    std::vector<WindowNode> out;
    for (const WindowNode& n : descendants(dpy, w))
        if (n.depth == depth && n.geo.viewable) out.push_back(n);
    // Rows are compared by exact y: (50, 10), (10, 10), (0, 11) sort as (10, 10), (50, 10), (0,
    // 11). Windows at the same position come in no fixed order.
    std::sort(out.begin(), out.end(), [](const WindowNode& a, const WindowNode& b) {
        return a.geo.y != b.geo.y ? a.geo.y < b.geo.y : a.geo.x < b.geo.x;
    });
    return out;
}

// The result has `count` elements whatever the format; they stay zero unless the format is 32.
std::vector<long> Property::longs() const {
    std::vector<long> v(count);
    if (format == 32 && data.size() >= count * sizeof(long))
        std::memcpy(v.data(), data.data(), count * sizeof(long));
    return v;
}

Property get_property(Display* dpy, Window w, const char* name) {
    Property p;
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    Atom a = XInternAtom(dpy, name, False);
    // The length is in 32-bit units, so 1 << 24 asks for up to 64 MiB in one call and `after` is
    // not used. An absent property still returns Success, with type None and no items.
    if (XGetWindowProperty(dpy, w, a, 0, 1 << 24, False, AnyPropertyType, &type, &format, &n,
                           &after, &data) != Success)
        return p;
    p.type = type;
    p.format = format;
    p.count = n;
    // Xlib stores format 32 items as longs: where long is 8 bytes, three atoms take 24 bytes here,
    // not 12.
    size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
    if (data) p.data.assign(data, data + n * unit);
    XFree(data);
    return p;
}

void set_property(Display* dpy, Window w, const char* name, const char* type, int format,
                  const void* data, int count) {
    // `count` is in items, not bytes, and for format 32 `data` must point to an array of long.
    XChangeProperty(dpy, w, XInternAtom(dpy, name, False), XInternAtom(dpy, type, False), format,
                    PropModeReplace, static_cast<const unsigned char*>(data), count);
    XSync(dpy, False);
}

void set_string_property(Display* dpy, Window w, const char* name, const std::string& value) {
    set_property(dpy, w, name, "STRING", 8, value.data(), static_cast<int>(value.size()));
}

void delete_property(Display* dpy, Window w, const char* name) {
    XDeleteProperty(dpy, w, XInternAtom(dpy, name, False));
    XSync(dpy, False);
}

void send_client_message(Display* dpy, Window w, const char* type, const std::vector<long>& l) {
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(dpy, type, False);
    e.xclient.format = 32;
    // The event carries five longs: further ones are dropped, and missing ones stay zero from the
    // initialiser.
    for (size_t i = 0; i < l.size() && i < 5; i++) e.xclient.data.l[i] = l[i];
    // With NoEventMask the server delivers the event to the client that created `w`, whatever
    // events that client selected.
    XSendEvent(dpy, w, False, NoEventMask, &e);
    XSync(dpy, False);
}

void send_wm_delete(Display* dpy, Window w) {
    send_client_message(dpy, w, "WM_PROTOCOLS",
                        {static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False)),
                         CurrentTime});
}

void send_motif_message(Display* dpy, Window w, long number) {
    // Two messages go out, in this order: a WM_PROTOCOLS one naming _MOTIF_WM_MESSAGES, then the
    // one that carries the number.
    send_client_message(dpy, w, "WM_PROTOCOLS",
                        {static_cast<long>(XInternAtom(dpy, "_MOTIF_WM_MESSAGES", False)),
                         CurrentTime});
    send_client_message(dpy, w, "_MOTIF_WM_MESSAGES", {number, CurrentTime});
}

void set_wm_state(Display* dpy, Window w, long state) {
    // The second item is the icon window, here none. The array is of long because the format is
    // 32.
    long v[2] = {state, None};
    set_property(dpy, w, "WM_STATE", "WM_STATE", 32, v, 2);
}

// Waits for one event of `type` on `w`, up to the deadline.
static bool wait_event(Display* dpy, Window w, int type, XEvent* e, int timeout_ms) {
    return eventually(timeout_ms, [&] {
        // XSync flushes our requests and brings in pending events. The check then removes only the
        // matching event, so others stay queued for later callers.
        XSync(dpy, False);
        return XCheckTypedWindowEvent(dpy, w, type, e) != 0;
    });
}

std::string read_selection(Display* dpy, const char* selection, const char* target, bool* ok,
                           int timeout_ms) {
    if (ok) *ok = false;
    // The window is never mapped; it only receives the reply and holds the converted property.
    // SelectionNotify arrives without any event mask being selected.
    Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    Atom prop = XInternAtom(dpy, "XH_SELECTION", False);
    XConvertSelection(dpy, XInternAtom(dpy, selection, False), XInternAtom(dpy, target, False),
                      prop, win, CurrentTime);
    XEvent e;
    std::string text;
    // The server itself answers with property None when nobody owns the selection, so that case
    // need not wait for the timeout. A refusing owner answers the same way.
    if (wait_event(dpy, win, SelectionNotify, &e, timeout_ms) && e.xselection.property != None) {
        Property p = get_property(dpy, win, "XH_SELECTION");
        text = p.text();
        // Set apart from the text so that callers can tell an empty selection from a failed one.
        if (ok) *ok = true;
    }
    XDestroyWindow(dpy, win);
    XSync(dpy, False);
    return text;
}

SelectionOwner::SelectionOwner(const std::string& display, const char* selection,
                               const std::string& text)
    : text_(text) {
    dpy_ = XOpenDisplay(display.c_str());
    // owned_ stays false here. serve() uses dpy_ unchecked, so callers must test ok() first.
    if (!dpy_) return;
    win_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, 0);
    sel_ = XInternAtom(dpy_, selection, False);
    // Ownership needs a real time stamp: take one from a property change.
    XSelectInput(dpy_, win_, PropertyChangeMask);
    // Writing even an empty value raises a PropertyNotify, whose time is the one wanted.
    set_string_property(dpy_, win_, "XH_STAMP", "");
    XEvent e;
    Time t = CurrentTime;
    if (wait_event(dpy_, win_, PropertyNotify, &e, 2000)) t = e.xproperty.time;
    XSetSelectionOwner(dpy_, sel_, win_, t);
    // The server silently ignores a claim with an outdated time, so ask who the owner is now.
    owned_ = XGetSelectionOwner(dpy_, sel_) == win_;
}

SelectionOwner::~SelectionOwner() {
    // Closing the connection also destroys the window and gives up the selection.
    if (dpy_) XCloseDisplay(dpy_);
}

int SelectionOwner::serve(int ms) {
    int answered = 0;
    Atom targets = XInternAtom(dpy_, "TARGETS", False);
    Atom text_atom = XInternAtom(dpy_, "TEXT", False);
    // The lambda returns false each time, so polling goes on for the whole `ms` even after
    // requests were answered.
    eventually(ms, [&] {
        while (XPending(dpy_)) {
            XEvent e;
            XNextEvent(dpy_, &e);
            if (e.type == SelectionClear) lost_ = true;
            if (e.type != SelectionRequest) continue;
            const XSelectionRequestEvent& r = e.xselectionrequest;
            XEvent reply = {};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = r.requestor;
            reply.xselection.selection = r.selection;
            reply.xselection.target = r.target;
            reply.xselection.time = r.time;
            // Old requestors may pass None as the property; by convention the target atom then
            // names it.
            reply.xselection.property = r.property == None ? r.target : r.property;
            if (r.target == XA_STRING || r.target == text_atom) {
                XChangeProperty(dpy_, r.requestor, reply.xselection.property, XA_STRING, 8,
                                PropModeReplace,
                                reinterpret_cast<const unsigned char*>(text_.data()),
                                static_cast<int>(text_.size()));
            } else if (r.target == targets) {
                Atom list[3] = {targets, XA_STRING, text_atom};
                XChangeProperty(dpy_, r.requestor, reply.xselection.property, XA_ATOM, 32,
                                PropModeReplace, reinterpret_cast<unsigned char*>(list), 3);
            } else {
                // None tells the requestor that the target is refused. Refusals count in
                // `answered` too.
                reply.xselection.property = None;
            }
            // Sent after the property is written, so the requestor finds the data when notified.
            XSendEvent(dpy_, r.requestor, False, NoEventMask, &reply);
            answered++;
        }
        XFlush(dpy_);
        return false;
    });
    return answered;
}

uint32_t root_pixel(Display* dpy, int x, int y) {
    XSync(dpy, False);
    XImage* xi = XGetImage(dpy, DefaultRootWindow(dpy), x, y, 1, 1, AllPlanes, ZPixmap);
    // A failed grab gives 0, which is also the value of black.
    if (!xi) return 0;
    uint32_t p = static_cast<uint32_t>(XGetPixel(xi, 0, 0));
    XDestroyImage(xi);
    // Below depth 24 the pixel is a colormap index: look its colour up.
    if (DefaultDepth(dpy, DefaultScreen(dpy)) < 24) {
        XColor c;
        c.pixel = p;
        XQueryColor(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), &c);
        // Colour components are 16 bits wide and the high byte is kept: red 0xffff, green 0x8080,
        // blue 0 give 0xff8000.
        return (c.red >> 8) << 16 | (c.green >> 8) << 8 | (c.blue >> 8);
    }
    return p & 0xffffff;
}

bool rect_changed(const Image& a, const Image& b, int x, int y, int width, int height) {
    // Grabs of different sizes count as changed, wherever the rectangle lies.
    if (a.width != b.width || a.height != b.height) return true;
    for (int j = y; j < y + height && j < a.height; j++)
        for (int i = x; i < x + width && i < a.width; i++)
            if (i >= 0 && j >= 0 && a.at(i, j) != b.at(i, j)) return true;
    return false;
}

int count_pixels(const Image& img, uint32_t rgb, int x, int y, int width, int height) {
    // A negative size means up to the image's edge: with x = 30 in an image 100 wide, width
    // becomes 70. Parts outside the image are skipped.
    if (width < 0) width = img.width - x;
    if (height < 0) height = img.height - y;
    int n = 0;
    for (int j = y; j < y + height && j < img.height; j++)
        for (int i = x; i < x + width && i < img.width; i++)
            if (i >= 0 && j >= 0 && img.at(i, j) == rgb) n++;
    return n;
}

}  // namespace xh
