/*
 * Runs the probe program once per argument list on the suite's X server, then searches its output
 * for the size and the leftover arguments it prints.
 */
#include <gtest/gtest.h>

#include "xvfb_suite.h"

namespace {

class Options : public xh::XvfbSuite {};

TEST_F(Options, SizeOptionsAreTakenAndTheRestIsLeft) {
    const std::string d = xvfb->display();
    struct {
        std::vector<std::string> args;
        std::string size, left;
    } cases[] = {
        {{"-Ws", "300", "200"}, "size 300x200", "left"},
        {{"-size", "120", "80", "extra"}, "size 120x80", "left extra"},
        {{"-geometry", "210x110+5+5"}, "size 210x110", "left"},
        {{"-Ws", "300"}, "", "left -Ws 300"},  // a size needs both numbers
        {{"one", "-two", "three"}, "", "left one -two three"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {XVIEW_PROBE, "-display", d};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        int status = -1;
        std::string out = xh::run(argv, &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find("display " + d + "\n"), std::string::npos) << out;
        // The probe prints a size line in every case, so an empty size here means that line goes
        // unchecked.
        if (!c.size.empty()) {
            EXPECT_NE(out.find(c.size + "\n"), std::string::npos) << out;
        }
        // The newline closes the match: "left" expected alone does not match "left extra".
        EXPECT_NE(out.find(c.left + "\n"), std::string::npos) << out;
    }
}

}  // namespace
