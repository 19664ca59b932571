// The built clock on its own Xvfb, its time set with faketime, looked at
// from outside.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <X11/Xutil.h>

#include <fstream>
#include <set>

#include "geometry.h"
#include "launch.h"
#include "rgbgrab.h"
#include "xinput.h"
#include "xmotif.h"
#include "xwin.h"

#include <X11/Xatom.h>

namespace {

// One clock process on its own X server, with a throwaway home and, on request, twm. start() has
// to succeed before the other methods mean anything, since the display, the paths and the process
// all come from it. A test that fails half way still gets its temporary files removed by the
// destructor.
class ClockRun {
  public:
    // `clockrc` null: no file. `when`: a faketime start that moves on, or
    // empty for the real time.
    bool start(const char* clockrc, const std::string& when, const std::vector<std::string>& args = {},
               const std::string& screen = "640x480x24", bool with_wm = false) {
        if (!server.start({}, screen)) return false;
        // mkdtemp overwrites the X's in place, so the template has to be a writable array; it
        // names a real directory only when with_wm is set.
        char tmpl0[] = "/tmp/clock-wm.XXXXXX";
        if (with_wm && !mkdtemp(tmpl0)) return false;
        wmdir = with_wm ? tmpl0 : "";
        if (with_wm) {
            // twm would otherwise wait, with the server grabbed, for a click to place the frame.
            std::string rc = std::string(tmpl0) + ".twmrc";
            // The stream is a temporary that closes at the end of the statement, so the file is
            // complete before twm is spawned to read it.
            std::ofstream(rc) << "RandomPlacement\nUsePPosition \"on\"\n";
            twmrc = rc;
            if (!wm.spawn({"twm", "-display", server.display(), "-f", rc}, {}, false, "/dev/null")) return false;
        }
        char tmpl[] = "/tmp/clock-home.XXXXXX";
        if (!mkdtemp(tmpl)) return false;
        home = tmpl;
        // Null leaves the home without the file, which is different from an empty string: that
        // would create an empty one.
        if (clockrc) std::ofstream(home + "/.clockrc") << clockrc;
        // The clock reads the password entry's home: show ours there.
        mounts = home + ".mounts";
        // One line, the temporary home first and the password entry's directory second. The file
        // lies beside the home, not in it, so the destructor has to remove it by its own name.
        std::ofstream(mounts) << home << " " << getpwuid(getuid())->pw_dir << "\n";
        xh::AppOptions o;
        o.argv = {"clock"};
        o.argv.insert(o.argv.end(), args.begin(), args.end());
        o.display = server.display();
        o.mounts_file = mounts;
        // libfaketime alone: the faketime wrapper's named semaphores stay
        // behind in /dev/shm when the clock is killed, and clash with a
        // later run of the same pid. Monotonic time stays real: faked, it
        // upsets futex waits (aborts).
        o.env = {"ASAN_OPTIONS=verify_asan_link_order=0", "FAKETIME_DONT_FAKE_MONOTONIC=1"};
        // The "@" makes libfaketime start at that moment and run on from there; a time without it
        // would stand still, and no second or minute would ever pass.
        if (!when.empty())
            o.env.insert(o.env.end(), {"LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                                       "FAKETIME=@" + when});
        return app.start(o);
    }
    // An empty path means start() stopped before making that directory. The body runs before the
    // members are destroyed, so the files go first.
    ~ClockRun() {
        if (!home.empty()) xh::run({"rm", "-rf", home, mounts});
        if (!wmdir.empty()) xh::run({"rm", "-rf", wmdir, twmrc});
    }
    Display* dpy() { return server.dpy(); }
    // The clock's frame; without one, what the clock said.
    Window frame() {
        Window w = xh::find_window(dpy(), "XView", 20000);  // slow starts under a loaded -j8
        // ADD_FAILURE doesn't end the test: the caller gets 0 and has to assert on it where it
        // can't go on.
        if (!w) ADD_FAILURE() << "no frame; the clock said: " << app.err();
        return w;
    }
    // The deepest descendant of the frame: the canvas.
    Window canvas(Window frame) {
        // With no viewable descendant the frame itself is returned. The strict comparison keeps
        // the first window found at the greatest depth.
        Window best = frame;
        int depth = 0;
        for (const xh::WindowNode& n : xh::descendants(dpy(), frame))
            if (n.depth > depth && n.geo.viewable) best = n.id, depth = n.depth;
        return best;
    }
    std::string clockrc() { return xh::slurp(home + "/.clockrc"); }

    // Members are destroyed in reverse order, so the clock goes first, then twm, and the server
    // they are both connected to goes last.
    xh::Xvfb server;
    xh::Child wm;
    xh::App app;
    std::string home, mounts, wmdir, twmrc;
};

// A d x e reference cell drawn with plain Xlib from the segment table.
std::vector<bool> reference_cell(Display* dpy, int digit, const DigitGeometry& g) {
    // One bit per pixel is enough for ink or no ink, and drawing on the clock's own server means
    // that server decides which edge pixels a polygon covers.
    Pixmap pm = XCreatePixmap(dpy, DefaultRootWindow(dpy), g.d, g.e, 1);
    GC gc = XCreateGC(dpy, pm, 0, nullptr);
    XSetForeground(dpy, gc, 0);
    // A new pixmap's contents are undefined, so it has to be cleared before the polygons are
    // drawn.
    XFillRectangle(dpy, pm, gc, 0, 0, g.d, g.e);
    XSetForeground(dpy, gc, 1);
    for (const auto& poly : digit_shapes(digit, g.scale)) {
        std::vector<XPoint> pts;
        for (Pt p : poly) pts.push_back({static_cast<short>(p.x), static_cast<short>(p.y)});
        XFillPolygon(dpy, pm, gc, pts.data(), static_cast<int>(pts.size()), Complex, CoordModeOrigin);
    }
    XImage* im = XGetImage(dpy, pm, 0, 0, g.d, g.e, 1, XYPixmap);
    // Row by row: pixel (x, y) is at y * d + x, which is how expect_cells looks it up. With d =
    // 18, (3, 2) is entry 39.
    std::vector<bool> bits;
    for (int y = 0; y < g.e; ++y)
        for (int x = 0; x < g.d; ++x) bits.push_back(XGetPixel(im, x, y) != 0);
    XDestroyImage(im);
    XFreeGC(dpy, gc);
    XFreePixmap(dpy, pm);
    return bits;
}

// Every digit cell of the canvas equals its reference, in black on the
// canvas's background.
void expect_cells(Display* dpy, const xh::Image& img, const DigitGeometry& g, int hour, int minute) {
    // The cells are centred vertically: for a height of 70 and e = 24 they start at row 23.
    int top = (img.height - g.e) / 2;
    // The corner pixel stands for the background, so nothing may be drawn at (0, 0).
    uint32_t bg = img.at(0, 0);
    std::array<int, 5> cells = time_cells(hour, minute);
    // Only the hour, colon and minute cells are compared; the sixth position, g.x[5], is the
    // seconds column, which the tests look at separately.
    for (int i = 0; i < 5; ++i) {
        std::vector<bool> ref = reference_cell(dpy, cells[i], g);
        int wrong = 0;
        for (int y = 0; y < g.e; ++y)
            for (int x = 0; x < g.d; ++x) {
                int cx = g.x[i] + x, cy = top + y;
                // Cells may hang over the sides of a narrow canvas: at 100 x 35 the first one
                // starts at x = -10. Rows aren't checked, so the canvas must be at least g.e high.
                if (cx < 0 || cx >= img.width) continue;
                wrong += img.at(cx, cy) != (ref[y * g.d + x] ? 0u : bg);
            }
        EXPECT_EQ(wrong, 0) << "cell " << i << " digit " << cells[i];
    }
}

// True when a pixel in the half-open box [x0, x1) x [y0, y1) differs from the corner pixel. The
// box is clipped on the right and at the bottom only, so x0 and y0 must not be negative.
bool column_has_ink(const xh::Image& img, int x0, int x1, int y0, int y1) {
    for (int y = y0; y < y1 && y < img.height; ++y)
        for (int x = x0; x < x1 && x < img.width; ++x)
            if (img.at(x, y) != img.at(0, 0)) return true;
    return false;
}

}  // namespace

// The parameter is the server's screen string, width x height x depth.
class ClockDigital : public ::testing::TestWithParam<std::string> {};

// ".clockrc" 0 1 1: a digital clock with seconds and the date, 145 x 70.
TEST_P(ClockDigital, CellsSecondsAndDateLabel) {
    ClockRun c;
    ASSERT_TRUE(c.start("0 1 1", "2026-03-07 13:45:10", {}, GetParam()));
    Window frame = c.frame();
    ASSERT_TRUE(frame);
    // The date is shown as the window's title, which may be set some time after the frame appears,
    // hence the polling.
    EXPECT_TRUE(xh::eventually(5000, [&] { return xh::wm_name(c.dpy(), frame) == "Mar 7"; }))
        << xh::wm_name(c.dpy(), frame);
    Window cv = c.canvas(frame);
    xh::Geometry geo = xh::root_geometry(c.dpy(), cv);
    EXPECT_EQ(geo.width, 145);
    EXPECT_EQ(geo.height, 70);
    // Here g.x[0] is 12 and the pitch is 18 + 2, so the seconds column starts at 12 + 5 * 20 =
    // 112.
    DigitGeometry g = digit_layout(145, 70, true);
    xh::Image img;
    ASSERT_TRUE(xh::eventually(5000, [&] {
        img = xh::grab_rgb(c.dpy(), cv);
        return img.width == 145 && column_has_ink(img, g.x[5], 145, 0, 70);
    })) << "the seconds column is drawn";
    // The faked time keeps running, but from 13:45:10 there are 50 seconds before these cells
    // change. The seconds themselves are only checked for ink, not for a value.
    expect_cells(c.dpy(), img, g, 13, 45);
    // top is 23, so the seconds are looked for in rows 23 to 36 and the "pm" from row 37 down.
    int top = (70 - g.e) / 2;
    EXPECT_FALSE(column_has_ink(img, 0, g.x[0], 0, 70)) << "left of the digits is empty";
    EXPECT_FALSE(column_has_ink(img, g.x[5], 145, 0, top)) << "nothing above the seconds";
    EXPECT_TRUE(column_has_ink(img, g.x[5], 145, top, top + 14)) << "the seconds";
    EXPECT_TRUE(column_has_ink(img, g.x[5], 145, top + 14, 70)) << "pm";
}

INSTANTIATE_TEST_SUITE_P(Depths, ClockDigital, ::testing::Values("640x480x24", "640x480x8"));

// With seconds off nothing changes inside the minute; at its end the
// face is drawn anew.
TEST(ClockTimer, MinuteBoundaryRedraws) {
    ClockRun c;
    // Three seconds before the minute ends: the first grab has to catch 12:05, and the turn to
    // 12:06 follows soon after.
    ASSERT_TRUE(c.start("0 0 0", "2026-03-07 00:05:57"));
    Window frame = c.frame();
    Window cv = c.canvas(frame);
    DigitGeometry g = digit_layout(145, 70, true);
    xh::Image img;
    // Waits for ink in the last minute digit, columns 92 to 109, because the window can be there
    // before its face is drawn.
    ASSERT_TRUE(xh::eventually(5000, [&] {
        img = xh::grab_rgb(c.dpy(), cv);
        return column_has_ink(img, g.x[4], g.x[4] + g.d, 0, 70);
    }));
    expect_cells(c.dpy(), img, g, 0, 5);
    EXPECT_FALSE(column_has_ink(img, g.x[5], 145, 0, 70)) << "no seconds";
    ASSERT_TRUE(xh::eventually(8000, [&] {
        xh::Image now = xh::grab_rgb(c.dpy(), cv);
        // The whole picture is compared, so any change before the minute's end would also stop the
        // wait, and the check for 12:06 below would then fail.
        if (now.pixels == img.pixels) return false;
        img = now;
        return true;
    })) << "the minute turns";
    expect_cells(c.dpy(), img, g, 0, 6);
}

TEST(ClockAnalog, HandsPointWhereTheTableSays) {
    ClockRun c;
    // Without a file the defaults apply: analog face, no seconds, no date.
    ASSERT_TRUE(c.start(nullptr, "2026-03-07 03:00:05"));
    Window frame = c.frame();
    Window cv = c.canvas(frame);
    EXPECT_EQ(xh::root_geometry(c.dpy(), cv).width, 150);
    EXPECT_EQ(xh::root_geometry(c.dpy(), cv).height, 150);
    xh::Image img;
    Hands h = hands_for(150, 3, 0);
    ASSERT_TRUE(xh::eventually(5000, [&] {
        img = xh::grab_rgb(c.dpy(), cv);
        return img.width == 150 && img.at(h.minute[0].x, h.minute[0].y) == 0;
    })) << "the minute hand's tip";
    EXPECT_EQ(img.at(h.hour[0].x, h.hour[0].y), 0u) << "the hour hand's tip, to the right";
    // Three pixels past the tip must not be black, so a hand that is too long is caught as well.
    EXPECT_NE(img.at(h.hour[0].x + 3, h.hour[0].y), 0u);
    EXPECT_NE(img.at(75, 75 + 30), 0u) << "nothing points down";
    // A position is the corner of a dot's box, 3 pixels left of and above its centre, so adding 2
    // to each coordinate lands inside the dot.
    for (Pt p : dot_positions(75)) EXPECT_EQ(img.at(p.x + 2, p.y + 2), 0u) << "a dot at " << p.x << "," << p.y;
    EXPECT_TRUE(xh::wm_name(c.dpy(), frame).empty());
    EXPECT_EQ(c.clockrc(), "") << "nothing written at start-up";
}

// Undoes the XOR of a second hand (at `second`) in a grab of the canvas.
xh::Image without_second_hand(Display* dpy, const xh::Image& img, int second, uint32_t flip) {
    // The line is drawn by the server into a one-bit mask, which gives the pixels its own line
    // drawing picks rather than a guess at them.
    Pixmap pm = XCreatePixmap(dpy, DefaultRootWindow(dpy), img.width, img.height, 1);
    GC gc = XCreateGC(dpy, pm, 0, nullptr);
    XSetForeground(dpy, gc, 0);
    XFillRectangle(dpy, pm, gc, 0, 0, img.width, img.height);
    XSetForeground(dpy, gc, 1);
    // The face size is fixed at 150 with no offsets, so the grab has to be of a 150 x 150 canvas.
    Line l = second_hand(150, img.width, img.height, 0, 0, second);
    XDrawLine(dpy, pm, gc, l.x0, l.y0, l.x1, l.y1);
    XImage* bits = XGetImage(dpy, pm, 0, 0, img.width, img.height, 1, XYPixmap);
    // Works on a copy and flips only the pixels under the line; doing the same XOR a second time
    // would bring the hand back.
    xh::Image out = img;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (XGetPixel(bits, x, y)) out.pixels[y * img.width + x] ^= flip;
    XDestroyImage(bits);
    XFreeGC(dpy, gc);
    XFreePixmap(dpy, pm);
    return out;
}

// The second shown in either grab isn't known, so all 60 hands are undone in turn from both. If
// two different seconds lead to the same bare face, the clock took its old hand away without
// leaving a trace.
TEST(ClockAnalog, ErasingTheSecondHandRestoresTheFace) {
    ClockRun c;
    ASSERT_TRUE(c.start("1 1 0", "2026-03-07 10:10:05"));
    Window frame = c.frame();
    Window cv = c.canvas(frame);
    xh::Image first, second;
    Hands h = hands_for(150, 10, 10);
    // At :10 the second hand has the same angle as the minute hand and can turn its tip to the
    // background colour; the poll then simply waits for a later second.
    ASSERT_TRUE(xh::eventually(5000, [&] {
        first = xh::grab_rgb(c.dpy(), cv);
        return first.width == 150 && first.at(h.minute[0].x, h.minute[0].y) == 0;
    }));
    ASSERT_TRUE(xh::eventually(5000, [&] {
        second = xh::grab_rgb(c.dpy(), cv);
        return second.pixels != first.pixels;
    })) << "the second hand moves";
    // Black is 0, so the XOR value equals the background: 0 ^ bg gives bg over a hand, and bg ^ bg
    // gives 0 elsewhere.
    uint32_t flip = first.at(0, 0);  // black ^ background
    std::vector<xh::Image> bare;
    for (int s = 0; s < 60; ++s) bare.push_back(without_second_hand(c.dpy(), first, s, flip));
    bool same = false;
    for (int s = 0; s < 60 && !same; ++s) {
        xh::Image b = without_second_hand(c.dpy(), second, s, flip);
        for (int t = 0; t < 60 && !same; ++t) same = t != s && bare[t].pixels == b.pixels;
    }
    EXPECT_TRUE(same) << "both grabs are one face with a second hand at two seconds";
}

// The top-level windows, or only the viewable ones.
std::set<Window> top_levels(Display* dpy, bool viewable = false) {
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    // Lists the direct children of the root. The array is allocated by Xlib and is null when there
    // are none.
    XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &kids, &n);
    std::set<Window> s;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (!viewable || (XGetWindowAttributes(dpy, kids[i], &a) && a.map_state == IsViewable)) s.insert(kids[i]);
    }
    if (kids) XFree(kids);
    return s;
}

