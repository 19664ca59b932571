// drummet end to end: keys typed and buttons clicked from outside, the
// display read from its pixels, bells counted.
#include <gtest/gtest.h>
// X after gtest: its macros (None, Bool) would break gtest's templates.
#include <unistd.h>

#include "editres.h"
#include "launch.h"
#include "textread.h"
#include "xinput.h"
#include "xvfb_suite.h"
#include "xwin.h"

namespace {

using namespace xh;

// Fixture for tests that run drummet as a separate process on the X display shared by the suite.
// The calculator is driven by synthetic input, and its answers are read back from the pixels of
// the display widget.
class Drummet : public XvfbSuite {
  protected:
    void SetUp() override {
        // The X display outlives a test, so the previous drummet's window may still be closing.
        // Starting before it is gone could let find_window() below pick the old window.
        ASSERT_TRUE(eventually(5000, [] { return find_window(xvfb->dpy(), "Drummet", 0) == 0; }));
        AppOptions o;
        // The font must match the CellFont member, because text() recognises characters by
        // comparing pixels with that font.
        o.argv = {"drummet", "-xrm", "*font: 6x13"};
        o.display = xvfb->display();
        ASSERT_TRUE(app.start(o));
        dpy = xvfb->dpy();
        shell = find_window(dpy, "Drummet");
        ASSERT_NE(shell, 0u);
        Editres er(xvfb->display());
        std::vector<EditresWidget> tree = er.tree(shell);
        std::optional<EditresWidget> d = find_widget(tree, "display");
        ASSERT_TRUE(d) << er.error();
        display = d->window;
        // The order of the tree is kept, so an index into `buttons` is the key number the tests
        // use.
        for (const EditresWidget& w : tree)
            if (w.path.rfind("drummet.wholePane.buttonForm.", 0) == 0) buttons.push_back(w);
        ASSERT_EQ(buttons.size(), 45u);
        input = std::make_unique<Input>(xvfb->display());
        Geometry g = root_geometry(dpy, display);
        input->move_to(display, g.width / 2, g.height / 2);
        // Seeing the initial 0 proves that the window is drawn before a test sends its first key.
        ASSERT_TRUE(shows("0"));
    }

    std::string text() { return window_text(dpy, display, font); }
    bool shows(const std::string& want) {
        return eventually(5000, [&] { return text() == want; });
    }
    void click(int index) {
        Window w = buttons[index].window;
        Geometry g = root_geometry(dpy, w);
        input->click_at(w, g.width / 2, g.height / 2);
        input->sync();
    }
    // Whether pressing the button shows it pressed, as only a sensitive
    // button does. The pointer goes back over the display afterwards.
    bool reacts(int index) {
        // The pointer moves in and settles before `before` is grabbed, so a highlight caused by
        // its arrival is not mistaken for a reaction to the press.
        Window w = buttons[index].window;
        Geometry g = root_geometry(dpy, w);
        input->move_to(w, g.width / 2, g.height / 2);
        input->sync();
        usleep(50000);
        Image before = grab(dpy, w);
        input->press(1);
        input->sync();
        // An insensitive button costs the full 1.5 seconds, as its lack of change can only be
        // found by waiting.
        bool changed = eventually(1500, [&] {
            return rect_changed(before, grab(dpy, w), 0, 0, g.width, g.height);
        });
        // Button 1 is released while still over the key, so a sensitive key really acts: reacts(1)
        // also switches the calculator to hex.
        input->release(1);
        Geometry d = root_geometry(dpy, display);
        input->move_to(display, d.width / 2, d.height / 2);
        input->sync();
        return changed;
    }

