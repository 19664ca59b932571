// MultiList and ScrolledList in real windows on a private X server: the
// grid, presses and releases from XTest with the callbacks they give,
// pixels of highlighted and insensitive cells, and the public calls.
#include <gtest/gtest.h>
// X after gtest: its macros (None, Bool) would break gtest's templates.
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/extensions/XTest.h>

#include <string>
#include <vector>

#include "MultiListP.h"
#include "ScrolledList.h"
#include "multilist_layout.h"
#include "xinput.h"
#include "xvfb_suite.h"
#include "xwin.h"

// What the toolkit allocates once per display and shell and keeps. The
// names are found only through full stacks: the toolkit has no frame
// pointers for the fast unwinder.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
// LeakSanitizer takes one pattern on each line and ignores a leak when a function in its
// allocation stack matches.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:_XawImInitialize\nleak:_XtAppCreateShell\nleak:XtOpenDisplay\n";
}

namespace quibrel {
namespace {

// ---- the grid, without a display ----

TEST(MultiListLayout, SevenItemsInThreeColumns) {
    // The numbers below follow from these: a column is 22 + 8 spacing = 30 wide, a row 13 + 2 = 15
    // high, and 7 items in 3 columns need 3 rows, so the whole is 90 by 45.
    GridInput in;
    in.items = 7;
    in.longest = 22;
    in.font_height = 13;
    in.default_columns = 3;
    int w = 0, h = 0;
    Grid g;
    EXPECT_TRUE(multilist_layout(in, true, true, &w, &h, &g));
    EXPECT_EQ(g.rows, 3);
    EXPECT_EQ(g.columns, 3);
    EXPECT_EQ(g.column_width, 30);
    EXPECT_EQ(g.row_height, 15);
    EXPECT_EQ(w, 90);
    EXPECT_EQ(h, 45);
    // With 3 rows and the flag off, items run down the columns: item 5 = 1 * 3 + 2 is column 1,
    // row 2. With it on they run along the rows, so item 5 is row 1, column 2.
    struct Case {
        bool vertical;
        int item, row, column;
    } cases[] = {
        {false, 4, 1, 1}, {false, 5, 2, 1}, {false, 6, 0, 2},
        {true, 4, 1, 1},  {true, 5, 1, 2},  {true, 6, 2, 0},
    };
    for (const Case& c : cases) {
        int row, column;
        grid_cell(g, c.vertical, c.item, &row, &column);
        EXPECT_EQ(row, c.row) << c.item << " vertical " << c.vertical;
        EXPECT_EQ(column, c.column) << c.item << " vertical " << c.vertical;
        EXPECT_EQ(grid_item(g, 7, c.vertical, c.row, c.column), c.item);
        // The last pixel of a cell still belongs to it: item 5 with the flag off covers x 30 to 59
        // and y 30 to 44, and (59, 44) is tried here.
        EXPECT_EQ(grid_item_at(g, 7, c.vertical, c.column * 30 + 29, c.row * 15 + 14), c.item);
    }
    // Column 2, row 1 would be item 2 * 3 + 1 = 7, one more than the last index.
    EXPECT_EQ(grid_item(g, 7, false, 1, 2), -1) << "the cell past the last item";
    EXPECT_EQ(grid_item(g, 7, true, 2, 1), -1);
    // x = 90 is the first pixel right of the grid. On the left, -1 / 30 is 0 in C++, so a negative
    // position has to be refused before it is divided.
    EXPECT_EQ(grid_item_at(g, 7, false, 90, 0), -1);
    EXPECT_EQ(grid_item_at(g, 7, false, -1, 0), -1);
}

TEST(MultiListLayout, DefaultColumnsZeroFitsTheFixedDimension) {
    GridInput in;
    in.items = 7;
    in.longest = 22;  // column width 30
    in.font_height = 13;  // row height 15
    in.default_columns = 0;
    // A fixed height of 45 holds 45 / 15 = 3 rows, so 7 items take 3 columns. A fixed width of 100
    // holds 100 / 30 = 3 columns, each stretched to 33. Where the division gives 0, as with height
    // 5 or width 10, one row or column is kept. With both fixed, 65 by 20 gives 2 columns of 32
    // and 4 rows that overflow the height, and no new size is proposed.
    struct Case {
        const char* label;
        bool wf, hf;
        int w, h;  // given
        int rows, columns, column_width, out_w, out_h;
        bool proposes;
    } cases[] = {
        {"both free", true, true, 0, 0, 7, 1, 30, 30, 105, true},
        {"height fixed", true, false, 0, 45, 3, 3, 30, 90, 45, true},
        {"height fixed, short", true, false, 0, 5, 1, 7, 30, 210, 5, true},
        {"width fixed", false, true, 100, 0, 3, 3, 33, 100, 45, true},
        {"both fixed", false, false, 65, 20, 4, 2, 32, 65, 20, false},
        {"width fixed, narrow", false, true, 10, 0, 7, 1, 10, 10, 105, true},
    };
    for (const Case& c : cases) {
        // Copies, because the layout writes the resulting size back through the pointers.
        int w = c.w, h = c.h;
        Grid g;
        EXPECT_EQ(multilist_layout(in, c.wf, c.hf, &w, &h, &g), c.proposes) << c.label;
        EXPECT_EQ(g.rows, c.rows) << c.label;
        EXPECT_EQ(g.columns, c.columns) << c.label;
        EXPECT_EQ(g.column_width, c.column_width) << c.label;
        EXPECT_EQ(w, c.out_w) << c.label;
        EXPECT_EQ(h, c.out_h) << c.label;
    }
    in.items = 0;
    // The height must stay above zero too, as X refuses a window without height.
    int w = 0, h = 0;
    Grid g;
    multilist_layout(in, true, true, &w, &h, &g);
    EXPECT_EQ(g.rows, 1) << "an empty list keeps one row";
    EXPECT_GT(h, 0);
}

// ---- widgets in a window ----

const char* kColours[] = {"red", "white", "blue", "yellow"};
// The values expected in a grabbed image. kColours goes, in order, to foreground, background,
// highlight background and highlight foreground, so plain text is red on white and highlighted
// text yellow on blue.
constexpr uint32_t kRed = 0xff0000, kWhite = 0xffffff, kBlue = 0x0000ff, kYellow = 0xffff00;

// One callback's data, copied out while the callback runs, so that cases can compare it after
// later clicks have changed the selection.
struct Call {
    int action, item;
    std::string string;  // "(null)" for none
    std::vector<int> selected;
};

// A toolkit client in this process with one MultiList (or ScrolledList) in
// a shell; the test drives it with XTest from outside.
class ListTest : public xh::XvfbSuite {
  protected:
    void SetUp() override {
        // The kit's own connection keeps the server from resetting between
        // cases, when a case's connections close.
        ASSERT_NE(xvfb->dpy(), nullptr);
        XtToolkitInitialize();
        app = XtCreateApplicationContext();
        // Xt takes a plain function here, so the lambda captures nothing and the messages go to a
        // static list. That list outlives a case and is emptied before each one.
        XtAppSetWarningHandler(app, [](String msg) { warnings().push_back(msg); });
        warnings().clear();
        int argc = 0;
        dpy = XtOpenDisplay(app, xvfb->display().c_str(), "mltest", "MLTest", nullptr, 0, &argc,
                            nullptr);
        ASSERT_NE(dpy, nullptr);
        // Allowing resize lets the shell follow when the list asks for another size, as it does
        // when its data is replaced.
        shell = XtVaAppCreateShell("mltest", "MLTest", applicationShellWidgetClass, dpy,
                                   XtNx, 10, XtNy, 10, XtNallowShellResize, True, nullptr);
        input = std::make_unique<xh::Input>(xvfb->display());
    }
    void TearDown() override {
        // Destroying the application context closes the toolkit's display and takes the widgets
        // with it; the XTest connection is a separate one and goes first.
        input.reset();
        XtDestroyApplicationContext(app);
    }
    static std::vector<std::string>& warnings() {
        static std::vector<std::string> w;
        return w;
    }
    // A MultiList of `items` with fixed colours and the 6x13 font.
    Widget make_list(std::vector<const char*> items, std::vector<Arg> extra = {}) {
        // The list is passed without a count, so the null entry marks its end. The array is kept
        // in the fixture because the Args hold a pointer into it, not a copy.
        items.push_back(nullptr);
        strings = items;
        XFontStruct* font = XLoadQueryFont(dpy, "6x13");
        std::vector<Arg> args(4);
        XtSetArg(args[0], XtNlist, strings.data());
        XtSetArg(args[1], XtNfont, font);
        XtSetArg(args[2], XtNborderWidth, 0);
        // A case that wants insensitive items has to fill this member before it calls make_list.
        XtSetArg(args[3], XtNsensitiveArray, sensitive.empty() ? nullptr : sensitive.data());
        args.insert(args.end(), extra.begin(), extra.end());
        Widget w = XtCreateManagedWidget("list", multiListWidgetClass, shell, args.data(),
                                         static_cast<Cardinal>(args.size()));
        set_colours(w);
        // The fixture travels as client data, because record is static, as an Xt callback must be,
        // and gets back to it by a cast.
        XtAddCallback(w, XtNcallback, record, this);
        return w;
    }
    void set_colours(Widget w) {
        Pixel px[4];
        for (int i = 0; i < 4; ++i) {
            XColor c, exact;
            // The first result is the colour the server can really show and carries the pixel; the
            // exact one is needed for the call but not used.
            XAllocNamedColor(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), kColours[i], &c, &exact);
            px[i] = c.pixel;
        }
        XtVaSetValues(w, XtNforeground, px[0], XtNbackground, px[1], XtNhighlightBackground,
                      px[2], XtNhighlightForeground, px[3], nullptr);
    }
    static void record(Widget, XtPointer self, XtPointer data) {
        auto* d = static_cast<MultiListCallData*>(data);
        static_cast<ListTest*>(self)->calls.push_back(
            {d->action, d->item, d->string ? d->string : "(null)",
             std::vector<int>(d->selected_items, d->selected_items + d->num_selected)});
    }
    void show() {
        XtRealizeWidget(shell);
        // XTest acts on what is on the screen, so clicks make sense only once the shell is mapped.
        ASSERT_TRUE(xh::wait_mapped(dpy, XtWindow(shell)));
        settle();
    }
    // Everything sent so far is handled: XTest's input by the server, the
    // resulting events by the toolkit.
    void settle() {
        // There are two connections, so the order matters: first the server handles the faked
        // input, then XSync on the toolkit's connection brings in the events this produced, and
        // the loop dispatches them.
        input->sync();
        XSync(dpy, False);
        while (XtAppPending(app)) XtAppProcessEvent(app, XtIMAll);
        // Handling events can send requests that cause new events, such as exposures after a
        // resize; a second round picks those up.
        XSync(dpy, False);
        while (XtAppPending(app)) XtAppProcessEvent(app, XtIMAll);
    }
    // Reads the widget's private record, so that clicks land by the grid actually in use and not
    // by numbers repeated here.
    Dimension cw(Widget w) { return reinterpret_cast<MultiListWidget>(w)->multi_list.grid.column_width; }
    Dimension rh(Widget w) { return reinterpret_cast<MultiListWidget>(w)->multi_list.grid.row_height; }
    // Presses (and later releases) a button over the middle of a cell.
    void press_cell(Widget w, int row, int column, int button = 1) {
        // The position is relative to the widget's window. With columns of 39 and rows of 15, row
        // 1, column 1 is at x = 39 + 19 = 58, y = 15 + 7 = 22.
        input->move_to(XtWindow(w), column * cw(w) + cw(w) / 2, row * rh(w) + rh(w) / 2);
        input->press(button);
        settle();
    }
    // The pointer moves before the release, so giving a different cell from the press makes a drag
    // with the button held.
    void release_cell(Widget w, int row, int column, int button = 1) {
        input->move_to(XtWindow(w), column * cw(w) + cw(w) / 2, row * rh(w) + rh(w) / 2);
        input->release(button);
        settle();
    }
    void click_cell(Widget w, int row, int column, int button = 1) {
        press_cell(w, row, column, button);
        release_cell(w, row, column, button);
    }
    // The key stays down in the server until shift(false), so each use needs both calls. Settling
    // here makes sure the next click is seen with the new state.
    void shift(bool down) {
        XTestFakeKeyEvent(input->dpy(), XKeysymToKeycode(input->dpy(), XK_Shift_L), down, 0);
        settle();
    }
    // Asks the widget for its present selection, independently of the callbacks recorded so far.
    std::vector<int> highlighted(Widget w) {
        MultiListCallData* d = MultiListHighlightStatus(w);
        return std::vector<int>(d->selected_items, d->selected_items + d->num_selected);
    }

