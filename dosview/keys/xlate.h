// Key translation: the table from X keycode to PC key number, built once at
// start-up from a keycode file, a keysym file or the built-in table, and
// checked against the server's keyboard map.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Indexed by X keycode; 0 is "no key".
extern unsigned char key_xlate[256];
// Indexed by key number 0-126: the keysym the server must report at level 0
// for that key, 0 when the key is not checked.
extern const uint16_t (&check_xlate)[127];
// The built-in table: keycodes of the PC-style server keymap.
void load_builtin_xlate(unsigned char table[256]);
// Suffix of keysym file names, from KEYB.
extern char country[3];

constexpr const char* kDefaultXcodeTable = "/usr/lib/rondel/xc/xcode.table";
constexpr const char* kDefaultXsymBase = "/usr/lib/rondel/xc/xsym";
constexpr const char* kSavedXcodeTable = "/tmp/xcode.table";
// A trace mask that, set exactly, also writes the table built from a keysym
// file to kSavedXcodeTable.
constexpr unsigned kSaveXlateMask = 0x58c0de5a;

constexpr int kXsymPairs = 102;
struct XsPair {
    uint32_t keysym;
    uint32_t keyn;
};

void init_key_xlate(Display* dpy);
int valid_xlate(Display* dpy);
void read_xc_to_n(const char* path);
void build_xlate(const char* base, Display* dpy);
void load_xs_to_n(const char* base);
int xs_lookup(unsigned long keysym);
void save_xcodetable();

// The token reader: the value of the next number at *pos, which it moves
// past the token (and a comma after it). Stops at the line's end.
int next_number(const char** pos);
// 1 when the line holds no entry (blank, "#" or "/*" first).
int skip_line(const char* line);

// The pure halves of the readers above, for tests and the fuzzer.
// Each line of `text` counts up to 79 characters; the rest of a longer line
// is not read. Returns the number of lines read.
int parse_xc_text(const char* text, size_t len, unsigned char table[256]);
// Fills at most kXsymPairs pairs, ends a shorter table with a zero pair;
// returns the number of pairs filled.
int parse_xs_text(const char* text, size_t len, XsPair pairs[kXsymPairs]);
int xs_lookup_in(const XsPair* pairs, unsigned long keysym);
// A table file, or as much of it as a table can be (kTableFileMax bytes:
// the largest real one is a few kilobytes). False when it cannot be opened.
constexpr size_t kTableFileMax = 65536;
bool read_table_file(const char* path, std::string* out);
// The country of a KEYB value: two letters, then the end or ",".
void keyb_country(const char* keyb, char out[3]);

// server_sym0[kc] is the server's keysym for keycode kc at index 0
// (0 outside the server's range).
int valid_xlate_map(const unsigned char table[256], const unsigned long server_sym0[256]);
// Checked keys the server has but the table gives no keycode at all.
int missing_checked_keys(const unsigned char table[256], const unsigned long server_sym0[256]);
void server_level0_syms(Display* dpy, unsigned long out[256]);
// The saved-table text; returns its length (buffer of at least 256*12).
size_t format_xcodetable(const unsigned char table[256], char* out, size_t cap);
// Writes the saved table to `path` without following or reusing whatever
// stands there: a new file next to it is renamed into place. 0 or -1.
int write_xcodetable(const char* path, const unsigned char table[256]);
