// Commands read from a script: one that waits holds back the rest, and the
// end of input lets every command finish first.
#include <gtest/gtest.h>

#include <string>

#include "xharness.h"

TEST(SimScript, WaitingCommandHoldsBackTheNextAndEndOfInputWaitsForIt) {
    xh::Child sim;
    ASSERT_TRUE(sim.spawn({std::string(SUITE_BIN_DIR) + "/rondel-sim", "--valo", "/bin/sleep",
                           "--args", "0.3"},
                          {}, true));
    sim.write_line("wait-exit 10");
    sim.write_line("segments");
    sim.close_input();
    std::string a, b;
    ASSERT_TRUE(sim.read_line(&a));
    ASSERT_TRUE(sim.read_line(&b));
    EXPECT_EQ(a, "ok status=0 sigterm=no screen=present save=present");
    EXPECT_EQ(b, "ok screen=present save=present");
    EXPECT_EQ(sim.wait(5000), 0);
}
