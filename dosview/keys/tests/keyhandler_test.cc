#include <gtest/gtest.h>

#include "keyhandler.h"

#include <X11/X.h>
#include <poll.h>

#include <string>
#include <vector>

#include "hotkey.h"
#include "kbring.h"
#include "scancode.h"
#include "valo.h"
#include "xlate.h"

namespace {

int fake_leds = 0;
int led_queries = 0;
int fake_query() {
    led_queries++;
    return fake_leds;
}

// The modifier layout of a current X server: both Alts on Mod1, Num Lock on
// Mod2, Scroll Lock on no modifier.
class KeyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kbq_reset();
        keyb_stream = -1;  // bytes stay in the ring for the test to read
        valoState = 0;
        saved_ss = 0;
        expected_evstate = 0;
        lalt_mask = ralt_mask = Mod1Mask;
        numlock_mask = Mod2Mask;
        scrolllock_mask = 0;
        resync_enabled = 1;
        resync_pending = 0;
        seqState = 0;
        seqChar = 0;
        fake_leds = 0;
        led_queries = 0;
        query_dos_leds = fake_query;
    }
    // One key event; returns the bytes it queued, as hex.
    std::string key(int kn, bool press, unsigned state, int hot = 0) {
        last_ = key_event(kn, press, state, hot);
        return take();
    }
    std::string take() {
        std::string s;
        char t[4];
        while (ring_used(kbq)) {
            const unsigned char* p;
            size_t n = ring_chunk(kbq, &p);
            for (size_t i = 0; i < n; i++) {
                std::snprintf(t, sizeof t, s.empty() ? "%02X" : " %02X", p[i]);
                s += t;
            }
            ring_consume(kbq, n);
        }
        return s;
    }
    KeyResult last_ = KEY_IGNORED;
};

TEST_F(KeyTest, PlainKeyInStep) {
    EXPECT_EQ(key(31, true, 0), "1E");
    EXPECT_TRUE(poll_fds[1].revents & POLLOUT);
    EXPECT_EQ(key(31, false, 0), "9E");
}

TEST_F(KeyTest, UnknownKeyIsIgnored) {
    EXPECT_EQ(key(0, true, ShiftMask), "");
    EXPECT_EQ(last_, KEY_IGNORED);
    EXPECT_EQ(saved_ss, 0u);
}

TEST_F(KeyTest, ShiftSeenInXFirstPressesItInDos) {
    EXPECT_EQ(key(31, true, ShiftMask), "2A 1E");
    EXPECT_EQ(saved_ss & SS_LSHIFT, SS_LSHIFT);
    // And let go when X no longer has it.
    EXPECT_EQ(key(31, true, 0), "AA 1E");
    EXPECT_EQ(saved_ss & (SS_LSHIFT | SS_RSHIFT), 0u);
}

TEST_F(KeyTest, AltSeenInXUsesRightAltWhenBothShareAModifier) {
    EXPECT_EQ(key(31, true, Mod1Mask), "E0 38 1E");
    EXPECT_EQ(saved_ss & SS_RALT, SS_RALT);
}

TEST_F(KeyTest, ShiftedGreyArrowWithNumLockOff) {
    EXPECT_EQ(key(44, true, 0), "2A");
    EXPECT_EQ(key(89, true, ShiftMask), "E0 AA E0 4D");
    EXPECT_EQ(key(89, false, ShiftMask), "E0 CD E0 2A");
    EXPECT_EQ(key(44, false, ShiftMask), "AA");
    EXPECT_EQ(saved_ss, 0u);
    EXPECT_EQ(expected_evstate, 0u);
}

TEST_F(KeyTest, GreyArrowWithNumLockOn) {
    saved_ss = SS_NUMLOCK;
    expected_evstate = Mod2Mask;
    EXPECT_EQ(key(89, true, Mod2Mask), "E0 2A E0 4D");
    EXPECT_EQ(key(89, false, Mod2Mask), "E0 CD E0 AA");
    EXPECT_EQ(led_queries, 0);
}

TEST_F(KeyTest, PauseWithAndWithoutCtrl) {
    EXPECT_EQ(key(126, true, 0), "E1 1D 45 E1 9D C5");
    EXPECT_EQ(key(126, false, 0), "");
    EXPECT_EQ(key(58, true, 0), "1D");
    EXPECT_EQ(key(126, true, ControlMask), "E0 46 E0 C6");
    EXPECT_EQ(key(126, false, ControlMask), "");
}

