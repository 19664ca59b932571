// The editres client against a running Athena program, and texts read from
// window pixels.
#include <gtest/gtest.h>
// X after gtest: its macros (None, Bool) would break gtest's templates.
#include <X11/Xutil.h>

#include "editres.h"
#include "launch.h"
#include "textread.h"
#include "xinput.h"
#include "xvfb_suite.h"
#include "xwin.h"

namespace xh {
namespace {

// The cases share one server: each waits until the sample of the case
// before it has gone, so that finding its window cannot pick a dying one.
class EditresTest : public XvfbSuite {
  protected:
    void SetUp() override {
        ASSERT_TRUE(eventually(5000, [] { return find_window(xvfb->dpy(), "XawSample", 0) == 0; }));
    }
};

// The font is pinned because the text cases match window pixels against a CellFont of the same
// name; in another font the label would not read back.
AppOptions sample(const std::string& display) {
    AppOptions o;
    o.argv = {XAW_SAMPLE, "-xrm", "*font: 6x13"};
    o.display = display;
    return o;
}

TEST_F(EditresTest, TreeNamesEveryWidgetWithItsClassAndWindow) {
    App app;
    ASSERT_TRUE(app.start(sample(xvfb->display())));
    Display* dpy = xvfb->dpy();
    Window shell = find_window(dpy, "XawSample");
    ASSERT_NE(shell, 0u);
    Editres er(xvfb->display());
    std::vector<EditresWidget> tree = er.tree(shell);
    ASSERT_FALSE(tree.empty()) << er.error();
    struct Want {
        const char *path, *cls;
        int depth;
    } want[] = {{"xaw_sample", "XawSample", 0},
                {"xaw_sample.shellext", "VendorShellExt", 1},
                {"xaw_sample.box", "Box", 1},
                {"xaw_sample.box.label", "Label", 2},
                {"xaw_sample.box.button", "Command", 2}};
    ASSERT_EQ(tree.size(), 5u);
    // The order is part of the check: a parent comes before its children, and each wanted depth
    // equals the number of dots in the path.
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(tree[i].path, want[i].path) << i;
        EXPECT_EQ(tree[i].cls, want[i].cls) << i;
        EXPECT_EQ(tree[i].depth(), want[i].depth) << i;
    }
    EXPECT_EQ(tree[0].window, shell);
    EXPECT_EQ(tree[1].window, 2u) << "an object without a window";
    // Each window is the program's own, below the shell.
    std::vector<WindowNode> below = descendants(dpy, shell);
    // Starts at 2 because entry 0 is the shell itself and entry 1 has no window, so neither can be
    // among the shell's descendants.
    for (size_t i = 2; i < 5; ++i) {
        bool found = false;
        for (const WindowNode& n : below) found |= n.id == tree[i].window;
        EXPECT_TRUE(found) << tree[i].path;
    }
    EXPECT_EQ(find_widget(tree, "label")->cls, "Label");
    EXPECT_EQ(find_widget(tree, "box.button")->cls, "Command");
    // "xaw_sample.box.button" ends in these very letters, but a match must begin at a whole widget
    // name, so this finds nothing.
    EXPECT_FALSE(find_widget(tree, "ox.button"));
    EXPECT_FALSE(find_widget(tree, "nothing"));
}

TEST_F(EditresTest, LabelsReadFromPixelsAndButtonsClickByName) {
    App app;
    ASSERT_TRUE(app.start(sample(xvfb->display())));
    Display* dpy = xvfb->dpy();
    Window shell = find_window(dpy, "XawSample");
    ASSERT_NE(shell, 0u);
    Input input(xvfb->display());
    Editres er(xvfb->display());
    std::vector<EditresWidget> tree = er.tree(shell);
    std::optional<EditresWidget> label = find_widget(tree, "label");
    std::optional<EditresWidget> button = find_widget(tree, "button");
    // Both optionals are dereferenced from here on, so the case has to stop if either is missing.
    ASSERT_TRUE(label && button) << er.error();
    CellFont font(dpy, "6x13");
    ASSERT_TRUE(font.ok());
    // The windows can exist before the program has drawn in them, so the pixels are polled until
    // the text shows.
    ASSERT_TRUE(eventually(5000, [&] { return window_text(dpy, label->window, font) == "hello world"; }))
        << window_text(dpy, label->window, font);
    EXPECT_EQ(window_text(dpy, button->window, font), "Press me");
    Geometry g = root_geometry(dpy, button->window);
    // The click point is relative to the button's window, so half its width and height is its
    // middle.
    input.click_at(button->window, g.width / 2, g.height / 2);
    EXPECT_TRUE(eventually(5000, [&] { return window_text(dpy, label->window, font) == "pressed 1"; }))
        << window_text(dpy, label->window, font);
    // The program writes to a file of its own, so this is polled too. Comparing the whole output
    // also shows that one click made exactly one press.
    EXPECT_TRUE(eventually(5000, [&] { return app.out() == "pressed 1\n"; }));
}

TEST_F(EditresTest, NoAnswerFromAWindowWithoutAProgram) {
    Display* dpy = xvfb->dpy();
    Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
    // Editres is given the display's name and not this connection, so the server must have created
    // the window before its id is used there.
    XSync(dpy, False);
    Editres er(xvfb->display());
    // The timeout is the expected outcome here, so a short limit keeps the case quick.
    EXPECT_TRUE(er.tree(w, 300).empty());
    EXPECT_EQ(er.error(), "no editres answer in time");
}

TEST(EditresParse, EveryCutOfAReplyIsRefused) {
    // Two widgets: "top" (TopLevelShell, window 0x10) and its child "kid".
    std::vector<uint8_t> r = {0, 2,
                              0, 1, 0, 0, 0, 7, 0, 3, 't', 'o', 'p', 0, 13, 'T', 'o', 'p', 'L',
                              'e', 'v', 'e', 'l', 'S', 'h', 'e', 'l', 'l', 0, 0, 0, 0x10,
                              0, 2, 0, 0, 0, 7, 0, 0, 0, 9, 0, 3, 'k', 'i', 'd', 0, 1, 'K',
                              0, 0, 0, 2,
                              0, 2, 'X', 't'};
    std::vector<EditresWidget> tree;
    ASSERT_TRUE(parse_widget_tree(r, &tree));
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[1].path, "top.kid");
    EXPECT_EQ(tree[1].window, 2u);
    EXPECT_EQ(tree[0].window, 0x10u);
    // The final 0, 2, 'X', 't' follow the two widgets and are not needed to list them. The cuts
    // run from an empty reply to one five bytes short, so even the longest has lost a byte of the
    // last widget.
    for (size_t n = 0; n < r.size() - 4; ++n) {
        std::vector<uint8_t> cut(r.begin(), r.begin() + n);
        EXPECT_FALSE(parse_widget_tree(cut, &tree)) << n;
    }
}