    XtAppContext app = nullptr;
    Display* dpy = nullptr;
    Widget shell = nullptr;
    std::unique_ptr<xh::Input> input;
    std::vector<const char*> strings;
    // Boolean is a char type in Xt, so this is an ordinary array that data() can hand over, unlike
    // a vector<bool>.
    std::vector<Boolean> sensitive;
    std::vector<Call> calls;
};

const std::vector<const char*> kSeven = {"zero", "one", "two", "three", "four", "five", "six"};

TEST_F(ListTest, SevenItemsInThreeColumnsMakeAThreeByThreeWindow) {
    Widget w = make_list(kSeven, {{XtNdefaultColumns, 3}});
    show();
    Dimension col = 0, row = 0, width = 0, height = 0;
    XtVaGetValues(w, XtNcolumnWidth, &col, XtNrowHeight, &row, XtNwidth, &width, XtNheight,
                  &height, nullptr);
    // The widest string is "three", 5 characters of 6 pixels, so a column is 30 + 1 + 8 = 39 and
    // the window 117 by 45.
    EXPECT_EQ(col, 5 * 6 + 1 + 8) << "the widest string, one pixel, the spacing";
    EXPECT_EQ(row, 13 + 2);
    EXPECT_EQ(width, 3 * col);
    EXPECT_EQ(height, 3 * row);
    // The resources say what the widget believes; this asks the server what size the window really
    // has.
    xh::Geometry g = xh::root_geometry(dpy, XtWindow(w));
    EXPECT_EQ(g.width, width);
    EXPECT_EQ(g.height, height);

    // Item 4 sits in column 1, row 1; with verticalList the items run along
    // the rows, so row 1, column 1 is still item 4 but item 5 moves.
    click_cell(w, 1, 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].item, 4);
    EXPECT_EQ(calls[0].string, "four");
    XtVaSetValues(w, XtNverticalList, True, nullptr);
    settle();
    click_cell(w, 1, 2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].item, 5);
}

