/*
 * Sends pointer and key input through XTest and counts the bells the server rings. Moves and
 * buttons are followed by a sync(), so the server has handled them on return; chord() and type()
 * turn names or characters into keysyms, and key() finds the keycode and queues the event.
 * BellCounter gathers events in drain(), which its reading calls run first. Both classes need ok()
 * checked before other calls, as a failed connection leaves dpy_ null.
 */
#include "xinput.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <strings.h>

#include <sstream>

#include "xharness.h"

namespace xh {

Input::Input(const std::string& display) {
    dpy_ = XOpenDisplay(display.c_str());
    if (!dpy_) return;
    int ev, err, maj, min;
    if (!XTestQueryExtension(dpy_, &ev, &err, &maj, &min)) {
        XCloseDisplay(dpy_);
        dpy_ = nullptr;
        return;
    }
    XTestGrabControl(dpy_, True);
    // Sent now: while another client holds a grab the server would not
    // read this request either.
    XSync(dpy_, False);
}

Input::~Input() {
    if (dpy_) XCloseDisplay(dpy_);
}

void Input::sync() { XSync(dpy_, False); }

void Input::move(int root_x, int root_y) {
    XTestFakeMotionEvent(dpy_, -1, root_x, root_y, CurrentTime);
    sync();
}

void Input::move_to(Window w, int x, int y) {
    // The window's own screen: the pointer may have to change screens.
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy_, w, &a)) return;
    Window child;
    int rx = 0, ry = 0;
    // Window coordinates become root ones: (4, 4) in a borderless window at (100, 50) gives (104,
    // 54).
    XTranslateCoordinates(dpy_, w, a.root, x, y, &rx, &ry, &child);
    // XTest moves within the pointer's screen only: a warp crosses over.
    XWarpPointer(dpy_, None, a.root, 0, 0, 0, 0, rx, ry);
    XTestFakeMotionEvent(dpy_, -1, rx, ry, CurrentTime);
    sync();
}

void Input::press(int button) {
    XTestFakeButtonEvent(dpy_, static_cast<unsigned>(button), True, CurrentTime);
    sync();
}

void Input::release(int button) {
    XTestFakeButtonEvent(dpy_, static_cast<unsigned>(button), False, CurrentTime);
    sync();
}

void Input::click(int button, int count) {
    for (int i = 0; i < count; i++) {
        press(button);
        release(button);
    }
}

void Input::click_at(Window w, int x, int y, int button, int count) {
    move_to(w, x, y);
    click(button, count);
}

bool Input::key(KeySym sym, bool down) {
    KeyCode kc = XKeysymToKeycode(dpy_, sym);
    if (kc == 0) return false;
    XTestFakeKeyEvent(dpy_, kc, down, CurrentTime);
    return true;
}

static KeySym modifier_sym(const std::string& name) {
    static const struct {
        const char* name;
        KeySym sym;
    } kMods[] = {{"ctrl", XK_Control_L}, {"control", XK_Control_L}, {"shift", XK_Shift_L},
                 {"alt", XK_Alt_L},      {"meta", XK_Meta_L},       {"mod1", XK_Alt_L},
                 {"super", XK_Super_L}};
    for (const auto& m : kMods)
        if (strcasecmp(name.c_str(), m.name) == 0) return m.sym;
    return NoSymbol;
}

bool Input::chord(const std::string& keys) {
    std::vector<std::string> parts;
    std::stringstream in(keys);
    // An empty part is the plus key itself: "ctrl++" splits into "ctrl" and "", which becomes
    // "plus".
    std::string p;
    while (std::getline(in, p, '+')) parts.push_back(p.empty() ? "plus" : p);
    if (parts.empty()) return false;
    std::vector<KeySym> syms;
    for (size_t i = 0; i + 1 < parts.size(); i++) {
        KeySym m = modifier_sym(parts[i]);
        if (m == NoSymbol) return false;
        syms.push_back(m);
    }
    // Checked before a key goes down, so an unknown key name leaves nothing pressed.
    KeySym last = XStringToKeysym(parts.back().c_str());
    if (last == NoSymbol || XKeysymToKeycode(dpy_, last) == 0) return false;
    syms.push_back(last);
    for (KeySym s : syms)
        if (!key(s, true)) return false;
    // Backwards, so the key comes up while its modifiers are still held.
    for (auto s = syms.rbegin(); s != syms.rend(); ++s) key(*s, false);
    sync();
    return true;
}

bool Input::type(const std::string& text) {
    for (unsigned char c : text) {
        KeySym sym = c == '\n' ? XK_Return : c == '\t' ? XK_Tab : static_cast<KeySym>(c);
        KeyCode kc = XKeysymToKeycode(dpy_, sym);
        if (kc == 0) return false;
        // Shift when the symbol sits in the shifted column of its key.
        bool shift = XkbKeycodeToKeysym(dpy_, kc, 0, 0) != sym &&
                     XkbKeycodeToKeysym(dpy_, kc, 0, 1) == sym;
        // For 'A' on a usual map, column 0 holds 'a' and column 1 'A', so Shift goes round the
        // key.
        if (shift) key(XK_Shift_L, true);
        key(sym, true);
        key(sym, false);
        if (shift) key(XK_Shift_L, false);
    }
    sync();
    return true;
}

BellCounter::BellCounter(const std::string& display) {
    int major = XkbMajorVersion, minor = XkbMinorVersion, reason, err;
    dpy_ = XkbOpenDisplay(const_cast<char*>(display.c_str()), &xkb_event_, &err, &major, &minor,
                          &reason);
    if (!dpy_) return;
    XkbSelectEvents(dpy_, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    // The selection reaches the server before the constructor returns, so a bell rung after that
    // is not missed.
    XSync(dpy_, False);
}

BellCounter::~BellCounter() {
    if (dpy_) XCloseDisplay(dpy_);
}

void BellCounter::drain() {
    // Brings in the events the server has sent up to now; without it a bell just rung could still
    // be on its way.
    XSync(dpy_, False);
    while (XPending(dpy_)) {
        XEvent e;
        XNextEvent(dpy_, &e);
        // All XKB events share one event code; xkb_type tells them apart.
        if (e.type != xkb_event_) continue;
        const XkbEvent* k = reinterpret_cast<const XkbEvent*>(&e);
        if (k->any.xkb_type == XkbBellNotify) percents_.push_back(k->bell.percent);
    }
}

int BellCounter::count() {
    drain();
    return static_cast<int>(percents_.size());
}

// The reference is to the live list: a later call may add to it, and reset() empties it.
const std::vector<int>& BellCounter::percents() {
    drain();
    return percents_;
}

// Counts from the last reset(), not from this call: with 2 heard already, wait_for(3) needs one
// more.
bool BellCounter::wait_for(int n, int timeout_ms) {
    return eventually(timeout_ms, [&] { return count() >= n; });
}

void BellCounter::reset() {
    // Takes in bells already rung first, so they do not count after the reset.
    drain();
    percents_.clear();
}

}  // namespace xh
