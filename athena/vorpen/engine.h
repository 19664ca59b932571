// The calculator's arithmetic: a state record and the key cycle. No X here;
// the window shows `display` and the six indicators after each key.
#pragma once

#include <string>

namespace vorpen {

enum Indicator { kM, kINV, kDEG, kRAD, kGRAD, kP, kIndicators };

constexpr int kStackSize = 32;
constexpr int kEmptyOp = 45;

struct Calc {
    bool rpn = false;
    std::string display = "0";
    double x = 0;
    double mem[10] = {};
    double Y = 0, Z = 0, T = 0;
    double nums[kStackSize] = {};
    int nnums = 0;
    int ops[kStackSize] = {};
    int nops = 0;
    int entry = 1;  // 0 operator keyed, 1 typing, 2 result shown, 3 error
    bool clrdisp = true;
    bool decimal = false;
    size_t exponent = 0;  // index of the exponent's sign, 0 for none
    bool inverse = false;
    int drg = 0;  // 0 DEG, 1 RAD, 2 GRAD
    double torad = 0, fromrad = 0;
    int parens = 0;
    bool memflag = false;
    int lastkey = 3;
    bool lift = false;
    int clrcount = 0;
    bool indicators[kIndicators] = {};
};

// A fresh calculator as at start-up (the reset, state 1, display "0", DEG).
Calc calc_new(bool rpn);

// The whole key cycle for one key code: false when the key is refused
// (the caller rings the bell). Floating-point exceptions must be masked.
bool calc_key(Calc& c, int code);

// The digit of a digit key code, or -1.
int digit_of_code(int code);
// The key code of a digit 0..9.
int code_of_digit(int d);

// The text shown after a trapped signal: `fpe` true for a floating-point
// exception with its si_code, false for an illegal instruction.
const char* trap_text(bool fpe, int code);
// Shows a trapped signal's text and enters the error state.
void calc_trapped(Calc& c, const char* text);

}  // namespace vorpen