// Items run down 3 rows, so the cells used are (0,0) = 0, (1,0) = 1, (2,0) = 2, (2,1) = 5 and
// (0,1) = 3, while (2,2) would be 8, past the last item. Six gestures give five callbacks, because
// the cancelled drag reports nothing.
TEST_F(ListTest, PressesAndReleasesGiveTheseCallbacks) {
    Widget w = make_list(kSeven, {{XtNdefaultColumns, 3}});
    show();
    click_cell(w, 0, 0);  // item 0
    click_cell(w, 1, 0);  // item 1: the highlight moves
    EXPECT_EQ(highlighted(w), std::vector<int>{1});
    // Pressed on item 2, released over item 5: cancelled, no callback.
    press_cell(w, 2, 0);
    release_cell(w, 2, 1);
    // The press had highlighted item 2; cancelling takes that back, and item 1 had already lost
    // its highlight to the press.
    EXPECT_FALSE(MultiListItemIsHighlighted(w, 2));
    // A release away from every item, with no item pressed.
    click_cell(w, 2, 2);
    // Button 3 over a highlighted item.
    click_cell(w, 0, 1);
    click_cell(w, 0, 1, 3);
    // An assertion, since the loop below indexes five calls.
    ASSERT_EQ(calls.size(), 5u);
    struct Expect {
        int action, item;
        const char* string;
        std::vector<int> selected;
    } want[] = {
        {MULTILIST_ACTION_HIGHLIGHT, 0, "zero", {0}},
        {MULTILIST_ACTION_HIGHLIGHT, 1, "one", {1}},
        {MULTILIST_ACTION_UNHIGHLIGHT, -1, "(null)", {}},
        {MULTILIST_ACTION_HIGHLIGHT, 3, "three", {3}},
        {MULTILIST_ACTION_UNHIGHLIGHT, 3, "three", {}},
    };
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(calls[i].action, want[i].action) << i;
        EXPECT_EQ(calls[i].item, want[i].item) << i;
        EXPECT_EQ(calls[i].string, want[i].string) << i;
        EXPECT_EQ(calls[i].selected, want[i].selected) << i;
    }
}

