/*
 * Checks how raw file bytes split into text plus an inner-zero flag, and how a path beginning with
 * a dash is rewritten as an argument.
 */
#include "file_text.h"

#include <gtest/gtest.h>

namespace brantel {
namespace {

TEST(DecodeFile, Cases) {
    using namespace std::string_literals;
    // The s suffix keeps zero bytes in the literal: "ab\0\0"s is four bytes, of which one trailing
    // zero is dropped and the other counts as inner.
    struct {
        const char* label;
        std::string bytes, text;
        bool inner_zero;
    } cases[] = {
        {"saved format", "hello\n\0"s, "hello\n", false},
        {"plain text file", "hello\n", "hello\n", false},
        {"only one trailing zero dropped", "ab\0\0"s, "ab", true},
        {"inner zero", "ab\0cd\0"s, "ab", true},
        {"empty", "", "", false},
        {"lone zero", "\0"s, "", false},
    };
    for (auto& c : cases) {
        Loaded l = decode_file(c.bytes);
        EXPECT_EQ(l.text, c.text) << c.label;
        EXPECT_EQ(l.inner_zero, c.inner_zero) << c.label;
    }
}

TEST(PathArg, OptionLikePathsGetDotSlash) {
    EXPECT_EQ(path_arg("-rf"), "./-rf");
    EXPECT_EQ(path_arg("a-b"), "a-b");
    EXPECT_EQ(path_arg("/tmp/-x"), "/tmp/-x");
}

}  // namespace
}  // namespace brantel
