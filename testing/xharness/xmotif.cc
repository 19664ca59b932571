/*
 * Reads Motif widgets through the X selections, finds menus and clients by walking the window
 * tree, and runs mwm in a folder of its own. A text read clears the selection, then repeats click,
 * chord and conversion until an owner answers. The window searches walk the tree afresh on each
 * poll and give 0 when the time is out. tolerate_vanished_windows() replaces Xlib's error handler
 * for the whole process, not for one connection.
 */
#include "xmotif.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <fstream>

#include "xwin.h"

namespace xh {

namespace {

// Drops any owner of `sel`, so a stale value cannot pass for a new one.
void clear_selection(Display* dpy, const char* sel) {
    XSetSelectionOwner(dpy, XInternAtom(dpy, sel, False), None, CurrentTime);
    // The clicks go out on the Input's connection, and the server promises no order between two
    // connections: the sync puts the clearing first.
    XSync(dpy, False);
}

// Clicks at (x, y) of `w`, sends `chord` and converts `sel`, again until
// the owner answers: a client that has only just mapped its window may miss
// the first click, and one that was clicked into its own selection can hold
// its answer back a while, so each try waits long for it.
std::string click_chord_read(Input& in, Display* dpy, Window w, int x, int y,
                             const char* chord, const char* sel, bool* ok) {
    clear_selection(dpy, sel);
    std::string text;
    // The selection is cleared before the loop, not in each try, so a late answer to an earlier
    // chord still counts. A try under way at 12 s runs to its end.
    bool got = eventually(12000, [&] {
        in.click_at(w, x, y);
        in.chord(chord);
        in.sync();
        bool r = false;
        text = read_selection(dpy, sel, "STRING", &r, 3000);
        return r;
    });
    if (ok) *ok = got;
    return text;
}

}  // namespace

std::string motif_text(Input& in, Display* dpy, Window field, int x, int y, bool* ok) {
    return click_chord_read(in, dpy, field, x, y, "ctrl+slash", "PRIMARY", ok);
}

std::string motif_list_item(Input& in, Display* dpy, Window list, int x, int y, bool* ok) {
    return click_chord_read(in, dpy, list, x, y, "ctrl+Insert", "CLIPBOARD", ok);
}

Window posted_menu(Display* dpy, int min_width, Window not_this, int timeout_ms) {
    Window menu = 0;
    eventually(timeout_ms, [&] {
        // No early exit: with several panes open the last one listed wins. A pane exactly
        // `min_width` wide does not count.
        for (const WindowNode& n : descendants(dpy, DefaultRootWindow(dpy))) {
            XWindowAttributes a;
            if (n.depth == 1 && n.id != not_this && n.geo.viewable &&
                XGetWindowAttributes(dpy, n.id, &a) && a.override_redirect &&
                n.geo.width > min_width)
                menu = n.id;
        }
        return menu != 0;
    });
    return menu;
}

Window posted_menu_item(Display* dpy, int n, int count, int timeout_ms) {
    Window item = 0;
    eventually(timeout_ms, [&] {
        for (const WindowNode& m : viewable_at_depth(dpy, DefaultRootWindow(dpy), 1)) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(dpy, m.id, &a) || !a.override_redirect) continue;
            std::vector<WindowNode> items = viewable_at_depth(dpy, m.id, 2);
            int have = static_cast<int>(items.size());
            // `n` counts from 0, so n = 2 needs at least 3 items; a `count` of 5 passes over panes
            // with another number.
            if (have > n && (count <= 0 || have == count)) item = items[n].id;
        }
        return item != 0;
    });
    return item;
}

std::vector<std::string> font_path_args(const std::string& alias_dir) {
    std::string fp = "built-ins,/usr/share/fonts/X11/misc,/usr/share/fonts/X11/75dpi";
    // The server searches the path in order, so `alias_dir` comes after the standard fonts.
    if (!alias_dir.empty()) fp += "," + alias_dir;
    return {"-fp", fp};
}

Window find_client(Display* dpy, const char* cls, int timeout_ms) {
    Window found = 0;
    eventually(timeout_ms, [&] {
        XSync(dpy, False);
        for (const WindowNode& n : descendants(dpy, DefaultRootWindow(dpy))) {
            if (!n.geo.viewable || wm_class(dpy, n.id).second != cls) continue;
            found = n.id;
            return true;
        }
        return false;
    });
    return found;
}

namespace {
int (*previous_handler)(Display*, XErrorEvent*) = nullptr;
// Returning lets the program go on, with the failed request reporting failure to its caller.
// BadMatch covers a window that shrank or was unmapped before its pixels were read.
int on_x_error(Display* dpy, XErrorEvent* e) {
    if (e->error_code == BadWindow || e->error_code == BadDrawable || e->error_code == BadMatch)
        return 0;
    return previous_handler ? previous_handler(dpy, e) : 0;
}
}  // namespace

void tolerate_vanished_windows() {
    auto old = XSetErrorHandler(on_x_error);
    // On a second call the old handler is on_x_error itself; keeping it would make that function
    // call itself without end.
    if (old != on_x_error) previous_handler = old;
}

Mwm::~Mwm() {
    if (child_.running()) {
        child_.kill(SIGTERM);
        if (child_.wait(2000) < 0) child_.kill(SIGKILL);
    }
    // Reaps the manager before its HOME and working directory are removed; returns at once when
    // that is done already.
    child_.wait(2000);
    if (!dir_.empty()) run({"rm", "-rf", dir_});
}

bool Mwm::start(const std::string& display, const std::string& mwmrc) {
    const char* tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/xh-mwm.XXXXXX";
    if (!mkdtemp(&tmpl[0])) return false;
    dir_ = tmpl;
    if (!mwmrc.empty()) std::ofstream(dir_ + "/.mwmrc") << mwmrc;
    Spawn s;
    s.argv = {"mwm"};
    s.cwd = dir_;
    s.err_path = dir_ + "/stderr";
    s.out_path = dir_ + "/stdout";
    // The entries with '-' drop the tester's own resource settings, which could change how mwm
    // behaves.
    s.env = {"DISPLAY=" + display, "HOME=" + dir_, "LC_ALL=C", "-XENVIRONMENT",
             "-XAPPLRESDIR", "-XUSERFILESEARCHPATH"};
    if (!child_.spawn(s)) return false;
    // The manager announces itself on the root window once it runs.
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) return false;
    // Asks for both: a property left by an earlier manager does not count once this child has
    // ended.
    bool up = eventually(10000, [&] {
        return child_.running() &&
               get_property(dpy, DefaultRootWindow(dpy), "_MOTIF_WM_INFO").type != None;
    });
    XCloseDisplay(dpy);
    return up;
}

bool Mwm::managed(Display* dpy, Window w, int timeout_ms) {
    return eventually(timeout_ms,
                      [&] { return get_property(dpy, w, "WM_STATE").type != None; });
}

}  // namespace xh
