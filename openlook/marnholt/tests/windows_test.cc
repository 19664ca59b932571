// The windows run inside the test on a server of its own: actions, footer
// messages, flags and the file they leave.
#include <gtest/gtest.h>

#include "windows.h"
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "xharness.h"
#include "xinput.h"
#include "xmotif.h"
#include "xwin.h"

using namespace marnholt;

namespace {

xh::Xvfb* g_server;
Widget g_base;
int g_status = -1;

void record_end(int status) { g_status = status; }

void pump() {
    XtAppContext app = ol_app_context();
    for (int i = 0; i < 5; i++) {
        XSync(XtDisplay(g_base), False);
        while (XtAppPending(app)) XtAppProcessEvent(app, XtIMAll);
    }
}

std::string slurp(const std::string& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class MarnholtWindows : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        g_server = new xh::Xvfb;
        ASSERT_TRUE(g_server->start(xh::font_path_args()));
        static std::string disp = g_server->display();
        static char* argv[] = {const_cast<char*>("marnholt"), const_cast<char*>("-display"),
                               &disp[0], nullptr};
        int argc = 3;
        g_base = OlInitialize("TopLevelShell", "marnholt", &argc, argv);
        ol_set_warnings(false);
        end_program = record_end;
    }
    // The toolkit's connection stays open (its widgets live to the end),
    // but the server must not outlive the test process.
    static void TearDownTestSuite() { g_server->stop(); }
    void SetUp() override {
        char t[] = "/tmp/marnholt-win.XXXXXX";
        dir = mkdtemp(t);
        g_status = -1;
    }
    void TearDown() override { xh::run({"rm", "-rf", dir}); }
    AdminWindow* open(ListKind kind, const std::string& text, bool create = true) {
        path = dir + "/list";
        if (create) std::ofstream(path) << text;
        AdminWindow* w = build_window(g_base, kind, path, dir + "/help");
        pump();
        return w;
    }
    void set(AdminWindow* w, std::vector<std::string> values) {
        for (size_t i = 0; i < values.size(); i++) ol_text_field_set(w->fields[i], values[i]);
    }
    std::string dir, path;
};

TEST_F(MarnholtWindows, DisplaysLoadNormaliseEditAndSave) {
    AdminWindow* w = open(ListKind::Displays, "a b c d # x\np q\n");
    EXPECT_EQ(pfsl_entries(&w->list), std::vector<std::string>{"a              b              c"});
    EXPECT_EQ(ol_text_field_get(w->fields[0]), "a");
    EXPECT_EQ(ol_text_field_get(w->fields[2]), "c");
    do_apply(w);
    EXPECT_EQ(w->footer_text, "No changes need to be saved.");
    EXPECT_EQ(slurp(path), "a b c d # x\np q\n");

    set(w, {"a:b", "h", "n"});
    do_apply_edit(w);
    EXPECT_EQ(w->footer_text, "Entry contains an illegal character: `:'.");
    EXPECT_FALSE(w->st.changed);
    EXPECT_EQ(pfsl_text(&w->list, w->list.current), "a              b              c");

    do_insert(w, Where::After);
    set(w, {"unix", "host", "tcp"});
    do_apply_edit(w);
    EXPECT_EQ(w->footer_text, " ");
    do_insert(w, Where::Before);  // left empty: dropped on save
    do_apply(w);
    EXPECT_EQ(slurp(path), "a              b              c\nunix           host           tcp\n");
    EXPECT_FALSE(w->st.changed);
    EXPECT_EQ(w->list.count, 2);
    ol_popdown(w->popup);
    pump();
    EXPECT_EQ(g_status, 0) << "closing after Apply ends without asking";
}

