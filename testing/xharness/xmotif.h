// Helpers for Motif (and other toolkit) clients: reading a text field or a
// list item through the selections, a window manager, fonts for the server
// and a grab that gives colours at any depth.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "rgbgrab.h"
#include "xharness.h"
#include "xinput.h"

namespace xh {

// The whole text of a Motif text field: clicks into it (x, y inside),
// sends its select-all (Ctrl+/) and converts PRIMARY. `ok` false when no
// text was selected in time.
std::string motif_text(Input& in, Display* dpy, Window field, int x = 4, int y = 4,
                       bool* ok = nullptr);
// The text of the Motif list item at (x, y) of the list's window: selects
// it, copies it (Ctrl+Insert) and converts CLIPBOARD.
std::string motif_list_item(Input& in, Display* dpy, Window list, int x, int y,
                            bool* ok = nullptr);

// The menu pane a click on a cascade posted: the last viewable
// override-redirect child of the root wider than `min_width` (and not
// `not_this`), waited for; 0 when none appeared in time.
Window posted_menu(Display* dpy, int min_width, Window not_this = 0, int timeout_ms = 5000);

// Item `n` (from the top) of a posted menu pane: the pane is an
// override-redirect child of the root with more than `n` items (exactly
// `count` when given), its items the viewable windows two levels below it.
// 0 when none appeared in time.
Window posted_menu_item(Display* dpy, int n, int count = 0, int timeout_ms = 5000);

// Server arguments for a font path of the built-in fonts, misc and 75dpi,
// and `alias_dir` (a folder with fonts.alias or fonts.dir) when given.
std::vector<std::string> font_path_args(const std::string& alias_dir = "");

// Like find_window, but also inside a window manager's frames: the first
// viewable window of class `cls` at any depth below the root.
Window find_client(Display* dpy, const char* cls, int timeout_ms = 10000);

// Makes this process ignore the errors of windows that vanish between a
// lookup and a read (toolkits destroy windows at will); other errors still
// end the test.
void tolerate_vanished_windows();

// The Motif window manager on a test's display, with a HOME of its own
// (so ~/.mwmrc is the one given). Ended by the destructor.
class Mwm {
  public:
    ~Mwm();
    // `mwmrc`: the text of its ~/.mwmrc (empty: the system one).
    // Waits until it manages the screen.
    bool start(const std::string& display, const std::string& mwmrc = "");
    // Waits until `w` (a client's top level) carries WM_STATE, which the
    // manager sets once it manages the window.
    bool managed(Display* dpy, Window w, int timeout_ms = 10000);
    // What it printed on its standard error stream.
    std::string err() const { return slurp(dir_ + "/stderr"); }

  private:
    Child child_;
    std::string dir_;
};

}  // namespace xh
