// quibrel as a user runs it, under a private X server: widgets found by
// name through editres, texts read from their pixels, input from XTest.
#include <gtest/gtest.h>
// X after gtest: its macros (None, Bool) would break gtest's templates.
#include <X11/Xatom.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <fstream>

#include "editres.h"
#include "helpfile.h"
#include "launch.h"
#include "textread.h"
#include "xinput.h"
#include "xvfb_suite.h"
#include "xwin.h"

namespace quibrel {
namespace {

using Topics = std::vector<std::array<std::string, 3>>;  // id, title, text

// Expected files are built here too, so a saved file is compared with what format_help makes of
// the same topics. The loop has no bound of its own: `topics` must fit HelpTable's array, and the
// longest list passed is 50.
void write_help(const std::string& path, const Topics& topics) {
    HelpTable t;
    t.count = static_cast<int>(topics.size());
    for (size_t i = 0; i < topics.size(); ++i) {
        t.topics[i].id = topics[i][0];
        t.topics[i].title = topics[i][1];
        t.topics[i].text = topics[i][2];
    }
    // The stream is a temporary: it is flushed and closed at the end of this statement, so a
    // program started next finds the whole file.
    std::ofstream(path, std::ios::binary) << format_help(t);
}

// Tests rely on the order and the ids. The all-zero id comes first, and the second id is also the
// one that AddWithoutAnIdTakesTheTime gets from its clock.
const Topics kGuide = {{"000000%000000", "Welcome", "first text"},
                       {"030526%140709", "Second topic", "More text."},
                       {"111111%111111", "Third", "third"}};

// Each test gets a fixture object of its own, with one scratch directory and one program at a
// time. The usual order is write_help, start, main_window, and then the helpers that look widgets
// up, since main_window fills the tree they search.
class QuibrelTest : public xh::XvfbSuite {
  protected:
    void SetUp() override {
        // Popups come and go while the kit walks the windows: a window gone
        // meanwhile is no reason to end the run (and strand its server).
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        dpy = xvfb->dpy();
        root = DefaultRootWindow(dpy);
        // Root window properties outlive the program that set them, so what an earlier case left
        // is removed before the next program can read it.
        xh::delete_property(dpy, root, "Quibrel Status");
        xh::delete_property(dpy, root, "Quibrel File");
        // The case before may have left a dying browser's windows about.
        ASSERT_TRUE(xh::eventually(5000, [&] { return xh::find_window(dpy, "Quibrel", 0) == 0; }));
        // mkdtemp replaces the X's in place, hence a writable array and not a string literal.
        char tmpl[] = "/tmp/quibrel-e2e.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        // Set only once the directory exists. If SetUp stops earlier, `dir` stays empty and
        // TearDown's rm is given no path.
        dir = tmpl;
        // Fonts the tests can read back from the pixels.
        std::ofstream(dir + "/resources") << "*font: 6x13\n*textFile*font: 6x13\n"
                                          << "*msgLabel.font: 6x13\n";
        // Under the sanitizers the program reports at exit what the toolkit
        // keeps, such as Xmu's answers to our editres requests; those are
        // not the program's leaks. (The widgets' own frees are checked
        // precisely in their unit tests.)
        std::ofstream(dir + "/lsan.supp") << "leak:libXt.so\nleak:libXmu.so\nleak:libX11.so\n"
                                          << "leak:libXaw.so\n";
        // Must be the font named in the resources above: the text is read by matching its cells.
        font = std::make_unique<xh::CellFont>(dpy, "6x13");
        input = std::make_unique<xh::Input>(xvfb->display());
    }
    // gtest runs this even when a test stopped at a failed ASSERT, so the program may still be
    // running or may never have been started.
    void TearDown() override {
        // faketime runs the program as its own child, which ending the
        // launcher's process would leave running.
        if (app && app->running()) {
            // The children are read from /proc while the launcher still lives, because once it
            // ends they are no longer listed under it. With no children the file is empty and the
            // loop does nothing.
            std::string pid = std::to_string(app->pid());
            std::ifstream kids("/proc/" + pid + "/task/" + pid + "/children");
            for (pid_t kid; kids >> kid;) ::kill(kid, SIGTERM);
        }
        // Dropped while the directory still exists, because the program's PATH, resources and
        // suppressions all point into it.
        app.reset();
        std::system(("rm -rf " + dir).c_str());
    }
    // Starts quibrel with `args` (none: edit mode); the help files of the
    // case's directory are found along PATH.
    void start(const std::vector<std::string>& args) {
        xh::AppOptions o;
        o.argv = {"quibrel"};
        o.argv.insert(o.argv.end(), args.begin(), args.end());
        o.display = xvfb->display();
        o.env = env();
        app = std::make_unique<xh::App>();
        // A failed ASSERT here only returns from start(), not from the test. The check of
        // main_window or popup that follows in the tests is what stops them.
        ASSERT_TRUE(app->start(o));
    }
    // The case's directory comes first in PATH, so its help files win over others of the same
    // name. Xt reads the XENVIRONMENT file at startup, so a test that adds resources must do so
    // before start().
    std::vector<std::string> env() const {
        return {"PATH=" + dir + ":/usr/bin:/bin", "XENVIRONMENT=" + dir + "/resources",
                "LSAN_OPTIONS=print_suppressions=0:suppressions=" + dir + "/lsan.supp"};
    }
    // The main window, once its title says `name` is loaded.
    Window main_window(const std::string& name) {
        // Also records the window in `shell` and its widgets in `tree`, which widget() and
        // menu_pick() use. Call it again after each new start(), as the old window ids are dead by
        // then. When no window is found it returns 0 and leaves the old tree.
        Window w = xh::find_window_named(dpy, ("QUIBREL: " + name).c_str());
        if (w) tree = er().tree(w);
        shell = w;
        return w;
    }
    // Made on first use and then kept for the rest of the case, even when the program is started a
    // second time.
    xh::Editres& er() {
        if (!editres) editres = std::make_unique<xh::Editres>(xvfb->display());
        return *editres;
    }
    // Searches the last tree fetched, not the live program. It returns 0 for a name not in it, so
    // a widget created later is found only after `tree` is fetched again.
    Window widget(const std::string& name) {
        std::optional<xh::EditresWidget> w = xh::find_widget(tree, name);
        return w ? w->window : 0;
    }
    // A missing widget gives a marker text instead of an empty string, so a failure message tells
    // it from a widget that shows nothing.
    std::string text_of(const std::string& name) {
        Window w = widget(name);
        return w ? xh::window_text(dpy, w, *font) : "(no " + name + ")";
    }
    // Waits until the widget shows `text`.
    bool shows(const std::string& name, const std::string& text) {
        // Each try reads the pixels anew but takes the window from the stored tree, so the widget
        // must have been in the tree when that was fetched.
        return xh::eventually(5000, [&] { return text_of(name) == text; });
    }
    void click(const std::string& name) {
        Window w = widget(name);
        xh::Geometry g = xh::root_geometry(dpy, w);
        input->click_at(w, g.width / 2, g.height / 2);
        away();
    }
    // The pointer off every window: a button under it would draw its
    // highlight into the text being read.
    void away() {
        input->move(1020, 760);
        input->sync();
    }
    // A popup shell of the program, by its name.
    Window popup(const std::string& name, int timeout_ms = 5000) {
        // Looks only at viewable windows at depth 1, so a shell that exists but is popped down
        // does not count. It returns 0 on timeout, and checks that a popup is absent wait out the
        // whole time, hence their short timeouts.
        Window found = 0;
        xh::eventually(timeout_ms, [&] {
            for (const xh::WindowNode& n : xh::descendants(dpy, root))
                if (n.depth == 1 && n.geo.viewable && xh::wm_class(dpy, n.id).first == name)
                    found = n.id;
            return found != 0;
        });
        return found;
    }
    // Presses button 1 on a menu button, releases it over the entry that
    // is `from_bottom` entries above the menu's last (0: the last), the
    // entries being `entries` rows of equal height at its bottom.
    void menu_pick(const std::string& button, const std::string& menu, int from_bottom,
                   int entries) {
        // Press, drag and release must form one gesture: the button stays down while the loop
        // waits for the menu, and the release over an entry chooses it. `shell` must already be
        // set.
        Window b = widget(button);
        xh::Geometry g = xh::root_geometry(dpy, b);
        input->move_to(b, g.width / 2, g.height / 2);
        input->press(1);
        input->sync();
        Window m = 0;
        xh::eventually(5000, [&] {
            // Fetched on every try, since the menu may get its window only when it pops up.
            // Editres gives 0 for an unrealized widget and 2 for an object without a window, so
            // only values above 2 are real windows.
            tree = er().tree(shell);
            m = widget(menu);
            return m > 2 && xh::root_geometry(dpy, m).viewable;
        });
        xh::Geometry mg = xh::root_geometry(dpy, m);
        // The edit menu has a title, which counts as one more row. For example, with a height of
        // 70 and 3 entries, h is 70 / 4 = 17. Entry 2 from the bottom is then aimed at 70 - 34 - 8
        // = 28, inside its band from 19 to 36.
        int h = mg.height / (entries + (menu == "editMenu" ? 1 : 0));
        input->move_to(m, mg.width / 2, mg.height - from_bottom * h - h / 2);
        input->release(1);
        away();
    }
    // Clicks a button of a popup.
    void click_in(Window popup_window, const std::string& name) {
        // The popup's widgets go into a local tree, so `tree` keeps describing the main window,
        // and a name such as "ok" is looked up in this popup alone.
        std::vector<xh::EditresWidget> t = er().tree(popup_window);
        std::optional<xh::EditresWidget> w = xh::find_widget(t, name);
        ASSERT_TRUE(w) << name;
        xh::Geometry g = xh::root_geometry(dpy, w->window);
        input->click_at(w->window, g.width / 2, g.height / 2);
        away();
    }
    // Types into the widget of a popup, with the pointer over it.
    void type_in(Window popup_window, const std::string& name, const std::string& text) {
        std::vector<xh::EditresWidget> t = er().tree(popup_window);
        std::optional<xh::EditresWidget> w = xh::find_widget(t, name);
        ASSERT_TRUE(w) << name;
        // Unlike click_in, this leaves the pointer where it is, so a key the test sends next, such
        // as Return, still goes to the same field.
        input->move_to(w->window, 5, 5);
        input->type(text);
        input->sync();
    }
    std::string file(const std::string& name) { return xh::slurp(dir + "/" + name); }
    // Looks for `text` anywhere in what the program has written so far, and polls because the
    // message may come some time after the input that causes it.
    bool stderr_has(const std::string& text) {
        return xh::eventually(5000, [&] { return app->err().find(text) != std::string::npos; });
    }

