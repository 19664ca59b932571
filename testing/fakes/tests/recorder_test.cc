// The recorder under each of its names: the transcript it leaves, its exit
// status, xterm's -e command and the fixed /bin/mail path through nsrun.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "xharness.h"

namespace {

const std::string kFakes = SUITE_FAKES_DIR;

class Recorder : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so the template has to be a writable array
        // rather than a string literal.
        char tmpl[] = "/tmp/recorder-test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { xh::run({"rm", "-rf", dir_}); }
    std::string rec(const std::string& file) { return xh::slurp(dir_ + "/" + file); }
    std::string env() { return "REC_DIR=" + dir_; }
    std::string dir_;
};

// The transcript is argv[0], then one argument per line, then standard input for mail and lp.
// "subject two" stays on one line, which shows it arrived as a single argument; emacs and vi are
// fed "ignored" and must leave it out.
TEST_F(Recorder, EachNameWritesItsArgumentsThenItsInput) {
    struct {
        const char* name;
        const char* input;
        const char* want;
    } cases[] = {
        {"mail", "body line\n", "/mail\n-s\nsubject two\nbob\nbody line\n"},
        {"lp", "page\n", "/lp\n-s\nsubject two\nbob\npage\n"},
        {"pict", "", "/pict\n-s\nsubject two\nbob\n"},
        {"emacs", "ignored\n", "/emacs\n-s\nsubject two\nbob\n"},
        {"vi", "ignored\n", "/vi\n-s\nsubject two\nbob\n"},
    };
    for (const auto& c : cases) {
        int st = -1;
        // The input is spliced into printf's format inside single quotes, so a new case must not
        // contain a percent sign or a quote.
        std::string cmd = std::string("printf '") + c.input + "' | " + kFakes + "/" + c.name +
                          " -s 'subject two' bob";
        xh::run({"sh", "-c", cmd}, &st, {env()});
        EXPECT_EQ(st, 0) << c.name;
        // Runs are numbered per name, so every case reads suffix .1 although they share one
        // directory.
        EXPECT_EQ(rec(std::string(c.name) + ".1"), kFakes + c.want) << c.name;
    }
}

TEST_F(Recorder, NumbersRunsAndExitsWithTheStatusAsked) {
    int st = -1;
    xh::run({kFakes + "/lp", "a"}, &st, {env(), "REC_RC=3"});
    EXPECT_EQ(st, 3);
    xh::run({kFakes + "/lp", "b"}, &st, {env(), "REC_RC=0"});
    EXPECT_EQ(st, 0);
    EXPECT_EQ(rec("lp.1"), kFakes + "/lp\na\n");
    EXPECT_EQ(rec("lp.2"), kFakes + "/lp\nb\n");
}

TEST_F(Recorder, SleepsBeforeExitingWhenAsked) {
    xh::Child c;
    ASSERT_TRUE(c.spawn({kFakes + "/vi", "f"}, {env(), "REC_SLEEP=1"}));
    // The transcript has to show up within three seconds, and the child then gets up to five more
    // to end with status 0.
    EXPECT_TRUE(xh::eventually(3000, [&] { return !rec("vi.1").empty(); }));
    EXPECT_EQ(c.wait(5000), 0);
}

TEST_F(Recorder, XtermRunsTheCommandAfterDashE) {
    int st = -1;
    // Both programs see REC_RC=4 through the environment and both leave a transcript. The path
    // with a space must stay one line in each.
    xh::run({kFakes + "/xterm", "-title", "t", "-e", kFakes + "/vi", "/tmp/file one"}, &st,
            {env(), "REC_RC=4"});
    EXPECT_EQ(st, 4);
    EXPECT_EQ(rec("xterm.1"), kFakes + "/xterm\n-title\nt\n-e\n" + kFakes + "/vi\n/tmp/file one\n");
    EXPECT_EQ(rec("vi.1"), kFakes + "/vi\n/tmp/file one\n");
}

TEST_F(Recorder, StandsAtBinMailThroughNsrun) {
    std::string mounts = dir_ + "/mounts";
    FILE* f = fopen(mounts.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "%s/recorder /bin/mail\n", kFakes.c_str());
    // Closing flushes the buffered line, so the mount list is complete before the run below uses
    // it.
    fclose(f);
    std::vector<std::string> argv = xh::fixed_paths_prefix(mounts);
    argv.insert(argv.end(), {"sh", "-c", "echo text | /bin/mail -s hi ann"});
    int st = -1;
    xh::run(argv, &st, {env()});
    EXPECT_EQ(st, 0);
    EXPECT_EQ(rec("mail.1"), "/bin/mail\n-s\nhi\nann\ntext\n");
}

}  // namespace
