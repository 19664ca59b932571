// pindwick end to end on a two-screen server (depth 8 and depth 24), fed
// commands through a pipe as the window manager feeds it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "rgbgrab.h"
#include "xharness.h"
#include "xinput.h"
#include "xmotif.h"
#include "xwin.h"

namespace {

// All tests share one X server, while each has its own directory of help texts, its own connection
// and its own pindwick. Tests send command lines to the child and then look for the outcome in the
// server's window tree, always with a time limit, since the child works on its own.
class Pindwick : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = new xh::Xvfb;
        // Screen 0 is 1152 x 900 at depth 8, and screen 1 is 800 x 600 at depth 24.
        ASSERT_TRUE(server->start({"-screen", "1", "800x600x24"}, "1152x900x8"));
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        char tmpl[] = "/tmp/pindwick-test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::string twelve, ten;
        // Twelve lines and ten lie on either side of the point where the help window needs a
        // scrollbar.
        for (int i = 1; i <= 12; i++) twelve += "line " + std::to_string(i) + "\n";
        for (int i = 1; i <= 10; i++) ten += "row " + std::to_string(i) + "\n";
        // The "more" argument of "open" is a shell command that writes its environment to a file,
        // from which a test can read the DISPLAY it was given.
        write("t.info", ":open:env > " + dir + "/more.env\nThe open command.\nIt opens.\n"
                        ":plain\nno more here\n:twelve\n" + twelve + ":ten\n" + ten);
        dpy = XOpenDisplay(server->display().c_str());
        xh::tolerate_vanished_windows();
    }
    void TearDown() override {
        // A test that stopped early leaves its child running. Closing its input ends it, and this
        // comes before the directory it uses is removed.
        if (app.running()) {
            app.close_input();
            app.wait(5000);
        }
        XCloseDisplay(dpy);
        xh::run({"rm", "-rf", dir});
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name) << text;
    }
    // Without an argument the fixture's own child is started, which TearDown looks after; a child
    // passed in is ended by the test itself.
    void start(xh::Child* c = nullptr) {
        if (!c) c = &app;
        ASSERT_TRUE(c->spawn({std::string(SUITE_BIN_DIR) + "/pindwick"},
                             {"DISPLAY=" + server->display(), "HELPPATH=" + dir}, true,
                             dir + "/stderr"));
    }
    void send(const std::string& line, xh::Child* c = nullptr) {
        ASSERT_TRUE((c ? c : &app)->write_line(line));
    }
    // Looks among the root's direct children until one with this title is viewable, and gives 0
    // when the time runs out. A check that a window is absent waits the whole timeout, so those
    // calls pass a short one.
    Window window(const char* name, int screen = 0, int timeout_ms = 10000) {
        Window found = 0;
        xh::eventually(timeout_ms, [&] {
            Window root, parent, *kids = nullptr;
            unsigned n = 0;
            XQueryTree(dpy, RootWindow(dpy, screen), &root, &parent, &kids, &n);
            for (unsigned i = 0; i < n; i++)
                if (xh::wm_name(dpy, kids[i]) == name && xh::root_geometry(dpy, kids[i]).viewable)
                    found = kids[i];
            if (kids) XFree(kids);
            return found != 0;
        });
        return found;
    }
    // The viewable windows below `w` whose root geometry passes `pick`.
    std::vector<xh::WindowNode> parts(Window w, const std::function<bool(const xh::Geometry&)>& pick) {
        std::vector<xh::WindowNode> out;
        for (const xh::WindowNode& n : xh::descendants(dpy, w))
            if (n.geo.viewable && pick(n.geo)) out.push_back(n);
        return out;
    }
    // Tells the button by its place and size relative to the frame, so the answer does not depend
    // on where the frame stands.
    bool more_shown(Window frame) {
        xh::Geometry f = xh::root_geometry(dpy, frame);
        // The button sits 229 pixels in, below the text.
        return !parts(frame, [&](const xh::Geometry& g) {
                    return g.x - f.x >= 229 && g.x - f.x <= 232 && g.y - f.y > 100 && g.width < 100;
                }).empty();
    }
    // Here a narrow, tall window more than 300 pixels from the frame's left edge counts as the
    // scrollbar.
    bool scrollbar_shown(Window frame) {
        xh::Geometry f = xh::root_geometry(dpy, frame);
        return !parts(frame, [&](const xh::Geometry& g) {
                    return g.x - f.x > 300 && g.width < 30 && g.height > 60;
                }).empty();
    }
    static inline xh::Xvfb* server = nullptr;
    std::string dir;
    Display* dpy = nullptr;
    xh::Child app;
};

