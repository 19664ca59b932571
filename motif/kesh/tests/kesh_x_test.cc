// kesh as a user meets it, on a private server: its start-up texts, the
// main list, editing, the typed commands, saving and the clipboard.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "kesh_driver.h"
#include "xmotif.h"
#include "xvfb_suite.h"
#include "xwin.h"

namespace {

using keshx::Kesh;
using keshx::kFixture;

// Runs the real kesh program against an X server and checks what a user would see. A test starts
// kesh with a resource text, waits for its main window, then opens an Input on the same display
// for clicks, menus and typed commands. Results are read back from the list, the dialogs, the
// program's output or the files in its work directory. The order start, main window, input
// matters, because kesh is a separate process and its widgets do not exist until it has built
// them. Two tests bring up a second server of depth 8 for the colour form.
class KeshX : public xh::XvfbSuite {
  protected:
    // Xlib's default error handler ends the process on a request for a destroyed window, and kesh
    // closes dialogs while the tests still look at them.
    void SetUp() override { xh::tolerate_vanished_windows(); }
};

TEST_F(KeshX, StartUpTexts) {
    {
        Kesh k(xvfb);
        // Motif puts the UID file's name where %U stands, so this path leads to no file and the
        // interface description cannot be opened.
        ASSERT_TRUE(k.start({"in.res"}, kFixture, {"UIDPATH=/nonexistent/%U"}));
        // The exit status is 0 even though start-up failed, so the printed text is the only sign
        // of the failure.
        EXPECT_EQ(k.app.wait(), 0);
        EXPECT_EQ(k.app.out(),
                  "KESH: cannot open UID hierarchy.\n     Check UIDPATH environment variable\n"
                  "     Goodbye.");
    }
    {
        Kesh k(xvfb);
        // An empty display, where other tests pass "-", leaves kesh with none to open.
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
        // With neither a file argument nor a home directory nothing is loaded, yet kesh stays up
        // with an empty list.
        EXPECT_EQ(k.items(in), "");
    }
}

// The list as "A" shows it: no translations, continuations cut short.
const char kShown[] =
    "*background: red\n*bar.visualBell: Yes\n*one.scrollBar: 1\n*width: 40\n*last: value ...\n";

TEST_F(KeshX, HomeFileIsReadWithoutAnArgument) {
    Kesh k(xvfb);
    // No file is named here, so the list can match the fixture only if kesh found the text through
    // the home directory.
    ASSERT_TRUE(k.start({}, kFixture, {}, "-", true));
    ASSERT_TRUE(k.main_window());
    xh::Input in(xvfb->display());
    EXPECT_TRUE(k.shows(in, kShown));
}

// What saving the fixture writes: the empty line becomes "!", trailing
// blanks go.
std::string saved(std::string text) {
    // Both patterns must occur in the text: find would otherwise give npos and replace would
    // throw. Only the first match is changed.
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
    // The result is dropped on purpose: the comparison below decides, and prints both texts when
    // they differ.
    k.wait_file("Mixed.Res", saved(kFixture));
    EXPECT_EQ(k.file("Mixed.Res"), saved(kFixture));
}

TEST_F(KeshX, BooleanFlipsInPlaceAndOneStaysOne) {
    Kesh k(xvfb);
    ASSERT_TRUE(k.start());
    ASSERT_TRUE(k.main_window());
    xh::Input in(xvfb->display());
    // Rows count from 0 in the list as shown. With 2 as the last argument the Boolean is changed
    // at once, with no dialog to answer.
    ASSERT_TRUE(k.select(in, 1, 2));  // *bar.visualBell: Yes
    std::string shown = kShown;
    shown.replace(shown.find("Yes"), 3, "No");
    EXPECT_TRUE(k.shows(in, shown));
    ASSERT_TRUE(k.select(in, 2, 2));  // *one.scrollBar: 1
    // "1" has no partner word, so the line must stay as it was. An unchanged list would also match
    // before kesh has reacted, so the saved file below is the firmer check.
    EXPECT_TRUE(k.shows(in, shown));
    ASSERT_TRUE(k.command(in, "SAVE AS out.res"));
    // The saved text also holds the translations and continuation lines that the list hides or
    // shortens.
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
    // From here the expected order swaps with each command, so a sort that did nothing would fail.
    // By resource name, scrollBar comes before visualBell although *bar comes before *one.
    ASSERT_TRUE(k.command(in, "SORT RES A"));
    EXPECT_TRUE(k.shows(in, "*one.scrollBar: 1\n*bar.visualBell: Yes\n"));
    ASSERT_TRUE(k.command(in, "SO RES"));  // by name, descending
    EXPECT_TRUE(k.shows(in, "*bar.visualBell: Yes\n*one.scrollBar: 1\n"));
    ASSERT_TRUE(k.command(in, "SORT BY VAL A"));
    EXPECT_TRUE(k.shows(in, "*one.scrollBar: 1\n*bar.visualBell: Yes\n"));
    // SPEC compares the whole specification, so *bar comes before *one, the reverse of the
    // ascending order by name.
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
    // 17 is the length of "*background: red" with its newline.
    shown.erase(0, 17);
    EXPECT_TRUE(k.shows(in, shown));
    ASSERT_TRUE(k.menu(in, "edit_cascade", "edit_paste"));
    ASSERT_TRUE(k.command(in, "SAVE AS out.res"));
    std::string want = saved(kFixture);
    want.erase(want.find("*background: red\n"), 17);
    // The pasted line is a new one at the end of the file; it does not return to the place it was
    // cut from.
    want += "*background: red\n";
    EXPECT_TRUE(k.wait_file("out.res", want)) << k.file("out.res");
}

TEST_F(KeshX, MergeOnSaveLoadsTheServer) {
    Kesh k(xvfb);
    // Giving arguments replaces the default ones, so in.res has to be named again beside the -xrm
    // option.
    ASSERT_TRUE(k.start({"-xrm", "*mergeOnSave: true", "in.res"}, "*kesh.merged: 42\n"));
    ASSERT_TRUE(k.main_window());
    xh::Input in(xvfb->display());
    ASSERT_TRUE(k.command(in, "SAVE"));
    // The merge reaches the server some time after the command is typed, so the query is repeated
    // for up to ten seconds. xrdb prints a tab after the colon where the file had a blank.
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
    // The directory "missing" does not exist, so the save has to fail. The flipped Boolean is then
    // still unsaved, which is why EXIT asks first.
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
        // Both dialogs are expected: the error that tells of the missing colour cells, and the
        // text editor opened instead.
        EXPECT_TRUE(k.dialog("kesh error"));
        EXPECT_TRUE(k.dialog("Edit"));
    }
    xh::Xvfb x8;
    ASSERT_TRUE(x8.start({}, "1024x768x8"));
    // Declared after its server, so it is destroyed before it, while the display still exists.
    Kesh k(&x8);
    ASSERT_TRUE(k.start({"in.res"}, "*fgColor: red\n*bgColor: #000000000000\n"));
    ASSERT_TRUE(k.main_window());
    xh::Input in(x8.display());
    // The rows build on each other, since the list keeps what earlier rows wrote. 10 * 655 = 6550,
    // which is 1996 in hex. Red stays ffff in row 0 because its slider is not touched; rebuilt
    // from slider 100 it would be ffdc. The cancelled row must leave the list as it was.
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
        // Near the right end the click lands in the trough beyond the slider, which stands at 0
        // for the scales used here, so it pages once.
        in.click_at(sc, g.width - 4, g.height / 2);
        in.sync();
        Window b = k.widget(std::string("color_form.") + c.button);
        ASSERT_TRUE(b);
        k.click(in, b);
        EXPECT_TRUE(k.shows(in, c.shown)) << c.button;
        // The old form must be gone before the next round, or the lookups there could find its
        // widgets and buttons.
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
    // The temporary stream closes at the end of the statement, so the names are on disk before the
    // colour form is opened. kesh is already running by then, so it has to read them later than
    // start-up.
    std::ofstream(k.app.work() + "/rgb.txt") << "255   0   0\t\tred\n  0   0 128\t\tnavy blue\n";
    xh::Input in(x8.display());
    ASSERT_TRUE(k.select(in, 0, 2));
    ASSERT_TRUE(k.dialog("Colour"));
    Window list = k.widget("color_sb.ItemsListSW.ItemsList");
    ASSERT_TRUE(list);
    // Aims at the middle of the second row, taking rows of 16 pixels: y = 8 + 16 = 24, the row of
    // navy blue.
    in.click_at(list, 20, 8 + 16 * 1);
    in.sync();
    Window ok = k.widget("color_form.color_ok");
    ASSERT_TRUE(ok);
    k.click(in, ok);
    EXPECT_TRUE(k.shows(in, "*fgColor: navy blue\n"));
}

}  // namespace

