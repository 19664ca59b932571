// valo run as the emulator runs it, by the simulated emulator, in a window
// on a private X server.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "session.h"
#include "xharness.h"
#include "xvfb_suite.h"

namespace {

// A session with valo's trace in its directory.
class Session : public SimSession {
  public:
    // resources: lines of an X resource file for valo, "" for none.
    Session(const std::vector<std::string>& opts, const std::string& display,
            const std::string& resources = "") {
        // The hexadecimal 1fff sets the low thirteen bits, so the groups up to T_GENERAL (0x1000)
        // are traced while T_MOTION and T_MONO stay off. An empty display gives the entry
        // "-DISPLAY", not an empty DISPLAY= setting.
        std::vector<std::string> env = {"VALO_LOG=" + path("valo.log") + ":1fff",
                                        display.empty() ? "-DISPLAY" : "DISPLAY=" + display};
        if (!resources.empty()) {
            // The temporary stream is destroyed at the end of this statement, so the file is
            // complete and closed before start() launches the process that reads it.
            std::ofstream(path("resources")) << resources;
            env.push_back("XENVIRONMENT=" + path("resources"));
        }
        start(opts, env);
    }
    // Reads the trace as it stands at the call, so a test looking for lines written during the
    // exit must call it after wait-exit.
    std::string trace() { return xh::slurp(path("valo.log")); }
};

// One start-up that has to fail. `segments` is glued to the end of the expected wait-exit reply
// and compared exactly; `what` only appears in failure messages.
struct StartupCase {
    const char* what;
    std::vector<std::string> opts;
    const char* message;     // on the standard error stream
    const char* segments;    // the segments afterwards
};

class StartupError : public ::testing::TestWithParam<StartupCase> {};
TEST_P(StartupError, ReportsSignalsTheParentAndExitsZero) {
    StartupCase c = GetParam();
    // No case here gets a display. A command line that slipped past the check it is meant to fail
    // would therefore end with the "Can't open display" message of the last case instead of its
    // own.
    Session s(c.opts, "");
    EXPECT_EQ(s.ask("wait-exit 10"), std::string("ok status=0 sigterm=yes ") + c.segments) << c.what;
    // Each message is a line of its own.
    std::string err = s.stderr_text();
    // The place matters as well as the text: "Error: could not attach memory" is also found inside
    // "valo:Error: could not attach memory", at offset 5, after a colon. The line-start test below
    // rejects that, which tells a save-area failure from a screen failure. When nothing is found,
    // that test passes, as the expectation before it has already reported the case.
    size_t at = err.find(c.message);
    EXPECT_NE(at, std::string::npos) << c.what << ": " << err;
    EXPECT_TRUE(at == std::string::npos || at == 0 || err[at - 1] == '\n') << c.what << ": " << err;
}

// The segments show how far start-up got. A bad command line or an address out of range leaves
// both present, a failing screen attach leaves only the save area, and from the save-area attach
// onwards both are gone. The first case has ten words; the second has eleven, like the % templates
// further down, so its capitals are what is refused. Test names use the index because `what` holds
// blanks, which GoogleTest names may not.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupError,
    ::testing::Values(
        // The whole command line comes back, each word followed by a blank.
        StartupCase{"ten arguments", {"--args", "1 2 3 vga 4 ps2 5 8000000 6 a000000"},
                    "Command line error\ndos 1 2 3 vga 4 ps2 5 8000000 6 a000000 \n",
                    "screen=present save=present"},
        StartupCase{"adapter in capitals", {"--args", "1 2 3 VGA 4 ps2 5 8000000 6 a000000 7"},
                    "Command line error\ndos 1 2 3 VGA 4 ps2 5 8000000 6 a000000 7 \n",
                    "screen=present save=present"},
        StartupCase{"screen attach address too high", {"--screen-addr", "10000000"},
                    "valo:Error: could not attach memory\n", "screen=present save=present"},
        StartupCase{"failing screen attach", {"--screen-addr", "1234"},
                    "valo:Error: could not attach memory\n", "screen=removed save=present"},
        StartupCase{"failing save-area attach",
                    {"--args", "%v86pid %screen %kbd vga %mouse ps2 %shmid 8000000 %saveid 1234 %pid"},
                    "Error: could not attach memory\n", "screen=removed save=removed"},
        StartupCase{"vm86 pid 0", {"--v86pid", "0"}, "Error: invalid vm86pid\n",
                    "screen=removed save=removed"},
        StartupCase{"inherited display descriptor is no device",
                    {"--args", "%v86pid 99 %kbd vga %mouse ps2 %shmid 8000000 %saveid a000000 %pid"},
                    "ERROR:Cannot open /dev/vsdsp/vsdsp?\n", "screen=removed save=removed"},
        StartupCase{"stream refuses DINIT",
                    {"--args", "4242 %screen %kbd vga %mouse ps2 %shmid 8000000 %saveid a000000 %pid"},
                    "ERROR: init /dev/vsdsp/vsdsp5 failed. errno=22\n", "screen=removed save=removed"},
        // These sessions have no DISPLAY at all.
        StartupCase{"display cannot be opened", {}, "dos: Can't open display: \n",
                    "screen=removed save=removed"}),
    [](const ::testing::TestParamInfo<StartupCase>& i) { return "case" + std::to_string(i.index); });

