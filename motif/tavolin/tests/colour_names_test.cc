// Which names of a colour-name database are kept.
#include "colour_names.h"

#include <gtest/gtest.h>

namespace {

using tv::read_colour_names;

// The repeat test looks back one name and ignores case: "GRAY" goes right after "gray" but stays
// when "red" stands between them. "gray10" goes after "gray1", so a shared beginning is enough to
// count as a repeat.
TEST(ColourNames, KeepsOneWordLinesAndDropsNearRepeats) {
    struct {
        const char* label;
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"two-word names skipped", "240 248 255\t\talice blue\n240 248 255\t\tAliceBlue\n",
         {"AliceBlue"}},
        {"gray10 after gray1", "3 3 3 gray1\n26 26 26 gray10\n", {"gray1"}},
        {"GRAY after gray", "190 190 190 gray\n190 190 190 GRAY\n", {"gray"}},
        {"not right after", "190 190 190 gray\n255 0 0 red\n190 190 190 GRAY\n",
         {"gray", "red", "GRAY"}},
        {"comment and short lines", "! $Xorg: rgb.txt\n1 2 red\n\n1 2 3\n", {}},
        {"no final newline", "0 0 255 blue", {"blue"}},
        {"extra field", "0 0 255 blue extra\n", {}},
        {"trailing blanks", "0 0 255 blue  \n", {"blue"}},
    };
    for (const auto& c : cases) {
        tv::ColourNames got = read_colour_names(c.text);
        EXPECT_EQ(got.names, c.names) << c.label;
        // Skipped lines must not set the flag, even when no name is kept.
        EXPECT_FALSE(got.limit_reached) << c.label;
    }
}

TEST(ColourNames, StopsAtFiveHundred) {
    std::string text;
    for (int i = 0; i < 600; i++) text += "1 2 3 c" + std::to_string(i) + "x\n";
    tv::ColourNames got = read_colour_names(text);
    // Numbering starts at 0, so the 500th name is "c499x".
    EXPECT_EQ(got.names.size(), 500u);
    EXPECT_TRUE(got.limit_reached);
    EXPECT_EQ(got.names.back(), "c499x");
}

TEST(ColourNames, LongLinesAreReadInPiecesOf79) {
    std::string pad(76, ' ');
    // 79 characters of blanks and "1 2", then the rest as a line of its own.
    std::string text = pad + "1 2" + "3 4 5 tail\n";
    // Read whole, the line would be "1 23 4 5 tail", which has a field too many. The cut leaves "3
    // 4 5 tail", a complete entry.
    EXPECT_EQ(read_colour_names(text).names, std::vector<std::string>{"tail"});
}

}  // namespace
