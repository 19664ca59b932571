// The all-fonts window at 1000 fonts, beside `xlsfonts -l` on the same
// server: wall time, and the peak memory (VmHWM) of the client and of the
// server. The server's font path ends in a folder of 1000 aliases, each a
// distinct font: every bitmap font of misc and 75dpi, then scaled sizes of
// the scalable names. Run by hand: kesh_font_bench [fonts]
#include <X11/Xlib.h>
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editres.h"
#include "launch.h"
#include "xinput.h"
#include "xmotif.h"
#include "xwin.h"

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time during a run cannot distort a result. The
// fraction of a millisecond is kept.
double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// A field of /proc/<pid>/status in kB ("VmHWM", "VmRSS").
long status_kb(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // The colon test makes the whole field name match and not just its start. For a line such as
    // "VmHWM:   5120 kB", atol skips the blanks and stops at the unit, giving 5120.
    while (std::getline(in, line))
        if (line.compare(0, strlen(field), field) == 0 && line[strlen(field)] == ':')
            return atol(line.c_str() + strlen(field) + 1);
    // -1 means that the process is gone or the field absent. In time_xlsfonts it loses to the
    // running maximum, so a late sample does no harm.
    return -1;
}

// The Xvfb whose command line names `marker` (our own font folder).
pid_t server_pid(const std::string& marker) {
    DIR* d = opendir("/proc");
    pid_t found = -1;
    // If /proc cannot be opened, d is null, the loop ends before its first pass and the result
    // stays -1.
    while (dirent* e = d ? readdir(d) : nullptr) {
        // Entries that are not processes, such as "self", give 0 from atoi and are skipped.
        pid_t pid = atoi(e->d_name);
        if (pid <= 0) continue;
        // The arguments in cmdline are separated by NUL bytes. The searches work on a std::string,
        // so they see past the first argument to the font path.
        std::string cmd = xh::slurp("/proc/" + std::string(e->d_name) + "/cmdline");
        if (cmd.compare(0, 4, "Xvfb") == 0 || cmd.find("/Xvfb") != std::string::npos)
            if (cmd.find(marker) != std::string::npos) found = pid;
    }
    if (d) closedir(d);
    return found;
}

// Copies the names before the X list is freed. With no match Xlib returns null and n is 0, which
// makes an empty vector.
std::vector<std::string> list_fonts(Display* dpy, const char* pattern, int max) {
    int n = 0;
    char** names = XListFonts(dpy, pattern, max, &n);
    std::vector<std::string> out(names, names + n);
    if (names) XFreeFontNames(names);
    return out;
}

// `count` distinct fonts of the plain server's path.
std::vector<std::string> targets(size_t count) {
    xh::Xvfb plain;
    if (!plain.start(xh::font_path_args())) return {};
    // Scalable fonts are listed with pixel and point size zero, as "--0-0-" after the empty style
    // field. That text sorts the names into the two groups.
    std::vector<std::string> bitmaps, scalable;
    for (const std::string& f : list_fonts(plain.dpy(), "-*", 5000))
        (f.find("--0-0-") != std::string::npos ? scalable : bitmaps).push_back(f);
    std::vector<std::string> out(bitmaps.begin(), bitmaps.begin() + std::min(count, bitmaps.size()));
    // Each pass over the scalable names adds one size of each. With 400 bitmap fonts, 50 scalable
    // names and a count of 1000, the missing 600 take 12 passes, at sizes 15, 17 and so on up to
    // 37. Without scalable names the result stays short, and main stops on that.
    for (int size = 15; out.size() < count && !scalable.empty(); size += 2)
        for (const std::string& s : scalable) {
            if (out.size() == count) break;
            std::string t = s;
            // Turns "--0-0-" into "--15-0-", setting the pixel size and leaving the point size at
            // zero. The find cannot fail, since this same text put the name into the scalable
            // group.
            t.replace(t.find("--0-0-"), 6, "--" + std::to_string(size) + "-0-");
            out.push_back(t);
        }
    return out;
}

// The outcome of one xlsfonts run. max_rss_kb stays 0 if the process ends before a sample is
// taken.
struct Run {
    double ms = 0;
    long max_rss_kb = 0;
    size_t lines = 0;
};

