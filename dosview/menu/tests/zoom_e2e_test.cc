// The zoom onto a virtual terminal end to end: valo in a window on a
// private X server, started by the simulated emulator, whose console keeps
// every control it is sent in its log.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>

#include <sstream>
#include <string>
#include <vector>

#include "session.h"
#include "xharness.h"
#include "xinput.h"
#include "xmotif.h"
#include "xvfb_suite.h"
#include "xwin.h"

namespace {

using Lines = std::vector<std::string>;

// Runs one simulated session and drives its window: requests go to the simulator through ask, keys
// and clicks through the X server. Reading the log consumes it, so the order of the reads in a
// test decides which lines a comparison sees.
class Session : public SimSession {
  public:
    Session(Display* dpy, const std::string& display, const std::vector<std::string>& opts,
            const std::string& dosconfig = "")
        : dpy_(dpy), in_(display) {
        // The fixed emulator pid lets the expected logs spell it out, as in "v86 cmd=6
        // args=4242,8,0,0".
        std::vector<std::string> o = {"--v86pid", "4242"};
        o.insert(o.end(), opts.begin(), opts.end());
        start(o, {"VALO_LOG=" + path("valo.log") + ":1fff", "DISPLAY=" + display,
                  dosconfig.empty() ? "-DOSCONFIG" : "DOSCONFIG=" + dosconfig});
    }
    // Also sets win, which the pointer and image helpers need. It can be called again on a running
    // session, as zoom does after tests that have called it themselves.
    bool up() {
        if (ask("wait-ready 20", 25000) != "ok ready") return false;
        win = xh::find_window(dpy_, "DOS", 10000);
        return win && xh::wait_mapped(dpy_, win) && in_.ok();
    }
    // The log lines since it was last read, valo's pid written as PID.
    Lines log() {
        Lines lines;
        // Lines that log_until put aside come first, so nothing is lost or reordered between
        // reads.
        lines.swap(held_);
        std::string a = ask("log");
        // A refused request comes back as the single line, so a failed comparison shows the
        // simulator's answer.
        if (a.compare(0, 3, "ok ") != 0) return {a};
        std::istringstream in(a.substr(3));
        std::string l;
        while (std::getline(in, l, ';')) {
            if (l.empty()) continue;
            size_t at = l.find(" pid=");
            // valo's pid differs from run to run. It is learned from the first terminal line that
            // carries it, "vt02 OPEN pid=...", and replaced from that line on.
            if (pid_.empty() && l.find("vt0") == 0 && at != std::string::npos) pid_ = l.substr(at + 5);
            if (!pid_.empty())
                for (const char* before : {"=", " "})
                    for (size_t p; (p = l.find(before + pid_)) != std::string::npos;) l.replace(p + 1, pid_.size(), "PID");
            lines.push_back(l);
        }
        return lines;
    }
    // The log up to the first line beginning with `last`; the lines after
    // it are kept for the next read.
    Lines log_until(const std::string& last) {
        // Gathers lines over several polls, because the controls arrive while valo is still
        // working. If the line never comes, what was gathered is returned after ten seconds and
        // the caller's comparison shows how far it got.
        Lines all;
        xh::eventually(10000, [&] {
            for (const std::string& l : log()) all.push_back(l);
            for (size_t i = 0; i < all.size(); i++) {
                if (all[i].rfind(last, 0) != 0) continue;
                // The tail has to be saved before the resize below drops it.
                held_.assign(all.begin() + static_cast<long>(i) + 1, all.end());
                all.resize(i + 1);
                return true;
            }
            return false;
        });
        return all;
    }
    // Picks the menu's third entry (zoom or unzoom), or the one at
    // `index`, with the menu button; `first` goes to the simulator once the
    // menu is up (the hot key's own lock-state check is over by then).
    bool pick_zoom_item(const std::string& first = "", size_t index = 2) {
        // The menu of an earlier pick may still be up: its items are not ours.
        xh::eventually(5000, [&] { return posted_menu() == 0; });
        xh::Geometry g = xh::root_geometry(dpy_, win);
        // The pointer is put inside the DOS window before the keys are sent; the menu also opens
        // near it.
        in_.move(g.x + 200, g.y + 150);
        in_.sync();
        if (!in_.chord("alt+d")) return false;
        Window menu = 0;
        std::vector<xh::WindowNode> entries;
        bool posted = xh::eventually(5000, [&] {
            menu = posted_menu();
            // Four entries is the smallest menu: the label, the separator, "unzoom" and "quit".
            // Waiting for them avoids clicking while the menu is still being mapped.
            return menu && (entries = xh::viewable_at_depth(dpy_, menu, 2)).size() >= 4;
        });
        if (!posted) return false;
        if (!first.empty() && ask(first).compare(0, 2, "ok") != 0) return false;
        // Discarded, so that the next read begins with what the chosen item causes.
        log();  // what the hot key itself asked for
        if (index >= entries.size()) return false;
        const xh::WindowNode& item = entries[index];
        in_.click_at(item.id, item.geo.width / 2, item.geo.height / 2, 3);
        in_.sync();
        return true;
    }
    std::string trace() { return xh::slurp(path("valo.log")); }
    // White pixels in the window: the notices' background.
    int white() {
        // The mask leaves out the byte above the colour, which need not be zero in a pixel.
        xh::Image im = xh::grab(dpy_, win);
        int n = 0;
        for (int y = 0; y < im.height; y++)
            for (int x = 0; x < im.width; x++) n += (im.at(x, y) & 0xffffff) == 0xffffff;
        return n;
    }
    // The console's state: its head (active terminal, LEDs, devices) and
    // each open terminal's part.
    Lines console() {
        // Splits the reply at the bars and trims each part. The holder is cut off so that states
        // taken before and after a zoom can be compared as text.
        std::string a = ask("console");
        Lines parts;
        std::istringstream in(a);
        std::string p;
        while (std::getline(in, p, '|')) {
            while (!p.empty() && p.back() == ' ') p.pop_back();
            while (!p.empty() && p.front() == ' ') p.erase(0, 1);
            size_t h = p.find(" holder=");
            if (h != std::string::npos) p.erase(h);
            parts.push_back(p);
        }
        return parts;
    }
    Window win = 0;

