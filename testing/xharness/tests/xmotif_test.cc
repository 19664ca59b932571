// The Motif helpers against a tiny Motif client: text and list items read
// through the selections, window-manager messages with and without mwm, a
// depth-8 server's colours, and the font path.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "launch.h"
#include "xmotif.h"
#include "xvfb_suite.h"
#include "xwin.h"

namespace {

// A running xm_probe and the windows the cases act on. The ids are of use only after start() has
// returned true, and the program ends with the struct, through its App member.
struct Probe {
    xh::App app;
    Window top = 0, text = 0, list = 0;
    // Starts the probe and finds its text and list windows: the form's two
    // children, the text above the list.
    bool start(Display* dpy, const std::string& display, bool managed = false) {
        xh::AppOptions o;
        o.argv = {XM_PROBE};
        o.display = display;
        if (!app.start(o)) return false;
        // A window manager puts the client's window inside a frame of its own, so the managed case
        // needs a different lookup.
        top = managed ? xh::find_client(dpy, "XmProbe") : xh::find_window(dpy, "XmProbe");
        if (!top) return false;
        std::vector<xh::WindowNode> kids;
        // Depth 1 below the shell is the form, so depth 2 is its children; anything deeper belongs
        // to the inside of one of them.
        for (const xh::WindowNode& n : xh::descendants(dpy, top))
            if (n.depth == 2) kids.push_back(n);
        if (kids.size() < 2) return false;
        // The order in which the windows are listed is not relied on; the higher one on the screen
        // is the text.
        bool text_first = kids[0].geo.y < kids[1].geo.y;
        text = kids[text_first ? 0 : 1].id;
        list = kids[text_first ? 1 : 0].id;
        return true;
    }
    // The newline makes the end of the line part of the match, so "message 4" would not be found
    // in "message 42". It is polled because the probe writes from another process.
    bool said(const std::string& line) {
        return xh::eventually(5000, [&] { return app.out().find(line + "\n") != std::string::npos; });
    }
};

class XMotif : public xh::XvfbSuite {
  protected:
    // Xlib's default error handler ends the process, so one request to a window that has just gone
    // would take all the cases with it.
    void SetUp() override { xh::tolerate_vanished_windows(); }
};

TEST_F(XMotif, TextAndListItemsReadThroughTheSelections) {
    Display* dpy = xvfb->dpy();
    Probe p;
    ASSERT_TRUE(p.start(dpy, xvfb->display())) << p.app.err();
    xh::Input in(xvfb->display());
    bool ok = false;
    EXPECT_EQ(xh::motif_text(in, dpy, p.text, 4, 4, &ok), "probe text");
    EXPECT_TRUE(ok);
    EXPECT_EQ(xh::motif_list_item(in, dpy, p.list, 10, 8, &ok), "alpha");
    EXPECT_TRUE(ok);
    xh::Geometry g = xh::root_geometry(dpy, p.list);
    // All three items are visible, so a point 8 pixels above the list's lower edge falls on the
    // last one.
    EXPECT_EQ(xh::motif_list_item(in, dpy, p.list, 10, g.height - 8, &ok), "gamma");
}

TEST_F(XMotif, WindowManagerMessagesReachTheCallbacks) {
    Display* dpy = xvfb->dpy();
    Probe p;
    ASSERT_TRUE(p.start(dpy, xvfb->display()));
    xh::send_motif_message(dpy, p.top, 42);
    EXPECT_TRUE(p.said("message 42")) << p.app.out();
    xh::send_wm_delete(dpy, p.top);
    EXPECT_TRUE(p.said("message -1")) << p.app.out();
    // The delete request is only reported, because the probe sets its delete response to do
    // nothing.
    EXPECT_TRUE(p.app.running());
}

TEST(XMotifMwm, WindowMenuEntrySendsItsMessage) {
    xh::tolerate_vanished_windows();
    xh::Xvfb x;
    ASSERT_TRUE(x.start(xh::font_path_args()));
    xh::Mwm wm;
    ASSERT_TRUE(wm.start(x.display())) << wm.err();
    Probe p;
    ASSERT_TRUE(p.start(x.dpy(), x.display(), true)) << p.app.err();
    // The window menu belongs to the manager, so it must have taken over the window before the
    // keys are sent.
    ASSERT_TRUE(wm.managed(x.dpy(), p.top));
    xh::Input in(x.display());
    in.click_at(p.text, 4, 4);  // explicit focus: the click gives it
    // This is mwm's default key for posting the window menu.
    ASSERT_TRUE(in.chord("Shift+Escape"));
    in.sync();
    // The posted menu takes the keyboard; its entry's mnemonic picks it.
    EXPECT_TRUE(xh::eventually(5000, [&] {
        // Sent again on each round, since the menu may not be up yet. A P that comes too early can
        // at most land in the text field, whose contents are not checked here.
        in.chord("P");
        in.sync();
        return p.app.out().find("message 42\n") != std::string::npos;
    })) << p.app.out() << wm.err();
}

TEST(XMotifDepth8, GrabGivesTheColoursTheScreenShows) {
    xh::tolerate_vanished_windows();
    xh::Xvfb x;
    ASSERT_TRUE(x.start({}, "640x480x8"));
    Display* dpy = x.dpy();
    // On a deeper screen the pixels would already be colours and the lookup would go untested.
    ASSERT_EQ(DefaultDepth(dpy, DefaultScreen(dpy)), 8);
    Probe p;
    ASSERT_TRUE(p.start(dpy, x.display())) << p.app.err();
    xh::Geometry g = xh::root_geometry(dpy, p.list);
    xh::Image img = xh::grab_rgb(dpy, p.list);
    ASSERT_EQ(img.width, g.width);
    int checked = 0;
    // Every 7th row and 13th column is compared with what the root shows at the same place, as
    // each point takes a query of its own.
    for (int y = 0; y < img.height; y += 7)
        for (int x1 = 0; x1 < img.width; x1 += 13, checked++)
            ASSERT_EQ(img.at(x1, y), xh::root_pixel(dpy, g.x + x1, g.y + y)) << x1 << "," << y;
    // An empty grab would pass the loop without comparing anything.
    EXPECT_GT(checked, 10);
    // Text and background: at least two colours, none of them an index.
    EXPECT_LT(xh::count_pixels(img, img.at(0, 0)), img.width * img.height);
}

TEST(XMotifFonts, FontPathHasMisc75dpiAndTheAliasFolder) {
    char tmpl[] = "/tmp/xmotif-fonts.XXXXXX";
    // mkdtemp writes the final name over the X's, so the template has to be a writable array.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    // The folder has no fonts of its own, but the server accepts it as a font path element only
    // with a fonts.dir, here one that lists 0 fonts. The alias points to a font of another folder.
    std::ofstream(dir + "/fonts.dir") << "0\n";
    std::ofstream(dir + "/fonts.alias") << "probe-alias -misc-fixed-medium-r-normal--13-*-*-*-*-*-iso8859-1\n";
    xh::Xvfb x;
    ASSERT_TRUE(x.start(xh::font_path_args(dir)));
    // One pattern or more for each part of the path: fixed and cursor for misc, the helvetica for
    // 75dpi, and the alias for the folder made here.
    const char* patterns[] = {"fixed", "cursor", "-adobe-helvetica-medium-r-normal--12-*",
                              "probe-alias"};
    for (const char* pat : patterns) {
        int n = 0;
        char** names = XListFonts(x.dpy(), pat, 5, &n);
        EXPECT_GT(n, 0) << pat;
        if (names) XFreeFontNames(names);
    }
    xh::run({"rm", "-rf", dir});
}

}  // namespace
