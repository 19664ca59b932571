// quibrel as a user runs it, under a private X server: widgets found by
// name through editres, texts read from their pixels, input from XTest.
#include <gtest/gtest.h>
// X after gtest: its macros (None, Bool) would break gtest's templates.
#include <X11/Xatom.h>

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

void write_help(const std::string& path, const Topics& topics) {
    HelpTable t;
    t.count = static_cast<int>(topics.size());
    for (size_t i = 0; i < topics.size(); ++i) {
        t.topics[i].id = topics[i][0];
        t.topics[i].title = topics[i][1];
        t.topics[i].text = topics[i][2];
    }
    std::ofstream(path, std::ios::binary) << format_help(t);
}

const Topics kGuide = {{"000000%000000", "Welcome", "first text"},
                       {"030526%140709", "Second topic", "More text."},
                       {"111111%111111", "Third", "third"}};

class QuibrelTest : public xh::XvfbSuite {
  protected:
    void SetUp() override {
        dpy = xvfb->dpy();
        root = DefaultRootWindow(dpy);
        xh::delete_property(dpy, root, "Quibrel Status");
        xh::delete_property(dpy, root, "Quibrel File");
        // The case before may have left a dying browser's windows about.
        ASSERT_TRUE(xh::eventually(5000, [&] { return xh::find_window(dpy, "Quibrel", 0) == 0; }));
        char tmpl[] = "/tmp/quibrel-e2e.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // Fonts the tests can read back from the pixels.
        std::ofstream(dir + "/resources") << "*font: 6x13\n*textFile*font: 6x13\n"
                                          << "*msgLabel.font: 6x13\n";
        font = std::make_unique<xh::CellFont>(dpy, "6x13");
        input = std::make_unique<xh::Input>(xvfb->display());
    }
    void TearDown() override {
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
        o.env = {"PATH=" + dir + ":/usr/bin:/bin", "XENVIRONMENT=" + dir + "/resources"};
        app = std::make_unique<xh::App>();
        ASSERT_TRUE(app->start(o));
    }
    // The main window, once its title says `name` is loaded.
    Window main_window(const std::string& name) {
        Window w = xh::find_window_named(dpy, ("QUIBREL: " + name).c_str());
        if (w) tree = er().tree(w);
        shell = w;
        return w;
    }
    xh::Editres& er() {
        if (!editres) editres = std::make_unique<xh::Editres>(xvfb->display());
        return *editres;
    }
    Window widget(const std::string& name) {
        std::optional<xh::EditresWidget> w = xh::find_widget(tree, name);
        return w ? w->window : 0;
    }
    std::string text_of(const std::string& name) {
        Window w = widget(name);
        return w ? xh::window_text(dpy, w, *font) : "(no " + name + ")";
    }
    // Waits until the widget shows `text`.
    bool shows(const std::string& name, const std::string& text) {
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
    bool stderr_has(const std::string& text) {
        return xh::eventually(5000, [&] { return app->err().find(text) != std::string::npos; });
    }

    Display* dpy = nullptr;
    Window root = 0, shell = 0;
    std::string dir;
    std::unique_ptr<xh::CellFont> font;
    std::unique_ptr<xh::Input> input;
    std::unique_ptr<xh::Editres> editres;
    std::unique_ptr<xh::App> app;
    std::vector<xh::EditresWidget> tree;
};

TEST_F(QuibrelTest, ReadModeShowsTheNamedFileAtTheId) {
    write_help(dir + "/guide.hlp", kGuide);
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
    click("forwardButton");
    click("forwardButton");
    EXPECT_TRUE(shows("titleLabel", "Third"));
    EXPECT_TRUE(shows("textFile", "third"));
    click("backwardButton");
    EXPECT_TRUE(shows("titleLabel", "Second topic"));
}

TEST_F(QuibrelTest, MissingFileFallsBackToTheDefaultAndUnknownIdsToTopicZero) {
    write_help(dir + "/quibrel.hlp", kGuide);
    start({"nothere", "999999%999999"});
    ASSERT_NE(main_window("quibrel.hlp"), 0u);
    EXPECT_TRUE(stderr_has("Quibrel: Message=Quibrel: Could not open [nothere]\n"));
    EXPECT_TRUE(shows("titleLabel", "Welcome"));
    app.reset();

    ASSERT_TRUE(xh::eventually(5000, [&] { return xh::find_window(dpy, "Quibrel", 0) == 0; }));
    start({"quibrel", "999999%999999"});
    ASSERT_NE(main_window("quibrel"), 0u);
    EXPECT_TRUE(stderr_has("Quibrel: Message=Quibrel: TopicId [999999%999999] not found.\n"
                           "TopicName=[]\nFilename=[quibrel]\n\nConsult Application developer.\n\n"));
    EXPECT_TRUE(shows("titleLabel", "Welcome"));
}

TEST_F(QuibrelTest, FileWithoutTopicsShowsNone) {
    write_help(dir + "/empty.hlp", {});
    start({"empty"});
    ASSERT_NE(main_window("empty"), 0u);
    EXPECT_TRUE(stderr_has("Quibrel: Message=Invalid topic selected\n\n"));
    EXPECT_TRUE(shows("titleLabel", "NONE"));
}

TEST_F(QuibrelTest, RequestsSwitchFileAndTopic) {
    write_help(dir + "/guide.hlp", kGuide);
    write_help(dir + "/other.hlp", {{"000000%000000", "Other file", "other text"},
                                    {"222222%222222", "Other second", "x"}});
    start({"guide"});
    ASSERT_NE(main_window("guide"), 0u);
    ASSERT_TRUE(shows("titleLabel", "Welcome"));
    xh::set_string_property(dpy, root, "Quibrel File", "guide:111111%111111:Third");
    EXPECT_TRUE(shows("titleLabel", "Third"));
    xh::set_string_property(dpy, root, "Quibrel File", "other:222222%222222:");
    EXPECT_NE(xh::find_window_named(dpy, "QUIBREL: other"), 0u);
    EXPECT_TRUE(shows("titleLabel", "Other second"));
}

TEST_F(QuibrelTest, QuitEndsWithStatusZeroAndRemovesTheProperties) {
    write_help(dir + "/guide.hlp", kGuide);
    start({"guide"});
    ASSERT_NE(main_window("guide"), 0u);
    xh::set_string_property(dpy, root, "Quibrel File", "guide:111111%111111:Third");
    ASSERT_TRUE(shows("titleLabel", "Third"));
    click("QUIT");
    EXPECT_EQ(app->wait(5000), 0);
    EXPECT_EQ(app->err(), "End Quibrel.\n");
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

}  // namespace
}  // namespace quibrel
