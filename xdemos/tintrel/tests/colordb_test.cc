// The colour database reader over small fixtures.
#include <gtest/gtest.h>

#include "colordb.h"

namespace tintrel {
namespace {

std::vector<std::string> names(const std::vector<ColorEntry> &t) {
    std::vector<std::string> n;
    for (const ColorEntry &e : t)
        n.push_back(e.name);
    return n;
}

// A bad line costs only itself: the rows with a component of 256 or a missing name still yield the
// line that follows. Of two lines with the same triple the first name wins, so "ghost white" stays
// and "GhostWhite" goes.
TEST(ColorDb, ReadsTriplesAndNamesSkippingCommentsRepeatsAndBadLines) {
    struct Row {
        const char *label;
        std::string text;
        std::vector<std::string> names;
    } rows[] = {
        {"empty file", "", {}},
        {"comment line first", "! $Xorg: rgb.txt,v 1.3 $\n255 250 250\t\tsnow\n", {"snow"}},
        {"repeated triple",
         "248 248 255\t\tghost white\n248 248 255\t\tGhostWhite\n0 0 0 black\n",
         {"ghost white", "black"}},
        {"no final newline", "1 2 3 red-ish\n4 5 6 last one", {"red-ish", "last one"}},
        {"leading blanks", "  0   0 128\t\tnavy blue\n", {"navy blue"}},
        {"component over 255", "256 0 0 nope\n1 1 1 yes\n", {"yes"}},
        {"two numbers", "1 2 nope\n", {}},
        {"number glued to name", "1 2 3x nope\n", {}},
        {"triple without name", "1 2 3\n1 2 3   \n7 8 9 seven\n", {"seven"}},
        {"blank and junk lines", "\n\n#x\n  \n10 10 10 grey4\n", {"grey4"}},
        {"carriage return kept", "1 2 3 dos\r\n", {"dos\r"}},
    };
    for (const Row &r : rows)
        EXPECT_EQ(names(read_color_db(r.text)), r.names) << r.label;
}

// The three components differ, so a swapped pair would show.
TEST(ColorDb, KeepsTheComponents) {
    auto t = read_color_db("255 128 0\torange\n");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].red, 255);
    EXPECT_EQ(t[0].green, 128);
    EXPECT_EQ(t[0].blue, 0);
}

TEST(ColorDb, ALongNameIsCutAndTheRestOfItsLineDropped) {
    std::string longname(79, 'a'),
        over = longname + "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
    // The 79 letters fit exactly, and the longer name is cut to the same 79. Both entries stay
    // because repeats are judged by triple, not by name. The third entry shows that the dropped
    // tail is not read as a line of its own.
    auto t = read_color_db("1 1 1 " + longname + "\n2 2 2 " + over + "\n3 3 3 next\n");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].name, longname);
    EXPECT_EQ(t[1].name, longname);
    EXPECT_EQ(t[2].name, "next");
}

TEST(ColorDb, StopsAfterAThousandDistinctTriples) {
    std::string text;
    // Red runs through 0 to 255 and green counts the rounds, so i = 1000 gives 232 3 7 and all
    // 1001 triples differ. The table ends at c999, and neither c1000 nor the closing repeat of
    // c0's triple gets in.
    for (int i = 0; i < 1001; ++i)
        text += std::to_string(i % 256) + " " + std::to_string(i / 256) + " 7 c" +
                std::to_string(i) + "\n";
    text += "0 0 7 repeat of the first\n";
    auto t = read_color_db(text);
    ASSERT_EQ(t.size(), kMaxColors);
    EXPECT_EQ(t.front().name, "c0");
    EXPECT_EQ(t.back().name, "c999");
}

} // namespace
} // namespace tintrel