TEST_F(MarnholtWindows, HostsMessagesAndReset) {
    AdminWindow* w = open(ListKind::Hosts, "  one\n#c\n \ntwo x\n");
    EXPECT_EQ(pfsl_entries(&w->list), (std::vector<std::string>{"one", "two"}));
    do_reset(w);
    EXPECT_EQ(w->footer_text, "No changes have been made.");
    set(w, {"a\tb"});
    do_apply_edit(w);
    EXPECT_EQ(w->footer_text, "Entry contains a white-space character.");
    set(w, {""});
    do_apply_edit(w);
    EXPECT_EQ(w->footer_text, "Entry is empty.");
    set(w, {std::string(1024, 'h')});
    do_apply_edit(w);
    EXPECT_EQ(w->footer_text, "Entry is too long.");

    do_delete(w);  // "one": "two" becomes current
    EXPECT_TRUE(w->st.changed);
    EXPECT_EQ(ol_text_field_get(w->fields[0]), "two");
    do_delete(w);
    EXPECT_EQ(w->list.current, nullptr);
    EXPECT_EQ(ol_text_field_get(w->fields[0]), "");
    do_delete(w);
    EXPECT_EQ(w->footer_text, "Select an item first.");
    do_apply_edit(w);
    EXPECT_EQ(w->footer_text, "Select or insert an entry first.");
    do_reset(w);
    EXPECT_EQ(pfsl_entries(&w->list), (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(w->st.changed);
    EXPECT_EQ(slurp(path), "  one\n#c\n \ntwo x\n");
}

TEST_F(MarnholtWindows, CloseWithChangesAsksAndNoKeepsFile) {
    AdminWindow* w = open(ListKind::Hosts, "one\n");
    do_delete(w);
    int before = window_count();
    ol_popdown(w->popup);
    pump();
    EXPECT_EQ(window_count(), before) << "the notice is up, the window still counted";
    Widget no = XtNameToWidget(w->popup->shell, "*notice*Cancel");
    ASSERT_NE(no, nullptr);
    XtCallCallbacks(no, "activateCallback", nullptr);
    pump();
    EXPECT_EQ(window_count(), before - 1);
    EXPECT_EQ(slurp(path), "one\n");
}

// "Yes" saves, and counts the window off only once the save went through.
TEST_F(MarnholtWindows, CloseWithChangesYesSaves) {
    AdminWindow* w = open(ListKind::Hosts, "one\ntwo\n");
    do_delete(w);
    int before = window_count();
    ol_popdown(w->popup);
    pump();
    Widget yes = XtNameToWidget(w->popup->shell, "*notice*OK");
    ASSERT_NE(yes, nullptr);
    std::string good = w->path;
    w->path = dir + "/gone/X0.hosts";  // cannot be opened for writing, even by root
    XtCallCallbacks(yes, "activateCallback", nullptr);
    pump();
    EXPECT_EQ(window_count(), before) << "a failed save keeps the window";
    EXPECT_EQ(w->footer_text, "Can't open \"" + w->path + "\" for writing.");
    EXPECT_FALSE(XtIsSensitive(w->del));
    w->path = good;
    XtCallCallbacks(yes, "activateCallback", nullptr);
    pump();
    EXPECT_EQ(window_count(), before - 1);
    EXPECT_EQ(slurp(path), "two\n");
}

// A missing file in a writable directory: an empty list, every edit open.
TEST_F(MarnholtWindows, MissingFileInWritableDirectory) {
    AdminWindow* w = open(ListKind::Hosts, "", false);
    EXPECT_EQ(w->footer_text, " ");
    EXPECT_TRUE(XtIsSensitive(w->insert));
    EXPECT_TRUE(XtIsSensitive(w->apply_edit));
    EXPECT_EQ(w->list.head, nullptr);
    do_insert(w, Where::After);
    set(w, {"10.0.0.1"});
    do_apply_edit(w);
    do_apply(w);
    EXPECT_EQ(slurp(path), "10.0.0.1\n");
}

// The saved hosts reach a server for display 0 started afterwards in a
// private mount and network namespace, with a /tmp of its own for its
// socket and lock: never the machine's own display 0. The checker is held
// open first, as the build may lie under the /tmp that is covered.
TEST_F(MarnholtWindows, SavedHostsReachANewServer) {
    AdminWindow* w = open(ListKind::Hosts, "");
    for (const char* h : {"127.0.0.2", "10.1.2.3"}) {
        do_insert(w, Where::After);
        set(w, {h});
        do_apply_edit(w);
    }
    do_apply(w);
    ASSERT_EQ(slurp(path), "127.0.0.2\n10.1.2.3\n");
    const std::string script =
        "exec 3<\"$0\" && mount -t tmpfs private /tmp && ip link set lo up || exit 3\n"
        "Xvfb :0 -nolisten tcp 2>/dev/null & p=$!\n"
        "i=0; while [ ! -S /tmp/.X11-unix/X0 ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n"
        "DISPLAY=:0 /proc/$$/fd/3; s=$?; kill $p; wait $p; exit $s\n";
    int status = -1;
    std::string out = xh::run({std::string(SUITE_SOURCE_DIR) + "/testing/nsrun/nsrun", "--bind",
                               path, "/etc/X0.hosts", "--", "unshare", "--net", "--", "sh", "-c",
                               script, LISTHOSTS},
                              &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "10.1.2.3\n127.0.0.2\n");
}

// As another user, the file missing in a directory that user cannot write:
// the footer says so and the edit buttons are insensitive. Run in a child
// with its own ids and its own connection.
TEST_F(MarnholtWindows, AnotherUserCannotCreate) {
    chmod(dir.c_str(), 0755);
    std::string missing = dir + "/X0.hosts";
    pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) || setresgid(65534, 65534, 65534) ||
            setresuid(65534, 65534, 65534))
            _exit(10);
        static std::string disp = g_server->display();
        static char* argv[] = {const_cast<char*>("marnholt"), const_cast<char*>("-display"),
                               &disp[0], nullptr};
        int argc = 3;
        g_base = OlInitialize("TopLevelShell", "marnholt", &argc, argv);
        ol_set_warnings(false);
        AdminWindow* w = build_window(g_base, ListKind::Hosts, missing, dir + "/help");
        pump();
        if (w->footer_text != "Can't create \"" + missing + "\".") _exit(11);
        if (XtIsSensitive(w->insert) || XtIsSensitive(w->del) || XtIsSensitive(w->apply_edit))
            _exit(12);
        if (!XtIsSensitive(w->popup->apply)) _exit(13);
        _exit(0);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0) << "10: ids, 11: footer, 12: edit buttons, 13: Apply";
    struct stat s;
    EXPECT_NE(stat(missing.c_str(), &s), 0);
}

