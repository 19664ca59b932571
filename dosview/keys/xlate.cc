/*
 * Builds key_xlate, the map from X keycode to PC key number, and tests it against the keysyms the
 * X server reports. init_key_xlate drives it: a table named in the resources is used or the start
 * fails; otherwise the built-in table, the default keycode file and the default keysym file are
 * candidates in that order. A keycode file goes through parse_xc_text straight into the table. A
 * keysym file goes through parse_xs_text into a temporary pair list, which build_xlate joins with
 * the server's map. Both parsers rest on for_each_line, skip_line and next_number.
 */
#include "xlate.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "trace.h"
#include "valo.h"

unsigned char key_xlate[256];
char country[3] = "us";

namespace {

// {keycode, key number}
const unsigned char kBuiltinPairs[][2] = {
    {9, 110},  {10, 2},   {11, 3},   {12, 4},   {13, 5},   {14, 6},   {15, 7},   {16, 8},
    {17, 9},   {18, 10},  {19, 11},  {20, 12},  {21, 13},  {22, 15},  {23, 16},  {24, 17},
    {25, 18},  {26, 19},  {27, 20},  {28, 21},  {29, 22},  {30, 23},  {31, 24},  {32, 25},
    {33, 26},  {34, 27},  {35, 28},  {36, 43},  {37, 58},  {38, 31},  {39, 32},  {40, 33},
    {41, 34},  {42, 35},  {43, 36},  {44, 37},  {45, 38},  {46, 39},  {47, 40},  {48, 41},
    {49, 1},   {50, 44},  {51, 29},  {52, 46},  {53, 47},  {54, 48},  {55, 49},  {56, 50},
    {57, 51},  {58, 52},  {59, 53},  {60, 54},  {61, 55},  {62, 57},  {63, 100}, {64, 60},
    {65, 61},  {66, 30},  {67, 112}, {68, 113}, {69, 114}, {70, 115}, {71, 116}, {72, 117},
    {73, 118}, {74, 119}, {75, 120}, {76, 121}, {77, 90},  {78, 125}, {79, 91},  {80, 96},
    {81, 101}, {82, 105}, {83, 92},  {84, 97},  {85, 102}, {86, 106}, {87, 93},  {88, 98},
    {89, 103}, {90, 99},  {91, 104}, {94, 45},  {95, 122}, {96, 123},
};

struct CheckEntry {
    unsigned char keyn;
    uint16_t keysym;
};
constexpr CheckEntry kCheckPairs[] = {
    {15, XK_BackSpace}, {16, XK_Tab},       {30, XK_Caps_Lock},   {43, XK_Return},
    {44, XK_Shift_L},   {57, XK_Shift_R},   {58, XK_Control_L},   {60, XK_Alt_L},
    {61, XK_space},     {64, XK_Control_R}, {75, XK_Insert},      {76, XK_Delete},
    {79, XK_Left},      {80, XK_Home},      {81, XK_End},         {83, XK_Up},
    {84, XK_Down},      {85, XK_Prior},     {86, XK_Next},        {89, XK_Right},
    {90, XK_Num_Lock},  {95, XK_KP_Divide}, {100, XK_KP_Multiply}, {105, XK_KP_Subtract},
    {106, XK_KP_Add},   {108, XK_KP_Enter}, {110, XK_Escape},     {112, XK_F1},
    {113, XK_F2},       {114, XK_F3},       {115, XK_F4},         {116, XK_F5},
    {117, XK_F6},       {118, XK_F7},       {119, XK_F8},         {120, XK_F9},
    {121, XK_F10},      {122, XK_F11},      {123, XK_F12},        {126, XK_Pause},
};

// Wraps the array because a constexpr function cannot return a bare one. The 127 slots are key
// numbers 0 to 126.
struct CheckTable {
    uint16_t v[127];
};
constexpr CheckTable make_check_table() {
    // The braces zero the slots, so a key number without an entry reads 0 and goes unchecked. An
    // entry above 126 would index past v, which the compiler rejects while it evaluates the
    // constant.
    CheckTable t{};
    for (const CheckEntry& e : kCheckPairs) t.v[e.keyn] = e.keysym;
    return t;
}
constexpr CheckTable kCheckTable = make_check_table();

constexpr int kMaxLine = 79;
// Four mismatches are tolerated; the fifth rejects the table.
constexpr int kMaxMismatches = 4;
constexpr size_t kMaxXsymBase = 396;

bool at_line_end(const char* p) {
    return *p == '\0' || *p == '\n' || (p[0] == '/' && p[1] == '*');
}
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// 99 lies above the bases in use (8, 10 and 16), so a character that is no digit ends the number
// in next_number.
int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// Hands each line of the text, cut to kMaxLine characters and NUL-ended,
// to `fn`; a longer line's rest is not read as a line of its own, so a long
// comment cannot turn into entries.
template <typename Fn>
int for_each_line(const char* text, size_t len, Fn fn) {
    int lines = 0;
    size_t i = 0;
    while (i < len) {
        char line[kMaxLine + 1];
        int n = 0;
        while (i < len && n < kMaxLine) {
            char c = text[i++];
            line[n++] = c;
            if (c == '\n') break;
        }
        line[n] = '\0';
        // A full buffer ending in '\n' is a complete line, and skipping then would swallow the
        // next one. For a line of 100 characters, 79 are kept and this loop eats the other 21 and
        // the line end.
        if (n == kMaxLine && line[n - 1] != '\n')
            while (i < len && text[i++] != '\n') {
            }
        lines++;
        if (!fn(line)) break;
    }
    return lines;
}

}  // namespace

