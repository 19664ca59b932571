// marnholt from outside: the command line, the window, the files it leaves
// at the fixed paths (bound by nsrun) and its exit status.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "launch.h"
#include "xharness.h"
#include "xmotif.h"
#include "xwin.h"

namespace {

// Must match the title build_window gives the hosts window, since the tests find the window by
// this name alone.
const char kHostsTitle[] = "Administration: Accepted Remote Hosts";

struct Scratch {
    std::string dir;
    Scratch() {
        // mkdtemp writes the chosen name over the Xs, so the template has to be a writable array
        // and not a string literal.
        char t[] = "/tmp/marnholt-e2e.XXXXXX";
        dir = mkdtemp(t);
        // mkdtemp makes the directory with mode 0700. Opening it to 0755 lets a process running
        // under another user id look up paths inside it, which AnotherUserCannotCreate needs.
        chmod(dir.c_str(), 0755);
    }
    ~Scratch() { xh::run({"rm", "-rf", dir}); }
    std::string put(const std::string& name, const std::string& text) {
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the path is returned.
        std::ofstream(dir + "/" + name) << text;
        return dir + "/" + name;
    }
};

TEST(Marnholt, UsageCases) {
    // No option, both options in either form, an unknown letter, and -display without -d or -h:
    // each must give the usage text and status 2.
    const std::vector<std::vector<std::string>> cases = {
        {}, {"-d", "-h"}, {"-dh"}, {"-hd"}, {"-x"}, {"-display", ":0"}};
    for (const auto& args : cases) {
        xh::App app;
        std::vector<std::string> argv{"marnholt"};
        argv.insert(argv.end(), args.begin(), args.end());
        xh::AppOptions o;
        o.argv = argv;
        ASSERT_TRUE(app.start(o));
        EXPECT_EQ(app.wait(), 2) << argv.size();
        std::string err = app.err();
        // The match starts at the colon, so whatever name is printed before it does not matter.
        EXPECT_NE(err.find(": usage: "), std::string::npos) << err;
        EXPECT_NE(err.find("-d|-h\nOptions:\n\td\tadminister outgoing remote displays "
                           "(/usr/X/lib/Xconnections)\n\th\tadminister accepted remote hosts "
                           "(/etc/X0.hosts)\n"),
                  std::string::npos)
            << err;
    }
}

class MarnholtOnServer : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.start(xh::font_path_args()));
        dpy = XOpenDisplay(server.display().c_str());
        xh::tolerate_vanished_windows();
    }
    // The connection is closed here, while the server still runs; the server member is destroyed
    // only after TearDown.
    void TearDown() override { XCloseDisplay(dpy); }
    xh::Xvfb server;
    Display* dpy = nullptr;
    Scratch s;
};

// "-display :N -h" opens the hosts window; a close without changes ends it.
TEST_F(MarnholtOnServer, DisplayOptionAndCloseWithoutChanges) {
    std::string hosts = s.put("X0.hosts", "one\n# c\ntwo\n");
    // Each line of the mounts file is a source and a target, so here the program sees the scratch
    // file as /etc/X0.hosts.
    std::string mounts = s.put("mounts", hosts + " /etc/X0.hosts\n");
    xh::App app;
    xh::AppOptions o;
    o.argv = {"marnholt", "-display", server.display(), "-h"};
    o.mounts_file = mounts;
    ASSERT_TRUE(app.start(o));
    Window w = xh::find_window_named(dpy, kHostsTitle);
    ASSERT_NE(w, 0u) << app.err();
    EXPECT_EQ(xh::wm_class(dpy, w).second, "marnholt");
    xh::save_png(server.display(), w, s.dir + "/hosts.png");
    // The picture has to be copied out now, because Scratch removes its directory when the test
    // ends.
    if (const char* keep = getenv("MARNHOLT_SHOT")) xh::run({"cp", s.dir + "/hosts.png", keep});
    xh::send_wm_delete(dpy, w);
    EXPECT_EQ(app.wait(), 0) << app.err();
    // The comment line is the telling part: loading leaves it out of the list, so a rewrite of the
    // file would have lost it.
    EXPECT_EQ(xh::slurp(hosts), "one\n# c\ntwo\n");
}

// Another user, the hosts file missing and "/etc" not writable: the window
// comes up and nothing is created.
TEST_F(MarnholtOnServer, AnotherUserCannotCreate) {
    std::string etc = s.dir + "/etc";
    mkdir(etc.c_str(), 0755);
    // The whole directory is bound over /etc, not a single file, so X0.hosts is truly absent
    // there. Mode 0755 lets user 65534 search it but not create in it.
    std::string mounts = s.put("mounts", etc + " /etc\n");
    xh::App app;
    xh::AppOptions o;
    o.argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
              std::string(SUITE_BIN_DIR) + "/marnholt", "-h"};
    o.display = server.display();
    o.mounts_file = mounts;
    ASSERT_TRUE(app.start(o));
    Window w = xh::find_window_named(dpy, kHostsTitle);
    ASSERT_NE(w, 0u) << app.err();
    xh::send_wm_delete(dpy, w);
    EXPECT_EQ(app.wait(), 0) << app.err();
    struct stat st;
    EXPECT_NE(stat((etc + "/X0.hosts").c_str(), &st), 0);
}

}  // namespace
