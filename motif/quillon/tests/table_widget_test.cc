// The Table widget in a real toolkit on a private server, with children
// whose preferred size is fixed: a plain Core child would report its
// stretched size back and hide the table's sums.
#include <gtest/gtest.h>

#include <X11/IntrinsicP.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>

#include <string>
#include <vector>

#include "Table.h"
#include "xvfb_suite.h"

// The sanitizer runtime looks this function up by name, hence the C linkage. The slower unwinder
// gives full stacks through libraries built without frame pointers, which the suppressions below
// need in order to match their function names.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
// Leaks whose allocation stack passes through one of these functions or libraries are not
// reported, so the toolkit's own leftovers do not fail the run.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:_XtAppCreateShell\nleak:XtOpenDisplay\nleak:libXm.so\n";
}

namespace {

// ---- a child whose preferred size is its prefWidth x prefHeight ----
struct FixedPart {
    // Filled by the toolkit through fixed_resources and read back in fixed_query; the table never
    // writes them.
    Dimension pw, ph;
};
// CorePart has to come first: the toolkit handles every widget through a pointer to its Core
// fields, and fixed_query casts that same pointer back to FixedRec.
struct FixedRec {
    CorePart core;
    FixedPart fixed;
};
// The offsets are counted from the start of the whole record. XtRImmediate means the default is
// the pointer value itself, so a child given no size prefers 10 x 10.
XtResource fixed_resources[] = {
    {(char*)"prefWidth", (char*)"PrefWidth", XtRDimension, sizeof(Dimension),
     XtOffsetOf(FixedRec, fixed.pw), XtRImmediate, (XtPointer)10},
    {(char*)"prefHeight", (char*)"PrefHeight", XtRDimension, sizeof(Dimension),
     XtOffsetOf(FixedRec, fixed.ph), XtRImmediate, (XtPointer)10},
};
// Ignores the proposed geometry and answers with the preferred size in both directions. Since the
// answer does not depend on core.width or core.height, a child stretched by the table still
// reports its original size at the next layout.
XtGeometryResult fixed_query(Widget w, XtWidgetGeometry*, XtWidgetGeometry* reply) {
    FixedRec* f = reinterpret_cast<FixedRec*>(w);
    reply->request_mode = CWWidth | CWHeight;
    reply->width = f->fixed.pw;
    reply->height = f->fixed.ph;
    return XtGeometryAlmost;
}
// The initializer is positional, in the order of the toolkit's CoreClassPart, so an entry added or
// dropped shifts all that follow. The class adds no class fields of its own, which is why the
// plain WidgetClassRec is enough; sizeof(FixedRec) makes room for the instance fields.
WidgetClassRec fixedClassRec = {{
    (WidgetClass)&widgetClassRec, (char*)"Fixed", sizeof(FixedRec), nullptr, nullptr, False,
    nullptr, nullptr, XtInheritRealize, nullptr, 0, fixed_resources, XtNumber(fixed_resources),
    NULLQUARK, True, True, True, False, nullptr, nullptr, nullptr, nullptr, nullptr,
    XtInheritSetValuesAlmost, nullptr, nullptr, XtVersion, nullptr, nullptr, fixed_query,
    nullptr, nullptr}};
WidgetClass fixedWidgetClass = &fixedClassRec;

struct Geo {
    int x, y, w, h;
};

// The application context and display connection are opened once and shared by the tests; each
// test gets a shell of its own, and destroying it takes the tables and children along.
class TableTest : public xh::XvfbSuite {
  protected:
    static void SetUpTestSuite() {
        // The server must be running before its display name is used below.
        XvfbSuite::SetUpTestSuite();
        XtToolkitInitialize();
        app = XtCreateApplicationContext();
        int argc = 0;
        dpy = XtOpenDisplay(app, xvfb->display().c_str(), "tabletest", "TableTest", nullptr, 0,
                            &argc, nullptr);
        ASSERT_NE(dpy, nullptr);
    }

    void SetUp() override {
        // A fatal failure in SetUpTestSuite only returns from that function, so the connection is
        // checked again before each use.
        ASSERT_NE(dpy, nullptr);
        shell = XtVaAppCreateShell("tabletest", "TableTest", applicationShellWidgetClass, dpy,
                                   XtNwidth, 1, XtNheight, 1, nullptr);
    }
    void TearDown() override {
        XtDestroyWidget(shell);
        flush();
    }

