/*
 * Evaluates keys by operator precedence: values and waiting operators sit on two stacks in Calc,
 * and an arriving operator first evaluates the stacked ones that bind at least as tightly. press()
 * picks a handler by the key's proc; the handler changes the Calc in place and returns an Outcome
 * saying what the window must do. The flags new_entry and pushed tie the handlers together: the
 * first makes the next digit start a number from 0, the second says the current value is already
 * on the value stack. make_calc() puts '$' under the operators, where evaluation stops.
 */
#include "calc.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace drummet {

// The order is the button order, laid out in rows of kKeysPerRow, so moving an entry moves its
// button. A value has meaning only together with proc: 'C' resets the calculator under Control but
// just the memory under Mem.
const KeyDef kKeys[kKeyCount] = {
    {"dec", "baseKey", Proc::Base, 10},    {"hex", "baseKey", Proc::Base, 16},
    {"oct", "baseKey", Proc::Base, 8},     {"bin", "baseKey", Proc::Base, 2},
    {"off", "controlKey", Proc::Control, 'o'},
    {"16", "sizeKey", Proc::Size, 16},     {"32", "sizeKey", Proc::Size, 32},
    {"sgn", "signKey", Proc::Sign, 1},     {"unsgn", "signKey", Proc::Sign, 0},
    {"C", "controlKey", Proc::Control, 'C'},
    {"Sto", "memKey", Proc::Mem, 'S'},     {"Rcl", "memKey", Proc::Mem, 'R'},
    {"Clr", "memKey", Proc::Mem, 'C'},
    {"(", "evalKey", Proc::Eval, '('},     {")", "evalKey", Proc::Eval, ')'},
    {"<<", "shiftKey", Proc::Shift, '<'},
    {"d", "digitKey", Proc::Digit, 13},    {"e", "digitKey", Proc::Digit, 14},
    {"f", "digitKey", Proc::Digit, 15},
    {">>", "shiftKey", Proc::Shift, '>'},
    {"~", "bitKey", Proc::Bit, '~'},
    {"a", "digitKey", Proc::Digit, 10},    {"b", "digitKey", Proc::Digit, 11},
    {"c", "digitKey", Proc::Digit, 12},
    {"/", "arithKey", Proc::Arith, '/'},
    {"|", "bitKey", Proc::Bit, '|'},
    {"7", "digitKey", Proc::Digit, 7},     {"8", "digitKey", Proc::Digit, 8},
    {"9", "digitKey", Proc::Digit, 9},
    {"*", "arithKey", Proc::Arith, '*'},
    {"&", "bitKey", Proc::Bit, '&'},
    {"4", "digitKey", Proc::Digit, 4},     {"5", "digitKey", Proc::Digit, 5},
    {"6", "digitKey", Proc::Digit, 6},
    {"-", "arithKey", Proc::Arith, '-'},
    {"^", "bitKey", Proc::Bit, '^'},
    {"1", "digitKey", Proc::Digit, 1},     {"2", "digitKey", Proc::Digit, 2},
    {"3", "digitKey", Proc::Digit, 3},
    {"+", "arithKey", Proc::Arith, '+'},
    {"CE/E", "controlKey", Proc::Control, 'E'},
    {"0", "digitKey", Proc::Digit, 0},
    {"", "", Proc::Blank, 0},
    {"+/-", "", Proc::Negate, 0},
    {"=", "evalKey", Proc::Eval, '='},
};

// Labels match exactly, so "C" (clear) and "c" (digit 12) stay apart. The result points into
// kKeys, so a caller can subtract kKeys from it to get the index.
const KeyDef* find_key(const std::string& label) {
    if (label.empty()) return nullptr;
    for (const KeyDef& k : kKeys)
        if (label == k.label) return &k;
    return nullptr;
}

