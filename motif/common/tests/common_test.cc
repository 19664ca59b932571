// The shared Motif-client pieces that need no display: compound-string
// text, the UIL integer tag, the signal exit and child programs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

#include "children.h"
#include "exit_signals.h"
#include "uil.h"
#include "xharness.h"
#include "xmtext.h"

namespace {

TEST(XmText, ReadsSegmentsWhateverTheirTag) {
    XmString tagged = XmStringCreate(const_cast<char*>("first"), const_cast<char*>("UIDTAG"));
    XmString other = XmStringCreate(const_cast<char*>(" second"), const_cast<char*>("OTHER"));
    XmString both = XmStringConcat(tagged, other);
    XmString made = mc::xmstring_make("plain");
    XmString empty = mc::xmstring_make("");
    // The two-segment row tells the walks apart: "first" for one, "first second" for the other.
    // Null and empty strings both have to read as "".
    struct {
        const char* label;
        XmString s;
        const char* first;
        const char* all;
    } cases[] = {
        {"non-default tag", tagged, "first", "first"},
        {"two segments", both, "first", "first second"},
        {"default tag", made, "plain", "plain"},
        {"empty", empty, "", ""},
        {"null", nullptr, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mc::xmstring_first(c.s), c.first) << c.label;
        EXPECT_EQ(mc::xmstring_all(c.s), c.all) << c.label;
    }
    for (XmString s : {tagged, other, both, made, empty}) XmStringFree(s);
}

TEST(UilTag, IntegerTagIsReadThroughItsPointer) {
    // Zero and null give the same result by different ways: one is read through the pointer, the
    // other is the fallback.
    int zero = 0, seven = 7;
    EXPECT_EQ(mc::uil_int_tag(&zero), 0);
    EXPECT_EQ(mc::uil_int_tag(&seven), 7);
    EXPECT_EQ(mc::uil_int_tag(nullptr), 0);
}

// Each signal gets its own forked child, because the handler ends the process it runs in.
TEST(ExitSignals, EachSignalSaysExitingAndEndsWithStatusZero) {
    for (int sig : {SIGHUP, SIGINT, SIGQUIT}) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        if (pid == 0) {
            // The handler writes to descriptor 1, so that has to be the pipe before the signal is
            // raised.
            dup2(fds[1], 1);
            mc::catch_exit_signals();
            raise(sig);
            _exit(9);  // not reached when the handler works
        }
        // While the parent held a write end open, read would never report end of file and the loop
        // below would hang.
        close(fds[1]);
        std::string out;
        char buf[64];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
        close(fds[0]);
        int st;
        waitpid(pid, &st, 0);
        EXPECT_EQ(out, "exiting...\n\r") << sig;
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << sig;
    }
}

// Gives each test a fresh scratch directory and removes it afterwards.
class Children : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/motif-common.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { xh::run({"rm", "-rf", dir_}); }
    std::string dir_;
};

TEST_F(Children, WaitedChildGivesItsStatusAndArgumentsStaySeparate) {
    std::string file = dir_ + "/a file; rm -rf x";
    // After the script, sh takes the next argument as $0, so the file name is $1. Its blank and
    // semicolon would split it if a shell ever parsed it; instead the name arrives whole and is
    // written into the file of that same name.
    mc::ChildResult r = mc::start_child({"sh", "-c", "printf %s \"$1\" > \"$1\"; exit 3", "sh", file},
                                        true);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(xh::slurp(file), file);
}

TEST_F(Children, InputDescriptorBecomesStandardInput) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "hello\n", 6), 6);
    // Closed before the child starts, or cat would inherit a write end of its own input and wait
    // for ever.
    close(fds[1]);
    std::string file = dir_ + "/in";
    // No placeholder follows the script here, so the file name is $0.
    mc::ChildResult r = mc::start_child({"sh", "-c", "cat > \"$0\"", file}, true, fds[0]);
    close(fds[0]);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(xh::slurp(file), "hello\n");
}

TEST_F(Children, MissingProgramIsReportedAsNotStarted) {
    testing::internal::CaptureStderr();
    mc::ChildResult r = mc::start_child({"no-such-program-here"}, true);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(r.started);
    EXPECT_EQ(err, "could not start no-such-program-here\n");
}

struct Reaped {
    pid_t pid = -1;
    int status = -1;
};

// Runs from the toolkit loop; data is the Reaped record given to reap_in_loop.
void on_done(pid_t pid, int status, void* data) {
    auto* r = static_cast<Reaped*>(data);
    r->pid = pid;
    r->status = status;
}

void on_timeout(XtPointer data, XtIntervalId*) { *static_cast<bool*>(data) = true; }

TEST_F(Children, BackgroundChildIsReapedFromTheLoop) {
    XtToolkitInitialize();
    XtAppContext app = XtCreateApplicationContext();
    Reaped got;
    // Installed before the child starts: a SIGCHLD arriving under the default action would be
    // dropped, and the loop would hear nothing of an early exit.
    mc::reap_in_loop(app, on_done, &got);
    mc::ChildResult r = mc::start_child({"sh", "-c", "exit 5"}, false);
    ASSERT_TRUE(r.started);
    // An unwaited child has no status yet; the 5 arrives later through on_done.
    EXPECT_EQ(r.status, -1);
    bool timed_out = false;
    // XtAppProcessEvent blocks until something happens, so the time-out also serves to wake the
    // loop if the child is not reported.
    XtAppAddTimeOut(app, 5000, on_timeout, &timed_out);
    while (got.pid < 0 && !timed_out) XtAppProcessEvent(app, XtIMAll);
    EXPECT_EQ(got.pid, r.pid);
    EXPECT_EQ(got.status, 5);
    // The handler has to go before the context that owns its signal id, since TearDown runs
    // another child whose exit raises SIGCHLD again.
    signal(SIGCHLD, SIG_DFL);
    XtDestroyApplicationContext(app);
}

}  // namespace