// Within this namespace the fixture's name hides Xlib's Window type, so the tests write ::Window
// for a window id.
class Window : public xh::XvfbSuite {};

TEST_F(Window, RunsUntilSigtermThenCleansUpAndTellsTheParent) {
    Session s({"--adapter", "cga", "--devno", "7"}, xvfb->display());
    // The limit on reading the reply is longer than the 20 seconds given to the simulator, so its
    // own answer about a failed wait still arrives.
    ASSERT_EQ(s.ask("wait-ready 20", 25000), "ok ready") << s.stderr_text();
    ::Window w = xh::find_window(xvfb->dpy(), "DOS");
    // An id of 0 is no window, and the calls below need a real one, so the test stops here.
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(xh::wait_mapped(xvfb->dpy(), w));
    // The save area is marked for removal right after start-up.
    EXPECT_EQ(s.ask("segments"), "ok screen=present save=removed");
    std::string log = s.ask("log");
    EXPECT_NE(log.find("dsp OPEN"), std::string::npos);
    EXPECT_NE(log.find("kbdstream STR 0xaf01 len=4"), std::string::npos) << log;
    EXPECT_NE(log.find("v86 cmd=6 args="), std::string::npos);
    EXPECT_NE(log.find(",8,"), std::string::npos);
    // An update that makes the VM86 process wait is released; the record
    // is read from the shared page, with no read request.
    EXPECT_EQ(s.ask("update wait"), "ok released");
    // Fetched again, because the first copy was taken before the update. The blanks around READ
    // make the search match a whole word only.
    log = s.ask("log");
    EXPECT_NE(log.find("screen RECORD_PAGE"), std::string::npos) << log;
    EXPECT_EQ(log.find(" READ "), std::string::npos) << log;
    EXPECT_EQ(s.ask("kill TERM"), "ok");
    // The save area was already gone before the signal; the screen segment changes from present to
    // removed only through this exit.
    EXPECT_EQ(s.ask("wait-exit 10"), "ok status=0 sigterm=yes screen=removed save=removed");
    EXPECT_NE(s.trace().find("VALOREADY\n"), std::string::npos);
}

struct SignalCase {
    const char* sig;
    const char* message;  // on the standard error stream, "" for none
};
// Window is already a GoogleTest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ExitSignal : public Window, public ::testing::WithParamInterface<SignalCase> {};
TEST_P(ExitSignal, EndsThroughTheOrderlyExit) {
    SignalCase c = GetParam();
    Session s({}, xvfb->display());
    ASSERT_EQ(s.ask("wait-ready 20", 25000), "ok ready") << s.stderr_text();
    // Handlers are in place once the loop serves updates.
    ASSERT_EQ(s.ask("update wait"), "ok released");
    // SEGV and BUS are sent as signals here and do not come from a bad memory access. They too
    // must end with status 0 and both segments removed.
    EXPECT_EQ(s.ask(std::string("kill ") + c.sig), "ok");
    EXPECT_EQ(s.ask("wait-exit 10"), "ok status=0 sigterm=yes screen=removed save=removed");
    EXPECT_NE(s.stderr_text().find(c.message), std::string::npos) << s.stderr_text();
}
INSTANTIATE_TEST_SUITE_P(Signals, ExitSignal,
                         ::testing::Values(SignalCase{"QUIT", ""}, SignalCase{"SYS", ""},
                                           SignalCase{"SEGV", "\nvalo:ERROR:SIGSEGV\n"},
                                           SignalCase{"BUS", "\nvalo:ERROR:SIGBUS\n"}),
                         [](const ::testing::TestParamInfo<SignalCase>& i) {
                             // The signal name becomes the last part of the test name, as in
                             // Signals/ExitSignal.EndsThroughTheOrderlyExit/QUIT, so it may hold
                             // only letters, digits and underscores.
                             return std::string(i.param.sig);
                         });