TEST_F(KeyTest, AltPrintScreenIsSysRq) {
    EXPECT_EQ(key(60, true, 0), "38");
    EXPECT_EQ(key(124, true, Mod1Mask), "54");
    EXPECT_EQ(key(124, false, Mod1Mask), "D4");
    EXPECT_EQ(key(60, false, Mod1Mask), "B8");
}

// A lock key toggles DOS once per tap on a server that reports a press and
// a release; the X state in each event is the state before that event.
TEST_F(KeyTest, LockTapsToggleDosOncePerTap) {
    const struct {
        int kn;
        unsigned mask;  // 0: no modifier for this lock
        unsigned bit;
        const char* tap;
    } locks[] = {{30, LockMask, SS_CAPSLOCK, "3A BA"},
                 {90, Mod2Mask, SS_NUMLOCK, "45 C5"},
                 {125, 0, SS_SCROLLLOCK, "46 C6"}};
    for (const auto& l : locks) {
        SetUp();
        EXPECT_EQ(key(l.kn, true, 0), l.tap) << l.kn;
        EXPECT_EQ(key(l.kn, false, l.mask), "") << l.kn;
        EXPECT_EQ(saved_ss & l.bit, l.bit) << l.kn;
        EXPECT_EQ(key(31, true, l.mask), "1E") << l.kn;
        EXPECT_EQ(key(31, false, l.mask), "9E") << l.kn;
        // Second tap: on a press the lock is still on, on the release too.
        EXPECT_EQ(key(l.kn, true, l.mask), l.tap) << l.kn;
        EXPECT_EQ(key(l.kn, false, l.mask), "") << l.kn;
        EXPECT_EQ(saved_ss & l.bit, 0u) << l.kn;
        EXPECT_EQ(key(31, true, 0), "1E") << l.kn;
        EXPECT_EQ(led_queries, 0) << l.kn;
        EXPECT_EQ(expected_evstate & (LockMask | Mod2Mask), 0u) << l.kn;
    }
}

TEST_F(KeyTest, LockChangedOutsideTheWindowIsFixedFromDosLeds) {
    // X turned Caps Lock on while DOS did not see it; DOS's LEDs are off.
    EXPECT_EQ(key(31, true, LockMask), "3A BA 1E");
    EXPECT_EQ(led_queries, 1);
    EXPECT_EQ(saved_ss & SS_CAPSLOCK, SS_CAPSLOCK);
    // DOS's LEDs already agree: nothing to press.
    fake_leds = 1 | 2;
    EXPECT_EQ(key(31, true, LockMask | Mod2Mask), "1E");
    EXPECT_EQ(led_queries, 2);
}

TEST_F(KeyTest, FocusReturnResyncsLocksScrollNumCaps) {
    fake_leds = 1 | 2 | 4;  // DOS has every lock on, X none
    request_resync();
    EXPECT_EQ(key(31, true, 0), "46 C6 45 C5 3A BA 1E");
    EXPECT_EQ(resync_pending, 0);
    EXPECT_EQ(key(31, false, 0), "9E");
    EXPECT_EQ(led_queries, 1);
}

TEST_F(KeyTest, ResyncWaitsForStartUp) {
    resync_enabled = 0;
    request_resync();
    EXPECT_EQ(resync_pending, 0);
}

TEST_F(KeyTest, HotKeyReleasesAltInDosAndIsNotSent) {
    seqState = Mod1Mask;
    seqChar = 'd';
    EXPECT_EQ(key(60, true, 0, 0), "38");
    EXPECT_EQ(key(33, true, Mod1Mask, 'd'), "38 B8 E0 38 E0 B8");
    EXPECT_EQ(last_, KEY_HOTKEY);
    // Another letter with Alt is an ordinary key.
    EXPECT_EQ(key(31, true, Mod1Mask, 'a'), "1E");
    EXPECT_EQ(last_, KEY_QUEUED);
}

TEST_F(KeyTest, HotKeyWithCtrlShift) {
    seqState = ShiftMask | ControlMask;
    seqChar = 'x';
    key(44, true, 0);
    key(58, true, ShiftMask);
    EXPECT_EQ(key(47, true, ShiftMask | ControlMask, 'x'), "2A AA 36 B6 1D 9D E0 1D E0 9D");
    EXPECT_EQ(last_, KEY_HOTKEY);
}

TEST_F(KeyTest, NothingIsQueuedWhileZoomed) {
    valoState = ZOOMED;
    EXPECT_EQ(key(31, true, 0), "");
    EXPECT_EQ(key(30, true, 0), "");
}