  private:
    // Finds a menu by its shell: a visible top-level window that bypasses the window manager.
    // XQueryTree lists children from bottom to top, so the last match is the uppermost. A window
    // that vanishes during the walk makes its attribute call fail and is passed over.
    Window posted_menu() {
        Window root = DefaultRootWindow(dpy_), parent, *kids = nullptr;
        unsigned n = 0;
        Window found = 0;
        if (XQueryTree(dpy_, root, &root, &parent, &kids, &n)) {
            for (unsigned i = 0; i < n; i++) {
                XWindowAttributes a;
                if (XGetWindowAttributes(dpy_, kids[i], &a) && a.override_redirect && a.map_state == IsViewable)
                    found = kids[i];
            }
            XFree(kids);
        }
        return found;
    }
    Display* dpy_;
    xh::Input in_;
    std::string pid_;
    Lines held_;
};

class Zoom : public xh::XvfbSuite {
  protected:
    // Menus and dialogs can be destroyed between being listed and being queried, and the X error
    // from that must not end the test.
    void SetUp() override { xh::tolerate_vanished_windows(); }
};

// A CGA session on a VGA console, DOS's Caps Lock on.
const Lines kZoomLog = {
    "console OPEN",
    "console IOCTL 0x5600 arg=0 len=0 VT_OPENQRY -> 0 vt=2",
    "console IOCTL 0x5401 arg=0 len=0 TCGETA -> 0 iflag=ffff oflag=0001 cflag=00bf lflag=00ff line=1 vmin=6 vtime=7",
    "console IOCTL 0x5603 arg=0 len=6 VT_GETSTATE -> 0 active=1 signal=0 state=0002",
    "vt02 OPEN pid=PID",
    "vt02 IOCTL 0x4b06 arg=0 len=0 KDSKBMODE 0 -> 0",
    "vt02 IOCTL 0x5407 arg=0 len=17 TCSETAW iflag=e40b oflag=0000 cflag=00bf lflag=0080 line=1 vmin=1 vtime=0 -> 0",
    "vt02 IOCTL 0x5606 arg=2 len=0 VT_ACTIVATE 2 -> 0",
    "vt02 IOCTL 0x5607 arg=2 len=0 VT_WAITACTIVE 2 -> 0",
    "vt02 IOCTL 0x4b3e arg=0 len=0 KDCONTYPE -> 1",
    "vt02 FSTAT -> 2",
    "vt02 IOCTL 0x4d23 arg=0 len=16 MULT_CON_INIT id1=PID id2=4242 -> 0 mc_id=4d430002 mc_data=da7a02",
    "vt02 IOCTL 0x77730001 arg=0 len=0 KDDISPINFO -> 0 disp=5 mon=3",
    "vt02 STR 0xaf0a len=0 GETPPIFUNC -> 0 50504931010002000df0ad0b",
    "screen IOCTL 0xaf20 arg=0 len=48 SETPPIFUNC pid=4242 kind=0 record=20 contype=1 disp=5 mon=3 "
    "mc_id=4d430002 mc_data=da7a02 -> 0",
    "kbd IOCTL 0xaf20 arg=0 len=60 SETPPIFUNC pid=4242 kind=20002 record=32 contype=1 mc_id=4d430002 "
    "mc_data=da7a02 -> 0",
    "mouse IOCTL 0xaf20 arg=0 len=28 SETPPIFUNC pid=4242 kind=0 record=0 -> 0",
    "kbd IOCTL 0xaf1c arg=0 len=0 PPI_ENABLE 0 -> 0",
    "vt02 STR 0xaf1e len=2 SETZOOM mods=10 scan=20 -> 0",
    "vt02 IOCTL 0x5601 arg=0 len=0 VT_GETMODE -> 0 mode=0 waitv=0 rel=0 acq=0 fr=0",
    "vt02 IOCTL 0x5602 arg=0 len=8 VT_SETMODE mode=1 waitv=0 rel=10 acq=12 fr=15 -> 0",
    "vt02 IOCTL 0x4b0a arg=1 len=0 KDSETMODE 1 -> 0",
    "vt02 IOCTL 0x5603 arg=0 len=6 VT_GETSTATE -> 0 active=2 signal=0 state=0006",
    "vt02 IOCTL 0x5605 arg=2 len=0 VT_RELDISP 2 -> 0",
    "vt02 IOCTL 0x4b31 arg=0 len=0 KDGETLED -> 0 0",
    "screen IOCTL 0xaf15 arg=0 len=0 MIOC_ACQUIRE -> 0",
    "kbd IOCTL 0xaf14 arg=0 len=0 KBLEDQUERY -> 0 1",
    "vt02 IOCTL 0x4b32 arg=4 len=0 KDSETLED 4 -> 0",
    "v86 cmd=6 args=4242,8,0,0",
};

// The unzoom, whoever asked for it: the screen released, the PPI off, the
// terminal put back as the console had it and closed, the emulator told,
// the mouse disconnected.
const Lines kUnzoomLog = {
    "screen IOCTL 0xaf16 arg=0 len=0 MIOC_RELEASE -> 0",
    "kbd IOCTL 0xaf1d arg=0 len=0 PPI_DISABLE 0 -> 0",
    "vt02 IOCTL 0x4b32 arg=0 len=0 KDSETLED 0 -> 0",
    "vt02 IOCTL 0x4b0a arg=0 len=0 KDSETMODE 0 -> 0",
    "vt02 IOCTL 0x5602 arg=0 len=8 VT_SETMODE mode=0 waitv=0 rel=0 acq=0 fr=0 -> 0",
    "vt02 IOCTL 0x5407 arg=0 len=17 TCSETAW iflag=ffff oflag=0001 cflag=00bf lflag=00ff line=1 vmin=6 vtime=7 -> 0",
    "vt02 IOCTL 0x4b06 arg=1 len=0 KDSKBMODE 1 -> 0",
    "vt02 IOCTL 0x5603 arg=0 len=6 VT_GETSTATE -> 0 active=2 signal=0 state=0006",
    "vt02 IOCTL 0x5606 arg=1 len=0 VT_ACTIVATE 1 -> 0",
    "vt02 IOCTL 0x5607 arg=1 len=0 VT_WAITACTIVE 1 -> 0",
    "vt02 CLOSE",
    "v86 cmd=17 args=4242,8,0,0",
    "zoom signal received from PID",
    "mouse IOCTL 0xaf21 arg=0 len=0 PPI_DISCONNECT -> 0",
};

// Zoomed from the menu, with the log read up to the zoom's last request.
void zoom(Session& s, Lines* log = nullptr) {
    // A failed ASSERT leaves this helper but not the calling test, which goes on to its own
    // checks.
    ASSERT_TRUE(s.up()) << s.stderr_text();
    // The lock state is set once the menu is up, and the zoom then picks it up: the log has
    // KBLEDQUERY returning 1 and KDSETLED sending 4.
    ASSERT_TRUE(s.pick_zoom_item("leds 1"));
    Lines l = s.log_until("v86 cmd=6");
    if (log) *log = l;
}

// Compares the whole log, not selected lines, so an added, missing or reordered control fails the
// test.
TEST_F(Zoom, FromTheMenuSendsEveryControlInOrderAndShowsTheNotice) {
    Session s(xvfb->dpy(), xvfb->display(), {"--adapter", "cga"});
    ASSERT_TRUE(s.up()) << s.stderr_text();
    // The plain session has no white pixel, so the white counted after the zoom must come from the
    // notice.
    EXPECT_EQ(s.white(), 0);
    Lines log;
    zoom(s, &log);
    EXPECT_EQ(log, kZoomLog);
    Lines c = s.console();
    ASSERT_GE(c.size(), 3u);
    EXPECT_EQ(c[0], "ok active=2 pending=0 leds=4 dosleds=1 ppi=on switched=screen,kbd,mouse, held=yes "
                    "setzoom=vt02,10,20");
    // Part 0 is the head and part 1 the terminal that was open before, so the zoomed terminal is
    // part 2. Its values are those sent by TCSETAW, VT_SETMODE, KDSKBMODE and KDSETMODE in the
    // log.
    EXPECT_EQ(c[2], "vt02 opens=1 mode=process rel=10 acq=12 fr=15 kb=0 kd=1 iflag=e40b oflag=0000 "
                    "cflag=00bf lflag=0080 vmin=1 vtime=0");
    std::string trace = s.trace();
    // The position follows from the font: five character widths of 6, and two line heights of 13.
    EXPECT_NE(trace.find("\tMSG(30,26):dos is zoomed onto screen vt02.\n"), std::string::npos) << trace;
    EXPECT_TRUE(xh::eventually(5000, [&] { return s.white() > 1000; }));
    // An update while zoomed is taken but not drawn.
    EXPECT_EQ(s.ask("update").substr(0, 2), "ok");
    EXPECT_TRUE(xh::eventually(5000, [&] { return s.trace().find("scrn evnt while zoomed\n") != std::string::npos; }));
}

struct UnzoomCase {
    const char* what;
    const char* command;  // to the simulator; null: the menu's "unzoom"
    const char* asked;    // valo's trace line for it
    const char* sent;     // the simulator's log line for it, "" for none
};

class Unzoom : public Zoom, public ::testing::WithParamInterface<UnzoomCase> {};

// Runs the same checks for each way of asking, since the console must end up the same whoever
// asked. A second zoom at the end shows that nothing left over blocks a new one.
TEST_P(Unzoom, PutsTheConsoleBackAndTheWindowShowsTheSessionAgain) {
    UnzoomCase k = GetParam();
    Session s(xvfb->dpy(), xvfb->display(), {"--adapter", "cga"});
    ASSERT_TRUE(s.up()) << s.stderr_text();
    Lines before = s.console();
    zoom(s);
    if (k.command) ASSERT_EQ(s.ask(k.command), "ok");
    else ASSERT_TRUE(s.pick_zoom_item());
    Lines want = kUnzoomLog;
    // The simulator logs its own request ahead of valo's answer; the menu's item produces no such
    // line.
    if (*k.sent) want.insert(want.begin(), k.sent);
    EXPECT_EQ(s.log_until("mouse IOCTL 0xaf21"), want) << k.what;
    Lines after = s.console();
    ASSERT_EQ(after.size(), before.size()) << k.what;
    // Written out instead of compared with the earlier head, because the DOS lock state was
    // changed on the way and stays at 1 while the console's LEDs are back at 0.
    EXPECT_EQ(after[0], "ok active=1 pending=0 leds=0 dosleds=1 ppi=off switched= held=no setzoom=none") << k.what;
    for (size_t i = 1; i < after.size(); i++) EXPECT_EQ(after[i], before[i]) << k.what;
    std::string trace = s.trace();
    EXPECT_NE(trace.find(k.asked), std::string::npos) << k.what;
    EXPECT_TRUE(xh::eventually(5000, [&] { return s.trace().find("UnzoomValoCleanup\n") != std::string::npos; }));
    // The notice is gone once no white is left, which matches the count before the zoom.
    EXPECT_TRUE(xh::eventually(5000, [&] { return s.white() == 0; })) << k.what;
    // The window shows the session again, and a new zoom may begin.
    ASSERT_EQ(s.ask("text 0 0 07 back"), "ok");
    EXPECT_EQ(s.ask("update wait"), "ok released");
    ASSERT_TRUE(s.pick_zoom_item()) << k.what;
    Lines again = s.log_until("v86 cmd=6");
    // log_until returns whatever it has when the wait runs out, so the last line has to be checked
    // as well.
    EXPECT_FALSE(again.empty() || again.back().rfind("v86 cmd=6", 0) != 0) << k.what;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Unzoom,
    ::testing::Values(UnzoomCase{"the emulator's signal", "unzoom", "unzoomDOS valoState=222\n",
                                 "unzoom: zoom signal to pid PID"},
                      UnzoomCase{"the hot key on the terminal", "hotkey", "unzoomDOS valoState=222\n",
                                 "hotkey mods=10 scan=20 on vt02: zoom signal to pid PID"},
                      UnzoomCase{"the menu's item", nullptr, "unzoom_func\n", ""}),
    [](const ::testing::TestParamInfo<UnzoomCase>& i) {
        // The menu case has no command, and its null pointer must not be made into a string.
        return std::string(i.param.command ? i.param.command : "menu");
    });

// The terminal is in process mode, so a switch waits for valo's reply. Leaving, valo frees the
// screen and resets the LEDs before VT_RELDISP 1 permits the switch. Returning, it acknowledges
// with VT_RELDISP 2 first and then takes the screen and the LEDs back. Signals 10 and 12 are the
// ones named by the VT_SETMODE of the zoom.
TEST_F(Zoom, SwitchingAwayReleasesTheScreenAndComingBackTakesItAgain) {
    Session s(xvfb->dpy(), xvfb->display(), {"--adapter", "cga"});
    zoom(s);
    EXPECT_EQ(s.ask("vt 1"), "ok active=1");
    Lines away = s.log_until("zoom signal received");
    const Lines want_away = {
        "user switch to vt1",
        "vt02 signal 10 (release) to pid PID",
        "screen IOCTL 0xaf16 arg=0 len=0 MIOC_RELEASE -> 0",
        "vt02 IOCTL 0x4b32 arg=0 len=0 KDSETLED 0 -> 0",
        "vt02 IOCTL 0x5605 arg=1 len=0 VT_RELDISP 1 -> 0",
        "zoom signal received from PID",
    };
    EXPECT_EQ(away, want_away);
    // The trailing space is part of the match, so a terminal number that merely begins with 1
    // would not pass.
    EXPECT_EQ(s.console()[0].substr(0, 12), "ok active=1 ");
    EXPECT_EQ(s.ask("vt 2"), "ok active=2");
    const Lines want_back = {
        "user switch to vt2",
        "vt02 signal 12 (acquire) to pid PID",
        "vt02 IOCTL 0x5605 arg=2 len=0 VT_RELDISP 2 -> 0",
        "vt02 IOCTL 0x4b31 arg=0 len=0 KDGETLED -> 0 0",
        "screen IOCTL 0xaf15 arg=0 len=0 MIOC_ACQUIRE -> 0",
        "kbd IOCTL 0xaf14 arg=0 len=0 KBLEDQUERY -> 0 1",
        "vt02 IOCTL 0x4b32 arg=4 len=0 KDSETLED 4 -> 0",
    };
    EXPECT_EQ(s.log_until("vt02 IOCTL 0x4b32"), want_back);
    EXPECT_EQ(s.console()[0].rfind("ok active=2 pending=0 leds=4 dosleds=1 ppi=on", 0), 0u);
    EXPECT_NE(s.trace().find("SIGUSR1: switch_from_vt\n"), std::string::npos);
}

// With the screen still held, valo answers VT_RELDISP 0, which refuses the switch, and the console
// stays as it was. The failure applies once: the unzoom below expects the same MIOC_RELEASE to
// return 0.
TEST_F(Zoom, ReleaseThatFailsRefusesTheSwitch) {
    Session s(xvfb->dpy(), xvfb->display(), {"--adapter", "cga"});
    zoom(s);
    ASSERT_EQ(s.ask("fail MIOC_RELEASE").substr(0, 2), "ok");
    EXPECT_EQ(s.ask("vt 1"), "error refused active=2");
    Lines log = s.log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "vt02 IOCTL 0x5605 arg=0 len=0 VT_RELDISP 0 -> 0");
    EXPECT_EQ(s.console()[0].rfind("ok active=2 pending=0 leds=4 dosleds=1 ppi=on", 0), 0u);
    // Still holding the terminal: the unzoom releases the screen.
    ASSERT_EQ(s.ask("unzoom"), "ok");
    Lines want = kUnzoomLog;
    want.insert(want.begin(), "unzoom: zoom signal to pid PID");
    EXPECT_EQ(s.log_until("mouse IOCTL 0xaf21"), want);
}

