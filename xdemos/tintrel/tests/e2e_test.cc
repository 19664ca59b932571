// tintrel in a real window on an 8-bit PseudoColor server and a 24-bit
// TrueColor one, with a colour database of our own at its fixed path.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <map>

#include "colordb.h"
#include "launch.h"
#include "layout.h"
#include "options.h"
#include "rgbgrab.h"
#include "xinput.h"
#include "xwin.h"

namespace {

using tintrel::Layout;

constexpr uint32_t kBlack = 0x000000, kWhite = 0xffffff;

// 750 distinct colours under names of four lengths that the client library
// parses to exactly the entry's triple.
std::string fixture_db() {
    std::string s = "! a comment line first, as in the system's file\n";
    char line[96];
    for (int i = 0; i < 750; ++i) {
        // Green takes the values 10, 90 and 170 for the three rounds of red, so no triple repeats
        // and the reader keeps all 750. Entry 749, for example, is 237 170 100.
        int r = i % 256, g = (i / 256) * 80 + 10, b = 100;
        // The last two forms pad each component with zero digits to three and four hex digits.
        // Entry 2 is thus named #0200a0640 and entry 3 #03000a006400, and the names are 7, 12, 10
        // and 13 characters long.
        const char *forms[] = {"#%02x%02x%02x", "rgb:%02x/%02x/%02x", "#%02x0%02x0%02x0",
                               "#%02x00%02x00%02x00"};
        char name[40];
        std::snprintf(name, sizeof name, forms[i % 4], r, g, b);
        std::snprintf(line, sizeof line, "%3d %3d %3d\t\t%s\n", r, g, b, name);
        s += line;
    }
    return s;
}

// Packs an entry as 0xRRGGBB, the form of kBlack and kWhite, to compare with what grab_rgb reads:
// 3 10 100 becomes 0x030a64.
uint32_t rgb(const tintrel::ColorEntry &e) {
    return uint32_t(e.red) << 16 | e.green << 8 | e.blue;
}

// Runs every test once per screen depth, the test parameter, which also picks the server. The
// servers live for the whole suite and are shared, so a test that changes the root window has to
// undo it. The scratch folder, the environment and the expected table are made anew for each test.
// A test starts the program, finds its window in win_ and then compares grabbed pixels with table_
// at positions computed from l64_.
class TintrelX : public ::testing::TestWithParam<int> {
  protected:
    static void SetUpTestSuite() {
        for (int depth : {8, 24}) {
            servers[depth] = new xh::Xvfb;
            ASSERT_TRUE(servers[depth]->start({}, "1024x900x" + std::to_string(depth)));
        }
    }
    static void TearDownTestSuite() {
        for (auto &s : servers)
            delete s.second;
        servers.clear();
    }
    void SetUp() override {
        char tmpl[] = "/tmp/tintrel-test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        table_ = tintrel::read_color_db(fixture_db());
        // Fewer than 750 entries would mean that the reader had refused or merged fixture lines,
        // and the indexes used in the tests would no longer match.
        ASSERT_EQ(table_.size(), 750u);
    }
    void TearDown() override { xh::run({"rm", "-rf", dir_}); }

    xh::Xvfb &server() { return *servers[GetParam()]; }
    Display *dpy() { return server().dpy(); }

    // Starts the program with `db` shown at the colour database's path
    // (or, with `db` null, an empty folder there).
    bool start(xh::App &app, std::vector<std::string> argv, const std::string *db) {
        // Each line of the mounts file pairs a path in the scratch folder with the path at which
        // the program is to see it.
        std::string mounts = dir_ + "/mounts";
        std::ofstream m(mounts);
        if (db) {
            std::ofstream(dir_ + "/rgb.txt") << *db;
            m << dir_ << "/rgb.txt /usr/X5/lib/X11/rgb.txt\n";
        } else {
            xh::run({"mkdir", "-p", dir_ + "/empty"});
            m << dir_ << "/empty /usr/X5/lib/X11\n";
        }
        // Closing flushes the lines to disk before the launcher is given the file's name; left
        // open, they could still sit in the stream's buffer.
        m.close();
        xh::AppOptions o;
        argv.insert(argv.begin(), "tintrel");
        o.argv = argv;
        o.display = server().display();
        o.mounts_file = mounts;
        // A test that needs its own environment sets env_ before it calls start.
        o.env = env_;
        return app.start(o);
    }
    bool start_with_fixture(xh::App &app, std::vector<std::string> argv) {
        static const std::string db = fixture_db();
        if (!start(app, std::move(argv), &db))
            return false;
        // Later helpers read win_, so they may be used only after this has succeeded. The search
        // is for "tintrel", the default title, so a test that changes the title calls start and
        // find_window itself.
        win_ = xh::find_window(dpy(), "tintrel");
        return win_ != 0;
    }

