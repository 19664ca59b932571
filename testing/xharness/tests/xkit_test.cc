// The input, window, selection and launch helpers, each checked against a
// window of the test's own on a private server.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "launch.h"
#include "xinput.h"
#include "xvfb_suite.h"
#include "xwin.h"

namespace {

// Gives each case a red 200x100 window at (10,20) on a connection of its own. The helpers under
// test act on the server, and what reaches the window is read back on dpy_, apart from the suite's
// own connection.
class XKit : public xh::XvfbSuite {
  protected:
    void SetUp() override {
        dpy_ = XOpenDisplay(xvfb->display().c_str());
        ASSERT_NE(dpy_, nullptr);
        win_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 10, 20, 200, 100, 0, 0,
                                   0xff0000);
        XSelectInput(dpy_, win_, ButtonPressMask | ButtonReleaseMask | KeyPressMask |
                                     PointerMotionMask | ExposureMask);
        XStoreName(dpy_, win_, "xkit window");
        XSetIconName(dpy_, win_, "xkit icon");
        XClassHint h = {const_cast<char*>("xkit"), const_cast<char*>("XKit")};
        XSetClassHint(dpy_, win_, &h);
        // Raised because a click goes to the topmost window under the pointer.
        XMapRaised(dpy_, win_);
        XSync(dpy_, False);
        ASSERT_TRUE(xh::wait_mapped(dpy_, win_));
    }
    // Closing the connection destroys the windows made on it, so the cases need not destroy
    // theirs.
    void TearDown() override { XCloseDisplay(dpy_); }

    // The events of `type` that arrived on our window within `ms`.
    std::vector<XEvent> events(int type, size_t want, int ms = 3000) {
        // Events of other types are taken off the queue and dropped, so a later call cannot find
        // them. The result can hold more than `want`, as the queue is drained whole, or fewer when
        // the time runs out; callers check the size.
        std::vector<XEvent> got;
        xh::eventually(ms, [&] {
            // XNextEvent would block on an empty queue and outlast the time limit, so XPending is
            // asked first.
            while (XPending(dpy_)) {
                XEvent e;
                XNextEvent(dpy_, &e);
                if (e.type == type) got.push_back(e);
            }
            return got.size() >= want;
        });
        return got;
    }

    Display* dpy_ = nullptr;
    Window win_ = 0;
};

TEST_F(XKit, ClicksLandInsideTheWindowWithTheirCount) {
    xh::Input in(xvfb->display());
    ASSERT_TRUE(in.ok());
    // Button 3, pressed twice. The events carry window coordinates, so they say (30,40) although
    // that point is (40,60) on the root.
    in.click_at(win_, 30, 40, 3, 2);
    std::vector<XEvent> p = events(ButtonPress, 2);
    ASSERT_EQ(p.size(), 2u);
    for (const XEvent& e : p) {
        EXPECT_EQ(e.xbutton.button, 3u);
        EXPECT_EQ(e.xbutton.x, 30);
        EXPECT_EQ(e.xbutton.y, 40);
    }
}

TEST_F(XKit, ChordsAndTypedTextArriveWithTheirModifiers) {
    xh::Input in(xvfb->display());
    in.move_to(win_, 5, 5);  // focus follows the pointer without a manager
    XSetInputFocus(dpy_, win_, RevertToParent, CurrentTime);
    // The keys are sent through another connection, so the focus must have changed at the server
    // before the first one goes out.
    XSync(dpy_, False);
    // An unknown key and an unknown modifier are both refused.
    EXPECT_FALSE(in.chord("ctrl+NoSuchKey"));
    EXPECT_FALSE(in.chord("hyper7+a"));
    ASSERT_TRUE(in.chord("ctrl+slash"));
    ASSERT_TRUE(in.type("aB!"));
    // The modifiers' own presses come too: keep the other keys.
    std::vector<XEvent> k;
    // Seven presses are awaited: Control and slash, a, Shift and B, Shift and exclam. Dropping the
    // modifiers leaves the four compared below.
    for (XEvent& e : events(KeyPress, 7))
        if (!IsModifierKey(XLookupKeysym(&e.xkey, 0))) k.push_back(e);
    ASSERT_EQ(k.size(), 4u);
    struct {
        KeySym sym;
        unsigned state;
    } want[] = {{XK_slash, ControlMask}, {XK_a, 0}, {XK_B, ShiftMask}, {XK_exclam, ShiftMask}};
    for (size_t i = 0; i < 4; i++) {
        char buf[8];
        KeySym sym;
        // Applies the modifiers held at the time, so the key for 1 with Shift comes out as exclam.
        XLookupString(&k[i].xkey, buf, sizeof buf, &sym, nullptr);
        EXPECT_EQ(sym, want[i].sym) << "key " << i;
        // Masked so that other state bits, such as a lock modifier, do not matter.
        EXPECT_EQ(k[i].xkey.state & (ControlMask | ShiftMask), want[i].state) << "key " << i;
    }
}

