/*
 * Checks the text helpers: comparison without regard to case, path building, joining, blank
 * squeezing and the rendering of field lists. The rendering cases are a table of RenderCase values
 * that the parameterized Fields2Str test runs one by one. A separate test fills the memory around
 * the result to see that long output is cut and not written past its end.
 */
#include "skerry/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(Text, CaseFolding) {
    EXPECT_TRUE(ci_same("Skerry", "sKERRY"));
    EXPECT_TRUE(ci_same(nullptr, nullptr));
    EXPECT_FALSE(ci_same(nullptr, "a"));
    EXPECT_FALSE(ci_same("a\xe9", "A\xc9")); // only ASCII letters fold
    EXPECT_TRUE(str_same("a", "a"));
    EXPECT_FALSE(str_same("a", "A"));
    EXPECT_TRUE(ci_prefix("mailbox", "MAILroom", 4));
    EXPECT_FALSE(ci_prefix("mailbox", "MAILroom", 5));
    EXPECT_FALSE(ci_prefix("mail", "mailbox", 0));
    EXPECT_TRUE(ci_prefix("MAIL", "mail", -1));
    // Letters fold to capitals before they are compared, so '_' (95) stands against 'P' (80).
    EXPECT_GT(ci_order("d_line", "DPRT"), 0); // '_' sorts after the capitals
    EXPECT_LT(ci_order("d_line", "line"), 0);
    EXPECT_EQ(0, ci_order("abc", "ABC"));
    EXPECT_EQ(4, ci_index("BOX", "mailbox"));
    EXPECT_EQ(-1, ci_index("boxes", "mailbox"));
}

TEST(Text, PathsAndJoins) {
    char buf[kPathMax];
    EXPECT_STREQ("/abs/x", path_join("/abs/x", "/dir", buf, sizeof buf));
    EXPECT_STREQ("/dir/rel", path_join("rel", "/dir", buf, sizeof buf));
    char *p = path_dup(std::string(300, 'n').c_str(), "/d");
    // "/d/" and 300 letters are cut to what fits in kPathMax with the final null.
    EXPECT_EQ(127u, std::strlen(p));
    std::free(p);
    char *j = str_join("a", "bc", "", "d", nullptr);
    EXPECT_STREQ("abcd", j);
    std::free(j);
    char out[64];
    EXPECT_STREQ("a b c", squash_blanks("  a \t b\n\nc  ", out));
    int r = -1, e = -1;
    get_ids(&r, &e);
    EXPECT_GE(r, 0);
    EXPECT_GE(e, 0);
}

struct RenderCase {
    std::vector<const char *> fields;
    int width;
    const char *want;
};

class Fields2Str : public testing::TestWithParam<RenderCase> {};

TEST_P(Fields2Str, Renders) {
    const RenderCase &c = GetParam();
    std::vector<char *> f;
    for (const char *s : c.fields)
        f.push_back(const_cast<char *>(s));
    // fields2str stops at a null pointer, so the list needs one at its end.
    f.push_back(nullptr);
    char out[kFieldsTextSize];
    EXPECT_STREQ(c.want, fields2str(c.width, f.data(), out));
}

// In the case of width 10, "aaaa bbbb" fills 9 columns; a blank and "cccc" would make 14, so the
// third field moves to a new line.
INSTANTIATE_TEST_SUITE_P(
    Cases, Fields2Str,
    testing::Values(RenderCase{{"mlname", "=", "name", "abc"}, 0, "mlname name=abc"},
                    RenderCase{
                        {"a b", "x.y", "q\"t", "back\\"}, 0, "\"a b\" \"x.y\" q\\\"t back\\\\"},
                    RenderCase{{"tab\there", "nl\n", "\001"}, 0, "\"tab\\there\" nl\\n \\001"},
                    RenderCase{{"a", "", "b"}, 0, "a , b"},
                    RenderCase{{"aaaa", "bbbb", "cccc"}, 10, "aaaa bbbb\n\tcccc"},
                    RenderCase{{}, 0, ""}));

TEST(Text, Fields2StrStaysWithinItsBuffer) {
    std::string big(400, 'z');
    char *f[] = {const_cast<char *>(big.c_str()), const_cast<char *>(big.c_str()), nullptr};
    char out[kFieldsTextSize + 8];
    std::memset(out, 'G', sizeof out);
    fields2str(0, f, out);
    EXPECT_EQ(255u, std::strlen(out));
    // The first byte after the allowed size must still hold the fill value.
    EXPECT_EQ('G', out[kFieldsTextSize]);
}

} // namespace
