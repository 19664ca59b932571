// vorpen in a real window: buttons and keys from outside, the LCD read from
// its pixels and through PRIMARY, the indicators' map states, the exit.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <csignal>
#include <memory>
#include <string>

#include "editres.h"
#include "launch.h"
#include "textread.h"
#include "xinput.h"
#include "xvfb_suite.h"
#include "xwin.h"

namespace {

// Each test starts its own program on the suite's X server through start(), which also fills the
// widget tree, the LCD window and the input connection that the helpers below rely on. Nothing but
// the scratch path and the running program needs undoing by hand.
class Vorpen : public xh::XvfbSuite {
  protected:
    void start(std::vector<std::string> args) {
        args.insert(args.begin(), "vorpen");
        char tmpl[] = "/tmp/vorpen-e2e.XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        scratch = tmpl;
        std::string res = scratch + "/resources";
        // The LCD gets the same font that the CellFont below reads with, otherwise its pixels
        // could not be matched to characters. The temporary stream closes at the end of the
        // statement, so the file is complete before the program starts.
        std::ofstream(res) << "vorpen*LCD.font: 9x15\n";
        // The X libraries keep allocations of their own past the context's
        // end, such as Xmu's answers to our editres requests: not the
        // program's leaks.
        std::ofstream(scratch + "/lsan.supp")
            << "leak:libXt.so\nleak:libXmu.so\nleak:libX11.so\nleak:libXaw.so\n";
        dpy = xvfb->dpy();
        font = std::make_unique<xh::CellFont>(dpy, "9x15");
        ASSERT_TRUE(font->ok());
        xh::AppOptions o;
        o.argv = args;
        o.display = xvfb->display();
        o.env = {"XENVIRONMENT=" + res, lsan()};
        ASSERT_TRUE(app.start(o));
        shell = xh::find_window(dpy, "Vorpen");
        ASSERT_NE(shell, 0u) << app.err();
        // The window can exist before the program answers editres requests, so the tree is asked
        // for until the LCD is in it.
        ASSERT_TRUE(xh::eventually(5000, [&] {
            tree = editres.tree(shell);
            return xh::find_widget(tree, "LCD").has_value();
        })) << editres.error();
        lcd = window_of("LCD");
        input = std::make_unique<xh::Input>(xvfb->display());
        // Waiting for the first "0" makes sure the display is drawn before a test sends input.
        ASSERT_TRUE(xh::eventually(5000, [&] { return lcd_text() == "0"; })) << lcd_text();
    }
    void TearDown() override {
        // Tests that end the program themselves have already waited for it, so only a program
        // still running gets the signal.
        if (app.running()) app.kill(SIGTERM);
        if (!scratch.empty()) {
            // rmdir removes only an empty directory, so both files must go first.
            unlink((scratch + "/resources").c_str());
            unlink((scratch + "/lsan.supp").c_str());
            rmdir(scratch.c_str());
        }
    }
    std::string lsan() const {
        return "LSAN_OPTIONS=print_suppressions=0:suppressions=" + scratch + "/lsan.supp";
    }
    // Gives 0 for a widget that is not in the tree, which the tests use to show that a button does
    // not exist.
    Window window_of(const std::string& name) {
        auto w = xh::find_widget(tree, name);
        return w ? w->window : 0;
    }
    std::string lcd_text() { return xh::window_text(dpy, lcd, *font); }
    // Polls, because the redraw follows the input at some later moment.
    bool shows(const std::string& want) {
        return xh::eventually(5000, [&] { return lcd_text() == want; });
    }
    void press(const std::string& button) {
        Window b = window_of(button);
        ASSERT_NE(b, 0u) << button;
        input->click_at(b, 5, 5);
        input->sync();
    }
    // Chords are split at single spaces: one character is typed as text, a longer name such as
    // Return goes out as a chord.
    void keys(const std::string& chords) {
        input->move_to(lcd, 5, 5);
        size_t start = 0;
        while (start < chords.size()) {
            size_t end = chords.find(' ', start);
            if (end == std::string::npos) end = chords.size();
            std::string k = chords.substr(start, end - start);
            EXPECT_TRUE(k.size() == 1 ? input->type(k) : input->chord(k)) << k;
            start = end + 1;
        }
        input->sync();
    }
    bool mapped(const std::string& name) {
        XWindowAttributes a;
        return XGetWindowAttributes(dpy, window_of(name), &a) && a.map_state != IsUnmapped;
    }