TEST_F(ListTest, ToggleWithTwoSelectableDropsTheOldest) {
    Widget w = make_list(kSeven, {{XtNmaxSelectable, 2}});
    show();
    // With Shift held a click toggles its item and leaves the others, up to the limit: after 0 and
    // 2, adding 4 pushes out 0, the oldest.
    shift(true);
    click_cell(w, 0, 0);
    click_cell(w, 2, 0);
    click_cell(w, 4, 0);
    EXPECT_EQ(highlighted(w), (std::vector<int>{2, 4}));
    click_cell(w, 2, 0);  // toggled off
    shift(false);
    EXPECT_EQ(highlighted(w), std::vector<int>{4});
    ASSERT_EQ(calls.size(), 4u);
    // The third call already lists 2 and 4, so the oldest is dropped before the callback runs.
    EXPECT_EQ(calls[2].selected, (std::vector<int>{2, 4}));
    EXPECT_EQ(calls[3].action, MULTILIST_ACTION_UNHIGHLIGHT);
    EXPECT_EQ(calls[3].item, 2);
    MultiListCallData* s = MultiListHighlightStatus(w);
    EXPECT_EQ(s->action, MULTILIST_ACTION_STATUS);
    EXPECT_EQ(s->item, 4);
    EXPECT_STREQ(s->string, "four");
    // Highlighting all still obeys the limit of two and stops after the first two items.
    MultiListSetHighlightAll(w);
    EXPECT_EQ(highlighted(w), (std::vector<int>{0, 1}));
    MultiListClearHighlightAll(w);
    EXPECT_EQ(MultiListHighlightStatus(w)->item, -1);
    // The return value is the action the flip carried out, so two flips in a row give opposite
    // answers.
    EXPECT_EQ(MultiListFlipHighlight(w, 6), MULTILIST_ACTION_HIGHLIGHT);
    EXPECT_EQ(MultiListFlipHighlight(w, 6), MULTILIST_ACTION_UNHIGHLIGHT);
    // 7 is one past the last index and -1 lies before the first: both are answered with False.
    EXPECT_FALSE(MultiListItemIsHighlighted(w, 7));
    String str;
    Boolean hl, sens;
    EXPECT_FALSE(MultiListItemDetails(w, -1, &str, &hl, &sens));
    ASSERT_TRUE(MultiListItemDetails(w, 3, &str, &hl, &sens));
    EXPECT_STREQ(str, "three");
    EXPECT_TRUE(sens);
}

