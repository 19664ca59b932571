// tabbin's command line as a table of cases.
#include <gtest/gtest.h>

#include "options.h"

namespace tabbin {
namespace {

// Written out instead of calling usage(), so that an accidental change to the text makes the test
// fail.
const std::string kUsage = "Usage: tabbin [-display <display>] [-geometry <geometry>] \\\n"
                           "  [-title <title>] [-name <title>] [-iconic] \\\n"
                           "  [-speed <speed>] [-time <time>] [-help]\n";

TEST(Options, ErrorsAndHelpEndWithTheirMessageAndStatus) {
    // One character more than the longest text accepted.
    const std::string long_text(256, 'x');
    // Messages use one name for each option: -geom reports -geometry and -name reports -title. In
    // the "-hxyz" row help returns before the unknown word after it is reached, so the status is
    // 0.
    struct Row {
        std::vector<std::string> args;
        int status;
        std::string message;
    } rows[] = {
        {{"-h"}, 0, kUsage},
        {{"-help"}, 0, kUsage},
        {{"-hxyz", "-bogus"}, 0, kUsage},
        {{"-display"}, 1, "tabbin: -display option error.\n"},
        {{"-geom"}, 1, "tabbin: -geometry option error.\n"},
        {{"-geometry"}, 1, "tabbin: -geometry option error.\n"},
        {{"-title"}, 1, "tabbin: -title option error.\n"},
        {{"-name"}, 1, "tabbin: -title option error.\n"},
        {{"-speed"}, 1, "tabbin: -speed option error.\n"},
        {{"-time"}, 1, "tabbin: -time option error.\n"},
        {{"-bogus"}, 1, "tabbin: Unknown option \"-bogus\".\n" + kUsage},
        {{"word"}, 1, "tabbin: Unknown option \"word\".\n" + kUsage},
        {{"-iconicx"}, 1, "tabbin: Unknown option \"-iconicx\".\n" + kUsage},
        {{"-display", long_text}, 1, "tabbin: -display option error.\n"},
        {{"-geometry", long_text}, 1, "tabbin: -geometry option error.\n"},
        {{"-title", long_text}, 1, "tabbin: -title option error.\n"},
        {{"-time", "0"}, 1, "tabbin: -time option error.\n"},
        {{"-time", "-5"}, 1, "tabbin: -time option error.\n"},
        {{"-time", "12x"}, 1, "tabbin: -time option error.\n"},
        {{"-time", ""}, 1, "tabbin: -time option error.\n"},
        {{"-time", "99999999999999999999999"}, 1, "tabbin: -time option error.\n"},
        {{"-speed", "nan"}, 1, "tabbin: -speed option error.\n"},
        {{"-speed", "inf"}, 1, "tabbin: -speed option error.\n"},
        {{"-speed", "0"}, 1, "tabbin: -speed option error.\n"},
        {{"-speed", "-3"}, 1, "tabbin: -speed option error.\n"},
        {{"-speed", "fast"}, 1, "tabbin: -speed option error.\n"},
    };
    for (const Row &r : rows) {
        // parse_options skips the first element and uses it as the program name, which is why each
        // expected message starts with "tabbin".
        std::vector<std::string> argv = {"tabbin"};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        Parsed p = parse_options(argv);
        // The label takes args[0] unchecked, so a new row needs at least one argument. Cutting the
        // value to 12 characters keeps the 256-character rows readable in a failure.
        std::string label = r.args[0] + (r.args.size() > 1 ? " " + r.args[1].substr(0, 12) : "");
        EXPECT_TRUE(p.done) << label;
        EXPECT_EQ(p.status, r.status) << label;
        EXPECT_EQ(p.message, r.message) << label;
    }
}

TEST(Options, ValuesAreTaken) {
    // Exactly the longest text accepted, the other side of the limit from the 256 above.
    const std::string max_text(255, 'x');
    // -name and -title set the same field, so the later one wins and "kit" is gone at the end. The
    // time is over a second to show that the parser sets no such upper limit.
    Parsed p = parse_options({"tabbin", "-display", ":7", "-geom", "100x90+3+4", "-name", "kit",
                              "-iconic", "-speed", "4.5", "-time", "2000000", "-title", max_text});
    ASSERT_FALSE(p.done) << p.message;
    EXPECT_EQ(p.opts.display, ":7");
    EXPECT_EQ(p.opts.geometry, "100x90+3+4");
    EXPECT_EQ(p.opts.title, max_text);
    EXPECT_TRUE(p.opts.iconic);
    EXPECT_DOUBLE_EQ(p.opts.speed, 4.5);
    EXPECT_EQ(p.opts.tick_us, 2000000);

    // With the program name alone nothing is overwritten, so this checks the defaults declared in
    // Options.
    Parsed d = parse_options({"tabbin"});
    EXPECT_FALSE(d.done);
    EXPECT_DOUBLE_EQ(d.opts.speed, 16.0);
    EXPECT_EQ(d.opts.tick_us, 125000);
    EXPECT_FALSE(d.opts.iconic);
}

} // namespace
} // namespace tabbin