    xh::App app;
    std::string scratch;
    Display* dpy = nullptr;
    std::unique_ptr<xh::CellFont> font;
    xh::Editres editres{xvfb ? xvfb->display() : ""};
    std::unique_ptr<xh::Input> input;
    std::vector<xh::EditresWidget> tree;
    Window shell = 0, lcd = 0;
};

// In the infix layout a button's number is its key code plus one, so = with code 39 is button40,
// the last one.
TEST_F(Vorpen, InfixButtonsAndWidgetTree) {
    start({});
    EXPECT_TRUE(window_of("infix"));
    EXPECT_TRUE(window_of("button40"));
    EXPECT_FALSE(window_of("button41"));
    // 2 + 3 x 4 = by the buttons of codes 32, 34, 33, 24, 26, 39.
    for (const char* b : {"button33", "button35", "button34", "button25", "button27"}) press(b);
    EXPECT_TRUE(shows("4")) << lcd_text();
    press("button40");
    EXPECT_TRUE(shows("14")) << lcd_text();
}

TEST_F(Vorpen, InfixKeysLeftToRight) {
    start({});
    keys("1 - 2 * 3 - 4 Return");
    EXPECT_TRUE(shows("-9")) << lcd_text();
    // The digits replace the result -9; 123 loses its 3, becomes 12.5, and adding 1 gives 13.5.
    keys("1 2 3 BackSpace . 5 + 1 =");
    EXPECT_TRUE(shows("13.5")) << lcd_text();
    keys("1 / 0 Return");
    EXPECT_TRUE(shows("divide by 0")) << lcd_text();
}

TEST_F(Vorpen, RpnKeysAndButtons) {
    start({"-rpn"});
    EXPECT_TRUE(window_of("rpn"));
    EXPECT_TRUE(window_of("button39"));
    EXPECT_FALSE(window_of("button40"));
    keys("3 Return 4 +");
    EXPECT_TRUE(shows("7")) << lcd_text();
    // The RPN layout numbers its buttons differently: 2 is button32 here but button33 in infix.
    // ENTER keeps the 7, so 7 * 2 gives 14.
    press("button16");  // ENTER
    press("button32");  // 2
    press("button29");  // *
    EXPECT_TRUE(shows("14")) << lcd_text();
}

TEST_F(Vorpen, IndicatorsMapAndUnmap) {
    start({});
    EXPECT_TRUE(mapped("DEG"));
    EXPECT_FALSE(mapped("INV"));
    EXPECT_FALSE(mapped("M"));
    EXPECT_FALSE(mapped("P"));
    press("button6");  // INV
    EXPECT_TRUE(xh::eventually(5000, [&] { return mapped("INV"); }));
    press("button10");  // DRG with INV: converts and turns INV off
    EXPECT_TRUE(xh::eventually(5000, [&] { return mapped("RAD") && !mapped("DEG"); }));
    // No wait is needed: show() goes through the indicators in enum order, so INV is unmapped
    // before RAD is mapped.
    EXPECT_FALSE(mapped("INV"));
    keys("5");
    press("button21");  // STO
    press("button18");  // (
    EXPECT_TRUE(xh::eventually(5000, [&] { return mapped("M") && mapped("P"); }));
}

TEST_F(Vorpen, PrimaryAfterToggle) {
    start({});
    keys("4 2");
    EXPECT_TRUE(shows("42"));
    bool ok = true;
    xh::read_selection(dpy, "PRIMARY", "STRING", &ok, 300);
    EXPECT_FALSE(ok) << "no owner before the toggle";
    input->click_at(lcd, 5, 5);
    input->sync();
    std::string got;
    EXPECT_TRUE(xh::eventually(5000, [&] {
        got = xh::read_selection(dpy, "PRIMARY", "STRING", &ok, 1000);
        return ok && got == "42";
    })) << got;
    // The toggle is not clicked again; the owner answers with the display as it is at the time of
    // the request, so the new digit is included.
    keys("7");
    EXPECT_TRUE(shows("427"));
    EXPECT_EQ(xh::read_selection(dpy, "PRIMARY", "STRING", &ok), "427");
    EXPECT_TRUE(ok);
    // A set toggle shows its label inverted; losing PRIMARY sets it back.
    auto corner = [&] { return xh::grab(dpy, lcd).at(1, 1); };
    // Taken while the toggle is still set, to compare with the colour after another client has
    // taken PRIMARY.
    uint32_t set_colour = corner();
    xh::SelectionOwner other(xvfb->display(), "PRIMARY", "theirs");
    ASSERT_TRUE(other.ok());
    EXPECT_TRUE(xh::eventually(5000, [&] { return corner() != set_colour; }));
    EXPECT_EQ(corner(), 0xC8D8B8u);
}

TEST_F(Vorpen, CloseEndsWithZeroOtherMessageRings) {
    start({});
    // The counter is set up before the message goes out, so that the ring cannot be missed.
    xh::BellCounter bells(xvfb->display());
    ASSERT_TRUE(bells.ok());
    // The message has the WM_PROTOCOLS type but carries another atom than WM_DELETE_WINDOW, so
    // quit() must ring and keep running.
    xh::send_client_message(dpy, shell, "WM_PROTOCOLS",
                            {static_cast<long>(XInternAtom(dpy, "WM_TAKE_FOCUS", False)), 0});
    XFlush(dpy);
    EXPECT_TRUE(bells.wait_for(1));
    EXPECT_TRUE(app.running());
    xh::send_wm_delete(dpy, shell);
    XFlush(dpy);
    EXPECT_EQ(app.wait(), 0) << app.err();
}

TEST_F(Vorpen, ErrorRefusesKeysWithBell) {
    start({});
    xh::BellCounter bells(xvfb->display());
    keys("0 / 0 Return");
    EXPECT_TRUE(shows("invalid op")) << lcd_text();
    keys("5");
    EXPECT_TRUE(bells.wait_for(1));
    // Read again until a whole frame is read: the bell may land mid-redraw.
    EXPECT_TRUE(shows("invalid op")) << lcd_text();
    // Quitting does not pass through the engine, so it works even in the error state.
    keys("q");
    EXPECT_EQ(app.wait(), 0);
}

// start() is not used because the program ends before it opens a window. Both -x and extra are
// left over after Xt has taken its own options, so both are listed.
TEST_F(Vorpen, UsageByteForByte) {
    char tmpl[] = "/tmp/vorpen-e2e.XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    scratch = tmpl;
    std::ofstream(scratch + "/resources");
    std::ofstream(scratch + "/lsan.supp") << "leak:libXt.so\n";
    xh::AppOptions o;
    o.env = {lsan()};
    o.argv = {"vorpen", "-x", "extra"};
    o.display = xvfb->display();
    ASSERT_TRUE(app.start(o));
    EXPECT_EQ(app.wait(), 1);
    EXPECT_EQ(app.err(), std::string(VORPEN_BIN) +
                             ": unknown options: -x extra\n\nUsage:  " + VORPEN_BIN +
                             " [-rpn] [-stipple]\n");
}

// In X bitmap data the lowest bit is the leftmost pixel. Row 0 is 0x55, so x = 0 is set and white;
// row 1 is 0xAA, so x = 0 is black and x = 1 white.
TEST_F(Vorpen, StippleBackground) {
    start({"-stipple"});
    xh::Image img = xh::grab(dpy, window_of("infix"));
    uint32_t white = 0xFFFFFF, black = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(img.at(x, y), (x + y) % 2 == 0 ? white : black) << x << "," << y;
    // Column 16 is the first of the next tile and must repeat column 0.
    EXPECT_EQ(img.at(16, 1), black);
    EXPECT_EQ(img.at(17, 1), white);
}

}  // namespace
