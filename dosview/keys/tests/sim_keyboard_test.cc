// The simulated DOS keyboard reads the sequences the key handler sends as a
// PC's keyboard handler would: the lock state it reports must follow.
#include <gtest/gtest.h>

#include <vector>

#include "keyboard.h"

namespace {

// In leds, Caps Lock is 1, Num Lock 2 and Scroll Lock 4, as the tap rows show. The three flags
// tell whether either key of a pair is still down at the end.
struct Case {
    const char* what;
    std::vector<uint8_t> codes;
    int leds;
    bool shift, ctrl;
    bool alt = false;
};

TEST(SimDosKeyboard, LockStateFollowsEverySequence) {
    // The rows aim at codes that mean something else after a prefix. Plain 0x45 toggles Num Lock,
    // but inside the 0xe1 sequence it must not; 0xe0 0xb6 must not release a right Shift that 0x36
    // pressed. Left and right Ctrl or Alt have to be tracked apart, so that letting go of one
    // keeps the other.
    const Case cases[] = {
        {"caps lock tap", {0x3a, 0xba}, 1, false, false},
        {"pause is no ctrl+num lock", {0xe1, 0x1d, 0x45, 0xe1, 0x9d, 0xc5}, 0, false, false},
        {"ctrl+break is no scroll lock", {0x1d, 0xe0, 0x46, 0xe0, 0xc6, 0x9d}, 0, false, false},
        {"num lock, then a grey arrow's fake shifts", {0x45, 0xc5, 0xe0, 0x2a, 0xe0, 0x4d}, 2, false, false},
        {"right shift held over a grey arrow", {0x36, 0xe0, 0xb6, 0xe0, 0x4d}, 0, true, false},
        {"left shift held over a grey arrow", {0x2a, 0xe0, 0xaa, 0xe0, 0x4d}, 0, true, false},
        {"right ctrl held", {0xe0, 0x1d}, 0, false, true},
        {"right ctrl still held after left ctrl let go", {0x1d, 0xe0, 0x1d, 0x9d}, 0, false, true},
        {"left ctrl still held after right ctrl let go", {0x1d, 0xe0, 0x1d, 0xe0, 0x9d}, 0, false, true},
        {"both ctrls let go", {0x1d, 0xe0, 0x1d, 0x9d, 0xe0, 0x9d}, 0, false, false},
        {"right alt still held after left alt let go", {0x38, 0xe0, 0x38, 0xb8}, 0, false, false, true},
        {"both alts let go", {0x38, 0xe0, 0x38, 0xe0, 0xb8, 0xb8}, 0, false, false, false},
        {"scroll lock tap", {0x46, 0xc6}, 4, false, false},
    };
    for (const Case& c : cases) {
        // A fresh keyboard for each row, as a lock left on by one would change the next.
        Keyboard k;
        kbd_receive(k, c.codes.data(), c.codes.size(), nullptr);
        EXPECT_EQ(dos_leds(k), c.leds) << c.what;
        EXPECT_EQ(k.shift, c.shift) << c.what;
        EXPECT_EQ(k.ctrl, c.ctrl) << c.what;
        EXPECT_EQ(k.alt, c.alt) << c.what;
        // The record must hold the raw bytes in order, including prefixes and fake shifts that
        // change no state.
        EXPECT_EQ(k.received, c.codes) << c.what;
    }
}

// The character DOS makes of a make code, by the state of the shifts and locks.
TEST(SimDosKeyboard, CharacterOfAMakeCode) {
    // A ch of 0 means the key makes no character. Shift and Caps Lock cancel out on letters, so
    // both together give 'a', and Shift likewise undoes Num Lock on keypad 7.
    const struct {
        const char* what;
        bool shift, caps, num, extended;
        uint8_t code;
        char ch;
    } cases[] = {
        {"a", false, false, false, false, 0x1e, 'a'},
        {"shift+a", true, false, false, false, 0x1e, 'A'},
        {"caps lock+a", false, true, false, false, 0x1e, 'A'},
        {"caps lock+shift+a", true, true, false, false, 0x1e, 'a'},
        {"caps lock leaves 1 alone", false, true, false, false, 0x02, '1'},
        {"keypad 7 with num lock", false, false, true, false, 0x47, '7'},
        {"keypad 7 without num lock is Home", false, false, false, false, 0x47, 0},
        {"keypad 7 with num lock and shift is Home", true, false, true, false, 0x47, 0},
        {"keypad minus without num lock", false, false, false, false, 0x4a, '-'},
        {"keypad plus with num lock and shift", true, false, true, false, 0x4e, '+'},
        {"keypad star", false, false, false, false, 0x37, '*'},
        {"keypad divide", false, false, false, true, 0x35, '/'},
        {"keypad enter", false, false, false, true, 0x1c, '\r'},
        {"grey arrow", false, false, true, true, 0x48, 0},
    };
    for (const auto& c : cases) {
        Keyboard k;
        // The state is set by hand instead of through kbd_receive, so only the lookup is tested;
        // extended takes the place of a 0xe0 prefix.
        k.shift = c.shift;
        k.caps = c.caps;
        k.num = c.num;
        k.extended = c.extended;
        EXPECT_EQ(scancode_char(k, c.code), c.ch) << c.what;
    }
}

TEST(SimDosKeyboard, PauseInTheMiddleOfTypingLosesNothing) {
    Keyboard k;
    // The six Pause bytes sit between a tap of a and a tap of b. Read one by one, 0x1d would press
    // Ctrl and 0x45 would switch Num Lock on.
    const uint8_t codes[] = {0x1e, 0x9e, 0xe1, 0x1d, 0x45, 0xe1, 0x9d, 0xc5, 0x30, 0xb0};
    kbd_receive(k, codes, sizeof codes, nullptr);
    EXPECT_EQ(scancode_char(k, 0x30), 'b');
    EXPECT_EQ(dos_leds(k), 0);
    // Zero means the whole Pause sequence was used up, so 0x30 after it was read as an ordinary
    // key.
    EXPECT_EQ(k.pause_left, 0);
}

}  // namespace