// One child goes through all the states in turn, so each step relies on the window and the field
// values left by the one before.
TEST_F(Pindwick, HelpWindowTitlePlaceTextAndMoreButton) {
    start();
    send("SHOWHELP SCREEN_NO=0 MOUSE_X=600 MOUSE_Y=400 HELPKEY=t:open ;");
    Window w = window("t: Help");
    ASSERT_NE(w, 0u);
    xh::Geometry g = xh::root_geometry(dpy, w);
    // The frame goes to the screen's corner although the pointer is given as (600, 400).
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_TRUE(xh::eventually(3000, [&] { return more_shown(w); }));
    // Asked once only, after the button has appeared, because waiting for something to be absent
    // would succeed at once.
    EXPECT_FALSE(scrollbar_shown(w));
    // The text, through its select-all and PRIMARY.
    xh::Input in(server->display());
    bool ok = false;
    std::string text = xh::motif_text(in, dpy, w, 250, 20, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(text, "The open command.\nIt opens.\n");

    send("SHOWHELP HELPKEY=t:plain ;");  // the other fields stay
    EXPECT_TRUE(xh::eventually(3000, [&] { return !more_shown(w); })) << "no more argument";
    EXPECT_EQ(window("t: Help"), w) << "the window is reused";
    // Going from twelve lines to ten checks that the scrollbar is both brought up and taken away
    // in the same window.
    send("SHOWHELP HELPKEY=t:twelve ;");
    EXPECT_TRUE(xh::eventually(3000, [&] { return scrollbar_shown(w); })) << "12 lines";
    send("SHOWHELP HELPKEY=t:ten ;");
    EXPECT_TRUE(xh::eventually(3000, [&] { return !scrollbar_shown(w); })) << "10 lines";
    send("SHOWHELP HELPKEY=t:open ;");
    EXPECT_TRUE(xh::eventually(3000, [&] { return more_shown(w); })) << "shown again";

    // A close by the window manager; the next request builds it anew.
    xh::send_wm_delete(dpy, w);
    // Waits for the old window to go, or the search below could find it again.
    EXPECT_TRUE(xh::eventually(3000, [&] { return !xh::root_geometry(dpy, w).viewable; }));
    send("SHOWHELP HELPKEY=t:plain ;");
    Window again = window("t: Help");
    EXPECT_NE(again, 0u);
    // A different id shows that the window was built anew and not just mapped again.
    EXPECT_NE(again, w);
    app.close_input();
    EXPECT_EQ(app.wait(5000), 0) << "end of input with windows open";
}

TEST_F(Pindwick, MoreRunsWithTheScreensDisplayAndBadScreensAreIgnored) {
    start();
    // Screens 0 and 1 exist, so 2 is the first number out of range. The valid request after it
    // also shows that the child is still reading commands.
    send("SHOWHELP SCREEN_NO=2 MOUSE_X=5 MOUSE_Y=5 HELPKEY=t:open ;");
    send("SHOWHELP SCREEN_NO=1 MOUSE_X=5 MOUSE_Y=5 HELPKEY=t:open ;");
    Window w = window("t: Help", 1);
    ASSERT_NE(w, 0u);
    // The window on screen 1 came from the later command, so the earlier one has been dealt with
    // by now.
    EXPECT_EQ(window("t: Help", 0, 1000), 0u) << "nothing for the screen that does not exist";
    xh::Geometry f = xh::root_geometry(dpy, w);
    // The same measure as in more_shown, but here the window itself is needed for the click.
    std::vector<xh::WindowNode> button = parts(w, [&](const xh::Geometry& g) {
        return g.x - f.x >= 229 && g.x - f.x <= 232 && g.y - f.y > 100 && g.width < 100;
    });
    ASSERT_FALSE(button.empty());
    xh::Input in(server->display());
    in.click_at(button.back().id, 5, 5);
    // The command runs in a process of its own, so its output file is waited for.
    ASSERT_TRUE(xh::eventually(5000, [&] {
        return xh::slurp(dir + "/more.env").find("DISPLAY=") != std::string::npos;
    }));
    std::string display = server->display();
    // A server named ":7" or ":7.0" gives "DISPLAY=:7.1". The newline makes the whole line match,
    // so ".10" would not pass.
    std::string want = "DISPLAY=" + display.substr(0, display.find('.')) + ".1\n";
    EXPECT_NE(xh::slurp(dir + "/more.env").find(want), std::string::npos)
        << xh::slurp(dir + "/more.env");
}

// The lens shows the screen around the pointer as it was: a pattern of
// ours, at depth 8 and at depth 24.
TEST_F(Pindwick, TheLensShowsTheScreenUnderThePointer) {
    for (int screen : {0, 1}) {
        // The pattern covers 540 to 659 across and 340 to 459 down. The snapshot around (600, 400)
        // starts at 600 - 40 = 560 and 400 - 36 = 364 and is 80 x 73, so it lies wholly inside.
        Window pat = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 540, 340, 120, 120, 0, 0,
                                         WhitePixel(dpy, screen));
        XMapWindow(dpy, pat);
        XSync(dpy, False);
        // Drawing on a window that is not yet viewable is lost, so the mapping is waited for.
        ASSERT_TRUE(xh::wait_mapped(dpy, pat));
        GC gc = XCreateGC(dpy, pat, 0, nullptr);
        XSetForeground(dpy, gc, BlackPixel(dpy, screen));
        // Three black columns in every six show up a sideways shift of a pixel or two. The bar
        // drawn next does the same for a vertical shift, which the columns alone would hide.
        for (int i = 0; i < 120; i += 6) XFillRectangle(dpy, pat, gc, i, 0, 3, 120);
        XFillRectangle(dpy, pat, gc, 0, 50, 120, 4);
        XFreeGC(dpy, gc);
        // The pattern has to be on the screen before the child is started and takes its snapshot.
        XSync(dpy, False);
        // A new child for each screen, so nothing carries over from the first round.
        xh::Child one;
        start(&one);
        send("SHOWHELP SCREEN_NO=" + std::to_string(screen) +
                 " MOUSE_X=600 MOUSE_Y=400 HELPKEY=t:plain ;",
             &one);
        Window w = window("t: Help", screen);
        ASSERT_NE(w, 0u);
        // The glass is the panel at the frame's top left: a 199 x 133 label.
        xh::Geometry f = xh::root_geometry(dpy, w);
        std::vector<xh::WindowNode> label = parts(w, [&](const xh::Geometry& g) {
            return g.x == f.x && g.y == f.y && g.width == 199 && g.height == 133;
        });
        ASSERT_FALSE(label.empty()) << "screen " << screen;
        xh::Image lens, root;
        ASSERT_TRUE(xh::eventually(3000, [&] {
            // Both images are grabbed anew on each try, as the label may be viewable before it is
            // painted.
            lens = xh::grab_rgb(dpy, label.back().id);
            root = xh::grab_rgb(dpy, pat);
            for (int y = 0; y < 73; y++)
                for (int x = 0; x < 80; x++)
                    if (lens.at(35 + x, 5 + y) != root.at(560 - 540 + x, 364 - 340 + y))
                        return false;
            return true;
        })) << "screen " << screen;
        one.close_input();
        EXPECT_EQ(one.wait(5000), 0);
        XDestroyWindow(dpy, pat);
    }
}

