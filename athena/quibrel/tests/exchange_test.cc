// The root-window request exchange against a private X server: both
// properties, the browser's reading of requests and the client's routine.
#include <gtest/gtest.h>
// X after gtest: its macros (None, Bool) would break gtest's templates.
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xatom.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "exchange.h"
#include "xvfb_suite.h"
#include "xwin.h"

// What the toolkit allocates once per display and shell and keeps. The
// names are found only through full stacks: the toolkit has no frame
// pointers for the fast unwinder.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
// The leak checker looks this function up by name, so it needs C linkage; each "leak:" line
// matches a function in the allocation's stack.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:_XawImInitialize\nleak:_XtAppCreateShell\nleak:XtOpenDisplay\n";
}

namespace quibrel {
namespace {

// A toolkit connection with one shell, as a client program has.
struct XtClient {
    // Opens its own connection, separate from the fixture's dpy, so what it writes is read back
    // through the server. The shell is never realized.
    explicit XtClient(const std::string& display) {
        XtToolkitInitialize();
        app = XtCreateApplicationContext();
        int argc = 0;
        dpy = XtOpenDisplay(app, display.c_str(), "qtest", "QTest", nullptr, 0, &argc, nullptr);
        shell = XtAppCreateShell("qtest", "QTest", applicationShellWidgetClass, dpy, nullptr, 0);
    }
    // Also closes the display and destroys the shell, so neither is released separately.
    ~XtClient() { XtDestroyApplicationContext(app); }
    XtAppContext app;
    Display* dpy;
    Widget shell;
};

// Works on the root window of the suite's server. Its properties outlast the code that wrote them,
// so SetUp clears both and a test starts with no status and no request.
class ExchangeTest : public xh::XvfbSuite {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/quibrel-xchg.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // Kept because tests put the scratch directory on PATH; TearDown restores it before it
        // needs to find rm.
        path = getenv("PATH");
        dpy = xvfb->dpy();
        root = DefaultRootWindow(dpy);
        xh::delete_property(dpy, root, "Quibrel Status");
        xh::delete_property(dpy, root, "Quibrel File");
    }
    void TearDown() override {
        setenv("PATH", path.c_str(), 1);
        std::system(("rm -rf " + dir).c_str());
    }
    std::string xprop(const char* name) {
        // Reads the property through a separate program, so a mistake shared by WriteStatus and
        // ReadStatus would still show.
        return xh::run({"xprop", "-display", xvfb->display(), "-root", name});
    }
    std::string dir, path;
    Display* dpy = nullptr;
    Window root = 0;
};

TEST_F(ExchangeTest, StatusIsFourHostOrderBytesOfTypeInteger) {
    WriteStatus(dpy, kStatusListening);
    // xprop shows format-8 INTEGER bytes signed: 0xE1 0x10 0 0 is 4321.
    EXPECT_EQ(xprop("Quibrel Status"), "Quibrel Status(INTEGER) = -31, 16, 0, 0\n");
    EXPECT_EQ(ReadStatus(dpy), kStatusListening);
    WriteStatus(dpy, kStatusNone);
    // 1234 is 0x04D2; its low byte 0xD2 is 210, shown signed as 210 - 256 = -46, followed by 4.
    EXPECT_EQ(xprop("Quibrel Status"), "Quibrel Status(INTEGER) = -46, 4, 0, 0\n");
    EXPECT_EQ(ReadStatus(dpy), kStatusNone);

    xh::delete_property(dpy, root, "Quibrel Status");
    EXPECT_EQ(ReadStatus(dpy), kStatusNone);
    int32_t v = kStatusListening;
    // The bytes are those of 4321, so only the type can cause the refusal.
    xh::set_property(dpy, root, "Quibrel Status", "CARDINAL", 8, &v, 4);
    EXPECT_EQ(ReadStatus(dpy), kStatusNone) << "another type";
    // Three bytes of the right type and value: the fourth would be 0, but it has to be present.
    xh::set_property(dpy, root, "Quibrel Status", "INTEGER", 8, &v, 3);
    EXPECT_EQ(ReadStatus(dpy), kStatusNone) << "too short";
}

TEST(SplitRequest, FirstAndLastColonSplitTheValue) {
    struct Case {
        const char* value;
        bool ok;
        const char *file, *id, *name;
    } cases[] = {
        {"help:030526%140709:Topic one", true, "help", "030526%140709", "Topic one"},
        {"help:abcd:Name", true, "help", "000000%000000", "Name"},
        {"help:030526%140709:", true, "help", "030526%140709", ""},
        {"help:only name", true, "help", "000000%000000", "only name"},
        {"a:b:c:d", true, "a", "000000%000000", "d"},
        {"a:12345:78901:x", true, "a", "000000%000000", "x"},
        {"a:1234567:89012:x", true, "a", "1234567:89012", "x"},
        {"no colon at all", false, "", "", ""},
        {"", false, "", "", ""},
    };
    for (const Case& c : cases) {
        std::optional<Request> r = split_request(c.value);
        ASSERT_EQ(r.has_value(), c.ok) << c.value;
        if (!r) continue;
        EXPECT_EQ(r->file, c.file) << c.value;
        EXPECT_EQ(r->id, c.id) << c.value;
        EXPECT_EQ(r->topic_name, c.name) << c.value;
    }
    // 127 and 79 bytes are the longest accepted names; one byte more on either side refuses the
    // whole request.
    EXPECT_TRUE(split_request(std::string(127, 'f') + "::" + std::string(79, 'n')));
    EXPECT_FALSE(split_request(std::string(128, 'f') + "::n"));
    EXPECT_FALSE(split_request("f::" + std::string(80, 'n')));
}

TEST_F(ExchangeTest, RequestsOpenTheFileAndTopicAlongPath) {
    // The first text is "abc", 3 bytes, and the second topic's id follows it directly, with no
    // newline between.
    std::ofstream(dir + "/one.hlp") << "2\n000000%000000None\n3\nabc111111%111111Second\n1\nz";
    std::ofstream(dir + "/two.hlp") << "1\n000000%000000Other\n0\n";
    // The files are found only through PATH, so `directory` below must equal the scratch
    // directory.
    setenv("PATH", (dir + ":/usr/bin:/bin").c_str(), 1);
    HelpBrowser b;
    std::vector<std::string> messages;
    b.hooks.show_message = [&](const std::string& m) { messages.push_back(m); };

    xh::set_string_property(dpy, root, "Quibrel File", "one:111111%111111:Second");
    HandleFileRequest(dpy, b);
    EXPECT_EQ(b.loaded_name, "one");
    EXPECT_EQ(b.directory, dir);
    EXPECT_EQ(b.current, 1);
    EXPECT_TRUE(messages.empty());

    // Three values to ignore: one without ':', one of the wrong type that would otherwise open
    // two.hlp, and no property at all. Each must leave file and topic alone, without a message.
    xh::set_string_property(dpy, root, "Quibrel File", "no colon");
    HandleFileRequest(dpy, b);
    xh::set_property(dpy, root, "Quibrel File", "INTEGER", 8, "two::x", 6);
    HandleFileRequest(dpy, b);
    xh::delete_property(dpy, root, "Quibrel File");
    HandleFileRequest(dpy, b);
    EXPECT_EQ(b.loaded_name, "one") << "ignored values changed the file";
    EXPECT_EQ(b.current, 1);
    EXPECT_TRUE(messages.empty());

    // While editing, only the edited file's topics may be chosen.
    b.mode = Mode::Edit;
    xh::set_string_property(dpy, root, "Quibrel File", "two:000000%000000:");
    HandleFileRequest(dpy, b);
    EXPECT_EQ(b.loaded_name, "one");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Quibrel: request for [two] ignored while editing");
    // The same file is allowed while editing, and the topic moves from index 1 to 0.
    xh::set_string_property(dpy, root, "Quibrel File", "one:000000%000000:None");
    HandleFileRequest(dpy, b);
    EXPECT_EQ(b.current, 0);
    EXPECT_EQ(xh::get_property(dpy, root, "Quibrel File").text(), "one:000000%000000:None")
        << "the property is left as it is";
}

TEST_F(ExchangeTest, FileRequestEventsAreRecognised) {
    XSelectInput(dpy, root, PropertyChangeMask);
    xh::set_string_property(dpy, root, "Other", "x");
    xh::set_string_property(dpy, root, "Quibrel File", "a:b:c");
    // Waits until the server has handled both changes, so their events have arrived before
    // XPending is asked.
    XSync(dpy, False);
    std::vector<bool> seen;
    while (XPending(dpy)) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == PropertyNotify) seen.push_back(is_file_request(dpy, ev));
    }
    // Both are property changes on the root window; only the second names the right property.
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    // The connection is the suite's, so the mask is cleared for the tests that follow.
    XSelectInput(dpy, root, 0);
}