// Binding to the array keeps its bound of 127 in the type, which a pointer would lose.
const uint16_t (&check_xlate)[127] = kCheckTable.v;

void load_builtin_xlate(unsigned char table[256]) {
    std::memset(table, 0, 256);
    for (const auto& p : kBuiltinPairs) table[p[0]] = p[1];
}

int skip_line(const char* line) {
    while (is_blank(*line)) line++;
    return *line == '\n' || *line == '\0' || *line == '#' || (line[0] == '/' && line[1] == '*');
}

// The suffix picks the base: "36." is 36, "ff1bh" is 0xff1b and "17o" is 15. A result of 0 means
// no usable number, and both parsers drop an entry that has one.
int next_number(const char** pos) {
    const char* p = *pos;
    while (is_blank(*p)) p++;
    if (*p == ',') {
        p++;
        while (is_blank(*p)) p++;
    }
    // *pos stays at the line's end, so another call gives 0 again. A line with one number
    // therefore yields 0 for the second.
    if (at_line_end(p)) {
        *pos = p;
        return 0;
    }
    // A lone character stands for its own code: "a" is 97 and "7" is 55, while the number seven is
    // written "7.". The cast keeps bytes above 127 positive where char is signed.
    if (p[1] == '\0' || p[1] == '\n' || is_blank(p[1])) {
        *pos = p + 1;
        return static_cast<unsigned char>(*p);
    }
    const char* q = p;
    while (!at_line_end(q) && !is_blank(*q) && *q != ',' && *q != '.' && *q != 'h' && *q != 'o') q++;
    int base = *q == '.' ? 10 : *q == 'h' ? 16 : *q == 'o' ? 8 : 0;
    if (base == 0) {
        // No suffix: the token counts 0, and at the line's end so does the rest.
        *pos = q;
        return 0;
    }
    long v = 0;
    for (const char* d = p; d < q; d++) {
        int dv = digit_value(*d);
        // A digit too large for the base ends the number with what was read so far: "19o" gives 1.
        if (dv >= base) break;
        // The test comes before the multiplication and drops the remaining digits of an oversized
        // number. "ffffffffh" stops after seven digits, at 0xfffffff, because that is above
        // 0x7ffffff.
        if (v > 0x7fffffffL / base) break;
        v = v * base + dv;
    }
    // Steps over the suffix and whatever is glued to it: in "36.5, 43." the 5 is ignored and the
    // next call starts at the comma.
    q++;
    while (!at_line_end(q) && !is_blank(*q) && *q != ',') q++;
    *pos = q;
    return static_cast<int>(v);
}

int parse_xc_text(const char* text, size_t len, unsigned char table[256]) {
    // X keycodes start at 8, so slots 0 to 7 are left as they were.
    std::memset(table + 8, 0, 256 - 8);
    return for_each_line(text, len, [table](const char* line) {
        if (skip_line(line)) return true;
        const char* p = line;
        int kc = next_number(&p);
        int kn = next_number(&p);
        TRACE(T_XLATE, "xcode %d keyn %d.\n", kc, kn);
        // Key numbers index the 127 slots of check_xlate. A missing or unreadable number arrives
        // here as 0; the line is traced and reading goes on.
        if (kn < 1 || kn > 126) {
            TRACE(T_XLATE, "invalid keyn: ");
            TRACE(T_XLATE, "entry:%s", line);
        } else if (kc < 8 || kc > 255) {
            TRACE(T_XLATE, "invalid keycode: ");
            TRACE(T_XLATE, "entry:%s", line);
        } else {
            // A later line for the same keycode replaces an earlier one, whereas xs_lookup_in
            // takes the first match.
            table[kc] = static_cast<unsigned char>(kn);
        }
        return true;
    });
}