// Text drawn by ourselves in known colours and places reads back.
TEST_F(EditresTest, TextReadsBackInAnyColoursAndPlace) {
    Display* dpy = xvfb->dpy();
    // Blue paper and yellow ink: the reader is told neither colour and takes the commonest one as
    // the background.
    Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 300, 100, 0, 0, 0x0000ff);
    XMapWindow(dpy, w);
    ASSERT_TRUE(wait_mapped(dpy, w));
    XFontStruct* f = XLoadQueryFont(dpy, "6x13");
    ASSERT_NE(f, nullptr);
    GC gc = XCreateGC(dpy, w, 0, nullptr);
    XSetFont(dpy, gc, f->fid);
    XSetForeground(dpy, gc, 0xffff00);
    const char* lines[] = {"Hello, World 123", "g_y|Q ~ (x)", "  spaced  out"};
    // Each line starts one pixel further right than the last (7, 8, 9) and its baseline is 14 rows
    // lower (20, 34, 48), so the reader has to find the cell grid anew for each.
    for (int i = 0; i < 3; ++i)
        XDrawString(dpy, w, gc, 7 + i, 20 + i * 14, lines[i], static_cast<int>(strlen(lines[i])));
    XSync(dpy, False);
    CellFont font(dpy, "6x13");
    std::vector<std::string> got = read_text_lines(grab(dpy, w), font);
    // The third line loses its two leading blanks, since a line is read from its first ink; the
    // two inside it survive as empty cells.
    EXPECT_EQ(got, (std::vector<std::string>{"Hello, World 123", "g_y|Q ~ (x)", "spaced  out"}));
    // Rows 0 to 23 take in the first line, with its baseline at 20, and stop short of the ink of
    // the second, with its baseline at 34.
    EXPECT_EQ(read_text(grab(dpy, w), font, 0, 0, 300, 24), "Hello, World 123");
    EXPECT_FALSE(CellFont(dpy, "-*-helvetica-medium-r-*-*-12-*-*-*-*-*-*-*").ok())
        << "a proportional font is refused";
    XFreeGC(dpy, gc);
    XFreeFont(dpy, f);
}

}  // namespace
}  // namespace xh
