/*
 * Checks how a trace setting is parsed, how the trace is opened, switched and closed, and which
 * existing files the private-file opener accepts. The parser cases call parse_log_value directly,
 * while the file tests put a setting in TEST_VALO_LOG, call log_init and then look at debug_mask,
 * the file or the error stream. The trace state is global, so the fixture closes the trace and
 * unsets the variable after each test. Tests that install trace_toggle for SIGABRT put the default
 * action back before they end.
 */
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "private_file.h"
#include "trace.h"

namespace {

struct LogCase {
    std::string value;
    unsigned mask;
    std::string path;  // "%p" at the end: followed by the process id
    bool defer;
};

// Replaces the first "%p" with the id, so "/x/t%p" becomes "/x/t4321"; a path without it comes
// back unchanged.
std::string expand(const std::string& path, long pid) {
    std::string p = path;
    size_t at = p.find("%p");
    if (at != std::string::npos) p.replace(at, 2, std::to_string(pid));
    return p;
}

class LogValue : public ::testing::TestWithParam<LogCase> {};
TEST_P(LogValue, ParsesMaskPathAndFlags) {
    LogCase c = GetParam();
    // A fixed process id, 4321, keeps the expected paths predictable and is four characters long,
    // which the length cases below rely on.
    LogSettings s = parse_log_value(c.value.c_str(), "/tmp/valo.log", 0x1000, 4321);
    EXPECT_EQ(s.mask, c.mask) << c.value;
    EXPECT_EQ(std::string(s.path), expand(c.path, 4321)) << c.value;
    EXPECT_EQ(s.defer, c.defer) << c.value;
}

// The number in each name is the full length, slash included. The 70-character path is cut to its
// first 64, which is kPath64. With a four-digit id, 62 characters would grow to 66 and stay
// without it, while 60 grow to exactly 64 and get it.
const std::string kPath70 = "/" + std::string(69, 'a');
const std::string kPath64 = "/" + std::string(63, 'a');
const std::string kPath62 = "/" + std::string(61, 'b');
const std::string kPath60 = "/" + std::string(59, 'c');

// A mask must begin with a digit or a small letter, so "Ab" stops the parser and leaves the
// defaults; after a valid start capitals count too, so "aB" is 0xab. At most two fields are read
// and a later mask replaces an earlier one, hence 2 for "1:2:3".
INSTANTIATE_TEST_SUITE_P(
    Forms, LogValue,
    ::testing::Values(LogCase{"1", 0x1, "/tmp/valo.log", false},
                      LogCase{"/x/trace:40", 0x40, "/x/trace", false},
                      LogCase{"40:/x/trace", 0x40, "/x/trace", false},
                      LogCase{"_/x/t", 0x1000, "/x/t%p", false},
                      LogCase{"-", 0x1000, "", false},
                      LogCase{"+40", 0x40, "/tmp/valo.log", true},
                      LogCase{"Ab", 0x1000, "/tmp/valo.log", false},
                      LogCase{"aB:Q", 0xab, "/tmp/valo.log", false},
                      LogCase{"1:2:3", 0x2, "/tmp/valo.log", false},
                      LogCase{kPath70, 0x1000, kPath64, false},
                      // The id is added only when it still fits in 64 characters.
                      LogCase{"_" + kPath62, 0x1000, kPath62, false},
                      LogCase{"_" + kPath60, 0x1000, kPath60 + "%p", false}),
    [](const ::testing::TestParamInfo<LogCase>& i) { return "form" + std::to_string(i.index); });

class TraceFile : public ::testing::Test {
  protected:
    std::string dir;
    void SetUp() override {
        // mkdtemp writes the final name into its argument, so this has to be a writable array and
        // not a string literal.
        char t[] = "/tmp/trace_test.XXXXXX";
        dir = mkdtemp(t);
    }
    void TearDown() override {
        // Closing first also sets debug_mask to 0, so nothing is traced into the directory being
        // removed or carried over to the next test.
        log_close();
        unsetenv("TEST_VALO_LOG");
        std::string cmd = "rm -rf " + dir;
        (void)std::system(cmd.c_str());
    }
    static std::string slurp(const std::string& p) {
        std::ifstream f(p);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
};

TEST_F(TraceFile, OpensPrivateFileWithFirstLine) {
    std::string path = dir + "/log";
    setenv("TEST_VALO_LOG", (path + ":40").c_str(), 1);
    log_init("TEST_VALO_LOG", "/tmp/valo.log", 0x1000);
    EXPECT_EQ(debug_mask.load(), 0x40u);
    // The mask 40 replaces the default 0x1000, so T_DETAIL is written and T_GENERAL is not. The
    // file can be read back while still open because the trace stream is unbuffered.
    TRACE(T_DETAIL, "hello %d\n", 7);
    TRACE(T_GENERAL, "not traced\n");
    EXPECT_EQ(slurp(path), "Log of 'valo' (mask=40)\nhello 7\n");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(TraceFile, PlantedLinkIsNotFollowed) {
    std::string victim = dir + "/victim", link = dir + "/log";
    { std::ofstream(victim) << "keep"; }
    // The target belongs to the same user and is writable, so only the link itself can be the
    // reason for refusing the path.
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    setenv("TEST_VALO_LOG", link.c_str(), 1);
    log_init("TEST_VALO_LOG", "/tmp/valo.log", 0x1000);
    TRACE(T_GENERAL, "line\n");
    EXPECT_EQ(slurp(victim), "keep");
}

TEST_F(TraceFile, OwnOldFileIsReplacedNotAppendedTo) {
    std::string path = dir + "/log";
    { std::ofstream(path) << "old run\n"; }
    // A wider mode than the trace should have, so the 0600 found below cannot be left over from
    // the old file.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    setenv("TEST_VALO_LOG", path.c_str(), 1);
    log_init("TEST_VALO_LOG", "/tmp/valo.log", 0x1000);
    EXPECT_EQ(slurp(path), "Log of 'valo' (mask=1000)\n");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(TraceFile, DashTracesToTheErrorStream) {
    setenv("TEST_VALO_LOG", "-", 1);
    ::testing::internal::CaptureStderr();
    // Has to run inside the capture, as opening the trace already writes the heading line.
    log_init("TEST_VALO_LOG", "/tmp/valo.log", 0x1000);
    TRACE(T_GENERAL, "progress\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Log of 'valo' (mask=1000)\nprogress\n");
    EXPECT_EQ(debug_mask.load(), 0x1000u);
}

// A refused trace still has the error stream as its stream: nothing is
// traced, but the abort signal's report of the mask is written there.
TEST_F(TraceFile, DirectoryGivesNoTraceButTheMaskReportReachesTheErrorStream) {
    setenv("TEST_VALO_LOG", dir.c_str(), 1);
    log_init("TEST_VALO_LOG", "/tmp/valo.log", 0x1000);
    EXPECT_EQ(debug_mask.load(), 0u);
    EXPECT_EQ(log_fp, stderr);
    // With the mask at 0 the handler loads the saved mask, which is still 0 because no test before
    // this one has switched off a running trace. Neither log_init nor log_close resets it, and the
    // test that toggles a mask of 0x1040 leaves that value behind, so it must stay after this one.
    signal(SIGABRT, trace_toggle);
    ::testing::internal::CaptureStderr();
    raise(SIGABRT);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "dos: debug mask = 0\n");
    EXPECT_EQ(debug_mask.load(), 0u);
    signal(SIGABRT, SIG_DFL);
}

TEST_F(TraceFile, DeferredTraceIsNeverOpened) {
    std::string path = dir + "/log";
    setenv("TEST_VALO_LOG", ("+" + path).c_str(), 1);
    log_init("TEST_VALO_LOG", "/tmp/valo.log", 0x1000);
    EXPECT_EQ(debug_mask.load(), 0u);
    // A non-zero result means that the path does not exist: "+" put the opening off and nothing
    // here calls log_open.
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST_F(TraceFile, UnsetVariableTracesNothing) {
    log_init("TEST_VALO_LOG", "/tmp/valo.log", 0x1000);
    EXPECT_EQ(debug_mask.load(), 0u);
    EXPECT_EQ(log_fp, nullptr);
}

TEST_F(TraceFile, AbortSignalSwitchesOffAndBackOnWithTheSameMask) {
    std::string path = dir + "/log";
    setenv("TEST_VALO_LOG", (path + ":1040").c_str(), 1);
    log_init("TEST_VALO_LOG", "/tmp/valo.log", 0x1000);
    signal(SIGABRT, trace_toggle);
    // The first signal saves 0x1040 and clears the mask, the second restores it. Both reports land
    // in the trace file, the first one even though tracing is off by then.
    raise(SIGABRT);
    EXPECT_EQ(debug_mask.load(), 0u);
    raise(SIGABRT);
    EXPECT_EQ(debug_mask.load(), 0x1040u);
    EXPECT_NE(slurp(path).find(": debug mask = 0\n"), std::string::npos);
    EXPECT_NE(slurp(path).find(": debug mask = 1040\n"), std::string::npos);
    signal(SIGABRT, SIG_DFL);
}

}  // namespace

// The one way valo opens a file it writes in a shared directory, whatever
// was planted at the path: each case, started afresh or appended to.
TEST_F(TraceFile, PrivateFileOpenerRefusesWhatIsNotOurs) {
    using Plant = void (*)(const std::string& path, const std::string& dir);
    // `left` is read through the path, so for the link case it is the content of the file the link
    // points to.
    struct Case {
        const char* what;
        Plant plant;
        bool fresh_ok, append_ok;
        const char* appended;  // the file after appending "new\n", when that is allowed
        const char* left;      // what the path holds when refused ("" nothing to check)
    };
    // Giving a file to another user needs privilege, so these cases depend on the tests running as
    // root. A failing ASSERT leaves only this function, not the test that called it.
    static const Plant theirs_open = [](const std::string& p, const std::string&) {
        std::ofstream(p) << "theirs\n";
        ASSERT_EQ(chown(p.c_str(), 12345, 12345), 0);
        ASSERT_EQ(chmod(p.c_str(), 0666), 0);
    };
    static const Plant theirs = [](const std::string& p, const std::string&) {
        std::ofstream(p) << "theirs\n";
        ASSERT_EQ(chown(p.c_str(), 12345, 12345), 0);
        ASSERT_EQ(chmod(p.c_str(), 0644), 0);
    };
    const Case cases[] = {
        {"nothing there", [](const std::string&, const std::string&) {}, true, true, "new\n", ""},
        {"our own file", [](const std::string& p, const std::string&) { std::ofstream(p) << "old\n"; },
         true, true, "old\nnew\n", ""},
        {"someone else's, open to anyone", theirs_open, true, false, "", "theirs\n"},
        {"someone else's", theirs, false, false, "", "theirs\n"},
        {"a link to our own file",
         [](const std::string& p, const std::string& d) {
             std::ofstream(d + "/victim") << "victim\n";
             ASSERT_EQ(symlink((d + "/victim").c_str(), p.c_str()), 0);
         },
         false, false, "", "victim\n"},
        {"a directory", [](const std::string& p, const std::string&) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); },
         false, false, "", ""},
        // Our own pipe is replaced afresh; appending neither blocks nor writes.
        {"a pipe", [](const std::string& p, const std::string&) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); },
         true, false, "", ""},
    };
    // Numbers a new directory for each try, 0 to 13 for seven cases tried two ways, so no try sees
    // what another left behind.
    int n = 0;
    for (const Case& c : cases)
        for (bool fresh : {true, false}) {
            std::string d = dir + "/" + std::to_string(n++);
            ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
            std::string path = d + "/file";
            c.plant(path, d);
            std::string how = std::string(c.what) + (fresh ? ", afresh" : ", appended to");
            FILE* fp = open_private_file(path.c_str(), fresh);
            EXPECT_EQ(fp != nullptr, fresh ? c.fresh_ok : c.append_ok) << how;
            if (!fp) {
                if (*c.left) {
                    EXPECT_EQ(slurp(path), c.left) << how;
                }
                continue;
            }
            std::fputs("new\n", fp);
            std::fclose(fp);
            struct stat st;
            // lstat does not follow links, so a link still sitting at the path would fail the
            // regular-file check.
            ASSERT_EQ(lstat(path.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode)) << how;
            EXPECT_EQ(st.st_uid, geteuid()) << how;
            EXPECT_EQ(slurp(path), fresh ? "new\n" : c.appended) << how;
            // An appended-to file may keep the mode it was created with, so the exact mode is
            // checked only for a fresh one.
            if (fresh) {
                EXPECT_EQ(st.st_mode & 0777, 0600u) << how;
            }
        }
}