// The key number comes first on the line and the keysym second: "43. ff0dh" gives keysym 0xff0d
// for key 43.
int parse_xs_text(const char* text, size_t len, XsPair pairs[kXsymPairs]) {
    int n = 0;
    for_each_line(text, len, [&n, pairs](const char* line) {
        if (skip_line(line)) return true;
        const char* p = line;
        int kn = next_number(&p);
        int ks = next_number(&p);
        TRACE(T_XLATE, "ii=%d ks=%x kn=%d\n", n, ks, kn);
        if (kn < 1 || kn > 126) {
            TRACE(T_XLATE, "invalid key number. ");
            TRACE(T_XLATE, "entry:%s", line);
        } else if (ks != 0) {
            // n is below kXsymPairs here, because the lambda stops the walk as soon as the list is
            // full.
            pairs[n].keysym = static_cast<uint32_t>(ks);
            pairs[n].keyn = static_cast<uint32_t>(kn);
            n++;
        }
        return n < kXsymPairs;
    });
    // A full list has no room for the zero pair; xs_lookup_in then stops at its bound instead.
    if (n < kXsymPairs) pairs[n] = XsPair{0, 0};
    return n;
}

// The first match wins. parse_xs_text stores no pair with keysym 0, so a keycode without a symbol
// finds nothing and gets 0.
int xs_lookup_in(const XsPair* pairs, unsigned long keysym) {
    for (int i = 0; i < kXsymPairs && (pairs[i].keysym || pairs[i].keyn); i++)
        if (pairs[i].keysym == keysym) return static_cast<int>(pairs[i].keyn);
    return 0;
}

// "GR,437" gives "gr"; a null pointer, "d" or "de_DE" gives "us". The letters become part of a
// file name, so no other character is let through.
void keyb_country(const char* keyb, char out[3]) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (keyb && letter(keyb[0]) && letter(keyb[1]) && (keyb[2] == '\0' || keyb[2] == ',')) {
        out[0] = lower(keyb[0]);
        out[1] = lower(keyb[1]);
    } else {
        out[0] = 'u';
        out[1] = 's';
    }
    out[2] = '\0';
}

// Compares only keycodes whose key has a checked keysym. A table that maps none of these keys
// passes with nothing tested, so a pass does not show that the keyboard is covered;
// missing_checked_keys answers that.
int valid_xlate_map(const unsigned char table[256], const unsigned long server_sym0[256]) {
    TRACE(T_XLATE, "valid_xlate()\n");
    int tested = 0, failed = 0;
    for (int kc = 0; kc < 256; kc++) {
        int kn = table[kc];
        // The range test guards the index after it. Unmapped keycodes have kn 0, and
        // check_xlate[0] is 0, so they are skipped.
        if (kn > 126 || check_xlate[kn] == 0) continue;
        TRACE(T_XLATE, "key_xlate[%d] = %d", kc, kn);
        TRACE(T_XLATE, " check_xlate = %x\n", check_xlate[kn]);
        tested++;
        if (server_sym0[kc] == check_xlate[kn]) continue;
        TRACE(T_XLATE, "Invalid key_xlate table. Match failed:\n");
        TRACE(T_XLATE, "(kc=%d->kn=%d->ks=%x)", kc, kn, check_xlate[kn]);
        TRACE(T_XLATE, " (kc=%d->ks=%lx)\n", kc, server_sym0[kc]);
        if (++failed > kMaxMismatches) {
            TRACE(T_XLATE, "Too many failed matches\n");
            return 0;
        }
    }
    TRACE(T_XLATE, "Tested %d mappings.\n", tested);
    return 1;
}

// If the table has no keycode for key 83 and the server reports XK_Up for keycode 111, the count
// goes up by one. A key the server lacks as well is not counted.
int missing_checked_keys(const unsigned char table[256], const unsigned long server_sym0[256]) {
    bool covered[127] = {};
    for (int kc = 0; kc < 256; kc++)
        if (table[kc] <= 126) covered[table[kc]] = true;
    int missing = 0;
    for (int kn = 1; kn <= 126; kn++) {
        if (!check_xlate[kn] || covered[kn]) continue;
        for (int kc = 8; kc < 256; kc++)
            if (server_sym0[kc] == check_xlate[kn]) {
                TRACE(T_XLATE, "no keycode for key %d (server kc=%d)\n", kn, kc);
                missing++;
                // One find is enough: several keycodes may report the same keysym, but the key
                // counts once.
                break;
            }
    }
    return missing;
}

