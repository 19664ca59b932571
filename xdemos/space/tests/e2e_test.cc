// space in a real window: its name, drawing stopped while covered, the
// centred flight, the root window, and the failures.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "launch.h"
#include "xvfb_suite.h"
#include "xwin.h"

namespace {

// Returns the user plus system time of a process, fields 14 and 15 of its stat line. The command
// name in field 2 may hold spaces or parentheses, so reading starts two characters after the last
// ')', which is field 3.
long cpu_ticks(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::istringstream in(s.substr(s.rfind(')') + 2));
    std::string field;
    long total = 0;
    for (int i = 3; i <= 15 && in >> field; ++i)
        if (i >= 14)
            total += std::atol(field.c_str());
    return total;
}

class SpaceX : public xh::XvfbSuite {
  protected:
    Display *dpy() { return xvfb->dpy(); }
    // A null display means the suite's own server; the given arguments follow the program name.
    bool start(xh::App &app, std::vector<std::string> args, const char *display = nullptr) {
        xh::AppOptions o;
        o.argv = {"space"};
        o.argv.insert(o.argv.end(), args.begin(), args.end());
        o.display = display ? display : xvfb->display();
        return app.start(o);
    }
    // The program loops for ever, so it has to be signalled before it can be waited for.
    void end(xh::App &app) {
        app.kill(SIGTERM);
        app.wait();
    }
};

// Checks that -f changes the place and width and -C only the name: with -C the window keeps its
// default 400 x 250 at (50, 50).
TEST_F(SpaceX, NamesItsWindowWithAStringProperty) {
    for (auto [flag, name] : {std::pair{"-f", "Halcyra"}, {"-C", "Color Halcyra"}}) {
        xh::App app;
        ASSERT_TRUE(start(app, {std::string(flag)}));
        Window w = xh::find_window_named(dpy(), name);
        ASSERT_NE(w, 0u) << app.err();
        xh::Property p = xh::get_property(dpy(), w, "WM_NAME");
        EXPECT_EQ(p.type, XA_STRING);
        EXPECT_EQ(p.format, 8);
        EXPECT_EQ(p.text(), name);
        xh::Geometry g = xh::root_geometry(dpy(), w);
        if (std::string(flag) == "-f") {
            EXPECT_EQ(g.width, 1024);
            EXPECT_EQ(g.x, 0);
        } else {
            EXPECT_EQ(g.width, 400);
            EXPECT_EQ(g.height, 250);
            EXPECT_EQ(g.x, 50);
            EXPECT_EQ(g.y, 50);
        }
        end(app);
    }
}

// Checks the pause in two ways, by processor time and by the pixels of the cover, then checks that
// drawing resumes.
TEST_F(SpaceX, ACoveredWindowIsNotDrawnIntoUntilUncovered) {
    xh::App app;
    ASSERT_TRUE(start(app, {}));
    Window w = xh::find_window_named(dpy(), "Halcyra");
    ASSERT_NE(w, 0u);
    XSetWindowAttributes a;
    // Override-redirect keeps a window manager from moving or framing the cover. It spans 40 to
    // 460 across and 40 to 310 down, enough to hide the program's window at 50 to 450 and 50 to
    // 300.
    a.override_redirect = True;
    a.background_pixel = 0x808080;
    Window cover =
        XCreateWindow(dpy(), DefaultRootWindow(dpy()), 40, 40, 420, 270, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(dpy(), cover);
    XSync(dpy(), False);
    // Covered, the program waits for events: it uses no processor time.
    long before = 0, after = 0;
    // The first samples may still include work from before the cover took effect, so pairs of
    // readings 300 ms apart are repeated until two agree.
    EXPECT_TRUE(xh::eventually(5000, [&] {
        before = cpu_ticks(app.pid());
        usleep(300000);
        after = cpu_ticks(app.pid());
        return after == before;
    }));
    xh::Image covered = xh::grab(dpy(), DefaultRootWindow(dpy()));
    EXPECT_EQ(xh::count_pixels(covered, 0x808080, 40, 40, 420, 270), 420 * 270);
    XUnmapWindow(dpy(), cover);
    XSync(dpy(), False);
    xh::Image first = xh::grab(dpy(), w);
    EXPECT_TRUE(xh::eventually(
        5000, [&] { return xh::rect_changed(first, xh::grab(dpy(), w), 0, 0, 400, 250); }));
    // Drawing again costs processor time, counted in whole clock ticks.
    EXPECT_TRUE(xh::eventually(5000, [&] { return cpu_ticks(app.pid()) > after; }));
    XDestroyWindow(dpy(), cover);
    end(app);
}

// With -c the objects lie on the axis, so the mean position of the lit pixels must stay near (200,
// 125), half of 400 x 250. The tolerance of 6 pixels leaves room for shapes that are not quite
// symmetrical.
TEST_F(SpaceX, CentredObjectsFlyAlongTheLineOfSight) {
    xh::App app;
    ASSERT_TRUE(start(app, {"-c"}));
    Window w = xh::find_window_named(dpy(), "Halcyra");
    ASSERT_NE(w, 0u);
    // Every object is drawn round the centre, so what is lit is balanced there.
    for (int i = 0; i < 5; ++i) {
        long n = 0, sx = 0, sy = 0;
        ASSERT_TRUE(xh::eventually(5000, [&] {
            xh::Image img = xh::grab(dpy(), w);
            // The sums restart at each attempt, and an image without lit pixels is tried again,
            // which also keeps n from being zero in the divisions below.
            n = sx = sy = 0;
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x)
                    if (img.at(x, y) != 0)
                        ++n, sx += x, sy += y;
            return n > 0;
        }));
        EXPECT_NEAR(double(sx) / n, 200, 6);
        EXPECT_NEAR(double(sy) / n, 125, 6);
        usleep(50000);
    }
    end(app);
}

// Uses a separate server because -R paints the root window, which the other tests' windows share.
// More than 32000 of the 64000 pixels must be black before changes are looked for.
TEST_F(SpaceX, DrawsOnTheRootWindowOfItsOwnServer) {
    xh::Xvfb own;
    ASSERT_TRUE(own.start({}, "320x200x24"));
    xh::App app;
    ASSERT_TRUE(start(app, {"-R"}, own.display().c_str()));
    Window root = DefaultRootWindow(own.dpy());
    // The root is cleared to black and stars come and go on it.
    xh::Image a;
    ASSERT_TRUE(xh::eventually(5000, [&] {
        a = xh::grab(own.dpy(), root);
        return xh::count_pixels(a, 0) > 320 * 200 / 2;
    }));
    EXPECT_TRUE(xh::eventually(
        5000, [&] { return xh::rect_changed(a, xh::grab(own.dpy(), root), 0, 0, 320, 200); }));
    end(app);
}

// Usage errors end with status 0 and a failed connection with 1. The options object is reused and
// its display is never set, so only the arguments can name a server.
TEST_F(SpaceX, UsageAndAServerThatCannotBeReached) {
    xh::App none;
    xh::AppOptions o;
    o.argv = {"space", "-f"};
    ASSERT_TRUE(none.start(o)); // no display argument and no DISPLAY
    EXPECT_EQ(none.wait(), 0);
    EXPECT_EQ(none.err(), "usage: space [host:screen] [-frCc]\n");
    xh::App two;
    o.argv = {"space", ":1", ":2"};
    ASSERT_TRUE(two.start(o));
    EXPECT_EQ(two.wait(), 0);
    EXPECT_EQ(two.err(), "usage: space [host:screen] [-frCc]\n");
    xh::App far;
    o.argv = {"space", ":4093"};
    ASSERT_TRUE(far.start(o));
    EXPECT_EQ(far.wait(), 1);
    EXPECT_EQ(far.err(), "Could not connect to X server.\n");
}

} // namespace