// xlsfonts' own peak, polled from /proc while it runs: a child's rusage
// would count the forked copy of this program before its exec.
Run time_xlsfonts(const std::string& display, const std::string& out_path) {
    Run r;
    auto t = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        // Redirected in the child only, so the bench's own stdout stays as it was. The child
        // leaves through _exit on failure, so it neither flushes buffers copied from the parent
        // nor runs its exit handlers.
        if (!freopen(out_path.c_str(), "w", stdout)) _exit(126);
        execlp("xlsfonts", "xlsfonts", "-display", display.c_str(), "-l", "-fn", "-bench-*",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    int status = 0;
    // waitpid returns 0 while the child runs. Any other result ends the polling, and a finished
    // child is reaped by the same call.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        char target[256] = {};
        // Until the exec succeeds the link still names this program, and those samples are
        // dropped. VmHWM is itself a peak, so only growth after the last sample can be missed.
        if (readlink(exe.c_str(), target, sizeof target - 1) > 0 && strstr(target, "xlsfonts"))
            r.max_rss_kb = std::max(r.max_rss_kb, status_kb(pid, "VmHWM"));
        usleep(200);
    }
    r.ms = ms_since(t);
    std::ifstream in(out_path);
    for (std::string line; std::getline(in, line);) ++r.lines;
    return r;
}

// Matches the end of the widget path, so callers need not spell out the shells above. The tree is
// fetched again on each try, because dialogs appear some time after the click that opens them.
// Only a viewable window counts, the last match in a tree wins, and 0 is returned when the wait
// runs out.
Window widget(xh::Editres& er, Window top, Display* dpy, const std::string& suffix) {
    Window found = 0;
    xh::eventually(20000, [&] {
        for (const xh::EditresWidget& w : er.tree(top, 20000)) {
            const std::string& p = w.path;
            if (w.window > 2 && p.size() >= suffix.size() &&
                p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                xh::root_geometry(dpy, w.window).viewable)
                found = w.window;
        }
        return found != 0;
    });
    return found;
}

// Clicks near the top left corner, but never beyond the middle of a small widget: one of 40x10 is
// hit at 20,5.
void click(xh::Input& in, Display* dpy, Window w, int clicks = 1) {
    xh::Geometry g = xh::root_geometry(dpy, w);
    in.click_at(w, std::min(30, g.width / 2), std::min(8, g.height / 2), 1, clicks);
    in.sync();
}

