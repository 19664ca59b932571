/*
 * Checks how parseSequence turns a hot key text such as "Ctrl-Shift-x" into the globals seqState,
 * seqChar and seqCopy. Those globals outlive each call, so several tests parse twice to show that
 * nothing is left over from the first text.
 */
#include <gtest/gtest.h>

#include "hotkey.h"


#include <string>

namespace {

TEST(Sequence, ParsesModifierWordsAndOneCharacter) {
    // The state adds 1 for Shift, 4 for Ctrl and 8 for Alt, so all three give 13.
    const struct {
        const char* text;
        int result;
        unsigned state;
        char ch;
    } cases[] = {
        {"ALT-d", 0, 8, 'd'},        {"Ctrl-Shift-x", 0, 5, 'x'}, {"shift-ALT-CTRL-Q", 0, 13, 'q'},
        {"alt--d", 0, 8, 'd'},       {"Meta-d", -1, 0, 0},        {"d", -1, 0, 0},
        {"", -1, 0, 0},              {"-", -1, 0, 0},             {"alt", -1, 0, 0},
        {"alt-ctrl", -1, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseSequence(c.text), c.result) << c.text;
        if (c.result == 0) {
            EXPECT_EQ(seqState, c.state) << c.text;
            EXPECT_EQ(seqChar, c.ch) << c.text;
        }
    }
}

TEST(Sequence, InvalidFallsBackAfreshToTheDefault) {
    // Ctrl is read before the bad word. The next state must be 8, not 12.
    EXPECT_EQ(parseSequence("Ctrl-Meta-q"), -1);
    EXPECT_EQ(parseSequence("ALT-d"), 0);  // a literal: read-only memory
    EXPECT_EQ(seqState, 8u);
    EXPECT_EQ(seqChar, 'd');
    EXPECT_STREQ(seqCopy, "alt-d");
}

TEST(Sequence, LeavesTheCallersTextAlone) {
    char resource[] = "CTRL-SHIFT-X";
    EXPECT_EQ(parseSequence(resource), 0);
    EXPECT_STREQ(resource, "CTRL-SHIFT-X");
    EXPECT_STREQ(seqCopy, "ctrl-shift-x");
    EXPECT_EQ(seqChar, 'x');
}

TEST(Sequence, LongSequenceIsUsedButNotCopied) {
    std::string nineteen = "shift-ctrl-alt-ab-q";
    ASSERT_EQ(nineteen.size(), 19u);
    // Fills seqCopy first, so the empty string below shows that the longer text cleared it.
    EXPECT_EQ(parseSequence("shift-ctrl-alt-x"), 0);
    EXPECT_STREQ(seqCopy, "shift-ctrl-alt-x");
    EXPECT_EQ(parseSequence("shift-ctrl-alt-shift-x"), 0);  // 22 characters
    EXPECT_EQ(seqState, 13u);
    EXPECT_STREQ(seqCopy, "");
}

}  // namespace
