// The focused mouse on a real X server: a DOS widget of its own, XTEST
// pointer input, and a mouse device that records the packets it is sent.
#include <gtest/gtest.h>

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/XKBlib.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "mouse.h"
#include "trace.h"
#include "rondel.h"
#include "valo.h"
#include "wire.h"
#include "xharness.h"

namespace {

// Answers every control on its end of a sequenced-packet pair, keeping the
// mouse packets.
class FakeMouse {
  public:
    // SOCK_SEQPACKET keeps message boundaries, so one recv in serve() takes one whole frame. The
    // thread starts last, when ours_ is set and the members declared after thread_ already exist.
    FakeMouse() {
        int sv[2];
        socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv);
        ours_ = sv[1];
        fd = sv[0];
        thread_ = std::thread([this] { serve(); });
    }
    // The shutdown makes the thread's blocked recv return, which ends serve() and lets join
    // finish. Both descriptors stay open until then, so the thread cannot touch a closed or reused
    // number.
    ~FakeMouse() {
        shutdown(fd, SHUT_RDWR);
        thread_.join();
        close(fd);
        close(ours_);
    }
    // Hands out a copy made under the lock, because the serving thread may add packets while the
    // test looks at them.
    std::vector<std::vector<int>> packets() {
        std::lock_guard<std::mutex> l(m_);
        return packets_;
    }
    void clear() {
        std::lock_guard<std::mutex> l(m_);
        packets_.clear();
    }
    int fd;

  private:
    // Runs on thread_ until the peer is shut down. A packet is stored before its reply goes out,
    // so a sender that waits for the reply finds it in packets() afterwards.
    void serve() {
        static uint8_t buf[kRdlHeaderSize + 2 * kRdlMaxPart];
        for (;;) {
            ssize_t n = recv(ours_, buf, sizeof buf, 0);
            if (n <= 0) return;
            RdlFrame req;
            // A message that does not decode has no usable seq to answer, so it is dropped and the
            // loop goes on.
            if (!rdl_decode(buf, static_cast<size_t>(n), &req)) continue;
            if (req.op == RDL_OP_IOCTL && req.cmd == static_cast<int32_t>(MIOC_MSEWRITE) &&
                req.dat.size() == 3) {
                std::lock_guard<std::mutex> l(m_);
                // The button byte stays unsigned, so it compares equal to 0xF0, while the two
                // motion bytes are sign-extended: 0xF6 is kept as -10.
                packets_.push_back({req.dat[0], static_cast<signed char>(req.dat[1]),
                                    static_cast<signed char>(req.dat[2])});
            }
            RdlFrame rep;
            rep.kind = RDL_REPLY;
            rep.op = req.op;
            rep.seq = req.seq;
            std::vector<uint8_t> b = rdl_encode(rep);
            // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a
            // SIGPIPE that would end the test program.
            send(ours_, b.data(), b.size(), MSG_NOSIGNAL);
        }
    }
    int ours_;
    std::thread thread_;
    std::mutex m_;
    std::vector<std::vector<int>> packets_;
};

class FocusedMouse : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb_.start());
        XtToolkitInitialize();
        app_ = XtCreateApplicationContext();
        dpy_ = XtOpenDisplay(app_, xvfb_.display().c_str(), "dos", "DOS", nullptr, 0, &argc_, argv_);
        ASSERT_NE(dpy_, nullptr);
        toplevel = XtVaAppCreateShell("dos", "DOS", applicationShellWidgetClass, dpy_, XtNx, 0,
                                      XtNy, 0, nullptr);
        dos_widget = XtVaCreateManagedWidget("dos", coreWidgetClass, toplevel, XtNwidth, 640,
                                             XtNheight, 400, nullptr);
        XtRealizeWidget(toplevel);
        // Pushes the map request to the server before the harness looks for the mapped window over
        // its own connection.
        XSync(dpy_, False);
        ASSERT_TRUE(xh::wait_mapped(xvfb_.dpy(), XtWindow(toplevel)));
        // Starts from the middle of the 640 by 400 window, which leaves room for movement in each
        // direction.
        xdo({"mousemove", "--window", std::to_string(XtWindow(dos_widget)), "320", "200"});
        // Events from mapping and from the pointer's arrival are handled before the globals below
        // are reset, so they leave no trace in the test.
        pump();
        valoState = 0;
        regrab_pending = 0;
        mse = MouseState{};
        set_mouse_area(640, 400);
    }
    // Goes from the inside out: widgets, then their display, then the context. The globals outlive
    // the fixture and must not keep a dead widget or the descriptor of a FakeMouse that went away
    // with the test body.
    void TearDown() override {
        if (toplevel) XtDestroyWidget(toplevel);
        if (dpy_) XtCloseDisplay(dpy_);
        XtDestroyApplicationContext(app_);
        dos_widget = toplevel = nullptr;
        focus_cursor = None;
        vmouse_fd = -1;
    }
    // The input comes from a separate X client and only reaches the widget's handlers once pump()
    // dispatches it.
    void xdo(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        xh::run(args, nullptr, {"DISPLAY=" + xvfb_.display()});
    }
    // Dispatches events until none have come for a while.
    void pump(int quiet_ms = 300) {
        XSync(dpy_, False);
        for (;;) {
            while (XtAppPending(app_)) XtAppProcessEvent(app_, XtIMAll);
            struct pollfd p = {ConnectionNumber(dpy_), POLLIN, 0};
            // Xt may hold events it has already read from the socket, which poll cannot see, so
            // both must be quiet before the loop ends.
            if (poll(&p, 1, quiet_ms) <= 0 && !XtAppPending(app_)) return;
        }
    }
    // One pointer move may arrive as several packets, so the tests check the total of a column
    // rather than single values.
    static int sum(const std::vector<std::vector<int>>& ps, int i) {
        int s = 0;
        for (const auto& p : ps) s += p[i];
        return s;
    }

    xh::Xvfb xvfb_;
    XtAppContext app_ = nullptr;
    Display* dpy_ = nullptr;
    int argc_ = 0;
    char* argv_[1] = {nullptr};
};