TEST_F(ListTest, InsensitiveItemsAreGreyAndCannotBeHighlighted) {
    // Has to be set before make_list, which passes the array to the widget.
    sensitive = {True, False, True};
    Widget w = make_list({"MMMMM", "MMMMM", "MMMMM"});
    show();
    click_cell(w, 2, 0);
    press_cell(w, 1, 0);
    // Looked at between press and release, so the clearing is shown to come from the press.
    EXPECT_TRUE(highlighted(w).empty()) << "a press on an insensitive item clears all";
    release_cell(w, 1, 0);
    ASSERT_EQ(calls.size(), 2u);
    // The action says highlight although nothing was highlighted, so client code has to look at
    // the selection to know what is really highlighted.
    EXPECT_EQ(calls[1].action, MULTILIST_ACTION_HIGHLIGHT) << "still reported";
    EXPECT_EQ(calls[1].item, 1);
    MultiListSetHighlight(w, 0);
    // The redraw must have reached the server before the window is grabbed.
    settle();

    xh::Image img = xh::grab(dpy, XtWindow(w));
    // One column, so the cells lie at y = 0, r and 2 * r: highlighted, insensitive and plain. All
    // three hold the same string, which makes their text pixels comparable.
    int c = cw(w), r = rh(w);
    int high_fill = xh::count_pixels(img, kBlue, 0, 0, c, r);
    int high_text = xh::count_pixels(img, kYellow, 0, 0, c, r);
    int grey_text = xh::count_pixels(img, kRed, 0, r, c, r);
    int plain_text = xh::count_pixels(img, kRed, 0, 2 * r, c, r);
    EXPECT_EQ(high_fill + high_text, c * r) << "a highlighted cell is all highlight colours";
    EXPECT_EQ(high_text, plain_text) << "the same text in the highlight foreground";
    EXPECT_GT(plain_text, 40);
    // The bounds are wide because how many text pixels survive depends on where the glyphs fall on
    // the stipple pattern.
    EXPECT_GT(grey_text, plain_text / 4) << "stippled text shows";
    EXPECT_LT(grey_text, plain_text * 3 / 4) << "stippled text is thinned";
    // The thinned text is made of plain foreground and background pixels, with no third colour in
    // the cell.
    EXPECT_EQ(xh::count_pixels(img, kWhite, 0, r, c, r) + grey_text, c * r);
}