// Names the control made to fail and what valo should report for it. in_init separates the
// failures that trace "rondelZoomInit failed" from the one that comes later.
struct FailCase {
    const char* control;
    const char* error;   // the dialog's first line
    bool in_init;        // the set-up failed, before the PPI enable
};

class FailingStep : public Zoom, public ::testing::WithParamInterface<FailCase> {};

TEST_P(FailingStep, ShowsTheErrorAndLeavesTheConsoleAsItWas) {
    FailCase k = GetParam();
    Session s(xvfb->dpy(), xvfb->display(), {"--adapter", "cga"});
    ASSERT_TRUE(s.up()) << s.stderr_text();
    Lines before = s.console();
    ASSERT_EQ(s.ask(std::string("fail ") + k.control).substr(0, 2), "ok");
    ASSERT_TRUE(s.pick_zoom_item());
    // Motif names a dialog's shell by adding "_popup" to the dialog's own name, here the
    // "dosWarning" given by create_warning.
    Window dialog = xh::find_window_named(xvfb->dpy(), "dosWarning_popup", 10000);
    ASSERT_NE(dialog, 0u) << k.control;
    EXPECT_TRUE(xh::wait_mapped(xvfb->dpy(), dialog));
    EXPECT_TRUE(xh::eventually(5000, [&] {
        // The trace is polled, since the dialog can be mapped before the message is found in the
        // file.
        return s.trace().find(std::string("ERRMSG:") + k.error + "\n") != std::string::npos;
    })) << k.control << "\n" << s.trace();
    Lines after = s.console();
    ASSERT_EQ(after.size(), before.size()) << k.control;
    EXPECT_EQ(after[0].substr(0, 12), "ok active=1 ") << k.control;
    for (size_t i = 1; i < after.size(); i++) EXPECT_EQ(after[i], before[i]) << k.control;
    // A notice put up for the attempt is taken down again.
    std::string trace = s.trace();
    // Compares two absences: either both messages are in the trace or neither is. It therefore
    // holds for steps that fail before the notice is put up as well as after.
    EXPECT_EQ(trace.find("Creating zoomed message\n") == std::string::npos,
              trace.find("Remove zoomed message\n") == std::string::npos)
        << k.control;
    EXPECT_EQ(trace.find("rondelZoomInit failed\n") != std::string::npos, k.in_init) << k.control;
}