// Finds the popup that appeared over the root after the menu button.
Window new_popup(Display* dpy, const std::set<Window>& before, int timeout_ms = 5000) {
    Window found = 0;
    xh::eventually(timeout_ms, [&] {
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &kids, &n);
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            // Override-redirect tells a popup menu from an ordinary window. XQueryTree lists
            // children from bottom to top, so if several match, the topmost is kept; 0 means none
            // came in time.
            if (!before.count(kids[i]) && XGetWindowAttributes(dpy, kids[i], &a) && a.map_state == IsViewable &&
                a.override_redirect)
                found = kids[i];
        }
        if (kids) XFree(kids);
        return found != 0;
    });
    return found;
}


// Hidden windows count too, so a second properties window that was made but isn't mapped would
// still be noticed.
int count_named(Display* dpy, const std::string& name) {
    int n = 0;
    for (Window w : top_levels(dpy)) n += xh::wm_name(dpy, w) == name;
    return n;
}

// The bottom row of the properties panel, left to right: Apply, Reset, Defaults.
std::vector<Window> buttons(Display* dpy, Window props) {
    std::vector<xh::WindowNode> nodes = xh::descendants(dpy, props);
    // The lowest row is found by the largest y, and its members by having exactly that y, so the
    // three buttons must be aligned at the top.
    int bottom = 0;
    for (auto& n : nodes)
        if (n.depth > 1 && n.geo.viewable) bottom = std::max(bottom, n.geo.y);
    std::vector<xh::WindowNode> row;
    for (auto& n : nodes)
        if (n.depth > 1 && n.geo.viewable && n.geo.y == bottom) row.push_back(n);
    // The tree gives windows in stacking order, so they are sorted by x; callers rely on index 0
    // being Apply and index 2 Defaults.
    std::sort(row.begin(), row.end(), [](auto& a, auto& b) { return a.geo.x < b.geo.x; });
    std::vector<Window> out;
    for (auto& n : row) out.push_back(n.id);
    return out;
}

