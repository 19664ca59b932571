/*
 * Turns pointer motion and buttons into 3-byte packets for the DOS mouse while focused, and looks
 * buttons up in a modifier table while not. focus_func and unfocus_func switch modes by swapping
 * DOSButton and mouseEventHandler on the DOS widget, together with the pointer grab. In focused
 * mode, mouseEventHandler updates mse through mouse_motion or mouse_button, and write_packets then
 * sends what is pending. As the real pointer would stop at the window's edge, mouse_motion asks
 * for a warp when it comes near, and keeps that jump out of the movement DOS sees.
 */
#include "mouse.h"

#include <errno.h>

#include <cstdlib>

#include "menu.h"
#include "rondel.h"
#include "trace.h"
#include "valo.h"


MouseState mse;
Cursor focus_cursor = None;

namespace {

// Distance from the window's edge, in pixels, within which a warp is asked for.
constexpr int kEdge = 40;
constexpr int kWarpSlack = 10;
constexpr int kSlowMotion = 9;
// Must stay larger than kEdge, or a warp would land in the opposite edge zone and set off another.
constexpr int kFarSide = 50;
// Small enough for a step in either direction to fit in a signed byte.
constexpr int kMaxStep = 60;

constexpr EventMask kFocusedMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | FocusChangeMask;

int clamp_step(int v) { return v > kMaxStep ? kMaxStep : v < -kMaxStep ? -kMaxStep : v; }

// Whether an event at (x, y) still comes from before the warp from the
// origin to the target (it has not come 10 pixels the target's way yet).
bool before_warp(int x, int y, const MouseState& m) {
    // One axis is enough to decide, and an axis whose target lies within 10 pixels of the origin
    // has no say. With origin x 610 and target 50, an event at 605 is from before the warp, and
    // one at 600 or less is not.
    int tx = m.last_x, ty = m.last_y, ox = m.orig_x, oy = m.orig_y;
    return (tx > ox + kWarpSlack && x < ox + kWarpSlack) || (tx < ox - kWarpSlack && x > ox - kWarpSlack) ||
           (ty > oy + kWarpSlack && y < oy + kWarpSlack) || (ty < oy - kWarpSlack && y > oy - kWarpSlack);
}

// Slow movement goes to the middle; fast movement goes to the far side, leaving the most room to
// carry on. With size 640, a step of 5 gives 320, while a step of 20 gives 50 from position 610
// and 590 from position 10.
int warp_target(int pend, int pos, int size) {
    if (std::abs(pend) <= kSlowMotion) return size / 2;
    return pos < size / 2 ? size - kFarSide : kFarSide;
}

Display* dos_display() { return XtDisplay(dos_widget); }

void write_packets() {
    std::vector<MousePacket> packets = mouse_packets(mse);
    // mouse_packets returns at least one packet, so packets[0] exists.
    bool moving = packets.size() > 1 || packets[0][1] || packets[0][2];
    if (moving) {
        int px = 0, py = 0;
        for (const MousePacket& p : packets) {
            px += static_cast<signed char>(p[1]);
            py += static_cast<signed char>(p[2]);
        }
        TRACE(T_XEVENT, "X=%d Y=%d\n", px, py);
    }
    for (MousePacket& p : packets) {
        // A failed write is only traced. mouse_packets has already used the movement up, so it is
        // not sent again.
        int r = rdl_ioctl(vmouse_fd, MIOC_MSEWRITE, p.data());
        if (r < 0 && moving) TRACE(T_GENERAL, "MIOC_MSEWRITE failed ret=%d errno=%d\n", r, errno);
        else if (r < 0) TRACE(T_GENERAL, "MIOC_MSEWRITE ret=%d err=%d\n", r, errno);
    }
}

// After a warp the queue may still hold motion from before it; DOS must not
// see the pointer jump back.
void drop_stale_motion(Display* dpy, int tx, int ty) {
    while (XPending(dpy)) {
        TRACE(T_MOTION, "GOT an event\n");
        XEvent e;
        // Peeking leaves other events in the queue, in order, for their own handlers.
        XPeekEvent(dpy, &e);
        if (e.type != MotionNotify) break;
        TRACE(T_MOTION, "GOT a motion ");
        TRACE(T_MOTION, "x: %d  y: %d\n", e.xmotion.x, e.xmotion.y);
        // The warp's own event also stays queued; mouse_motion finds it equal to last_x and last_y
        // and sends nothing.
        if (e.xmotion.x == tx && e.xmotion.y == ty) break;
        XNextEvent(dpy, &e);
    }
}

int nothing(Widget, XEvent*, XtPointer) { return 0; }
int bell(Widget w, XEvent*, XtPointer) {
    XBell(XtDisplay(w), 0);
    return 0;
}

typedef int (*ButtonHandler)(Widget, XEvent*, XtPointer);
// Rows by held modifiers (Shift 1 + Control 2 + Mod1 4); press of buttons
// 1-3, then release of buttons 1-3. A null entry rings the bell.
const ButtonHandler kButtonTable[8][6] = {
    {nothing, nothing, nothing, nothing, nothing, nothing},
    {bell, bell, bell, nothing, nothing, nothing},
    {bell, bell, bell, nothing, nothing, nothing},
    {bell, bell, bell, nothing, nothing, nothing},
    {bell, bell, bell, nothing, nothing, nothing},
    {bell, bell, bell, nothing, nothing, nothing},
    {bell, bell, bell, nothing, nothing, nothing},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};
// Low four state bits to row; Lock is ignored.
const unsigned char kModRow[16] = {0, 1, 0, 1, 2, 3, 2, 3, 4, 5, 4, 5, 6, 7, 6, 7};

}  // namespace

