/*
 * Types key sequences into the calculator engine and compares the display text, the state fields
 * and the number of refused keys with fixed results. keys() turns a string into key codes and
 * hands them to calc_key one by one, while run() does so on a fresh Calc and returns the display
 * for the tables. Tests in several steps keep one Calc, so what earlier keys left behind is part
 * of what is checked.
 */
#include "engine.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

namespace vorpen {
namespace {

// Digits have no entry here; keys() gets their codes from code_of_digit instead.
const std::map<std::string, int>& codes() {
    static const std::map<std::string, int> m = {
        {"1/x", 0}, {"x2", 1}, {"sqrt", 2}, {"C", 3}, {"AC", 4}, {"INV", 5}, {"sin", 6},
        {"cos", 7}, {"tan", 8}, {"DRG", 9}, {"e", 10}, {"EE", 11}, {"log", 12}, {"ln", 13},
        {"^", 14}, {"pi", 15}, {"!", 16}, {"(", 17}, {")", 18}, {"/", 19}, {"STO", 20},
        {"*", 24}, {"RCL", 25}, {"-", 29}, {"SUM", 30}, {"+", 34}, {"XM", 35}, {".", 37},
        {"neg", 38}, {"=", 39}, {"ENT", 40}, {"XY", 41}, {"ex", 42}, {"10x", 43}, {"R", 44},
        {"BS", 46}};
    return m;
}

// Runs space-separated keys; a run of digits is typed digit by digit.
// Returns how many keys were refused.
int keys(Calc& c, const std::string& seq) {
    std::istringstream in(seq);
    std::string tok;
    int refused = 0;
    while (in >> tok) {
        // The whole token is looked up before it is split, because names such as "10x" and "x2"
        // contain digits and would otherwise be typed as numbers.
        auto it = codes().find(tok);
        if (it != codes().end()) {
            refused += !calc_key(c, it->second);
            continue;
        }
        for (char ch : tok) {
            // A lone "." is found in the table; this branch serves points inside a number, as in
            // "1.5".
            if (ch == '.') {
                refused += !calc_key(c, 37);
                continue;
            }
            EXPECT_TRUE(ch >= '0' && ch <= '9') << "bad token " << tok;
            refused += !calc_key(c, code_of_digit(ch - '0'));
        }
    }
    return refused;
}

// The count of refused keys is dropped, so a table row can judge a refused key only by the display
// it leaves.
std::string run(bool rpn, const std::string& seq) {
    Calc c = calc_new(rpn);
    keys(c, seq);
    return c.display;
}

struct Case {
    const char* keys;
    const char* display;
};

// Operators of equal rank go left to right: 2 ^ 3 ^ 2 is 8 ^ 2 = 64, not 2 ^ 9. A second operator
// replaces the first, so 2 * - 3 is 2 - 3 = -1. One C after typing drops just the number (2 + 3 C
// 4 gives 6), while C right after an operator, or a second C, drops the pending sum too.
TEST(VorpenInfix, Table) {
    // XY swaps the two operands, so 7 + 2 XY shows 7 and still adds up to 9. BS takes a fresh
    // exponent off in one step: 1 EE BS 2 gives 12. For factorials, 500 is still computed and
    // overflows, 501 is refused as an error, and 170 is the last that fits a double.
    const Case cases[] = {
        {"2 + 3 * 4 =", "14"},
        {"2 * 3 + 4 =", "10"},
        {"1 - 2 * 3 - 4 =", "-9"},
        {"8 / 2 / 2 =", "2"},
        {"2 ^ 3 ^ 2 =", "64"},
        {"2 + ( 3 =", "5"},
        {"( 3 =", "3"},
        {"2 * ( 3 + 4 ) =", "14"},
        {"2 * ( 3 + 4 )", "7"},
        {"2 + * 3 =", "6"},
        {"2 * - 3 =", "-1"},
        {"2 + 3 C C 4 =", "4"},
        {"2 + C 5 =", "5"},
        {"2 + 3 C 4 =", "6"},
        {"1.5 + .25 =", "1.75"},
        {"0 0 7", "7"},
        {"5 neg", "-5"},
        {"5 neg neg", "5"},
        {"0 neg", "0"},
        {"5 sqrt neg", "-2.236068"},
        {"3 x2", "9"},
        {"9 INV x2", "3"},
        {"4 1/x", "0.25"},
        {"2 INV log", "100"},
        {"100 log", "2"},
        {"1 ln", "0"},
        {"0 INV ln", "1"},
        {"pi", "3.1415927"},
        {"e", "2.7182818"},
        {"0 !", "1"},
        {"3 !", "6"},
        {"3.5 !", "error"},
        {"1 neg !", "error"},
        {"501 !", "error"},
        {"500 !", "overflow"},
        {"171 !", "overflow"},
        {"170 !", "7.25741e+306"},
        {"1 / 0 =", "divide by 0"},
        {"0 / 0 =", "invalid op"},
        {"0 1/x", "divide by 0"},
        {"1 neg sqrt", "error"},
        {"0 log", "error"},
        {"5 STO C RCL", "5"},
        {"5 STO 3 SUM RCL", "8"},
        {"5 XM", "0"},
        {"5 XM RCL", "5"},
        {"7 + 2 XY", "7"},
        {"7 + 2 XY =", "9"},
        {"12 BS", "1"},
        {"1 BS", "0"},
        {"5 INV BS", "0"},
        {"1.5 BS BS 7", "17"},
        {"1 EE 5 neg", "1E-5"},
        {"1 EE 5 neg =", "1e-05"},
        {"1 EE BS 2", "12"},
        {"1 EE BS BS 2", "2"},
        {"EE 3", "0E+3"},
        {"1 AC", "0"},
    };
    for (const Case& k : cases) EXPECT_EQ(run(false, k.keys), k.display) << k.keys;
}

TEST(VorpenInfix, ErrorRefusesAllButClearAndOff) {
    Calc c = calc_new(false);
    // The = that causes the error is itself accepted; only the two keys typed after it count as
    // refused.
    EXPECT_EQ(keys(c, "1 / 0 ="), 0);
    EXPECT_EQ(c.display, "divide by 0");
    EXPECT_EQ(keys(c, "5 +"), 2);
    EXPECT_EQ(c.display, "divide by 0");
    EXPECT_EQ(keys(c, "C 5 + 1 ="), 0);
    EXPECT_EQ(c.display, "6");
}

TEST(VorpenInfix, Indicators) {
    Calc c = calc_new(false);
    EXPECT_TRUE(c.indicators[kDEG]);
    EXPECT_FALSE(c.indicators[kRAD] || c.indicators[kGRAD] || c.indicators[kM] ||
                 c.indicators[kINV] || c.indicators[kP]);
    keys(c, "INV");
    EXPECT_TRUE(c.indicators[kINV]);
    // The second INV switches the first one off again; the open parenthesis then lights P and the
    // store lights M.
    keys(c, "INV ( 5 STO");
    EXPECT_FALSE(c.indicators[kINV]);
    EXPECT_TRUE(c.indicators[kP]);
    EXPECT_TRUE(c.indicators[kM]);
    keys(c, ") DRG");
    EXPECT_FALSE(c.indicators[kP]);
    EXPECT_TRUE(c.indicators[kRAD]);
    EXPECT_FALSE(c.indicators[kDEG]);
    keys(c, "DRG");
    EXPECT_TRUE(c.indicators[kGRAD]);
    keys(c, "AC");
    EXPECT_TRUE(c.indicators[kDEG]);
    EXPECT_FALSE(c.indicators[kM] || c.indicators[kGRAD]);
}

// DRG steps through DEG, RAD, GRAD and back to DEG. With INV it also converts the number shown:
// 180 degrees become 3.1415927, 1 radian becomes 200 / pi = 63.661977 grads, and 100 grads become
// 90 degrees.
TEST(VorpenInfix, AngleModes) {
    const Case cases[] = {
        {"30 sin", "0.5"},
        {"1 INV tan", "45"},
        {"DRG 1 INV sin", "1.5707963"},
        {"DRG DRG 100 sin", "1"},
        {"DRG DRG 1 INV sin", "100"},
        {"180 INV DRG", "3.1415927"},
        {"DRG 1 INV DRG", "63.661977"},
        {"DRG DRG 100 INV DRG", "90"},
        {"DRG DRG DRG 30 sin", "0.5"},
    };
    for (const Case& k : cases) EXPECT_EQ(run(false, k.keys), k.display) << k.keys;
    Calc c = calc_new(false);
    keys(c, "180 INV DRG");
    EXPECT_EQ(c.drg, 1);
}

// Results with an exponent are cut to 12 characters, and the mantissa pays for a longer exponent
// or a minus sign: six decimals with e+99, five with e+100, four when negative as well. Digits are
// dropped, not rounded.
TEST(VorpenDisplay, Trimming) {
    Calc c = calc_new(false);
    keys(c, "10 INV 10x x2 x2 x2");  // 1e80
    keys(c, "C 3 1/x * 1 EE 99 neg neg =");
    EXPECT_EQ(c.display, "3.333333e+98");
    c = calc_new(false);
    keys(c, "3 1/x * 1 EE 99 * 10 =");  // 14 characters, 5 of them exponent
    EXPECT_EQ(c.display, "3.333333e+99");
    c = calc_new(false);
    keys(c, "3 1/x * 1 EE 99 * 100 =");
    EXPECT_EQ(c.display, "3.33333e+100");
    c = calc_new(false);
    keys(c, "3 1/x neg * 1 EE 99 * 100 =");
    EXPECT_EQ(c.display, "-3.3333e+100");
    c = calc_new(false);
    keys(c, "3 1/x =");
    EXPECT_EQ(c.display, "0.33333333");
}

// A digit is taken only while the text is shorter than 11 characters, but a point or "E+" may
// bring it to 12. So 1234567890 EE fits and leaves no room for the 5, and 12345678901 EE does not
// fit at all.
TEST(VorpenDisplay, TypingLimits) {
    const Case cases[] = {
        {"123456789012345", "12345678901"},
        {"12345678901 .", "12345678901."},
        {"12345678901 . 5", "12345678901."},
        {"1234567890 EE 5", "1234567890E+"},
        {"12345678901 EE 5", "12345678901"},
        {"12345678 EE 55 neg", "12345678E-5"},
        {"1.5 . 2", "1.52"},
        {"1 EE 2 EE 3", "1E+23"},
    };
    for (const Case& k : cases) EXPECT_EQ(run(false, k.keys), k.display) << k.keys;
}

// A number typed after a result pushes that result, so 3 ENT 4 * 5 + is 12 + 5 = 17. R rolls the
// four levels, and four rolls restore the start.
TEST(VorpenRpn, Table) {
    const Case cases[] = {
        {"3 ENT 4 +", "7"},
        {"3 ENT 4 -", "-1"},
        {"2 ENT 3 ENT .5 + +", "5.5"},
        {"3 ENT 4 XY", "3"},
        {"3 ENT 4 XY -", "1"},
        {"2 ENT 10 ^", "1024"},
        {"1 ENT 2 ENT 3 ENT 4 R", "3"},
        {"1 ENT 2 ENT 3 ENT 4 R R R R", "4"},
        {"1 ENT 2 ENT 3 ENT 4 INV R", "1"},
        {"3 ENT 4 * 5 +", "17"},
        {"5 ENT pi", "3.1415927"},
        {"5 ENT pi *", "15.707963"},
        {"5 pi *", "15.707963"},
        {"EE 3", "1E+3"},
        {"3 ENT 0 /", "divide by 0"},
        {"3 ENT 0 / 4 ENT 1 +", "5"},
        {"171 !", "overflow"},
        {"1 neg sqrt", "error"},
    };
    for (const Case& k : cases) EXPECT_EQ(run(true, k.keys), k.display) << k.keys;
}

// Digits 1 to 9 select mem[0] to mem[8]. Digit 0 acts on the current value: 6 RCL 0 on a fresh
// calculator stays 6.
TEST(VorpenRpn, Registers) {
    for (int d = 1; d <= 9; ++d) {
        Calc c = calc_new(true);
        keys(c, "7 STO " + std::to_string(d));
        EXPECT_EQ(c.mem[d - 1], 7) << "store " << d;
        keys(c, "3 SUM " + std::to_string(d));
        EXPECT_EQ(c.mem[d - 1], 10) << "sum " << d;
        keys(c, "C 0 RCL " + std::to_string(d));
        EXPECT_EQ(c.display, "10") << "recall " << d;
        EXPECT_EQ(c.Y, 0) << "recall pushes x " << d;
        for (int o = 0; o < 10; ++o)
            if (o != d - 1) {
                EXPECT_EQ(c.mem[o], 0) << "register " << o << " after " << d;
            }
    }
    EXPECT_EQ(run(true, "6 STO 0"), "6");
    EXPECT_EQ(run(true, "6 RCL 0"), "6");
    EXPECT_EQ(run(true, "6 SUM 0"), "6");
    Calc c = calc_new(true);
    keys(c, "6 SUM 0 RCL 0");
    EXPECT_EQ(c.display, "12");
    // Register 5 holds 2; recalling it pushes the typed 8, so + gives 10.
    keys(c, "ENT 2 STO 5 8 RCL 5 +");
    EXPECT_EQ(c.display, "10");
    keys(c, "AC RCL 5");
    EXPECT_EQ(c.display, "0");
}

// Unlike infix mode, RPN accepts a digit straight after an error, hence no refusals.
TEST(VorpenRpn, ErrorGoesOnWithNextKey) {
    Calc c = calc_new(true);
    EXPECT_EQ(keys(c, "1 ENT 0 / 5"), 0);
    EXPECT_EQ(c.display, "5");
}

TEST(VorpenStacks, FullAt32) {
    Calc c = calc_new(false);
    std::string seq;
    for (int i = 0; i < 32; ++i) seq += "( ";
    keys(c, seq);
    EXPECT_EQ(c.display, "0");
    keys(c, "(");
    EXPECT_EQ(c.display, "stack error");
    EXPECT_EQ(c.entry, 3);
    c = calc_new(false);
    seq.clear();
    // The 31 parentheses and the + fill all 32 places. Since * binds tighter, the + cannot be
    // worked out first, and the * finds no room.
    for (int i = 0; i < 31; ++i) seq += "( ";
    keys(c, seq + "1 +");
    EXPECT_EQ(c.display, "1");
    keys(c, "2 *");
    EXPECT_EQ(c.display, "stack error");
    c = calc_new(false);
    // There is no pending operand to swap with.
    keys(c, "5 XY");
    EXPECT_EQ(c.display, "stack error");
}

TEST(VorpenTraps, Texts) {
    // Codes 0 and 9 lie outside the known range and fall back to the general text.
    const std::pair<int, const char*> fpe[] = {
        {1, "divide by 0"}, {2, "overflow"}, {3, "divide by 0"}, {4, "overflow"},
        {5, "underflow"}, {6, "inexact result"}, {7, "invalid op"}, {8, "out of range"},
        {0, "error"}, {9, "error"}};
    for (auto& [code, text] : fpe) EXPECT_STREQ(trap_text(true, code), text) << code;
    EXPECT_STREQ(trap_text(false, 1), "illegal operand");
    Calc c = calc_new(false);
    calc_trapped(c, "overflow");
    EXPECT_EQ(c.display, "overflow");
    EXPECT_FALSE(calc_key(c, code_of_digit(1)));
}

}  // namespace
}  // namespace vorpen
