// tavolin as a user meets it, on a private server: its start-up texts and
// exits, creating a widget from the kind list, editing and applying its
// resources, and the colour dialog.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <X11/Intrinsic.h>
#include <Xm/List.h>
#include <Xm/PushB.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>

#include "kinds.h"
#include "launch.h"
#include "xinput.h"
#include "xmotif.h"
#include "xvfb_suite.h"
#include "xwin.h"

namespace {

// start() copies this directory into the run's own working directory, so a test may delete a
// template there without touching the source.
const std::string kTemplates = TAVOLIN_TEMPLATE_DIR;

// The resource names of a class, in the order the toolkit lists them (the
// order of tavolin's rows), at most the 100 it shows.
std::vector<std::string> resource_names(WidgetClass cls) {
    // The class has to be initialized before it is asked: until then XtGetResourceList gives just
    // the resources the class itself declares, not those merged in from its superclasses, and the
    // rows would not line up.
    XtToolkitInitialize();
    XtInitializeWidgetClass(cls);
    XtResourceList res;
    Cardinal n;
    XtGetResourceList(cls, &res, &n);
    std::vector<std::string> names;
    for (Cardinal i = 0; i < n && i < 100; i++) names.push_back(res[i].resource_name);
    // The toolkit allocates the list for the caller, who frees it; the names were copied into
    // strings before that.
    XtFree(reinterpret_cast<char*>(res));
    return names;
}

// The result doubles as an index into editors(). It is -1 for an unknown name and also for a
// resource past the hundredth, which has no row.
int row_of(WidgetClass cls, const char* name) {
    std::vector<std::string> names = resource_names(cls);
    for (size_t i = 0; i < names.size(); i++)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

// One run of the program, seen from outside: input goes in as clicks and keys, and results are
// read from its output and its window tree. Call start() first, then main_window(), which sets the
// `top` that the window searches below start from; editors exist once create() has succeeded or a
// description was loaded.
class Tavolin {
  public:
    Tavolin(xh::Xvfb* x) : x_(x), dpy_(x->dpy()) {}

    // Starts tavolin in a directory holding the templates; `before` runs
    // first in that directory (a shell command ending in "&&" or ";").
    bool start(const std::vector<std::string>& args = {}, const std::string& before = "",
               const std::string& display = "-", const std::string& mounts = "") {
        xh::AppOptions o;
        // The program path becomes $0 of the script and the arguments become "$@", so they need no
        // quoting. With args -f pb.res the last command is exec .../tavolin -f pb.res. Because of
        // exec the program replaces the shell, and signals and the exit status belong to it.
        o.argv = {"/bin/sh", "-c",
                  "cp -r '" + kTemplates + "' template && " + before + " exec \"$0\" \"$@\"",
                  std::string(SUITE_BIN_DIR) + "/tavolin"};
        o.argv.insert(o.argv.end(), args.begin(), args.end());
        // "-" stands for the suite's server; an empty string is passed on as it is, which lets a
        // test ask for a display that can't be opened.
        o.display = display == "-" ? x_->display() : display;
        o.mounts_file = mounts;
        return app.start(o);
    }
    bool main_window() {
        // The lookup text is not the window title, which is "tavolin".
        top = xh::find_window(dpy_, "Saltherk");
        return top != 0;
    }

    // A window of `top` with this size.
    Window sized(int w, int h) {
        // Windows are recognized by size since they carry no name here. The first match wins, and
        // 0 means none.
        for (const xh::WindowNode& n : xh::descendants(dpy_, top))
            if (n.geo.width == w && n.geo.height == h) return n.id;
        return 0;
    }

    // File, then its first item (New).
    bool file_new(xh::Input& in) {
        // Fixed positions inside the main window and the menu: they must follow if the menu bar's
        // layout changes.
        in.click_at(top, 22, 15);
        Window menu = xh::posted_menu(dpy_, 50);
        if (!menu) return false;
        in.click_at(menu, 15, 12);
        return true;
    }

    // New, then the kind typed over the kind list's selection field (which
    // keeps the last kind chosen).
    bool create(xh::Input& in, const char* label) {
        if (!file_new(in)) return false;
        Window kinds = xh::find_window_named(dpy_, "List O' Widgets");
        // The old widget's rows must be gone before a new kind is chosen. Otherwise the final wait
        // for a nonempty editors() would be met by the rows of the previous widget.
        if (!kinds || !xh::eventually(5000, [&] { return editors().empty(); })) return false;
        in.click_at(kinds, 145, 209);
        // Motif's select-all key: the typed label then replaces the kind left in the field instead
        // of being added to it.
        in.chord("ctrl+slash");
        in.type(label);
        in.chord("Return");
        in.sync();
        return xh::eventually(10000, [&] { return editors().size() > 0; });
    }

    // The editors of the edit region, in row order: its children 300
    // pixels in, from the top down (the row labels stand at its left edge).
    std::vector<Window> editors() {
        // An id of 0 matches no window, so without an edit region the walk below collects nothing
        // and the result is empty.
        xh::WindowNode region = {0, 0, {}};
        std::vector<xh::WindowNode> all = xh::descendants(dpy_, top);
        for (const xh::WindowNode& n : all)
            if (n.geo.width == 850 && n.geo.height >= 1500) region = n;
        std::vector<xh::WindowNode> kids;
        bool inside = false;
        // Relies on the tree being listed parent first, each window followed by its descendants.
        // The region's subtree therefore ends at the next window that is no deeper than the
        // region, and direct children are those one level down.
        for (const xh::WindowNode& n : all) {
            if (n.id == region.id) inside = true;
            else if (inside && n.depth <= region.depth) break;
            else if (inside && n.depth == region.depth + 1 && n.geo.x == region.geo.x + 300)
                kids.push_back(n);
        }
        // The order of windows in the tree need not be their order on screen. Sorting by y makes
        // index i the editor of row i, which click_editor() and editor() depend on.
        std::sort(kids.begin(), kids.end(), [](const xh::WindowNode& a, const xh::WindowNode& b) {
            return a.geo.y < b.geo.y;
        });
        std::vector<Window> ids;
        for (const xh::WindowNode& n : kids) ids.push_back(n.id);
        return ids;
    }

    // Scrolls the edit region with the vertical arrows until `w` is wholly
    // in sight. Each step waits for the program to move the region, so the
    // next decision (and the final click) sees where it really is.
    bool scroll_to(xh::Input& in, Window w) {
        // The clip is the opening through which the region is seen, and the bar is the narrow
        // window of similar height. Both are known just by their size, so a change to the layout
        // means changing these limits.
        Window clip = 0, bar = 0;
        for (const xh::WindowNode& n : xh::descendants(dpy_, top)) {
            if (n.geo.width > 400 && n.geo.width < 500 && n.geo.height > 300 &&
                n.geo.height < 370 && !clip)
                clip = n.id;
            if (n.geo.width < 30 && n.geo.height > 300 && n.geo.height < 400) bar = n.id;
        }
        if (!clip || !bar) return false;
        // The limit turns a window that can't be brought into view, such as one taller than the
        // clip, into a failure instead of an endless loop.
        for (int i = 0; i < 400; i++) {
            xh::Geometry g = xh::root_geometry(dpy_, w), c = xh::root_geometry(dpy_, clip);
            if (g.y >= c.y && g.y + g.height <= c.y + c.height) return true;
            xh::Geometry b = xh::root_geometry(dpy_, bar);
            // Four pixels from either end of the bar lies on an arrow: the top one if the window
            // starts above the clip, otherwise the bottom one.
            in.click_at(bar, b.width / 2, g.y < c.y ? 4 : b.height - 4);
            in.sync();
            // If the window has not moved after two seconds, the region is taken to be at its end
            // and further clicks are pointless.
            if (!xh::eventually(2000, [&] { return xh::root_geometry(dpy_, w).y != g.y; }))
                return false;
        }
        return false;
    }

    // The deepest viewable window below `w` holding (x, y) of `w`.
    Window window_at(Window w, int x, int y) {
        // Geometry is in root coordinates, so (x, y) is shifted by the origin of `w` before
        // comparing. Right and bottom edges are exclusive, and among equally deep matches the
        // first is kept.
        xh::Geometry o = xh::root_geometry(dpy_, w);
        Window found = 0;
        int depth = 0;
        for (const xh::WindowNode& n : xh::descendants(dpy_, w))
            if (n.geo.viewable && n.depth > depth && o.x + x >= n.geo.x &&
                o.x + x < n.geo.x + n.geo.width && o.y + y >= n.geo.y &&
                o.y + y < n.geo.y + n.geo.height) {
                found = n.id;
                depth = n.depth;
            }
        return found;
    }

    // Scrolls to the editor of resource `name` (of class `cls`) and clicks it.
    bool click_editor(xh::Input& in, WidgetClass cls, const char* name, int x = 5, int y = 5) {
        int row = row_of(cls, name);
        std::vector<Window> ed = editors();
        // The negative row is tested before the cast, since -1 as size_t would be a huge index.
        // The size check covers a widget of another class, whose rows are fewer.
        if (row < 0 || static_cast<size_t>(row) >= ed.size()) return false;
        if (!scroll_to(in, ed[static_cast<size_t>(row)])) return false;
        in.click_at(ed[static_cast<size_t>(row)], x, y);
        in.sync();
        return true;
    }
    // Gives the window without scrolling to it, or 0 if there is no such row. Call scroll_to()
    // before clicking it or reading its pixels.
    Window editor(WidgetClass cls, const char* name) {
        int row = row_of(cls, name);
        std::vector<Window> ed = editors();
        return row < 0 || static_cast<size_t>(row) >= ed.size() ? 0 : ed[static_cast<size_t>(row)];
    }

    // Searches the whole output since the start, so text printed earlier also counts. A test that
    // waits for a repeat has to search from an offset itself.
    bool said(const std::string& text, int ms = 5000) {
        return xh::eventually(ms, [&] { return app.out().find(text) != std::string::npos; });
    }

    xh::App app;
    // 0 until main_window() finds it.
    Window top = 0;

  private:
    // Borrowed: the server and its connection must outlive this object.
    xh::Xvfb* x_;
    Display* dpy_;
};

class TavolinX : public xh::XvfbSuite {
  protected:
    // A window can be destroyed between being listed and being queried, as menus and old editors
    // are here. Xlib's default error handler would end the whole test process on the resulting
    // BadWindow.
    void SetUp() override { xh::tolerate_vanished_windows(); }
};

// The template is removed from the run's own copy. The message goes to standard output and the
// status is 0 even though the program did not come up, so a caller can't tell this case by the
// status.
TEST_F(TavolinX, EachMissingTemplateIsNamedAndEndsWithStatusZero) {
    for (const char* t : {"template.c", "mess_tmpl.c", "template.uil", "mess_tmpl.uil"}) {
        Tavolin tv(xvfb);
        ASSERT_TRUE(tv.start({}, std::string("rm template/") + t + " &&"));
        EXPECT_EQ(tv.app.wait(), 0) << t;
        EXPECT_EQ(tv.app.out(), std::string("Cannot read or find template/") + t +
                                    ". Please Install.\n");
    }
}

// Two kinds of refusal differ: an unknown option is reported on standard output with status 0,
// while -f without a usable name goes to standard error with status 1. The limit is tried on both
// sides, with 256 characters refused and 255 accepted.
TEST_F(TavolinX, CommandLineIsCheckedOnceTheDisplayIsOpen) {
    std::string name255(255, 'n'), name256(256, 'n');
    struct {
        std::vector<std::string> args;
        std::string display;
        int status;
        const char* out;
        const char* err;
    } cases[] = {
        {{"-fx", "file"}, "-", 0, "Only -f option is specified.", ""},
        {{"-g"}, "-", 0, "Only -f option is specified.", ""},
        {{"-f"}, "-", 1, "", "tavolin: -f needs a file name of at most 255 characters\n"},
        {{"-f", name256}, "-", 1, "", "tavolin: -f needs a file name of at most 255 characters\n"},
        {{}, "", 1, "", "\ntavolin:  Can't open display\n"},
    };
    for (const auto& c : cases) {
        Tavolin tv(xvfb);
        ASSERT_TRUE(tv.start(c.args, "", c.display));
        EXPECT_EQ(tv.app.wait(), c.status) << c.args.size();
        EXPECT_EQ(tv.app.out(), c.out) << c.args.size();
        EXPECT_EQ(tv.app.err(), c.err) << c.args.size();
    }
    // The longest accepted name belongs to no existing file, and the main window still has to come
    // up.
    Tavolin tv(xvfb);
    ASSERT_TRUE(tv.start({"-f", name255}));
    EXPECT_TRUE(tv.said("filename = " + name255 + "\n"));
    EXPECT_TRUE(tv.main_window());
}

TEST_F(TavolinX, EachSignalSaysExitingAndEndsWithStatusZero) {
    for (int sig : {SIGHUP, SIGINT, SIGQUIT}) {
        Tavolin tv(xvfb);
        ASSERT_TRUE(tv.start());
        // Waiting for the window lets start-up get past the point where a signal would still have
        // its default effect and kill the process without the message.
        ASSERT_TRUE(tv.main_window());
        tv.app.kill(sig);
        EXPECT_EQ(tv.app.wait(), 0) << sig;
        std::string out = tv.app.out();
        // "exiting...\n\r" is 12 characters long. With a shorter output size() - 12 would wrap
        // round and substr() would throw.
        ASSERT_GE(out.size(), 12u) << sig;
        EXPECT_EQ(out.substr(out.size() - 12), "exiting...\n\r") << sig;
    }
}

TEST_F(TavolinX, ApplyWithoutAWidgetShowsTheErrorDialog) {
    Tavolin tv(xvfb);
    ASSERT_TRUE(tv.start());
    ASSERT_TRUE(tv.main_window());
    xh::Input in(xvfb->display());
    in.click_at(tv.top, 540, 530);  // "Apply Resource Changes"
    Window err = xh::find_window_named(xvfb->dpy(), "Error !_popup", 5000);
    ASSERT_NE(err, 0u);
    in.move_to(err, 10, 10);  // the keys follow the pointer
    in.chord("Return");       // its default button, OK, takes it down
    // The dialog is unmapped and not destroyed: its attributes must still be readable, and just
    // the map state changes.
    EXPECT_TRUE(xh::eventually(5000, [&] {
        XWindowAttributes a;
        return XGetWindowAttributes(xvfb->dpy(), err, &a) && a.map_state != IsViewable;
    }));
    EXPECT_TRUE(tv.app.running());
}

TEST_F(TavolinX, KindListOffersTheTwentyEightKindsAndMakesAPushButton) {
    Tavolin tv(xvfb);
    ASSERT_TRUE(tv.start());
    ASSERT_TRUE(tv.main_window());
    EXPECT_EQ(xh::wm_name(xvfb->dpy(), tv.top), "tavolin");
    xh::Input in(xvfb->display());
    ASSERT_TRUE(tv.create(in, "Push Button"));
    std::vector<std::string> names = resource_names(xmPushButtonWidgetClass);
    // One editor per resource name is what makes row_of() usable as an index into editors().
    EXPECT_EQ(tv.editors().size(), names.size());
    EXPECT_EQ(names.front(), "unitType");
    // The button itself stands in the display region.
    Window region = tv.sized(275, 400);
    ASSERT_NE(region, 0u);
    // A push button is a single window without children, so one descendant means that exactly one
    // widget was made.
    EXPECT_EQ(xh::descendants(xvfb->dpy(), region).size(), 1u);
}

// Follows one callback through three stages, each with its own output: the toggle prints the
// value, Apply adds the callback to the widget, and a click on the button runs it. Each stage
// waits for its text before the next begins.
TEST_F(TavolinX, CallbackSwitchedOnAndAppliedRunsTheRegistry) {
    Tavolin tv(xvfb);
    ASSERT_TRUE(tv.start());
    ASSERT_TRUE(tv.main_window());
    xh::Input in(xvfb->display());
    ASSERT_TRUE(tv.create(in, "Push Button"));
    int row = row_of(xmPushButtonWidgetClass, "activateCallback");
    ASSERT_GE(row, 0);

    // These window ids, and the button's below, are used again after Apply, so Apply must change
    // the widget in place and not build it or its rows anew.
    std::vector<Window> ed = tv.editors();
    ASSERT_GT(ed.size(), static_cast<size_t>(row));
    ASSERT_TRUE(tv.scroll_to(in, ed[row]));
    in.click_at(ed[row], 5, 5);
    ASSERT_TRUE(tv.said("setting callback value = "));
    in.click_at(tv.top, 540, 530);  // "Apply Resource Changes"
    ASSERT_TRUE(tv.said("in call, activateCallback, "));
    Window region = tv.sized(275, 400);
    std::vector<xh::WindowNode> kids = xh::descendants(xvfb->dpy(), region);
    ASSERT_EQ(kids.size(), 1u);
    in.click_at(kids[0].id, 5, 5);
    ASSERT_TRUE(tv.said("in process sequence = activateCallback\n"));
    std::string out = tv.app.out();
    size_t set = out.find("setting callback value = ");
    size_t call = out.find("in call, activateCallback, ");
    size_t fired = out.find("callback activated, client data = activateCallback\n"
                            "in process sequence = activateCallback\n");
    EXPECT_LT(set, call);
    EXPECT_LT(call, fired);
    // npos is the largest size_t, so a missing text would pass the comparison above; this check is
    // what catches it.
    EXPECT_NE(fired, std::string::npos) << out;
    // The registry's default contents: PUSH runs MOVE's four routines, and
    // change_position moves the button.
    ASSERT_TRUE(tv.said("in callback print_something =                             [function [3] = "
                        "print_something]\n"));
    out = tv.app.out();
    // Routines after the first print blanks where the first shows the action, the client data and
    // the method.
    const std::string pad = "                            ";
    EXPECT_NE(out.find("in process sequence = activateCallback\n"
                       "handle = DEFAULT, action = PUSH\n"
                       "in callback print_something = [action = PUSH] [activateCallback] [method = MOVE] "
                       "[function [0] = print_something]\n"
                       "in callback change_position = " + pad + "[function [1] = change_position]\n"
                       "in callback print_something = " + pad + "[function [2] = print_something]\n"
                       "in callback print_something = " + pad + "[function [3] = print_something]\n"),
              std::string::npos)
        << out;
    // Measured from the region's corner, because root coordinates depend on where the main window
    // stands.
    xh::Geometry rg = xh::root_geometry(xvfb->dpy(), region);
    EXPECT_TRUE(xh::eventually(5000, [&] {
        xh::Geometry b = xh::root_geometry(xvfb->dpy(), kids[0].id);
        return b.x - rg.x == 100 && b.y - rg.y == 100;
    }));
    // The value printed when switched on is the one applied.
    std::string v1 = out.substr(set + 25, out.find('\n', set) - set - 25);
    std::string v2 = out.substr(call + 27, out.find('\n', call) - call - 27);
    EXPECT_EQ(v1, v2);

    // Off again and applied: the button keeps its own callbacks, not ours.
    in.click_at(ed[row], 5, 5);
    ASSERT_TRUE(tv.said("unsetting callback value = 0\n"));
    in.click_at(tv.top, 540, 530);
    in.click_at(kids[0].id, 5, 5);
    in.click_at(ed[row], 5, 5);  // on, not applied: a marker in the output
    ASSERT_TRUE(xh::eventually(5000, [&] {
        std::string o = tv.app.out();
        // "unsetting callback value" contains "setting callback value", so the leading newline is
        // needed to match just the switching on, and the search starts at the switching off to
        // skip the first time.
        return o.find("\nsetting callback value", o.find("unsetting callback value")) !=
               std::string::npos;
    }));
    out = tv.app.out();
    // Starts one past the first firing, so a second one would be found. The marker has been
    // printed by now, hence output from the earlier click on the button would be there too.
    EXPECT_EQ(out.find("callback activated", fired + 1), std::string::npos) << out;
}

// The button in the display region as it looks now.
xh::Image active_widget(Tavolin& tv, Display* dpy) {
    // The window is looked up anew at each call because its size changes with its label. Without a
    // widget the image is empty.
    Window region = tv.sized(275, 400);
    std::vector<xh::WindowNode> kids = xh::descendants(dpy, region);
    return kids.empty() ? xh::Image() : xh::grab_rgb(dpy, kids[0].id);
}

bool same(const xh::Image& a, const xh::Image& b) {
    // Sizes are compared first, so the pixel comparison runs over a rectangle that both images
    // have.
    return a.width == b.width && a.height == b.height && !xh::rect_changed(a, b, 0, 0, a.width, a.height);
}

// Judges Apply and Cancel by the button's pixels: a picture before, one after Apply that must
// differ, and after Cancel one equal to the first in size and content.
TEST_F(TavolinX, ApplySetsTheEditedValuesAndCancelRestoresThem) {
    Tavolin tv(xvfb);
    Display* dpy = xvfb->dpy();
    ASSERT_TRUE(tv.start());
    ASSERT_TRUE(tv.main_window());
    xh::Input in(xvfb->display());
    ASSERT_TRUE(tv.create(in, "Push Button"));
    xh::Image before = active_widget(tv, dpy);
    ASSERT_GT(before.width, 0);

    // A new label, typed with a doubled comma: the first item is the label.
    Window field = tv.editor(xmPushButtonWidgetClass, "labelString");
    ASSERT_TRUE(tv.scroll_to(in, field));
    in.click_at(field, 5, 5);
    in.chord("ctrl+slash");
    in.type("Go,,on,now");
    // The doubled comma gives no empty item: "Go,,on,now" has four pieces but is stored as three.
    ASSERT_TRUE(tv.said("arry [0] = Go\narry [1] = on\narry [2] = now\nlist found....str = Go,,on,now\n"))
        << tv.app.out();
    // Insensitive as well.
    ASSERT_TRUE(tv.click_editor(in, xmPushButtonWidgetClass, "sensitive"));
    in.click_at(tv.top, 540, 530);  // "Apply Resource Changes"
    ASSERT_TRUE(xh::eventually(5000, [&] { return !same(active_widget(tv, dpy), before); }));
    xh::Image applied = active_widget(tv, dpy);
    EXPECT_LT(applied.width, before.width);  // "Go" is shorter than "Push Button"

    in.click_at(tv.top, 540, 560);  // "Cancel Resource Changes"
    // An exact match needs both edits undone: the old label brings back the size, and the
    // sensitivity brings back the colours of the text.
    EXPECT_TRUE(xh::eventually(5000, [&] { return same(active_widget(tv, dpy), before); }));
}

// List comes first and last, so it is also made after other kinds have been created and replaced.
// File Selection Box has no table to edit and goes straight to Apply and Cancel.
TEST_F(TavolinX, NewAndEditCyclesOverManyKinds) {
    Tavolin tv(xvfb);
    ASSERT_TRUE(tv.start());
    ASSERT_TRUE(tv.main_window());
    xh::Input in(xvfb->display());
    struct {
        const char* kind;
        WidgetClass cls;
        const char* table;
    } cases[] = {
        {"List", xmListWidgetClass, "items"},
        {"Push Button", xmPushButtonWidgetClass, "labelString"},
        {"File Selection Box", nullptr, nullptr},
        {"List", xmListWidgetClass, "items"},
    };
    // Apply and Cancel after every creation: tables and strings read from
    // the widget go back to it untouched.
    for (const auto& c : cases) {
        ASSERT_TRUE(tv.create(in, c.kind)) << c.kind;
        if (c.table) {
            ASSERT_TRUE(tv.click_editor(in, c.cls, c.table)) << c.kind;
            in.type("x,y");
            ASSERT_TRUE(tv.said("list found....str = x,y\n")) << c.kind;
        }
        in.click_at(tv.top, 540, 530);
        in.click_at(tv.top, 540, 560);
        in.sync();
        ASSERT_TRUE(xh::eventually(5000, [&] { return !tv.editors().empty(); })) << c.kind;
        ASSERT_TRUE(tv.app.running()) << c.kind << tv.app.err();
    }
    EXPECT_TRUE(tv.app.running()) << tv.app.err();
    // Xt and Motif write their warnings to standard error, so an empty text also rules out
    // complaints about bad resource values.
    EXPECT_EQ(tv.app.err(), "");
}

TEST_F(TavolinX, EveryKindIsMadeAppliedAndCancelled) {
    Tavolin tv(xvfb);
    ASSERT_TRUE(tv.start());
    ASSERT_TRUE(tv.main_window());
    xh::Input in(xvfb->display());
    // Walks the program's own table, so a kind added there is covered here. The prefix tv:: still
    // means the namespace although a local variable is called tv, because lookup before :: ignores
    // variables.
    for (int i = 0; i < tv::kWidgetKindCount; i++) {
        const char* kind = tv::kWidgetKinds[i].label;
        ASSERT_TRUE(tv.create(in, kind)) << kind;
        in.click_at(tv.top, 540, 530);
        in.click_at(tv.top, 540, 560);
        in.sync();
        ASSERT_TRUE(xh::eventually(5000, [&] { return !tv.editors().empty(); })) << kind;
        ASSERT_TRUE(tv.app.running()) << kind << tv.app.err();
    }
    EXPECT_EQ(tv.app.err(), "");
}

// A list widget reads itemCount entries from its items table. With a count of 5 over one string it
// would read four entries past the end, so Apply has to lower the count to what the table holds.
TEST_F(TavolinX, CountAboveItsItemsIsClampedOnApply) {
    Tavolin tv(xvfb);
    ASSERT_TRUE(tv.start());
    ASSERT_TRUE(tv.main_window());
    xh::Input in(xvfb->display());
    ASSERT_TRUE(tv.create(in, "List"));
    ASSERT_TRUE(tv.click_editor(in, xmListWidgetClass, "items"));
    in.type("one");
    // Without a comma the text is packed as a single string and not as a list, which gives the
    // table its one item.
    ASSERT_TRUE(tv.said("no list....normal packing, str = one\n"));
    // A click on its border gives the scale the focus; each Right adds one:
    // five, over a table of one item.
    Window count = tv.editor(xmListWidgetClass, "itemCount");
    ASSERT_TRUE(tv.scroll_to(in, count));
    xh::Geometry g = xh::root_geometry(xvfb->dpy(), count);
    in.click_at(count, g.width - 3, g.height - 6);
    for (int i = 0; i < 5; i++) in.chord("Right");
    in.click_at(tv.top, 540, 530);  // "Apply Resource Changes"
    ASSERT_TRUE(tv.said("string [0] = one\n")) << tv.app.out();
    // Cancel puts the saved values back and the second Apply sends the rows through once more; the
    // program must survive both with the count and the table in step.
    in.click_at(tv.top, 540, 560);  // "Cancel Resource Changes"
    in.click_at(tv.top, 540, 530);
    in.sync();
    XSync(xvfb->dpy(), False);
    EXPECT_TRUE(tv.main_window());
    EXPECT_TRUE(tv.app.running()) << tv.app.err();
}

// Double-clicking the colour list's first entry paints the pixel editor;
// with `second`, a single click on the second entry first shows it in the
// preview.
void pick_first_colour(Tavolin& tv, Display* dpy, xh::Input& in, uint32_t want,
                       uint32_t second = 0) {
    // A failed ASSERT leaves this helper but not the test that called it, which goes on with its
    // next line.
    ASSERT_TRUE(tv.create(in, "Push Button"));
    ASSERT_TRUE(tv.click_editor(in, xmPushButtonWidgetClass, "background"));
    Window colours = xh::find_window_named(dpy, "List O' Colors");
    ASSERT_NE(colours, 0u);
    // The point lies inside the colour list; the deepest window there is the one that receives the
    // clicks.
    Window list = tv.window_at(colours, 40, 25);
    ASSERT_NE(list, 0u);
    if (second) {
        Window preview = 0;  // "the original", 100 x 100
        for (const xh::WindowNode& n : xh::descendants(dpy, colours))
            if (n.geo.width == 100 && n.geo.height == 100) preview = n.id;
        ASSERT_NE(preview, 0u);
        // Entries are told apart by height alone: y 24 falls on the second and y 8, used further
        // down, on the first.
        in.click_at(list, 20, 24);
        EXPECT_TRUE(xh::eventually(5000, [&] {
            xh::Image img = xh::grab_rgb(dpy, preview);
            // The middle pixel is clear of the border and shadow. The width test comes first so
            // that an empty or tiny image isn't indexed.
            return img.width > 10 && img.at(img.width / 2, img.height / 2) == second;
        }));
        usleep(600000);  // past the double-click time, so the next two clicks are one
    }
    in.click_at(list, 20, 8, 1, 2);
    // A double click takes the dialog down, and it must be gone before the editor is read, since
    // it could cover it.
    ASSERT_TRUE(xh::eventually(5000, [&] {
        XWindowAttributes a;
        return XGetWindowAttributes(dpy, colours, &a) && a.map_state != IsViewable;
    }));
    Window ed = tv.editor(xmPushButtonWidgetClass, "background");
    EXPECT_TRUE(xh::eventually(5000, [&] {
        xh::Image img = xh::grab_rgb(dpy, ed);
        return img.width > 10 && img.at(img.width / 2, img.height / 2) == want;
    }));
}

TEST_F(TavolinX, ColourNamesComeFromTheFixedDatabasePathFirst) {
    // mkdtemp() writes the final name over the X's, so this has to be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/tavolin-rgb.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    // Pure red and pure blue as the first two entries can be told from the usual database, and
    // they read back as 0xff0000 and 0x0000ff. The third has a blank inside its name.
    std::ofstream(dir + "/rgb.txt") << "255 0 0\t\tred\n0 0 255\t\tblue\n1 2 3 two words\n";
    // Each line pairs a source with the path it should appear at, so the program sees this small
    // database at the fixed path while the system's own file stays as it is.
    std::ofstream(dir + "/mounts") << dir << "/rgb.txt /usr/lib/X11/rgb.txt\n";
    Tavolin tv(xvfb);
    ASSERT_TRUE(tv.start({}, "", "-", dir + "/mounts"));
    ASSERT_TRUE(tv.main_window());
    xh::Input in(xvfb->display());
    pick_first_colour(tv, xvfb->dpy(), in, 0xff0000, 0x0000ff);
    EXPECT_EQ(tv.app.out().find("number of available colors exceeded"), std::string::npos);
    xh::run({"rm", "-rf", dir});
}

// Confirm differs from a double click in the list: the colour comes from the scale, and the dialog
// stays up for another choice.
TEST_F(TavolinX, ConfirmTakesTheScaleValueAndKeepsTheDialog) {
    Tavolin tv(xvfb);
    Display* dpy = xvfb->dpy();
    ASSERT_TRUE(tv.start());
    ASSERT_TRUE(tv.main_window());
    xh::Input in(xvfb->display());
    ASSERT_TRUE(tv.create(in, "Push Button"));
    ASSERT_TRUE(tv.click_editor(in, xmPushButtonWidgetClass, "background"));
    Window colours = xh::find_window_named(dpy, "List O' Colors");
    ASSERT_NE(colours, 0u);
    // The background's pixel is above the scale's end, so the scale shows
    // 100: on a true-colour screen, pixel 100 is blue 100.
    Window confirm = 0;
    // The button is recognized by its size of 250 x 50; no other property is checked.
    for (const xh::WindowNode& n : xh::descendants(dpy, colours))
        if (n.geo.width == 250 && n.geo.height == 50) confirm = n.id;
    ASSERT_NE(confirm, 0u);
    in.click_at(confirm, 20, 20);
    Window ed = tv.editor(xmPushButtonWidgetClass, "background");
    EXPECT_TRUE(xh::eventually(5000, [&] {
        xh::Image img = xh::grab_rgb(dpy, ed);
        // 100 is 0x64, and the low eight bits of a pixel are blue here, hence 0x000064.
        return img.width > 10 && img.at(img.width / 2, img.height / 2) == 0x000064;
    }));
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(dpy, colours, &a));
    EXPECT_EQ(a.map_state, IsViewable);
}

// Needs a server of its own with an 8-bit screen, so it can't use the suite's fixture and calls
// the window tolerance itself. A colour map of that depth has 256 cells, so the dialog can't count
// on a cell for every name in a long database.
TEST(TavolinDepth8, ColourDialogAllocatesWhatTheColourMapHolds) {
    xh::tolerate_vanished_windows();
    // Declared before tv and therefore destroyed after it, as tv keeps a pointer to the server and
    // its connection.
    xh::Xvfb x;
    ASSERT_TRUE(x.start({}, "1024x768x8"));
    Tavolin tv(&x);
    ASSERT_TRUE(tv.start());
    ASSERT_TRUE(tv.main_window());
    xh::Input in(x.display());
    // 0xfffafa is 255 250 250. Without a `second` colour the preview step is skipped.
    pick_first_colour(tv, x.dpy(), in, 0xfffafa);  // "snow", the database's first
    EXPECT_TRUE(tv.app.running());
}

}  // namespace