// Stores the movement in pend_x and pend_y and tells the caller whether to send it and whether to
// warp. Until the pointer arrives from a warp, last_x and last_y hold the target and orig_x and
// orig_y follow the old position.
MotionStep mouse_motion(MouseState& m, int x, int y) {
    MotionStep r;
    m.pend_x = x - m.last_x;
    m.pend_y = y - m.last_y;
    TRACE(T_MOTION, "mouse event: got some motion ");
    TRACE(T_MOTION, "%d:%d %d:%d %d:%d %d:%d\n", x, y, m.last_x, m.last_y, m.pend_x, m.pend_y,
          m.orig_x, m.orig_y);
    if (!m.pend_x && !m.pend_y) return r;
    if (m.warping && before_warp(x, y, m)) {
        TRACE(T_MOTION, "Not warped yet\n");
        // Measured from the old position, so movement made before the warp took effect still
        // counts without the jump.
        m.pend_x = x - m.orig_x;
        m.pend_y = y - m.orig_y;
        m.orig_x = x;
        m.orig_y = y;
        if (!m.pend_x && !m.pend_y) return r;
    } else {
        m.last_x = x;
        m.last_y = y;
        m.warping = 0;
        m.orig_x = m.orig_y = 0;
    }
    r.send = 1;
    // No second warp is asked for while one is under way.
    if (!m.warping && (x < kEdge || x > m.width - kEdge || y < kEdge || y > m.height - kEdge)) {
        m.orig_x = m.last_x;
        m.orig_y = m.last_y;
        m.warping = 1;
        r.warp = 1;
        // Both axes are moved, even if only one is near an edge. With width 640, going from x 590
        // to 610 leaves 20 pending and sets the target to 50; storing it in last_x makes later
        // movement count from there.
        r.tx = m.last_x = warp_target(m.pend_x, x, m.width);
        r.ty = m.last_y = warp_target(m.pend_y, y, m.height);
    }
    return r;
}

void mouse_button(MouseState& m, unsigned button, int press) {
    if (button < 1 || button > 3) return;
    // A held button is a cleared bit: button 2 gives 0x40, so pressing it turns 0xF0 into 0xB0.
    unsigned char bit = static_cast<unsigned char>(0x80 >> (button - 1));
    m.buttons = press ? (m.buttons & ~bit) : (m.buttons | bit);
}

std::vector<MousePacket> mouse_packets(MouseState& m) {
    std::vector<MousePacket> out;
    if (!m.pend_x && !m.pend_y) {
        out.push_back({m.buttons, 0, 0});
        return out;
    }
    // Large movement is split up: 130 across and -5 down become (60, -5), (60, 0) and (10, 0),
    // with -5 stored as the byte 251.
    while (m.pend_x || m.pend_y) {
        int dx = clamp_step(m.pend_x), dy = clamp_step(m.pend_y);
        m.pend_x -= dx;
        m.pend_y -= dy;
        out.push_back({m.buttons, static_cast<unsigned char>(dx), static_cast<unsigned char>(dy)});
    }
    return out;
}

// Needed before the first motion event: with a width of 0, every position in the window would
// count as near the edge.
void set_mouse_area(int width, int height) {
    mse.width = width;
    mse.height = height;
}

void grab_dos_pointer(unsigned event_mask) {
    // owner_events is True, so events the widget has selected still arrive even when event_mask is
    // 0, as the focus code passes it.
    Window win = XtWindow(dos_widget);
    XGrabPointer(dos_display(), win, True, event_mask, GrabModeAsync, GrabModeAsync, win,
                 focus_cursor, CurrentTime);
}

