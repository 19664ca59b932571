// menuproto on a private server: the window-menu text and the message
// protocol it sets up, messages arriving from outside and through mwm, its
// exits, and its font fallback.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>

#include "launch.h"
#include "xinput.h"
#include "xmotif.h"
#include "xvfb_suite.h"
#include "xwin.h"

namespace {

class Menuproto {
  public:
    bool start(Display* dpy, const std::string& display) {
        dpy_ = dpy;
        xh::AppOptions o;
        o.argv = {"menuproto"};
        o.display = display;
        if (!app.start(o)) return false;
        top = xh::find_client(dpy, "BrevMoss");
        return top && buttons().size() == 7;
    }
    // The seven push buttons, top to bottom: the children of the one window
    // that has seven.
    std::vector<Window> buttons() {
        std::vector<xh::WindowNode> all = xh::descendants(dpy_, top);
        for (size_t i = 0; i < all.size(); i++) {
            std::vector<xh::WindowNode> kids;
            for (size_t j = i + 1; j < all.size() && all[j].depth > all[i].depth; j++)
                if (all[j].depth == all[i].depth + 1) kids.push_back(all[j]);
            if (kids.size() != 7) continue;
            std::sort(kids.begin(), kids.end(), [](const xh::WindowNode& a, const xh::WindowNode& b) {
                return a.geo.y < b.geo.y;
            });
            std::vector<Window> ids;
            for (const xh::WindowNode& k : kids) ids.push_back(k.id);
            return ids;
        }
        return {};
    }
    // Clicks the first button ("add 0-4"), then moves `down` rows with the
    // keyboard (the lower rows may be scrolled out of sight) and presses it.
    void press(xh::Input& in, int down) {
        in.click_at(buttons()[0], 5, 5);
        for (int i = 0; i < down; i++) in.chord("Down");
        if (down) in.chord("space");
        in.sync();
    }
    bool said(const std::string& s) {
        return xh::eventually(5000, [&] { return app.out().find(s) != std::string::npos; });
    }
    // The message numbers of _MOTIF_WM_MESSAGES; the toolkit's own entry
    // (_MOTIF_WM_OFFSET, an atom) is left out.
    std::vector<long> messages() {
        std::vector<long> n;
        for (long v : xh::get_property(dpy_, top, "_MOTIF_WM_MESSAGES").longs())
            if (v < 100) n.push_back(v);
        return n;
    }
    xh::App app;
    Window top = 0;