int fail(const char* what) {
    fprintf(stderr, "kesh_font_bench: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    size_t count = argc > 1 ? static_cast<size_t>(atol(argv[1])) : 1000;
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base ? base : "/tmp") + "/kesh_font_bench.XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable buffer with its own
    // terminating NUL.
    std::vector<char> dirbuf(pattern.begin(), pattern.end());
    dirbuf.push_back('\0');
    if (!mkdtemp(dirbuf.data())) return fail("no scratch folder");
    std::string dir = dirbuf.data();
    // Gone however the run ends.
    struct Remove {
        std::string dir;
        ~Remove() {
            // The overload with an error code does not throw on a file system error, as a
            // destructor must not. The object is declared before the server and the application,
            // so it is destroyed after them and the folder outlives both.
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } remove{dir};

    std::vector<std::string> fonts = targets(count);
    if (fonts.size() < count) return fail("not enough fonts on the plain path");
    {
        // The folder holds no font files, only aliases, hence a fonts.dir with a count of zero.
        // Both streams are closed by the end of this block, so the files are complete before the
        // server starts and reads them.
        std::ofstream(dir + "/fonts.dir") << "0\n";
        std::ofstream alias(dir + "/fonts.alias");
        char name[96];
        for (size_t i = 0; i < fonts.size(); ++i) {
            // Index 7 gives "-bench-font0007-medium-...". The shared "-bench-" start lets one
            // pattern pick out exactly these fonts, in xlsfonts as in the dialog.
            snprintf(name, sizeof name, "-bench-font%04zu-medium-r-normal--12-120-75-75-p-64-iso8859-1", i);
            alias << '"' << name << "\" \"" << fonts[i] << "\"\n";
        }
    }

    xh::Xvfb x;
    if (!x.start(xh::font_path_args(dir), "1280x1024x24")) return fail("no server");
    pid_t server = server_pid(dir);
    Display* dpy = x.dpy();
    size_t listed = list_fonts(dpy, "-bench-*", 5000).size();
    // Read after the listing above, so the memory that the listing cost the server is already part
    // of the starting figure.
    long server_start = status_kb(server, "VmHWM");

    Run ls = time_xlsfonts(x.display(), dir + "/xlsfonts.out");
    // A peak does not fall again, so the server's later VmHWM still includes what xlsfonts caused.
    // VmRSS is therefore read as well around the kesh step.
    long server_after_ls = status_kb(server, "VmHWM");

    xh::AppOptions o;
    // The shell writes a one-line resource file and then execs kesh, which is "$0" here with the
    // rest as "$@". Because of the exec, kesh keeps the shell's process id, and no shell is left
    // in between.
    o.argv = {"/bin/sh", "-c", "printf '*benchFont: fixed\\n' > in.res && exec \"$0\" \"$@\"",
              std::string(SUITE_BIN_DIR) + "/kesh", "-xrm", std::string("*keshTypeFile: ") + KESH_TYPES,
              "in.res"};
    o.display = x.display();
    xh::App app;
    if (!app.start(o)) return fail("kesh did not start");
    Window top = xh::find_window(dpy, "resourceeditor");
    if (!top) return fail("no main window");
    xh::Editres er(x.display());
    xh::Input in(x.display());
    Window list = widget(er, top, dpy, "main_sb.ItemsListSW.ItemsList");
    if (!list) return fail("no list");
    // The double click opens the only resource of in.res, whose value is a font, and so brings up
    // the font dialog.
    click(in, dpy, list, 2);
    if (!xh::find_window_named(dpy, "Font", 10000)) return fail("no font dialog");
    Window mask = widget(er, top, dpy, "font_dialog.font_spec_mask");
    click(in, dpy, mask);
    // Selects the whole mask in the Motif text field, so that the typed pattern replaces it.
    in.chord("ctrl+slash");
    in.type("-bench-*");
    in.chord("Return");
    in.sync();
    Window sel = widget(er, top, dpy, "font_selection_box.Text");
    if (!xh::eventually(20000, [&] {
            // The listing replaces the value with its first font.
            std::string t = xh::motif_text(in, dpy, sel);
            return !t.empty() && t != "fixed";
        }))
        return fail("the mask listed no fonts");
    // Taken once the list is filled, so the growth printed at the end belongs to the all-fonts
    // window and not to the dialog.
    long kesh_before = status_kb(app.pid(), "VmHWM");
    long server_before = status_kb(server, "VmRSS");

    // Gives the field the focus before the clock starts. The time then covers the key press up to
    // the window being found.
    click(in, dpy, sel);
    auto t = Clock::now();
    in.chord("F1");
    in.sync();
    Window all = xh::find_window_named(dpy, "All fonts", 120000);
    if (!all) return fail("no all-fonts window");
    double shown_ms = ms_since(t);
    // The rows: windows of the paned window (shell, form, scrolled window,
    // clip window, pane, row) that have windows of their own.
    std::vector<xh::WindowNode> nodes = xh::descendants(dpy, all);
    size_t rows = 0;
    // Counts a window at depth 5 only if the next node is at depth 6, its first child, which
    // leaves out childless windows of the pane. Writing the bound as i + 1 keeps an empty list
    // from wrapping around.
    for (size_t i = 0; i + 1 < nodes.size(); ++i) rows += nodes[i].depth == 5 && nodes[i + 1].depth == 6;
    long kesh_after = status_kb(app.pid(), "VmHWM");
    long server_after = status_kb(server, "VmHWM");
    long server_rss = status_kb(server, "VmRSS");

    printf("fonts on the bench path: %zu (distinct targets)\n", listed);
    printf("xlsfonts -l: %.0f ms, %zu lines, client VmHWM %ld kB; server VmHWM %ld -> %ld kB\n",
           ls.ms, ls.lines, ls.max_rss_kb, server_start, server_after_ls);
    printf("kesh all fonts: window with %zu rows shown after %.0f ms\n", rows, shown_ms);
    printf("kesh VmHWM %ld -> %ld kB; server VmRSS %ld -> %ld kB, VmHWM %ld kB\n", kesh_before,
           kesh_after, server_before, server_rss, server_after);
    return 0;
}
