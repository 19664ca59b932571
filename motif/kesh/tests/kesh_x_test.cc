// kesh as a user meets it, on a private server: its start-up texts, the
// main list, editing, the typed commands, saving and the clipboard.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "editres.h"
#include "textread.h"
#include "launch.h"
#include "xinput.h"
#include "xmotif.h"
#include "xvfb_suite.h"
#include "xwin.h"

namespace {

const char kFixture[] =
    "! a comment\n"
    "*background: red\n"
    "\n"
    "*bar.visualBell: Yes\n"
    "*one.scrollBar: 1\n"
    "*width: 40   \n"
    "*translations: #override \\\n"
    "    <Key>a: beep()\n"
    "*last: value \\\n";

class Kesh {
  public:
    explicit Kesh(xh::Xvfb* x) : x_(x), dpy_(x->dpy()), er_(x->display()) {}
    // Starts kesh with `args`; a file "in.res" with `text` is in its
    // working directory (given as the file unless `args` names one).
    bool start(std::vector<std::string> args = {"in.res"}, const std::string& text = kFixture,
               std::vector<std::string> env = {}, const std::string& display = "-",
               bool home_file = false) {
        xh::AppOptions o;
        std::string target = home_file ? "\"$HOME/.Xdefaults\"" : "in.res";
        o.argv = {"/bin/sh", "-c", "printf '%s' \"$KESH_TEXT\" > " + target + " && exec \"$0\" \"$@\"",
                  std::string(SUITE_BIN_DIR) + "/kesh"};
        o.argv.insert(o.argv.end(), {"-xrm", std::string("*keshTypeFile: ") + KESH_TYPES});
        o.argv.insert(o.argv.end(), args.begin(), args.end());
        env.push_back("KESH_TEXT=" + text);
        o.env = env;
        o.fakes_dir = SUITE_FAKES_DIR;
        o.display = display == "-" ? x_->display() : display;
        return app.start(o);
    }
    bool main_window() {
        top = xh::find_window(dpy_, "resourceeditor");
        return top != 0;
    }
    // The window of the widget whose path ends with `suffix`.
    Window widget(const std::string& suffix, int timeout_ms = 5000) {
        Window found = 0;
        xh::eventually(timeout_ms, [&] {
            std::vector<Window> all = widgets(suffix);
            found = all.empty() ? 0 : all.back();
            return found != 0;
        });
        return found;
    }
    // The shown windows of every widget whose path ends with `suffix`.
    std::vector<Window> widgets(const std::string& suffix) {
        std::vector<Window> found;
        for (const xh::EditresWidget& w : er_.tree(top)) {
            const std::string& p = w.path;
            if (w.window > 2 && p.size() >= suffix.size() &&
                p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                xh::root_geometry(dpy_, w.window).viewable)
                found.push_back(w.window);
        }
        return found;
    }
    void click(xh::Input& in, Window w) {
        xh::Geometry g = xh::root_geometry(dpy_, w);
        in.click_at(w, g.width / 2, g.height / 2);
        in.sync();
    }
    // A menu of the bar, then one of its buttons.
    bool menu(xh::Input& in, const char* cascade, const char* button) {
        Window c = widget(std::string("main_menu_bar.") + cascade);
        if (!c) return false;
        click(in, c);
        Window b = 0;
        xh::eventually(5000, [&] {
            for (const xh::EditresWidget& w : er_.tree(top))
                if (w.name == button && w.window > 2 && xh::root_geometry(dpy_, w.window).viewable)
                    b = w.window;
            return b != 0;
        });
        if (!b) return false;
        click(in, b);
        return true;
    }
    // Shows the command area and runs `command` there.
    bool command(xh::Input& in, const std::string& command) {
        if (!widget("main_command.Text", 0)) {
            Window t = widget("main_command_toggle");
            if (!t) return false;
            click(in, t);
        }
        Window text = widget("main_command.Text");
        if (!text) return false;
        click(in, text);
        in.type(command);
        in.chord("Return");
        in.sync();
        return true;
    }
    // Selects the list item at `row` (0 first); a double click edits it.
    bool select(xh::Input& in, int row, int clicks = 1) {
        Window list = widget("main_sb.ItemsListSW.ItemsList");
        if (!list) return false;
        in.click_at(list, 30, 8 + 16 * row, 1, clicks);
        in.sync();
        return true;
    }
    // The list's items, one a line, as its Print List command receives them.
    std::string items(xh::Input& in) {
        std::string name = "lp." + std::to_string(++prints_);
        if (!menu(in, "edit_cascade", "edit_print_list")) return "?";
        std::string got;
        xh::eventually(10000, [&] {
            got = file(name);
            return got.compare(0, 3, "lp\n") == 0 && got.back() == '\n';
        });
        return got.size() >= 3 ? got.substr(3) : got;
    }
    // Waits until the list shows `want`.
    bool shows(xh::Input& in, const std::string& want) {
        std::string got;
        bool ok = xh::eventually(10000, [&] { return (got = items(in)) == want; });
        if (!ok) ADD_FAILURE() << got;
        return ok;
    }
    std::string file(const std::string& name) { return xh::slurp(app.work() + "/" + name); }
    bool wait_file(const std::string& name, const std::string& want) {
        return xh::eventually(10000, [&] { return file(name) == want; });
    }
    bool said(const std::string& text) {
        return xh::eventually(5000, [&] { return app.out().find(text) != std::string::npos; });
    }
    // A dialog's shell window titled `title`, waiting for it.
    Window dialog(const char* title) { return xh::find_window_named(dpy_, title, 5000); }
    // Whether the dialog titled `title` goes away.
    bool gone(const char* title) {
        return xh::eventually(5000, [&] { return xh::find_window_named(dpy_, title, 0) == 0; });
    }
    std::vector<xh::EditresWidget> tree() { return er_.tree(top); }
    // The shown widgets named `name`.
    int count(const std::string& name) {
        int n = 0;
        for (const xh::EditresWidget& w : er_.tree(top))
            n += w.name == name && w.window > 2 && xh::root_geometry(dpy_, w.window).viewable;
        return n;
    }
    // The n-th (0 first) shown child of the widget whose path ends with
    // `parent`, top to bottom.
    Window child(const std::string& parent, size_t n) {
        Window p = widget(parent);
        std::vector<std::pair<int, Window>> kids;
        std::string prefix;
        for (const xh::EditresWidget& w : er_.tree(top))
            if (w.window == p) prefix = w.path + ".";
        for (const xh::EditresWidget& w : er_.tree(top))
            if (!prefix.empty() && w.path.compare(0, prefix.size(), prefix) == 0 &&
                w.path.find('.', prefix.size()) == std::string::npos && w.window > 2)
                kids.emplace_back(xh::root_geometry(dpy_, w.window).y, w.window);
        std::sort(kids.begin(), kids.end());
        return n < kids.size() ? kids[n].second : 0;
    }
    // The text of the text field whose path ends with `suffix`.
    std::string text(xh::Input& in, const std::string& suffix) {
        Window w = widget(suffix);
        return w ? xh::motif_text(in, dpy_, w) : "?";
    }
    // Where the dialog titled `title` stands from the main window.
    std::pair<int, int> offset(const char* title) {
        xh::Geometry d = xh::root_geometry(dpy_, dialog(title)), m = xh::root_geometry(dpy_, top);
        return {d.x - m.x, d.y - m.y};
    }
    xh::App app;
    Window top = 0;

