// picksel on a private server, with the recorder as pict: its start-up
// line, the viewer started on the chosen file, and its signal exits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include "launch.h"
#include "xinput.h"
#include "xmotif.h"
#include "xvfb_suite.h"
#include "xwin.h"

namespace {

class Picksel {
  public:
    Picksel(xh::Xvfb* x, const std::vector<std::string>& env = {})
        : dpy(x->dpy()), in(x->display()) {
        xh::AppOptions o;
        o.argv = {"/bin/sh", "-c", ": > 'a b.gif' && exec \"$0\"",
                  std::string(SUITE_BIN_DIR) + "/picksel"};
        o.display = x->display();
        o.fakes_dir = SUITE_FAKES_DIR;
        o.env = env;
        started = app.start(o) && (top = xh::find_client(dpy, "Saltherk")) != 0;
    }
    // Show, then Show Files: the selection box's window.
    Window show_files() {
        in.click_at(top, 60, 15);
        Window pane = xh::posted_menu(dpy, 20);
        if (!pane) return 0;
        in.click_at(pane, 15, 10);
        return xh::find_window_named(dpy, "Picture Selection Window");
    }
    // The file list: the rightmost tall list window of the box.
    Window files(Window box) {
        Window best = 0;
        int best_x = -1;
        xh::eventually(5000, [&] {
            for (const xh::WindowNode& n : xh::descendants(dpy, box))
                if (n.geo.viewable && n.geo.height > 100 && n.geo.width > 30 && n.geo.x > best_x) {
                    best = n.id;
                    best_x = n.geo.x;
                }
            return best != 0;
        });
        return best;
    }
    std::string transcript(int n) { return xh::slurp(app.work() + "/pict." + std::to_string(n)); }
    Display* dpy;
    xh::Input in;
    xh::App app;
    bool started = false;
    Window top = 0;
};

class PickselX : public xh::XvfbSuite {
  protected:
    static void SetUpTestSuite() {
        XvfbSuite::SetUpTestSuite();
        xh::tolerate_vanished_windows();
    }
};

TEST_F(PickselX, OkStartsPictOnTheWholeNameAndDoesNotWaitForIt) {
    Picksel p(xvfb, {"REC_SLEEP=5"});
    ASSERT_TRUE(p.started) << p.app.err();
    EXPECT_EQ(p.app.out(), "filename = picksel.c\n");
    Window box = p.show_files();
    ASSERT_NE(box, 0u);
    Window list = p.files(box);
    ASSERT_NE(list, 0u);
    // A double click is the list's default action, the box's OK.
    p.in.click_at(list, 20, 8, 1, 2);
    ASSERT_TRUE(xh::eventually(3000, [&] { return !p.transcript(1).empty(); }));
    usleep(600000);  // apart, not one more double click
    p.in.click_at(list, 20, 8, 1, 2);
    // Both viewers run at once: the first still sleeps while the second writes.
    ASSERT_TRUE(xh::eventually(3000, [&] { return !p.transcript(2).empty(); }));
    std::string whole = "pict\n-nsc\n" + p.app.work() + "/a b.gif\n";
    EXPECT_EQ(p.transcript(1), whole);
    EXPECT_EQ(p.transcript(2), whole);
    EXPECT_TRUE(p.app.running());
}

TEST_F(PickselX, SignalsSayExitingAndEndWithStatusZero) {
    for (int sig : {SIGHUP, SIGINT, SIGQUIT}) {
        Picksel p(xvfb);
        ASSERT_TRUE(p.started) << p.app.err();
        p.app.kill(sig);
        EXPECT_EQ(p.app.wait(), 0) << sig;
        EXPECT_EQ(p.app.out(), "filename = picksel.c\nexiting...\n\r") << sig;
    }
}

TEST(PickselStart, WithoutADisplayItSaysSoAndExitsOne) {
    xh::App app;
    xh::AppOptions o;
    o.argv = {"picksel"};
    ASSERT_TRUE(app.start(o));
    EXPECT_EQ(app.wait(), 1);
    EXPECT_EQ(app.err(), "\npicksel:  Can't open display\n");
}

TEST(PickselStart, AViewerThatCannotStartIsReported) {
    xh::Xvfb x;
    ASSERT_TRUE(x.start());
    xh::tolerate_vanished_windows();
    // No fakes on PATH: pict is nowhere.
    Picksel p(&x, {"PATH=/nonexistent"});
    ASSERT_TRUE(p.started) << p.app.err();
    Window list = p.files(p.show_files());
    p.in.click_at(list, 20, 8, 1, 2);
    EXPECT_TRUE(xh::eventually(5000, [&] {
        return p.app.err().find("could not start pict") != std::string::npos;
    })) << p.app.err();
    EXPECT_TRUE(p.app.running());
}

}  // namespace
