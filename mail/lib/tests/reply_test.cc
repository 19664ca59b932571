/*
 * Checks the names of reply codes, the test for failure codes and the two ways abend ends the
 * process, which run in child processes because abend does not return.
 */
#include "skerry/reply.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
    int code;
    const char *name;
};

class ReplyName : public testing::TestWithParam<NameCase> {};

TEST_P(ReplyName, NamesCode) {
    EXPECT_STREQ(GetParam().name, rp_name(GetParam().code));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ReplyName,
    testing::Values(NameCase{010, "DONE"}, NameCase{011, "OK"}, NameCase{0211, "TIME"},
                    NameCase{0250, "FIO"}, NameCase{0310, "MECH"}, NameCase{0340, "NDEL"},
                    NameCase{0141, "HOK"}, NameCase{0377, "*** Illegal:  0377"},
                    NameCase{0, "*** Illegal:  0000"}, NameCase{0201, "*** Illegal:  0201"}));

// The text for an unknown code is written into one shared buffer, so the second call changes what
// the first pointer shows; callers must use or copy it before asking again.
TEST(Reply, IllegalNameSharesOneBuffer) {
    const char *a = rp_name(0377);
    const char *b = rp_name(0376);
    EXPECT_EQ(a, b);
    EXPECT_STREQ("*** Illegal:  0376", a);
}

TEST(Reply, FailureBit) {
    EXPECT_TRUE(rp_isbad(RP_FIO));
    EXPECT_FALSE(rp_isbad(RP_OK));
}

TEST(ReplyDeathTest, FailureCodeAbortsWithTheAbendLine) {
    EXPECT_DEATH(abend(RP_FIO, "Can't access tailoring file '%s'", "/x/y"),
                 "err \\[ ABEND \\(FIO\\) \\] Can't access tailoring file '/x/y'");
}

// Without a failure code the message is dropped: the pattern demands empty error output.
TEST(ReplyDeathTest, OtherCodeExitsWith201Silently) {
    EXPECT_EXIT(abend(RP_OK, "never shown"), testing::ExitedWithCode(201), "^$");
}

} // namespace
