/*
 * Turns X key events into scancodes in the keyboard ring while keeping a model of what DOS holds
 * down or has locked. DOSKey translates an event for key_event, which first repairs differences
 * between the event's modifier state and expected_evstate. It then records the key in saved_ss,
 * works out the state the next event should show, and queues the key or reports the menu hot key.
 * When a lock differs from expectation, or request_resync asked for a check, fix_dos_leds compares
 * saved_ss with DOS's LEDs. init_modifiers must run first, because it finds the modifier masks.
 */
#include "keyhandler.h"

#include <X11/Xutil.h>
#include <errno.h>
#include <poll.h>

#include <cstring>

#include "hotkey.h"
#include "kbring.h"
#include "menu.h"
#include "rondel.h"
#include "scancode.h"
#include "trace.h"
#include "valo.h"
#include "xlate.h"

unsigned saved_ss = 0;
unsigned expected_evstate = 0;
unsigned lalt_mask = 0, ralt_mask = 0, numlock_mask = 0, scrolllock_mask = 0;
int resync_enabled = 0, resync_pending = 0;
int capslock_led = 0, numlock_led = 0, scrolllock_led = 0;

namespace {

// An interrupted call is retried; another failure returns 0, which callers read as all LEDs off.
int ask_keyboard_leds() {
    int leds = 0;
    while (rdl_ioctl(vkbd_fd, KBLEDQUERY, &leds) < 0)
        if (errno != EINTR) return 0;
    return leds;
}

// The shift and lock keys: each one's DOS shift-state bit and, for the
// three locks, its DOS LED bit and X modifier (null: Caps Lock's fixed
// LockMask). Locks are listed in the order they are corrected.
struct ShiftKey {
    int kn;
    unsigned ss_bit;
    int led;         // 0: not a lock
    // A pointer, because init_modifiers finds the masks only at run time.
    unsigned* mask;
    const char* name;
};
const ShiftKey kShiftKeys[] = {
    {KN_LSHIFT, SS_LSHIFT, 0, nullptr, "LShift"},
    {KN_RSHIFT, SS_RSHIFT, 0, nullptr, "RShift"},
    {KN_LCTRL, SS_LCTRL, 0, nullptr, "LCtrl"},
    {KN_RCTRL, SS_RCTRL, 0, nullptr, "RCtrl"},
    {KN_LALT, SS_LALT, 0, nullptr, "LAlt"},
    {KN_RALT, SS_RALT, 0, nullptr, "RAlt"},
    {KN_SCROLLLOCK, SS_SCROLLLOCK, 4, &scrolllock_mask, "ScrollLock"},
    {KN_NUMLOCK, SS_NUMLOCK, 2, &numlock_mask, "NumLock"},
    {KN_CAPSLOCK, SS_CAPSLOCK, 1, nullptr, "CapsLock"},
};
using LockKey = ShiftKey;

const ShiftKey* shift_key(int kn) {
    for (const ShiftKey& k : kShiftKeys)
        if (k.kn == kn) return &k;
    return nullptr;
}
// Null for ordinary keys and also for Shift, Ctrl and Alt, whose led is 0.
const LockKey* lock_key(int kn) {
    const ShiftKey* k = shift_key(kn);
    return k && k->led ? k : nullptr;
}
unsigned lock_mask(const LockKey& k) { return k.mask ? *k.mask : LockMask; }

// Nothing is queued when emit returns 0. putq may still drop the whole sequence if the stream is
// stuck, and that is not reported back.
void queue_key(int kn, int make, unsigned ss) {
    unsigned char b[kMaxScanSeq];
    if (emit(kn, make, ss, b)) putq(b);
}
void tap_key(int kn, unsigned ss) {
    queue_key(kn, 1, ss);
    queue_key(kn, 0, ss);
}
unsigned set_bit(unsigned v, unsigned bit, bool on) { return on ? v | bit : v & ~bit; }

// The X state bits that DOS's shift keys stand for, from saved_ss.
unsigned expected_from(unsigned state) {
    // Bits other than Shift, Control and Alt, the locks among them, pass through from state.
    unsigned e = set_bit(state, ShiftMask, saved_ss & (SS_LSHIFT | SS_RSHIFT));
    e = set_bit(e, ControlMask, saved_ss & (SS_LCTRL | SS_RCTRL));
    // With a shared mask the two Alts must be tested together: with only left Alt held, a separate
    // step for the right one would clear the bit that the left one had just set.
    if (lalt_mask == ralt_mask) {
        e = set_bit(e, lalt_mask, saved_ss & (SS_LALT | SS_RALT));
    } else {
        e = set_bit(e, lalt_mask, saved_ss & SS_LALT);
        e = set_bit(e, ralt_mask, saved_ss & SS_RALT);
    }
    return e;
}

// The menu hot key reaches the menu, not DOS: let go of the sequence's
// modifiers in DOS first so they are not left held there.
void release_sequence_modifiers(unsigned ss0) {
    const struct {
        unsigned mask;
        int left, right;
    } mods[] = {{ShiftMask, KN_LSHIFT, KN_RSHIFT}, {ControlMask, KN_LCTRL, KN_RCTRL},
                {lalt_mask, KN_LALT, KN_RALT}};
    for (const auto& m : mods) {
        if (!m.mask || !(seqState & m.mask)) continue;
        // seqState does not tell which side is held, so both are tapped. Each tap ends in a break,
        // which leaves neither key down in DOS.
        tap_key(m.left, ss0);
        tap_key(m.right, ss0);
    }
}

// A lock key toggles DOS once per tap: on its press. The release that
// follows changes nothing in DOS; its event still shows the lock as it was
// before the tap, so the handler leaves that lock's bits as the press set
// them.
void lock_key_event(const LockKey& k, int make, unsigned state, unsigned ss0,
                    unsigned prev_expected) {
    unsigned mask = lock_mask(k);
    if (!make) {
        // expected_from has just copied this lock's bit from the release event, so the value from
        // before that is put back.
        if (mask) expected_evstate = set_bit(expected_evstate, mask, prev_expected & mask);
        saved_ss = set_bit(saved_ss, k.ss_bit, ss0 & k.ss_bit);
        return;
    }
    // A press carries the state from before it, so the new state is the inverse: with mask 16, a
    // state containing 16 means the lock was on and now goes off. Without a mask the bit in ss0 is
    // toggled instead.
    bool on = mask ? !(state & mask) : !(ss0 & k.ss_bit);
    saved_ss = set_bit(saved_ss, k.ss_bit, on);
    if (mask) expected_evstate = set_bit(expected_evstate, mask, on);
    TRACE(T_KEYS, "%s %s  ", k.name, on ? "on" : "off");
    TRACE(T_KEYS, "new expected_evstate=%x sss=%x\n", expected_evstate, saved_ss);
    tap_key(k.kn, 0);
}

}  // namespace

