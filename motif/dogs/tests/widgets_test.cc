// The Dog and Square widgets in this process, on a private server: their
// resources, placement, geometry answers and the makeSquare constraint.
#include <gtest/gtest.h>

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#include <string>

#include "Dog.h"
#include "Square.h"
#include "picture.h"
#include "xvfb_suite.h"

namespace {

// Covers both branches of place_axis and the boundary between them. At size 160 the room is
// exactly 152, which counts as not smaller, so the second branch gives src 0 and dst at the
// margin.
TEST(DogPlacement, SmallerThanThePictureShowsItsMiddleLargerCentresIt) {
    struct Case {
        int size, margin, picture;
        dogs::AxisPlace want;
    } cases[] = {
        {200, 4, 152, {0, 24, 152}},   // room to spare: centred
        {100, 4, 152, {30, 4, 92}},    // too small: the middle 92 columns
        {160, 4, 152, {0, 4, 152}},    // exactly the room: shown from the margin
        {101, 4, 91, {0, 5, 91}},
        {0, 4, 152, {80, 4, -8}},      // no room at all: nothing to copy
    };
    // The size is printed on failure to tell the cases apart.
    for (const Case& c : cases) {
        dogs::AxisPlace p = dogs::place_axis(c.size, c.margin, c.picture);
        EXPECT_EQ(p.src, c.want.src) << c.size;
        EXPECT_EQ(p.dst, c.want.dst) << c.size;
        EXPECT_EQ(p.copy, c.want.copy) << c.size;
    }
}

TEST(DogPictures, ThreeDifferentOneBitPictures) {
    std::vector<unsigned char> a = dogs::picture_bits(dogs::kWag1),
                               b = dogs::picture_bits(dogs::kWag2),
                               c = dogs::picture_bits(dogs::kBark);
    // 19 bytes for each of 91 rows, 1729 in all.
    EXPECT_EQ(a.size(), 19u * 91u);
    // The first two differ in the tail alone. The second and third share a tail, so that pair
    // differs by the mouth and the bark strokes.
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_NE(a, c);
}

// A global, because an Xt warning handler receives only the message. Texts are appended, so a
// second warning would make an equality check fail.
std::string g_warning;
void catch_warning(String message) { g_warning += message; }

// Gives each test its own application context, display connection and unrealized shell, so widgets
// and warning handlers don't carry over.
class Widgets : public xh::XvfbSuite {
  protected:
    void SetUp() override {
        XtToolkitInitialize();
        app = XtCreateApplicationContext();
        XtAppSetWarningHandler(app, catch_warning);
        int argc = 1;
        char arg0[] = "widgets_test";
        char* argv[] = {arg0, nullptr};
        dpy = XtOpenDisplay(app, xvfb->display().c_str(), "widgets_test", "WidgetsTest", nullptr, 0,
                            &argc, argv);
        // A fatal failure here makes gtest skip the test body, so the tests can use dpy and shell
        // unchecked.
        ASSERT_NE(dpy, nullptr);
        shell = XtVaAppCreateShell("widgets_test", "WidgetsTest", applicationShellWidgetClass, dpy,
                                   XmNwidth, 400, XmNheight, 400, nullptr);
        // Cleared last, so that warnings raised while opening the display don't count against a
        // test.
        g_warning.clear();
    }
    void TearDown() override {
        // Closes the display opened in this context as well.
        XtDestroyApplicationContext(app);
    }
    // Passes major on unchecked, so a test can also hand in an invalid value.
    Widget square(int major) {
        Widget s = XtVaCreateManagedWidget("square", squareWidgetClass, shell,
                                           SquareNmajorDimension, major, nullptr);
        return s;
    }
    // XtVaGetValues writes as many bytes as the resource has, so the variable must be a Dimension
    // and not an int.
    static Dimension width(Widget w) {
        Dimension d = 0;
        XtVaGetValues(w, XmNwidth, &d, nullptr);
        return d;
    }
    static Dimension height(Widget w) {
        Dimension d = 0;
        XtVaGetValues(w, XmNheight, &d, nullptr);
        return d;
    }
    // The inset on one side of a dog. The preferred size is the picture plus twice this.
    static int margin(Widget w) {
        Dimension st = 0, ht = 0;
        XtVaGetValues(w, XmNshadowThickness, &st, XmNhighlightThickness, &ht, nullptr);
        return st + ht;
    }
    XtAppContext app = nullptr;
    Display* dpy = nullptr;
    Widget shell = nullptr;
};

void count_bark(Widget, XtPointer n, XtPointer) { ++*static_cast<int*>(n); }

// The variables start at values other than the expected ones, so a resource that was never written
// would be noticed. The board is made with 1 because 0 is the default.
TEST_F(Widgets, EveryResourceRoundTrips) {
    Widget s = square(1);
    Widget d = XtVaCreateManagedWidget("dog", dogWidgetClass, s, nullptr);
    int wag = 0, bark = 0, major = 0;
    Boolean sq = True;
    XtVaGetValues(d, DogNwagTime, &wag, DogNbarkTime, &bark, SquareNmakeSquare, &sq, nullptr);
    XtVaGetValues(s, SquareNmajorDimension, &major, nullptr);
    EXPECT_EQ(wag, 100);
    EXPECT_EQ(bark, 1000);
    EXPECT_EQ(sq, False);
    EXPECT_EQ(major, 1);

    int barks = 0;
    // A callback list ends with a null entry.
    XtCallbackRec list[] = {{count_bark, &barks}, {nullptr, nullptr}};
    XtVaSetValues(d, DogNwagTime, 37, DogNbarkTime, 5, SquareNmakeSquare, True,
                  DogNbarkCallback, list, nullptr);
    XtVaSetValues(s, SquareNmajorDimension, 0, nullptr);
    XtVaGetValues(d, DogNwagTime, &wag, DogNbarkTime, &bark, SquareNmakeSquare, &sq, nullptr);
    XtVaGetValues(s, SquareNmajorDimension, &major, nullptr);
    EXPECT_EQ(wag, 37);
    EXPECT_EQ(bark, 5);
    EXPECT_EQ(sq, True);
    EXPECT_EQ(major, 0);
    // Runs the list directly, without activating the dog, so this checks just that the callback
    // was stored with its closure.
    XtCallCallbacks(d, DogNbarkCallback, nullptr);
    EXPECT_EQ(barks, 1);
    // The core fields beside the part are untouched by the part's fields.
    EXPECT_EQ(XtParent(d), s);
    EXPECT_STREQ(XtName(d), "dog");
}

// Walks through the three answers a dog can give: No, Yes and Almost.
TEST_F(Widgets, QueryGeometryAnswers) {
    Widget d = XtVaCreateManagedWidget("dog", dogWidgetClass, square(0), nullptr);
    Dimension pw = static_cast<Dimension>(2 * margin(d) + 152),
              ph = static_cast<Dimension>(2 * margin(d) + 91);
    EXPECT_EQ(width(d), pw);  // the default size is the preferred one
    EXPECT_EQ(height(d), ph);
    XtWidgetGeometry ask = {}, answer = {};
    // A request that names a position as well as a size is expected to be refused.
    ask.request_mode = CWX | CWWidth | CWHeight;
    EXPECT_EQ(XtQueryGeometry(d, &ask, &answer), XtGeometryNo);
    ask.request_mode = CWWidth | CWHeight;
    ask.width = pw;
    ask.height = ph;
    EXPECT_EQ(XtQueryGeometry(d, &ask, &answer), XtGeometryYes);
    // One wrong dimension is enough for Almost, and the answer then carries both preferred ones.
    // It is reset first so that values from an earlier query can't satisfy the checks.
    ask.width = 10;
    answer = {};
    EXPECT_EQ(XtQueryGeometry(d, &ask, &answer), XtGeometryAlmost);
    EXPECT_EQ(answer.width, pw);
    EXPECT_EQ(answer.height, ph);
}

// Checks the two fallbacks: to 0 at creation, and to the previous value on a later change.
TEST_F(Widgets, InvalidMajorDimensionWarns) {
    Widget s = square(5);
    int major = -1;
    XtVaGetValues(s, SquareNmajorDimension, &major, nullptr);
    EXPECT_EQ(major, 0);
    EXPECT_EQ(g_warning, "Square: invalid majorDimension");
    g_warning.clear();
    // A valid value in between must not warn; the final comparison allows exactly one message,
    // from the -3.
    XtVaSetValues(s, SquareNmajorDimension, 1, nullptr);
    XtVaSetValues(s, SquareNmajorDimension, -3, nullptr);
    XtVaGetValues(s, SquareNmajorDimension, &major, nullptr);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(g_warning, "Square: invalid majorDimension");
}

// Follows makeSquare along both paths: given at creation, where constraint_initialize acts, and
// flipped later, where constraint_set_values does.
TEST_F(Widgets, MakeSquareSquaresToTheWidthAndOffTakesThePreferredSize) {
    Widget s = square(0);
    Widget made = XtVaCreateManagedWidget("made", dogWidgetClass, s, XmNwidth, 120, XmNheight, 50,
                                          SquareNmakeSquare, True, nullptr);
    EXPECT_EQ(width(made), 120);
    EXPECT_EQ(height(made), 120);

    Widget d = XtVaCreateManagedWidget("dog", dogWidgetClass, s, XmNwidth, 200, XmNheight, 100,
                                       nullptr);
    XtRealizeWidget(shell);
    // Width leads on this board, so 200x100 becomes 200x200.
    XtVaSetValues(d, SquareNmakeSquare, True, nullptr);
    EXPECT_EQ(width(d), 200);
    EXPECT_EQ(height(d), 200);
    // The board halves the height and proposes 200x100. The dog answers Almost with its preferred
    // size, so both dimensions change, not just the height.
    XtVaSetValues(d, SquareNmakeSquare, False, nullptr);
    EXPECT_EQ(width(d), 2 * margin(d) + 152);
    EXPECT_EQ(height(d), 2 * margin(d) + 91);
}

// With majorDimension 1 the height leads and the width gives way: 200x90 becomes 90x90. The flag
// is set after creation, so this goes through constraint_set_values, here on an unrealized widget.
TEST_F(Widgets, ASquareOnItsHeightUsesTheHeight) {
    Widget s = square(1);
    Widget d = XtVaCreateManagedWidget("dog", dogWidgetClass, s, XmNwidth, 200, XmNheight, 90,
                                       nullptr);
    XtVaSetValues(d, SquareNmakeSquare, True, nullptr);
    EXPECT_EQ(width(d), 90);
    EXPECT_EQ(height(d), 90);
}

}  // namespace