  private:
    xh::Xvfb* x_;
    Display* dpy_;
    xh::Editres er_;
    int prints_ = 0;
};

class KeshX : public xh::XvfbSuite {
  protected:
    void SetUp() override { xh::tolerate_vanished_windows(); }
};

TEST_F(KeshX, StartUpTexts) {
    {
        Kesh k(xvfb);
        ASSERT_TRUE(k.start({"in.res"}, kFixture, {"UIDPATH=/nonexistent/%U"}));
        EXPECT_EQ(k.app.wait(), 0);
        EXPECT_EQ(k.app.out(),
                  "KESH: cannot open UID hierarchy.\n     Check UIDPATH environment variable\n"
                  "     Goodbye.");
    }
    {
        Kesh k(xvfb);
        ASSERT_TRUE(k.start({"in.res"}, kFixture, {}, ""));
        EXPECT_EQ(k.app.wait(), 0);
        EXPECT_EQ(k.app.out(), "Unable to open display\n");
    }
    {
        Kesh k(xvfb);
        ASSERT_TRUE(k.start({}, kFixture, {"-HOME"}));
        ASSERT_TRUE(k.main_window());
        EXPECT_TRUE(k.said("Couldn't find home directory."));
        xh::Input in(xvfb->display());
        EXPECT_EQ(k.items(in), "");
    }
}

// The list as "A" shows it: no translations, continuations cut short.
const char kShown[] =
    "*background: red\n*bar.visualBell: Yes\n*one.scrollBar: 1\n*width: 40\n*last: value ...\n";

TEST_F(KeshX, HomeFileIsReadWithoutAnArgument) {
    Kesh k(xvfb);
    ASSERT_TRUE(k.start({}, kFixture, {}, "-", true));
    ASSERT_TRUE(k.main_window());
    xh::Input in(xvfb->display());
    EXPECT_TRUE(k.shows(in, kShown));
}

// What saving the fixture writes: the empty line becomes "!", trailing
// blanks go.
std::string saved(std::string text) {
    text.replace(text.find("\n\n"), 2, "\n!\n");
    text.replace(text.find("40   "), 5, "40");
    return text;
}

TEST_F(KeshX, SaveAsTypedKeepsTheFileAndItsCase) {
    Kesh k(xvfb);
    ASSERT_TRUE(k.start());
    ASSERT_TRUE(k.main_window());
    xh::Input in(xvfb->display());
    ASSERT_TRUE(k.command(in, "SAVE AS Mixed.Res"));
    k.wait_file("Mixed.Res", saved(kFixture));
    EXPECT_EQ(k.file("Mixed.Res"), saved(kFixture));
}

TEST_F(KeshX, BooleanFlipsInPlaceAndOneStaysOne) {
    Kesh k(xvfb);
    ASSERT_TRUE(k.start());
    ASSERT_TRUE(k.main_window());
    xh::Input in(xvfb->display());
    ASSERT_TRUE(k.select(in, 1, 2));  // *bar.visualBell: Yes
    std::string shown = kShown;
    shown.replace(shown.find("Yes"), 3, "No");
    EXPECT_TRUE(k.shows(in, shown));
    ASSERT_TRUE(k.select(in, 2, 2));  // *one.scrollBar: 1
    EXPECT_TRUE(k.shows(in, shown));
    ASSERT_TRUE(k.command(in, "SAVE AS out.res"));
    std::string want = saved(kFixture);
    want.replace(want.find("Yes"), 3, "No");
    EXPECT_TRUE(k.wait_file("out.res", want)) << k.file("out.res");
}

TEST_F(KeshX, FiltersAndSorts) {
    Kesh k(xvfb);
    ASSERT_TRUE(k.start());
    ASSERT_TRUE(k.main_window());
    xh::Input in(xvfb->display());
    EXPECT_TRUE(k.shows(in, kShown));
    // The toggle is on although translations are hidden; its click ("tT")
    // shows them.
    ASSERT_TRUE(k.menu(in, "view_cascade", "view_translations"));
    EXPECT_TRUE(k.shows(in, "*background: red\n*bar.visualBell: Yes\n*one.scrollBar: 1\n"
                            "*width: 40\n*translations: #override ...\n*last: value ...\n"));
    Window booleans = k.widget("main_restrict_to_booleans");
    ASSERT_TRUE(booleans);
    k.click(in, booleans);
    EXPECT_TRUE(k.shows(in, "*bar.visualBell: Yes\n*one.scrollBar: 1\n"));
    ASSERT_TRUE(k.command(in, "SORT RES A"));
    EXPECT_TRUE(k.shows(in, "*one.scrollBar: 1\n*bar.visualBell: Yes\n"));
    ASSERT_TRUE(k.command(in, "SO RES"));  // by name, descending
    EXPECT_TRUE(k.shows(in, "*bar.visualBell: Yes\n*one.scrollBar: 1\n"));
    ASSERT_TRUE(k.command(in, "SORT BY VAL A"));
    EXPECT_TRUE(k.shows(in, "*one.scrollBar: 1\n*bar.visualBell: Yes\n"));
    ASSERT_TRUE(k.command(in, "SORT SPEC A"));
    EXPECT_TRUE(k.shows(in, "*bar.visualBell: Yes\n*one.scrollBar: 1\n"));
}

TEST_F(KeshX, CutThenPasteAppendsTheLineOnSave) {
    Kesh k(xvfb);
    ASSERT_TRUE(k.start());
    ASSERT_TRUE(k.main_window());
    xh::Input in(xvfb->display());
    ASSERT_TRUE(k.select(in, 0));  // *background: red
    ASSERT_TRUE(k.menu(in, "edit_cascade", "edit_cut"));
    std::string shown = kShown;
    shown.erase(0, 17);
    EXPECT_TRUE(k.shows(in, shown));
    ASSERT_TRUE(k.menu(in, "edit_cascade", "edit_paste"));
    ASSERT_TRUE(k.command(in, "SAVE AS out.res"));
    std::string want = saved(kFixture);
    want.erase(want.find("*background: red\n"), 17);
    want += "*background: red\n";
    EXPECT_TRUE(k.wait_file("out.res", want)) << k.file("out.res");
}

TEST_F(KeshX, MergeOnSaveLoadsTheServer) {
    Kesh k(xvfb);
    ASSERT_TRUE(k.start({"-xrm", "*mergeOnSave: true", "in.res"}, "*kesh.merged: 42\n"));
    ASSERT_TRUE(k.main_window());
    xh::Input in(xvfb->display());
    ASSERT_TRUE(k.command(in, "SAVE"));
    EXPECT_TRUE(xh::eventually(10000, [&] {
        return xh::run({"xrdb", "-display", xvfb->display(), "-query"}).find("*kesh.merged:\t42") !=
               std::string::npos;
    }));
}

TEST_F(KeshX, FailedSaveKeepsTheFileAndExitAsks) {
    Kesh k(xvfb);
    ASSERT_TRUE(k.start());
    ASSERT_TRUE(k.main_window());
    xh::Input in(xvfb->display());
    ASSERT_TRUE(k.select(in, 1, 2));  // a Boolean flipped: modified
    ASSERT_TRUE(k.command(in, "SAVE AS missing/out.res"));
    EXPECT_TRUE(k.dialog("kesh error"));
    ASSERT_TRUE(k.command(in, "EXIT"));
    EXPECT_TRUE(k.dialog("Exit"));
    EXPECT_TRUE(k.app.running());
    EXPECT_EQ(k.file("in.res"), kFixture);
}

// A colour form needs cells of its own: at depth 24 there are none, so the
// line is edited as text; at depth 8 the sliders write the "#" form.
TEST_F(KeshX, ColourLinesOpenTheColourFormWhereCellsCanBeHad) {
    {
        Kesh k(xvfb);
        ASSERT_TRUE(k.start({"in.res"}, "*fgColor: red\n"));
        ASSERT_TRUE(k.main_window());
        xh::Input in(xvfb->display());
        ASSERT_TRUE(k.select(in, 0, 2));
        EXPECT_TRUE(k.dialog("kesh error"));
        EXPECT_TRUE(k.dialog("Edit"));
    }
    xh::Xvfb x8;
    ASSERT_TRUE(x8.start({}, "1024x768x8"));
    Kesh k(&x8);
    ASSERT_TRUE(k.start({"in.res"}, "*fgColor: red\n*bgColor: #000000000000\n"));
    ASSERT_TRUE(k.main_window());
    xh::Input in(x8.display());
    struct Case {
        int row;
        const char* scale;
        const char* button;
        const char* shown;
    } cases[] = {
        // A page to the right on green: 10 steps of 655.
        {0, "slider_box.scale2.Scrollbar", "color_ok", "*fgColor: #ffff19960000\n*bgColor: #000000000000\n"},
        {1, "slider_box.scale3.Scrollbar", "color_cancel", "*fgColor: #ffff19960000\n*bgColor: #000000000000\n"},
        {1, "slider_box.scale1.Scrollbar", "color_ok", "*fgColor: #ffff19960000\n*bgColor: #199600000000\n"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(k.select(in, c.row, 2));
        ASSERT_TRUE(k.dialog("Colour"));
        Window sc = k.widget(c.scale);
        ASSERT_TRUE(sc) << c.scale;
        xh::Geometry g = xh::root_geometry(x8.dpy(), sc);
        in.click_at(sc, g.width - 4, g.height / 2);
        in.sync();
        Window b = k.widget(std::string("color_form.") + c.button);
        ASSERT_TRUE(b);
        k.click(in, b);
        EXPECT_TRUE(k.shows(in, c.shown)) << c.button;
        EXPECT_TRUE(xh::eventually(5000, [&] { return k.widget("color_form", 0) == 0; }));
    }
}

// The colour names come from the rgb file: a picked name is the value as
// written, blanks and all.
TEST_F(KeshX, APickedColourNameBecomesTheValue) {
    xh::Xvfb x8;
    ASSERT_TRUE(x8.start({}, "1024x768x8"));
    Kesh k(&x8);
    ASSERT_TRUE(k.start({"-xrm", "*rgbTextFile: rgb.txt", "in.res"},
                        "*fgColor: red\n",
                        {}, "-"));
    ASSERT_TRUE(k.main_window());
    std::ofstream(k.app.work() + "/rgb.txt") << "255   0   0\t\tred\n  0   0 128\t\tnavy blue\n";
    xh::Input in(x8.display());
    ASSERT_TRUE(k.select(in, 0, 2));
    ASSERT_TRUE(k.dialog("Colour"));
    Window list = k.widget("color_sb.ItemsListSW.ItemsList");
    ASSERT_TRUE(list);
    in.click_at(list, 20, 8 + 16 * 1);
    in.sync();
    Window ok = k.widget("color_form.color_ok");
    ASSERT_TRUE(ok);
    k.click(in, ok);
    EXPECT_TRUE(k.shows(in, "*fgColor: navy blue\n"));
}

// The server's fonts matching `pattern`, in its order.
std::vector<std::string> server_fonts(Display* dpy, const char* pattern) {
    int n = 0;
    char** names = XListFonts(dpy, pattern, 1000, &n);
    std::vector<std::string> out(names, names + n);
    if (names) XFreeFontNames(names);
    return out;
}

// The font dialog lists the server's fonts through its mask: toggles change
// the mask, a picked font is shown alone, All Fonts gives each a row, OK
// makes the selection the value, and a full name sets the mask from itself.
TEST_F(KeshX, FontDialogListsShowsAndSetsAFont) {
    xh::Xvfb xf;
    ASSERT_TRUE(xf.start(xh::font_path_args()));
    const std::string bold = "-adobe-helvetica-bold-o-normal--14-140-75-75-p-82-iso8859-1";
    Kesh k(&xf);
    ASSERT_TRUE(k.start({"in.res"}, "*labelFont: fixed\n*buttonFont: " + bold + "\n"));
    ASSERT_TRUE(k.main_window());
    xh::Input in(xf.display());

    // An alias: the first mask and its fonts; the value is the selection.
    ASSERT_TRUE(k.select(in, 0, 2));
    ASSERT_TRUE(k.dialog("Font"));
    EXPECT_EQ(k.offset("Font"), std::make_pair(50, 50));
    EXPECT_EQ(k.text(in, "font_dialog.font_spec_mask"), "*-*-Times-*-*-*-*-12-*-*");
    EXPECT_EQ(k.text(in, "font_selection_box.Text"), "fixed");
    ASSERT_EQ(server_fonts(xf.dpy(), "*-*-Times-*-*-*-*-12-*-*").size(), 8u);
    // The box's buttons are gadgets: F1 is its Help (All Fonts), Return
    // its OK, Escape its Cancel.
    k.click(in, k.widget("font_selection_box.Text"));
    in.chord("F1");
    ASSERT_TRUE(k.dialog("All fonts"));
    EXPECT_TRUE(xh::eventually(5000, [&] { return k.count("form_template") == 8; }));
    in.click_at(k.widget("font_selection_box.ItemsListSW.ItemsList"), 30, 8 + 16 * 2);
    in.sync();
    ASSERT_TRUE(k.dialog("One font"));
    EXPECT_EQ(k.text(in, "one_font_stextSW.one_font_stext"), "This is the selected font.");

    // Helvetica, then List: the first match is selected and OK takes it.
    k.click(in, k.child("font_rb2", 2));
    EXPECT_TRUE(xh::eventually(5000, [&] {
        return k.text(in, "font_dialog.font_spec_mask") == "*-*-Helvetica-*-*-*-*-12-*-*";
    }));
    k.click(in, k.widget("font_dialog.font_list"));
    std::vector<std::string> helvetica = server_fonts(xf.dpy(), "*-*-Helvetica-*-*-*-*-12-*-*");
    ASSERT_FALSE(helvetica.empty());
    EXPECT_TRUE(xh::eventually(5000, [&] { return k.text(in, "font_selection_box.Text") == helvetica[0]; }));
    k.click(in, k.widget("font_selection_box.Text"));
    in.chord("Return");
    EXPECT_TRUE(k.gone("Font"));
    EXPECT_TRUE(k.gone("One font"));
    EXPECT_TRUE(k.gone("All fonts"));
    EXPECT_TRUE(k.shows(in, "*labelFont: " + helvetica[0] + "\n*buttonFont: " + bold + "\n"));

    // A full name: its slant, weight, family and size set the mask, and
    // their toggles (whose texts the mask then shows); Cancel keeps the line.
    ASSERT_TRUE(k.select(in, 1, 2));
    ASSERT_TRUE(k.dialog("Font"));
    EXPECT_EQ(k.offset("Font"), std::make_pair(100, 100));
    EXPECT_TRUE(xh::eventually(5000, [&] {
        return k.text(in, "font_dialog.font_spec_mask") == "*-*-Helvetica-bold-o-*-*-14-*-*";
    }));
    k.click(in, k.widget("font_selection_box.Text"));
    in.chord("Escape");
    EXPECT_TRUE(k.gone("Font"));
    ASSERT_TRUE(k.command(in, "SAVE AS out.res"));
    EXPECT_TRUE(k.wait_file("out.res", "*labelFont: " + helvetica[0] + "\n*buttonFont: " + bold + "\n"))
        << k.file("out.res");

    // Two dialogs open: each OK takes its own selection for its own line.
    ASSERT_TRUE(k.select(in, 0, 2));
    ASSERT_TRUE(xh::eventually(5000, [&] { return k.widgets("font_selection_box.Text").size() == 1; }));
    Window first = k.widget("font_selection_box.Text");
    ASSERT_TRUE(k.select(in, 1, 2));
    ASSERT_TRUE(xh::eventually(5000, [&] { return k.widgets("font_selection_box.Text").size() == 2; }));
    // The newer dialog, moved off the older one.
    Window newer = 0;
    for (Window w : k.widgets("font_selection_box.Text"))
        if (w != first) newer = w;
    for (Window root = 0, parent = 0, *kids = nullptr; newer; newer = parent) {
        unsigned n = 0;
        XQueryTree(xf.dpy(), newer, &root, &parent, &kids, &n);
        if (kids) XFree(kids);
        if (parent == root) break;
    }
    XMoveWindow(xf.dpy(), newer, 620, 0);
    XSync(xf.dpy(), False);
    k.click(in, first);
    in.chord("ctrl+slash");
    in.type("fixed");
    in.chord("Return");
    EXPECT_TRUE(k.shows(in, "*labelFont: fixed\n*buttonFont: " + bold + "\n"));

    // A name the server lacks is told when it is to be shown.
    EXPECT_EQ(xh::find_window_named(xf.dpy(), "kesh error", 0), 0u);
    k.click(in, k.widget("font_selection_box.Text"));
    in.chord("ctrl+slash");
    in.type("-nosuch-font-*");
    k.click(in, k.widget("font_dialog.font_show"));
    EXPECT_TRUE(k.dialog("kesh error"));
    EXPECT_TRUE(k.app.running());
}

// At depth 8 the colour form's popup menu paints the patch: Set Foreground
// stores the edited colour into the patch's own foreground cell, while on
// the label, whose pixels are shared, it stores nothing and the program
// goes on; Set Background paints the root; an unknown name is told; the
// name list is the system's.
TEST_F(KeshX, ColourFormPopupPaintsThePatchAndTheRoot) {
    xh::Xvfb x8;
    ASSERT_TRUE(x8.start({}, "1024x768x8"));
    Kesh k(&x8);
    ASSERT_TRUE(k.start({"in.res"}, "*fgColor: red\n"));
    ASSERT_TRUE(k.main_window());
    xh::Input in(x8.display());
    ASSERT_TRUE(k.select(in, 0, 2));
    ASSERT_TRUE(k.dialog("Colour"));
    EXPECT_EQ(k.offset("Colour"), std::make_pair(50, 50));
    Window patch = k.widget("color_form.color_patch");
    ASSERT_TRUE(patch);
    // The patch's text is in the inverse colour until Set Foreground.
    const uint32_t cyan = 0x00ffff, red = 0xff0000;
    EXPECT_GT(xh::count_pixels(xh::grab_rgb(x8.dpy(), patch), cyan), 0);
    // Button 3 held on `on` posts the menu; it is let go on `item`.
    auto popup = [&](Window on, const char* item) {
        xh::Geometry g = xh::root_geometry(x8.dpy(), on);
        in.move_to(on, g.width / 2, g.height / 2);
        in.press(3);
        in.sync();
        Window b = k.widget(item);
        if (b) {
            xh::Geometry bg = xh::root_geometry(x8.dpy(), b);
            in.move_to(b, bg.width / 2, bg.height / 2);
        }
        in.release(3);
        in.sync();
        return b != 0;
    };
    ASSERT_TRUE(popup(k.widget("color_form.color_patch_label"), "popup_set_fg"));
    ASSERT_TRUE(popup(patch, "popup_set_fg"));
    EXPECT_TRUE(xh::eventually(5000, [&] {
        return xh::count_pixels(xh::grab_rgb(x8.dpy(), patch), cyan) == 0;
    }));
    EXPECT_TRUE(k.app.running());

    ASSERT_TRUE(popup(patch, "popup_set_bg"));
    EXPECT_TRUE(xh::eventually(10000, [&] { return xh::root_pixel(x8.dpy(), 1020, 760) == red; }));

    k.click(in, k.widget("color_sb.sb_text"));
    in.chord("ctrl+slash");
    in.type("no such colour");
    in.chord("Return");
    in.sync();
    EXPECT_TRUE(k.dialog("kesh error"));
    k.click(in, k.widget("color_form.color_ok"));
    EXPECT_TRUE(k.shows(in, "*fgColor: no such colour\n"));
    EXPECT_TRUE(k.app.running());

    // The next form stands 50 further; its names come from the system's
    // database, wherever it lives, without its heading comment.
    ASSERT_TRUE(k.select(in, 0, 2));
    ASSERT_TRUE(k.dialog("Colour"));
    EXPECT_EQ(k.offset("Colour"), std::make_pair(100, 100));
    Window names = k.widget("color_sb.ItemsListSW.ItemsList");
    ASSERT_TRUE(names);
    EXPECT_EQ(xh::motif_list_item(in, x8.dpy(), names, 20, 8), "snow");
}

// The hierarchy window has a button for every widget of the program but
// its own; a button opens the widget's resources, and "ok" there sets a
// number, but refuses a pointer-typed resource.
TEST_F(KeshX, HierarchyWindowAndProperties) {
    Kesh k(xvfb);
    ASSERT_TRUE(k.start({"-xrm", "*printHierarchy: true", "-xrm", "*propsheet*label.fontList: fixed",
                         "-xrm", "*main_sb*ItemsList.translations: #override <Btn2Down>: print_hierarchy()",
                         "in.res"}));
    ASSERT_TRUE(k.main_window());
    xh::Input in(xvfb->display());
    Window nesting = k.widget("hierarchy.sw.ClipWindow.nesting");
    ASSERT_TRUE(nesting);
    const std::string own = "kesh.hierarchy_popup", buttons = own + ".hierarchy.sw.ClipWindow.nesting.";
    auto listed = [&] {
        std::multiset<std::string> program, shown;
        for (const xh::EditresWidget& w : k.tree()) {
            if (w.path.compare(0, buttons.size(), buttons) == 0) shown.insert(w.name);
            // Motif makes its tool-tip shell when the pointer first rests,
            // maybe after the listing.
            else if (w.path.compare(0, own.size(), own) != 0 && w.path.find("TipShell") == std::string::npos)
                program.insert(w.name);
        }
        return std::make_pair(program, shown);
    };
    auto [program, shown] = listed();
    EXPECT_GT(program.size(), 50u);
    EXPECT_EQ(shown, program);

    // The first button is the application shell.
    in.click_at(nesting, 10, 10);
    in.sync();
    // What the scrolled window shows of the resource list.
    Window clip = k.widget("propsheet.sw.ClipWindow");
    ASSERT_TRUE(clip);
    xh::CellFont fixed(xvfb->dpy(), "fixed");
    auto lines = [&] { return xh::read_text_lines(xh::grab(xvfb->dpy(), clip), fixed); };
    EXPECT_TRUE(xh::eventually(5000, [&] { auto l = lines(); return !l.empty() && l[0] == "Resources"; }))
        << ::testing::PrintToString(lines());
    auto set = [&](const std::string& arg, const std::string& val) {
        for (auto [field, text] : {std::make_pair("propsheet.arg", arg), std::make_pair("propsheet.val", val)}) {
            k.click(in, k.widget(field));
            in.chord("ctrl+slash");
            in.type(text);
        }
        k.click(in, k.widget("propsheet.ok"));
    };
    set("width", "600");
    EXPECT_TRUE(xh::eventually(5000, [&] { return xh::root_geometry(xvfb->dpy(), k.top).width == 600; }));
    EXPECT_TRUE(xh::eventually(5000, [&] {
        auto l = lines();
        return std::find(l.begin(), l.end(), "width Dimension HorizontalDimension 0x258") != l.end();
    }));
    set("title", "1");
    EXPECT_TRUE(k.dialog("kesh error"));
    EXPECT_TRUE(k.app.running());

    // The action lists the widget it is invoked on, in a window replacing
    // the last.
    Window list = k.widget("main_sb.ItemsListSW.ItemsList");
    in.click_at(list, 20, 20, 2);
    in.sync();
    EXPECT_TRUE(xh::eventually(5000, [&] {
        return listed().second == std::multiset<std::string>{"ItemsList"};
    }));
}

// With internalPixmaps the restrict buttons show 32 x 32 pictures, not
// their texts.
TEST_F(KeshX, InternalPixmapsPictureTheRestrictButtons) {
    Kesh k(xvfb);
    ASSERT_TRUE(k.start({"-xrm", "*internalPixmaps: true", "in.res"}));
    ASSERT_TRUE(k.main_window());
    for (const char* b : {"main_restrict_to_colors", "main_restrict_to_fonts", "main_restrict_to_booleans"}) {
        Window w = k.widget(b);
        ASSERT_TRUE(w) << b;
        EXPECT_GE(xh::root_geometry(xvfb->dpy(), w).height, 32) << b;
        EXPECT_GT(xh::count_pixels(xh::grab(xvfb->dpy(), w), 0x000000), 100) << b;
    }
}

}  // namespace