    App app;
    Display* dpy = nullptr;
    Window shell = 0, display = 0;
    std::vector<EditresWidget> buttons;
    std::unique_ptr<Input> input;
    CellFont font{xvfb->dpy(), "6x13"};
};

TEST_F(Drummet, TypedExpressionsWithPriorities) {
    // Multiplication binds tighter than addition: 2 + 12 gives 14, while the parentheses below
    // give 5 * 4 = 20.
    ASSERT_TRUE(input->type("2+3*4="));
    EXPECT_TRUE(shows("14")) << text();
    ASSERT_TRUE(input->type("(2+3)*4"));
    ASSERT_TRUE(input->chord("Return"));
    EXPECT_TRUE(shows("20")) << text();
    ASSERT_TRUE(input->type("123"));
    ASSERT_TRUE(shows("123"));
    ASSERT_TRUE(input->chord("ctrl+h"));
    EXPECT_TRUE(shows("12")) << text();
    ASSERT_TRUE(input->chord("Delete"));
    EXPECT_TRUE(shows("1")) << text();
}

// One value, sixteen set bits, is carried through the bases: ffff in hex, 65535 in decimal, 177777
// in octal. With 16 bits selected decimal reads it as signed, hence -1, and going back to 32 bits
// gives 65535 again, not a sign-extended -1.
TEST_F(Drummet, HexadecimalSixteenBitsAndSignedDecimal) {
    ASSERT_TRUE(input->type("Hffff"));
    EXPECT_TRUE(shows("0000ffff")) << text();
    ASSERT_TRUE(input->type("s"));
    EXPECT_TRUE(shows("ffff")) << text();
    ASSERT_TRUE(input->type("D"));
    EXPECT_TRUE(shows("-1")) << text();
    ASSERT_TRUE(input->type("l"));
    EXPECT_TRUE(shows("65535")) << text();
    ASSERT_TRUE(input->type("S0R"));
    EXPECT_TRUE(shows("65535")) << text();
    ASSERT_TRUE(input->type("O"));
    EXPECT_TRUE(shows("00000177777")) << text();
    ASSERT_TRUE(input->type("B"));
    EXPECT_TRUE(shows("00000000000000001111111111111111")) << text();
    ASSERT_TRUE(input->type("1>"));
    ASSERT_TRUE(input->type("1="));
    EXPECT_TRUE(shows("00000000000000000000000000000000")) << text();
}

TEST_F(Drummet, ButtonsInTheirGrid) {
    // Key numbers of the table, from 0: ( 13, 2 37, + 39, 3 38, ) 14,
    // * 29, 4 31, = 44, hex 1, f 18, ~ 20.
    for (int k : {13, 37, 39, 38, 14, 29, 31, 44}) click(k);
    EXPECT_TRUE(shows("20")) << text();
    // In hex the 32-bit complement of f is fffffff0.
    for (int k : {1, 18, 20}) click(k);
    EXPECT_TRUE(shows("fffffff0")) << text();
    // Five to a row, all as wide as the widest.
    Geometry first = root_geometry(dpy, buttons[0].window);
    // With five keys to a row, key 4 ends the first row and key 5 starts the second, directly
    // below key 0.
    Geometry sixth = root_geometry(dpy, buttons[5].window);
    Geometry fifth = root_geometry(dpy, buttons[4].window);
    EXPECT_EQ(sixth.x, first.x);
    EXPECT_GT(sixth.y, first.y);
    EXPECT_GT(fifth.x, first.x);
    EXPECT_EQ(fifth.y, first.y);
    for (const EditresWidget& b : buttons) EXPECT_EQ(root_geometry(dpy, b.window).width, first.width);
    EXPECT_EQ(buttons[43].name, "");
    EXPECT_EQ(buttons[44].name, "evalKey");
    EXPECT_EQ(buttons[0].name, "baseKey");
}

TEST_F(Drummet, BellsForBadDigitsAndOverflow) {
    // The counter exists before the first key is typed, so no bell is missed. The numbers passed
    // to wait_for() below are running totals.
    BellCounter bells(xvfb->display());
    ASSERT_TRUE(input->type("B2"));
    ASSERT_TRUE(bells.wait_for(1));
    ASSERT_TRUE(input->type("D500000000"));
    ASSERT_TRUE(shows("500000000"));
    // Another 0 would make 5000000000, which does not fit in 32 bits, so the digit is refused with
    // a bell. The bell is awaited before the text is read, because an unchanged display alone
    // would not show that the key had been handled.
    ASSERT_TRUE(input->type("0"));
    ASSERT_TRUE(bells.wait_for(2));
    EXPECT_EQ(text(), "500000000");
    ASSERT_TRUE(input->type("/0="));
    ASSERT_TRUE(bells.wait_for(3));
    EXPECT_TRUE(shows("500000000")) << text();
    EXPECT_EQ(bells.percents(), (std::vector<int>{75, 75, 75}));
}

TEST_F(Drummet, UnknownKeyAndInsensitiveKeys) {
    ASSERT_TRUE(input->type("%"));
    EXPECT_TRUE(eventually(5000, [&] { return app.err() == "No key named \"%\".\n"; }))
        << app.err();
    EXPECT_FALSE(reacts(42)) << "the blank key";
    EXPECT_FALSE(reacts(0)) << "dec, the active base";
    // This press changes the base, and the next two checks depend on it: zero now has eight hex
    // digits, and dec becomes sensitive again.
    EXPECT_TRUE(reacts(1)) << "hex";
    EXPECT_TRUE(shows("00000000")) << text();
    EXPECT_TRUE(reacts(0)) << "dec, no longer active";
    EXPECT_TRUE(app.running());
}

TEST_F(Drummet, OffEndsWithZero) {
    // Key 4 ends the program.
    click(4);
    EXPECT_EQ(app.wait(), 0) << app.err();
}

TEST_F(Drummet, CtrlCEndsWithZero) {
    ASSERT_TRUE(input->chord("ctrl+c"));
    EXPECT_EQ(app.wait(), 0);
    EXPECT_EQ(app.err(), "");
}

}  // namespace