    // The middle of swatch i, in the window.
    tintrel::Point swatch_middle(const Layout &l, int i) {
        tintrel::Point p = swatch_at(l, i);
        // The 2 pixels added step in from the swatch's corner before half its size is added. With
        // l64_, swatch 0 has its corner at 9, 60 and is 100 by 18, so the point is 61, 71.
        return {p.x + 2 + l.cw / 2, p.y + 2 + l.ch / 2};
    }
    uint32_t swatch_colour(const Layout &l, int i) {
        tintrel::Point p = swatch_middle(l, i);
        return xh::grab_rgb(dpy(), win_).at(p.x, p.y);
    }
    // Pixels of `colour` in the band of a text line at baseline y.
    int line_pixels(const Layout &l, int y, uint32_t colour) {
        xh::Image img = xh::grab_rgb(dpy(), win_);
        // The band runs from one swatch height above the baseline to just below it, for letters
        // that descend. For the foreground line of l64_, at baseline 24, that is rows 6 to 27.
        return xh::count_pixels(img, colour, l.m, y - l.ch, 740 - l.m, l.ch + 4);
    }
    // The rightmost column holding `colour` in that band.
    int line_right_end(const Layout &l, int y, uint32_t colour) {
        xh::Image img = xh::grab_rgb(dpy(), win_);
        // Stays -1 if the colour is nowhere in the band, which no expected text end can match.
        int right = -1;
        for (int j = y - l.ch; j < y + 4; ++j)
            for (int i = l.m; i < 745; ++i)
                if (img.at(i, j) == colour)
                    right = std::max(right, i);
        return right;
    }
    // The program draws in its own time, so a check that follows a start or an input event has to
    // be retried rather than made once.
    bool waits(const std::function<bool()> &f) { return xh::eventually(5000, f); }

    static inline std::map<int, xh::Xvfb *> servers;
    // The viewable swatches of the window, once there are `want`.
    int swatch_count(Window w, int want) {
        int n = 0;
        waits([&] {
            // Counting starts over on each try, or a half-mapped page would be added to the next
            // count. On a timeout the last count is returned, so the caller's failure message
            // shows it.
            n = 0;
            for (const xh::WindowNode &c : xh::descendants(dpy(), w))
                if (c.depth == 1 && c.geo.viewable && c.geo.width > 16)
                    ++n;
            return n == want;
        });
        return n;
    }

