// prossel on a private server: making, showing and destroying instances
// of the kinds, the style toggles, and its menu lines.
#include <gtest/gtest.h>

#include <algorithm>

#include "launch.h"
#include "xinput.h"
#include "xmotif.h"
#include "xvfb_suite.h"
#include "xwin.h"

namespace {

// Each value is the zero-based place of the kind in the list, since choose() presses Down that
// many times from the first item.
enum Kind { kBulletinBoard = 0, kFileSelectionBox = 4, kForm = 6, kFormDialog = 7, kInformation = 8 };

// The viewable top-level windows called `name` (inside frames too).
std::vector<Window> named(Display* dpy, const std::string& name) {
    std::vector<Window> found;
    for (const xh::WindowNode& n : xh::descendants(dpy, DefaultRootWindow(dpy)))
        if (n.geo.viewable && xh::wm_name(dpy, n.id) == name) found.push_back(n.id);
    return found;
}

// The list must come depth first, parents before their subtrees, because the scan stops at the
// first node no deeper than all[i]. With depths 1, 2, 3, 2, 1 and i = 0, it takes the nodes at 1
// and 3, skips the grandchild at 2 and stops at 4.
std::vector<xh::WindowNode> children(const std::vector<xh::WindowNode>& all, size_t i) {
    std::vector<xh::WindowNode> kids;
    for (size_t j = i + 1; j < all.size() && all[j].depth > all[i].depth; j++)
        if (all[j].depth == all[i].depth + 1) kids.push_back(all[j]);
    return kids;
}

// Runs one instance of the program and drives it by pointer and keyboard. A test must check
// started first, because the window ids stay 0 when an earlier step of the start fails.
class Prossel {
  public:
    explicit Prossel(xh::Xvfb* x) : dpy(x->dpy()), in(x->display()) {
        xh::AppOptions o;
        o.argv = {"prossel"};
        o.display = x->display();
        started = app.start(o) && (top = xh::find_client(dpy, "Brevmoss")) != 0 && find_parts();
    }
    // The list, the four frames' contents and the menu bar's two cascades,
    // by the shape of the tree: the work area is the one form of four
    // frames, the list the wide child of the scrolled window beside it.
    bool find_parts() {
        // The tree is read again on each poll, as the program may still be building it. Clearing
        // frames and list keeps a half-finished match from surviving into the next poll.
        return xh::eventually(5000, [&] {
            std::vector<xh::WindowNode> all = xh::descendants(dpy, top);
            frames.clear();
            list = 0;
            for (size_t i = 0; i < all.size(); i++) {
                std::vector<xh::WindowNode> kids = children(all, i);
                if (kids.size() == 4 && frames.empty()) {
                    // children() needs an index into the whole list, but kids holds copies, so
                    // each frame is found again by its id.
                    for (size_t j = 0; j < all.size(); j++)
                        for (const xh::WindowNode& k : kids)
                            if (all[j].id == k.id) frames.push_back(children(all, j).at(0).id);
                    // Sorting from top to bottom gives each index a fixed meaning: the tests grab
                    // the toggles from frames[1] and button() clicks in frames[3].
                    std::sort(frames.begin(), frames.end(), [&](Window a, Window b) {
                        return xh::root_geometry(dpy, a).y < xh::root_geometry(dpy, b).y;
                    });
                }
                // The size test passes over narrow children such as a scroll bar.
                if (kids.size() == 3)
                    for (const xh::WindowNode& k : kids)
                        if (k.geo.width > 100 && k.geo.height > 50) list = k.id;
                // The cascade further left is taken as Actions, whichever order the tree lists the
                // two in.
                if (kids.size() == 2 && all[i].depth == 2) {
                    actions = kids[0].geo.x < kids[1].geo.x ? kids[0].id : kids[1].id;
                    help = kids[0].geo.x < kids[1].geo.x ? kids[1].id : kids[0].id;
                }
            }
            return frames.size() == 4 && list && actions;
        });
    }
    // Chooses a kind with the keyboard: the first item (the list may have
    // scrolled), then Down.
    void choose(int kind) {
        // The click gives the list the keyboard focus; the item it happens to hit does not matter,
        // because ctrl+Home follows.
        in.click_at(list, 20, 8);
        in.chord("ctrl+Home");
        for (int i = 0; i < kind; i++) in.chord("Down");
        in.sync();
    }
    // create, destroy, manage, unmanage: packed in two columns.
    void button(const char* which) {
        // The click lands in the middle of one quarter of the panel. For manage (column 1, row 0)
        // in a panel of 200 by 80, that is x = 200 * 3 / 4 = 150 and y = 80 * 1 / 4 = 20.
        xh::Geometry g = xh::root_geometry(dpy, frames[3]);
        std::string w = which;
        int col = w == "create" || w == "destroy" ? 0 : 1;
        int row = w == "create" || w == "manage" ? 0 : 1;
        in.click_at(frames[3], g.width * (1 + 2 * col) / 4, g.height * (1 + 2 * row) / 4);
        in.sync();
    }
    void click_help() {
        in.click_at(help, 10, 10);
        in.sync();
    }
    // Searches all output so far, so a line printed before the call also counts.
    bool said(const std::string& s) {
        return xh::eventually(5000, [&] { return app.out().find(s) != std::string::npos; });
    }
    // Help, then its line: everything asked before has been handled.
    bool settle() {
        // The count is taken before the click, so that older help lines cannot end the wait early.
        // The spelling has to match what the program prints.
        size_t before = count_of("help reqested");
        click_help();
        return xh::eventually(5000, [&] { return count_of("help reqested") > before; });
    }
    size_t count_of(const std::string& s) {
        std::string out = app.out();
        size_t n = 0;
        for (size_t p = out.find(s); p != std::string::npos; p = out.find(s, p + 1)) n++;
        return n;
    }
    Display* dpy;
    xh::Input in;
    xh::App app;
    bool started = false;
    Window top = 0, list = 0, actions = 0, help = 0;
    std::vector<Window> frames;
};

class ProsselX : public xh::XvfbSuite {
  protected:
    // Shells are destroyed while named() walks the tree, so a window may vanish between being
    // listed and being queried.
    static void SetUpTestSuite() {
        XvfbSuite::SetUpTestSuite();
        xh::tolerate_vanished_windows();
    }
};

TEST_F(ProsselX, BoxKindShowsAtOnceAndCreateAgainReplacesIt) {
    Prossel p(xvfb);
    ASSERT_TRUE(p.started) << p.app.err();
    p.choose(kFileSelectionBox);
    p.button("create");
    Window first = 0;
    ASSERT_TRUE(xh::eventually(5000, [&] {
        std::vector<Window> w = named(p.dpy, "file selection box");
        first = w.empty() ? 0 : w[0];
        return w.size() == 1;
    }));
    // One window by that name would also be found before the second create is handled, so the wait
    // below asks for a different id as well.
    p.button("create");
    EXPECT_TRUE(xh::eventually(5000, [&] {
        std::vector<Window> w = named(p.dpy, "file selection box");
        return w.size() == 1 && w[0] != first;
    }));
    p.button("destroy");
    EXPECT_TRUE(xh::eventually(5000, [&] { return named(p.dpy, "file selection box").empty(); }));
}

TEST_F(ProsselX, DialogKindIsMadeByCreateAndShownByManage) {
    Prossel p(xvfb);
    ASSERT_TRUE(p.started) << p.app.err();
    p.choose(kInformation);
    p.button("create");
    // Without this wait, finding no dialog could merely mean that create had not been handled yet.
    ASSERT_TRUE(p.settle());
    EXPECT_TRUE(named(p.dpy, "information dialog").empty());
    p.button("manage");
    EXPECT_TRUE(xh::eventually(5000, [&] { return !named(p.dpy, "information dialog").empty(); }));
    p.button("unmanage");
    EXPECT_TRUE(xh::eventually(5000, [&] { return named(p.dpy, "information dialog").empty(); }));
}

TEST_F(ProsselX, TogglesFollowTheKindOnlyWhenBoxOrDialogChanges) {
    Prossel p(xvfb);
    ASSERT_TRUE(p.started) << p.app.err();
    // Settling first ensures that the choice has reached the toggles before their pixels are
    // grabbed.
    auto styles = [&] {
        p.settle();
        return xh::grab(p.dpy, p.frames[1]).pixels;
    };
    std::vector<uint32_t> box = styles();
    // The picture taken before any choice is the box one, so another box kind must leave it
    // unchanged, and the first dialog kind must alter it.
    p.choose(kForm);
    EXPECT_EQ(styles(), box);
    p.choose(kFormDialog);
    std::vector<uint32_t> dialog = styles();
    EXPECT_NE(dialog, box);
    p.choose(kInformation);
    EXPECT_EQ(styles(), dialog);
    p.choose(kBulletinBoard);
    EXPECT_EQ(styles(), box);
}

TEST_F(ProsselX, ABoxClosedByTheWindowManagerLeavesNoDeadSlot) {
    Prossel p(xvfb);
    ASSERT_TRUE(p.started) << p.app.err();
    p.choose(kBulletinBoard);
    p.button("create");
    Window shell = xh::find_window_named(p.dpy, "bulletin board");
    ASSERT_NE(shell, 0u);
    xh::send_wm_delete(p.dpy, shell);
    ASSERT_TRUE(xh::eventually(5000, [&] { return named(p.dpy, "bulletin board").empty(); }));
    // The shell is already gone here, so destroy has to cope with a closed instance, and the
    // create after it must still give exactly one window.
    p.button("destroy");
    p.button("create");
    EXPECT_TRUE(xh::eventually(5000, [&] { return named(p.dpy, "bulletin board").size() == 1; }));
    ASSERT_TRUE(p.settle());
    EXPECT_TRUE(p.app.running());
}

TEST_F(ProsselX, HelpAndExitPrintTheirLines) {
    Prossel p(xvfb);
    ASSERT_TRUE(p.started) << p.app.err();
    p.click_help();
    EXPECT_TRUE(p.said("prossel: help reqested\n"));
    // Actions opens its pane; its one entry is Exit.
    p.in.click_at(p.actions, 10, 10);
    Window pane = xh::posted_menu(p.dpy, 20);
    ASSERT_NE(pane, 0u);
    p.in.click_at(pane, 15, 10);
    // Waiting for the exit first makes the output complete, so the comparison below can be exact
    // and fails on any extra line.
    EXPECT_EQ(p.app.wait(), 0);
    EXPECT_EQ(p.app.out(), "prossel: help reqested\nprossel: exiting...\n");
}

// A plain test without the fixture, as no server is wanted: display is left unset in the options.
TEST(ProsselStart, WithoutADisplayItWarnsAndExitsZero) {
    xh::App app;
    xh::AppOptions o;
    o.argv = {"prossel"};
    ASSERT_TRUE(app.start(o));
    EXPECT_EQ(app.wait(), 0);
    EXPECT_NE(app.err().find("prossel: can't open display, exiting..."), std::string::npos)
        << app.err();
}

}  // namespace
