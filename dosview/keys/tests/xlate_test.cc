#include <gtest/gtest.h>

#include "xlate.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct TempDir {
    std::string path;
    TempDir() {
        char t[] = "/tmp/keys-test.XXXXXX";
        path = mkdtemp(t);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

std::string slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct Table {
    unsigned char t[256];
    int lines;
};
Table parse(const std::string& text) {
    Table r;
    std::memset(r.t, 0xEE, sizeof r.t);
    r.lines = parse_xc_text(text.data(), text.size(), r.t);
    return r;
}
int entries(const Table& r) {
    int n = 0;
    for (int kc = 8; kc < 256; kc++) n += r.t[kc] != 0;
    return n;
}

struct LineCase {
    const char* text;
    int keycode;  // 0: nothing is stored
    int keyn;
};
const LineCase kLines[] = {
    {"36.\t43.\n", 36, 43},
    {"36. 43.", 36, 43},                   // no newline at the end
    {"24h,43.\n", 36, 43},
    {"24h , 43.\n", 36, 43},
    {"44o 2bh\n", 36, 43},
    {"0ffh 1.\n", 255, 1},
    {"a 30.\n", 97, 30},                   // one character stands for its code
    {"  a\t30.\n", 97, 30},
    {"36. 43. /* Return */\n", 36, 43},
    {"36. 43. # trailing\n", 36, 43},
    {"8. 126.\n", 8, 126},
    {"36 43.\n", 0, 0},                    // no suffix: keycode 0, ignored
    {"36. 43\n", 0, 0},                    // runs into the line end: key 0
    {"36./* c */43.\n", 0, 0},             // runs into a comment
    {"36. 127.\n", 0, 0},
    {"36. 0.\n", 0, 0},
    {"7. 43.\n", 0, 0},
    {"256. 43.\n", 0, 0},
    {"# 36. 43.\n", 0, 0},
    {"   /* 36. 43. */\n", 0, 0},
    {"\t\n", 0, 0},
};

TEST(XcodeFile, EachNumberFormatAndCommentForm) {
    for (const LineCase& c : kLines) {
        Table r = parse(c.text);
        EXPECT_EQ(entries(r), c.keycode ? 1 : 0) << c.text;
        if (c.keycode) {
            EXPECT_EQ(r.t[c.keycode], c.keyn) << c.text;
        }
    }
}

TEST(XcodeFile, KeepsKeycodesBelowEightAndClearsTheRest) {
    unsigned char t[256];
    std::memset(t, 5, sizeof t);
    std::string text = "9. 110.\n";
    parse_xc_text(text.data(), text.size(), t);
    for (int kc = 0; kc < 8; kc++) EXPECT_EQ(t[kc], 5);
    EXPECT_EQ(t[9], 110);
    EXPECT_EQ(t[10], 0);
}

TEST(XcodeFile, EmptyFileLeavesAnEmptyTable) {
    Table r = parse("");
    EXPECT_EQ(r.lines, 0);
    EXPECT_EQ(entries(r), 0);
}

// A table file is read up to a cap: what lies past it is not seen, and an
// endless file (or a FIFO with no writer) ends the read instead of the
// memory or the start.
TEST(TableFile, IsReadUpToTheCap) {
    TempDir dir;
    std::string path = dir.path + "/table", fifo = dir.path + "/fifo";
    std::string body = "10. 30.\n" + std::string(kTableFileMax - 8 - 8 - 1, '#') + "\n";
    ASSERT_EQ(body.size() + 8, kTableFileMax);
    {
        std::ofstream f(path);
        f << body << "11. 48.\n" << "12. 46.\n" << std::string(1 << 20, '#');
    }
    std::string text;
    ASSERT_TRUE(read_table_file(path.c_str(), &text));
    EXPECT_EQ(text.size(), kTableFileMax);
    Table r = parse(text);
    EXPECT_EQ(r.t[10], 30);
    EXPECT_EQ(r.t[11], 48);  // the last line that fits
    EXPECT_EQ(r.t[12], 0);     // the first past the cap
    ASSERT_TRUE(read_table_file("/dev/zero", &text));
    EXPECT_EQ(text.size(), kTableFileMax);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(read_table_file(fifo.c_str(), &text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(read_table_file((dir.path + "/none").c_str(), &text));
}

TEST(XcodeFile, LongLinesAreReadTo79Characters) {
    // A comment longer than a line must not have its tail read as an entry.
    std::string comment = "# " + std::string(77, 'x') + " 36. 43.\n";
    Table r = parse(comment + "10. 2.\n");
    EXPECT_EQ(r.lines, 2);
    EXPECT_EQ(entries(r), 1);
    EXPECT_EQ(r.t[10], 2);
    // An entry whose second number lies past column 79 has none.
    r = parse("36." + std::string(80, ' ') + "43.\n");
    EXPECT_EQ(entries(r), 0);
    // Exactly 79 characters, newline after: read whole.
    std::string line = std::string(72, ' ') + "36. 43.";
    ASSERT_EQ(line.size(), 80u - 1);
    r = parse(line + "\n11. 3.\n");
    EXPECT_EQ(r.lines, 2);
    EXPECT_EQ(r.t[36], 43);
    EXPECT_EQ(r.t[11], 3);
}

TEST(XsymFile, PairsDuplicatesAndLimits) {
    XsPair p[kXsymPairs];
    std::string text =
        "# key number, keysym\n"
        "43. 0ff0dh\n"
        "110. 0ff1bh\n"
        "44. 0ff0dh\n"      // second entry for Return: the first wins
        "127. 0ff08h\n"     // no such key
        "15. 0.\n";         // no keysym
    EXPECT_EQ(parse_xs_text(text.data(), text.size(), p), 3);
    EXPECT_EQ(xs_lookup_in(p, 0xff0d), 43);
    EXPECT_EQ(xs_lookup_in(p, 0xff1b), 110);
    EXPECT_EQ(xs_lookup_in(p, 0xff08), 0);
    EXPECT_EQ(xs_lookup_in(p, 0), 0);

    std::string many;
    for (int i = 0; i < 110; i++) many += std::to_string(1 + i % 126) + ". " + std::to_string(1000 + i) + ".\n";
    EXPECT_EQ(parse_xs_text(many.data(), many.size(), p), kXsymPairs);
    EXPECT_EQ(xs_lookup_in(p, 1000 + 101), 102);
    EXPECT_EQ(xs_lookup_in(p, 1000 + 102), 0);
}

TEST(XsymFile, CountryFromKeyb) {
    const struct {
        const char* keyb;
        const char* country;
    } cases[] = {{"GR", "gr"}, {"GR,437", "gr"}, {"de", "de"}, {"g", "us"}, {"GRE", "us"},
                 {"", "us"},   {nullptr, "us"},  {"1a", "us"}, {"fR,", "fr"}};
    for (const auto& c : cases) {
        char out[3];
        keyb_country(c.keyb, out);
        EXPECT_STREQ(out, c.country) << (c.keyb ? c.keyb : "(unset)");
    }
}

// A server map that agrees with `table` on every checked key.
void server_for(const unsigned char table[256], unsigned long syms[256]) {
    for (int kc = 0; kc < 256; kc++) syms[kc] = table[kc] <= 126 ? check_xlate[table[kc]] : 0;
}

TEST(Validation, FourMismatchesPassFiveReject) {
    unsigned char t[256];
    load_builtin_xlate(t);
    unsigned long syms[256];
    server_for(t, syms);
    EXPECT_EQ(valid_xlate_map(t, syms), 1);
    // Checked keycodes of the built-in table: Escape, BackSpace, Tab, Return, Control_L.
    const int checked[] = {9, 22, 23, 36, 37};
    for (int i = 0; i < 4; i++) syms[checked[i]] = 0x61;
    EXPECT_EQ(valid_xlate_map(t, syms), 1);
    syms[checked[4]] = 0x61;
    EXPECT_EQ(valid_xlate_map(t, syms), 0);
    // Unchecked keys may differ freely.
    server_for(t, syms);
    for (int kc = 24; kc <= 33; kc++) syms[kc] = 0;
    EXPECT_EQ(valid_xlate_map(t, syms), 1);
}

TEST(Validation, BuiltinTableLeavesEvdevGreyKeysOut) {
    unsigned char evdev[256] = {};
    std::string text = slurp(KEYS_XCODE_TABLE);
    ASSERT_FALSE(text.empty());
    parse_xc_text(text.data(), text.size(), evdev);
    unsigned long syms[256];
    server_for(evdev, syms);

    unsigned char builtin[256];
    load_builtin_xlate(builtin);
    EXPECT_EQ(valid_xlate_map(builtin, syms), 1);
    // Right Ctrl, Insert, Delete, the arrows, Home, End, PgUp, PgDn, keypad
    // Divide and Enter, Pause.
    EXPECT_EQ(missing_checked_keys(builtin, syms), 14);
    EXPECT_EQ(valid_xlate_map(evdev, syms), 1);
    EXPECT_EQ(missing_checked_keys(evdev, syms), 0);
}

TEST(ShippedTable, CoversEveryKeyOfAPcKeyboard) {
    unsigned char evdev[256] = {};
    std::string text = slurp(KEYS_XCODE_TABLE);
    parse_xc_text(text.data(), text.size(), evdev);
    bool has[127] = {};
    for (int kc = 0; kc < 256; kc++) has[evdev[kc]] = true;
    // Every key of a 102-key board but the non-US "#" (42), which evdev
    // folds into backslash.
    const int keys[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 15, 16,
                        17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
                        32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 43, 44, 45, 46, 47,
                        48, 49, 50, 51, 52, 53, 54, 55, 57, 58, 60, 61, 62, 64, 75,
                        76, 79, 80, 81, 83, 84, 85, 86, 89, 90, 91, 92, 93, 95, 96,
                        97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 108, 110, 112, 113, 114,
                        115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126};
    for (int kn : keys) EXPECT_TRUE(has[kn]) << "key " << kn;
    // Same keycodes as the built-in table for the main block.
    unsigned char builtin[256];
    load_builtin_xlate(builtin);
    for (int kc = 0; kc < 256; kc++)
        if (builtin[kc]) {
            EXPECT_EQ(evdev[kc], builtin[kc]) << "keycode " << kc;
        }
}

TEST(SavedTable, RoundTripsThroughTheReader) {
    unsigned char t[256];
    load_builtin_xlate(t);
    char text[256 * 12];
    size_t n = format_xcodetable(t, text, sizeof text);
    EXPECT_EQ(std::string(text, 9), "9.\t110.\n1");
    unsigned char back[256] = {};
    parse_xc_text(text, n, back);
    EXPECT_EQ(std::memcmp(t, back, 256), 0);
}

TEST(SavedTable, DoesNotWriteThroughAPlantedSymlink) {
    TempDir d;
    std::string victim = d.path + "/victim", path = d.path + "/xcode.table";
    { std::ofstream(victim) << "precious\n"; }
    ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
    unsigned char t[256];
    load_builtin_xlate(t);
    ASSERT_EQ(write_xcodetable(path.c_str(), t), 0);
    EXPECT_EQ(slurp(victim), "precious\n");
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(slurp(path).substr(0, 8), "9.\t110.\n");
    // A second save replaces the first.
    t[9] = 1;
    ASSERT_EQ(write_xcodetable(path.c_str(), t), 0);
    EXPECT_EQ(slurp(path).substr(0, 6), "9.\t1.\n");
}

TEST(SavedTable, UnwritableDirectoryFails) {
    unsigned char t[256] = {};
    EXPECT_EQ(write_xcodetable("/nonexistent-dir/xcode.table", t), -1);
}

}  // namespace