INSTANTIATE_TEST_SUITE_P(
    Controls, FailingStep,
    ::testing::Values(FailCase{"VT_OPENQRY", "Error: Could not get a new screen.", true},
                      FailCase{"TCSETAW", "Error: Could not get a new screen.", true},
                      FailCase{"VT_ACTIVATE", "Error: Could not get a new screen.", true},
                      FailCase{"KDDISPINFO", "Error: Internal RONDEL error.", true},
                      FailCase{"GETPPIFUNC", "Error: Internal RONDEL error.", true},
                      FailCase{"SETPPIFUNC", "Error: Internal RONDEL error.", true},
                      FailCase{"PPI_ENABLE", "Error: Internal RONDEL error.", false}),
    [](const ::testing::TestParamInfo<FailCase>& i) { return std::string(i.param.control); });

// No unzoom is requested here: on SIGTERM valo has to restore the console itself while ending. The
// exit is awaited first, so the state read afterwards is final.
TEST_F(Zoom, EndingWhileZoomedPutsTheConsoleBack) {
    Session s(xvfb->dpy(), xvfb->display(), {"--adapter", "cga"});
    ASSERT_TRUE(s.up()) << s.stderr_text();
    Lines before = s.console();
    zoom(s);
    EXPECT_EQ(s.ask("kill TERM"), "ok");
    EXPECT_EQ(s.ask("wait-exit 10").substr(0, 23), "ok status=0 sigterm=yes");
    Lines after = s.console();
    ASSERT_EQ(after.size(), before.size());
    // The same head as after an ordinary unzoom.
    EXPECT_EQ(after[0], "ok active=1 pending=0 leds=0 dosleds=1 ppi=off switched= held=no setzoom=none");
    for (size_t i = 1; i < after.size(); i++) EXPECT_EQ(after[i], before[i]);
}

}  // namespace

