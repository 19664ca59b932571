// The programmer's calculator's engine: keys, the two stacks and the
// display text. No X here; the window runs keys through press() and shows
// what it returns.
#pragma once

#include <cstdint>
#include <string>

namespace drummet {

enum class Proc { Base, Control, Size, Sign, Mem, Eval, Shift, Digit, Bit, Arith, Negate, Blank };

struct KeyDef {
    const char* label;
    const char* name;  // the button's widget name
    Proc proc;
    int value;  // base, size, sign, digit, or the operator / command character
};

constexpr int kKeyCount = 45;
constexpr int kKeysPerRow = 5;
extern const KeyDef kKeys[kKeyCount];

// The key with exactly this label; null when none has it (a blank key has
// no label and is never found).
const KeyDef* find_key(const std::string& label);

constexpr int kStackSize = 100;

struct Calc {
    int32_t value = 0;
    int base = 10;
    int size = 32;
    bool is_signed = true;
    int32_t memory = 0;
    bool new_entry = true;
    bool pushed = false;
    char ops[kStackSize] = {};
    int nops = 0;
    int32_t vals[kStackSize] = {};
    int nvals = 0;
};

// What a key asks of the window.
struct Outcome {
    bool bell = false;
    bool redisplay = false;
    bool sensitivity = false;  // the setting keys' sensitivities changed
    bool exit = false;
    int status = 0;
    std::string error;  // for the standard error stream, before exiting
};

// A fresh calculator, as "C" leaves it.
Calc make_calc();
Outcome press(Calc& c, const KeyDef& key);
// Delete: the last digit dropped.
Outcome drop_digit(Calc& c);
std::string display(const Calc& c);
// Whether the key can be pressed now: the key of an active setting and the
// blank key cannot.
bool key_sensitive(const Calc& c, const KeyDef& key);

}  // namespace drummet
