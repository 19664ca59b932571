/*
 * Checks two splitters of text: str2fields, which knows several delimiters, comments and
 * name=value pairs, and Cstr2arg, which splits at one chosen character. The helpers split and
 * csplit copy the text into a writable buffer ended by a zero, call the splitter and join the
 * fields with "|". A failure becomes "ERR" and the errno value, so a case is just a pair of
 * strings.
 */
#include "skerry/fields.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

// Fields joined by "|" for compact expectations.
std::string split(const std::string &text, int max = 100, std::string *delims = nullptr) {
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back(0);
    // The extra slot is for the null pointer expected behind the last field.
    std::vector<char *> f(max + 1);
    std::vector<char> d(max + 1);
    int n = str2fields(buf.data(), max, f.data(), d.data());
    if (n < 0)
        return "ERR" + std::to_string(errno);
    std::string out;
    for (int i = 0; i < n; i++) {
        if (i)
            out += '|';
        out += f[i];
        // The last field is ended by the zero of the text, which is shown as the digit 0 to be
        // visible in the string.
        if (delims)
            *delims += d[i] ? d[i] : '0';
    }
    EXPECT_EQ(nullptr, f[n]);
    return out;
}

struct SplitCase {
    const char *text;
    const char *want;
};

class Str2Fields : public testing::TestWithParam<SplitCase> {};

TEST_P(Str2Fields, Splits) {
    EXPECT_EQ(GetParam().want, split(GetParam().text));
}

// A pair puts a field "=" in front of its name, so k=v takes three fields. Blanks around a
// delimiter belong to it, but two delimiters in a row enclose an empty field. After a blank, # and
// ; begin a comment, while directly after text they only delimit: "a;b" has two fields and "a ; b"
// one. A backslash takes up to four octal digits and keeps the low byte, so \7777 becomes \377.
INSTANTIATE_TEST_SUITE_P(
    Syntax, Str2Fields,
    testing::Values(SplitCase{"mlname=host   # the name", "=|mlname|host"},
                    SplitCase{"mlname = host #x", "=|mlname|host"}, SplitCase{"# a comment", ""},
                    SplitCase{"", ""}, SplitCase{"   \t ", ""}, SplitCase{"a;b", "a|b"},
                    SplitCase{"a , b", "a|b"}, SplitCase{"a ,b :c", "a|b|c"},
                    SplitCase{"a,,b", "a||b"}, SplitCase{"a ; b", "a"}, SplitCase{"a#b", "a|b"},
                    SplitCase{"x/y:z|w", "x|y|z|w"},
                    SplitCase{"\"quoted, text=1\" b", "quoted, text=1|b"},
                    SplitCase{"sh\"ar\"ed", "shared"},
                    SplitCase{"a\\,b \\101\\0102 \\n", "a,b|AB|\n"}, SplitCase{"\\7777", "\377"},
                    SplitCase{"end\\", "end"},
                    SplitCase{"mchn name=local tbl=\"a b\"", "mchn|=|name|local|=|tbl|a b"},
                    SplitCase{"MMBXPROT 0640", "MMBXPROT|0640"}, SplitCase{"=v", "=||v"}));

// The "=" field and the name behind it both record the =, so k=v a,b gives two of them, then the
// blank, the comma and the end.
TEST(Str2Fields, DelimitersRecordWhatEndedEachField) {
    std::string d;
    EXPECT_EQ("=|k|v|a|b", split("k=v a,b", 100, &d));
    EXPECT_EQ("== ,0", d);
}

// Two of the max slots stay unused: with 100, 98 fields fit and 99 do not. With 6, "a b c k=v" is
// refused because its pair makes six fields.
TEST(Str2Fields, TooManyFields) {
    std::string t;
    for (int i = 0; i < 98; i++)
        t += "f ";
    EXPECT_NE("ERR7", split(t));
    EXPECT_EQ("ERR" + std::to_string(E2BIG), split(t + "one-more"));
    EXPECT_EQ("ERR" + std::to_string(E2BIG), split("a b c k=v", 6));
    errno = 0;
    char *f[4];
    EXPECT_EQ(-1, str2fields(nullptr, 4, f, nullptr));
    EXPECT_EQ(EINVAL, errno);
}

// The count goes in front because an empty text gives one empty field, which the joined text alone
// could not tell from none.
std::string csplit(const std::string &text, char delim, int max = 16) {
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back(0);
    std::vector<char *> f(max + 1);
    int n = Cstr2arg(buf.data(), max, f.data(), delim);
    if (n < 0)
        return "ERR" + std::to_string(errno);
    std::string out = std::to_string(n) + ":";
    for (int i = 0; i < n; i++)
        out += std::string(i ? "|" : "") + f[i];
    return out;
}

// Blanks are kept and empty fields count, while quotes or a backslash hide the delimiter. Here \n
// is a plain n, where str2fields makes it a newline. As there, two slots stay unused: with 5,
// three fields fit and four fail.
TEST(Cstr2arg, Splits) {
    EXPECT_EQ("3:a|b|c", csplit("a.b.c", '.'));
    EXPECT_EQ("1:", csplit("", '.'));
    EXPECT_EQ("3:a||", csplit("a..", '.'));
    EXPECT_EQ("2: a b|c", csplit(" a b.c", '.'));
    EXPECT_EQ("2:x.y|z", csplit("\"x.y\".z", '.'));
    EXPECT_EQ("2:a.n|A", csplit("a\\.\\n.\\101", '.'));
    EXPECT_EQ("1:end", csplit("end\\", '.'));
    EXPECT_EQ("ERR" + std::to_string(E2BIG), csplit("a.b.c.d", '.', 5));
    EXPECT_EQ("3:a|b|c", csplit("a.b.c", '.', 5));
}

} // namespace
