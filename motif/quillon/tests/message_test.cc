// The message text: wrapping and the header lines.
#include "message.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// The width counts characters per line, and the blank that becomes the newline may sit at offset W
// itself: "aaaa bbbb" at 4 breaks after four letters. Blanks are replaced, not added to, so text
// length stays the same, and a word longer than W is left whole.
TEST(Wrap, Cases) {
    struct {
        const char* label;
        std::string in;
        int width;
        std::string want;
    } cases[] = {
        {"short text", "aaaa bbb", 9, "aaaa bbb"},
        {"breaks at last blank that fits", "aaaa bbb cccc", 9, "aaaa bbb\ncccc"},
        {"line of exactly W with newline stays", "aaaaaaaaa\nbb", 9, "aaaaaaaaa\nbb"},
        {"blank exactly at offset W breaks there", "aaaa bbbb", 4, "aaaa\nbbbb"},
        {"blank one past W is too far", "aaaaa b", 4, "aaaaa\nb"},
        {"long word whole, wrapping goes on", "xxxxxxxxxxxx aa bb cc", 5,
         "xxxxxxxxxxxx\naa bb\ncc"},
        {"long word at the end", "aa xxxxxxxx", 4, "aa\nxxxxxxxx"},
        {"long word then newline", "xxxxxxx\naa bb cc", 5, "xxxxxxx\naa bb\ncc"},
        {"W = 1", "a b cd e", 1, "a\nb\ncd\ne"},
        {"W below 1 is 1", "a b", 0, "a\nb"},
        {"lines counted after newlines", "aa\nbbbb cc dd", 7, "aa\nbbbb cc\ndd"},
        {"tabs are not blanks", "aa\tbb cc", 5, "aa\tbb\ncc"},
        {"empty", "", 5, ""},
    };
    for (auto& c : cases) {
        // wrap_text changes its argument in place, so it works on a copy of the row.
        std::string s = c.in;
        wrap_text(s, c.width);
        EXPECT_EQ(s, c.want) << c.label;
    }
}

TEST(Header, FullAndEmptyForms) {
    Form f{"bob", "Ann", "Acme", "555", {"Please call"}, "aaaa bbb cccc"};
    EXPECT_EQ(compose_message(f, 9),
              "To: bob\nSubject: ***** Message From Ann *****\n\nMessage From Ann\n"
              "Of Acme\nPhone 555\n====\nPlease call\n====\naaaa bbb\ncccc\n");
    // With no name, company or phone, their lines and the "From" go; both rulers stay, and empty
    // text still ends in a newline.
    EXPECT_EQ(compose_message(Form{}, 72),
              "To: \nSubject: ***** Message *****\n\n====\n====\n\n");
}

// Each CR or LF becomes its own blank, hence two between A and B. The "Bcc:" thus stays inside the
// To line and cannot start a header.
TEST(Header, LineBreaksInFieldsBecomeBlanks) {
    Form f{"bob\nBcc: eve", "A\r\nB", "", "", {}, ""};
    EXPECT_EQ(compose_header(f),
              "To: bob Bcc: eve\nSubject: ***** Message From A  B *****\n\nMessage From A  B\n"
              "====\n====\n");
}

}  // namespace
}  // namespace quillon