void server_level0_syms(Display* dpy, unsigned long out[256]) {
    std::memset(out, 0, 256 * sizeof out[0]);
    int lo = 0, hi = 0, per = 0;
    XDisplayKeycodes(dpy, &lo, &hi);
    if (lo < 0) lo = 0;
    if (hi > 255) hi = 255;
    if (hi < lo) return;
    KeySym* map = XGetKeyboardMapping(dpy, static_cast<KeyCode>(lo), hi - lo + 1, &per);
    if (!map) return;
    // The map is flat, with `per` keysyms for each keycode. With lo 8 and per 7, keycode 38 has
    // its first keysym at map[210].
    if (per > 0)
        for (int kc = lo; kc <= hi; kc++) out[kc] = map[(kc - lo) * per];
    XFree(map);
}

size_t format_xcodetable(const unsigned char table[256], char* out, size_t cap) {
    size_t n = 0;
    for (int kc = 0; kc < 256 && n < cap; kc++) {
        if (!table[kc]) continue;
        // The dots let next_number read the values back as decimal. The longest line, for 255 and
        // 255, takes 10 characters, so 256 lines fit in 256*12 bytes.
        int w = std::snprintf(out + n, cap - n, "%d.\t%d.\n", kc, table[kc]);
        // snprintf returns the length it wanted, which shows a cut line. That line is left out of
        // n, so the returned length ends after a whole entry.
        if (w < 0 || static_cast<size_t>(w) >= cap - n) break;
        n += static_cast<size_t>(w);
    }
    return n;
}

int write_xcodetable(const char* path, const unsigned char table[256]) {
    char text[256 * 12];
    size_t len = format_xcodetable(table, text, sizeof text);
    // The temporary file sits in the target's directory because rename works only within one file
    // system.
    std::string tmp = std::string(path) + ".XXXXXX";
    int fd = mkstemp(&tmp[0]);
    if (fd < 0) return -1;
    // mkstemp creates the file for its owner alone; this lets other users read it.
    fchmod(fd, 0644);
    bool ok = write(fd, text, len) == static_cast<ssize_t>(len);
    // close stands first so that it runs even after a failed or short write.
    ok = close(fd) == 0 && ok;
    // rename replaces a name planted in our way (a symlink or a link to
    // someone's file) instead of writing through it.
    if (!ok || rename(tmp.c_str(), path) != 0) {
        unlink(tmp.c_str());
        return -1;
    }
    return 0;
}

