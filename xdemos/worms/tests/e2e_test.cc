// worms in a real window at depth 8 (PseudoColor) and depth 24
// (DirectColor): its own colour map, rotation, the pause, a resize and the
// window manager's delete message.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "launch.h"
#include "xinput.h"
#include "xwin.h"

namespace {

// One X server per depth is started for the whole suite and shared by its tests; GetParam() picks
// the server. A test calls start() first, since that sets win_, which colormap() and colour_of()
// read.
class WormsX : public ::testing::TestWithParam<int> {
  protected:
    static void SetUpTestSuite() {
        for (int depth : {8, 24}) {
            servers[depth] = new xh::Xvfb;
            ASSERT_TRUE(servers[depth]->start({}, "800x600x" + std::to_string(depth)));
        }
    }
    static void TearDownTestSuite() {
        for (auto &s : servers)
            delete s.second;
        servers.clear();
    }
    xh::Xvfb &server() { return *servers[GetParam()]; }
    Display *dpy() { return server().dpy(); }
    // Launches the program with its name put in front of args, then looks its window up by title
    // on the server of the current depth. False means that either the launch failed or no window
    // was found; in the second case win_ is 0.
    bool start(xh::App &app, std::vector<std::string> args) {
        xh::AppOptions o;
        o.argv = {"worms"};
        o.argv.insert(o.argv.end(), args.begin(), args.end());
        o.display = server().display();
        if (!app.start(o))
            return false;
        win_ = xh::find_window_named(dpy(), "Worms");
        return win_ != 0;
    }
    Colormap colormap() {
        XWindowAttributes a;
        XGetWindowAttributes(dpy(), win_, &a);
        return a.colormap;
    }
    // Asks the server for the present colour of a pixel value in the window's own map, so the same
    // pixel can give another answer once the program rewrites its entries. X components have 16
    // bits and the high byte of each is kept: red 0xff00, green 0x1900 and blue 0x1900 give
    // 0xff1919.
    uint32_t colour_of(unsigned long pixel) {
        XColor c = {};
        c.pixel = pixel;
        XQueryColor(dpy(), colormap(), &c);
        return uint32_t(c.red >> 8) << 16 | (c.green >> 8) << 8 | c.blue >> 8;
    }
    // The pixel values in the window other than the background's.
    std::set<uint32_t> worm_pixels(const xh::Image &img, uint32_t background) {
        std::set<uint32_t> s;
        for (uint32_t p : img.pixels)
            if (p != background)
                s.insert(p);
        return s;
    }
    static inline std::map<int, xh::Xvfb *> servers;
    Window win_ = 0;
};

TEST_P(WormsX, OwnWritableColourMapWithBlackBackgroundAndHueColouredWorms) {
    xh::App app;
    ASSERT_TRUE(start(app, {})) << app.err();
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(dpy(), win_, &a));
    EXPECT_EQ(a.visual->c_class, GetParam() == 8 ? PseudoColor : DirectColor);
    EXPECT_NE(a.colormap, DefaultColormap(dpy(), DefaultScreen(dpy())));
    EXPECT_EQ(a.width, 500);
    EXPECT_EQ(a.height, 500);
    EXPECT_EQ(a.visual->map_entries, 256);
    uint32_t background = 0;
    std::set<uint32_t> colours;
    // All worms start on one square at the centre, so few colours show at first. The grab is
    // repeated until the worms have spread; 30 of the default 64 is enough, as some may cover
    // others.
    EXPECT_TRUE(xh::eventually(5000, [&] {
        xh::Image img = xh::grab(dpy(), win_);
        std::map<uint32_t, int> counts;
        for (uint32_t p : img.pixels)
            ++counts[p];
        // The most frequent pixel value is taken as the background, so the test assumes no
        // particular pixel number for it.
        background = std::max_element(counts.begin(), counts.end(), [](auto &x, auto &y) {
                         return x.second < y.second;
                     })->first;
        // The lambda runs once per try; without this, colours from earlier grabs would add up and
        // count towards the 30.
        colours.clear();
        for (uint32_t p : worm_pixels(img, background))
            colours.insert(colour_of(p));
        return colours.size() >= 30;
    })) << colours.size();
    EXPECT_EQ(colour_of(background), 0x000000u);
    for (uint32_t c : colours) {
        // Saturation 0.9 and value 1: the largest component full, the smallest 25.
        uint32_t r = c >> 16, g = (c >> 8) & 0xff, b = c & 0xff;
        EXPECT_EQ(std::max({r, g, b}), 255u) << std::hex << c;
        EXPECT_EQ(std::min({r, g, b}), 25u) << std::hex << c;
    }
    xh::send_wm_delete(dpy(), win_);
    EXPECT_EQ(app.wait(), 0) << app.err();
}

TEST_P(WormsX, RotationChangesThePixelsColoursOverTime) {
    xh::App app;
    ASSERT_TRUE(start(app, {"-R"})) << app.err();
    unsigned long pixel = 0;
    // Picks a pixel value whose colour is not black, so one that a worm is drawn with. The comma
    // expression stores it for the checks below and returns true.
    ASSERT_TRUE(xh::eventually(5000, [&] {
        for (uint32_t p : xh::grab(dpy(), win_).pixels)
            if (colour_of(p) != 0)
                return (pixel = p), true;
        return false;
    }));
    uint32_t first = colour_of(pixel);
    // The pixel value stays fixed and only its colour is asked for again, so a worm moving away
    // cannot satisfy this; the map entry itself has to change.
    EXPECT_TRUE(xh::eventually(5000, [&] { return colour_of(pixel) != first; }));
    xh::send_wm_delete(dpy(), win_);
    EXPECT_EQ(app.wait(), 0);
}

