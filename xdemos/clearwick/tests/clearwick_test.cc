#include <gtest/gtest.h>

#include "trap_rig.h"

// -display picks the server over DISPLAY: only one of the two has a trapd.
// Both runs end by themselves with their input closed.
TEST(Clearwick, DisplayOptionChoosesTheServer) {
    TrapRig with, without;
    ASSERT_TRUE(without.start());
    ASSERT_TRUE(with.start());
    ASSERT_TRUE(with.start_trapd());
    ClientRun r = with.run({"clearwick", "-display", with.display()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Resetting Display:  " + with.display() + " \n");
    r = with.run({"clearwick", "-display", without.display()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Resetting Display:  " + without.display() + " \n");
    EXPECT_EQ(r.err, std::string(SUITE_BIN_DIR) + "/clearwick: could not initialize extension\n");
}