TEST_F(ListTest, ReadOnlyResourcesWarnAndStay) {
    Widget w = make_list(kSeven);
    show();
    Dimension col, row;
    XtVaGetValues(w, XtNcolumnWidth, &col, XtNrowHeight, &row, nullptr);
    // Both are tried in one call, so the widget must restore each of them and give one warning for
    // each, in this order.
    XtVaSetValues(w, XtNcolumnWidth, 99, XtNrowHeight, 99, nullptr);
    Dimension col2, row2;
    XtVaGetValues(w, XtNcolumnWidth, &col2, XtNrowHeight, &row2, nullptr);
    EXPECT_EQ(col2, col);
    EXPECT_EQ(row2, row);
    EXPECT_EQ(warnings(), (std::vector<std::string>{"columnWidth Resource Is Read-Only",
                                                    "rowHeight Resource Is Read-Only"}));
}

TEST_F(ListTest, ReplacingTheDataCopiesAndResizes) {
    Widget w = make_list(kSeven);
    show();
    std::vector<std::string> owned = {"alpha", "beta", "a much longer item"};
    std::vector<String> list;
    // These point into the strings in owned, which must not grow or go away while the list is in
    // use.
    for (std::string& s : owned) list.push_back(&s[0]);
    // This array has no null at its end, so the count of 3 has to be right.
    MultiListReplaceData(w, list.data(), 3, 0, True, nullptr);
    // Changes the caller's memory after the call; reading "alpha" below shows that the widget no
    // longer depends on it.
    owned[0][0] = 'X';  // the widget keeps copies
    settle();
    String str;
    Boolean hl, sens;
    ASSERT_TRUE(MultiListItemDetails(w, 0, &str, &hl, &sens));
    EXPECT_STREQ(str, "alpha");
    EXPECT_FALSE(MultiListItemDetails(w, 3, &str, &hl, &sens));
    Dimension width, height;
    XtVaGetValues(w, XtNwidth, &width, XtNheight, &height, nullptr);
    // "a much longer item" has 18 characters, so the only column is 108 + 1 + 8 = 117 wide, and
    // three rows of 15 make 45.
    EXPECT_EQ(width, 18 * 6 + 1 + 8);
    EXPECT_EQ(height, 3 * 15);
    MultiListReplaceData(w, nullptr, 0, 0, False, nullptr);
    EXPECT_FALSE(MultiListItemDetails(w, 0, &str, &hl, &sens)) << "no list: an empty widget";
}