// A menu left posted after its item ran (XTest's release) is taken down.
void dismiss_menu(ClockRun& c, xh::Input& in) {
    // The empty set makes any visible popup count. Escape is sent only when the menu hasn't gone
    // by itself within half a second.
    if (!xh::eventually(500, [&] { return new_popup(c.dpy(), {}, 0) == 0; })) in.chord("Escape");
    xh::eventually(3000, [&] { return new_popup(c.dpy(), {}, 0) == 0; });
}

// Button 3 down on the canvas, up over "Properties".
Window open_props(ClockRun& c, xh::Input& in, Window cv) {
    dismiss_menu(c, in);
    // Taken after the old menu is gone and with viewable windows only, so a menu window that
    // exists but is hidden counts as new once it is mapped again.
    std::set<Window> before = top_levels(c.dpy(), true);
    in.move_to(cv, 40, 40);
    in.press(3);
    Window menu = new_popup(c.dpy(), before);
    if (menu) {
        xh::Geometry mg = xh::root_geometry(c.dpy(), menu);
        // Twelve pixels above the menu's lower edge, which is meant to be on its last item.
        in.move_to(menu, mg.width / 2, mg.height - 12);
    }
    // Released even when no menu was found, or the button would stay down for whatever the test
    // does next.
    in.release(3);
    Window props = menu ? xh::find_window_named(c.dpy(), "Clock Properties") : 0;
    dismiss_menu(c, in);
    return props;
}

