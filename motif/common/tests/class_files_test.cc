// Every Motif class file is where the programs look for it and reads
// cleanly into a resource database.
#include <gtest/gtest.h>

#include "xharness.h"

namespace {

TEST(ClassFiles, EachPassesXrdbCleanly) {
    xh::Xvfb x;
    ASSERT_TRUE(x.start());
    char tmpl[] = "/tmp/class-files.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string err = std::string(tmpl) + "/err";
    for (const char* cls : {"Saltherk", "resourceeditor", "Kelvagh", "Quillon", "Brevmoss",
                            "Dogs", "example", "BrevMoss"}) {
        std::string file = std::string(SUITE_APPDEFAULTS_DIR) + "/" + cls;
        ASSERT_FALSE(xh::slurp(file).empty()) << cls;
        xh::Child c;
        ASSERT_TRUE(c.spawn({"xrdb", "-display", x.display(), "-n", file}, {}, false, err));
        EXPECT_EQ(c.wait(10000), 0) << cls;
        EXPECT_EQ(xh::slurp(err), "") << cls;
    }
    xh::run({"rm", "-rf", tmpl});
}

}  // namespace