int (*query_dos_leds)() = ask_keyboard_leds;

unsigned update_ss(int kn, int make, unsigned ss) {
    const ShiftKey* k = shift_key(kn);
    return k ? set_bit(ss, k->ss_bit, make) : ss;
}

// Queues makes and breaks for the bits in changed and returns the new shift state, which the
// caller must store. X has one bit for both Shift keys and one for both Ctrl keys, so a missed
// press is sent as the left key, while a release goes to the sides that ss has down.
unsigned resync_modifiers(unsigned state, unsigned changed, unsigned ss) {
    if (changed & ShiftMask) {
        if (state & ShiftMask) {
            queue_key(KN_LSHIFT, 1, ss);
            ss |= SS_LSHIFT;
        } else {
            if (ss & SS_LSHIFT) queue_key(KN_LSHIFT, 0, ss);
            if (ss & SS_RSHIFT) queue_key(KN_RSHIFT, 0, ss);
            ss &= ~(SS_LSHIFT | SS_RSHIFT);
        }
    }
    if (changed & ControlMask) {
        if (state & ControlMask) {
            queue_key(KN_LCTRL, 1, ss);
            ss |= SS_LCTRL;
        } else {
            if (ss & SS_LCTRL) queue_key(KN_LCTRL, 0, ss);
            if (ss & SS_RCTRL) queue_key(KN_RCTRL, 0, ss);
            ss &= ~(SS_LCTRL | SS_RCTRL);
        }
    }
    if (changed & (lalt_mask | ralt_mask)) {
        // Right Alt is tested first, so it is the one pressed when both Alts share a mask.
        if (state & ralt_mask) {
            queue_key(KN_RALT, 1, ss);
            ss |= SS_RALT;
        } else if (state & lalt_mask) {
            queue_key(KN_LALT, 1, ss);
            ss |= SS_LALT;
        } else {
            if (ss & SS_LALT) queue_key(KN_LALT, 0, ss);
            if (ss & SS_RALT) queue_key(KN_RALT, 0, ss);
            ss &= ~(SS_LALT | SS_RALT);
        }
    }
    // key_event passes only Shift, Control and Alt bits in changed; it corrects the locks through
    // fix_dos_leds.
    if (changed & LockMask) tap_key(KN_CAPSLOCK, ss);
    if (changed & numlock_mask) tap_key(KN_NUMLOCK, ss);
    if (changed & scrolllock_mask) tap_key(KN_SCROLLLOCK, ss);
    return ss;
}

