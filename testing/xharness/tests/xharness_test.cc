#include <gtest/gtest.h>

#include "xharness.h"

// Asking whether a child still runs must not lose its exit status.
TEST(Child, StatusSurvivesTheQuestionWhetherItRuns) {
    xh::Child c;
    ASSERT_TRUE(c.spawn({"sh", "-c", "exit 3"}));
    EXPECT_TRUE(xh::eventually(5000, [&] { return !c.running(); }));
    EXPECT_EQ(c.wait(1000), 3);
}