    std::string dir_;
    std::vector<std::string> env_;
    std::vector<tintrel::ColorEntry> table_;
    Window win_ = 0;
    // Matches a window opened without -geometry or -show, which is 750 by 750 with 64 swatches. A
    // test that passes another -show value cannot use these positions.
    const Layout l64_ = tintrel::make_layout(750, 750, 64);
};

TEST_P(TintrelX, ShowsAnEvenCountOfSwatchesUpTo128) {
    // 7 is odd and goes up to 8, while 300 is held at the limit of 128.
    for (auto [show, want] : {std::pair{"7", 8}, {"300", 128}}) {
        xh::App app;
        ASSERT_TRUE(start_with_fixture(app, {"-show", show})) << app.err();
        int n = 0;
        waits([&] {
            n = 0;
            for (const xh::WindowNode &c : xh::descendants(dpy(), win_))
                if (c.depth == 1 && c.geo.viewable && c.geo.width > 16)
                    ++n;
            return n == want;
        });
        EXPECT_EQ(n, want) << "-show " << show;
        // The program of this round has to be gone before the next starts, since both windows are
        // looked up under the same name.
        app.kill(SIGTERM);
        app.wait();
    }
}

TEST_P(TintrelX, OpensAtItsGeometryWithTheTwoLinesAndTheFirstPage) {
    xh::App app;
    ASSERT_TRUE(start_with_fixture(app, {})) << app.err();
    xh::Geometry g = xh::root_geometry(dpy(), win_);
    EXPECT_EQ(g.x, 102);
    EXPECT_EQ(g.y, 102);
    EXPECT_EQ(g.width, 750);
    EXPECT_EQ(g.height, 750);
    EXPECT_EQ(xh::wm_name(dpy(), win_), "tintrel");
    // Swatch 63 is the last of the page, so its colour is awaited as the sign that the page is
    // drawn. The checks after it read the screen once, without retrying.
    EXPECT_TRUE(waits([&] { return swatch_colour(l64_, 63) == rgb(table_[63]); }));
    EXPECT_EQ(swatch_colour(l64_, 0), rgb(table_[0]));
    EXPECT_GT(line_pixels(l64_, foreground_line_at(l64_).y, kBlack), 50);
    EXPECT_GT(line_pixels(l64_, background_line_at(l64_).y, kBlack), 50);
    XFontStruct *f = XLoadQueryFont(dpy(), l64_.font);
    ASSERT_NE(f, nullptr);
    // The lines read "Foreground: black" and "Background: white".
    EXPECT_NEAR(line_right_end(l64_, foreground_line_at(l64_).y, kBlack),
                l64_.m + XTextWidth(f, "Foreground: black", 17), 3);
    XFreeFont(dpy(), f);
    EXPECT_EQ(app.err().find("Couldn't get"), std::string::npos) << app.err();
}

// Scrolling back 64 from entry 0 wraps to 750 - 64 = 686, and the 64th swatch is then 686 + 63 =
// 749. The first right click returns to 750, which wraps to 0, and the second reaches 64.
TEST_P(TintrelX, TheLeftArrowFromTheStartShowsEntry686First) {
    xh::App app;
    ASSERT_TRUE(start_with_fixture(app, {"-scroll", "64"})) << app.err();
    ASSERT_TRUE(waits([&] { return swatch_colour(l64_, 0) == rgb(table_[0]); }));
    xh::Input in(server().display());
    tintrel::Point left = left_arrow_at(l64_), right = right_arrow_at(l64_);
    in.click_at(win_, left.x + 8, left.y + 8);
    EXPECT_TRUE(waits([&] { return swatch_colour(l64_, 0) == rgb(table_[686]); }));
    EXPECT_TRUE(waits([&] { return swatch_colour(l64_, 63) == rgb(table_[749]); }));
    in.click_at(win_, right.x + 8, right.y + 8);
    in.click_at(win_, right.x + 8, right.y + 8);
    EXPECT_TRUE(waits([&] { return swatch_colour(l64_, 0) == rgb(table_[64]); }));
}

// Follows both text lines through the three buttons: button 1 changes the text colour, button 3
// the background, and button 2 restores both defaults. Each line must also spell out the name of
// its new colour, which is checked by where its text ends.
TEST_P(TintrelX, ButtonsOneThreeAndTwoSetTextBackgroundAndDefaults) {
    xh::App app;
    ASSERT_TRUE(start_with_fixture(app, {})) << app.err();
    ASSERT_TRUE(waits([&] { return swatch_colour(l64_, 63) == rgb(table_[63]); }));
    xh::Input in(server().display());
    const int fy = foreground_line_at(l64_).y, by = background_line_at(l64_).y;
    XFontStruct *f = XLoadQueryFont(dpy(), l64_.font);
    ASSERT_NE(f, nullptr);
    auto text_end = [&](const std::string &s) {
        return l64_.m + XTextWidth(f, s.c_str(), int(s.size()));
    };

    tintrel::Point s3 = swatch_middle(l64_, 3), s10 = swatch_middle(l64_, 10);
    // The point 745, 3 lies right of the text band and above the swatches, so it shows bare
    // background. This grab is the pixel value rather than the colour, taken before any click for
    // the depth 8 comparison below.
    const uint32_t background_value = xh::grab(dpy(), win_).at(745, 3);
    in.click_at(win_, s3.x, s3.y, 1);
    const uint32_t c3 = rgb(table_[3]), c10 = rgb(table_[10]);
    EXPECT_TRUE(waits([&] { return line_pixels(l64_, fy, c3) > 50; })) << "text in colour 3";
    EXPECT_GT(line_pixels(l64_, by, c3), 50) << "the background line is text too";
    EXPECT_NEAR(line_right_end(l64_, fy, c3), text_end("Foreground: " + table_[3].name), 3);
    // Button 1 must leave the background alone.
    EXPECT_EQ(xh::grab_rgb(dpy(), win_).at(745, 3), kWhite);

    in.click_at(win_, s10.x, s10.y, 3);
    EXPECT_TRUE(waits([&] { return xh::grab_rgb(dpy(), win_).at(745, 3) == c10; }));
    // At depth 8 the background is a writable cell: its value stays, its colour changes.
    if (GetParam() == 8) {
        EXPECT_EQ(xh::grab(dpy(), win_).at(745, 3), background_value);
    }
    // The background line names the new background but is still drawn in the text colour, c3, so
    // that is the colour to search for.
    EXPECT_NEAR(line_right_end(l64_, by, c3), text_end("Background: " + table_[10].name), 3);

    // The click lands on swatch 10, yet the result must be black on white: button 2 ignores which
    // swatch is under the pointer.
    in.click_at(win_, s10.x, s10.y, 2);
    EXPECT_TRUE(waits([&] { return xh::grab_rgb(dpy(), win_).at(745, 3) == kWhite; }));
    EXPECT_TRUE(waits([&] { return line_pixels(l64_, fy, kBlack) > 50; }));
    // No pixel of the old text colour may remain, so the lines have to be redrawn completely.
    EXPECT_EQ(line_pixels(l64_, fy, c3), 0);
    EXPECT_NEAR(line_right_end(l64_, by, kBlack), text_end("Background: white"), 3);
    XFreeFont(dpy(), f);
}

TEST_P(TintrelX, DraggingWithButtonOneRecoloursTheTextSwatchBySwatch) {
    xh::App app;
    ASSERT_TRUE(start_with_fixture(app, {})) << app.err();
    ASSERT_TRUE(waits([&] { return swatch_colour(l64_, 63) == rgb(table_[63]); }));
    xh::Input in(server().display());
    const int fy = foreground_line_at(l64_).y;
    // From the margin beside the first swatch down the column, then from
    // a swatch across to the other column.
    tintrel::Point s0 = swatch_middle(l64_, 0);
    // The button goes down at x = 2, left of the swatches that begin at x = 9. The recolouring
    // therefore has to come from entering a swatch with the button held, not from a press inside
    // one.
    in.move_to(win_, 2, s0.y);
    in.press(1);
    for (int i : {0, 1, 2}) {
        tintrel::Point p = swatch_middle(l64_, i);
        in.move_to(win_, p.x, p.y);
        EXPECT_TRUE(waits([&] { return line_pixels(l64_, fy, rgb(table_[i])) > 50; }))
            << "swatch " << i;
    }
    in.release(1);
    // With 32 swatches to a column, 5 is in the left column and 40 in the right.
    tintrel::Point s5 = swatch_middle(l64_, 5), s40 = swatch_middle(l64_, 40);
    in.move_to(win_, s5.x, s5.y);
    in.press(1);
    EXPECT_TRUE(waits([&] { return line_pixels(l64_, fy, rgb(table_[5])) > 50; }));
    in.move_to(win_, s40.x, s40.y);
    EXPECT_TRUE(waits([&] { return line_pixels(l64_, fy, rgb(table_[40])) > 50; }));
    in.release(1);
}

TEST_P(TintrelX, RSwapsTheTwoColoursAndQQuits) {
    xh::App app;
    ASSERT_TRUE(start_with_fixture(app, {})) << app.err();
    ASSERT_TRUE(waits([&] { return swatch_colour(l64_, 63) == rgb(table_[63]); }));
    xh::Input in(server().display());
    tintrel::Point s3 = swatch_middle(l64_, 3), s10 = swatch_middle(l64_, 10);
    in.click_at(win_, s3.x, s3.y, 1);
    in.click_at(win_, s10.x, s10.y, 3);
    const uint32_t c3 = rgb(table_[3]), c10 = rgb(table_[10]);
    ASSERT_TRUE(waits([&] { return xh::grab_rgb(dpy(), win_).at(745, 3) == c10; }));
    // Takes the pointer off the swatches but keeps it inside the window before the keys are sent.
    in.move_to(win_, 745, 3);
    ASSERT_TRUE(in.chord("r"));
    // Before the key the text is c3 on c10; after it the background must be c3 and the text c10.
    EXPECT_TRUE(waits([&] { return xh::grab_rgb(dpy(), win_).at(745, 3) == c3; }));
    EXPECT_TRUE(waits([&] { return line_pixels(l64_, foreground_line_at(l64_).y, c10) > 50; }));
    ASSERT_TRUE(in.chord("q"));
    EXPECT_EQ(app.wait(), 0) << app.err();
}

TEST_P(TintrelX, HelpAndExtraArgumentsPrintTheOptionsWithStatusZero) {
    // The help text shows the program's path as the default of -name, so the expected copy is
    // built with the full path.
    const std::string help = tintrel::help_text(std::string(SUITE_BIN_DIR) + "/tintrel");
    for (std::vector<std::string> args :
         {std::vector<std::string>{"-help"}, {"stray"}, {"-show"}}) {
        xh::App app;
        static const std::string db = fixture_db();
        ASSERT_TRUE(start(app, args, &db));
        EXPECT_EQ(app.wait(), 0) << args[0];
        EXPECT_EQ(app.err(), help) << args[0];
    }
    xh::App app;
    static const std::string db = fixture_db();
    // Unlike the other valueless options, -name is an error: its own message and status 1 instead
    // of the help text.
    ASSERT_TRUE(start(app, {"-name"}, &db));
    EXPECT_EQ(app.wait(), 1);
    EXPECT_EQ(app.err(), std::string(SUITE_BIN_DIR) + "/tintrel: -name requires name argument\n");
}

TEST_P(TintrelX, AMissingOrEmptyDatabaseEndsWithItsMessage) {
    xh::App none;
    // A null database puts an empty folder at the path, so the file cannot be opened. The second
    // case opens a file that yields no entries and must give a different message.
    ASSERT_TRUE(start(none, {}, nullptr));
    EXPECT_EQ(none.wait(), 1);
    EXPECT_EQ(none.err(), "Cannot open /usr/X5/lib/X11/rgb.txt\n");
    xh::App empty;
    const std::string nothing = "! only a comment\n";
    ASSERT_TRUE(start(empty, {}, &nothing));
    EXPECT_EQ(empty.wait(), 1);
    EXPECT_EQ(empty.err(), "No colors in /usr/X5/lib/X11/rgb.txt\n");
}

TEST_P(TintrelX, ResourcesComeFromTheServerElseFromXdefaultsUnderTheCommandLine) {
    const std::string home = dir_ + "/home";
    xh::run({"mkdir", "-p", home});
    std::ofstream(home + "/.Xdefaults")
        << "tintrel.show: 8\nTintrel.Title: fromfile\nother.show: 2\n";
    // Xlib looks for .Xdefaults in the home folder, so HOME points to the scratch one to keep the
    // tester's own settings out.
    env_ = {"HOME=" + home};
    static const std::string db = fixture_db();
    struct Row {
        const char *server; // RESOURCE_MANAGER, or null for none
        std::vector<std::string> args;
        const char *cls;
        // Each row gives the text by which the window is found and its swatch count. In the fourth
        // row the server's property replaces the file altogether, so the title falls back to
        // "tintrel" instead of "fromfile". The last row matches by class, and its -title beats the
        // resources.
        int swatches;
    } rows[] = {
        {nullptr, {}, "fromfile", 8},
        {nullptr, {"-show", "12"}, "fromfile", 12},
        {nullptr, {"-name", "other"}, "fromfile", 2}, // the class line still matches
        {"tintrel.show: 4\n", {}, "tintrel", 4},
        {"Tintrel.Show: 6\n", {"-title", "cl"}, "cl", 6},
    };
    Window root = DefaultRootWindow(dpy());
    for (const Row &r : rows) {
        if (r.server)
            xh::set_string_property(dpy(), root, "RESOURCE_MANAGER", r.server);
        else
            xh::delete_property(dpy(), root, "RESOURCE_MANAGER");
        // Waits until the server has handled the property change, so that the program, on its own
        // connection, cannot read the old value.
        XSync(dpy(), False);
        xh::App app;
        ASSERT_TRUE(start(app, r.args, &db));
        Window w = xh::find_window(dpy(), r.cls);
        ASSERT_NE(w, 0u) << r.cls << " " << app.err();
        EXPECT_EQ(swatch_count(w, r.swatches), r.swatches) << r.cls;
        app.kill(SIGTERM);
        app.wait();
    }
    // The server is shared with the other tests, whose programs would otherwise pick up the last
    // row's resources.
    xh::delete_property(dpy(), root, "RESOURCE_MANAGER");
}

// Each value here must also be in the list of depths that SetUpTestSuite starts, because server()
// looks it up in the map.
INSTANTIATE_TEST_SUITE_P(Depth, TintrelX, ::testing::Values(8, 24),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return "Depth" + std::to_string(i.param);
                         });

} // namespace
