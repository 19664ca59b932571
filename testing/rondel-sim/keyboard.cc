/*
 * Decodes scancode bytes into lock and modifier state and can echo typed characters into video
 * memory. kbd_receive keeps its decoding state in Keyboard, so a sequence may be split across
 * calls, and asks scancode_char for the character. The prompt's position lives in two variables
 * shared by the whole process, so echo_start or echo_prompt_at must run before the first echoed
 * key.
 */
#include "keyboard.h"

#include <cctype>

const char kPrompt[] = "C:\\>";

namespace {

// Set-1 make codes 0x00-0x39: unshifted and shifted characters.
const char kPlain[] = "\0\0331234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./\0*\0 ";
// Indexed by make code like the unshifted table, so the two must stay aligned: 0x1e is 'a' there
// and 'A' here.
const char kShifted[] = "\0\033!@#$%^&*()_+\b\tQWERTYUIOP{}\r\0ASDFGHJKL:\"~\0|ZXCVBNM<>?\0*\0 ";
// Keypad 0x47-0x53 with Num Lock on.
const char kKeypad[] = "789-456+1230.";

int prompt_row = 0, prompt_col = 0;

void advance(Video& v, int* row, int* col) {
    if (++*col < v.columns) return;
    *col = 0;
    if (++*row >= v.rows) {
        scroll_text(v, 1, 0x07);
        *row = v.rows - 1;
    }
}

void new_prompt(Video& v) {
    // The row is raised first, so callers store the row above the one they want: echo_start's -1
    // puts the prompt on row 0.
    if (++prompt_row >= v.rows) {
        scroll_text(v, 1, 0x07);
        prompt_row = v.rows - 1;
    }
    put_text(v, prompt_row, 0, 0x07, kPrompt);
    prompt_col = sizeof kPrompt - 1;
    set_cursor(v, prompt_row, prompt_col);
}

}  // namespace

int dos_leds(const Keyboard& k) { return (k.caps ? 1 : 0) | (k.num ? 2 : 0) | (k.scroll ? 4 : 0); }

char scancode_char(const Keyboard& k, uint8_t code) {
    // Of the E0-prefixed keys only the keypad's Enter and slash produce a character.
    if (k.extended) return code == 0x1c ? '\r' : code == 0x35 ? '/' : 0;
    // Keypad minus and plus type their character whatever Num Lock says.
    if (code == 0x4a || code == 0x4e) return kKeypad[code - 0x47];
    // Shift cancels Num Lock on the keypad digits.
    if (code >= 0x47 && code <= 0x53) return k.num && !k.shift ? kKeypad[code - 0x47] : 0;
    if (code >= sizeof kPlain - 1) return 0;
    char c = k.shift ? kShifted[code] : kPlain[code];
    // Caps Lock affects letters alone, and Shift reverses it.
    if (k.caps && std::isalpha(static_cast<unsigned char>(c)))
        c = static_cast<char>(k.shift ? std::tolower(c) : std::toupper(c));
    return c;
}

void echo_start(Video& v) {
    clear_text(v, 0x07);
    prompt_row = -1;
    new_prompt(v);
}

void echo_prompt_at(Video& v, int row) {
    prompt_row = row - 1;
    new_prompt(v);
}

bool kbd_receive(Keyboard& k, const uint8_t* codes, size_t n, Video* echo) {
    bool changed = false;
    for (size_t i = 0; i < n; i++) {
        uint8_t b = codes[i];
        k.received.push_back(b);
        // Pause is E1 1D 45 E1 9D C5: a key of its own, not Ctrl and Num Lock.
        if (k.pause_left > 0) {
            k.pause_left--;
            continue;
        }
        if (b == 0xe1) {
            // Both halves start with E1, so each arms the counter for its own two bytes.
            k.pause_left = 2;
            k.extended = false;
            continue;
        }
        if (b == 0xe0) {
            k.extended = true;
            continue;
        }
        bool up = b & 0x80;
        uint8_t code = b & 0x7f;
        bool ext = k.extended;
        k.extended = false;
        switch (code) {
        // Shift codes with the E0 prefix leave the shift state as it was.
        case 0x2a: if (!ext) k.lshift = !up; k.shift = k.lshift || k.rshift; continue;
        case 0x36: if (!ext) k.rshift = !up; k.shift = k.lshift || k.rshift; continue;
        case 0x1d: (ext ? k.rctrl : k.lctrl) = !up; k.ctrl = k.lctrl || k.rctrl; continue;
        case 0x38: (ext ? k.ralt : k.lalt) = !up; k.alt = k.lalt || k.ralt; continue;
        case 0x3a: if (!up) k.caps = !k.caps; continue;
        case 0x45: if (!up && !ext) k.num = !k.num; continue;
        case 0x46: if (!up && !ext) k.scroll = !k.scroll; continue;
        default: break;
        }
        if (up || !echo || k.ctrl || k.alt) continue;
        // scancode_char reads the prefix from k, so it is put back just for this call.
        k.extended = ext;
        char c = scancode_char(k, code);
        k.extended = false;
        if (c == '\r') {
            new_prompt(*echo);
        } else if (c == '\b') {
            // Stops at column 4, the end of the prompt, so backspace cannot erase it.
            if (prompt_col > static_cast<int>(sizeof kPrompt - 1)) {
                prompt_col--;
                put_text(*echo, prompt_row, prompt_col, 0x07, " ");
                set_cursor(*echo, prompt_row, prompt_col);
            }
        } else if (c >= 32 && c < 127) {
            put_text(*echo, prompt_row, prompt_col, 0x07, std::string(1, c));
            advance(*echo, &prompt_row, &prompt_col);
            set_cursor(*echo, prompt_row, prompt_col);
        } else {
            continue;
        }
        changed = true;
    }
    return changed;
}