  private:
    Display* dpy_ = nullptr;
};

const char kMenu04[] =
    " entry_0 f.send_msg 0 \n entry_1 f.send_msg 1 \n entry_2 f.send_msg 2 \n"
    " entry_3 f.send_msg 3 \n entry_4 f.send_msg 4 ";

class MenuprotoX : public xh::XvfbSuite {};

TEST_F(MenuprotoX, AddSetsTheMenuAndTheMessagesAndDeactivateDropsThem) {
    Display* dpy = xvfb->dpy();
    Menuproto m;
    ASSERT_TRUE(m.start(dpy, xvfb->display())) << m.app.err();
    xh::Input in(xvfb->display());
    m.press(in, 0);
    ASSERT_TRUE(xh::eventually(5000, [&] {
        return xh::get_property(dpy, m.top, "_MOTIF_WM_MENU").text() == kMenu04;
    })) << xh::get_property(dpy, m.top, "_MOTIF_WM_MENU").text();
    EXPECT_TRUE(xh::eventually(5000, [&] {
        return m.messages() == std::vector<long>({0, 1, 2, 3, 4});
    }));
    xh::send_motif_message(dpy, m.top, 3);
    EXPECT_TRUE(m.said("entry 3 selected\n")) << m.app.out();

    m.press(in, 4);  // add 0-4 again, then deactivate 0-2
    EXPECT_TRUE(xh::eventually(5000, [&] {
        return m.messages() == std::vector<long>({3, 4});
    }));
    EXPECT_TRUE(m.app.running());
}

TEST_F(MenuprotoX, AddAnotherRangeKeepsTheEarlierCallbacks) {
    Display* dpy = xvfb->dpy();
    Menuproto m;
    ASSERT_TRUE(m.start(dpy, xvfb->display())) << m.app.err();
    xh::Input in(xvfb->display());
    m.press(in, 1);  // add 0-4, then add 1-3
    ASSERT_TRUE(xh::eventually(5000, [&] {
        return xh::get_property(dpy, m.top, "_MOTIF_WM_MENU").text() ==
               " entry_1 f.send_msg 1 \n entry_2 f.send_msg 2 \n entry_3 f.send_msg 3 ";
    }));
    xh::send_motif_message(dpy, m.top, 0);
    EXPECT_TRUE(m.said("entry 0 selected\n")) << m.app.out();
    EXPECT_EQ(m.app.out().find("entry 0 selected\nentry 0 selected"), std::string::npos);
}

TEST_F(MenuprotoX, CloseAndInterruptEndItWithStatusZero) {
    for (bool by_signal : {false, true}) {
        Menuproto m;
        ASSERT_TRUE(m.start(xvfb->dpy(), xvfb->display())) << m.app.err();
        if (by_signal) m.app.kill(SIGINT);
        else xh::send_wm_delete(xvfb->dpy(), m.top);
        EXPECT_EQ(m.app.wait(), 0) << by_signal;
    }
}

TEST(MenuprotoStart, WithoutADisplayItSaysSoAndExitsZero) {
    xh::App app;
    xh::AppOptions o;
    o.argv = {"menuproto"};
    ASSERT_TRUE(app.start(o));
    EXPECT_EQ(app.wait(), 0);
    EXPECT_EQ(app.out(), "Unable to open display\n");
}

TEST(MenuprotoFonts, FallsBackToFixedOnlyWithoutVr20) {
    char tmpl[] = "/tmp/menuproto-fonts.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    std::ofstream(dir + "/fonts.dir") << "0\n";
    std::ofstream(dir + "/fonts.alias")
        << "vr-20 -misc-fixed-medium-r-normal--20-*-*-*-*-*-iso8859-1\n";
    for (bool have : {false, true}) {
        xh::Xvfb x;
        ASSERT_TRUE(x.start(xh::font_path_args(have ? dir : "")));
        Menuproto m;
        ASSERT_TRUE(m.start(x.dpy(), x.display())) << m.app.err();
        bool warned = m.app.err().find("vr-20 not found") != std::string::npos;
        EXPECT_EQ(warned, !have) << m.app.err();
        // The buttons show their labels either way: taller with the big font.
        int h = xh::root_geometry(x.dpy(), m.buttons()[0]).height;
        EXPECT_GT(h, have ? 20 : 10);
    }
    xh::run({"rm", "-rf", dir});
}

TEST(MenuprotoMwm, WindowMenuEntryReachesTheProgram) {
    xh::tolerate_vanished_windows();
    xh::Xvfb x;
    ASSERT_TRUE(x.start(xh::font_path_args()));
    xh::Mwm wm;
    ASSERT_TRUE(wm.start(x.display())) << wm.err();
    Menuproto m;
    ASSERT_TRUE(m.start(x.dpy(), x.display())) << m.app.err();
    ASSERT_TRUE(wm.managed(x.dpy(), m.top));
    xh::Input in(x.display());
    m.press(in, 0);
    ASSERT_TRUE(xh::eventually(5000, [&] {
        return xh::get_property(x.dpy(), m.top, "_MOTIF_WM_MENU").text() == kMenu04;
    }));
    ASSERT_TRUE(wm.managed(x.dpy(), m.top));
    // The remapped window is managed again; the last entry of its menu is
    // entry_4, which Up from the top wraps to.
    EXPECT_TRUE(xh::eventually(10000, [&] {
        in.chord("Shift+Escape");
        in.sync();
        usleep(300000);
        in.chord("Up");
        in.chord("Return");
        in.sync();
        return xh::eventually(1000, [&] {
            return m.app.out().find("entry 4 selected\n") != std::string::npos;
        });
})) << m.app.out() << wm.err();
}

}  // namespace