namespace {

// Priorities on the stack and arriving; kNone where the table has no entry.
constexpr int kNone = INT_MIN;
// The stacked top is evaluated while arriving < stacked. Binary operators arrive one below their
// stacked value, which makes them run left to right: '-' has 8 and 7, so 10 - 4 - 3 works out 10 -
// 4 first. '(' arrives at 17 and so evaluates nothing, but sits at 0, so only ')' or '=' takes it
// off.
struct Priority {
    char op;
    int stacked, arriving;
};
constexpr Priority kPriorities[] = {
    {'$', -1, kNone}, {'*', 16, 15}, {'/', 16, 15}, {'%', 16, 15}, {'+', 8, 7},
    {'-', 8, 7},      {'<', 4, 3},   {'>', 4, 3},   {'&', 2, 1},   {'^', 2, 1},
    {'|', 2, 1},      {'(', 0, 17},  {')', 18, -1}, {'=', 18, -1},
};

const Priority* priority(char op) {
    for (const Priority& p : kPriorities)
        if (p.op == op) return &p;
    return nullptr;
}

// Every push and pop goes through these; a full or empty stack marks the
// key as refused and the caller puts the saved state back.
struct Stacks {
    Calc& c;
    bool failed = false;
    void push_val(int32_t v) {
        if (c.nvals == kStackSize) failed = true;
        else c.vals[c.nvals++] = v;
    }
    int32_t pop_val() {
        if (c.nvals == 0) {
            failed = true;
            // The 0 just lets the caller finish its step; operate() discards the result once
            // failed is set.
            return 0;
        }
        return c.vals[--c.nvals];
    }
    void push_op(char op) {
        if (c.nops == kStackSize) failed = true;
        else c.ops[c.nops++] = op;
    }
};

// One binary operator on 32-bit values. Wrapping arithmetic is done on
// unsigned values; division by 0 leaves x and rings the bell.
int32_t apply(char op, int32_t x, int32_t y, bool* bell) {
    uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
    switch (op) {
        case '+': return static_cast<int32_t>(ux + uy);
        case '-': return static_cast<int32_t>(ux - uy);
        case '*': return static_cast<int32_t>(ux * uy);
        case '<': return static_cast<int32_t>(ux << (uy & 31));
        case '>': return x >> (uy & 31);
        case '&': return x & y;
        case '|': return x | y;
        case '^': return x ^ y;
        case '/':
        case '%':
            if (y == 0) {
                *bell = true;
                return x;
            }
            // The true quotient, 2147483648, does not fit and the division would be undefined, so
            // the wrapped result is given.
            if (x == INT32_MIN && y == -1) return op == '/' ? INT32_MIN : 0;
            return op == '/' ? x / y : x % y;
    }
    return 0;
}

Outcome operate(Calc& c, char op) {
    Outcome out;
    const Priority* arriving = priority(op);
    if (!arriving || arriving->arriving == kNone) {
        out.exit = true;
        out.status = 1;
        out.error = std::string("I don't know what to do with ") + op + "\n";
        return out;
    }
    // Copied before the first push, so that a refusal further on can undo pushes, pops and flags
    // together.
    Calc saved = c;
    Stacks s{c};
    // pushed keeps a value from going on the stack twice: after ')' the group's result is already
    // there, so the next operator adds nothing. new_entry makes the next digit start the right
    // operand.
    if (!c.pushed) {
        c.new_entry = c.pushed = true;
        s.push_val(c.value);
    }
    // In 2 + 3 * 4 =, '*' (15) stops at '+' (8) and is pushed. '=' (-1) then evaluates '*' to 12
    // and '+' to 14, and stops at '$', whose stacked -1 is not above its own.
    while (!s.failed && c.nops > 0) {
        char t = c.ops[c.nops - 1];
        const Priority* top = priority(t);
        if (!top) {
            out.exit = true;
            out.status = 1;
            out.error = std::string("I don't know what to do with ") + t + "\n";
            return out;
        }
        if (arriving->arriving >= top->stacked) break;
        --c.nops;
        // ')' takes off just its own '('; the group's value stays on the value stack for the next
        // operator.
        if (t == '(' && op == ')') break;
        int32_t result;
        if (t == '(' || t == '=') {
            result = s.pop_val();
        } else {
            int32_t y = s.pop_val();
            int32_t x = s.pop_val();
            result = apply(t, x, y, &out.bell);
        }
        c.value = result;
        out.redisplay = true;
        s.push_val(result);
    }
    if (op != ')' && op != '=') s.push_op(op);
    if (op == '=' && !s.failed) {
        // Everything is evaluated: the result is the current value and the
        // value stack starts empty again.
        c.value = s.pop_val();
        // From a fresh calculator, the '(' in ( 2 + 3 ) * 4 = pushes the current value 0, which is
        // still below the 20 at the end. Resetting the count drops it, or such values would pile
        // up from one calculation to the next.
        c.nvals = 0;
        c.pushed = false;
    }
    if (s.failed) {
        c = saved;
        Outcome refused;
        refused.bell = true;
        return refused;
    }
    return out;
}

Outcome digit(Calc& c, int d) {
    Outcome out;
    if (d >= c.base) {
        out.bell = true;
        return out;
    }
    int32_t old = c.new_entry ? 0 : c.value;
    int64_t next;
    int64_t limit;
    if (c.base == 10 && c.is_signed) {
        next = static_cast<int64_t>(old) * 10 + d;
        limit = INT32_MAX;
    } else {
        next = static_cast<int64_t>(static_cast<uint32_t>(old)) * c.base + d;
        limit = UINT32_MAX;
    }
    // The sum is done in 64 bits so that the limit is tested before anything is stored. next falls
    // below 0 when a negative value is extended: 4294967295 entered unsigned reads as -1 after
    // "sgn", and the digit 1 then gives -9.
    if (next < 0 || next > limit) {
        out.bell = true;
        return out;
    }
    // The flags change only once the digit is accepted, so a refused one leaves the state as it
    // was. Clearing pushed makes the next operator push the new number.
    if (c.new_entry) c.new_entry = c.pushed = false;
    c.value = static_cast<int32_t>(static_cast<uint32_t>(next));
    out.redisplay = true;
    return out;
}

// Base, size and sign: the new setting, or nothing when it is active.
Outcome setting(int& field, int value, bool sets_new_entry, Calc& c) {
    Outcome out;
    if (field == value) return out;
    field = value;
    // A base change starts a new number; after a size or sign change the entry can go on.
    if (sets_new_entry) c.new_entry = true;
    out.redisplay = out.sensitivity = true;
    return out;
}

Outcome control(Calc& c, int what) {
    Outcome out;
    switch (what) {
        case 'o':
            out.exit = true;
            return out;
        case 'C':
            c = make_calc();
            out.redisplay = out.sensitivity = true;
            return out;
        case 'E':
            if (c.value != 0) out.redisplay = true;
            c.value = 0;
            // The zero now counts as an entered operand, so 2 + CE/E = works out 2 + 0.
            c.pushed = false;
            return out;
    }
    return out;
}

Outcome memory(Calc& c, int what) {
    Outcome out;
    switch (what) {
        case 'S':
            c.memory = c.value;
            c.new_entry = true;
            break;
        case 'R':
            c.value = c.memory;
            c.new_entry = true;
            out.redisplay = true;
            break;
        case 'C':
            c.memory = 0;
            break;
    }
    return out;
}

Outcome unary(Calc& c, int32_t v) {
    c.value = v;
    c.new_entry = true;
    Outcome out;
    out.redisplay = true;
    return out;
}

}  // namespace

