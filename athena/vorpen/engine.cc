/*
 * A pocket calculator's state machine with an infix and an RPN mode, driven one key code at a time
 * through calc_key. Each key clears errno and the floating-point flags, runs its operation on the
 * Calc, then turns any error raised into a text on the display. The field entry steers it all: 0
 * after an infix operator, 1 while the display holds the number to read, 2 when x holds the value,
 * 3 after an error. clrdisp makes the next digit start a new text, and lift makes that digit push
 * x on the RPN stack first.
 */
#include "engine.h"

#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdio>

namespace vorpen {
namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kE = 2.71828182845904;

enum Code {
    kReciprocal = 0, kSquare = 1, kSquareRoot = 2, kClear = 3, kOff = 4, kInverse = 5,
    kSine = 6, kCosine = 7, kTangent = 8, kDrg = 9, kConstE = 10, kEE = 11, kLog = 12,
    kLn = 13, kPower = 14, kPiKey = 15, kFactorial = 16, kLeftParen = 17, kRightParen = 18,
    kDivide = 19, kStore = 20, kMultiply = 24, kRecall = 25, kSubtract = 29, kSum = 30,
    kAdd = 34, kExchangeM = 35, kDecimal = 37, kNegate = 38, kEqual = 39, kEnter = 40,
    kExchangeXY = 41, kEPower = 42, kTenPower = 43, kRoll = 44, kBack = 46,
};

// Doesn't refresh the indicators: callers test entry for 3 after their stack calls and then call
// show.
void set_error(Calc& c, const char* text) {
    c.display = text;
    c.entry = 3;
}

// Trims the display to 12 characters but keeps the exponent whole: "-1.2345678e+10" becomes
// "-1.23456e+10", 8 characters and a tail of 4. A three-digit exponent makes the tail 5, so the
// mantissa gets 7. The search is for the small e that printf writes, not the E of typed text.
void show(Calc& c) {
    std::string& d = c.display;
    if (d.size() > 12) {
        size_t e = d.find('e');
        if (e != std::string::npos) {
            std::string tail = d.substr(e);
            d = d.substr(0, std::min<size_t>(e, tail.size() > 4 ? 7 : 8)) + tail;
        } else {
            d.resize(12);
        }
    }
    c.indicators[kM] = c.memflag;
    c.indicators[kINV] = c.inverse;
    c.indicators[kDEG] = c.drg == 0;
    c.indicators[kRAD] = c.drg == 1;
    c.indicators[kGRAD] = c.drg == 2;
    c.indicators[kP] = c.parens != 0;
}

// The display gets 8 significant digits while x keeps full precision, which is why read_x must not
// read a result back.
void show_x(Calc& c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.8g", c.x);
    c.display = buf;
    show(c);
}

// The typed text as a number; a range error of the reading is not the
// key's error, so errno is kept as it was.
void read_x(Calc& c) {
    // With any other entry x already holds the value, or the text is an error message.
    if (c.entry != 1) return;
    int saved = errno;
    double v = 0;
    if (std::sscanf(c.display.c_str(), "%lf", &v) == 1) c.x = v;
    errno = saved;
}

void set_angle(Calc& c, int drg) {
    c.drg = drg;
    static const double to[3] = {kPi / 180, 1, kPi / 200};
    static const double from[3] = {180 / kPi, 1, 200 / kPi};
    c.torad = to[drg];
    c.fromrad = from[drg];
}

// RPN stack: x, Y, Z, T.
void rpn_push(Calc& c, double v) {
    c.T = c.Z;
    c.Z = c.Y;
    c.Y = v;
}

double rpn_pop(Calc& c) {
    double v = c.Y;
    c.Y = c.Z;
    // T keeps its value, so repeated pops go on yielding it.
    c.Z = c.T;
    return v;
}

// On a full stack nothing is stored and entry becomes 3; the caller has to check it.
void push_num(Calc& c, double v) {
    if (c.nnums >= kStackSize) return set_error(c, "stack error");
    c.nums[c.nnums++] = v;
}

// An empty stack gives 0 and entry 3, so the result counts only once entry has been checked.
double pop_num(Calc& c) {
    if (c.nnums == 0) {
        set_error(c, "stack error");
        return 0;
    }
    return c.nums[--c.nnums];
}

void push_op(Calc& c, int op) {
    if (c.nops >= kStackSize) return set_error(c, "stack error");
    c.ops[c.nops++] = op;
}

int pop_op(Calc& c) {
    if (c.nops == 0) {
        set_error(c, "stack error");
        return kEmptyOp;
    }
    return c.ops[--c.nops];
}

int precedence(int op) {
    if (op == kPower) return 2;
    if (op == kMultiply || op == kDivide) return 1;
    return 0;
}

// Operands come in the order typed: n is the earlier number and x the later, so 8 - 3 arrives as n
// = 8, x = 3.
double apply(int op, double n, double x) {
    switch (op) {
    case kAdd: return n + x;
    case kSubtract: return n - x;
    case kMultiply: return n * x;
    case kDivide: return n / x;
    case kPower: return std::pow(n, x);
    default: return x;
    }
}

// Leaves x, the memories and entry alone; off and calc_new set what they need after it.
void reset(Calc& c) {
    c.parens = 0;
    c.inverse = false;
    c.memflag = false;
    set_angle(c, 0);
    c.display = "0";
    c.nnums = c.nops = 0;
    if (c.rpn) c.Y = c.Z = c.T = 0;
    show(c);
}

void off(Calc& c) {
    reset(c);
    c.clrdisp = true;
    c.entry = 1;
    c.lift = false;
    c.x = 0;
    c.mem[0] = 0;
    if (c.rpn)
        for (int i = 1; i < 10; ++i) c.mem[i] = 0;
    c.decimal = false;
    c.exponent = 0;
    show(c);
}

void digit(Calc& c, int d) {
    c.inverse = false;
    // In RPN a digit right after store, recall or sum names a register: 0 is x itself and 1 to 9
    // are mem[0] to mem[8].
    if (c.rpn && (c.lastkey == kStore || c.lastkey == kRecall || c.lastkey == kSum)) {
        double& reg = d == 0 ? c.x : c.mem[d - 1];
        if (c.lastkey == kRecall) {
            rpn_push(c, c.x);
            c.x = reg;
            c.lift = true;
            c.entry = 1;
            c.clrdisp = false;
            c.lastkey = 3;
            return show_x(c);
        }
        if (c.lastkey == kStore)
            reg = c.x;
        else
            reg += c.x;
        c.lift = true;
        c.entry = 2;
        c.clrdisp = true;
        // Ends the register selection, so the next digit is typed as a number again.
        c.lastkey = 3;
        return show(c);
    }
    bool was_clear = c.clrdisp;
    if (c.clrdisp) {
        c.display.clear();
        c.decimal = false;
        c.exponent = 0;
        // A new number pushes the last result, which is how "3 enter 4 + 5" keeps the 7 in Y.
        if (c.rpn && c.lift) rpn_push(c, c.x);
    }
    if (c.display.size() <= 10) {
        c.display += static_cast<char>('0' + d);
        show(c);
    }
    // A leading 0 leaves clrdisp set, so the next digit replaces it: 0 then 5 shows "5", not "05".
    if (was_clear && d != 0) c.clrdisp = false;
    c.entry = 1;
    // Must be cleared after a leading 0 too, or the digit that replaces it would push x a second
    // time.
    c.lift = false;
}

// A decimal point or exponent is taken only while the typed text stays
// within the 12 characters shown, so trimming never cuts it.
void decimal_point(Calc& c) {
    c.inverse = false;
    if (c.clrdisp) {
        if (c.rpn && c.lift) rpn_push(c, c.x);
        c.display = "0";
        c.exponent = 0;
        c.decimal = false;
    }
    if (!c.decimal && c.display.size() < 12) {
        c.display += ".";
        c.decimal = true;
    }
    c.clrdisp = false;
    c.entry = 1;
    c.lift = false;
    show(c);
}

void exponent_entry(Calc& c) {
    c.inverse = false;
    if (c.clrdisp) {
        if (c.rpn && c.lift) rpn_push(c, c.x);
        c.display = c.rpn ? "1" : "0";
        c.exponent = 0;
        c.decimal = false;
    }
    if (c.exponent == 0 && c.display.size() + 2 <= 12) {
        c.display += "E+";
        // The index of the exponent's sign: "1E+" gives 2. Since 0 means that no exponent was
        // typed, the sign can never be at 0.
        c.exponent = c.display.size() - 1;
    }
    c.clrdisp = false;
    c.entry = 1;
    c.lift = false;
    show(c);
}

// While exponent is set the sign it points at is flipped, so "1E+5" becomes "1E-5"; otherwise the
// number's own sign changes. A lone "0" stays as it is.
void negate(Calc& c) {
    c.inverse = false;
    if (c.exponent != 0 && c.exponent < c.display.size()) {
        char& s = c.display[c.exponent];
        s = s == '-' ? '+' : '-';
    } else if (c.display != "0") {
        if (c.display[0] == '-')
            c.display.erase(0, 1);
        else
            c.display = "-" + c.display;
        // A result isn't read back from the display, so x has to change with the text; typed text
        // is read by the next key.
        if (c.entry == 2) c.x = -c.x;
    }
    show(c);
}

void backspace(Calc& c) {
    c.lift = false;
    if (c.inverse) {
        c.display = "0";
        c.x = 0;
        c.clrdisp = true;
        c.inverse = false;
    } else if (c.entry == 1 && !c.clrdisp && !c.display.empty()) {
        char dropped = c.display.back();
        c.display.pop_back();
        if (dropped == '.') c.decimal = false;
        // Dropping the exponent's sign drops its "E" too: the exponent
        // position must stay inside the text.
        if (c.exponent != 0 && c.display.size() <= c.exponent) {
            // From "1E+" with exponent 2, the pop leaves "1E" and this leaves "1".
            c.display.resize(c.exponent - 1);
            c.exponent = 0;
        }
        if (c.display.empty()) {
            c.display = "0";
            c.clrdisp = true;
        }
    }
    show(c);
}

// The first press clears just the entry; in infix mode a second one also drops the pending
// operations. clrcount is raised by enter, equal and the infix operators too, so directly after
// one of them a single infix clear does both. x needs no reset here, as entry 1 makes the next
// read take the 0 shown.
void clear(Calc& c) {
    c.inverse = false;
    if (!c.rpn && c.clrcount > 0) {
        c.nnums = c.nops = 0;
        c.parens = 0;
    }
    c.clrcount++;
    c.decimal = false;
    c.exponent = 0;
    c.clrdisp = true;
    c.entry = 1;
    c.display = "0";
    show(c);
}

void angle_mode(Calc& c) {
    if (c.inverse) {
        read_x(c);
        // Each factor converts from the current mode to the one chosen below, so the value stays
        // the same angle: 180 degrees, pi radians, 200 grads, and 200 * 0.9 = 180 again.
        static const double conv[3] = {kPi / 180, 200 / kPi, 90.0 / 100};
        c.x *= conv[c.drg];
        c.entry = 2;
        c.clrdisp = true;
        show_x(c);
    }
    c.inverse = false;
    set_angle(c, (c.drg + 1) % 3);
    show(c);
}

// The first test also catches NaN, and the bound keeps the cast to int in range. From 171 on the
// product exceeds a double, and the overflow flag makes post_key report it.
bool whole_factorial(Calc& c) {
    if (c.x != std::floor(c.x) || c.x < 0 || c.x > 500) {
        set_error(c, "error");
        show(c);
        return false;
    }
    double r = 1;
    for (int i = 2; i <= static_cast<int>(c.x); ++i) r *= i;
    c.x = r;
    return true;
}

// The keys that need only x. Domain errors and division by zero aren't tested here: the
// computation runs and post_key reads the flags, so 1 / 0 ends as "divide by 0".
void one_value(Calc& c, int code) {
    read_x(c);
    c.entry = 2;
    // These keys share a case with their inverse function, so the flag is turned round: a plain
    // square key arrives with inverse true and takes x * x, while inverse and square takes the
    // root.
    if (code == kSquare || code == kEPower || code == kTenPower) c.inverse = !c.inverse;
    switch (code) {
    case kReciprocal: c.x = 1 / c.x; break;
    case kSquare:
    case kSquareRoot: c.x = c.inverse ? c.x * c.x : std::sqrt(c.x); break;
    case kSine: c.x = c.inverse ? std::asin(c.x) * c.fromrad : std::sin(c.x * c.torad); break;
    case kCosine: c.x = c.inverse ? std::acos(c.x) * c.fromrad : std::cos(c.x * c.torad); break;
    case kTangent: c.x = c.inverse ? std::atan(c.x) * c.fromrad : std::tan(c.x * c.torad); break;
    case kConstE:
    case kPiKey:
        // Enter has already pushed x, and a second push would leave an extra copy on the stack.
        if (c.rpn && c.lastkey != kEnter) rpn_push(c, c.x);
        c.x = code == kPiKey ? kPi : kE;
        break;
    case kFactorial:
        if (!whole_factorial(c)) return;
        break;
    case kEPower:
    case kLn: c.x = c.inverse ? std::exp(c.x) : std::log(c.x); break;
    case kTenPower:
    case kLog: c.x = c.inverse ? std::pow(10.0, c.x) : std::log10(c.x); break;
    case kStore: c.mem[0] = c.x; break;
    case kRecall: c.x = c.mem[0]; break;
    case kSum: c.mem[0] += c.x; break;
    case kExchangeM: std::swap(c.x, c.mem[0]); break;
    }
    if (code == kStore || code == kRecall || code == kSum || code == kExchangeM)
        c.memflag = c.mem[0] != 0;
    if (c.entry == 3) return show(c);
    c.entry = 2;
    c.clrdisp = true;
    c.inverse = false;
    c.lift = true;
    show_x(c);
}

// Only fixes x and remembers the key; the digit that follows does the transfer in digit().
void rpn_register_key(Calc& c, int code) {
    c.lastkey = code;
    read_x(c);
    c.entry = 2;
    c.clrdisp = true;
    c.lift = false;
}

void enter(Calc& c) {
    if (c.entry == 0) return;
    c.clrcount++;
    c.clrdisp = true;
    c.exponent = 0;
    c.decimal = false;
    read_x(c);
    c.entry = 2;
    c.lastkey = kEnter;
    rpn_push(c, c.x);
    // The number typed next replaces x instead of pushing it: in "3 enter 4 +" Y holds 3 once, and
    // the sum is 7.
    c.lift = false;
}

void roll(Calc& c) {
    if (c.entry == 0) return;
    read_x(c);
    c.entry = 2;
    c.lift = true;
    // All four values are copied first, since the assignments below overwrite one another's
    // sources.
    double x = c.x, y = c.Y, z = c.Z, t = c.T;
    if (!c.inverse) {
        c.x = y, c.Y = z, c.Z = t, c.T = x;
    } else {
        c.x = t, c.Y = x, c.Z = y, c.T = z;
    }
    c.inverse = false;
    c.clrdisp = true;
    show_x(c);
}

// The RPN binary operations; exchange x and y works on the number stack in
// the infix mode.
void stack_binary(Calc& c, int code) {
    c.inverse = false;
    if (c.entry == 0) return;
    read_x(c);
    // Popped before the exchange pushes x, so x takes the place y had and the depth is unchanged.
    double y = c.rpn ? rpn_pop(c) : pop_num(c);
    double r;
    if (code == kExchangeXY) {
        if (c.rpn)
            rpn_push(c, c.x);
        else
            push_num(c, c.x);
        r = y;
    } else {
        r = apply(code, y, c.x);
    }
    // With an empty infix number stack the exchange stops here and x keeps its value.
    if (c.entry == 3) return show(c);
    c.x = r;
    c.clrdisp = true;
    c.exponent = 0;
    c.decimal = false;
    c.entry = 2;
    c.lift = true;
    show_x(c);
}

// Reduces the stacked operators of at least the new one's precedence, so
// operators of one level are evaluated left to right.
void infix_binary(Calc& c, int a) {
    if (c.inverse) {
        c.inverse = false;
        show(c);
    }
    // No number came since the last operator, so the new one replaces it: "5 + * 2" multiplies.
    if (c.entry == 0) {
        if (c.nops > 0) pop_op(c);
        push_op(c, a);
        return;
    }
    read_x(c);
    c.clrcount++;
    c.clrdisp = true;
    c.exponent = 0;
    c.decimal = false;
    // Set before the stack work, because a stack error sets entry to 3 and must not be
    // overwritten.
    c.entry = 0;
    bool reduced = false;
    while (c.nops > 0 && c.ops[c.nops - 1] != kLeftParen &&
           precedence(c.ops[c.nops - 1]) >= precedence(a)) {
        int t = pop_op(c);
        double n = pop_num(c);
        if (c.entry == 3) return show(c);
        c.x = apply(t, n, c.x);
        reduced = true;
    }
    push_num(c, c.x);
    push_op(c, a);
    if (c.entry == 3) return show(c);
    if (reduced) show_x(c);
}

void left_paren(Calc& c) {
    c.inverse = false;
    push_op(c, kLeftParen);
    // Counted only when the push succeeded, so parens doesn't run ahead of the stack.
    if (c.entry != 3) c.parens++;
    show(c);
}

// Works back to the nearest left parenthesis. For "2 * (3 + 4)" it pushes 4, takes + and gets 7,
// pushes 7 and meets the parenthesis; 2 and * stay stacked for the next operator or equal.
void right_paren(Calc& c) {
    c.inverse = false;
    if (c.entry == 0 || c.parens == 0) return;
    c.clrdisp = true;
    c.exponent = 0;
    c.decimal = false;
    read_x(c);
    c.entry = 2;
    for (;;) {
        push_num(c, c.x);
        if (c.nops == 0 || c.entry == 3) break;
        int op = pop_op(c);
        if (op == kLeftParen) break;
        c.x = pop_num(c);
        double n = pop_num(c);
        if (c.entry == 3) break;
        c.x = apply(op, n, c.x);
    }
    if (c.entry == 3) return show(c);
    // The loop ends with the result both in x and on the stack; the copy goes, as x is the operand
    // from here on.
    pop_num(c);
    c.parens--;
    show_x(c);
}

// A left parenthesis left open is closed here without a number of its own
// below it, so "( 3 =" gives 3.
void equal(Calc& c) {
    c.inverse = false;
    if (c.entry == 0) return;
    c.clrcount++;
    c.clrdisp = true;
    c.exponent = 0;
    c.decimal = false;
    read_x(c);
    c.entry = 2;
    for (;;) {
        push_num(c, c.x);
        if (c.nops == 0 || c.entry == 3) break;
        int op = pop_op(c);
        c.x = pop_num(c);
        if (op == kLeftParen) {
            c.parens--;
            // x was just popped and is pushed again at the loop's head, so the parenthesis simply
            // drops out.
            continue;
        }
        double n = pop_num(c);
        if (c.entry == 3) break;
        c.x = apply(op, n, c.x);
    }
    if (c.entry == 3) return show(c);
    pop_num(c);
    show_x(c);
}

bool is_binary(int code) {
    return code == kAdd || code == kSubtract || code == kMultiply || code == kDivide ||
           code == kPower;
}

void operate(Calc& c, int code) {
    int d = digit_of_code(code);
    if (d >= 0) return digit(c, d);
    // Has to come before the switch, whose default would treat these keys as the infix ones that
    // use mem[0] alone.
    if (c.rpn && (code == kStore || code == kRecall || code == kSum))
        return rpn_register_key(c, code);
    if (is_binary(code)) return c.rpn ? stack_binary(c, code) : infix_binary(c, code);
    switch (code) {
    case kClear: return clear(c);
    case kOff: return off(c);
    case kInverse:
        c.inverse = !c.inverse;
        return show(c);
    case kDrg: return angle_mode(c);
    case kEE: return exponent_entry(c);
    case kLeftParen: return left_paren(c);
    case kRightParen: return right_paren(c);
    case kDecimal: return decimal_point(c);
    case kNegate: return negate(c);
    case kEqual: return equal(c);
    case kEnter: return enter(c);
    case kExchangeXY: return stack_binary(c, code);
    case kRoll: return roll(c);
    case kBack: return backspace(c);
    default: return one_value(c, code);
    }
}

// Starts each key with errno and the flags clear, so post_key sees only what this key raised.
// After an error the infix mode takes nothing but clear and off, while RPN takes any key and the
// next digit starts a new text.
bool pre_key(Calc& c, int code) {
    errno = 0;
    std::feclearexcept(FE_ALL_EXCEPT);
    if (c.entry == 3 && code != kClear && code != kOff) {
        if (!c.rpn) return false;
        c.clrdisp = true;
    }
    // Any other key breaks a run of clears; it is reset before operate so that equal and the
    // operators can raise it again.
    if (code != kClear) c.clrcount = 0;
    return true;
}

void post_key(Calc& c) {
    const char* text = nullptr;
    // errno goes first: a library call such as log of 0 may set both it and a flag, and then shows
    // "error". Plain arithmetic sets only flags, so 0 / 0 shows "invalid op".
    if (errno != 0) {
        text = "error";
        errno = 0;
    } else if (std::fetestexcept(FE_DIVBYZERO)) {
        text = "divide by 0";
    } else if (std::fetestexcept(FE_OVERFLOW)) {
        text = "overflow";
    } else if (std::fetestexcept(FE_INVALID)) {
        text = "invalid op";
    }
    std::feclearexcept(FE_ALL_EXCEPT);
    if (text) calc_trapped(c, text);
}

}  // namespace

