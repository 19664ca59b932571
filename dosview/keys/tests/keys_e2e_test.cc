// Typing into valo's window under a private X server, with XTEST input,
// against the simulated emulator's DOS prompt.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "session.h"
#include "xharness.h"
#include "xvfb_suite.h"

#include <X11/XKBlib.h>

namespace {

class Session : public SimSession {
  public:
    Session(const std::vector<std::string>& opts, const std::string& display) : display_(display) {
        SimSession::start(opts, {"VALO_LOG=" + path("valo.log") + ":1fff", "DISPLAY=" + display});
    }
    // Up and running, with the pointer over the window so that it has the
    // keyboard (no window manager: focus follows the pointer).
    bool start(Display* dpy, bool pointer_inside = true) {
        // The server outlives each session: an earlier one's menu, gone
        // with its grab, may have left the focus at None, and its lock keys on.
        XSetInputFocus(dpy, PointerRoot, RevertToPointerRoot, CurrentTime);
        XkbLockModifiers(dpy, XkbUseCoreKbd, 0xff, 0);
        XSync(dpy, False);
        if (ask("wait-ready 20", 25000) != "ok ready") return false;
        ::Window w = xh::find_window(dpy, "DOS");
        if (!w || !xh::wait_mapped(dpy, w)) return false;
        if (pointer_inside) xdo({"mousemove", "--window", std::to_string(w), "200", "150"});
        window = w;
        return true;
    }
    void xdo(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        xh::run(args, nullptr, {"DISPLAY=" + display_});
    }
    // The scancodes received, gathered until `bytes` of them have come.
    std::string keys(size_t bytes) {
        std::string all;
        xh::eventually(8000, [&] {
            std::string k = ask("keys");
            if (k.size() > 3) all += (all.empty() ? "" : " ") + k.substr(3);
            return (all.size() + 1) / 3 >= bytes;
        });
        return all;
    }
    std::string screen_row0() {
        std::string s = ask("screen");
        return s.substr(3, s.find('|') - 3);
    }
    std::string trace() { return xh::slurp(path("valo.log")); }

    ::Window window = 0;