// --- files ---

std::string read_file(const std::string& path) {
    // A file that doesn't exist gives an empty string, which lets the tests poll for contents
    // before the program has created it.
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The leaf windows of `w` (buttons, fields, separators), top to bottom.
std::vector<xh::WindowNode> leaves(Display* dpy, Window w) {
    std::vector<xh::WindowNode> all = xh::descendants(dpy, w), out;
    // In a list with parents first, a window has children exactly when the next entry is deeper.
    // The last entry has no successor and counts as a leaf.
    for (size_t i = 0; i < all.size(); i++)
        if (all[i].geo.viewable && (i + 1 == all.size() || all[i + 1].depth <= all[i].depth)) out.push_back(all[i]);
    // Stable, so windows at the same height keep their order in the tree.
    std::stable_sort(out.begin(), out.end(),
                     [](const xh::WindowNode& a, const xh::WindowNode& b) { return a.geo.y < b.geo.y; });
    return out;
}

// File's item `item` (counting separators), then the submenu's `sub`.
enum FileItem { kOpen = 1, kSave = 2, kGenerate = 4, kCreateMessage = 6, kPrint = 8 };
// Items are indexes into leaves(), where New is 0 and separators take a place too: kGenerate is 4
// and not 3 because of the one after kSave. Without `sub` the item itself is the action.
bool file_menu(Tavolin& tv, xh::Input& in, Display* dpy, int item, int sub = -1) {
    in.click_at(tv.top, 22, 15);
    Window menu = xh::posted_menu(dpy, 50);
    if (!menu) return false;
    std::vector<xh::WindowNode> items = leaves(dpy, menu);
    if (static_cast<size_t>(item) >= items.size()) return false;
    in.click_at(items[item].id, 10, items[item].geo.height / 2);
    in.sync();
    if (sub < 0) return true;
    Window submenu = 0;
    // The submenu is posted a little after the click, and its items may follow later still. The
    // wait therefore asks for a window other than the first menu with at least two leaves.
    xh::eventually(5000, [&] {
        submenu = xh::posted_menu(dpy, 50, menu);
        return submenu != 0 && submenu != menu && leaves(dpy, submenu).size() >= 2;
    });
    if (!submenu) return false;
    std::vector<xh::WindowNode> subs = leaves(dpy, submenu);
    in.click_at(subs[sub].id, 10, subs[sub].geo.height / 2);
    in.sync();
    return true;
}

// Types `name` into the selection field of the file selection `title` and
// presses its default button.
bool choose_file(xh::Input& in, Display* dpy, const char* title, const std::string& name) {
    // Both steps are needed: the window must be found and then be mapped, since a click on an
    // unmapped window would go elsewhere.
    Window shell = xh::find_window_named(dpy, title, 5000);
    if (!shell || !xh::wait_mapped(dpy, shell, 5000)) return false;
    Window field = 0;
    // leaves() runs from top to bottom and later matches overwrite earlier ones, so the filter
    // field higher up loses to the selection field.
    for (const xh::WindowNode& n : leaves(dpy, shell))
        if (n.geo.width > 300 && n.geo.height < 45) field = n.id;  // the lowest wide field
    if (!field) return false;
    in.click_at(field, 5, 5);
    in.chord("ctrl+slash");
    in.type(name);
    in.chord("Return");
    in.sync();
    return true;
}

// Whether no window `title` is viewable (find_window_named sees only those).
bool hidden(Display* dpy, const char* title) {
    // The one-millisecond limit makes the lookup report the present state; eventually() does the
    // waiting.
    return xh::eventually(5000, [&] { return xh::find_window_named(dpy, title, 1) == 0; });
}

// Presses the default button of the dialog `title` once it shows.
bool answer(xh::Input& in, Display* dpy, const char* title) {
    Window w = xh::find_window_named(dpy, title, 5000);
    if (!w || !xh::wait_mapped(dpy, w, 5000)) return false;
    // Keys go to the window under the pointer, so it has to be inside the dialog before Return is
    // sent.
    in.move_to(w, 10, 10);
    in.chord("Return");
    in.sync();
    return true;
}

// A heading with the kind, then name, type and value separated by tabs. The text is used as a
// printf format inside single quotes in the shell, so it must not contain a single quote, a
// percent sign or a backslash.
const char kPushRes[] =
    "WIDGET NAME: Push_Button\n"
    "labelString\tXmString\tHello\n"
    "width\tDimension\t120\n"
    "foreground\tPixel\t0\n"
    "activateCallback\tCallback\t1\n";

TEST_F(TavolinX, LoadSaveOverwriteAndAFailedRemoval) {
    Tavolin tv(xvfb);
    // rm fails in this run: the overwrite must say so and keep the file.
    ASSERT_TRUE(tv.start({"-f", "pb.res"},
                         std::string("printf '") + kPushRes + "' > pb.res && mkdir bin && "
                         "printf '#!/bin/sh\\nexit 1\\n' > bin/rm && chmod +x bin/rm && "
                         "PATH=$PWD/bin:$PATH;"));
    ASSERT_TRUE(tv.main_window());
    ASSERT_TRUE(tv.said("got a compound string - Hello\n"));
    ASSERT_TRUE(tv.said("in call, activateCallback, "));
    Display* dpy = xvfb->dpy();
    Window region = tv.sized(275, 400);
    ASSERT_TRUE(xh::eventually(5000, [&] { return xh::descendants(dpy, region).size() == 1u; }));
    // Width 120 from the file shows that the description reached the widget and not just the rows.
    EXPECT_EQ(xh::root_geometry(dpy, xh::descendants(dpy, region)[0].id).width, 120);

    xh::Input in(xvfb->display());
    ASSERT_TRUE(file_menu(tv, in, dpy, kSave));
    ASSERT_TRUE(choose_file(in, dpy, "Resource File Selection", "out.res"));
    std::string path = tv.app.work() + "/out.res";
    // Waits for a callback row and not for the file to exist, since the file appears before its
    // rows are written.
    ASSERT_TRUE(xh::eventually(5000, [&] { return read_file(path).find("Callback\t") != std::string::npos; }));
    std::string saved = read_file(path);
    EXPECT_EQ(saved.substr(0, 25), "WIDGET NAME: Push_Button\n");
    EXPECT_NE(saved.find("\nlabelString\tXmString\tHello\n"), std::string::npos) << saved;
    // Loaded as Dimension but saved as HorizontalDimension: the type written is the one the widget
    // class declares, not the one in the file that was read.
    EXPECT_NE(saved.find("\nwidth\tHorizontalDimension\t120\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nactivateCallback\tCallback\t1\n"), std::string::npos) << saved;
    EXPECT_TRUE(hidden(dpy, "Resource File Selection"));

    // Again over the same name: the question, then rm fails.
    ASSERT_TRUE(file_menu(tv, in, dpy, kSave));
    ASSERT_TRUE(choose_file(in, dpy, "Resource File Selection", "out.res"));
    ASSERT_TRUE(answer(in, dpy, " _popup"));
    ASSERT_TRUE(tv.said("in question ok, str = out.res\n"));
    Window err = xh::find_window_named(dpy, "Error !_popup", 5000);
    EXPECT_TRUE(err && xh::wait_mapped(dpy, err, 5000));
    // The removal comes before the writing, so when it fails the old contents must be there byte
    // for byte.
    EXPECT_EQ(read_file(path), saved);
    EXPECT_TRUE(tv.app.running());
}

TEST_F(TavolinX, OverwriteAsksThenRemovesAndWritesAgain) {
    Tavolin tv(xvfb);
    // out.res starts with the line "old", so finding the heading in the first 25 characters later
    // proves that the file was replaced and not added to.
    ASSERT_TRUE(tv.start({"-f", "pb.res"}, std::string("printf '") + kPushRes + "' > pb.res && echo old > out.res &&"));
    ASSERT_TRUE(tv.main_window());
    ASSERT_TRUE(tv.said("got a compound string - Hello\n"));
    Display* dpy = xvfb->dpy();
    xh::Input in(xvfb->display());
    ASSERT_TRUE(file_menu(tv, in, dpy, kSave));
    ASSERT_TRUE(choose_file(in, dpy, "Resource File Selection", "out.res"));
    ASSERT_TRUE(answer(in, dpy, " _popup"));
    std::string path = tv.app.work() + "/out.res";
    // The file exists from the start, so the wait has to look for new contents.
    ASSERT_TRUE(xh::eventually(5000, [&] { return read_file(path).find("Callback\t") != std::string::npos; }));
    EXPECT_EQ(read_file(path).substr(0, 25), "WIDGET NAME: Push_Button\n");

    // The listing refuses an existing file and writes a new one.
    ASSERT_TRUE(file_menu(tv, in, dpy, kPrint, 0));
    // Unlike saving, the listing doesn't offer to overwrite: an existing name leads to the error
    // dialog, and the menu has to be used again for another name.
    ASSERT_TRUE(choose_file(in, dpy, "Print Resources to File", "out.res"));
    ASSERT_TRUE(answer(in, dpy, "Error !_popup"));
    ASSERT_TRUE(file_menu(tv, in, dpy, kPrint, 0));
    ASSERT_TRUE(choose_file(in, dpy, "Print Resources to File", "list.txt"));
    std::string list = tv.app.work() + "/list.txt";
    ASSERT_TRUE(xh::eventually(5000, [&] { return read_file(list).find("activateCallback") != std::string::npos; }));
    // The columns are padded with blanks to a fixed width, so the exact spacing is part of the
    // check.
    EXPECT_NE(read_file(list).find("labelString         XmString            1     [Hello]\n"), std::string::npos)
        << read_file(list);
}

TEST_F(TavolinX, GeneratedSourcesCompile) {
    Tavolin tv(xvfb);
    ASSERT_TRUE(tv.start({"-f", "pb.res"}, std::string("printf '") + kPushRes + "' > pb.res &&"));
    ASSERT_TRUE(tv.main_window());
    ASSERT_TRUE(tv.said("got a compound string - Hello\n"));
    Display* dpy = xvfb->dpy();
    xh::Input in(xvfb->display());
    // Submenu entry 0 is the C source and 1 the UIL source. Both use a file selection with the
    // same title, so the first must be finished before the second is opened.
    ASSERT_TRUE(file_menu(tv, in, dpy, kGenerate, 0));
    ASSERT_TRUE(choose_file(in, dpy, "Print Resources to File", "g.c"));
    ASSERT_TRUE(file_menu(tv, in, dpy, kGenerate, 1));
    ASSERT_TRUE(choose_file(in, dpy, "Print Resources to File", "g.uil"));
    std::string c = tv.app.work() + "/g.c", u = tv.app.work() + "/g.uil";
    // "end module;" closes the UIL file, and the C file was asked for earlier, so once this shows
    // both can be read.
    ASSERT_TRUE(xh::eventually(5000, [&] { return read_file(u).find("end module;\n") != std::string::npos; }));
    EXPECT_NE(read_file(c).find("    widget = XmCreatePushButton(parent, \"Push Button\", args, n);\n"),
              std::string::npos);
    // Only the syntax is checked and no object file is written; on failure the generated source is
    // printed.
    EXPECT_EQ(system(("cc -fsyntax-only " + c).c_str()), 0) << read_file(c);
    // Run inside the working directory so that the compiled file lands there.
    EXPECT_EQ(system(("cd " + tv.app.work() + " && uil -o g.uid g.uil >/dev/null 2>&1").c_str()), 0) << read_file(u);

    // With the message switched on, UIL Code asks for the text first.
    ASSERT_TRUE(file_menu(tv, in, dpy, kCreateMessage));
    ASSERT_TRUE(file_menu(tv, in, dpy, kGenerate, 1));
    Window text = xh::find_window_named(dpy, "Enter Text For Test", 5000);
    ASSERT_TRUE(text && xh::wait_mapped(dpy, text, 5000));
    in.click_at(text, 50, 60);
    in.type("Say \"hi\"");
    in.click_at(text, 20, 260);  // OK
    ASSERT_TRUE(choose_file(in, dpy, "Print Resources to File", "m.uil"));
    std::string m = tv.app.work() + "/m.uil";
    ASSERT_TRUE(xh::eventually(5000, [&] { return read_file(m).find("end module;\n") != std::string::npos; }));
    // The quotes typed in the message must be escaped in the UIL string, or the first of them
    // would end it and the module would not compile.
    EXPECT_NE(read_file(m).find("        message : \"Say \\\"hi\\\"\";\n"), std::string::npos) << read_file(m);
    EXPECT_EQ(system(("cd " + tv.app.work() + " && uil -o m.uid m.uil >/dev/null 2>&1").c_str()), 0) << read_file(m);

    // A file that cannot be created is a message, not a success.
    ASSERT_TRUE(file_menu(tv, in, dpy, kGenerate, 0));
    ASSERT_TRUE(choose_file(in, dpy, "Print Resources to File", "no/such/dir/g.c"));
    Window err = xh::find_window_named(dpy, "Error !_popup", 5000);
    EXPECT_TRUE(err && xh::wait_mapped(dpy, err, 5000));
}

// Four faults in turn: a negative width, a row with blanks and no type, a heading without a kind,
// and an unknown kind. The first two name a valid kind, so they show that no half-described widget
// is left behind.
TEST_F(TavolinX, MalformedDescriptionsLeaveTheProgramEmpty) {
    const char* files[] = {
        "WIDGET NAME: Push_Button\\nwidth\\tInt\\t-1\\n",
        "WIDGET NAME: Push_Button\\nwidth 1\\n",
        "WIDGET NAME:\\n",
        "WIDGET NAME: Nothing_Like_It\\n",
    };
    for (const char* f : files) {
        Tavolin tv(xvfb);
        // Here the backslashes are doubled, so the shell's printf turns \n and \t into the
        // characters, whereas kPushRes already contains them.
        ASSERT_TRUE(tv.start({"-f", "bad.res"}, std::string("printf '") + f + "' > bad.res &&"));
        ASSERT_TRUE(tv.main_window());
        Display* dpy = xvfb->dpy();
        // The error dialog shows that the file has been dealt with. Looking at the region before
        // that could find it empty merely because loading had not begun.
        Window err = xh::find_window_named(dpy, "Error !_popup", 5000);
        EXPECT_TRUE(err && xh::wait_mapped(dpy, err, 5000)) << f;
        Window region = tv.sized(275, 400);
        EXPECT_TRUE(xh::descendants(dpy, region).empty()) << f;
        EXPECT_TRUE(tv.app.running()) << f;
    }
}