    // Borrowed from the suite's server object, and not closed here.
    Display* dpy = nullptr;
    Window root = 0, shell = 0;
    std::string dir;
    std::unique_ptr<xh::CellFont> font;
    std::unique_ptr<xh::Input> input;
    std::unique_ptr<xh::Editres> editres;
    std::unique_ptr<xh::App> app;
    // A snapshot of the main window's widgets, replaced by main_window() and by menu_pick().
    std::vector<xh::EditresWidget> tree;
};

TEST_F(QuibrelTest, ReadModeShowsTheNamedFileAtTheId) {
    write_help(dir + "/guide.hlp", kGuide);
    // Any argument selects read mode. The file is named without its .hlp suffix, and the window
    // title repeats the name as given.
    start({"guide", "030526%140709"});
    ASSERT_NE(main_window("guide"), 0u);
    EXPECT_TRUE(shows("titleLabel", "Second topic")) << text_of("titleLabel");
    EXPECT_TRUE(shows("textFile", "More text.")) << text_of("textFile");
    EXPECT_FALSE(xh::find_widget(tree, "FILE")) << "no menus in read mode";
    EXPECT_TRUE(xh::find_widget(tree, "QUIT"));
    std::vector<long> none;
    EXPECT_EQ(xh::get_property(dpy, root, "Quibrel Status").data,
              (std::vector<unsigned char>{0xe1, 0x10, 0, 0}));
}

TEST_F(QuibrelTest, BackwardAndForwardStopAtBothEnds) {
    write_help(dir + "/guide.hlp", kGuide);
    start({"guide"});
    ASSERT_NE(main_window("guide"), 0u);
    ASSERT_TRUE(shows("titleLabel", "Welcome"));
    click("backwardButton");
    EXPECT_TRUE(shows("titleLabel", "Welcome"));
    click("forwardButton");
    EXPECT_TRUE(shows("titleLabel", "Second topic"));
    // The first of these two clicks reaches the last topic and the second has nowhere to go. The
    // step back at the end then has to show "Second topic"; an index that had run past the end
    // would show "Third".
    click("forwardButton");
    click("forwardButton");
    EXPECT_TRUE(shows("titleLabel", "Third"));
    EXPECT_TRUE(shows("textFile", "third"));
    click("backwardButton");
    EXPECT_TRUE(shows("titleLabel", "Second topic"));
}

TEST_F(QuibrelTest, MissingFileFallsBackToTheDefaultAndUnknownIdsToTopicZero) {
    write_help(dir + "/quibrel.hlp", kGuide);
    // Neither the file nor the id exists, so both fallbacks act in one run: the default file is
    // loaded and its topic zero is shown.
    start({"nothere", "999999%999999"});
    ASSERT_NE(main_window("quibrel.hlp"), 0u);
    EXPECT_TRUE(stderr_has("Quibrel: Message=Quibrel: Could not open [nothere]\n"));
    EXPECT_TRUE(shows("titleLabel", "Welcome"));
    app.reset();

    // Waits for the first run's window to go, so that main_window cannot pick it up for the second
    // run.
    ASSERT_TRUE(xh::eventually(5000, [&] { return xh::find_window(dpy, "Quibrel", 0) == 0; }));
    start({"quibrel", "999999%999999"});
    ASSERT_NE(main_window("quibrel"), 0u);
    // The file is found this time, so the report is about the id. The file name in it is the
    // argument without the suffix.
    EXPECT_TRUE(stderr_has("Quibrel: Message=Quibrel: TopicId [999999%999999] not found.\n"
                           "TopicName=[]\nFilename=[quibrel]\n\nConsult Application developer.\n\n"));
    EXPECT_TRUE(shows("titleLabel", "Welcome"));
}

TEST_F(QuibrelTest, FileWithoutTopicsShowsNone) {
    write_help(dir + "/empty.hlp", {});
    start({"empty"});
    ASSERT_NE(main_window("empty"), 0u);
    EXPECT_TRUE(stderr_has("Quibrel: Message=Invalid topic selected\n\n"));
    // "NONE" in capitals stands for no topic at all. A fresh topic, as made by New or by deleting
    // the last one, is titled "None".
    EXPECT_TRUE(shows("titleLabel", "NONE"));
}

TEST_F(QuibrelTest, RequestsSwitchFileAndTopic) {
    write_help(dir + "/guide.hlp", kGuide);
    write_help(dir + "/other.hlp", {{"000000%000000", "Other file", "other text"},
                                    {"222222%222222", "Other second", "x"}});
    start({"guide"});
    ASSERT_NE(main_window("guide"), 0u);
    ASSERT_TRUE(shows("titleLabel", "Welcome"));
    // A request has the form file:id:title. This one names the file already loaded, so only the
    // topic changes; the next ones show that the title may be empty.
    xh::set_string_property(dpy, root, "Quibrel File", "guide:111111%111111:Third");
    EXPECT_TRUE(shows("titleLabel", "Third"));
    xh::set_string_property(dpy, root, "Quibrel File", "other:222222%222222:");
    EXPECT_NE(xh::find_window_named(dpy, "QUIBREL: other"), 0u);
    // The tree is not fetched again, so this reads the same label window as before: the switch of
    // file has to keep the widgets.
    EXPECT_TRUE(shows("titleLabel", "Other second"));
}

TEST_F(QuibrelTest, QuitEndsWithStatusZeroAndRemovesTheProperties) {
    write_help(dir + "/guide.hlp", kGuide);
    start({"guide"});
    ASSERT_NE(main_window("guide"), 0u);
    xh::set_string_property(dpy, root, "Quibrel File", "guide:111111%111111:Third");
    ASSERT_TRUE(shows("titleLabel", "Third"));
    // In read mode QUIT ends the program at once, without the prompt that edit mode shows.
    click("QUIT");
    EXPECT_EQ(app->wait(5000), 0);
    // Compares the whole of stderr, so any further message fails the test.
    EXPECT_EQ(app->err(), "End Quibrel.\n");
    // A property type of None means that the property does not exist on the window, not merely
    // that it is empty.
    EXPECT_EQ(xh::get_property(dpy, root, "Quibrel Status").type, static_cast<Atom>(None));
    EXPECT_EQ(xh::get_property(dpy, root, "Quibrel File").type, static_cast<Atom>(None));
}

TEST_F(QuibrelTest, IndexListPicksATopic) {
    write_help(dir + "/guide.hlp", kGuide);
    start({"guide"});
    ASSERT_NE(main_window("guide"), 0u);
    ASSERT_TRUE(shows("titleLabel", "Welcome"));
    click("indexButton");
    Window popup = 0;
    ASSERT_TRUE(xh::eventually(5000, [&] {
        // The list's shell bears the name of the button that opens it. Unlike popup(), this does
        // not ask whether it is viewable; the wait for "Second topic" below makes sure the rows
        // are drawn before the click.
        for (const xh::WindowNode& n : xh::descendants(dpy, root))
            if (n.depth == 1 && xh::wm_class(dpy, n.id).first == "indexButton") popup = n.id;
        return popup != 0;
    }));
    std::vector<xh::EditresWidget> list = er().tree(popup);
    std::optional<xh::EditresWidget> ml = xh::find_widget(list, "topicList.viewport.multilist");
    ASSERT_TRUE(ml) << er().error();
    ASSERT_TRUE(xh::eventually(5000, [&] {
        return xh::window_text(dpy, ml->window, *font).find("Second topic") != std::string::npos;
    }));
    // Each line one row of the 6x13 font ("fixed" in the fallbacks).
    input->click_at(ml->window, 20, 15 + 7);
    away();
    EXPECT_TRUE(shows("titleLabel", "Second topic")) << text_of("titleLabel");
}

TEST_F(QuibrelTest, QOverTheButtonBarQuitsButNotInTheText) {
    write_help(dir + "/quibrel.hlp", kGuide);
    start({});
    ASSERT_NE(main_window("quibrel.hlp"), 0u);
    // The pointer's place decides which widget gets the key: here the q is plain text, while over
    // the button bar it works as the accelerator of QUIT.
    input->move_to(widget("textFile"), 50, 50);
    input->type("q");
    input->sync();
    EXPECT_EQ(popup("QUIT", 300), 0u) << "a q typed into the text";
    input->move_to(widget("filler1"), 2, 2);
    input->type("q");
    input->sync();
    Window quit = popup("QUIT");
    ASSERT_NE(quit, 0u) << "the accelerator presses QUIT, which asks first";
    // "cancel" does not call off the quit: it declines the save, and the program still ends with
    // status 0.
    click_in(quit, "cancel");
    EXPECT_EQ(app->wait(5000), 0);
}

TEST_F(QuibrelTest, AToolkitOptionAloneSelectsReadMode) {
    write_help(dir + "/quibrel.hlp", kGuide);
    // The toolkit option and its value are the only arguments, and the resource is meant to match
    // no widget. Their presence alone is enough for read mode, so the FILE menu is missing.
    start({"-xrm", "*nothing: at all"});
    ASSERT_NE(main_window("quibrel.hlp"), 0u);
    EXPECT_TRUE(shows("titleLabel", "Welcome"));
    EXPECT_FALSE(xh::find_widget(tree, "FILE"));
}

// ---- edit mode ----

TEST_F(QuibrelTest, EditModeRefusesRequestsForOtherFiles) {
    write_help(dir + "/quibrel.hlp", kGuide);
    write_help(dir + "/other.hlp", kGuide);
    start({});
    ASSERT_NE(main_window("quibrel.hlp"), 0u);
    xh::set_string_property(dpy, root, "Quibrel File", "other:000000%000000:");
    // This wait also keeps the requests apart: the property holds one value, and setting the next
    // too early would replace the first before it was read.
    EXPECT_TRUE(stderr_has("Quibrel: Message=Quibrel: request for [other] ignored while editing\n"));
    xh::set_string_property(dpy, root, "Quibrel File", "quibrel.hlp:111111%111111:");
    EXPECT_TRUE(shows("titleLabel", "Third")) << "the edited file's topics may be chosen";
    EXPECT_NE(xh::find_window_named(dpy, "QUIBREL: quibrel.hlp"), 0u);
}

TEST_F(QuibrelTest, AFiftyFirstTopicIsRefused) {
    Topics fifty;
    // Topic 0 gets kNoTopicId and the others run from 000000%000011 (i = 1) to 000000%000059 (i =
    // 49), so the ids are distinct and all 13 characters long.
    for (int i = 0; i < 50; ++i)
        fifty.push_back({i ? "000000%0000" + std::to_string(10 + i) : kNoTopicId, "T" + std::to_string(i), ""});
    write_help(dir + "/quibrel.hlp", fifty);
    start({});
    ASSERT_NE(main_window("quibrel.hlp"), 0u);
    // Counted from the bottom, the edit menu has IDs at 0, delete at 1 and add at 2.
    menu_pick("edit", "editMenu", 2, 3);
    Window add = popup("add");
    ASSERT_NE(add, 0u);
    type_in(add, "value", "One too many");
    click_in(add, "ok");
    // The refusal comes on "ok": the prompt itself still opens with 50 topics in the file.
    EXPECT_TRUE(stderr_has("Quibrel: Message=Quibrel: a help file holds at most 50 topics\n"));
}

TEST_F(QuibrelTest, BadTextSetFieldBindingsAreReported) {
    write_help(dir + "/quibrel.hlp", kGuide);
    // Appended before start(), so the font resources stay and the program reads both. The escapes
    // put a literal \n, a backslash and a line break into the file, which make one translation
    // table out of several lines.
    std::ofstream(dir + "/resources", std::ios::app)
        << "*add*value.translations: #override <Key>F1: textSetField()\\n\\\n"
           "  <Key>F2: textSetField(value, id)\\n\\\n  <Key>F3: textSetField(xyz)\n";
    start({});
    ASSERT_NE(main_window("quibrel.hlp"), 0u);
    menu_pick("edit", "editMenu", 2, 3);
    Window add = popup("add");
    ASSERT_NE(add, 0u);
    std::optional<xh::EditresWidget> value = xh::find_widget(er().tree(add), "value");
    ASSERT_TRUE(value);
    input->move_to(value->window, 5, 5);
    // F1 passes no argument, F2 passes two, and F3 one that is neither name. The expected stderr
    // is therefore the count error twice and then the name error, in the order of the keys.
    for (const char* key : {"F1", "F2", "F3"}) input->chord(key);
    input->sync();
    const std::string count = "*** Error: SetField Action must have exactly one argument. ***\n";
    const std::string which =
        "*** Error: SetField Action's first Argument must be either 'value' or 'id'. ***\n";
    EXPECT_TRUE(stderr_has(count + count + which)) << app->err();
}

TEST_F(QuibrelTest, ChooserListsDirectoriesThenHelpFilesAndWalksTheTree) {
    write_help(dir + "/quibrel.hlp", kGuide);
    start({});
    ASSERT_NE(main_window("quibrel.hlp"), 0u);
    // The chooser opens in the program's work directory, so the files are put there, and before
    // the menu is used, so that the first listing has them.
    const std::string work = app->work();
    const std::string long_name = std::string(36, 'n') + ".hlp";
    ASSERT_EQ(mkdir((work + "/sub").c_str(), 0755), 0);
    write_help(work + "/a.hlp", {{"000000%000000", "From a", "a"}});
    write_help(work + "/" + long_name, kGuide);
    write_help(work + "/sub/inner.hlp", {{"000000%000000", "Inner", "i"}});
    // Neither of these may be listed: one has another suffix, the other has .hlp but not at its
    // end.
    std::ofstream(work + "/notes.txt") << "x";
    std::ofstream(work + "/b.hlp.old") << "x";

    menu_pick("FILE", "fileMenu", 3, 4);  // open
    Window chooser = popup("dirPopup");
    ASSERT_NE(chooser, 0u);
    std::vector<xh::EditresWidget> t = er().tree(chooser);
    Window list = xh::find_widget(t, "dirList.viewport.multilist")->window;
    Window cwd = xh::find_widget(t, "cwdLabel")->window;
    auto lines = [&] { return xh::read_text_lines(xh::grab(dpy, list), *font); };
    EXPECT_TRUE(xh::eventually(5000, [&] {
        // Directories come before files, which puts sub/ ahead of a.hlp. The name of 40 characters
        // has to appear uncut.
        return lines() == std::vector<std::string>{"./", "../", "sub/", "a.hlp", long_name};
    })) << ::testing::PrintToString(lines());
    auto pick = [&](int row) {
        // Rows are 15 pixels high and the click goes to the middle of one: row 2 gives 2 * 15 + 7
        // = 37, within 30 to 44.
        input->click_at(list, 20, row * 15 + 7);
        away();
    };
    pick(2);  // sub/
    EXPECT_TRUE(xh::eventually(5000, [&] {
        return lines() == std::vector<std::string>{"./", "../", "inner.hlp"};
    })) << ::testing::PrintToString(lines());
    EXPECT_TRUE(xh::eventually(5000, [&] {
        return xh::window_text(dpy, cwd, *font) == work + "/sub";
    })) << xh::window_text(dpy, cwd, *font);
    pick(1);  // ../
    // The five lines must be back before the next pick, as row 3 is a.hlp only in this listing.
    EXPECT_TRUE(xh::eventually(5000, [&] { return lines().size() == 5; }));
    pick(3);  // a.hlp
    EXPECT_NE(xh::find_window_named(dpy, "QUIBREL: a.hlp"), 0u);
    EXPECT_TRUE(shows("titleLabel", "From a"));
    EXPECT_EQ(popup("dirPopup", 0), 0u);
}

TEST_F(QuibrelTest, ChooserUpFromTheTopListsNothing) {
    write_help(dir + "/quibrel.hlp", kGuide);
    start({});
    ASSERT_NE(main_window("quibrel.hlp"), 0u);
    menu_pick("FILE", "fileMenu", 3, 4);
    Window chooser = popup("dirPopup");
    ASSERT_NE(chooser, 0u);
    Window list = xh::find_widget(er().tree(chooser), "dirList.viewport.multilist")->window;
    // The work directory is /tmp/<scratch>/work (or deeper under TMPDIR):
    // "../" until the string is empty.
    const std::string work = app->work();
    // Each slash starts one path component, so their number is the number of steps up. /tmp/x/work
    // has 3: /tmp/x, then /tmp, then the empty string.
    size_t depth = std::count(work.begin(), work.end(), '/');
    for (size_t i = 0; i < depth; ++i) {
        input->click_at(list, 20, 15 + 7);
        away();
        // Gives the list time to show the parent directory before the same row is clicked again.
        usleep(100000);
    }
    EXPECT_TRUE(stderr_has("Quibrel: Can't open directory mgr for ''\n")) << app->err();
    EXPECT_TRUE(xh::eventually(5000, [&] { return xh::window_text(dpy, list, *font).empty(); }));
}



TEST_F(QuibrelTest, EditModeAddsTopicsAndSavesByteForByte) {
    write_help(dir + "/quibrel.hlp", kGuide);
    start({});
    ASSERT_NE(main_window("quibrel.hlp"), 0u);
    ASSERT_TRUE(shows("titleLabel", "Welcome"));
    // These entries are found in the tree although no menu has been popped up yet.
    for (const char* entry : {"fileMenu.open", "fileMenu.new", "fileMenu.save", "fileMenu.about",
                              "editMenu.Line", "editMenu.add", "editMenu.delete", "editMenu.IDs"})
        EXPECT_TRUE(xh::find_widget(tree, entry)) << entry;
    // Topic menu: its title, a line, add, delete, IDs.
    menu_pick("edit", "editMenu", 2, 3);
    Window add = popup("add");
    ASSERT_NE(add, 0u);
    type_in(add, "value", "Five");
    input->chord("Tab");
    type_in(add, "id", "abcde");
    click_in(add, "ok");
    EXPECT_TRUE(shows("titleLabel", "Five"));

    menu_pick("FILE", "fileMenu", 1, 4);  // save
    Window save = popup("save");
    ASSERT_NE(save, 0u);
    click_in(save, "ok");
    Topics want = kGuide;
    // The id typed as "abcde" is padded with 8 spaces to the 13 characters of the other ids. A new
    // topic goes to the end and starts with the placeholder text.
    want.push_back({"abcde        ", "Five", "<Enter Text Here>"});
    write_help(dir + "/want.hlp", want);
    EXPECT_TRUE(xh::eventually(5000, [&] { return file("quibrel.hlp") == file("want.hlp"); }))
        << file("quibrel.hlp");
}

// Saves through the FILE menu's prompt, with the path it offers.
#define SAVE_AND_EXPECT(topics)                                                               \
    do {                                                                                      \
        menu_pick("FILE", "fileMenu", 1, 4);                                                  \
        Window save_popup = popup("save");                                                    \
        ASSERT_NE(save_popup, 0u);                                                            \
        click_in(save_popup, "ok");                                                           \
        write_help(dir + "/want.hlp", topics);                                                \
        EXPECT_TRUE(xh::eventually(5000, [&] { return file("quibrel.hlp") == file("want.hlp"); })) \
            << file("quibrel.hlp");                                                           \
    } while (0)

TEST_F(QuibrelTest, AboutBoxAndSearchDialogOpen) {
    write_help(dir + "/quibrel.hlp", kGuide);
    start({});
    ASSERT_NE(main_window("quibrel.hlp"), 0u);
    menu_pick("FILE", "fileMenu", 0, 4);
    Window about = popup("aboutPopup");
    ASSERT_NE(about, 0u);
    std::vector<xh::EditresWidget> t = er().tree(about);
    EXPECT_EQ(xh::window_text(dpy, xh::find_widget(t, "aboutLabel")->window, *font),
              "Quibrel Facility V1.0");
    click_in(about, "ok");
    // With a timeout of 0 popup() only looks, and the outer loop does the waiting until the box is
    // gone.
    EXPECT_TRUE(xh::eventually(5000, [&] { return popup("aboutPopup", 0) == 0; }));
    // The text widget's own search dialog, opened forward.
    click("searchButton");
    EXPECT_NE(popup("search"), 0u);
}

TEST_F(QuibrelTest, IdsListShowsIdAndTitle) {
    write_help(dir + "/quibrel.hlp", kGuide);
    start({});
    ASSERT_NE(main_window("quibrel.hlp"), 0u);
    menu_pick("edit", "editMenu", 0, 3);
    Window ids = popup("IDs");
    ASSERT_NE(ids, 0u);
    std::vector<xh::EditresWidget> t = er().tree(ids);
    Window list = xh::find_widget(t, "multilist")->window;
    // Each row is the id, two spaces and the title.
    std::vector<std::string> want = {"000000%000000  Welcome", "030526%140709  Second topic",
                                     "111111%111111  Third"};
    EXPECT_TRUE(xh::eventually(5000, [&] { return xh::read_text_lines(xh::grab(dpy, list), *font) == want; }))
        << ::testing::PrintToString(xh::read_text_lines(xh::grab(dpy, list), *font));
    EXPECT_EQ(xh::window_text(dpy, xh::find_widget(t, "topicLabel")->window, *font),
              "Topic IDs (for Application Developer)");
}

TEST_F(QuibrelTest, AddWithoutAnIdTakesTheTime) {
    write_help(dir + "/quibrel.hlp", kGuide);
    // The options are set up by hand because start() has no way to pass the fake time or the extra
    // environment.
    xh::AppOptions o;
    o.argv = {"quibrel"};
    o.display = xvfb->display();
    o.faketime = "@2026-03-05 14:07:09";
    o.env = env();
    // Without a fixed zone the local time, and with it the id, would depend on the machine.
    o.env.push_back("TZ=UTC0");
    // Under the sanitizers the preloaded clock comes before their runtime.
    o.env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    app = std::make_unique<xh::App>();
    ASSERT_TRUE(app->start(o));
    ASSERT_NE(main_window("quibrel.hlp"), 0u);
    menu_pick("edit", "editMenu", 2, 3);
    Window add = popup("add");
    ASSERT_NE(add, 0u);
    type_in(add, "value", "Timed");
    click_in(add, "ok");
    ASSERT_TRUE(shows("titleLabel", "Timed"));
    Topics want = kGuide;
    // 5 March 2026, 14:07:09 becomes month, day and two-digit year, a percent sign, then hours,
    // minutes and seconds. kGuide's second topic has the same id, so the test also shows that a
    // duplicate is accepted.
    want.push_back({"030526%140709", "Timed", "<Enter Text Here>"});
    // Being a macro, its ASSERT ends the test itself; in a helper function it would only end the
    // helper.
    SAVE_AND_EXPECT(want);
}

TEST_F(QuibrelTest, DeleteKeepsTheOtherTopicsAndTheLastLeavesAFreshOne) {
    write_help(dir + "/quibrel.hlp", kGuide);
    start({});
    ASSERT_NE(main_window("quibrel.hlp"), 0u);
    ASSERT_TRUE(shows("titleLabel", "Welcome"));
    // Rename topic 0 through the title button first.
    click("titleLabel");
    Window rename = popup("titleLabel");
    ASSERT_NE(rename, 0u);
    type_in(rename, "value", "Renamed");
    input->chord("Return");
    EXPECT_TRUE(shows("titleLabel", "Renamed"));
    // An edit of the shown text survives moving away and back.
    input->move_to(widget("textFile"), 100, 100);
    // Moves to the end of the line, which for the single-line "first text" is the end of the text,
    // so the saved text becomes "first text!".
    input->chord("ctrl+e");
    input->type("!");
    input->sync();
    click("forwardButton");
    ASSERT_TRUE(shows("titleLabel", "Second topic"));
    click("backwardButton");
    ASSERT_TRUE(shows("titleLabel", "Renamed"));
    // Delete topic 1 through the list.
    menu_pick("edit", "editMenu", 1, 3);
    Window del = popup("delete");
    ASSERT_NE(del, 0u);
    std::optional<xh::EditresWidget> ml = xh::find_widget(er().tree(del), "multilist");
    ASSERT_TRUE(ml);
    input->click_at(ml->window, 20, 15 + 7);
    away();
    EXPECT_TRUE(shows("titleLabel", "Renamed")) << "topic 0 shown after a delete";
    // Topic 1 is gone, the old topic 2 has moved up with its id unchanged, and topic 0 keeps both
    // the new title and the edit.
    Topics want = {{"000000%000000", "Renamed", "first text!"}, kGuide[2]};
    SAVE_AND_EXPECT(want);
    // Delete the rest: the only topic left becomes a fresh one.
    for (int i = 0; i < 2; ++i) {
        // Two topics are left and row 0 is picked each time: the first pass leaves "Third", and
        // the second removes that and brings the fresh topic.
        menu_pick("edit", "editMenu", 1, 3);
        Window d = popup("delete");
        ASSERT_NE(d, 0u);
        std::optional<xh::EditresWidget> l = xh::find_widget(er().tree(d), "multilist");
        ASSERT_TRUE(l);
        input->click_at(l->window, 20, 7);
        away();
        // The old popup must be gone, or the next pass could find it in place of its own.
        ASSERT_TRUE(xh::eventually(5000, [&] { return popup("delete", 0) == 0; }));
    }
    EXPECT_TRUE(shows("titleLabel", "None"));
    // The extra parentheses are needed: the preprocessor splits macro arguments at commas inside
    // braces, but not inside parentheses.
    SAVE_AND_EXPECT((Topics{{"000000%000000", "None", "<Enter Text Here>"}}));
}

TEST_F(QuibrelTest, SaveIsOffAfterAFailedLoadAndOnAfterNew) {
    // No help file is written, so even the default cannot be loaded.
    start({});
    Window msg = popup("msgPopup");
    ASSERT_NE(msg, 0u);
    EXPECT_TRUE(stderr_has("Quibrel: Message=Quibrel: Could not open [quibrel.hlp]\n"));
    click_in(msg, "ok");
    shell = xh::find_window_named(dpy, "quibrel");  // the toolkit's title until a file loads
    ASSERT_NE(shell, 0u);
    // main_window() cannot be used before a file has loaded, as it looks for the "QUIBREL: "
    // title, so `shell` and `tree` are set by hand for menu_pick() and shows().
    tree = er().tree(shell);
    EXPECT_TRUE(shows("titleLabel", "NONE"));
    menu_pick("FILE", "fileMenu", 1, 4);  // save: insensitive, no prompt
    EXPECT_EQ(popup("save", 500), 0u);
    menu_pick("FILE", "fileMenu", 2, 4);  // new
    Window fresh = popup("new");
    ASSERT_NE(fresh, 0u);
    type_in(fresh, "value", dir + "/made.hlp");
    input->chord("Return");
    // The title carries the path just as it was typed, directory included.
    EXPECT_NE(xh::find_window_named(dpy, ("QUIBREL: " + dir + "/made.hlp").c_str()), 0u);
    EXPECT_TRUE(shows("titleLabel", "None"));
    menu_pick("FILE", "fileMenu", 1, 4);
    Window save = popup("save");
    ASSERT_NE(save, 0u);
    click_in(save, "ok");
    write_help(dir + "/want.hlp", {{"000000%000000", "None", "<Enter Text Here>"}});
    EXPECT_TRUE(xh::eventually(5000, [&] { return file("made.hlp") == file("want.hlp"); }))
        << file("made.hlp");
}

TEST_F(QuibrelTest, QuitPromptSavesOnOkAndNotOnNo) {
    for (bool ok : {true, false}) {
        // Written anew in each round, since the round with "ok" changes the file.
        write_help(dir + "/quibrel.hlp", kGuide);
        start({});
        ASSERT_NE(main_window("quibrel.hlp"), 0u);
        ASSERT_TRUE(shows("titleLabel", "Welcome"));
        // Edit the shown text, then quit.
        Window text = widget("textFile");
        input->move_to(text, 100, 100);
        input->chord("ctrl+e");
        input->type(" edited");
        input->sync();
        click("QUIT");
        Window quit = popup("QUIT");
        ASSERT_NE(quit, 0u);
        click_in(quit, ok ? "ok" : "cancel");
        // Once the program has ended its output and the file are final, so the checks below need
        // no polling.
        EXPECT_EQ(app->wait(5000), 0) << ok;
        EXPECT_EQ(app->err(), "End Quibrel.\n") << ok;
        Topics want = kGuide;
        // On "ok" the first topic reads "first text edited"; on "cancel" the file must still equal
        // the one written at the start of the round.
        if (ok) want[0][2] += " edited";
        write_help(dir + "/want.hlp", want);
        EXPECT_EQ(file("quibrel.hlp"), file("want.hlp")) << ok;
        EXPECT_EQ(xh::get_property(dpy, root, "Quibrel Status").type, static_cast<Atom>(None));
        ASSERT_TRUE(xh::eventually(5000, [&] { return xh::find_window(dpy, "Quibrel", 0) == 0; }));
    }
}

}  // namespace
}  // namespace quibrel