struct NameCase {
    const char* resources;
    const char* prefix;  // of the error message
};
// Every X protocol error is fatal: valo names the failed request and leaves
// through the orderly exit. Its messages begin with the `name` resource.
class XError : public Window, public ::testing::WithParamInterface<NameCase> {};
TEST_P(XError, EndsThroughTheOrderlyExitNamingTheRequest) {
    NameCase c = GetParam();
    Session s({}, xvfb->display(), c.resources);
    ASSERT_EQ(s.ask("wait-ready 20", 25000), "ok ready") << s.stderr_text();
    ASSERT_EQ(s.ask("update wait"), "ok released");
    ::Window w = xh::find_window(xvfb->dpy(), "DOS");
    ASSERT_NE(w, 0u);
    // X lets one client destroy another's window, so this is done over the test's own connection
    // and valo's next drawing request names a window that no longer exists.
    XDestroyWindow(xvfb->dpy(), w);
    // XDestroyWindow is only queued on the client side. XSync waits until the server has carried
    // it out; without it valo could still draw successfully.
    XSync(xvfb->dpy(), False);
    ASSERT_EQ(s.ask("text 0 0 07 drawn into a window that is gone"), "ok");
    // The reply is not checked, since valo may be on its way out before the update is finished;
    // the exit below is what counts.
    s.ask("update");
    EXPECT_EQ(s.ask("wait-exit 10"), "ok status=0 sigterm=yes screen=removed save=removed");
    std::string err = s.stderr_text();
    // Only the common start of the X error names is matched, so the test does not depend on which
    // Bad... error the server picks.
    EXPECT_NE(err.find(std::string(c.prefix) + ": Bad"), std::string::npos) << err;
    EXPECT_NE(err.find("\n  with X function X_"), std::string::npos) << err;
    // Core X requests have minor code 0; a non-zero one would mean that an extension request had
    // failed.
    EXPECT_NE(err.find(", minor 0), (serial #"), std::string::npos) << err;
    EXPECT_NE(err.find(", resource id "), std::string::npos) << err;
    EXPECT_NE(s.trace().find(std::string(c.prefix) + ": X ERROR: Bad"), std::string::npos);
}
// A name of "-" gives the same prefix as setting no resource; only a real name such as mydos
// changes the messages.
INSTANTIATE_TEST_SUITE_P(Names, XError,
                         ::testing::Values(NameCase{"", "dos"}, NameCase{"dos.name: -\n", "dos"},
                                           NameCase{"dos.name: mydos\n", "mydos"}),
                         [](const ::testing::TestParamInfo<NameCase>& i) {
                             return "name" + std::to_string(i.index);
                         });

// Thousands of updates posted without waiting, then one that waits: the
// simulator keeps what valo has not taken yet and goes on serving its
// requests, so every one is answered. SIGTERM still ends the simulator,
// which removes its socket directory.
TEST_F(Window, UpdateStormIsAllAnsweredAndSigtermEndsTheSimulator) {
    // A plain SimSession, because this test needs its own TMPDIR entry and checks the result of
    // start(), neither of which Session's constructor offers.
    SimSession s;
    std::string tmp = s.path("tmp");
    // The directory must exist before the simulator starts. It is private to this test, so
    // whatever is listed in it at the end was left by this run.
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    ASSERT_TRUE(s.start({"--echo"}, {"DISPLAY=" + xvfb->display(), "TMPDIR=" + tmp}));
    ASSERT_EQ(s.ask("wait-ready 20", 25000), "ok ready") << s.stderr_text();
    // Each round sends two lines, so 4000 rounds must bring 8000 replies before the one to "update
    // wait".
    const int n = 4000;
    for (int i = 0; i < n; i++) {
        // "odd " is padded to the width of "even", so each text fully overwrites the one before.
        // The last round is i = 3999, which leaves "odd" on the screen.
        ASSERT_TRUE(s.sim().write_line(i % 2 ? "text 0 0 07 odd " : "text 0 0 07 even"));
        ASSERT_TRUE(s.sim().write_line("update"));
    }
    ASSERT_TRUE(s.sim().write_line("update wait"));
    std::string line;
    // Counts replies up to the first that is late or does not begin with "ok". That line stays in
    // `line` and is shown if the count falls short.
    int answered = 0;
    while (answered < 2 * n && s.sim().read_line(&line, 20000) && line.rfind("ok", 0) == 0) answered++;
    EXPECT_EQ(answered, 2 * n) << line;
    ASSERT_TRUE(s.sim().read_line(&line, 20000));
    EXPECT_EQ(line, "ok released") << s.stderr_text();
    EXPECT_EQ(s.ask("screen").substr(0, 7), "ok odd|");
    // Run through a shell, which expands the pattern. Finding the directory now gives the empty
    // listing at the end its meaning: it was there and has been removed.
    std::string devdir = xh::run({"sh", "-c", "ls -d " + tmp + "/rondel-sim.*"});
    EXPECT_FALSE(devdir.empty());
    // This goes to the simulator process itself, unlike the "kill TERM" request, which makes the
    // simulator signal valo.
    s.sim().kill(SIGTERM);
    EXPECT_EQ(s.sim().wait(10000), 0);
    EXPECT_EQ(xh::run({"ls", "-A", tmp}), "");
}