void focus_func(Widget, XtPointer, XtPointer) {
    if (vmouse_fd <= 0) {
        static const char* lines[] = {"DOS session not set up for a mouse.", "Focus is not functional.",
                                      nullptr};
        popdown_menu();
        show_warning(lines, 0);
        return;
    }
    Display* dpy = dos_display();
    Window win = XtWindow(dos_widget);
    if (focus_cursor == None) {
        // With no bit set in the mask, the cursor draws nothing. The pixmap can be freed once the
        // cursor is made.
        static const char zeros[2] = {0, 0};
        Pixmap bm = XCreateBitmapFromData(dpy, win, zeros, 8, 2);
        XColor black = {};
        focus_cursor = XCreatePixmapCursor(dpy, bm, bm, &black, &black, 0, 0);
        XFreePixmap(dpy, bm);
    }
    popdown_menu();
    Window root, child;
    int rx, ry, wx = 0, wy = 0;
    unsigned mask;
    if (XQueryPointer(dpy, win, &root, &child, &rx, &ry, &wx, &wy, &mask)) {
        // Starts from the real position, so the first motion is not taken as a jump from an old
        // one.
        mse.last_x = wx;
        mse.last_y = wy;
    }
    XtRemoveEventHandler(dos_widget, ButtonPressMask | ButtonReleaseMask, False, DOSButton, nullptr);
    XtAddEventHandler(dos_widget, kFocusedMask, False, mouseEventHandler, nullptr);
    grab_dos_pointer(0);
    valoState |= FOCUS;
}

void unfocus_func(Widget, XtPointer, XtPointer) {
    XUngrabPointer(dos_display(), CurrentTime);
    valoState &= ~FOCUS;
    XtRemoveEventHandler(dos_widget, kFocusedMask, False, mouseEventHandler, nullptr);
    XtAddEventHandler(dos_widget, ButtonPressMask | ButtonReleaseMask, False, DOSButton, nullptr);
    popdown_menu();
    // mouseEventHandler ignores events while this is set, so it must not carry over into the next
    // focus.
    regrab_pending = 0;
}

void mouseEventHandler(Widget w, XtPointer, XEvent* ev, Boolean*) {
    TRACE(T_GENERAL, "In mouseEventHandler.\n");
    if (regrab_pending) return;
    switch (ev->type) {
    case FocusIn:
        TRACE(T_XEVENT, "FocusIn\n");
        grab_dos_pointer(0);
        XtAddEventHandler(w, kFocusedMask, False, mouseEventHandler, nullptr);
        break;
    case FocusOut:
        TRACE(T_XEVENT, "FocusOut\n");
        XUngrabPointer(XtDisplay(w), CurrentTime);
        // FocusChangeMask stays registered, so that FocusIn still arrives and can add the other
        // events back.
        XtRemoveEventHandler(w, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, False,
                             mouseEventHandler, nullptr);
        break;
    case ButtonPress:
        TRACE(T_XEVENT, "mse event:got a button #%x Press\n", ev->xbutton.button);
        mouse_button(mse, ev->xbutton.button, 1);
        break;
    case ButtonRelease:
        TRACE(T_XEVENT, "mse event:got a button #%x Release\n", ev->xbutton.button);
        mouse_button(mse, ev->xbutton.button, 0);
        break;
    case MotionNotify: {
        MotionStep st = mouse_motion(mse, ev->xmotion.x, ev->xmotion.y);
        // Returning here avoids write_packets, which would otherwise send a packet with no
        // movement.
        if (!st.send) return;
        if (st.warp) {
            TRACE(T_MOTION, "WARP: warp pointer to %d:%d\n", st.tx, st.ty);
            XWarpPointer(XtDisplay(w), None, XtWindow(w), 0, 0, 0, 0, st.tx, st.ty);
            drop_stale_motion(XtDisplay(w), st.tx, st.ty);
        }
        break;
    }
    default:
        break;
    }
    write_packets();
}

int button_dispatch(Widget w, XEvent* ev, XtPointer closure) {
    bool press = ev->type == ButtonPress;
    unsigned b = ev->xbutton.button;
    const char* mb = app_res.menubutton;
    // Compared before the number is limited to 3 below. Button 1 cannot be the menu button, and
    // after the popup the press still goes through the table.
    if (press && b >= 2 && mb && static_cast<int>(b) == mb[0] - '0') {
        TRACE(T_GENERAL, "Starting popup window\n");
        popup_menu();
    }
    if (b > 3) b = 3;
    if (b < 1) return 0;
    int row = kModRow[ev->xbutton.state & 0xF];
    TRACE(T_XEVENT, "Button %d mod %d %s\n", b, row, press ? "down" : "up");
    // Shift with button 2 has row 1: its press takes column 1, the bell, and its release column 4,
    // which does nothing.
    ButtonHandler h = kButtonTable[row][(press ? 0 : 3) + b - 1];
    if (!h) {
        XBell(XtDisplay(w), 0);
        return 0;
    }
    return h(w, ev, closure);
}