namespace {

// A VGA session cannot zoom onto an EGA console: "zoom" is dimmed and
// choosing it does nothing.
TEST_F(Zoom, DimmedWhereTheConsoleCannotShowTheSession) {
    Session s(xvfb->dpy(), xvfb->display(), {"--adapter", "vga", "--console", "ega"});
    ASSERT_TRUE(s.up()) << s.stderr_text();
    // True says that the click was sent, not that the item acted on it.
    ASSERT_TRUE(s.pick_zoom_item());
    EXPECT_EQ(s.ask("text 0 0 07 still"), "ok");
    // A completed update shows that the session still works after the click, and it comes before
    // the checks that nothing else happened.
    EXPECT_EQ(s.ask("update wait"), "ok released");
    std::string trace = s.trace();
    // Row 4 is the VGA session and column 3 the EGA console, both counted from zero.
    EXPECT_NE(trace.find("Cannot zoom: not allowed 4 on 3\n"), std::string::npos);
    EXPECT_EQ(trace.find("zoom_func"), std::string::npos) << trace;
    for (const std::string& l : s.log()) EXPECT_EQ(l.find("VT_OPENQRY"), std::string::npos) << l;
}

}  // namespace

namespace {

// The drivers refusing to let go: the error, the screen taken back, the
// session still on its terminal; the next unzoom ends it.
TEST_F(Zoom, UnzoomTheDriversRefuseKeepsTheSessionOnItsTerminal) {
    Session s(xvfb->dpy(), xvfb->display(), {"--adapter", "cga"});
    zoom(s);
    // Fails PPI_DISABLE once, after the screen has already been released. valo then has to acquire
    // the screen again, which is the last line expected below.
    ASSERT_EQ(s.ask("fail PPI_DISABLE").substr(0, 2), "ok");
    ASSERT_EQ(s.ask("unzoom"), "ok");
    const Lines want = {
        "unzoom: zoom signal to pid PID",
        "screen IOCTL 0xaf16 arg=0 len=0 MIOC_RELEASE -> 0",
        "kbd IOCTL 0xaf1d arg=0 len=0 PPI_DISABLE 0 -> -1 EIO",
        "screen IOCTL 0xaf15 arg=0 len=0 MIOC_ACQUIRE -> 0",
    };
    EXPECT_EQ(s.log_until("screen IOCTL 0xaf15"), want);
    Window dialog = xh::find_window_named(xvfb->dpy(), "dosWarning_popup", 10000);
    EXPECT_NE(dialog, 0u);
    EXPECT_TRUE(xh::eventually(5000, [&] {
        return s.trace().find("ERRMSG:Error: Internal RONDEL error.\n") != std::string::npos;
    }));
    EXPECT_EQ(s.console()[0].rfind("ok active=2 ", 0), 0u);
    // The refusal is used up, so this second request runs through to the mouse's disconnect and
    // the console returns to terminal 1.
    ASSERT_EQ(s.ask("unzoom"), "ok");
    Lines again = s.log_until("mouse IOCTL 0xaf21");
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again.back(), "mouse IOCTL 0xaf21 arg=0 len=0 PPI_DISCONNECT -> 0");
    EXPECT_EQ(s.console()[0].rfind("ok active=1 ", 0), 0u);
}

}  // namespace