// The device closing under valo, and the X server going away: valo leaves
// through its orderly exit, the segment removed and the emulator told.
TEST_F(Window, DeviceHangupEndsThroughTheOrderlyExit) {
    Session s({}, xvfb->display());
    ASSERT_EQ(s.ask("wait-ready 20", 25000), "ok ready") << s.stderr_text();
    ASSERT_EQ(s.ask("update wait"), "ok released");
    // This closes the device; "kill HUP", used further down, sends the signal of that name, which
    // valo ignores.
    EXPECT_EQ(s.ask("hangup"), "ok");
    EXPECT_EQ(s.ask("wait-exit 10"), "ok status=0 sigterm=yes screen=removed save=removed");
    EXPECT_NE(s.stderr_text().find("dos: error polling device: "), std::string::npos) << s.stderr_text();
}

TEST(LostServer, EndsThroughTheOrderlyExit) {
    // The test stops its X server midway, so it starts one of its own and leaves the fixture's
    // server alone.
    xh::Xvfb x;
    ASSERT_TRUE(x.start());
    Session s({}, x.display());
    ASSERT_EQ(s.ask("wait-ready 20", 25000), "ok ready") << s.stderr_text();
    ASSERT_EQ(s.ask("update wait"), "ok released");
    x.stop();
    EXPECT_EQ(s.ask("wait-exit 10"), "ok status=0 sigterm=yes screen=removed save=removed")
        << s.stderr_text();
}

TEST_F(Window, IgnoresInterruptAndHangup) {
    Session s({}, xvfb->display());
    ASSERT_EQ(s.ask("wait-ready 20", 25000), "ok ready");
    ASSERT_EQ(s.ask("update wait"), "ok released");
    s.ask("kill INT");
    s.ask("kill HUP");
    // A waiting update is released only if valo still serves the device, so this reply shows that
    // it survived both signals.
    EXPECT_EQ(s.ask("update wait"), "ok released");
    EXPECT_EQ(s.ask("segments"), "ok screen=present save=removed");
}

}  // namespace

// An emulated adapter paired with the type of the real console. Read together, the verdicts number
// herc 1, cga 2, ega 3 and vga 4, so "4 on 3" is vga on ega. The order of the numbers is not the
// rule: herc on cga is refused although 1 is below 2, while cga on ega is allowed.
struct ZoomCase {
    const char* adapter;
    const char* console;
    const char* verdict;  // the trace's line, "" when zooming is allowed
};

// Outside the unnamed namespace the name Window would be ambiguous between the fixture above and
// Xlib's type, so this class derives from XvfbSuite directly.
class ZoomPermission : public xh::XvfbSuite, public ::testing::WithParamInterface<ZoomCase> {};
TEST_P(ZoomPermission, FollowsTheConsoleDisplayType) {
    ZoomCase c = GetParam();
    Session s({"--adapter", c.adapter, "--console", c.console}, xvfb->display());
    ASSERT_EQ(s.ask("wait-ready 20", 25000), "ok ready") << s.stderr_text();
    std::string log = s.ask("log");
    size_t open = log.find("console OPEN");
    ASSERT_NE(open, std::string::npos) << log;
    // The search starts at the OPEN entry, so the request must come after the console was opened.
    EXPECT_NE(log.find("console IOCTL 0x4b01 arg=0 len=0", open), std::string::npos) << log;
    std::string trace = s.trace();
    // This heading shows that the decision was reached and traced. Without it, a missing "Cannot
    // zoom" line could just mean an empty trace.
    ASSERT_NE(trace.find("----------init_zoomable-----------\n"), std::string::npos);
    if (*c.verdict) EXPECT_NE(trace.find(c.verdict), std::string::npos) << trace;
    else EXPECT_EQ(trace.find("Cannot zoom"), std::string::npos) << trace;
    EXPECT_EQ(s.ask("kill TERM"), "ok");
    // Only the "ok" is compared; the details of the exit are covered by the tests above.
    EXPECT_EQ(s.ask("wait-exit 10").substr(0, 2), "ok");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZoomPermission,
    ::testing::Values(ZoomCase{"vga", "ega", "Cannot zoom: not allowed 4 on 3\n"},
                      ZoomCase{"vga", "vga", ""}, ZoomCase{"cga", "ega", ""},
                      ZoomCase{"herc", "herc", ""},
                      ZoomCase{"herc", "cga", "Cannot zoom: not allowed 1 on 2\n"},
                      ZoomCase{"mono", "mono", ""},
                      ZoomCase{"ega", "cga", "Cannot zoom: not allowed 3 on 2\n"},
                      ZoomCase{"cga", "none", "Cannot zoom: KDDISPTYPE failed\n"}),
    [](const ::testing::TestParamInfo<ZoomCase>& i) {
        return std::string(i.param.adapter) + "_on_" + i.param.console;
    });