// What DOS is made to press or let go of when X's Shift, Control or Alt
// differs from it, and the shift state that results.
TEST_F(KeyTest, ResyncModifiersPressesAndReleasesBothSides) {
    const struct {
        const char* what;
        unsigned ralt;  // ralt_mask; lalt_mask is Mod1
        unsigned state, changed, ss;
        const char* bytes;
        unsigned new_ss;
    } cases[] = {
        {"shift appears", Mod1Mask, ShiftMask, ShiftMask, 0, "2A", SS_LSHIFT},
        {"both shifts let go", Mod1Mask, 0, ShiftMask, SS_LSHIFT | SS_RSHIFT, "AA B6", 0},
        {"right shift let go", Mod1Mask, 0, ShiftMask, SS_RSHIFT | SS_NUMLOCK, "B6", SS_NUMLOCK},
        {"control appears", Mod1Mask, ControlMask, ControlMask, 0, "1D", SS_LCTRL},
        {"right control let go", Mod1Mask, 0, ControlMask, SS_RCTRL, "E0 9D", 0},
        {"both controls let go", Mod1Mask, 0, ControlMask, SS_LCTRL | SS_RCTRL, "9D E0 9D", 0},
        {"alt appears, one modifier", Mod1Mask, Mod1Mask, Mod1Mask, 0, "E0 38", SS_RALT},
        {"left alt appears, own modifiers", Mod5Mask, Mod1Mask, Mod1Mask, 0, "38", SS_LALT},
        {"right alt appears, own modifiers", Mod5Mask, Mod5Mask, Mod5Mask, 0, "E0 38", SS_RALT},
        {"both alts let go", Mod1Mask, 0, Mod1Mask, SS_LALT | SS_RALT, "B8 E0 B8", 0},
        {"shift then control", Mod1Mask, ShiftMask | ControlMask, ShiftMask | ControlMask, 0, "2A 1D",
         SS_LSHIFT | SS_LCTRL},
        {"unchanged bits are left alone", Mod1Mask, ShiftMask, ShiftMask, SS_LCTRL, "2A",
         SS_LSHIFT | SS_LCTRL},
    };
    for (const auto& c : cases) {
        ralt_mask = c.ralt;
        EXPECT_EQ(resync_modifiers(c.state, c.changed, c.ss), c.new_ss) << c.what;
        EXPECT_EQ(take(), c.bytes) << c.what;
    }
}

TEST(KeyTables, UpdateSs) {
    const struct {
        int kn;
        unsigned bit;
    } cases[] = {{30, SS_CAPSLOCK}, {44, SS_LSHIFT}, {57, SS_RSHIFT},   {58, SS_LCTRL}, {60, SS_LALT},
                 {62, SS_RALT},     {64, SS_RCTRL},  {90, SS_NUMLOCK}, {125, SS_SCROLLLOCK}};
    for (const auto& c : cases) {
        EXPECT_EQ(update_ss(c.kn, 1, 0x200), 0x200 | c.bit) << c.kn;
        EXPECT_EQ(update_ss(c.kn, 0, 0x1ff), 0x1ff & ~c.bit) << c.kn;
    }
    EXPECT_EQ(update_ss(31, 1, 0x55), 0x55u);
}

TEST(KeyTables, LockFixKeys) {
    const struct {
        int leds;
        unsigned ss;
        std::vector<int> keys;
    } cases[] = {
        {0, 0, {}},
        {7, SS_CAPSLOCK | SS_NUMLOCK | SS_SCROLLLOCK, {}},
        {1, 0, {30}},
        {0, SS_NUMLOCK, {90}},
        {4, SS_CAPSLOCK, {125, 30}},
        {7, 0, {125, 90, 30}},
    };
    for (const auto& c : cases) {
        int keys[3];
        int n = lock_fix_keys(c.leds, c.ss, keys);
        EXPECT_EQ(std::vector<int>(keys, keys + n), c.keys) << c.leds << " " << c.ss;
    }
}

TEST(KeyTables, LedNumbers) {
    const struct {
        const char* name;
        int n;
    } cases[] = {{"led1", 1}, {"led2", 2}, {"led3", 4}, {"led4", 0},
                 {"led", 0},  {"none", 0}, {"led2x", 2}, {nullptr, 0}};
    for (const auto& c : cases) EXPECT_EQ(led_number(c.name), c.n) << (c.name ? c.name : "null");
}

TEST(KeyTables, KeyScancodeOfAKeycode) {
    load_builtin_xlate(key_xlate);
    EXPECT_EQ(key_scancode(40), 0x20);  // d
    key_xlate[114] = 89;                // evdev Right
    EXPECT_EQ(key_scancode(114), 0x4DE0);  // no fake shift at shift state 0
    EXPECT_EQ(key_scancode(200), 0);
}

}  // namespace
