// tallyrin end to end: answers on its input, reports on its output, the
// prompt on its error stream.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "trap_rig.h"

namespace {

const char kPrompt[] = "Stats Command (Zero, Quit, [Show])? ";

// The search resumes one character past the start of each match, not past its end, so overlapping
// matches would count too.
size_t count_of(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) n++;
    return n;
}

// A prompt is written before each read. The prompts column is therefore the number of lines read,
// q included, plus one when the input ends without a q: "s\n" gives 2 and empty input 1.
TEST(Tallyrin, AnswersAsATable) {
    TrapRig rig;
    ASSERT_TRUE(rig.start());
    ASSERT_TRUE(rig.start_trapd());
    struct {
        const char* input;
        int reports, invalid, prompts;
    } cases[] = {
        {"s\nq\n", 1, 0, 2},
        {"S\n\nQ\n", 2, 0, 3},
        {"x\nq\n", 0, 1, 2},
        {"z\ns\nq\n", 1, 0, 3},
        {"xqqqqqqqqqqqqqq\nq\n", 0, 1, 2},  // one answer, not two
        {"s\n", 1, 0, 2},                   // end of input without Q
        {"", 0, 0, 1},
    };
    for (const auto& c : cases) {
        ClientRun r = rig.run({"tallyrin", "-display", rig.display()}, c.input);
        EXPECT_EQ(r.status, 0) << c.input;
        // rfind with position 0 can match only at the start, so this checks that the banner is the
        // first output.
        EXPECT_EQ(r.out.rfind("Display:  " + rig.display() + " \n", 0), 0u) << r.out;
        // The phrase stops before "on" or "off", so the report that follows a z is counted as
        // well.
        EXPECT_EQ(count_of(r.out, "Statistics are "), static_cast<size_t>(c.reports)) << c.input;
        EXPECT_EQ(count_of(r.out, "Invalid command, reenter!\n"), static_cast<size_t>(c.invalid))
            << c.input;
        EXPECT_EQ(count_of(r.err, kPrompt), static_cast<size_t>(c.prompts)) << c.input;
        EXPECT_EQ(count_of(r.out, kPrompt), 0u) << "the prompt is not a report";
    }
    ClientRun zero = rig.run({"tallyrin", "-display", rig.display()}, "z\ns\n");
    EXPECT_NE(zero.out.find("Statistics are off"), std::string::npos) << zero.out;
}

TEST(Tallyrin, ShowsTheRequestsOfOtherClientsByName) {
    TrapRig rig;
    ASSERT_TRUE(rig.start());
    ASSERT_TRUE(rig.start_trapd());
    xh::Child t;
    std::string err = rig.runtime_dir() + "/t.err";
    ASSERT_TRUE(t.spawn({std::string(SUITE_BIN_DIR) + "/tallyrin", "-display", rig.display()},
                        {}, true, err));
    std::string line;
    ASSERT_TRUE(t.read_line(&line));  // the banner
    // Counting has begun once a report comes back.
    ASSERT_TRUE(t.write_line("s"));
    ASSERT_TRUE(t.read_line(&line));
    EXPECT_EQ(line, "Statistics are on");
    Display* other = XOpenDisplay(rig.display().c_str());
    // Xlib only buffers these; the round trip of XSync below makes sure the server has handled all
    // 11 before the polling starts.
    for (int i = 0; i < 11; i++) XNoOp(other);
    XSync(other, False);
    // Each try asks for a new report, since the counts may reach tallyrin later than the server
    // handled the requests. The name and the count must stand on the same line.
    bool seen = xh::eventually(5000, [&] {
        t.write_line("s");
        std::string l;
        bool found = false;
        // Reading goes on after a match until read_line gives up. Lines left over from this report
        // would otherwise be taken for the first line of the next one, which the checks below
        // compare exactly.
        while (t.read_line(&l, 300))
            if (l.find("X_NoOperation") != std::string::npos && l.find(" 11") != std::string::npos)
                found = true;
        return found;
    });
    EXPECT_TRUE(seen);

    // clearwick resets this tallyrin's statistics too.
    ClientRun c = rig.run({"clearwick", "-display", rig.display()});
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.out, "Resetting Display:  " + rig.display() + " \n");
    ASSERT_TRUE(t.write_line("s"));
    ASSERT_TRUE(t.read_line(&line));
    // The next line read must already be the failure message, so a report with statistics off is
    // expected to be this one line.
    EXPECT_EQ(line, "Statistics are off");

    // With trapd gone the statistics cannot be read, and Q still ends it.
    rig.trapd.kill(SIGTERM);
    // Waiting for the exit makes sure the next s finds trapd gone rather than still shutting down.
    ASSERT_EQ(rig.trapd.wait(5000), 0);
    ASSERT_TRUE(t.write_line("s"));
    ASSERT_TRUE(t.read_line(&line));
    EXPECT_EQ(line, "The statistics could not be read.");
    ASSERT_TRUE(t.write_line("q"));
    EXPECT_EQ(t.wait(5000), 0);
    XCloseDisplay(other);
}

TEST(Tallyrin, FailsWithoutTrapdOrWithoutRecording) {
    TrapRig plain;
    ASSERT_TRUE(plain.start());
    // A server runs here but no trapd, so start-up fails before any command is read.
    ClientRun r = plain.run({"tallyrin"}, "q\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(SUITE_BIN_DIR) + "/tallyrin: could not initialize extension\n");

    TrapRig norecord;
    // The X server's -extension option turns the named extension off. trapd is present this time,
    // so the banner is printed before the availability check ends the run with status 1.
    ASSERT_TRUE(norecord.start({"-extension", "RECORD"}));
    ASSERT_TRUE(norecord.start_trapd());
    r = norecord.run({"tallyrin", "-display", norecord.display()}, "q\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Display:  " + norecord.display() + " \n\nStatistics not available from '" +
                         norecord.display() + "'.\n");
}

}  // namespace
