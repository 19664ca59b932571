/*
 * Drives the calculator engine without a window, mostly by typing labels. keys() starts from a
 * fresh calculator, presses the key for each label in a string, and reports the final display, the
 * number of bells and the Calc itself. check() runs it over a table of expected displays and bell
 * counts, so one row cannot affect the next. Tests that look at single key presses, or need an
 * operator without a key, work on a Calc directly.
 */
#include "calc.h"

#include <gtest/gtest.h>

#include <sstream>

namespace drummet {
namespace {

struct Pressed {
    std::string shown;
    int bells = 0;
    bool exited = false;
    int status = 0;
    Calc calc;
};

// Presses the space-separated labels from a fresh calculator.
Pressed keys(const std::string& labels) {
    Pressed r;
    r.calc = make_calc();
    std::istringstream in(labels);
    std::string label;
    // Labels are split at spaces, so a number is typed digit by digit: "1 0" is ten, whereas "16"
    // is the size key.
    while (in >> label) {
        const KeyDef* k = find_key(label);
        if (!k) {
            ADD_FAILURE() << "no key " << label;
            continue;
        }
        Outcome o = press(r.calc, *k);
        r.bells += o.bell;
        // The engine only asks for an exit, so it is recorded here and later labels are still
        // pressed.
        if (o.exit) {
            r.exited = true;
            r.status = o.status;
        }
    }
    r.shown = display(r.calc);
    return r;
}

struct Case {
    const char* keys;
    const char* shown;
    int bells;
};

void check(const Case* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        Pressed r = keys(cases[i].keys);
        EXPECT_EQ(r.shown, cases[i].shown) << cases[i].keys;
        EXPECT_EQ(r.bells, cases[i].bells) << cases[i].keys;
    }
}

// The display shows partial results too: in 2 * 3 + the '+' arrives at 7 against the stacked '*'
// at 16, so 6 appears before any "=".
TEST(DrummetCalc, PrioritiesAndParentheses) {
    const Case cases[] = {
        {"2 + 3 * 4 =", "14", 0},
        {"( 2 + 3 ) * 4 =", "20", 0},
        {"2 * ( 3 + 4 ) =", "14", 0},
        {"1 0 - 4 - 3 =", "3", 0},       // left to right
        {"1 0 0 / 5 / 2 =", "10", 0},
        {"2 + 3 * 4", "4", 0},           // nothing evaluated before "="
        {"2 * 3 + 4 =", "10", 0},
        {"2 * 3 +", "6", 0},             // a lower operator evaluates the higher one
        {"1 << 4 + 1 =", "32", 0},       // + binds tighter than a shift
        {"1 + 2 & 3 =", "3", 0},         // shifts and arithmetic tighter than &
        {"6 & 3 | 8 =", "10", 0},        // & ^ | share one priority, left to right
        {"6 | 3 & 5 =", "5", 0},
        {"6 ^ 3 =", "5", 0},
        {"7 * 8 / 3 =", "18", 0},
        {"( ( 1 + 2 ) * ( 3 + 4 ) ) =", "21", 0},
        {"( 2 + 3 =", "5", 0},           // "=" closes what is open
        {"2 + 3 ) =", "5", 0},           // a ")" without "(" changes nothing
        {"- 5 =", "-5", 0},              // the empty value is 0
    };
    check(cases, std::size(cases));
}

// Every operator against every priority class: "a x b y c =" evaluates the
// tighter of x and y first.
TEST(DrummetCalc, EveryOperatorAgainstEveryPriority) {
    // The levels state the precedence a second time, apart from the engine's own table, so that a
    // mistake there shows up as a difference.
    struct Op {
        const char* label;
        int level;  // higher binds tighter
        int32_t (*f)(int32_t, int32_t);
    } ops[] = {
        {"*", 3, [](int32_t a, int32_t b) { return a * b; }},
        {"/", 3, [](int32_t a, int32_t b) { return a / b; }},
        {"+", 2, [](int32_t a, int32_t b) { return a + b; }},
        {"-", 2, [](int32_t a, int32_t b) { return a - b; }},
        {"<<", 1, [](int32_t a, int32_t b) { return a << b; }},
        {">>", 1, [](int32_t a, int32_t b) { return a >> b; }},
        {"&", 0, [](int32_t a, int32_t b) { return a & b; }},
        {"|", 0, [](int32_t a, int32_t b) { return a | b; }},
        {"^", 0, [](int32_t a, int32_t b) { return a ^ b; }},
    };
    // These numbers keep every expected result defined: no divisor is 0, and the shift counts stay
    // between 1 and 6.
    const int32_t a = 9, b = 3, c = 2;
    for (const Op& x : ops)
        for (const Op& y : ops) {
            // 9 - 3 * 2 takes the right side first and gives 3; 9 - 3 - 2 has equal levels, goes
            // from the left and gives 4.
            int32_t want = y.level > x.level ? x.f(a, y.f(b, c)) : y.f(x.f(a, b), c);
            std::string k = std::string("9 ") + x.label + " 3 " + y.label + " 2 =";
            EXPECT_EQ(keys(k).shown, std::to_string(want)) << k;
        }
}

// Base, size and sign change how the stored 32 bits are read, not the bits: ffff in size 16 shows
// as -1 signed and 65535 unsigned.
TEST(DrummetCalc, DisplayInEachBaseAndSize) {
    const Case cases[] = {
        {"hex f f f f", "0000ffff", 0},
        {"hex 16 f f f f", "ffff", 0},
        {"hex 16 f f f f dec", "-1", 0},
        {"hex 16 f f f f unsgn dec", "65535", 0},
        {"hex f f f f f f f f dec", "-1", 0},
        {"hex f f f f f f f f unsgn dec", "4294967295", 0},
        {"1 0 oct", "00000000012", 0},
        {"1 0 16 oct", "000012", 0},
        {"5 bin", "00000000000000000000000000000101", 0},
        {"5 16 bin", "0000000000000101", 0},
        {"1 0 0 0 0 0 16", "-31072", 0},  // low 16 bits of 100000, signed
        {"bin 1 0 1 1 hex", "0000000b", 0},
        {"oct 7 7 dec", "63", 0},
        {"2 +/-", "-2", 0},
        {"2 +/- hex", "fffffffe", 0},
        {"5 ~", "-6", 0},
    };
    check(cases, std::size(cases));
}

TEST(DrummetCalc, DigitsOutsideTheBaseRing) {
    const Case cases[] = {
        {"bin 2", "00000000000000000000000000000000", 1},
        {"bin 1 9 1", "00000000000000000000000000000011", 1},
        {"oct 8 7", "00000000007", 1},
        {"a", "0", 1},
        {"hex a", "0000000a", 0},
    };
    check(cases, std::size(cases));
}

// The limit depends on how the number is read: 2147483647 in signed decimal, 4294967295 otherwise.
// A digit that would pass it rings and leaves the number as it was.
TEST(DrummetCalc, EntryStopsAtThe32BitLimit) {
    const Case cases[] = {
        {"2 1 4 7 4 8 3 6 4 7", "2147483647", 0},  // the largest that fits
        {"2 1 4 7 4 8 3 6 4 8", "214748364", 1},   // one more
        {"5 0 0 0 0 0 0 0 0 0", "500000000", 1},   // would wrap to 705032704
        {"unsgn 4 2 9 4 9 6 7 2 9 5", "4294967295", 0},
        {"unsgn 4 2 9 4 9 6 7 2 9 6", "429496729", 1},
        {"hex f f f f f f f f", "ffffffff", 0},
        {"hex f f f f f f f f 0", "ffffffff", 1},
        {"hex 1 0 0 0 0 0 0 0 0", "10000000", 1},
        {"bin 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1",
         "10000000000000000000000000000000", 1},
    };
    check(cases, std::size(cases));
}

// Hex 80000000 divided by -1 has no 32-bit quotient and wraps back to the most negative value.
// 10000 * 10000 in hex is 2 to the 32nd power, whose low 32 bits are 0.
TEST(DrummetCalc, DivisionAndOverflowNeverTrap) {
    const Case cases[] = {
        {"7 / 0 =", "7", 1},
        {"hex 8 0 0 0 0 0 0 0 dec / 1 +/- =", "-2147483648", 0},
        {"hex 7 f f f f f f f + 1 = dec", "-2147483648", 0},
        {"hex 8 0 0 0 0 0 0 0 - 1 = dec", "2147483647", 0},
        {"hex 1 0 0 0 0 * 1 0 0 0 0 =", "00000000", 0},
        {"1 << 3 1 = hex", "80000000", 0},
        {"1 << 3 2 =", "1", 0},  // the count is taken modulo 32
        {"1 6 +/- >> 2 =", "-4", 0},  // arithmetic: the sign stays
        {"hex 8 0 0 0 0 0 0 0 >> 4 =", "f8000000", 0},
    };
    check(cases, std::size(cases));
}

TEST(DrummetCalc, RemainderAndItsEdges) {
    // "%" has no key; the operator is reached through the operator path.
    struct R {
        int32_t x, y, want;
        int bells;
    } rows[] = {{7, 3, 1, 0}, {-7, 3, -1, 0}, {7, 0, 7, 1}, {INT32_MIN, -1, 0, 0}};
    // press() reads just proc and value, so a key made here works without being in kKeys.
    const KeyDef rem = {"%", "arithKey", Proc::Arith, '%'};
    const KeyDef eq = *find_key("=");
    for (const R& r : rows) {
        Calc c = make_calc();
        c.value = r.x;
        c.new_entry = false;
        int bells = press(c, rem).bell;
        c.value = r.y;
        c.new_entry = false;
        // The '%' press left pushed set. Clearing it, as digit() does, makes '=' push y; otherwise
        // '%' would find one operand and the key would be refused.
        c.pushed = false;
        bells += press(c, eq).bell;
        EXPECT_EQ(c.value, r.want) << r.x << " % " << r.y;
        EXPECT_EQ(bells, r.bells) << r.x << " % " << r.y;
    }
}

// In 2 + 5 CE/E 3 = only the 5 goes, and the waiting 2 + gives 5 in the end. C drops the waiting
// part as well, so 2 + 3 C 4 = is 4.
TEST(DrummetCalc, MemoryAndClearing) {
    const Case cases[] = {
        {"4 2 Sto 7 Rcl", "42", 0},
        {"4 2 Sto 1", "1", 0},  // Sto starts a new number
        {"4 2 Sto Clr Rcl", "0", 0},
        {"4 2 Sto C Rcl", "0", 0},  // C clears the memory too
        {"1 2 CE/E 3", "3", 0},
        {"2 + 5 CE/E 3 =", "5", 0},
        {"2 + 3 C 4 =", "4", 0},
        {"hex 16 unsgn C", "0", 0},
    };
    check(cases, std::size(cases));
    Pressed r = keys("hex 16 unsgn 5 Sto C");
    EXPECT_EQ(r.calc.base, 10);
    EXPECT_EQ(r.calc.size, 32);
    EXPECT_TRUE(r.calc.is_signed);
    EXPECT_EQ(r.calc.memory, 0);
    EXPECT_EQ(r.calc.nops, 1);
    EXPECT_EQ(r.calc.nvals, 0);
}

TEST(DrummetCalc, EqualsLeavesNoStaleValues) {
    Pressed r = keys("( 2 + 3 ) * 4 =");
    EXPECT_EQ(r.calc.nvals, 0);
    EXPECT_EQ(r.calc.nops, 1);
    EXPECT_EQ(r.calc.value, 20);
    // The result goes on: it is the left operand of the next operator.
    EXPECT_EQ(keys("2 + 3 = * 4 =").shown, "20");
    // A thousand calculations in a row never fill the stacks.
    std::string many;
    // The '(' of each round pushes the previous result under the group. If "=" left that value
    // behind, the 100 places would be full long before the last round.
    for (int i = 0; i < 1000; ++i) many += "( 1 + 2 ) * 3 = ";
    Pressed m = keys(many);
    EXPECT_EQ(m.shown, "9");
    EXPECT_EQ(m.bells, 0);
}

TEST(DrummetCalc, AFullStackRingsAndDropsTheKey) {
    std::string open;
    // Only the first '(' pushes a value, since pushed is set from then on, so the operator stack
    // is the one that fills.
    for (int i = 0; i < kStackSize - 1; ++i) open += "( ";  // "$" and 99 "("
    Pressed r = keys(open);
    EXPECT_EQ(r.calc.nops, kStackSize);
    EXPECT_EQ(r.bells, 0);
    r = keys(open + "(");
    EXPECT_EQ(r.calc.nops, kStackSize);
    EXPECT_EQ(r.bells, 1);
    // After the refused key the calculator still works: "=" closes them all.
    r = keys(open + "( 4 2 =");
    EXPECT_EQ(r.shown, "42");
    EXPECT_EQ(r.calc.nops, 1);
    // An operator with too few values is refused as well.
    r = keys("2 + ( =");
    // "=" takes 2 as the value of the open group, and then '+' has only that one value, so the
    // whole key is undone.
    EXPECT_EQ(r.bells, 1);
}

TEST(DrummetCalc, SettingKeysAndSensitivity) {
    Calc c = make_calc();
    const KeyDef& dec = *find_key("dec");
    const KeyDef& hex = *find_key("hex");
    EXPECT_FALSE(key_sensitive(c, dec));
    EXPECT_TRUE(key_sensitive(c, hex));
    EXPECT_FALSE(key_sensitive(c, *find_key("32")));
    EXPECT_FALSE(key_sensitive(c, *find_key("sgn")));
    EXPECT_TRUE(key_sensitive(c, *find_key("unsgn")));
    EXPECT_FALSE(press(c, dec).redisplay) << "an active setting does nothing";
    Outcome o = press(c, hex);
    EXPECT_TRUE(o.redisplay && o.sensitivity);
    EXPECT_TRUE(key_sensitive(c, dec));
    EXPECT_FALSE(key_sensitive(c, hex));
    EXPECT_FALSE(key_sensitive(c, kKeys[42])) << "the blank key";
    // A base change starts a new number.
    Pressed r = keys("1 2 hex 3");
    // Had the entry gone on, 3 after decimal 12 would show 000000c3, as 12 * 16 + 3 is 195.
    EXPECT_EQ(r.shown, "00000003");
}

TEST(DrummetCalc, KeyTable) {
    EXPECT_EQ(find_key("%"), nullptr);
    EXPECT_EQ(find_key(""), nullptr);
    EXPECT_EQ(find_key("x"), nullptr);
    EXPECT_STREQ(find_key("CE/E")->name, "controlKey");
    EXPECT_STREQ(kKeys[43].label, "+/-");
    EXPECT_STREQ(kKeys[43].name, "");
    EXPECT_EQ(kKeys[42].proc, Proc::Blank);
    Pressed r = keys("off");
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
}

TEST(DrummetCalc, DeleteDropsTheLastDigitShown) {
    struct D {
        const char* keys;
        const char* shown;
    } rows[] = {{"1 2 3", "12"}, {"1 2 3 +/-", "-12"}, {"hex f f f f f f f f", "0fffffff"},
                {"bin 1 0 1", "00000000000000000000000000000010"}, {"0", "0"}};
    for (const D& d : rows) {
        Pressed r = keys(d.keys);
        // Signed decimal rounds toward zero, so -123 becomes -12. In hex the value is divided as
        // unsigned, so ffffffff loses its last digit and a 0 comes in from the left.
        drop_digit(r.calc);
        EXPECT_EQ(display(r.calc), d.shown) << d.keys;
    }
}

}  // namespace
}  // namespace drummet