TEST_F(FocusedMouse, MotionAndButtonsGivePackets) {
    FakeMouse dev;
    vmouse_fd = dev.fd;
    // The descriptor has to be in place first: with -1 the focus is refused, as
    // NoMouseRefusesFocus shows.
    focus_func(dos_widget, nullptr, nullptr);
    EXPECT_TRUE(valoState & FOCUS);
    pump();
    dev.clear();

    xdo({"mousemove_relative", "--", "25", "-10"});
    pump();
    auto ps = dev.packets();
    ASSERT_FALSE(ps.empty());
    EXPECT_EQ(sum(ps, 1), 25);
    EXPECT_EQ(sum(ps, 2), -10);  // downwards is positive, as in X
    for (const auto& p : ps) EXPECT_EQ(p[0], 0xF0);

    dev.clear();
    xdo({"mousedown", "1"});
    pump();
    xdo({"mousedown", "3"});
    pump();
    xdo({"mouseup", "1"});
    pump();
    xdo({"mouseup", "3"});
    pump();
    // A held button clears its bit. Button 1 takes 0x80 from 0xF0 and gives 0x70, button 3 then
    // takes 0x20 and gives 0x50, and the releases put the bits back in turn.
    EXPECT_EQ(dev.packets(), (std::vector<std::vector<int>>{
                                 {0x70, 0, 0}, {0x50, 0, 0}, {0xD0, 0, 0}, {0xF0, 0, 0}}));

    // A long move goes out in steps of at most 60, and the pointer is
    // warped back from the edge so DOS can keep moving.
    dev.clear();
    xdo({"mousemove_relative", "--", "-250", "0"});
    pump();
    ps = dev.packets();
    // No motion may be lost in the splitting: 250 in steps of at most 60 needs five packets or
    // more, and they must still add up.
    EXPECT_EQ(sum(ps, 1), -250);
    for (const auto& p : ps) EXPECT_GE(p[1], -60);
    Window root, child;
    int rx, ry, wx, wy;
    unsigned mask;
    XQueryPointer(dpy_, XtWindow(dos_widget), &root, &child, &rx, &ry, &wx, &wy, &mask);
    EXPECT_GE(wx, 40);

    // The device stays connected here, so an empty packet list shows that losing the focus alone
    // stops both motion and buttons.
    unfocus_func(dos_widget, nullptr, nullptr);
    EXPECT_FALSE(valoState & FOCUS);
    pump();
    dev.clear();
    xdo({"mousemove_relative", "--", "10", "10"});
    xdo({"click", "1"});
    pump();
    EXPECT_TRUE(dev.packets().empty());
}

TEST_F(FocusedMouse, NoMouseRefusesFocus) {
    vmouse_fd = -1;
    focus_func(dos_widget, nullptr, nullptr);
    EXPECT_FALSE(valoState & FOCUS);
    // The pointer was not grabbed: another client can grab it.
    Display* other = xvfb_.dpy();
    // The server answers AlreadyGrabbed while a different client holds the pointer, so success
    // here proves that focus_func left it free.
    EXPECT_EQ(XGrabPointer(other, DefaultRootWindow(other), False, 0, GrabModeAsync, GrabModeAsync,
                           None, None, CurrentTime),
              GrabSuccess);
    XUngrabPointer(other, CurrentTime);
    XSync(other, False);
}

}  // namespace

