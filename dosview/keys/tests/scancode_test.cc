/*
 * Checks the scan code bytes that emit() writes for a key number, a press or release flag and a
 * set of held shift and lock bits. The table test turns the zero-terminated bytes into hex text
 * and compares them with the expected make and break sequences. A second test walks the key
 * numbers 0 to 126 and checks the simple relation between make and break of one-byte keys. Each
 * call gets its state as an argument, so the cases do not depend on their order.
 */
#include <gtest/gtest.h>

#include "scancode.h"


#include <string>
#include <vector>

namespace {

// Stops at the first zero byte, so it relies on the terminator emit() writes. Bytes E0 4D become
// "E0 4D", with no leading blank.
std::string hex(const unsigned char* b) {
    std::string s;
    char t[4];
    for (; *b; b++) {
        std::snprintf(t, sizeof t, s.empty() ? "%02X" : " %02X", *b);
        s += t;
    }
    return s;
}

struct Case {
    const char* what;
    int kn;
    unsigned ss;
    const char* make;   // "" = nothing sent
    const char* brk;
};

const unsigned NL = SS_NUMLOCK, LS = SS_LSHIFT, RS = SS_RSHIFT;

// Grey keys are wrapped in fake shifts. With Num Lock on, right arrow sends E0 2A first and E0 AA
// after its break. With left Shift held, E0 AA lifts it first and E0 2A restores it; with both
// shifts held they are restored in reverse order.
const Case kCases[] = {
    {"letter a", 31, 0, "1E", "9E"},
    {"escape", 110, 0, "01", "81"},
    {"left shift", 44, 0, "2A", "AA"},
    {"grave, key 1", 1, 0, "29", "A9"},
    {"less-than key", 45, 0, "56", "D6"},
    {"right ctrl", 64, 0, "E0 1D", "E0 9D"},
    {"right alt", 62, 0, "E0 38", "E0 B8"},
    {"keypad enter", 108, 0, "E0 1C", "E0 9C"},
    {"keypad 7 ignores num lock", 91, NL, "47", "C7"},
    {"right arrow, num lock, no shift", 89, NL, "E0 2A E0 4D", "E0 CD E0 AA"},
    {"right arrow, num lock and shift", 89, NL | LS, "E0 4D", "E0 CD"},
    {"right arrow, left shift", 89, LS, "E0 AA E0 4D", "E0 CD E0 2A"},
    {"right arrow, right shift", 89, RS, "E0 B6 E0 4D", "E0 CD E0 36"},
    {"right arrow, both shifts", 89, LS | RS, "E0 AA E0 B6 E0 4D", "E0 CD E0 36 E0 2A"},
    {"right arrow, nothing held", 89, 0, "E0 4D", "E0 CD"},
    {"insert, num lock", 75, NL, "E0 2A E0 52", "E0 D2 E0 AA"},
    {"page down, ctrl only", 86, SS_LCTRL, "E0 51", "E0 D1"},
    {"keypad divide ignores num lock", 95, NL, "E0 35", "E0 B5"},
    {"keypad divide, left shift", 95, LS | NL, "E0 AA E0 35", "E0 B5 E0 2A"},
    {"print screen", 124, 0, "E0 2A E0 37", "E0 B7 E0 AA"},
    {"shift+print screen", 124, LS, "E0 37", "E0 B7"},
    {"ctrl+print screen", 124, SS_LCTRL, "E0 2A E0 37", "E0 B7 E0 AA"},
    {"alt+print screen is SysRq", 124, SS_LALT, "54", "D4"},
    {"right alt+print screen", 124, SS_RALT, "54", "D4"},
    {"pause", 126, 0, "E1 1D 45 E1 9D C5", ""},
    {"ctrl+pause is break", 126, SS_LCTRL, "E0 46 E0 C6", ""},
    {"right ctrl+pause", 126, SS_RCTRL, "E0 46 E0 C6", ""},
    {"no key 14", 14, 0, "", ""},
    {"no key 0", 0, 0, "", ""},
    {"beyond the table", 127, 0, "", ""},
    {"negative", -1, 0, "", ""},
};

TEST(Emit, EveryKeyClassGivesItsSequence) {
    for (const Case& c : kCases) {
        unsigned char b[kMaxScanSeq];
        int got = emit(c.kn, 1, c.ss, b);
        EXPECT_EQ(got, *c.make ? 1 : 0) << c.what;
        // The buffer is read only if emit() reported a sequence, since otherwise it may hold
        // nothing valid.
        EXPECT_EQ(got ? hex(b) : "", c.make) << c.what << " make";
        got = emit(c.kn, 0, c.ss, b);
        EXPECT_EQ(got ? hex(b) : "", c.brk) << c.what << " break";
    }
}

TEST(Emit, PlainBreakIsMakeWithTopBit) {
    for (int kn = 0; kn <= 126; kn++) {
        unsigned char m[kMaxScanSeq], b[kMaxScanSeq];
        // The buffers hold unset bytes until emit() succeeds, so its result is tested before m[1].
        if (!emit(kn, 1, 0, m) || m[1] != 0) continue;  // one-byte keys only
        ASSERT_TRUE(emit(kn, 0, 0, b)) << kn;
        EXPECT_EQ(b[0], m[0] | 0x80) << kn;
        EXPECT_EQ(b[1], 0) << kn;
        // A make code with the top bit already set would equal its own break code. For the letter
        // a, 0x1E gives 0x9E.
        EXPECT_LT(m[0], 0x80) << kn;
    }
}

}  // namespace