TEST(ClockProperties, MenuOpensOneWindowAndDefaultsWrites) {
    ClockRun c;
    // Away from the properties window at (0, 0).
    ASSERT_TRUE(c.start("0 1 1", "2026-03-07 09:15:10", {"-geometry", "150x70+300+200"}));
    Window frame = c.frame();
    Window cv = c.canvas(frame);
    xh::Input in(c.server.display());
    ASSERT_EQ(xh::root_geometry(c.dpy(), cv).width, 150);
    ASSERT_EQ(xh::root_geometry(c.dpy(), cv).x, 300);
    DigitGeometry g = digit_layout(150, 70, true);
    ASSERT_TRUE(xh::eventually(5000, [&] {
        return column_has_ink(xh::grab_rgb(c.dpy(), cv), g.x[5], 150, 0, 70);
    })) << "the clock runs";
    Window props = open_props(c, in, cv);
    ASSERT_TRUE(props) << "the Properties item opens the window";
    ASSERT_TRUE(xh::wait_mapped(c.dpy(), props));
    // Each of these must find the window again; the count below then shows that no further one was
    // made.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(open_props(c, in, cv));
    EXPECT_EQ(count_named(c.dpy(), "Clock Properties"), 1) << "one window however often it opens";
    std::vector<Window> row = buttons(c.dpy(), props);
    ASSERT_EQ(row.size(), 3u);
    // Apply with nothing changed: the window stays up and the file is written.
    in.click_at(row[0], 5, 5);
    EXPECT_TRUE(xh::eventually(3000, [&] { return c.clockrc() == "0 1 1\n"; })) << c.clockrc();
    EXPECT_TRUE(xh::wait_mapped(c.dpy(), props, 1000));
    // Defaults needs no Apply: it writes the file by itself, with the same 1 0 0 that a fresh
    // Settings holds.
    in.click_at(row[2], 5, 5);
    EXPECT_TRUE(xh::eventually(3000, [&] { return c.clockrc() == "1 0 0\n"; })) << c.clockrc();
    // The attributes must still be readable, so the window has to be unmapped and not destroyed.
    EXPECT_TRUE(xh::eventually(3000, [&] {
        XWindowAttributes a;
        return XGetWindowAttributes(c.dpy(), props, &a) && a.map_state != IsViewable;
    })) << "Defaults hides the window";
    // The analog face: the minute hand's tip at 15 minutes.
    Hands h = hands_for(xh::root_geometry(c.dpy(), cv).height, 9, 15);
    EXPECT_TRUE(xh::eventually(3000, [&] {
        xh::Image img = xh::grab_rgb(c.dpy(), cv);
        // The dial is a square as high as the canvas, centred across it: at 150 x 70 its left edge
        // is at (150 - 70) / 2 = 40.
        int ox = (img.width - img.height) / 2;
        return img.at(h.minute[0].x + ox, h.minute[0].y) == 0;
    })) << "the face turns analog";
}