TEST_F(XKit, BellsAreCountedWithTheirPercent) {
    xh::BellCounter bells(xvfb->display());
    ASSERT_TRUE(bells.ok());
    XBell(dpy_, 0);
    XBell(dpy_, 50);
    XSync(dpy_, False);
    ASSERT_TRUE(bells.wait_for(2));
    // XBell's percent is relative to the keyboard's base volume, 50 by default. Percent 0 rings at
    // 50; percent 50 rings at 50 - 50*50/100 + 50 = 75.
    EXPECT_EQ(bells.percents(), (std::vector<int>{50, 75}));
    bells.reset();
    EXPECT_EQ(bells.count(), 0);
}

TEST_F(XKit, NamesGeometryAndDescendantsAreRead) {
    Window kid = XCreateSimpleWindow(dpy_, win_, 7, 9, 20, 10, 0, 0, 0);
    XMapWindow(dpy_, kid);
    XSync(dpy_, False);
    EXPECT_EQ(xh::find_window_named(dpy_, "xkit window"), win_);
    EXPECT_EQ(xh::wm_icon_name(dpy_, win_), "xkit icon");
    EXPECT_EQ(xh::wm_class(dpy_, win_), (std::pair<std::string, std::string>{"xkit", "XKit"}));
    xh::Geometry g = xh::root_geometry(dpy_, win_);
    // Without a window manager to move or frame it, the window stays where SetUp created it.
    EXPECT_EQ(g.x, 10);
    EXPECT_EQ(g.y, 20);
    EXPECT_EQ(g.width, 200);
    std::vector<xh::WindowNode> d = xh::descendants(dpy_, win_);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].id, kid);
    // Descendants are placed in root coordinates: the child at (7,9) in a window at (10,20) is at
    // (17,29).
    EXPECT_EQ(d[0].geo.x, 17);
    EXPECT_EQ(d[0].geo.y, 29);
    // Root point (50,50) is inside the window but outside the child, which covers x 17 to 36 and y
    // 29 to 38, so the window's red background shows.
    EXPECT_EQ(xh::root_pixel(dpy_, 50, 50), 0xff0000u);
}

TEST_F(XKit, PropertiesAndWindowManagerMessages) {
    Window root = DefaultRootWindow(dpy_);
    xh::set_string_property(dpy_, root, "XKIT_TEXT", "hello");
    EXPECT_EQ(xh::get_property(dpy_, root, "XKIT_TEXT").text(), "hello");
    xh::delete_property(dpy_, root, "XKIT_TEXT");
    // A property that does not exist reads back with type None.
    EXPECT_EQ(xh::get_property(dpy_, root, "XKIT_TEXT").type, static_cast<Atom>(None));

    xh::set_wm_state(dpy_, win_, 1);
    // WM_STATE is two values, the state and the icon window; here there is no icon window.
    EXPECT_EQ(xh::get_property(dpy_, win_, "WM_STATE").longs(), (std::vector<long>{1, None}));

    xh::send_wm_delete(dpy_, win_);
    // Client messages have no event mask, so they arrive though SetUp selects nothing for them.
    std::vector<XEvent> m = events(ClientMessage, 1);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].xclient.message_type, XInternAtom(dpy_, "WM_PROTOCOLS", False));
    EXPECT_EQ(static_cast<Atom>(m[0].xclient.data.l[0]),
              XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
}

TEST_F(XKit, SelectionsAreReadFromAnOwnerAndMissingOnesFail) {
    // Starts out true, so that the check passes only if read_selection clears it.
    bool ok = true;
    xh::read_selection(dpy_, "XKIT_NOBODY", "STRING", &ok, 500);
    EXPECT_FALSE(ok);
    xh::SelectionOwner owner(xvfb->display(), "CLIPBOARD", "copied text");
    ASSERT_TRUE(owner.ok());
    // Reading blocks on the owner's answer, so the owner serves meanwhile.
    std::string got;
    // The requestor only has to hold the property the answer is written to, so it is never mapped.
    Window w = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(dpy_, XInternAtom(dpy_, "CLIPBOARD", False), XA_STRING,
                      XInternAtom(dpy_, "XKIT_GOT", False), w, CurrentTime);
    // Makes the server handle the conversion now, so that the request is already on its way to the
    // owner when it starts to serve.
    XSync(dpy_, False);
    EXPECT_EQ(owner.serve(300), 1);
    EXPECT_TRUE(xh::eventually(2000, [&] {
        got = xh::get_property(dpy_, w, "XKIT_GOT").text();
        return !got.empty();
    }));
    EXPECT_EQ(got, "copied text");
}

