// The layout grammar and the sharing of space, without a display.
#include "table_layout.h"

#include <gtest/gtest.h>

namespace tbl {
namespace {

// One layout string and the entries it must give. A want written as just {"a"} leans on the member
// defaults of Location, which must agree with what the parser gives an entry without numbers.
struct LayoutCase {
    const char* label;
    std::string text;
    std::vector<Location> want;
    // Number of entries reported as malformed; such entries still appear in want with whatever was
    // parsed before the fault.
    size_t malformed;
};

TEST(LayoutString, Cases) {
    // 128 characters is the longest name kept. The 129th is dropped and the entry reported, yet
    // the number after the name is still read as the column.
    std::string n128(128, 'n'), n129(129, 'n');
    const LayoutCase cases[] = {
        {"full entry", "a 1 2 3 4 lt", {{"a", 1, 2, 3, 4, kLeft | kTop}}, 0},
        {"numbers missing", "a", {{"a", 0, 0, 1, 1, 0}}, 0},
        {"some numbers", "a 3 4", {{"a", 3, 4, 1, 1, 0}}, 0},
        {"span 0 is 1", "a 0 0 0 0", {{"a", 0, 0, 1, 1, 0}}, 0},
        {"letters only", "a WHwh", {{"a", 0, 0, 1, 1, kFixedWidth | kFixedHeight |
                                                  kKeepWidth | kKeepHeight}}, 0},
        {"l and r both", "a 0 0 lr", {{"a", 0, 0, 1, 1, kLeft | kRight}}, 0},
        {"blanks are controls", "\ta\n1\r2", {{"a", 1, 2, 1, 1, 0}}, 0},
        {"trailing junk kept as parsed", "a 1 2 l x", {{"a", 1, 2, 1, 1, kLeft}}, 1},
        {"junk letter after options", "a 1 lq", {{"a", 1, 0, 1, 1, kLeft}}, 1},
        {"empty entry", "a;;b 1", {{"a"}, {"No Name"}, {"b", 1, 0, 1, 1, 0}}, 0},
        {"blank entry", "  ;a", {{"No Name"}, {"a"}}, 0},
        {"final ; adds nothing", "a 0 0; b 1 0;  ", {{"a"}, {"b", 1, 0, 1, 1, 0}}, 0},
        {"empty string", "", {}, 0},
        {"128-character name", n128 + " 1", {{n128, 1, 0, 1, 1, 0}}, 0},
        {"129-character name bounded", n129 + " 1", {{n128, 1, 0, 1, 1, 0}}, 1},
        {"129 option letters bounded", "a " + std::string(129, 'l'), {{"a", 0, 0, 1, 1, kLeft}}, 1},
        {"huge number bounded", "a 99999999999", {{"a", 32767, 0, 1, 1, 0}}, 0},
        {"high bytes belong to names", "a\xff" "2 1", {{"a\xff" "2", 1, 0, 1, 1, 0}}, 0},
    };
    for (const LayoutCase& c : cases) {
        Parsed p = parse_layout(c.text);
        EXPECT_EQ(p.malformed.size(), c.malformed) << c.label;
        // Must be fatal, since the loop below indexes p.entries by the size of want.
        ASSERT_EQ(p.entries.size(), c.want.size()) << c.label;
        for (size_t i = 0; i < c.want.size(); ++i) {
            const Location &g = p.entries[i], &w = c.want[i];
            EXPECT_EQ(g.name, w.name) << c.label;
            EXPECT_EQ(g.col, w.col) << c.label;
            EXPECT_EQ(g.row, w.row) << c.label;
            EXPECT_EQ(g.hspan, w.hspan) << c.label;
            EXPECT_EQ(g.vspan, w.vspan) << c.label;
            EXPECT_EQ(g.options, w.options) << c.label;
        }
    }
}

// The reported text is the whole entry between the semicolons, leading blank included.
TEST(LayoutString, MalformedEntryTextIsReported) {
    Parsed p = parse_layout("ok 0 0; bad 1 2 3 4 l zz");
    ASSERT_EQ(p.malformed.size(), 1u);
    EXPECT_EQ(p.malformed[0], " bad 1 2 3 4 l zz");
}

// The eight letters set eight separate bits, 255 together. Other characters are skipped without
// stopping the scan, so the b after "?" still counts.
TEST(Options, LettersAndOthers) {
    EXPECT_EQ(parse_options(""), 0);
    EXPECT_EQ(parse_options("lrtbWHwh"), 255);
    EXPECT_EQ(parse_options("x l?b"), kLeft | kBottom);
}

// Each child is given as first cell, span, fixed flag and size. The single-cell children set 50
// and 30; c lacks 20, and each column takes 10 of it.
TEST(Axis, SpanningChildAndSmallerOnes) {
    // a 50 at column 0, b 30 at column 1, c 100 across both.
    Axis a = compute_axis({{0, 1, false, 50}, {1, 1, false, 30}, {0, 2, false, 100}}, 0);
    EXPECT_EQ(a.size, (std::vector<int>{60, 40}));
    EXPECT_EQ(a.total, 100);
    EXPECT_EQ(preferred_length(a, 0, 0), 100);
}

TEST(Axis, SpacingCountsInsideASpan) {
    // The span covers one gap of 5, so the two columns only have to supply 100.
    Axis a = compute_axis({{0, 2, false, 105}}, 5);
    EXPECT_EQ(a.size, (std::vector<int>{50, 50}));
    // Two margins of 3, both columns and the gap give 111.
    EXPECT_EQ(preferred_length(a, 3, 5), 6 + 100 + 5);
}

// 10 over three columns is 3 each, and the odd 1 goes to the last. In the second axis the fixed
// column holds 1, leaving 9 for the other two: 4 and 5.
TEST(Axis, RemainderGoesToTheLastGrowingCell) {
    Axis a = compute_axis({{0, 3, false, 10}}, 0);
    EXPECT_EQ(a.size, (std::vector<int>{3, 3, 4}));
    Axis b = compute_axis({{2, 1, true, 1}, {0, 3, false, 10}}, 0);
    EXPECT_EQ(b.size, (std::vector<int>{4, 5, 1})) << "fixed column takes no share";
}

// The fixed flag only matters while some spanned cell can grow; with none, all of them share as
// usual.
TEST(Axis, AllFixedStillGrow) {
    Axis a = compute_axis({{0, 2, true, 9}}, 0);
    EXPECT_EQ(a.size, (std::vector<int>{4, 5}));
}

TEST(Axis, NoChildrenIsTwoMargins) {
    Axis a = compute_axis({}, 7);
    EXPECT_TRUE(a.size.empty());
    // With no cells there must be no gap either: counting cells minus one would take 7 off and
    // give 1.
    EXPECT_EQ(preferred_length(a, 4, 7), 8);
}

// X dimensions have 16 bits, so the length stops at 65535; plain truncation would turn 70000 into
// 4464.
TEST(Axis, PreferredLengthIsSixteenBit) {
    Axis a = compute_axis({{0, 1, false, 70000}}, 0);
    EXPECT_EQ(preferred_length(a, 0, 0), 65535);
}

// The second argument is the surplus, not the new total: 10 + 30 gives 40. An odd surplus of 31
// splits into 15 and 16, and a negative one leaves the sizes alone, so cells never shrink below
// their computed size.
TEST(Extra, SharedAmongGrowingCells) {
    Axis a = compute_axis({{0, 1, true, 10}, {1, 1, false, 10}}, 0);
    EXPECT_EQ(share_extra(a, 30), (std::vector<int>{10, 40})) << "W column keeps its width";
    Axis b = compute_axis({{0, 1, true, 10}, {1, 1, true, 10}}, 0);
    EXPECT_EQ(share_extra(b, 31), (std::vector<int>{25, 26})) << "both fixed share it";
    EXPECT_EQ(share_extra(b, -5), (std::vector<int>{10, 10}));
}

TEST(Cells, PositionsAndJustification) {
    std::vector<int> s{60, 40};
    // Arguments after the sizes are margin, spacing, first cell and span.
    Cell c = cell_of(s, 2, 3, 1, 1);
    EXPECT_EQ(c.pos, 2 + 60 + 3);
    EXPECT_EQ(c.len, 40);
    // A span also covers the gap inside it: 60 + 3 + 40.
    Cell both = cell_of(s, 0, 3, 0, 2);
    EXPECT_EQ(both.len, 103);
    // The spare room is 100 - 40 = 60: none of it goes before the child for l, all for r, half
    // when neither is set.
    EXPECT_EQ(justify(100, 40, true, false), 0);
    EXPECT_EQ(justify(100, 40, false, true), 60);
    EXPECT_EQ(justify(100, 40, false, false), 30);
    EXPECT_EQ(justify(100, 40, true, true), 0) << "l wins over r";
}

}  // namespace
}  // namespace tbl