TEST(ClockStart, NoPasswordEntry) {
    xh::Xvfb server;
    ASSERT_TRUE(server.start());
    int status = -1;
    // setpriv switches to a user id that is expected to have no password entry, which takes root.
    // The shell is there to merge stderr into the output, and leak checking is off so that no
    // report adds to the text or changes the status.
    std::string out = xh::run({"setpriv", "--reuid=54321", "--regid=54321", "--clear-groups", "sh", "-c",
                               std::string(SUITE_BIN_DIR) + "/clock -display " + server.display() + " 2>&1"},
                              &status, {"ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "clock: can't find home directory\n");
}

TEST(ClockStart, SizeOptionAndWindowManagerClose) {
    ClockRun c;
    // The real time: the exit status is the clock's own, not faketime's.
    ASSERT_TRUE(c.start(nullptr, "", {"-Ws", "200", "80"}));
    Window frame = c.frame();
    ASSERT_TRUE(frame);
    Window cv = c.canvas(frame);
    EXPECT_TRUE(xh::eventually(3000, [&] {
        xh::Geometry g = xh::root_geometry(c.dpy(), cv);
        return g.width == 200 && g.height == 35;
    })) << "an analog height below 90 becomes 35";
    xh::send_wm_delete(c.dpy(), frame);
    EXPECT_EQ(c.app.wait(10000), 0) << c.app.err();
}

// Iconified under a window manager, the icon keeps the time with its
// second hand; opened again, the canvas is drawn at once.
TEST(ClockIcon, IconTicksAndOpeningRedraws) {
    ClockRun c;
    // twm is needed here because the window manager is what carries out the request to iconify.
    // From 04:20:05 the minute hand stays put for 55 seconds, long enough for the checks on both
    // windows.
    ASSERT_TRUE(c.start("1 1 0", "2026-03-07 04:20:05", {}, "640x480x24", true));
    // Windows may disappear between being listed and being queried once a window manager is
    // running, and the resulting X errors must not end the test.
    xh::tolerate_vanished_windows();
    Window client = xh::find_client(c.dpy(), "XView");
    ASSERT_TRUE(client);
    // The window manager sets WM_STATE, two longs, when it takes charge of a window; a request to
    // iconify sent before that could be lost.
    ASSERT_TRUE(xh::eventually(10000, [&] { return xh::get_property(c.dpy(), client, "WM_STATE").longs().size() == 2; }))
        << "twm manages the frame";
    Window cv = c.canvas(client);
    Hands big = hands_for(150, 4, 20);
    ASSERT_TRUE(xh::eventually(5000, [&] { return xh::grab_rgb(c.dpy(), cv).at(big.minute[0].x, big.minute[0].y) == 0; }));
    XWMHints* hints = XGetWMHints(c.dpy(), client);
    ASSERT_TRUE(hints && (hints->flags & IconWindowHint));
    // The id is copied out first, since the hints are freed on the next line.
    Window icon = hints->icon_window;
    XFree(hints);
    XEvent e = {};
    // The standard request to iconify, the same message XIconifyWindow sends. It goes to the root
    // with the substructure masks, because that is where a window manager listens.
    e.xclient.type = ClientMessage;
    e.xclient.window = client;
    e.xclient.message_type = XInternAtom(c.dpy(), "WM_CHANGE_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = IconicState;
    XSendEvent(c.dpy(), DefaultRootWindow(c.dpy()), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(c.dpy());
    ASSERT_TRUE(xh::wait_mapped(c.dpy(), icon));
    // The icon's face is 64 pixels wide, so its hands are computed anew for that size.
    Hands small = hands_for(64, 4, 20);
    xh::Image first;
    ASSERT_TRUE(xh::eventually(5000, [&] {
        first = xh::grab_rgb(c.dpy(), icon);
        return first.width == 64 && first.at(small.minute[0].x, small.minute[0].y) == 0 &&
               first.at(small.hour[0].x, small.hour[0].y) == 0;
    })) << "the icon shows the hands";
    EXPECT_TRUE(xh::eventually(4000, [&] { return xh::grab_rgb(c.dpy(), icon).pixels != first.pixels; }))
        << "the second hand moves on the icon";
    // Mapping an iconified client asks the window manager to bring it back to its normal state.
    XMapWindow(c.dpy(), client);
    XFlush(c.dpy());
    ASSERT_TRUE(xh::wait_mapped(c.dpy(), cv));
    EXPECT_TRUE(xh::eventually(3000, [&] {
        xh::Image img = xh::grab_rgb(c.dpy(), cv);
        return img.width == 150 && img.at(big.minute[0].x, big.minute[0].y) == 0 &&
               img.at(big.hour[0].x, big.hour[0].y) == 0;
    })) << "the canvas is drawn again";
}

// A ".clockrc" that cannot be written is left alone, without a word.
TEST(ClockProperties, UnwritableClockrcIsSilentlySkipped) {
    ClockRun c;
    ASSERT_TRUE(c.start(nullptr, "2026-03-07 09:15:10", {"-geometry", "150x150+300+200"}));
    // A directory of that name can't be opened for writing even by root, whom permission bits
    // alone would not stop.
    ASSERT_EQ(mkdir((c.home + "/.clockrc").c_str(), 0700), 0);
    Window frame = c.frame();
    Window cv = c.canvas(frame);
    xh::Input in(c.server.display());
    Hands h = hands_for(150, 9, 15);
    ASSERT_TRUE(xh::eventually(5000, [&] { return xh::grab_rgb(c.dpy(), cv).at(h.minute[0].x, h.minute[0].y) == 0; }));
    Window props = open_props(c, in, cv);
    ASSERT_TRUE(props);
    std::vector<Window> row = buttons(c.dpy(), props);
    ASSERT_EQ(row.size(), 3u);
    in.click_at(row[2], 5, 5);
    EXPECT_TRUE(xh::eventually(3000, [&] {
        XWindowAttributes a;
        return XGetWindowAttributes(c.dpy(), props, &a) && a.map_state != IsViewable;
    })) << "Defaults went on";
    EXPECT_TRUE(c.app.running());
    EXPECT_EQ(c.app.err(), "");
}

// The rightmost window on the middle row of the panel: the Date toggle.
Window date_toggle(Display* dpy, Window props) {
    std::set<int> rows;
    std::vector<xh::WindowNode> nodes = xh::descendants(dpy, props);
    for (auto& n : nodes)
        if (n.depth > 1 && n.geo.viewable) rows.insert(n.geo.y);
    // The distinct y values in ascending order: the first is the face row and the last the
    // buttons.
    std::vector<int> ys(rows.begin(), rows.end());
    // Between the face row (plus its toggles' inner offsets) and the buttons.
    int top = ys.empty() ? 0 : ys.back();
    Window best = 0;
    int best_x = -1;
    for (auto& n : nodes) {
        // ys.front() is reached only for a viewable window deep enough to have put its own y into
        // the set, so it is never called on an empty list. The 10 pixels skip windows set slightly
        // lower within the face row.
        if (n.depth < 2 || !n.geo.viewable || n.geo.y >= top || n.geo.y < ys.front() + 10) continue;
        // Of several windows with the same x the first one listed is kept; 0 is returned when the
        // middle row has none.
        if (n.geo.x > best_x) best = n.id, best_x = n.geo.x;
    }
    return best;
}

TEST(ClockProperties, TurningTheDateOffEmptiesTheLabel) {
    ClockRun c;
    ASSERT_TRUE(c.start("0 1 1", "2026-03-07 09:15:10", {"-geometry", "150x70+300+200"}));
    Window frame = c.frame();
    Window cv = c.canvas(frame);
    ASSERT_TRUE(xh::eventually(5000, [&] { return xh::wm_name(c.dpy(), frame) == "Mar 7"; }));
    xh::Input in(c.server.display());
    Window props = open_props(c, in, cv);
    ASSERT_TRUE(props);
    Window date = date_toggle(c.dpy(), props);
    ASSERT_TRUE(date);
    xh::Geometry g = xh::root_geometry(c.dpy(), date);
    // Near the left edge and half way down.
    in.click_at(date, 8, g.height / 2);
    std::vector<Window> row = buttons(c.dpy(), props);
    ASSERT_EQ(row.size(), 3u);
    in.click_at(row[0], 5, 5);
    EXPECT_TRUE(xh::eventually(3000, [&] { return c.clockrc() == "0 1 0\n"; })) << c.clockrc();
    // The title has to be cleared by Apply itself, within three seconds and not at some later
    // change of the date.
    EXPECT_TRUE(xh::eventually(3000, [&] { return xh::wm_name(c.dpy(), frame).empty(); }))
        << xh::wm_name(c.dpy(), frame);
}
