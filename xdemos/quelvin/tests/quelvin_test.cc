/*
 * Runs quelvin against private X servers and checks exit status and output: with trapd running,
 * with trapd on a server lacking RECORD, and with no trapd, where it must fail.
 */
#include <gtest/gtest.h>

#include "trap_rig.h"

TEST(Quelvin, ReportsWhatIsOfferedAndEndsByItself) {
    TrapRig rig, norecord;
    ASSERT_TRUE(rig.start());
    ASSERT_TRUE(rig.start_trapd());
    ClientRun r = rig.run({"quelvin", "-display", rig.display()});  // input closed at once
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Display:  " + rig.display() + " \n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Statistics:       offered"), std::string::npos) << r.out;

    // These arguments switch RECORD off; trapd still has to start, and only the statistics line is
    // expected to differ.
    ASSERT_TRUE(norecord.start({"-extension", "RECORD"}));
    ASSERT_TRUE(norecord.start_trapd());
    r = norecord.run({"quelvin", "-display", norecord.display()});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Statistics:       not offered"), std::string::npos) << r.out;
}

TEST(Quelvin, FailsWithoutTrapd) {
    TrapRig rig;
    ASSERT_TRUE(rig.start());
    ClientRun r = rig.run({"quelvin"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(SUITE_BIN_DIR) + "/quelvin: could not initialize extension\n");
}
