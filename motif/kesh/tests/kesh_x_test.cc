// kesh as a user meets it, on a private server: its start-up texts, the
// main list, editing, the typed commands, saving and the clipboard.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "editres.h"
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
            for (const xh::EditresWidget& w : er_.tree(top)) {
                const std::string& p = w.path;
                if (w.window > 2 && p.size() >= suffix.size() &&
                    p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                    xh::root_geometry(dpy_, w.window).viewable)
                    found = w.window;
            }
            return found != 0;
        });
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

}  // namespace
