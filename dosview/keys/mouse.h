// The DOS mouse and the pointer buttons. Unfocused, buttons belong to X
// (menu button, bell); focused, the pointer is grabbed and confined to the
// DOS window and its motion and buttons go to DOS as 3-byte packets.
#pragma once

#include <X11/Intrinsic.h>

#include <array>
#include <vector>

typedef std::array<unsigned char, 3> MousePacket;

struct MouseState {
    // Buttons: bit 7/6/5 cleared while button 1/2/3 is held; bit 4 set.
    unsigned char buttons = 0xF0;
    int pend_x = 0, pend_y = 0;  // movement not yet sent
    int last_x = 0, last_y = 0;  // last pointer position, or the warp target
    int width = 0, height = 0;   // the DOS window
    int warping = 0;
    int orig_x = 0, orig_y = 0;  // where the pointer was when the warp was asked for
};
extern MouseState mse;

// The invisible cursor of every pointer grab on the DOS window; made by the
// first focus_func.
extern Cursor focus_cursor;

// What a motion event asks for: send = there is movement to send; warp =
// move the pointer to (tx, ty) and drop the motion queued before it.
struct MotionStep {
    int send = 0;
    int warp = 0;
    int tx = 0, ty = 0;
};
MotionStep mouse_motion(MouseState& m, int x, int y);
void mouse_button(MouseState& m, unsigned button, int press);
// The packets for the pending movement, using it up; one packet with no
// movement when none is pending (it carries the button byte).
std::vector<MousePacket> mouse_packets(MouseState& m);

void set_mouse_area(int width, int height);

// Menu callbacks: capture the pointer for the DOS mouse, and let it go.
void focus_func(Widget w, XtPointer client, XtPointer call);
void unfocus_func(Widget w, XtPointer client, XtPointer call);
// Grabs the pointer on the DOS window, confined to it, with focus_cursor.
void grab_dos_pointer(unsigned event_mask);

// The focused mode's handler for buttons, motion and focus changes.
void mouseEventHandler(Widget w, XtPointer closure, XEvent* event, Boolean* cont);
// Unfocused buttons: the menu button and the modifier table.
int button_dispatch(Widget w, XEvent* event, XtPointer closure);

// The DOS widget's own button handler (unfocused mode), registered by the
// widget for ButtonPress and ButtonRelease with a null closure.
void DOSButton(Widget w, XtPointer closure, XEvent* event, Boolean* cont);