namespace {

// A print command that ends without reading what it is given: kesh goes
// on (it had died of SIGPIPE once the pipe filled) and still saves.
TEST_F(KeshX, PrintCommandThatReadsNothingLeavesKeshRunning) {
    // mkdtemp writes the chosen name over the X's, so it needs an array and not a string literal.
    char dir[] = "/tmp/kesh-lp.XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    std::string bin = dir;
    {
        // The block closes the stream, so the script is complete before kesh can run it.
        std::ofstream lp(bin + "/lp");
        lp << "#!/bin/sh\nexit 0\n";
    }
    chmod((bin + "/lp").c_str(), 0755);
    std::string text;
    // The 2500 lines come to 86390 bytes.
    for (int i = 0; i < 2500; ++i) text += "*line" + std::to_string(i) + ".resourceName: some value\n";
    ASSERT_GT(text.size(), 65536u);   // more than a pipe holds, less than one variable of the environment
    Kesh k(xvfb);
    // The test's directory comes first in PATH, so its lp is found before the system's.
    ASSERT_TRUE(k.start({"in.res"}, text, {"PATH=" + bin + ":/usr/bin:/bin"}));
    ASSERT_TRUE(k.main_window());
    xh::Input in(xvfb->display());
    ASSERT_TRUE(k.menu(in, "edit_cascade", "edit_print_list"));
    ASSERT_TRUE(k.command(in, "SAVE AS after.res"));
    // The text has no empty lines or trailing blanks, so it is saved exactly as given, without the
    // changes saved() makes.
    EXPECT_TRUE(k.wait_file("after.res", text));
    EXPECT_TRUE(k.app.running());
    xh::run({"rm", "-rf", bin});
}

}  // namespace