namespace {

// DOSCONFIG's ":USE_EGA:" has the emulator drive a VGA console as an EGA.
TEST_F(Zoom, UseEgaHandsTheDisplayDriverAnEga) {
    Session s(xvfb->dpy(), xvfb->display(), {"--adapter", "cga"}, "x:USE_EGA:y");
    Lines log;
    zoom(s, &log);
    // Without the flag the test would pass if the log held no screen record at all, since the loop
    // would have nothing to check.
    bool seen = false;
    for (const std::string& l : log)
        if (l.rfind("screen IOCTL 0xaf20", 0) == 0) {
            seen = true;
            // The same session without the setting sends disp=5 mon=3, as kZoomLog has it.
            EXPECT_NE(l.find(" disp=4 mon=0 "), std::string::npos) << l;
        }
    EXPECT_TRUE(seen);
    EXPECT_NE(s.trace().find("vtsc_init() kdtype=1 disptype=4 montype=0\n"), std::string::npos);
}

}  // namespace

namespace {

// Whether some client holds the pointer grab: ours is refused then.
bool pointer_grabbed(Display* dpy) {
    // A client cannot ask who holds the grab, so this tries to take it. Success means that it was
    // free, and it is given back at once; the sync makes sure that the server has handled the
    // release before the caller goes on.
    int r = XGrabPointer(dpy, DefaultRootWindow(dpy), False, 0, GrabModeAsync, GrabModeAsync, None, None,
                         CurrentTime);
    if (r == GrabSuccess) XUngrabPointer(dpy, CurrentTime);
    XSync(dpy, False);
    return r == AlreadyGrabbed;
}

// With the pointer captured for the DOS mouse, the zoom keeps it; leaving
// the terminal lets it go, and the unzoom's clean-up captures it again.
TEST_F(Zoom, CapturedPointerFollowsTheTerminal) {
    // Follows one grab through focus, zoom, a switch away and the unzoom. Each check is polled,
    // because valo grabs and releases in its own time after the request is answered.
    Session s(xvfb->dpy(), xvfb->display(), {"--adapter", "cga"});
    ASSERT_TRUE(s.up()) << s.stderr_text();
    // Entries 0 and 1 are the label and the separator and 2 is "zoom", so 3 is "focus" in an
    // unzoomed, unfocused session.
    ASSERT_TRUE(s.pick_zoom_item("", 3));  // "focus"
    Display* dpy = xvfb->dpy();
    ASSERT_TRUE(xh::eventually(5000, [&] { return pointer_grabbed(dpy); }));
    ASSERT_TRUE(s.pick_zoom_item());
    s.log_until("v86 cmd=6");
    EXPECT_TRUE(xh::eventually(5000, [&] { return pointer_grabbed(dpy); }));
    EXPECT_EQ(s.ask("vt 1"), "ok active=1");
    EXPECT_TRUE(xh::eventually(5000, [&] { return !pointer_grabbed(dpy); }));
    // Sent while terminal 1 is active, so the unzoom also has to work for a session that has been
    // switched away from.
    EXPECT_EQ(s.ask("unzoom"), "ok");
    s.log_until("mouse IOCTL 0xaf21");
    EXPECT_TRUE(xh::eventually(5000, [&] { return pointer_grabbed(dpy); }));
    EXPECT_TRUE(xh::eventually(5000, [&] { return s.trace().find("UnzoomValoCleanup\n") != std::string::npos; }));
}

}  // namespace
