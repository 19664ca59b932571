/*
 * Checks both halves of the command reader apart: parse_answer over a table of literal lines, and
 * read_answer on an in-memory stream.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "answer.h"

TEST(Answer, FirstCharacterInEitherCase) {
    struct {
        const char* line;
        Answer want;
    } cases[] = {{"s\n", Answer::Show}, {"Show me\n", Answer::Show}, {"\n", Answer::Show},
                 {"z\n", Answer::Zero}, {"Z\n", Answer::Zero},       {"q\n", Answer::Quit},
                 {"Quit\n", Answer::Quit}, {"x\n", Answer::Invalid}, {" s\n", Answer::Invalid}};
    for (const auto& c : cases) EXPECT_EQ(parse_answer(c.line), c.want) << c.line;
}

// A long line is one answer: what follows its ninth character is dropped.
TEST(Answer, ALongLineIsOneAnswer) {
    // The tail is made of q's, so a remainder left in the stream would come back as a Quit line
    // where the second read expects "s\n".
    std::string input = "zzzzzzzzzqqqqqqqqqqq\ns\n";
    FILE* in = fmemopen(&input[0], input.size(), "r");
    char buf[10];
    ASSERT_TRUE(read_answer(in, buf));
    EXPECT_STREQ(buf, "zzzzzzzzz");
    ASSERT_TRUE(read_answer(in, buf));
    EXPECT_STREQ(buf, "s\n");
    EXPECT_FALSE(read_answer(in, buf));
    fclose(in);
}