TEST_F(Pindwick, ANoticeHoldsTheNextCommandBackUntilOk) {
    start();
    // Both commands go out in one line. parse_chunk reaches SHOWPROPS only when the SHOWHELP proc
    // has returned, and the missing entry makes that proc wait on its notice.
    send("SHOWHELP SCREEN_NO=0 MOUSE_X=5 MOUSE_Y=5 HELPKEY=t:nosuch ; SHOWPROPS SCREEN_NO=0 ;");
    Window notice = 0;
    ASSERT_TRUE(xh::eventually(10000, [&] {
        for (const xh::WindowNode& n : xh::descendants(dpy, DefaultRootWindow(dpy)))
            if (n.geo.viewable && n.depth == 1 && n.geo.width > 100 &&
                xh::wm_name(dpy, n.id) == "notice_popup")
                notice = n.id;
        return notice != 0;
    }));
    // Gives the child time to go on to the second command, so that the check below would notice if
    // it did.
    usleep(300000);
    EXPECT_EQ(window("Window Properties", 0, 1000), 0u) << "held back behind the notice";
    xh::Input in(server->display());
    in.move_to(notice, 10, 10);
    ASSERT_TRUE(in.chord("Return"));  // OK is the default button
    // Nothing more was sent, so this window can only come from the command that was held back.
    Window props = window("Window Properties");
    EXPECT_NE(props, 0u);
    app.close_input();
    EXPECT_EQ(app.wait(5000), 0);
}

TEST_F(Pindwick, ReadErrorAndTheDefaultHelpDirectory) {
    // Standard input that cannot be read: a directory.
    xh::Child c;
    // The shell opens "/" as standard input, which read refuses for a directory. With exec,
    // pindwick takes the shell's place and the status waited for is its own.
    ASSERT_TRUE(c.spawn({"sh", "-c", "exec " + std::string(SUITE_BIN_DIR) + "/pindwick < /"},
                        {"DISPLAY=" + server->display()}, false, dir + "/err"));
    // The status read_commands exits with when read fails; perror puts its prefix before the
    // reason.
    EXPECT_EQ(c.wait(5000), 255);
    EXPECT_NE(xh::slurp(dir + "/err").find("pindwick: read: "), std::string::npos);

    // Without HELPPATH the texts come from /usr/lib/help.
    write("mounts", dir + " /usr/lib/help\n");
    std::vector<std::string> argv = xh::fixed_paths_prefix(dir + "/mounts");
    argv.push_back(std::string(SUITE_BIN_DIR) + "/pindwick");
    ASSERT_TRUE(app.spawn(argv, {"DISPLAY=" + server->display(), "-HELPPATH"}, true,
                          dir + "/stderr"));
    // The entry "plain" is in the t.info that SetUp wrote, so the window can appear only if that
    // file is found by way of the default directory.
    send("SHOWHELP SCREEN_NO=0 MOUSE_X=5 MOUSE_Y=5 HELPKEY=t:plain ;");
    EXPECT_NE(window("t: Help"), 0u);
}

}  // namespace