// The double negation compares on with on, whatever the bit positions. With dos_leds 2 and only
// SS_CAPSLOCK in ss, Scroll Lock agrees, Num Lock is wrongly on and Caps Lock wrongly off, so keys
// gets Num Lock, then Caps Lock, and the result is 2.
int lock_fix_keys(int dos_leds, unsigned ss, int keys[3]) {
    int n = 0;
    for (const ShiftKey& k : kShiftKeys)
        if (k.led && !(dos_leds & k.led) != !(ss & k.ss_bit)) keys[n++] = k.kn;
    return n;
}

// saved_ss must already hold the wanted lock bits; key_event copies them from the event before
// calling this.
void fix_dos_leds() {
    // Send what is queued first: a lock key still in the ring would make
    // the LEDs read now out of date.
    vkbdwrite();
    int leds = query_dos_leds();
    TRACE(T_KEYS, "fix_dos_leds: current-dosled=%x sss=%x\n", leds, saved_ss);
    int keys[3];
    int n = lock_fix_keys(leds, saved_ss, keys);
    for (int i = 0; i < n; i++) tap_key(keys[i], 0);
    vkbdwrite();
    resync_pending = 0;
}

KeyResult key_event(int kn, int make, unsigned state, int hot_char) {
    if (kn == 0) {
        TRACE(T_KEYS, "No such keynumber\n");
        return KEY_IGNORED;
    }
    // If Shift was released unseen, expected_evstate still has ShiftMask and state does not, so
    // the XOR yields ShiftMask and the break goes out before this key.
    unsigned changed = (state ^ expected_evstate) & (ShiftMask | ControlMask | lalt_mask | ralt_mask);
    if (changed) {
        TRACE(T_KEYS, "\nUnexpected shft/ctrl/alt Change %x  old-saved_ss=%x\n", changed, saved_ss);
        saved_ss = resync_modifiers(state, changed, saved_ss);
    }
    // Taken after the repair but before this key's own change, so emit gets the shift state in
    // which the key was struck.
    const unsigned ss0 = saved_ss;
    const LockKey* lk = lock_key(kn);
    // On a lock key's release the event's bit of that lock is stale.
    unsigned own_mask = lk && !make ? lock_mask(*lk) : 0;
    unsigned own_ss = lk && !make ? lk->ss_bit : 0;
    if (!(own_ss & SS_CAPSLOCK)) saved_ss = set_bit(saved_ss, SS_CAPSLOCK, state & LockMask);
    // A mask of 0 means no modifier carries this lock. saved_ss then keeps its own bit, which
    // lock_key_event toggles.
    if (numlock_mask && !(own_ss & SS_NUMLOCK))
        saved_ss = set_bit(saved_ss, SS_NUMLOCK, state & numlock_mask);
    if (scrolllock_mask && !(own_ss & SS_SCROLLLOCK))
        saved_ss = set_bit(saved_ss, SS_SCROLLLOCK, state & scrolllock_mask);

    // A lock's press is still checked: DOS is first brought to the state before the tap, so that
    // the tap toggles it the right way.
    unsigned lock_diff = (state ^ expected_evstate) & (LockMask | numlock_mask | scrolllock_mask) & ~own_mask;
    if (resync_pending || lock_diff) {
        if (resync_pending)
            TRACE(T_KEYS, "Resync_leds");
        else
            TRACE(T_KEYS, "\nUnexpected Lock State Change %x", lock_diff);
        TRACE(T_KEYS, " old-saved_ss=%x\n", ss0);
        fix_dos_leds();
    }
    TRACE(T_KEYS, "updated-save_ss=%x\n", saved_ss);
    if (!lk) saved_ss = update_ss(kn, make, saved_ss);
    TRACE(T_KEYS, "new-saved_ss=%x\n", saved_ss);

    const unsigned prev_expected = expected_evstate;
    // saved_ss already includes this key. A left Shift press arrives with ShiftMask clear, yet the
    // bit is set here, because the next event will show it.
    expected_evstate = expected_from(state);
    if (lk) {
        lock_key_event(*lk, make, state, ss0, prev_expected);
    } else {
        TRACE(T_KEYS, "new expected_evstate=%x\n", expected_evstate);
        // A seqState of 0 would match every state, so it is ruled out first. Further modifiers
        // held do not prevent a match.
        if (seqState && (expected_evstate & seqState) == seqState && hot_char &&
            hot_char == static_cast<unsigned char>(seqChar)) {
            TRACE_ANY("Menu seq.  seqState=%x\n", seqState);
            release_sequence_modifiers(ss0);
            vkbdwrite();
            TRACE(T_GENERAL, "Starting popup window\n");
            return KEY_HOTKEY;
        }
        // While zoomed, only the bytes are held back; the state tracking above still runs.
        if (!(valoState & ZOOMED)) queue_key(kn, make, ss0);
    }
    // putq writes to the stream only when the ring lacks room, so the stream is flagged as
    // writable for the bytes just queued.
    poll_fds[1].revents |= POLLOUT;
    return KEY_QUEUED;
}