  private:
    std::string display_;
};

class Typing : public xh::XvfbSuite {};

// Pixels of row 0, columns 4-6 (just after the prompt) that differ from the
// window's background.
int ink_after_prompt(Display* dpy, ::Window w) {
    xh::Image im = xh::grab(dpy, w);
    if (im.width < 80 || im.height < 25) return -1;
    uint32_t bg = im.at(im.width - 1, im.height - 1);
    int n = 0;
    for (int y = 0; y < im.height / 25; y++)
        for (int x = 4 * im.width / 80; x < 7 * im.width / 80; x++) n += im.at(x, y) != bg;
    return n;
}

TEST_F(Typing, TextArrivesAsScancodesAndIsEchoed) {
    Session s({"--echo"}, xvfb->display());
    ASSERT_TRUE(s.start(xvfb->dpy())) << s.stderr_text();
    ::Window w = xh::find_window(xvfb->dpy(), "DOS");
    EXPECT_EQ(ink_after_prompt(xvfb->dpy(), w), 0);
    s.xdo({"type", "--delay", "20", "dir"});
    EXPECT_EQ(s.keys(6), "20 a0 17 97 13 93");
    EXPECT_EQ(s.screen_row0(), "C:\\>dir");
    // And the window shows it.
    EXPECT_TRUE(xh::eventually(5000, [&] { return ink_after_prompt(xvfb->dpy(), w) > 20; }));
    s.xdo({"type", "--delay", "20", " D"});
    // xdotool lets go of Shift before the letter.
    EXPECT_EQ(s.keys(8), "39 b9 2a 20 aa a0");
    EXPECT_EQ(s.screen_row0(), "C:\\>dir D");
    // The shipped keycode table is in use, not the built-in one.
    EXPECT_NE(s.trace().find("file ok.\n"), std::string::npos);
}

// As a window manager does it: the keyboard focus on the top-level window,
// the pointer elsewhere.
TEST_F(Typing, KeysReachDosWhenTheShellHasTheFocus) {
    Session s({"--echo"}, xvfb->display());
    ASSERT_TRUE(s.start(xvfb->dpy(), false)) << s.stderr_text();
    s.xdo({"mousemove", "1000", "740"});
    s.xdo({"windowfocus", "--sync", std::to_string(s.window)});
    s.xdo({"type", "--delay", "20", "ver"});
    EXPECT_EQ(s.keys(6), "2f af 12 92 13 93");
    EXPECT_EQ(s.screen_row0(), "C:\\>ver");
}

// The menu hot key (the default ALT-d) goes to the menu: DOS sees Alt let
// go and never the d.
TEST_F(Typing, HotKeyIsCaughtAndNotPassedOn) {
    Session s({"--echo"}, xvfb->display());
    ASSERT_TRUE(s.start(xvfb->dpy())) << s.stderr_text();
    s.xdo({"keydown", "Alt_L", "key", "d", "keyup", "Alt_L"});
    std::string k = s.keys(2 + 6);
    EXPECT_EQ(k.substr(0, 20), "38 38 b8 e0 38 e0 b8") << k;
    EXPECT_EQ(k.substr(k.size() - 2), "b8") << k;
    EXPECT_EQ(k.find("20"), std::string::npos) << k;
    EXPECT_EQ(k.find("a0"), std::string::npos) << k;
    EXPECT_NE(s.trace().find("Menu seq.  seqState=8\n"), std::string::npos);
    EXPECT_EQ(s.screen_row0(), "C:\\>");
}

TEST_F(Typing, BurstOfSixtyKeysArrivesWhole) {
    Session s({"--echo"}, xvfb->display());
    ASSERT_TRUE(s.start(xvfb->dpy())) << s.stderr_text();
    const std::string text = "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwx";
    ASSERT_EQ(text.size(), 60u);
    s.xdo({"type", "--delay", "0", text});
    std::string k = s.keys(120);
    EXPECT_EQ(k.size(), 120u * 3 - 1) << k;
    EXPECT_TRUE(xh::eventually(5000, [&] { return s.screen_row0() == "C:\\>" + text; }))
        << s.screen_row0();
    EXPECT_EQ(s.trace().find("kb Overflow"), std::string::npos);
}

TEST_F(Typing, CapsLockTogglesDosOnce) {
    Session s({"--echo"}, xvfb->display());
    ASSERT_TRUE(s.start(xvfb->dpy())) << s.stderr_text();
    s.xdo({"key", "Caps_Lock"});
    EXPECT_EQ(s.keys(2), "3a ba");
    EXPECT_EQ(s.ask("leds"), "ok 1");
    s.xdo({"type", "--delay", "20", "a"});
    EXPECT_EQ(s.keys(2), "1e 9e");  // no lock correction needed
    EXPECT_EQ(s.screen_row0(), "C:\\>A");
    s.xdo({"key", "Caps_Lock"});
    EXPECT_EQ(s.keys(2), "3a ba");
    EXPECT_EQ(s.ask("leds"), "ok 0");
    s.xdo({"key", "Num_Lock", "Scroll_Lock"});
    EXPECT_EQ(s.keys(4), "45 c5 46 c6");
    EXPECT_EQ(s.ask("leds"), "ok 6");
}

struct KeyCase {
    const char* what;
    std::vector<std::string> xdo;
    const char* bytes;
};

const KeyCase kKeyCases[] = {
        {"escape", {"key", "Escape"}, "01 81"},
        {"right arrow", {"key", "Right"}, "e0 4d e0 cd"},
        {"left shift held over the grey arrow",
         {"keydown", "Shift_L", "key", "Right", "keyup", "Shift_L"},
         "2a e0 aa e0 4d e0 cd e0 2a aa"},
        {"home, end, page up, page down",
         {"key", "Home", "End", "Prior", "Next"},
         "e0 47 e0 c7 e0 4f e0 cf e0 49 e0 c9 e0 51 e0 d1"},
        {"insert, delete", {"key", "Insert", "Delete"}, "e0 52 e0 d2 e0 53 e0 d3"},
        {"keypad enter and divide", {"key", "KP_Enter", "KP_Divide"}, "e0 1c e0 9c e0 35 e0 b5"},
        // xdotool holds the left key of a modifier around the right one.
        {"right ctrl and alt", {"key", "Control_R", "Alt_R"},
         "1d e0 1d 9d e0 9d 38 e0 38 b8 e0 b8"},
        {"pause", {"key", "Pause"}, "e1 1d 45 e1 9d c5"},
        {"ctrl+pause is break",
         {"keydown", "Control_L", "key", "Pause", "keyup", "Control_L"},
         "1d e0 46 e0 c6 9d"},
        {"print screen", {"key", "Print"}, "e0 2a e0 37 e0 b7 e0 aa"},
        {"alt+print screen is sysrq",
         {"keydown", "Alt_L", "key", "Print", "keyup", "Alt_L"},
         "38 54 d4 b8"},
        {"function keys", {"key", "F1", "F12"}, "3b bb 58 d8"},
        {"keypad 7 with num lock off", {"key", "KP_Home"}, "47 c7"},
        {"num lock", {"key", "Num_Lock"}, "45 c5"},
        {"grey arrow with num lock on", {"key", "Up"}, "e0 2a e0 48 e0 c8 e0 aa"},
        {"shift+grey arrow with num lock on",
         {"keydown", "Shift_L", "key", "Down", "keyup", "Shift_L"},
         "2a e0 50 e0 d0 aa"},
};

// One session runs the whole list, so later rows see the lock state the
// earlier ones left.
TEST_F(Typing, EveryKeyClassGivesItsScancodes) {
    Session s({"--echo"}, xvfb->display());
    ASSERT_TRUE(s.start(xvfb->dpy())) << s.stderr_text();
    for (const KeyCase& c : kKeyCases) {
        s.xdo(c.xdo);
        size_t n = (std::string(c.bytes).size() + 1) / 3;
        EXPECT_EQ(s.keys(n), c.bytes) << c.what;
    }
}

class Mouse : public Typing {};

TEST_F(Mouse, SessionWithoutAMouseSendsNoPackets) {
    for (bool mouse : {false, true}) {
        Session s(mouse ? std::vector<std::string>{"--echo"}
                        : std::vector<std::string>{"--echo", "--no-mouse"},
                  xvfb->display());
        ASSERT_TRUE(s.start(xvfb->dpy())) << s.stderr_text();
        s.xdo({"mousemove_relative", "--", "30", "20"});
        s.xdo({"click", "1"});
        s.xdo({"mousemove_relative", "--", "-30", "-20"});
        // Typed keys still go through, after the pointer events.
        s.xdo({"type", "x"});
        EXPECT_EQ(s.keys(2), "2d ad");
        // Unfocused the pointer belongs to X: no packets either way.
        EXPECT_EQ(s.ask("mouse"), "ok ") << mouse;
    }
}

}  // namespace