bool read_table_file(const char* path, std::string* out) {
    // Non-blocking, so that a FIFO named as a table cannot hang the start.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    out->clear();
    char buf[4096];
    while (out->size() < kTableFileMax) {
        ssize_t n = read(fd, buf, std::min(sizeof buf, kTableFileMax - out->size()));
        if (n < 0 && errno == EINTR) continue;
        // A read error ends the text just as the end of the file does, and the caller gets what
        // was read so far.
        if (n <= 0) break;
        out->append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

// ---- the X and file side ----

namespace {

// Filled by load_xs_to_n and freed by build_xlate. While it is null, xs_lookup answers 0.
XsPair* xs_to_n_table = nullptr;

int count_entries(const unsigned char table[256]) {
    int n = 0;
    for (int kc = 0; kc < 256; kc++) n += table[kc] != 0;
    return n;
}

void fatal_fmt(const char* fmt, const char* a, const char* b = "") {
    char text[1024];
    std::snprintf(text, sizeof text, fmt, a, b);
    fatal_error(text);
}

// Both calls come after a table built from a keysym file has passed valid_xlate, so a rejected
// table is not saved.
void maybe_save() {
    if (debug_mask == kSaveXlateMask) save_xcodetable();
}

}  // namespace

int valid_xlate(Display* dpy) {
    unsigned long syms[256];
    server_level0_syms(dpy, syms);
    return valid_xlate_map(key_xlate, syms);
}

void read_xc_to_n(const char* path) {
    TRACE(T_XLATE, "read_xc_to_n(%s)\n", path);
    std::string text;
    if (!read_table_file(path, &text)) {
        fatal_fmt("Can't open file xcode translation file '%s'\n", path);
        return;
    }
    int lines = parse_xc_text(text.data(), text.size(), key_xlate);
    TRACE(T_XLATE, "read %d lines from the file\n", lines);
    TRACE(T_XLATE, "%d entries in key_xlate\n", count_entries(key_xlate));
}

void load_xs_to_n(const char* base) {
    TRACE(T_XLATE, "load_xs_to_n(%s)\n", base);
    // country has to be set before the file name is put together: "gr" with base "xsym" names
    // "xsym.gr". The error texts in init_key_xlate use it too.
    keyb_country(std::getenv("KEYB"), country);
    std::string text;
    if (std::strlen(base) > kMaxXsymBase ||
        !read_table_file((std::string(base) + "." + country).c_str(), &text)) {
        fatal_fmt("Can't open file xsym translation file '%s.%s'\n", base, country);
        return;
    }
    xs_to_n_table = static_cast<XsPair*>(std::malloc(kXsymPairs * sizeof(XsPair)));
    if (!xs_to_n_table) {
        char text2[80];
        std::snprintf(text2, sizeof text2, "Can't allocate %d bytes for 'xs_to_n_table'\n",
                      static_cast<int>(kXsymPairs * sizeof(XsPair)));
        fatal_error(text2);
        return;
    }
    parse_xs_text(text.data(), text.size(), xs_to_n_table);
}

int xs_lookup(unsigned long keysym) {
    return xs_to_n_table ? xs_lookup_in(xs_to_n_table, keysym) : 0;
}

void build_xlate(const char* base, Display* dpy) {
    TRACE(T_XLATE, "build_xlate(%s)\n", base);
    load_xs_to_n(base);
    unsigned long syms[256];
    server_level0_syms(dpy, syms);
    // Goes from keycode to keysym to key number. If the server has 0xff0d at keycode 36 and the
    // file pairs it with key 43, key_xlate[36] becomes 43. A keysym the file lacks clears the
    // slot.
    for (int kc = 8; kc < 256; kc++) key_xlate[kc] = static_cast<unsigned char>(xs_lookup(syms[kc]));
    std::free(xs_to_n_table);
    xs_to_n_table = nullptr;
    TRACE(T_XLATE, "new key_xlate table\n");
    for (int kc = 8; kc < 256; kc++) TRACE(T_XLATE, "%d %d\n", kc, key_xlate[kc]);
}

void save_xcodetable() {
    std::printf("save_xcodetable in file %s\n", kSavedXcodeTable);
    if (write_xcodetable(kSavedXcodeTable, key_xlate) != 0) std::printf("Cannot open %s\n", kSavedXcodeTable);
}

// A table named by a resource is not replaced by another one: it passes valid_xlate or the start
// ends in a fatal error. xcodetable takes precedence over xsymtable.
void init_key_xlate(Display* dpy) {
    TRACE_ANY("init_key_xlate()\n");
    if (app_res.xcodetable) {
        read_xc_to_n(app_res.xcodetable);
        if (valid_xlate(dpy)) return;
        fatal_fmt("Xcode translation file '%s' cannot be used.\n", app_res.xcodetable);
        return;
    }
    if (app_res.xsymtable) {
        build_xlate(app_res.xsymtable, dpy);
        if (valid_xlate(dpy)) return maybe_save();
        fatal_fmt("Xsym translation file '%s.%s' cannot be used.\n", app_res.xsymtable, country);
        return;
    }
    TRACE(T_XLATE, "Validate built-in key_xlate table.\n");
    load_builtin_xlate(key_xlate);
    bool builtin_ok = valid_xlate(dpy);
    if (builtin_ok) {
        // The built-in table knows only the main block of a PC-style keymap;
        // on a server whose grey keys sit elsewhere (evdev) it checks clean
        // yet leaves those keys dead, so a default file that covers them is
        // preferred while the built-in table stays the fallback.
        unsigned long syms[256];
        server_level0_syms(dpy, syms);
        int missing = missing_checked_keys(key_xlate, syms);
        // read_xc_to_n treats a file it cannot open as fatal, so access is asked first while the
        // built-in table would still do.
        if (missing == 0 || access(kDefaultXcodeTable, R_OK) != 0) {
            TRACE(T_XLATE, "built-in ok.\n");
            return;
        }
        TRACE(T_XLATE, "built-in table lacks %d keys of this server.\n", missing);
    }
    TRACE(T_XLATE, "Try default key translation file.\n");
    read_xc_to_n(kDefaultXcodeTable);
    if (valid_xlate(dpy)) {
        TRACE(T_XLATE, "file ok.\n");
        return;
    }
    // read_xc_to_n has overwritten key_xlate by now, so the built-in table, which passed before,
    // is loaded again.
    if (builtin_ok) {
        load_builtin_xlate(key_xlate);
        TRACE(T_XLATE, "built-in ok.\n");
        return;
    }
    TRACE(T_XLATE, "Build key_xlate from xsym file.\n");
    build_xlate(kDefaultXsymBase, dpy);
    if (valid_xlate(dpy)) return maybe_save();
    fatal_fmt("Xsym translation file '%s.%s' cannot be used.\n", kDefaultXsymBase, country);
}