TEST_P(WormsX, AKeyPausesAndResumes) {
    xh::App app;
    ASSERT_TRUE(start(app, {})) << app.err();
    xh::Input in(server().display());
    // The key goes to the window under the pointer, so the pointer is moved inside before the
    // chord.
    in.move_to(win_, 250, 250);
    ASSERT_TRUE(in.chord("space"));
    // Paused once two grabs a while apart agree.
    xh::Image a, b;
    // The key takes effect at some later moment, hence the retries. Both images are captured by
    // reference, and b keeps the last paused picture as the reference for the checks that follow.
    EXPECT_TRUE(xh::eventually(5000, [&] {
        a = xh::grab(dpy(), win_);
        usleep(150000);
        b = xh::grab(dpy(), win_);
        return !xh::rect_changed(a, b, 0, 0, 500, 500);
    }));
    usleep(200000);
    EXPECT_FALSE(xh::rect_changed(b, xh::grab(dpy(), win_), 0, 0, 500, 500));
    ASSERT_TRUE(in.chord("space"));
    // Compared with the paused picture b, not with the grab before, so slow movement still adds up
    // to a difference.
    EXPECT_TRUE(xh::eventually(
        5000, [&] { return xh::rect_changed(b, xh::grab(dpy(), win_), 0, 0, 500, 500); }));
    xh::send_wm_delete(dpy(), win_);
    EXPECT_EQ(app.wait(), 0);
}

TEST_P(WormsX, AResizeBringsEveryWormToTheNewCentre) {
    xh::App app;
    // With length 0 no square is ever cleared, so whatever the worms draw stays visible until the
    // window itself is cleared.
    ASSERT_TRUE(start(app, {"-l", "0", "-n", "8"})) << app.err();
    xh::Input in(server().display());
    in.move_to(win_, 250, 250);
    // Pausing before the resize keeps the worms from leaving the new centre before the background
    // has been read.
    ASSERT_TRUE(in.chord("space"));
    usleep(100000);
    XResizeWindow(dpy(), win_, 300, 240);
    XSync(dpy(), False);
    // Paused, the resize clears the window and leaves the worms at (150, 120).
    ASSERT_TRUE(xh::eventually(5000, [&] {
        xh::Image img = xh::grab(dpy(), win_);
        return img.width == 300 && worm_pixels(img, img.at(0, 0)).empty();
    }));
    // Read while the window is still one plain colour; after the worms resume, pixel (0, 0) could
    // belong to a trail.
    uint32_t background = xh::grab(dpy(), win_).at(0, 0);
    in.move_to(win_, 20, 20); // the pointer was left outside the smaller window
    in.sync();
    // Resume and pause again in one burst: the worms take a step or a few.
    KeyCode space = XKeysymToKeycode(in.dpy(), XK_space);
    // Two press and release pairs: the first resumes, the second pauses. They are sent without
    // delay and flushed together, so little time passes between the two.
    for (Bool down : {True, False, True, False})
        XTestFakeKeyEvent(in.dpy(), space, down, 0);
    XFlush(in.dpy());
    xh::Image img;
    ASSERT_TRUE(xh::eventually(5000, [&] {
        img = xh::grab(dpy(), win_);
        return !worm_pixels(img, background).empty();
    }));
    // How far they get before the pause depends on the machine's load, but
    // with -l 0 their trails stay, and every trail starts at the centre.
    int near = 0;
    // Searches 10 pixels to each side of (150, 120), which is half of 300 by 240.
    for (int y = 110; y <= 130; ++y)
        for (int x = 140; x <= 160; ++x)
            if (img.at(x, y) != background) ++near;
    EXPECT_GT(near, 0) << "no square at the new centre";
    xh::send_wm_delete(dpy(), win_);
    EXPECT_EQ(app.wait(), 0);
}

TEST_P(WormsX, UsageAndAnUnopenableDisplay) {
    xh::App bad;
    xh::AppOptions o;
    // A count of 0 is below the minimum of 1, so the program prints its usage and exits with 1.
    // Finding the text at position 0 also shows that nothing was printed before it.
    o.argv = {"worms", "-n", "0"};
    o.display = server().display();
    ASSERT_TRUE(bad.start(o));
    EXPECT_EQ(bad.wait(), 1);
    EXPECT_EQ(bad.err().find("usage: "), 0u) << bad.err();
    xh::App none;
    // o.display still names the working server, so the message shows that -d wins over it. An
    // unopenable display ends with status 0, unlike a usage error.
    o.argv = {"worms", "-d", ":4093"};
    ASSERT_TRUE(none.start(o));
    EXPECT_EQ(none.wait(), 0);
    EXPECT_EQ(none.err(), "Can't open :4093\n");
}

// The depths must be the ones SetUpTestSuite starts servers for. The generator makes the names end
// in Depth8 and Depth24 instead of an index.
INSTANTIATE_TEST_SUITE_P(Depth, WormsX, ::testing::Values(8, 24),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return "Depth" + std::to_string(i.param);
                         });

} // namespace
