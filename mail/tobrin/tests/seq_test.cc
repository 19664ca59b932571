/*
 * Checks how seq_list turns typed message lists into numbers, notes or an error. Both tests
 * flatten a SeqResult through show, so a table row needs just one expected string.
 */
#include "seq.h"

#include <gtest/gtest.h>

namespace {

std::string show(const SeqResult &r) {
    if (!r.error.empty())
        return r.error;
    // An error hides the notes and numbers. Otherwise the numbers follow the notes, with no blank
    // after a newline: "5-20" gives the note line, then "5 6 7 8 9 10".
    std::string s = r.notes;
    for (int n : r.numbers)
        s += (s.empty() || s.back() == '\n' ? "" : " ") + std::to_string(n);
    return s;
}

// A mailbox of 10 with current 4 and mark 8.
TEST(Seq, ListSyntax) {
    struct Case {
        const char *text;
        const char *want;
    } cases[] = {
        {"42", "bad number (type ? for help)\r\n"},
        {"99", "bad number (type ? for help)\r\n"},
        {"0", "bad number (type ? for help)\r\n"},
        {"3", "3"},
        {"1-5,7-@", "1 2 3 4 5 7 8"},
        {"3-", "3 4 5 6 7 8 9 10"},
        {"-3", "1 2 3"},
        {"2,5,7-.", "bad last number (type ? for help)\r\n"},
        {"2,5,3-.", "2 5 3 4"},
        {"2 5 9-$", "2 5 9 10"},
        {".-$", "4 5 6 7 8 9 10"},
        {"8:9 1>2", "8 9 1 2"},
        {"3-3,3", "3"},
        {"5-20", "... 10 is last message\r\n5 6 7 8 9 10"},
        {"11-12", " bad first number (type ? for help)\r\n"},
        {"6-2", "bad last number (type ? for help)\r\n"},
        {"2-x", "bad last number (type ? for help)\r\n"},
        {"x", " bad message number (type ? for help)\r\n"},
        {"4q", "bad number (type ? for help)\r\n"},
        {"$", "10"},
        {"@", "8"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.want, show(seq_list(c.text, 10, 4, 8))) << c.text;
    }
}

// A mark of 0 and a mark of 12, beyond the last message 10, both count as unset. A current message
// of 0 makes "." a bad number.
TEST(Seq, MarkAndCurrentMissing) {
    EXPECT_EQ("no mark set\r\n", show(seq_list("@", 10, 4, 0)));
    EXPECT_EQ("no mark set\r\n", show(seq_list("1-@", 10, 4, 12)));
    EXPECT_EQ(" bad message number (type ? for help)\r\n", show(seq_list(".", 10, 0, 0)));
}

} // namespace