void DOSKey(Widget, XtPointer, XEvent* event, Boolean*) {
    XKeyEvent* ke = &event->xkey;
    int make = event->type == KeyPress;
    int kn = key_xlate[ke->keycode & 0xff];
    TRACE(T_KEYS, "DOSKey %c c=%xh %d. kn=%d sym=%x\n", make ? 'M' : 'B', ke->keycode, ke->keycode,
          kn, static_cast<unsigned>(XLookupKeysym(ke, 0)));
    TRACE(T_KEYS, "evstate=%x expected_evstate=%x saved_ss=%x\n", ke->state, expected_evstate,
          saved_ss);
    int hot = 0;
    if (kn && seqState) {
        XKeyEvent plain = *ke;
        // Cleared so that held modifiers do not alter the character: Ctrl with a letter would
        // otherwise give a control code.
        plain.state = 0;
        char c[2] = {0, 0};
        if (XLookupString(&plain, c, 1, nullptr, nullptr) == 1) hot = static_cast<unsigned char>(c[0]);
    }
    if (key_event(kn, make, ke->state, hot) == KEY_HOTKEY) popup_menu();
}

int led_number(const char* name) {
    // The prefix match guarantees that name[3] can be read; at worst it is the NUL, which gives 0.
    if (!name || std::strncmp(name, "led", 3) != 0) return 0;
    switch (name[3]) {
    case '1': return 1;
    case '2': return 2;
    case '3': return 4;
    default: return 0;
    }
}

void request_resync() {
    // Ignored until init_modifiers has set the masks. The check itself waits for the next key
    // event with a known key number.
    if (resync_enabled) resync_pending = 1;
}

int key_scancode(int keycode) {
    unsigned char b[kMaxScanSeq] = {};
    // b starts as zeros, so bytes the sequence does not use read as 0. The bytes E0 1D would give
    // 0x1DE0.
    emit(key_xlate[keycode & 0xff], 1, 0, b);
    return b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24;
}

void init_modifiers(Display* dpy) {
    lalt_mask = ralt_mask = numlock_mask = scrolllock_mask = 0;
    XModifierKeymap* mm = XGetModifierMapping(dpy);
    for (int m = 0; mm && m < 8; m++) {
        for (int j = 0; j < mm->max_keypermod; j++) {
            // The map has eight rows of max_keypermod keycodes, one row per modifier. A key found
            // in row 3 gets the bit 1 << 3 = 8, which is Mod1Mask.
            KeyCode kc = mm->modifiermap[m * mm->max_keypermod + j];
            unsigned bit = 1u << m;
            switch (key_xlate[kc]) {
            case KN_LALT: lalt_mask = bit; break;
            case KN_RALT: ralt_mask = bit; break;
            case KN_NUMLOCK: numlock_mask = bit; break;
            case KN_SCROLLLOCK: scrolllock_mask = bit; break;
            default: break;
            }
        }
    }
    if (mm) XFreeModifiermap(mm);
    TRACE(T_KEYS, "modmasks: lalt=%x ralt=%x nl=%x sl=%x\n", lalt_mask, ralt_mask, numlock_mask,
          scrolllock_mask);
    TRACE(T_KEYS, "LockMask=%x\n", LockMask);
    capslock_led = led_number(app_res.capslock_led);
    numlock_led = led_number(app_res.numlock_led);
    scrolllock_led = led_number(app_res.scrolllock_led);
    TRACE(T_KEYS, "leds:cl=%d nl=%d sl=%d\n", capslock_led, numlock_led, scrolllock_led);
    resync_enabled = 1;
    // Nothing is assumed held or locked; the pending check makes the first key event compare the
    // locks with DOS's LEDs.
    saved_ss = 0;
    request_resync();
    if (dos_widget) {
        XtAddEventHandler(dos_widget, KeyPressMask | KeyReleaseMask, False, DOSKey, nullptr);
        // A window manager gives the keyboard to the shell; keys typed while
        // the pointer is outside the DOS window still belong to DOS.
        if (toplevel) XtSetKeyboardFocus(toplevel, dos_widget);
    }
}