Calc make_calc() {
    Calc c;
    c.ops[c.nops++] = '$';
    return c;
}

Outcome press(Calc& c, const KeyDef& key) {
    switch (key.proc) {
        case Proc::Base: return setting(c.base, key.value, true, c);
        case Proc::Size: return setting(c.size, key.value, false, c);
        case Proc::Sign: {
            // setting() takes a reference to int and is_signed is a bool, so the flag goes through
            // a copy and back.
            int flag = c.is_signed;
            Outcome out = setting(flag, key.value, false, c);
            c.is_signed = flag;
            return out;
        }
        case Proc::Control: return control(c, key.value);
        case Proc::Mem: return memory(c, key.value);
        case Proc::Digit: return digit(c, key.value);
        case Proc::Negate:
            // Unsigned negation wraps, so INT32_MIN gives INT32_MIN again, where a signed negation
            // would be undefined.
            return unary(c, static_cast<int32_t>(0u - static_cast<uint32_t>(c.value)));
        case Proc::Bit:
            if (key.value == '~') return unary(c, ~c.value);
            return operate(c, static_cast<char>(key.value));
        case Proc::Eval:
        case Proc::Shift:
        case Proc::Arith: return operate(c, static_cast<char>(key.value));
        case Proc::Blank: break;
    }
    return Outcome{};
}

Outcome drop_digit(Calc& c) {
    Outcome out;
    if (c.value == 0) return out;
    // Dropping the last digit shown: unsigned unless the display is signed
    // decimal, so that hex ffffffff becomes 0fffffff.
    if (c.base == 10 && c.is_signed)
        c.value /= 10;
    else
        c.value = static_cast<int32_t>(static_cast<uint32_t>(c.value) / c.base);
    out.redisplay = true;
    return out;
}

std::string display(const Calc& c) {
    uint32_t v = static_cast<uint32_t>(c.value);
    // The size affects only what is shown. value keeps its 32 bits, so going back to size 32
    // brings the high half back.
    if (c.size == 16) v &= 0xffff;
    char buf[40];
    switch (c.base) {
        case 2: {
            int n = 0;
            for (int bit = c.size - 1; bit >= 0; --bit) buf[n++] = (v >> bit) & 1 ? '1' : '0';
            buf[n] = 0;
            break;
        }
        case 8: snprintf(buf, sizeof buf, c.size == 16 ? "%06o" : "%011o", v); break;
        case 16: snprintf(buf, sizeof buf, c.size == 16 ? "%04x" : "%08x", v); break;
        default:
            // In size 16 the cast to int16_t gives the low half its sign: 100000 is masked to
            // 34464 and shows as -31072.
            if (!c.is_signed)
                snprintf(buf, sizeof buf, "%u", v);
            else if (c.size == 16)
                snprintf(buf, sizeof buf, "%d", static_cast<int16_t>(v));
            else
                snprintf(buf, sizeof buf, "%d", static_cast<int32_t>(v));
    }
    return buf;
}

bool key_sensitive(const Calc& c, const KeyDef& key) {
    switch (key.proc) {
        case Proc::Base: return c.base != key.value;
        case Proc::Size: return c.size != key.value;
        case Proc::Sign: return c.is_signed != (key.value != 0);
        case Proc::Blank: return false;
        default: return true;
    }
}

}  // namespace drummet