// Entry 1 with clrdisp set makes the "0" a readable number that the first digit replaces.
Calc calc_new(bool rpn) {
    Calc c;
    c.rpn = rpn;
    reset(c);
    c.entry = 1;
    c.clrdisp = true;
    return c;
}

// Returns false when the key was refused because of a standing error; the Calc is then unchanged.
// An error raised by the key itself still returns true.
bool calc_key(Calc& c, int code) {
    if (!pre_key(c, code)) return false;
    operate(c, code);
    // The enter key's mark lasts one key: e and pi push x after any other.
    if (c.rpn && c.lastkey == kEnter && code != kEnter) c.lastkey = 3;
    post_key(c);
    return true;
}

// The table starts at code 21, and its -1 entries are the other keys between the digits: code 31
// is index 10, the digit 1. code_of_digit is its inverse.
int digit_of_code(int code) {
    static const int digits[] = {7, 8, 9, -1, -1, 4, 5, 6, -1, -1, 1, 2, 3, -1, -1, 0};
    if (code < 21 || code > 36) return -1;
    return digits[code - 21];
}

int code_of_digit(int d) {
    static const int codes[10] = {36, 31, 32, 33, 26, 27, 28, 21, 22, 23};
    return d >= 0 && d <= 9 ? codes[d] : -1;
}

const char* trap_text(bool fpe, int code) {
    if (!fpe) return "illegal operand";
    switch (code) {
    case 1:
    case 3: return "divide by 0";
    case 2:
    case 4: return "overflow";
    case 5: return "underflow";
    case 6: return "inexact result";
    case 7: return "invalid op";
    case 8: return "out of range";
    default: return "error";
    }
}

// Only the text and entry change; x and the stacks stay, and pre_key decides from entry 3 which
// keys are taken next.
void calc_trapped(Calc& c, const char* text) {
    c.display = text;
    c.entry = 3;
    show(c);
}

}  // namespace vorpen
