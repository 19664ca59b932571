// gandrow on a private server, in a working directory that holds its two
// UID files: where it looks for them, an order and its line in the list,
// reset, Quit, and its fatal messages.
#include <gtest/gtest.h>

#include "launch.h"
#include "xinput.h"
#include "xmotif.h"
#include "xvfb_suite.h"
#include "xwin.h"

namespace {

const std::string kUidDir = SUITE_UID_DIR;

class Gandrow {
  public:
    // `main_uid`: the file copied in as gandrow.uid; empty copies nothing.
    Gandrow(xh::Xvfb* x, const std::string& main_uid = "gandrow.uid")
        : dpy(x->dpy()), in(x->display()) {
        xh::AppOptions o;
        std::string copy = main_uid.empty() ? ""
                                            : "cp '" + kUidDir + "/" + main_uid +
                                                  "' gandrow.uid && cp '" + kUidDir +
                                                  "/gandrowtext.uid' . && ";
        o.argv = {"/bin/sh", "-c", copy + "exec \"$0\"", std::string(SUITE_BIN_DIR) + "/gandrow"};
        o.display = x->display();
        started = app.start(o);
    }
    bool window() {
        top = xh::find_client(dpy, "example");
        if (!top) return false;
        for (const xh::WindowNode& n : xh::descendants(dpy, top))
            if (n.geo.width > 300 && n.geo.height > 100) list = n.id;
        return list != 0;
    }
    // A pull-down of the menu bar: the cascade at x, then the posted pane.
    Window pull(int x) {
        in.click_at(top, x, 15);
        return xh::posted_menu(dpy, 20);
    }
    // Order, then its one entry: the order box.
    Window open_order_box() {
        Window pane = pull(105);
        if (!pane) return 0;
        in.click_at(pane, 15, 10);
        return xh::find_window_named(dpy, "Order");
    }
    std::string first_order() {
        bool ok = false;
        std::string s = xh::motif_list_item(in, dpy, list, 20, 8, &ok);
        return ok ? s : "(none)";
    }
    Display* dpy;
    xh::Input in;
    xh::App app;
    bool started = false;
    Window top = 0, list = 0;
};

// Where the order box's parts stand (from its top left corner).
constexpr int kSliderX = 20, kSliderY = 27;
constexpr int kMilkX = 16, kMilkY = 161;
constexpr int kPlaceX = 45, kPlaceY = 437;
constexpr int kResetX = 224, kResetY = 437;

class GandrowX : public xh::XvfbSuite {
  protected:
    static void SetUpTestSuite() {
        XvfbSuite::SetUpTestSuite();
        xh::tolerate_vanished_windows();
    }
};

TEST_F(GandrowX, AnOrderAddsItsLineAndResetKeepsTheList) {
    Gandrow g(xvfb);
    ASSERT_TRUE(g.started && g.window()) << g.app.out() << g.app.err();
    Window box = g.open_order_box();
    ASSERT_NE(box, 0u) << g.app.out();
    // Quantity 2 by the keyboard on the scale; Milk (15) beside the preset
    // Lemon (13).
    g.in.click_at(box, kSliderX, kSliderY);
    g.in.chord("Right");
    g.in.chord("Right");
    g.in.click_at(box, kMilkX, kMilkY);
    g.in.click_at(box, kPlaceX, kPlaceY);
    g.in.sync();
    EXPECT_TRUE(xh::eventually(5000, [&] { return g.first_order() == "2 Lemon Milk teas"; }))
        << g.first_order();

    g.in.click_at(box, kResetX, kResetY);
    g.in.click_at(box, kPlaceX, kPlaceY);  // quantity 0 now: no line
    g.in.sync();
    EXPECT_EQ(g.first_order(), "2 Lemon Milk teas");
    EXPECT_TRUE(g.app.running());
}

TEST_F(GandrowX, QuitSaysWhyAndExitsOne) {
    Gandrow g(xvfb);
    ASSERT_TRUE(g.started && g.window()) << g.app.out() << g.app.err();
    Window pane = g.pull(20);
    ASSERT_NE(pane, 0u);
    g.in.click_at(pane, 15, 10);
    EXPECT_EQ(g.app.wait(), 1);
    EXPECT_EQ(g.app.out(), "Quitting - from the File menu\n");
}

TEST_F(GandrowX, WithoutItsFilesInTheWorkingDirectoryItCannotOpenTheHierarchy) {
    // The kit's UIDPATH names the build's share, which holds both files:
    // gandrow replaces it, so an empty working directory is fatal.
    Gandrow g(xvfb, "");
    ASSERT_TRUE(g.started);
    EXPECT_EQ(g.app.wait(), 0);
    EXPECT_EQ(g.app.out(), "can't open hierarchy\n");
}

TEST_F(GandrowX, TagsWithoutAPlaceAreWarnedAboutAndIgnored) {
    Gandrow g(xvfb, "gandrow_badtags.uid");
    ASSERT_TRUE(g.started);
    Window top = xh::find_client(g.dpy, "example");
    ASSERT_NE(top, 0u) << g.app.out() << g.app.err();
    g.in.click_at(top, 20, 10);  // the toggle: toggle_proc(40)
    EXPECT_TRUE(xh::eventually(5000, [&] {
        return g.app.err().find("toggle tag 40 out of range") != std::string::npos;
    })) << g.app.err();
    EXPECT_NE(g.app.err().find("tag 99 out of range"), std::string::npos) << g.app.err();
    EXPECT_TRUE(g.app.running());
}

TEST(GandrowStart, WithoutADisplayItSaysSoAndExitsOne) {
    xh::App app;
    xh::AppOptions o;
    o.argv = {"gandrow"};
    ASSERT_TRUE(app.start(o));
    EXPECT_EQ(app.wait(), 1);
    EXPECT_NE(app.err().find("gandrow:  Can't open display\n"), std::string::npos) << app.err();
}

}  // namespace
