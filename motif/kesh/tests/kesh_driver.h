// Driving kesh as a user would, on a test's own server: starting it on a
// fixture file, finding its widgets through editres, clicking, typing into
// the command area and reading the list back through its Print List.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editres.h"
#include "launch.h"
#include "xinput.h"
#include "xwin.h"

namespace keshx {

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
        // The menu holds the pointer until it is down, which is after the
        // button's work (a Print List waits for its command).
        return xh::eventually(10000, [&] { return !xh::root_geometry(dpy_, b).viewable; });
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

}  // namespace keshx