TEST(Launch, AppRunsInItsOwnHomeAndDirectoryAndKeepsItsOutputApart) {
    xh::App app;
    xh::AppOptions o;
    // One line each for the home, the working directory and the environment, one on standard
    // error, and an exit status that is not 0, so each can be told apart below.
    o.argv = {"/bin/sh", "-c", "echo \"$HOME\"; pwd; echo $LC_ALL $X_EXTRA; echo oops >&2; exit 4"};
    o.env = {"X_EXTRA=yes"};
    ASSERT_TRUE(app.start(o));
    // The output files are complete only once the program has ended, so the wait comes before they
    // are read.
    EXPECT_EQ(app.wait(), 4);
    EXPECT_EQ(app.out(), app.home() + "\n" + app.work() + "\nC yes\n");
    EXPECT_EQ(app.err(), "oops\n");
}

}  // namespace

namespace {

// A click lands in a window on the second screen too.
TEST(XKitScreens, ClicksReachAWindowOnTheSecondScreen) {
    xh::Xvfb two;
    ASSERT_TRUE(two.start({"-screen", "1", "320x240x24"}, "320x240x24"));
    Display* dpy = XOpenDisplay(two.display().c_str());
    // Placed on the root of screen 1 and not the default root, so the pointer has to change
    // screens to reach it.
    Window w = XCreateSimpleWindow(dpy, RootWindow(dpy, 1), 30, 40, 100, 80, 0, 0, 0);
    XSelectInput(dpy, w, ButtonPressMask);
    XMapWindow(dpy, w);
    XSync(dpy, False);
    ASSERT_TRUE(xh::wait_mapped(dpy, w));
    xh::Input in(two.display());
    in.click_at(w, 7, 9);
    // Zeroed so that the checks below compare defined values even if no press arrives.
    XEvent e = {};
    EXPECT_TRUE(xh::eventually(3000, [&] {
        return XCheckTypedWindowEvent(dpy, w, ButtonPress, &e) != 0;
    }));
    EXPECT_EQ(e.xbutton.x, 7);
    EXPECT_EQ(e.xbutton.y, 9);
    XCloseDisplay(dpy);
}

}  // namespace

namespace {

// The clock is faked inside the program itself, and ending the program
// leaves nothing behind.
TEST(Launch, FakedTimeReachesTheProgram) {
    xh::App app;
    xh::AppOptions o;
    // Only the date is printed: a clock started with "@" runs on from the given moment, so the
    // seconds could already differ.
    o.argv = {"/bin/date", "+%Y-%m-%d"};
    o.faketime = "@2001-02-03 04:05:06";
    ASSERT_TRUE(app.start(o));
    EXPECT_EQ(app.wait(), 0);
    EXPECT_EQ(app.out(), "2001-02-03\n");
}

}  // namespace

namespace {

// Input keeps flowing while another client holds the server grabbed, as a
// program dragging a rubber band does.
TEST(XKitGrab, InputArrivesWhileAnotherClientHoldsAServerGrab) {
    xh::Xvfb x;
    ASSERT_TRUE(x.start());
    xh::Input in(x.display());  // connected before the grab, as a test's driver is
    Display* prog = XOpenDisplay(x.display().c_str());
    Window w = XCreateSimpleWindow(prog, DefaultRootWindow(prog), 10, 10, 100, 100, 0, 0, 0);
    XSelectInput(prog, w, ButtonPressMask);
    XMapWindow(prog, w);
    XSync(prog, False);
    ASSERT_TRUE(xh::wait_mapped(prog, w));
    XGrabServer(prog);
    // The grab has to be in force at the server before the click is sent.
    XSync(prog, False);
    // A server grab holds back the requests of other connections until it is released, so an
    // ordinary client's click would wait for the XUngrabServer below. This one must arrive before
    // that.
    in.click_at(w, 5, 6);
    XEvent e = {};
    EXPECT_TRUE(xh::eventually(3000, [&] {
        return XCheckTypedWindowEvent(prog, w, ButtonPress, &e) != 0;
    }));
    EXPECT_EQ(e.xbutton.x, 5);
    XUngrabServer(prog);
    XCloseDisplay(prog);
}

}  // namespace