    Widget make_table(const char* layout, Widget parent = nullptr) {
        Widget t = TblCreateTable(parent ? parent : shell, "table", nullptr, 0);
        // Sets the layout on an existing table, which takes the set-values path, where
        // make_table_with goes through creation. The typed argument has the toolkit convert the
        // string, and its size must include the closing null, hence the + 1.
        if (layout) XtVaSetValues(t, XtVaTypedArg, XtNlayout, XtRString, layout,
                                  int(strlen(layout) + 1), nullptr);
        return t;
    }
    // A table made with its layout string given at creation.
    Widget make_table_with(const char* layout, Widget parent = nullptr) {
        return XtVaCreateWidget("table", tableWidgetClass, parent ? parent : shell,
                                XtVaTypedArg, XtNlayout, XtRString, layout,
                                int(strlen(layout) + 1), nullptr);
    }
    // The name is what ties a child to its layout entry, so creation order is free. The border is
    // set to 0 because the Core default of 1 would upset the exact positions expected below.
    static Widget child(Widget table, const char* name, int w, int h) {
        return XtVaCreateManagedWidget(name, fixedWidgetClass, table, "prefWidth", w,
                                       "prefHeight", h, XtNwidth, w, XtNheight, h, XtNborderWidth, 0, nullptr);
    }
    // Handles only what is already pending and never waits, so it cannot hang when no event comes.
    void flush() {
        while (XtAppPending(app)) XtAppProcessEvent(app, XtIMAll);
    }
    // Reads the toolkit's own record of the geometry, without asking the server.
    static Geo geo(Widget w) {
        return {w->core.x, w->core.y, w->core.width, w->core.height};
    }