TEST_F(ListTest, ScrolledListForwardsItsListsCalls) {
    std::vector<std::string> owned;
    for (int i = 0; i < 60; ++i) owned.push_back("item " + std::to_string(i));
    std::vector<String> list;
    // The pointers are taken in a second loop, once all strings are in place: growing the vector
    // would move them and leave earlier pointers dangling.
    for (std::string& s : owned) list.push_back(&s[0]);
    list.push_back(nullptr);
    Widget sw = XtVaCreateManagedWidget("scrolled", scrolledListWidgetClass, shell, XtNlist,
                                        list.data(), XtNwidth, 150, XtNheight, 200, nullptr);
    std::vector<std::pair<int, std::string>> got;
    XtAddCallback(
        sw, XtNcallback,
        [](Widget, XtPointer self, XtPointer data) {
            // Without captures the lambda converts to the plain function Xt wants; got arrives as
            // client data and has to live as long as callbacks can come.
            auto* d = static_cast<ScrolledListCallData*>(data);
            static_cast<std::vector<std::pair<int, std::string>>*>(self)->push_back(
                {d->index, d->string ? d->string : "(null)"});
        },
        &got);
    show();
    // Clicks are aimed at the inner list's window, whose grid gives the cell positions. Row 3 is
    // near the top, inside the part the viewport shows.
    Widget ml = ScrolledListMultiList(sw);
    click_cell(ml, 3, 0);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (std::pair<int, std::string>{3, "item 3"}));
    ScrolledListStatus* s = ScrolledListHighlightStatus(sw);
    EXPECT_EQ(s->multilist, ml);
    EXPECT_TRUE(s->highlighted);
    EXPECT_EQ(s->index, 3);
    EXPECT_TRUE(ScrolledListItemIsHighlighted(sw, 3));
    ScrolledListSetHighlight(sw, 5);
    // By default one item can be highlighted, so setting 5 takes the highlight from 3.
    EXPECT_FALSE(ScrolledListItemIsHighlighted(sw, 3)) << "one selectable";
    ScrolledListClearHighlightAll(sw);
    // Asked for again, so that the fields below describe the state after the clear.
    s = ScrolledListHighlightStatus(sw);
    EXPECT_FALSE(s->highlighted);
    EXPECT_EQ(s->index, -1);
    EXPECT_EQ(s->string, nullptr);

    // The list is taller than the window: the viewport scrolls it.
    xh::Geometry lg = xh::root_geometry(dpy, XtWindow(ml));
    EXPECT_EQ(lg.height, 60 * rh(ml));
    EXPECT_LE(xh::root_geometry(dpy, XtWindow(sw)).height, 200);

    // String is a plain char pointer, hence the casts on the literals. The array ends in null,
    // like the first list.
    String two[] = {const_cast<char*>("x"), const_cast<char*>("y"), nullptr};
    ScrolledListReplaceList(sw, two, 0, True);
    String str;
    Boolean hl, sens;
    EXPECT_TRUE(ScrolledListItemDetails(sw, 1, &str, &hl, &sens));
    EXPECT_STREQ(str, "y");
    XtVaSetValues(sw, XtNnumberStrings, 1, nullptr);
    // Setting a resource on the finished widget brings just this warning; the list has to be
    // changed through ScrolledListReplaceList, as above.
    EXPECT_EQ(warnings(), std::vector<std::string>{"ScrolledList::SetValues Currently Not Implemented"});

    // Destroyed with its children, and the MultiList's copies freed (the
    // sanitizer build sees a double destroy or a leak).
    bool destroyed = false;
    // The flag hangs on the inner list while the destroy goes to its parent, so it shows that the
    // child is taken along.
    XtAddCallback(
        ml, XtNdestroyCallback, [](Widget, XtPointer flag, XtPointer) { *static_cast<bool*>(flag) = true; },
        &destroyed);
    XtDestroyWidget(sw);
    // Events still queued for the destroyed widgets are handled here, while the flag the callback
    // writes to is in scope.
    settle();
    EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace quibrel
