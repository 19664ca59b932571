// The key handler: X key events on the DOS window become PC scancodes in
// the keyboard ring, with DOS's shift and lock state kept in step with X.
#pragma once

#include <X11/Intrinsic.h>

extern unsigned saved_ss;          // SS_* bits: what DOS believes is held or locked
extern unsigned expected_evstate;  // the X modifier state DOS is believed to match
extern unsigned lalt_mask, ralt_mask, numlock_mask, scrolllock_mask;
extern int resync_enabled, resync_pending;
extern int capslock_led, numlock_led, scrolllock_led;

// Key press and release handler of the DOS widget.
void DOSKey(Widget w, XtPointer closure, XEvent* event, Boolean* cont);

// Start-up: modifier masks, LED numbers, the first lock-state check. Also
// hooks DOSKey to the DOS widget's key events (Xt merges a second
// registration of the same handler into the first) and sends the shell's
// keyboard focus on to the DOS widget.
void init_modifiers(Display* dpy);
// The widget's focus handler calls this: a lock-state check is due.
void request_resync();
// The first bytes of the make sequence of the keycode's key, low byte first.
int key_scancode(int keycode);

void fix_dos_leds();
unsigned resync_modifiers(unsigned state, unsigned changed, unsigned ss);
unsigned update_ss(int kn, int make, unsigned ss);

// What key_event did with one key event.
enum KeyResult { KEY_IGNORED = 0, KEY_QUEUED = 1, KEY_HOTKEY = 2 };
// The handler's work for key number kn: make = press, state = the event's
// modifier state, hot_char = the key's character looked up with no
// modifiers (0 if none). On KEY_HOTKEY the caller pops the menu up.
KeyResult key_event(int kn, int make, unsigned state, int hot_char);

// The lock keys (key numbers 125, 90, 30 in that order) to tap so that
// DOS's LEDs (1 Caps, 2 Num, 4 Scroll) match ss; returns how many.
int lock_fix_keys(int dos_leds, unsigned ss, int keys[3]);
// "led1".."led3" give 1, 2, 4; anything else 0.
int led_number(const char* name);

// Reads DOS's lock LEDs; the default asks the keyboard device. Tests
// replace it.
extern int (*query_dos_leds)();
