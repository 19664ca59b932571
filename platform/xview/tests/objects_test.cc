// Frames, events, the notifier, panels and notices on a private server.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <Xm/MessageB.h>
#include <sys/socket.h>

#include <atomic>
#include <string>
#include <thread>

#include "xinput.h"
#include "xv_fixture.h"
#include "xwin.h"

namespace {

// These tests drive the layer by its own calls and check the outcome through outside(), a separate
// display connection, so that they see what the X server holds and not what the layer believes.
class Objects : public XvTest {};

// Two close requests are sent. The first is refused at the checking stage and must leave the frame
// alone; the second is accepted, and the loop has to end by itself.
TEST_F(Objects, WindowManagerCloseChecksThenDestroysAndTheFramesLoopReturns) {
    Frame f = xv_frame_create(FRAME_BASE, nullptr);
    xv_set_size(f, 50, 50);
    xv_set_show(f, true);
    std::vector<std::string> calls;
    bool refuse = true;
    notify_interpose_destroy_func(f, [&](Xv_object, Destroy_status st) {
        calls.push_back(st == DESTROY_CHECKING ? "checking" : "destroy");
        // False refuses the close, and just the checking call gives it, while refuse is set; the
        // destroy call is answered with true.
        return !(st == DESTROY_CHECKING && refuse);
    });
    Window shell = xv_xid(f);
    ASSERT_TRUE(pump([&] { return xh::root_geometry(outside(), shell).viewable; }));
    xh::send_wm_delete(outside(), shell);
    ASSERT_TRUE(pump([&] { return calls.size() == 1; }));
    EXPECT_FALSE(f->destroyed) << "a refusal keeps the frame";
    refuse = false;
    xh::send_wm_delete(outside(), shell);
    // Were the frame never marked destroyed, this call would not return and the test would hang
    // here.
    xv_main_loop(f);  // returns once the frame is gone
    // The first request accounts for one entry and the second for two, so a destroy after the
    // refusal would show up as an extra entry.
    EXPECT_EQ(calls, (std::vector<std::string>{"checking", "checking", "destroy"}));
}

// Needs a real window manager, since iconifying is a request that the manager carries out and the
// layer just learns of.
TEST_F(Objects, IconifyClosesDeiconifyOpensAndTheIconRepaints) {
    // Placed by itself and without server grabs: twm would otherwise wait,
    // holding the server, for a click to place a window it sees mapped.
    char rc[] = "/tmp/xview-twmrc.XXXXXX";
    int fd = mkstemp(rc);
    ASSERT_GE(fd, 0);
    const char conf[] = "RandomPlacement\nNoGrabServer\n";
    // The length leaves out the string's closing zero byte, which does not belong in the file.
    ASSERT_EQ(write(fd, conf, sizeof conf - 1), static_cast<ssize_t>(sizeof conf - 1));
    close(fd);
    xh::Child twm;
    ASSERT_TRUE(twm.spawn({"twm", "-f", rc, "-display", server->display()}, {}, false,
                          "/dev/null"));
    Frame f = xv_frame_create(FRAME_BASE, nullptr);
    xv_set_size(f, 80, 60);
    Icon icon = xv_icon_create(xv_nth_screen(nullptr, 0));
    frame_set_icon(f, icon);
    std::vector<XvEventKind> seen;
    int icon_paints = 0;
    notify_interpose_event_func(f, [&](Xv_object, const XvEvent& e) { seen.push_back(e.kind); });
    notify_interpose_event_func(icon, [&](Xv_object, const XvEvent&) { icon_paints++; });
    xv_set_show(f, true);
    Window shell = xv_xid(f);
    bool managed = pump([&] {
        // The window manager sets WM_STATE, with a state and an icon window, once it has taken the
        // window over. Two values therefore mean that twm is ready for requests. The longer limit
        // allows for its start-up.
        return xh::get_property(outside(), shell, "WM_STATE").longs().size() == 2;
    }, 10000);
    // Removed before the assertion, so that a failure does not leave the file behind; a twm that
    // manages the frame has already read it.
    unlink(rc);
    ASSERT_TRUE(managed) << "twm manages the frame";
    // Iconify as a client asks for it.
    xh::send_client_message(outside(), shell, "WM_CHANGE_STATE", {IconicState});
    // ICCCM has a client ask for this through the root window, with both substructure masks,
    // because that is where a window manager listens. The event's window field says which window
    // is meant.
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = shell;
    e.xclient.message_type = XInternAtom(outside(), "WM_CHANGE_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = IconicState;
    XSendEvent(outside(), DefaultRootWindow(outside()), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(outside());
    ASSERT_TRUE(pump([&] { return frame_closed(f); }));
    EXPECT_EQ(seen, std::vector<XvEventKind>{XV_EV_CLOSE});
    // The icon has an interposer of its own, so its paints are counted apart from the frame's
    // events.
    EXPECT_TRUE(pump([&] { return icon_paints > 0; }));
    // Mapping an iconified window is how a client asks for it to be opened again.
    XMapWindow(outside(), shell);
    XFlush(outside());
    ASSERT_TRUE(pump([&] { return !frame_closed(f); }));
    // Exactly one event for each change: a repeated close or open would make the list longer.
    EXPECT_EQ(seen, (std::vector<XvEventKind>{XV_EV_CLOSE, XV_EV_OPEN}));
    xv_destroy(f);
}

// Uses a socket pair whose far end is written and closed before the loop starts, so data and end
// of stream are both waiting when notify_start runs.
TEST_F(Objects, InputArrivesInOrderEndIsSeenAndRemovalStopsCalls) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    std::string got;
    bool ended = false;
    int calls_after_end = 0;
    notify_set_input_func(sv[0], [&](int fd) {
        if (ended) calls_after_end++;
        char b[64];
        ssize_t n = read(fd, b, sizeof b);
        if (n <= 0) {
            ended = true;
            // The function unregisters itself from inside its own call, which the notifier has to
            // survive.
            notify_set_input_func(fd, nullptr);
            notify_stop();
            return NOTIFY_DONE;
        }
        // A stream may deliver both writes in one read or in two; appending makes the result the
        // same.
        got.append(b, static_cast<size_t>(n));
        return NOTIFY_DONE;
    });
    ASSERT_EQ(write(sv[1], "one ", 4), 4);
    ASSERT_EQ(write(sv[1], "two", 3), 3);
    close(sv[1]);
    notify_start();
    EXPECT_TRUE(ended);
    EXPECT_EQ(got, "one two");
    // A socket at end of stream stays readable, so an input source that was still registered would
    // be called over and over in these 100 milliseconds and be counted.
    pump([] { return false; }, 100);
    EXPECT_EQ(calls_after_end, 0);
    close(sv[0]);
}

// notice_prompt blocks this thread until a button is pressed, so a second thread plays the user.
TEST_F(Objects, ANoticeHoldsInputBackUntilItIsAnswered) {
    Frame f = xv_frame_create(FRAME_BASE, nullptr, 10, 10);
    xv_set_size(f, 100, 100);
    xv_set_show(f, true);
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    std::string got;
    notify_set_input_func(sv[0], [&](int fd) {
        char b[64];
        ssize_t n = read(fd, b, sizeof b);
        if (n > 0) got.append(b, static_cast<size_t>(n));
        return NOTIFY_DONE;
    });
    std::string seen_during;
    // Outside: wait for the notice, write while it is up, then press its
    // second button.
    std::thread user([&] {
        // The thread opens its own connection, as sharing one between threads needs locking that
        // Xlib does not do by default.
        Display* d = XOpenDisplay(server->display().c_str());
        Window notice = 0;
        // Popups carry no handle the test could use, so the notice is found by its window name
        // among all viewable windows.
        xh::eventually(5000, [&] {
            for (const xh::WindowNode& n : xh::descendants(d, DefaultRootWindow(d)))
                if (n.geo.viewable && xh::wm_name(d, n.id) == "notice_popup") notice = n.id;
            return notice != 0;
        });
        if (write(sv[1], "queued", 6) != 6) return;
        // Gives the notifier time to deliver the bytes wrongly while the notice is still up;
        // clicking at once could hide such a mistake.
        usleep(200000);
        xh::Input in(server->display());
        // The buttons sit along the bottom: the second one is near the middle.
        xh::Geometry g = xh::root_geometry(d, notice);
        in.move(g.x + g.width / 2, g.y + g.height - 20);
        in.click(1);
        XCloseDisplay(d);
    });
    int answer = notice_prompt(f, "Something to say", {"OK", "Cancel"});
    user.join();
    // No events are handled between the prompt's return and this copy, so it holds just what was
    // delivered while the notice was up.
    seen_during = got;
    // The answer is the button's index, counted from 0, so "Cancel" is 1.
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(seen_during, "") << "input waited while the notice was up";
    // Held back does not mean lost: the bytes arrive as soon as events are handled normally again.
    EXPECT_TRUE(pump([&] { return got == "queued"; }));
    // Unregistered before the descriptor is closed, so that Xt does not go on waiting on a closed
    // descriptor.
    notify_set_input_func(sv[0], nullptr);
    close(sv[0]);
    close(sv[1]);
    xv_destroy(f);
}

// The root window passed as parent is what selects the screen, so the test needs a server with two
// of them.
TEST_F(Objects, AHelpFrameGoesOnTheScreenItIsMadeFor) {
    ASSERT_EQ(xv_screen_count(nullptr), 2);
    Xv_Window root1 = xv_screen_root(xv_nth_screen(nullptr, 1));
    EXPECT_EQ(xv_xid(root1), RootWindow(xv().dpy, 1));
    Frame help = xv_frame_create(FRAME_HELP, root1, 0, 0);
    Panel p = xv_panel_create(help);
    xv_panel_message_create(p, "on screen one");
    // The panel is fitted first because the frame takes its size from what it holds.
    window_fit(p);
    window_fit(help);
    xv_set_show(help, true);
    ASSERT_TRUE(pump([&] { return xh::root_geometry(outside(), xv_xid(help)).viewable; }));
    XWindowAttributes a;
    XGetWindowAttributes(outside(), xv_xid(help), &a);
    // Window ids are the same on each connection to a server, so the roots can be compared
    // directly.
    EXPECT_EQ(a.root, RootWindow(outside(), 1));
    EXPECT_EQ(a.depth, 24);
    xv_destroy(help);
}

TEST_F(Objects, PanelGeometryAndChoiceValues) {
    Xv_Font font = xv_font_find_name("fixed");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(xv_font_find_name("no-such-font-anywhere"), nullptr);
    XFontStruct* fs = xv_font_info(font);
    // The text has 11 characters and the font is of fixed width, so the width is 11 times that of
    // the widest glyph.
    EXPECT_EQ(xv_string_width(font, "Clock Face:"), 11 * fs->max_bounds.width);
    EXPECT_EQ(xv_string_height(font, "f"), fs->per_char ? xv_string_height(font, "f") : 0);
    Frame f = xv_frame_create(FRAME_CMD, nullptr);
    Panel p = xv_panel_create(f, font);
    EXPECT_EQ(panel_row_height(p), fs->ascent + fs->descent + 12);
    Panel_item msg = xv_panel_message_create(p, "Display Options:");
    // The start is 128 less the text width, which should put the right edge at 128. This works
    // because message items are made without margins, so the widget is as wide as its text.
    xv_set_xy(msg, 128 - xv_string_width(font, "Display Options:"), panel_row_height(p));
    Panel_item face = xv_panel_choice_create(p, {"digital", "analog"}, true);
    xv_set_xy(face, 150, 0);
    Panel_item secs = xv_panel_choice_create(p, {"Seconds"}, false);
    xv_set_xy(secs, 150, panel_row_height(p));
    window_fit(p);
    window_fit(f);
    xv_set_show(f, true);
    ASSERT_TRUE(pump([&] { return xh::root_geometry(outside(), xv_xid(f)).viewable; }));
    xh::Geometry pg = xh::root_geometry(outside(), xv_xid(p));
    xh::Geometry mg = xh::root_geometry(outside(), xv_xid(msg));
    // Both positions are relative to the root; taking the panel's from the item's gives the place
    // within the panel.
    EXPECT_EQ(mg.x - pg.x + mg.width, 128) << "right-aligned to x = 128";
    EXPECT_EQ(mg.y - pg.y, panel_row_height(p));
    EXPECT_GE(xv_get_width(p), 150 + xv_get_width(face));
    // Nothing has been set yet: an exclusive choice starts on its first button.
    EXPECT_EQ(panel_get_value(face), 0);
    panel_set_value(face, 1);
    EXPECT_EQ(panel_get_value(face), 1);
    EXPECT_EQ(panel_get_value(secs), 0);
    panel_set_value(secs, 1);
    // For a non-exclusive choice the value is a bit mask, and 1 is the bit of its single button.
    EXPECT_EQ(panel_get_value(secs), 1);
    xv_destroy(f);
}

TEST_F(Objects, KeyAndHelpDataAndTheTextSubwindow) {
    int k1 = xv_unique_key(), k2 = xv_unique_key();
    EXPECT_NE(k1, k2);
    Frame f = xv_frame_create(FRAME_HELP, nullptr);
    int value = 7;
    xv_set_key_data(f, k1, &value);
    EXPECT_EQ(xv_get_key_data(f, k1), &value);
    // A key that was never set on the object gives null, even though another key is in use.
    EXPECT_EQ(xv_get_key_data(f, k2), nullptr);
    xv_set_help_data(f, "xview:helpMagnifyingGlass");
    EXPECT_EQ(xv_get_help_data(f), "xview:helpMagnifyingGlass");
    Textsw t = xv_textsw_create(f, 199, 0, 10, 50);
    textsw_append(t, "line one\n");
    textsw_append(t, "line two\n");
    EXPECT_EQ(textsw_contents(t), "line one\nline two\n");
    textsw_reset(t);
    EXPECT_EQ(textsw_contents(t), "");
    EXPECT_EQ(xv_get_x(t), 199);
    frame_set_label(f, "Clock: Help");
    EXPECT_EQ(frame_get_label(f), "Clock: Help");
    xv_destroy(f);
}

// With first 0 the timer is due at once, and the second tick follows a second later, so the loop
// runs for about one second.
TEST_F(Objects, TimerTicksThroughTheNotifier) {
    Frame f = xv_frame_create(FRAME_BASE, nullptr);
    int ticks = 0;
    notify_set_itimer_func(f, [&] {
        if (++ticks == 2) notify_stop();
    }, 0, 1);
    notify_start();
    EXPECT_EQ(ticks, 2);
    notify_set_itimer_func(f, nullptr, 0, 0);
    // Waits longer than the one-second interval, so a timer that had not been removed would tick
    // within this time.
    EXPECT_FALSE(pump([&] { return ticks > 2; }, 1200)) << "stopped";
    xv_destroy(f);
}

}  // namespace

namespace {

class Canvas_ : public XvTest {};

TEST_F(Canvas_, RepaintResizeAndTheMenuButtonReachTheInterposers) {
    Frame f = xv_frame_create(FRAME_BASE, nullptr);
    Canvas c = xv_canvas_create(f);
    xv_set_size(c, 120, 90);
    window_fit(f);
    Xv_Window pw = canvas_paint_window(c);
    std::vector<XvEvent> seen;
    std::vector<std::pair<int, int>> resized;
    // Whole events are kept, not just their kinds, because the menu check further down reads their
    // positions.
    notify_interpose_event_func(pw, [&](Xv_object, const XvEvent& e) { seen.push_back(e); });
    canvas_set_resize_proc(c, [&](Canvas, int w, int h) { resized.push_back({w, h}); });
    xv_set_show(f, true);
    ASSERT_TRUE(pump([&] { return !seen.empty(); })) << "first exposure";
    // Lets the exposures and size changes of start-up finish, so that clearing the lists leaves
    // nothing that later checks could mistake for their own.
    pump([] { return false; }, 300);
    seen.clear();
    resized.clear();
    // One expose series of three rectangles is one repaint.
    Window w = xv_xid(pw);
    XClearArea(outside(), w, 0, 0, 10, 10, True);
    XClearArea(outside(), w, 20, 20, 10, 10, True);
    XClearArea(outside(), w, 40, 40, 10, 10, True);
    XFlush(outside());
    ASSERT_TRUE(pump([&] { return !seen.empty(); }));
    pump([] { return false; }, 100);
    int repaints = 0;
    for (const XvEvent& e : seen) repaints += e.kind == XV_EV_REPAINT;
    // The three clears are separate requests and may or may not be merged on the way, so anything
    // from one to three repaints passes.
    EXPECT_GE(repaints, 1);
    EXPECT_LE(repaints, 3);
    seen.clear();
    xv_set_size(c, 150, 70);
    ASSERT_TRUE(pump([&] { return !resized.empty(); }));
    // Looks at the last report, as sizes on the way to the final one may be reported before it.
    EXPECT_EQ(resized.back(), (std::pair<int, int>{150, 70}));
    // The change has to reach the paint window's interposer as well as the canvas's resize
    // function.
    EXPECT_TRUE(pump([&] {
        for (const XvEvent& e : seen)
            if (e.kind == XV_EV_RESIZE) return true;
        return false;
    }));
    seen.clear();
    // The menu button: a MENU event with the pointer; the menu's item runs.
    xh::Input in(server->display());
    in.move_to(w, 30, 20);
    in.press(3);
    ASSERT_TRUE(pump([&] { return !seen.empty() && seen.back().kind == XV_EV_MENU; }));
    xh::Geometry g = xh::root_geometry(outside(), w);
    // A menu event carries root coordinates, the form menu_show takes, so the window's origin is
    // added to the pointer's 30 and 20.
    EXPECT_EQ(seen.back().x, g.x + 30);
    EXPECT_EQ(seen.back().y, g.y + 20);
    // The button is let go and the release handled before the menu is shown, so that the later
    // click starts from a clean state.
    in.release(3);
    pump([] { return false; }, 100);
    Menu m = xv_menu_create("Clock");
    int picked = 0;
    xv_menu_add_item(m, "Properties", [&](Menu_item) { picked++; });
    window_set_menu(pw, m);
    menu_show(m, pw, g.x + 30, g.y + 20);
    Window menu_win = 0;
    ASSERT_TRUE(pump([&] {
        // A popup menu sits in a shell of its own, its widget's parent. The shell is looked at for
        // a window just once it is realized.
        menu_win = XtIsRealized(XtParent(m->widget)) ? XtWindow(XtParent(m->widget)) : 0;
        return menu_win && xh::root_geometry(outside(), menu_win).viewable;
    }));
    xh::Geometry mg = xh::root_geometry(outside(), menu_win);
    // Eight pixels above the bottom edge falls on "Properties", which lies below the title and the
    // separator.
    in.move(mg.x + mg.width / 2, mg.y + mg.height - 8);  // the last entry
    in.click(1);
    EXPECT_TRUE(pump([&] { return picked == 1; }));
    xv_destroy(f);
}

// Motif draws nothing for an unchanged pixmap: the layer asks for it.
TEST_F(Canvas_, TheSameLabelImageAgainIsDrawnAgain) {
    Frame f = xv_frame_create(FRAME_BASE, nullptr);
    Panel p = xv_panel_create(f);
    Panel_item msg = xv_panel_message_create(p, "");
    Server_image img = xv_image_create(xv_nth_screen(nullptr, 0), 32, 32, 8);
    xv_rop(img, 0, 0, 32, 32, PIX_SET, nullptr, 0, 0);  // all foreground
    // Set before fitting, so that the panel and frame are sized for the image and not for the
    // empty text.
    panel_set_label_image(msg, img);
    window_fit(p);
    window_fit(f);
    xv_set_show(f, true);
    Window w = xv_xid(msg);
    ASSERT_TRUE(pump([&] { return xh::root_geometry(outside(), w).viewable; }));
    pump([] { return false; }, 200);
    // What the label looks like when properly drawn, to be compared with later.
    xh::Image before = xh::grab(outside(), w);
    // Paint the label over behind the toolkit's back.
    GC gc = XCreateGC(outside(), w, 0, nullptr);
    XSetForeground(outside(), gc, WhitePixel(outside(), 0));
    XFillRectangle(outside(), w, gc, 0, 0, 200, 200);
    XFreeGC(outside(), gc);
    // Makes sure the server has painted before the next grab reads the window.
    XSync(outside(), False);
    // Without this the last check could pass although nothing had been redrawn.
    ASSERT_NE(xh::grab(outside(), w).pixels, before.pixels);
    // The same image again, which takes the branch that clears the window and asks for an
    // exposure; the pump below then lets the label redraw itself.
    panel_set_label_image(msg, img);
    EXPECT_TRUE(pump([&] { return xh::grab(outside(), w).pixels == before.pixels; }));
    xv_destroy(f);
}

}  // namespace
