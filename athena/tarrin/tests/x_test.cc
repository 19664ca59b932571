// tarrin on its own display with a fixture spool: icon labels and bells as
// the spool grows, stays and empties, the spool's times left alone, the
// message view's buttons, a user command, show and hide, the default spool
// path, the usage and the username exit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "editres.h"
#include "launch.h"
#include "xinput.h"
#include "xmotif.h"
#include "xvfb_suite.h"
#include "xwin.h"

namespace {

// The blank line at the end separates messages, so results can be joined or appended and each
// "From " line still starts a new one.
std::string message(const std::string& who, const std::string& subject) {
    return "From " + who + " Thu Mar  5 09:00:00 2026\nFrom: " + who + "@example.org\nSubject: " +
           subject + "\n\nHello from " + who + ".\n\n";
}

// Without append the old contents go first, which is how the tests shrink or empty the spool. The
// stream closes on return, so the text is in the file before the next step.
void write_file(const std::string& path, const std::string& text, bool append = false) {
    std::ofstream f(path, append ? std::ios::app : std::ios::trunc);
    f << text;
}

// The spool's access time set far back, as mail not yet read leaves it.
void age_access_time(const std::string& path) {
    // UTIME_OMIT leaves the modification time alone, so the access time, 1,000,000 seconds after
    // the epoch, ends up older than it.
    struct timespec t[2] = {{1000000, 0}, {0, UTIME_OMIT}};
    utimensat(AT_FDCWD, path.c_str(), t, 0);
}

// SetUp gives each test a new directory and only names the spool inside it; a test writes the file
// itself, before it starts the program.
class TarrinX : public xh::XvfbSuite {
  protected:
    Display* dpy() { return xvfb->dpy(); }
    void SetUp() override {
        char tmpl[] = "/tmp/tarrin-x.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        spool_ = dir_ + "/spool";
    }
    void TearDown() override { xh::run({"rm", "-rf", dir_}); }
    xh::AppOptions options(std::vector<std::string> args) {
        xh::AppOptions o;
        o.argv = {"tarrin"};
        o.argv.insert(o.argv.end(), args.begin(), args.end());
        o.display = xvfb->display();
        return o;
    }
    std::vector<std::string> labels() {
        return {"-xrm", "*emptyIconLabel: empty", "-xrm", "*fullIconLabel: %d mail", "-xrm",
                "*newIconLabel: %d new"};
    }
    // Polls for up to ms milliseconds. A timeout is recorded as a failure with the last name seen,
    // and the result lets a caller stop the test.
    bool icon_becomes(Window w, const std::string& want, int ms = 8000) {
        std::string got;
        bool ok = xh::eventually(ms, [&] { return (got = xh::wm_icon_name(dpy(), w)) == want; });
        if (!ok) ADD_FAILURE() << "icon name " << got << ", wanted " << want;
        return ok;
    }
    // Clicks the named widget of the program whose shell is `shell`.
    void click(xh::Input& in, Window shell, const char* name) {
        // A failed ASSERT_TRUE here leaves this helper but not the test that called it.
        xh::Editres er(xvfb->display());
        auto w = xh::find_widget(er.tree(shell), name);
        ASSERT_TRUE(w.has_value()) << name << ": " << er.error();
        in.click_at(w->window, 5, 5);
        in.sync();
    }
    std::string dir_, spool_;
};

TEST_F(TarrinX, UsageAndAMissingUsername) {
    xh::App app;
    ASSERT_TRUE(app.start(options({"-list", "stray"})));
    EXPECT_EQ(app.wait(), 1);
    std::string err = app.err();
    // The first line carries the program's name, so only its "Usage: " is compared, below, and the
    // rest from the first newline on. If there were no newline, find() gives npos, npos + 1 is 0,
    // and the whole text is compared.
    EXPECT_EQ(err.substr(err.find('\n') + 1), "    [ -mailbox <filename> ] [ -update <seconds> ]\n"
                                              "    [ -highlight ] [ -nohighlight ] [ -color ]\n"
                                              "    [ -list ] [ -biff ] [ -message ]\n");
    EXPECT_EQ(err.substr(0, 7), "Usage: ");

    xh::App nobody;
    xh::AppOptions o = options({});
    // setpriv runs the program under a uid expected to have no password entry; switching ids needs
    // privileges. The full path is argv[0] and so comes back in the message.
    o.argv = {"/usr/bin/setpriv", "--reuid=54321", "--regid=54321", "--clear-groups",
              SUITE_BIN_DIR "/tarrin"};
    ASSERT_TRUE(nobody.start(o));
    EXPECT_EQ(nobody.wait(), 2);
    EXPECT_EQ(nobody.err(), SUITE_BIN_DIR "/tarrin: Can not find username\n");
}

TEST_F(TarrinX, IconLabelsBellsAndColoursFollowTheSpool) {
    write_file(spool_, message("alice", "one"));
    // With an access time older than the modification time, an ordinary read would move it even on
    // a relatime mount, so the later comparison can catch one.
    age_access_time(spool_);
    struct stat before;
    ASSERT_EQ(stat(spool_.c_str(), &before), 0);
    // Counting starts before the program does, so the first bell cannot be missed.
    xh::BellCounter bells(xvfb->display());
    xh::App app;
    std::vector<std::string> args = {"-mailbox", spool_, "-update", "1"};
    for (const std::string& a : labels()) args.push_back(a);
    ASSERT_TRUE(app.start(options(args)));
    Window list = xh::find_window(dpy(), "TRlist");
    ASSERT_NE(list, 0u) << app.err();
    EXPECT_EQ(xh::find_window(dpy(), "TRbiff", 300), 0u) << "only the list without options";
    ASSERT_TRUE(icon_becomes(list, "1 new"));
    EXPECT_TRUE(bells.wait_for(1));
    // Two seconds is past a 1 second rescan but short of a 3 second one: had the interval stayed
    // 1, the label would already read "1 mail".
    usleep(2000 * 1000);
    EXPECT_EQ(xh::wm_icon_name(dpy(), list), "1 new") << "an update of 1 is raised to 3 seconds";
    // More than half of the pixels black means the reverse colours; doubling the count avoids
    // rounding half of an odd area.
    auto black = [&] {
        xh::Image img = xh::grab(dpy(), list);
        return xh::count_pixels(img, 0x000000) * 2 > img.width * img.height;
    };
    EXPECT_TRUE(xh::eventually(2000, black)) << "new mail in reverse colours";

    // Raised from 1 to 3 seconds: the next quiet rescan restores the colours.
    ASSERT_TRUE(icon_becomes(list, "1 mail", 5000));
    EXPECT_TRUE(xh::eventually(2000, [&] { return !black(); }));
    EXPECT_EQ(bells.count(), 1);
    struct stat after;
    ASSERT_EQ(stat(spool_.c_str(), &after), 0);
    EXPECT_EQ(after.st_atime, before.st_atime) << "reading does not count as reading the mail";
    EXPECT_EQ(after.st_mtime, before.st_mtime);

    // The spool grew by one message and the label says 2: the number is that of all messages, not
    // of those just added.
    write_file(spool_, message("bob", "two"), true);
    ASSERT_TRUE(icon_becomes(list, "2 new", 5000));
    EXPECT_TRUE(bells.wait_for(2));

    write_file(spool_, message("carol", "three"));  // shrank: the list is rebuilt
    ASSERT_TRUE(icon_becomes(list, "1 mail", 5000));
    EXPECT_EQ(bells.count(), 2) << "no bell when the spool shrank";

    write_file(spool_, "");
    ASSERT_TRUE(icon_becomes(list, "empty", 5000));
    EXPECT_NE(app.out().find("Icon label: empty\n"), std::string::npos) << app.out();
}

TEST_F(TarrinX, MessageViewButtons) {
    write_file(spool_, message("alice", "one") + message("bob", "two") + message("carol", "3"));
    // The counts below are running totals: 1 for the new mail, 2 for next at the end, 3 for prev
    // at the start.
    xh::BellCounter bells(xvfb->display());
    xh::App app;
    ASSERT_TRUE(app.start(options({"-mailbox", spool_, "-message", "-list"})));
    Window view = xh::find_window(dpy(), "TRmessage");
    ASSERT_NE(view, 0u) << app.err();
    // Returns the last title seen, matched or not, so that a failing EXPECT_EQ prints what the
    // window really showed.
    auto title = [&](const std::string& want) {
        std::string got;
        xh::eventually(5000, [&] { return (got = xh::wm_name(dpy(), view)) == want; });
        return got;
    };
    EXPECT_EQ(title("Message 3 (of 3)"), "Message 3 (of 3)") << "the last message at start";
    ASSERT_TRUE(bells.wait_for(1)) << "new mail";
    xh::Input in(xvfb->display());
    click(in, view, "next");
    EXPECT_TRUE(bells.wait_for(2)) << "no message after the last";
    click(in, view, "prev");
    EXPECT_EQ(title("Message 2 (of 3)"), "Message 2 (of 3)");
    click(in, view, "prev");
    EXPECT_EQ(title("Message 1 (of 3)"), "Message 1 (of 3)");
    click(in, view, "prev");
    EXPECT_TRUE(bells.wait_for(3)) << "none before the first";
    click(in, view, "next");
    EXPECT_EQ(title("Message 2 (of 3)"), "Message 2 (of 3)");
    click(in, view, "dismiss");
    EXPECT_TRUE(xh::eventually(3000, [&] { return !xh::root_geometry(dpy(), view).viewable; }));

    // Choosing an entry of the list maps the view again with that message.
    Window list = xh::find_window(dpy(), "TRlist");
    xh::Editres er(xvfb->display());
    auto entries = xh::find_widget(er.tree(list), "mailList");
    ASSERT_TRUE(entries.has_value()) << er.error();
    // y = 5 falls on the first entry, which is message 1; the view had last shown message 2, so
    // the title proves the choice.
    in.click_at(entries->window, 10, 5);
    EXPECT_TRUE(xh::eventually(3000, [&] { return xh::root_geometry(dpy(), view).viewable; }));
    EXPECT_EQ(title("Message 1 (of 3)"), "Message 1 (of 3)");
}

TEST_F(TarrinX, AUserCommandAppendsThenTheSpoolIsRescanned) {
    write_file(spool_, message("alice", "one"));
    // The extra message waits outside the spool until the button's command copies it in; ">>" in
    // that command needs a shell to run it.
    write_file(dir_ + "/more", message("dave", "appended"));
    xh::App app;
    std::vector<std::string> args = {"-mailbox", spool_, "-message", "-list", "-xrm",
                                     "*userCommand: cat " + dir_ + "/more >> " + spool_};
    for (const std::string& a : labels()) args.push_back(a);
    ASSERT_TRUE(app.start(options(args)));
    Window view = xh::find_window(dpy(), "TRmessage");
    Window list = xh::find_window(dpy(), "TRlist");
    ASSERT_NE(view, 0u) << app.err();
    // The first scan has to be over before the click. Otherwise a "2 new" could come from a first
    // scan that found both messages.
    ASSERT_TRUE(icon_becomes(list, "1 new"));
    xh::Input in(xvfb->display());
    click(in, view, "userButton");
    EXPECT_TRUE(icon_becomes(list, "2 new", 3000)) << "rescanned at once, not after 30 s";
}

TEST_F(TarrinX, ShowHideAndQuitThroughKeyBindings) {
    xh::tolerate_vanished_windows();  // hide destroys the picture's windows
    write_file(spool_, message("alice", "one"));
    xh::App app;
    // "\\n" reaches the resource parser as backslash and n, which it turns into the newline that
    // separates translations. #override keeps the list's other bindings.
    ASSERT_TRUE(app.start(options(
        {"-mailbox", spool_, "-xrm", "trbiff.geometry: +300+300", "-xrm",
         "*mailList.translations: #override <Key>b: show(biff)\\n<Key>h: hide(biff)\\n"
         "<Key>u: userCommand2()\\n<Key>q: quit()"})));
    Window list = xh::find_window(dpy(), "TRlist");
    ASSERT_NE(list, 0u) << app.err();
    xh::Input in(xvfb->display());
    in.move_to(list, 5, 5);
    in.chord("b");
    Window biff = xh::find_window(dpy(), "TRbiff", 5000);
    ASSERT_NE(biff, 0u);
    xh::Geometry g = xh::root_geometry(dpy(), biff);
    EXPECT_EQ(g.width, 100);
    // The full picture in reverse colours: white ink on black, centred.
    xh::Image img = xh::grab(dpy(), biff);
    // A 48 by 48 picture centred in 100 by 100 starts at (100 - 48) / 2 = 26. The surround alone
    // is 10000 - 2304 = 7696 pixels, so more black than that means black inside the picture too.
    EXPECT_GT(xh::count_pixels(img, 0x000000), 100 * 100 - 48 * 48);
    EXPECT_GT(xh::count_pixels(img, 0xFFFFFF, 26, 26, 48, 48), 100);
    EXPECT_EQ(xh::count_pixels(img, 0xFFFFFF, 0, 0, 100, 25), 0);
    in.move_to(list, 5, 5);
    in.chord("h");
    EXPECT_TRUE(xh::eventually(3000, [&] { return xh::find_window(dpy(), "TRbiff", 0) == 0; }));
    in.chord("u");
    EXPECT_TRUE(xh::eventually(3000, [&] {
        return app.err().find("User command 1 undefined\n") != std::string::npos;
    }));
    in.chord("q");
    EXPECT_EQ(app.wait(), 0);
}

// A 48 by 48 bitmap file with every bit set.
std::string solid_xbm() {
    std::string s = "#define solid_width 48\n#define solid_height 48\n"
                    "static unsigned char solid_bits[] = {\n";
    // 48 pixels take 6 bytes a row, so 48 rows need 288 values; the first has no comma before it.
    for (int i = 0; i < 48 * 6; ++i) s += i ? ", 0xff" : "0xff";
    return s + "};\n";
}

TEST_F(TarrinX, PicturesFromBitmapFilesInTheHighlightColours) {
    write_file(spool_, message("alice", "one"));
    write_file(dir_ + "/solid.xbm", solid_xbm());
    xh::App app;
    ASSERT_TRUE(app.start(options({"-mailbox", spool_, "-biff", "-update", "3", "-xrm",
                                   "trbiff.highlightForeground: red", "-xrm",
                                   "trbiff.highlightBackground: blue", "-xrm",
                                   "*fullBitmap: " + dir_ + "/solid.xbm", "-xrm",
                                   "*emptyBitmap: " + dir_ + "/missing.xbm"})));
    Window biff = xh::find_window(dpy(), "TRbiff");
    ASSERT_NE(biff, 0u) << app.err();
    EXPECT_EQ(xh::find_window(dpy(), "TRlist", 300), 0u) << "-biff alone opens no list";
    // The new-mail picture is the full one: the file's square in red on blue.
    int red = 0, blue = 0;
    // The result is not checked here; the two EXPECT_EQ lines below report the last counts
    // instead, 2304 red and 7696 blue when right.
    xh::eventually(5000, [&] {
        xh::Image img = xh::grab(dpy(), biff);
        red = xh::count_pixels(img, 0xFF0000, 26, 26, 48, 48);
        blue = xh::count_pixels(img, 0x0000FF);
        return red == 48 * 48 && blue == 100 * 100 - 48 * 48;
    });
    EXPECT_EQ(red, 48 * 48);
    EXPECT_EQ(blue, 100 * 100 - 48 * 48);
    // Emptied: the unreadable file falls back to the built-in empty
    // picture, black on white.
    write_file(spool_, "");
    // Under 2304 black pixels rules out the solid square, over 100 rules out a blank window, and a
    // sum of 10000 leaves no room for red or blue. Six seconds span two of the 3 second rescans.
    EXPECT_TRUE(xh::eventually(6000, [&] {
        xh::Image img = xh::grab(dpy(), biff);
        int black = xh::count_pixels(img, 0x000000), white = xh::count_pixels(img, 0xFFFFFF);
        return black > 100 && black < 48 * 48 && black + white == 100 * 100;
    }));
}

TEST_F(TarrinX, TheDefaultSpoolIsTheUsersFileInVarMail) {
    write_file(spool_, message("alice", "one") + message("bob", "two"));
    std::string mounts = dir_ + "/mounts";
    std::string login = getpwuid(getuid())->pw_name;
    // The line pairs the fixture spool with /var/mail and the login name, and no -mailbox is
    // given, so the two messages can be found only through the default path.
    write_file(mounts, spool_ + " /var/mail/" + login + "\n");
    xh::App app;
    std::vector<std::string> args = labels();
    xh::AppOptions o = options(args);
    o.mounts_file = mounts;
    ASSERT_TRUE(app.start(o));
    Window list = xh::find_window(dpy(), "TRlist");
    ASSERT_NE(list, 0u) << app.err();
    EXPECT_TRUE(icon_becomes(list, "2 new"));
}

}  // namespace