TEST_F(ExchangeTest, ExitBrowserDeletesBothPropertiesAndExitsZero) {
    std::string display = xvfb->display();
    WriteStatus(dpy, kStatusListening);
    xh::set_string_property(dpy, root, "Quibrel File", "a:b:c");
    // The exit runs in a child process, which opens its own connection rather than sharing the
    // parent's socket. The parent then sees on the server that both properties are gone.
    EXPECT_EXIT(ExitBrowser(XOpenDisplay(display.c_str())), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(xh::get_property(dpy, root, "Quibrel Status").type, static_cast<Atom>(None));
    EXPECT_EQ(xh::get_property(dpy, root, "Quibrel File").type, static_cast<Atom>(None));
}

// A "quibrel" of our own first on PATH, configured through its environment.
class RequestHelpTest : public ExchangeTest {
  protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        // The link is called "quibrel" because that is the default program RequestHelp looks up.
        ASSERT_EQ(symlink(FAKE_QUIBREL, (dir + "/quibrel").c_str()), 0);
        setenv("PATH", (dir + ":/usr/bin:/bin").c_str(), 1);
        // A started program learns from the environment which server to use.
        setenv("DISPLAY", xvfb->display().c_str(), 1);
        setenv("FAKE_QUIBREL_LOG", log().c_str(), 1);
        // The variable would otherwise carry over from a test that sets it.
        unsetenv("FAKE_QUIBREL_STATUS");
    }
    std::string log() const { return dir + "/argv"; }
    // One line per argument, program name first; empty when no log was written.
    std::string logged() {
        std::ifstream f(log());
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

TEST_F(RequestHelpTest, ListeningBrowserGetsTheRequestAndNothingStarts) {
    XtClient c(xvfb->display());
    WriteStatus(dpy, kStatusListening);
    EXPECT_EQ(RequestHelp(c.shell, "app", "030526%140709", "A topic"), kStatusListening);
    EXPECT_EQ(xh::get_property(dpy, root, "Quibrel File").text(), "app:030526%140709:A topic");
    EXPECT_EQ(xh::get_property(dpy, root, "Quibrel File").type, XA_STRING);
    // "short" is not 13 bytes, so the default id is sent, and a null name becomes an empty one
    // after the last ':'.
    RequestHelp(c.shell, "app", "short", nullptr);
    EXPECT_EQ(xh::get_property(dpy, root, "Quibrel File").text(), "app:000000%000000:");
    // Gives a wrongly started program time to write its log before the check.
    usleep(100000);
    EXPECT_EQ(access(log().c_str(), F_OK), -1) << "a browser was started";
}

TEST_F(RequestHelpTest, StartedBrowserGetsSeparateArgumentsAndIsWaitedFor) {
    XtClient c(xvfb->display());
    setenv("FAKE_QUIBREL_DELAY", "300", 1);
    setenv("FAKE_QUIBREL_STATUS", "4321", 1);
    setenv("FAKE_QUIBREL_LINGER", "1000", 1);
    // The blanks, ';' and '$' must arrive unchanged as single arguments, which they would not if a
    // shell read the command. The result is 1234, the status read before the start, although 4321
    // is set by the time the call returns.
    EXPECT_EQ(RequestHelp(c.shell, "my file; rm -rf x", "030526%140709", "Name $HOME"),
              kStatusNone);
    EXPECT_EQ(ReadStatus(dpy), kStatusListening) << "returned before the browser reported";
    EXPECT_EQ(logged(), "quibrel\nmy file; rm -rf x\n030526%140709\nName $HOME\n");
    EXPECT_TRUE(XtIsSensitive(c.shell));
    // A started browser gets the request as arguments, so the property is not written.
    EXPECT_EQ(xh::get_property(dpy, root, "Quibrel File").type, static_cast<Atom>(None));
}

TEST_F(RequestHelpTest, WaitEndsWhenTheBrowserNeverReports) {
    XtClient c(xvfb->display());
    setenv("FAKE_QUIBREL_LINGER", "1500", 1);
    RequestOptions opt;
    // Far shorter than the 1500 set above, so the time limit has to end the wait.
    opt.wait_ms = 400;
    EXPECT_EQ(RequestHelp(c.shell, "f", nullptr, nullptr, opt), kStatusNone);
    EXPECT_TRUE(XtIsSensitive(c.shell));
    // Null id and name arrive as the default id and an empty argument, hence the empty last line.
    EXPECT_EQ(logged(), "quibrel\nf\n000000%000000\n\n");

    // One that exits without reporting ends the wait at once, and is reaped.
    setenv("FAKE_QUIBREL_LINGER", "0", 1);
    // If the exit went unnoticed, the call would last a full minute.
    opt.wait_ms = 60000;
    EXPECT_EQ(RequestHelp(c.shell, "g", nullptr, nullptr, opt), kStatusNone);
    EXPECT_TRUE(XtIsSensitive(c.shell));
    // Counts this process's children in state Z, exited but not yet waited for.
    EXPECT_EQ(xh::run({"sh", "-c", "ps -o stat= --ppid " + std::to_string(getpid()) + " | grep -c Z"}),
              "0\n");
}

TEST_F(RequestHelpTest, NoBrowserOnPathIsReported) {
    XtClient c(xvfb->display());
    // Only the scratch directory is searched, so an installed quibrel cannot be found; with the
    // link removed the lookup fails with error 2, no such file.
    setenv("PATH", dir.c_str(), 1);
    unlink((dir + "/quibrel").c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(RequestHelp(c.shell, "f", nullptr, nullptr), kStatusNone);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not invoke Quibrel, return code =2\n");
    EXPECT_TRUE(XtIsSensitive(c.shell));
}

}  // namespace
}  // namespace quibrel