// Real pointer and keys: the buttons, the button stack's default, a refused
// entry's beep and F1's help window.
TEST_F(MarnholtWindows, RealInputDrivesTheWindow) {
    AdminWindow* w = open(ListKind::Hosts, "one\ntwo\n");
    xh::Input in(g_server->display());
    xh::BellCounter bells(g_server->display());
    ASSERT_TRUE(in.ok() && bells.ok());
    Display* look = XOpenDisplay(g_server->display().c_str());
    auto until = [&](const std::function<bool()>& cond) {
        return xh::eventually(5000, [&] { pump(); return cond(); });
    };
    in.click_at(XtWindow(w->del), 6, 6);
    ASSERT_TRUE(until([&] { return w->list.count == 1; }));
    EXPECT_EQ(ol_text_field_get(w->fields[0]), "two");
    in.click_at(XtWindow(w->insert), 6, 6);  // the default item: After
    ASSERT_TRUE(until([&] { return w->list.count == 2; }));
    EXPECT_EQ(pfsl_entries(&w->list), (std::vector<std::string>{"two", ""}));
    in.click_at(XtWindow(w->fields[0]), 6, 6);
    in.type("bad#x");
    in.click_at(XtWindow(w->apply_edit), 6, 6);
    ASSERT_TRUE(until([&] { return w->footer_text != " "; }));
    EXPECT_EQ(w->footer_text, "Entry contains an illegal character: `#'.");
    EXPECT_TRUE(until([&] { return bells.count() >= 1; }));
    in.click_at(XtWindow(w->fields[0]), 6, 6);
    in.chord("F1");
    EXPECT_TRUE(until([&] {
        return xh::find_window_named(look, "Accepted Remote Hosts:", 1) != 0;
    })) << "F1 shows the help window";
    XCloseDisplay(look);
}

}  // namespace