    static inline XtAppContext app = nullptr;
    static inline Display* dpy = nullptr;
    Widget shell = nullptr;
};

void expect_geo(const char* label, Geo g, int x, int y, int w, int h) {
    EXPECT_EQ(g.x, x) << label;
    EXPECT_EQ(g.y, y) << label;
    EXPECT_EQ(g.w, w) << label;
    EXPECT_EQ(g.h, h) << label;
}

// Columns start at 50 and 30 from a and b; c needs 100 across both, so each gains 10. The children
// are stretched to fill their cells, yet the query still gives the table's natural 100 x 40.
TEST_F(TableTest, TwoByTwoGridWithASpanningBottomRow) {
    Widget t = make_table_with("a 0 0; b 1 0; c 0 1 2 1");
    Widget a = child(t, "a", 50, 20), b = child(t, "b", 30, 20), c = child(t, "c", 100, 20);
    XtManageChild(t);
    XtRealizeWidget(shell);
    flush();
    XtWidgetGeometry pref{};
    XtQueryGeometry(t, nullptr, &pref);
    EXPECT_EQ(pref.width, 100);
    EXPECT_EQ(pref.height, 40);
    expect_geo("table", geo(t), 0, 0, 100, 40);
    expect_geo("a", geo(a), 0, 0, 60, 20);
    expect_geo("b", geo(b), 60, 0, 40, 20);
    expect_geo("c", geo(c), 0, 20, 100, 20);
    int col = -1, row = -1, h = -1, v = -1, o = -1;
    EXPECT_TRUE(TblFindChild(c, &col, &row, &h, &v, &o));
    EXPECT_EQ(col, 0);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(o, 0);
}

// b makes the column 100 wide, while w keeps the others at 20. The spare 80 lies after a, before
// c, and half on each side of d.
TEST_F(TableTest, JustificationKeepsOwnWidth) {
    Widget t = make_table_with("a 0 0 lrw; b 0 1; c 0 2 rw; d 0 3 w");
    Widget a = child(t, "a", 20, 10), c = child(t, "c", 20, 10), d = child(t, "d", 20, 10);
    child(t, "b", 100, 10);
    XtManageChild(t);
    XtRealizeWidget(shell);
    flush();
    EXPECT_EQ(geo(a).x, 0) << "l wins over r";
    EXPECT_EQ(geo(c).x, 80);
    EXPECT_EQ(geo(d).x, 40) << "centred";
    EXPECT_EQ(geo(a).w, 20);
}

TEST_F(TableTest, ExtraWidthSkipsFixedColumns) {
    for (bool both : {false, true}) {
        Widget t = make_table_with(both ? "a 0 0 W; b 1 0 W" : "a 0 0 W; b 1 0");
        Widget a = child(t, "a", 40, 10), b = child(t, "b", 40, 10);
        XtManageChild(t);
        XtRealizeWidget(shell);
        flush();
        // Resizes the table directly, without asking the shell. The columns prefer 80 together, so
        // 40 is left over: all of it goes to b when only a has W, and 20 to each when both have
        // it.
        XtResizeWidget(t, 120, 10, 0);
        const char* label = both ? "both fixed" : "one fixed";
        EXPECT_EQ(geo(a).w, both ? 60 : 40) << label;
        EXPECT_EQ(geo(b).x, both ? 60 : 40) << label;
        EXPECT_EQ(geo(b).w, both ? 60 : 80) << label;
        XtDestroyWidget(t);
        flush();
    }
}

// A child without an entry is reported as not found but still takes part in the sums as if in
// column 0, row 0. That is why a, at 1 1, starts at 30, 30.
TEST_F(TableTest, UnplacedChildSitsAtTheOrigin) {
    Widget t = make_table_with("a 1 1");
    Widget a = child(t, "a", 10, 10), z = child(t, "z", 30, 30);
    XtManageChild(t);
    XtRealizeWidget(shell);
    flush();
    EXPECT_FALSE(TblFindChild(z, nullptr, nullptr, nullptr, nullptr, nullptr));
    expect_geo("z", geo(z), 0, 0, 30, 30);
    expect_geo("a", geo(a), 30, 30, 10, 10);
}

// Option bits seen here are 1 for l and 2 for r.
TEST_F(TableTest, PlacementsAndNewLayoutsFoldIn) {
    Widget t = make_table_with("a 0 0; b 1 0");
    XtVaSetValues(t, XtNdefaultOptions, 1, nullptr);
    Widget a = child(t, "a", 10, 10), b = child(t, "b", 10, 10);
    XtManageChild(t);
    XtRealizeWidget(shell);
    flush();
    TblPlaceChild(b, 0, 1, 1, 1, -1);
    int col = -1, row = -1, o = -1;
    ASSERT_TRUE(TblFindChild(b, &col, &row, nullptr, nullptr, &o));
    EXPECT_EQ(col, 0);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(o, 1) << "-1 stands for the default options";
    // The table keeps its width, so the one column takes it all.
    expect_geo("b placed", geo(b), 0, 10, 20, 10);
    // Moving changes the entry made by TblPlaceChild, leaving one entry for b.
    TblMoveChild(b, 2, 0);
    ASSERT_TRUE(TblFindChild(b, &col, &row, nullptr, nullptr, nullptr));
    EXPECT_EQ(col, 2);
    // A later layout replaces a's entry and adds one for c.
    const char* next = "a 3 0 r; c 4 0";
    XtVaSetValues(t, XtVaTypedArg, XtNlayout, XtRString, next, int(strlen(next) + 1), nullptr);
    ASSERT_TRUE(TblFindChild(a, &col, &row, nullptr, nullptr, &o));
    EXPECT_EQ(col, 3);
    EXPECT_EQ(o, 2);
    // c is created after the layout that names it; the entry waits in the table until a child of
    // that name is looked up.
    Widget c = child(t, "c", 10, 10);
    ASSERT_TRUE(TblFindChild(c, &col, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(col, 4);
}

// Each EXPECT_EXIT statement runs in a process of its own, so the exit does not end the test and
// no call affects the next.
TEST_F(TableTest, BadPlacementsAreFatal) {
    Widget t = make_table(nullptr);
    Widget a = child(t, "a", 10, 10);
    Widget stray = XtVaCreateWidget("stray", fixedWidgetClass, shell, nullptr);
    EXPECT_EXIT(TblPositionChild(a, -1, 0, 1, 1, 0), testing::ExitedWithCode(1),
                "Bad value for row, column, hspan, or vspan");
    // A span of 0 is fatal here, though a layout string takes it as 1.
    EXPECT_EXIT(TblPositionChild(a, 0, 0, 0, 1, 0), testing::ExitedWithCode(1),
                "Bad value for row, column, hspan, or vspan");
    // 0x8000 is 32768, one more than the 32767 at which the layout parser caps numbers.
    EXPECT_EXIT(TblPositionChild(a, 0, 0x8000, 1, 1, 0), testing::ExitedWithCode(1),
                "Bad value");
    // stray is a child of the shell, so there is no table to search.
    EXPECT_EXIT(TblFindChild(stray, nullptr, nullptr, nullptr, nullptr, nullptr),
                testing::ExitedWithCode(1), "Parent of widget is not a tableClassWidget");
}

// Twice 3 and twice 4. The column spacing of 9 must not show, as there are no columns for it to
// separate.
TEST_F(TableTest, NoChildrenAsksForTheMarginsOnly) {
    Widget t = XtVaCreateManagedWidget("table", tableWidgetClass, shell, XtNinternalWidth, 3,
                                       XtNinternalHeight, 4, XtNcolumnSpacing, 9, nullptr);
    XtWidgetGeometry pref{};
    XtQueryGeometry(t, nullptr, &pref);
    EXPECT_EQ(pref.width, 6);
    EXPECT_EQ(pref.height, 8);
    XtRealizeWidget(shell);
    flush();
}

TEST_F(TableTest, MarginsAndSpacingMoveCells) {
    Widget t = make_table_with("a 0 0; b 1 1");
    XtVaSetValues(t, XtNinternalWidth, 2, XtNinternalHeight, 3, XtNcolumnSpacing, 5,
                  XtNrowSpacing, 7, nullptr);
    child(t, "a", 10, 10);
    Widget b = child(t, "b", 10, 10);
    XtManageChild(t);
    XtRealizeWidget(shell);
    flush();
    // Column 1 begins after the margin, a's width and one gap, at 17; row 1 likewise at 20.
    expect_geo("b", geo(b), 2 + 10 + 5, 3 + 10 + 7, 10, 10);
    // Margins count on both sides and spacing only between cells: 25 is 10 + 5 + 10 and 27 is 10 +
    // 7 + 10.
    expect_geo("table", geo(t), 0, 0, 4 + 25, 6 + 27);
}

TEST_F(TableTest, TwoTablesFromOneStringDestroyCleanly) {
    // Under the address sanitizer a shared conversion result would be
    // freed twice here.
    XrmDatabase db = XtDatabase(dpy);
    // The layout comes from the resource database here, so both tables convert the very same
    // string.
    XrmPutStringResource(&db, "TableTest*table.layout", "a 0 0; b 1 0");
    Widget t1 = XtCreateManagedWidget("table", tableWidgetClass, shell, nullptr, 0);
    Widget t2 = XtCreateManagedWidget("table", tableWidgetClass, shell, nullptr, 0);
    Widget b1 = child(t1, "b", 10, 10), b2 = child(t2, "b", 10, 10);
    EXPECT_TRUE(TblFindChild(b1, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(TblFindChild(b2, nullptr, nullptr, nullptr, nullptr, nullptr));
    XtDestroyWidget(t1);
    XtDestroyWidget(t2);
    flush();
    // The display and its database outlive this test, so the entry is overwritten to keep this
    // layout from tables of later tests.
    XrmPutStringResource(&db, "TableTest*table.layout", "");
}

// Global because a toolkit warning handler is given no pointer to data of the caller's.
std::vector<std::string> warnings;
// The text arrives with its parameters not yet filled in, so they are appended in brackets for the
// test to search. params is checked before n is read.
void keep_warning(String name, String, String, String text, String* params, Cardinal* n) {
    std::string w = std::string(name) + ": " + text;
    for (Cardinal i = 0; params && i < *n; ++i) w += std::string(" [") + params[i] + "]";
    warnings.push_back(w);
}

TEST_F(TableTest, MalformedEntryWarnsAndIsKept) {
    XtErrorMsgHandler old = XtAppSetWarningMsgHandler(app, keep_warning);
    warnings.clear();
    Widget t = make_table_with("a 1 0 l junk; b 0 0");
    // The old handler goes back before the first assertion, since a failed ASSERT returns at once
    // and would leave this one installed for later tests.
    XtAppSetWarningMsgHandler(app, old);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("a 1 0 l junk"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("layout component: name [col] [row] [h_span] [v_span] [lrtbwhWH]"),
              std::string::npos)
        << warnings[0];
    Widget a = child(t, "a", 10, 10);
    int col = -1, o = -1;
    ASSERT_TRUE(TblFindChild(a, &col, nullptr, nullptr, nullptr, &o));
    EXPECT_EQ(col, 1);
    // The l read before the junk word is kept.
    EXPECT_EQ(o, 1);
}

TEST_F(TableTest, ChildGrowingAsksAgainAndGetsItsCell) {
    Widget t = make_table_with("a 0 0; b 1 0");
    Widget a = child(t, "a", 20, 10), b = child(t, "b", 20, 10);
    XtManageChild(t);
    XtRealizeWidget(shell);
    flush();
    // Changes only what fixed_query will answer; the table learns of it through the request below.
    // It then lays out again with a first column of 50, which pushes b from 20 to 50.
    XtVaSetValues(a, "prefWidth", 50, nullptr);
    XtWidgetGeometry req{};
    req.request_mode = CWWidth;
    req.width = 50;
    // The toolkit reports the manager's Done as Yes.
    EXPECT_EQ(XtMakeGeometryRequest(a, &req, nullptr), XtGeometryYes);
    flush();
    EXPECT_EQ(geo(a).w, 50);
    EXPECT_EQ(geo(b).x, 50);
    // A child may ask for a size but not for a place. With x in the request the table answers
    // Almost and offers the width alone, so CWX is missing from the reply.
    req.request_mode = CWWidth | CWX;
    req.x = 5;
    XtWidgetGeometry reply{};
    EXPECT_EQ(XtMakeGeometryRequest(a, &req, &reply), XtGeometryAlmost);
    EXPECT_EQ(reply.request_mode, XtGeometryMask(CWWidth));
}

}  // namespace