namespace {

// Unfocused buttons, seen through the trace and the server's bell: which
// row of the modifier table a press and its release take, and when the
// menu is asked for.
TEST_F(FocusedMouse, UnfocusedButtonsFollowTheModifierTable) {
    Display* watcher = xvfb_.dpy();
    int opcode, xkb_event, xkb_error, major = XkbMajorVersion, minor = XkbMinorVersion;
    ASSERT_TRUE(XkbQueryExtension(watcher, &opcode, &xkb_event, &xkb_error, &major, &minor));
    XkbSelectEvents(watcher, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(watcher, False);
    // Counts the bells since the last call. The first XSync gets the handler's bell requests
    // processed, the second brings the resulting events into the watcher's queue, so this order is
    // needed for a full count.
    auto bells = [&] {
        XSync(dpy_, False);
        XSync(watcher, False);
        int n = 0;
        while (XPending(watcher)) {
            XEvent e;
            XNextEvent(watcher, &e);
            n += e.type == xkb_event && reinterpret_cast<XkbAnyEvent*>(&e)->xkb_type == XkbBellNotify;
        }
        return n;
    };
    bells();

    FILE* trace = std::tmpfile();
    ASSERT_NE(trace, nullptr);
    log_fp = trace;
    debug_mask = T_GENERAL | T_XEVENT;
    char menubutton[] = "3";
    app_res.menubutton = menubutton;
    // In the mod number Shift counts 1, Ctrl 2 and Alt 4, and Caps Lock counts nothing: Shift with
    // Alt is 5. Buttons 4 and 5 are traced as button 3, yet the menu opens only for the real
    // button 3.
    const struct {
        unsigned button, state;
        const char* line;
        bool menu;
        int press_bells, release_bells;
    } cases[] = {
        {1, 0, "Button 1 mod 0 down", false, 0, 0},
        {1, ShiftMask | ControlMask | Mod1Mask, "Button 1 mod 7 down", false, 1, 1},
        {1, LockMask, "Button 1 mod 0 down", false, 0, 0},
        {2, LockMask | ControlMask, "Button 2 mod 2 down", false, 1, 0},
        {1, ShiftMask | ControlMask, "Button 1 mod 3 down", false, 1, 0},
        {2, ControlMask | Mod1Mask, "Button 2 mod 6 down", false, 1, 0},
        {3, 0, "Button 3 mod 0 down", true, 0, 0},
        {3, ShiftMask, "Button 3 mod 1 down", true, 1, 0},
        {4, Mod1Mask, "Button 3 mod 4 down", false, 1, 0},
        {5, ShiftMask | Mod1Mask, "Button 3 mod 5 down", false, 1, 0},
    };
    for (const auto& c : cases) {
        // Empties the trace, so that the searches below find only what this case wrote.
        std::rewind(trace);
        ftruncate(fileno(trace), 0);
        XEvent ev = {};
        ev.xbutton.type = ButtonPress;
        ev.xbutton.button = c.button;
        ev.xbutton.state = c.state;
        // The event is built by hand and passed straight to the handler, so the modifiers are
        // exactly those of the row, whatever the server's keyboard state.
        EXPECT_EQ(button_dispatch(dos_widget, &ev, nullptr), 0);
        EXPECT_EQ(bells(), c.press_bells) << c.line;
        ev.xbutton.type = ButtonRelease;
        EXPECT_EQ(button_dispatch(dos_widget, &ev, nullptr), 0);
        EXPECT_EQ(bells(), c.release_bells) << c.line << " (release)";
        std::fflush(trace);
        std::rewind(trace);
        char buf[512] = {};
        size_t n = std::fread(buf, 1, sizeof buf - 1, trace);
        std::string text(buf, n);
        EXPECT_NE(text.find(c.line), std::string::npos) << c.line << ": " << text;
        // Cuts the four letters of "down" and adds "up", so "Button 1 mod 7 down" also gives the
        // expected release line "Button 1 mod 7 up".
        std::string up = std::string(c.line, std::strlen(c.line) - 4) + "up";
        EXPECT_NE(text.find(up), std::string::npos) << up << ": " << text;
        EXPECT_EQ(text.find("Starting popup window") != std::string::npos, c.menu) << c.line;
    }
    // The globals let go of the trace file and of the local menubutton array before either goes
    // away.
    debug_mask = 0;
    log_fp = nullptr;
    std::fclose(trace);
    app_res.menubutton = nullptr;
}

}  // namespace
