// Reading and poking a running client's windows from outside: names,
// geometry, properties, window-manager messages, selections and pixels.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <string>
#include <vector>

#include "xharness.h"

namespace xh {

// The first viewable top-level window whose WM_NAME is `name`, waiting for
// it (compare find_window, which matches WM_CLASS).
Window find_window_named(Display* dpy, const char* name, int timeout_ms = 10000);

std::string wm_name(Display* dpy, Window w);
std::string wm_icon_name(Display* dpy, Window w);
// WM_CLASS as {instance, class}.
std::pair<std::string, std::string> wm_class(Display* dpy, Window w);
// WM_NORMAL_HINTS; false when the window has none.
bool size_hints(Display* dpy, Window w, XSizeHints* hints);

struct Geometry {
    int x = 0, y = 0;  // of the window's top left corner, in root coordinates
    int width = 0, height = 0;
    bool viewable = false;
};
Geometry root_geometry(Display* dpy, Window w);

// Every window below `w`, depth first, each parent before its children and
// siblings bottom to top. Toolkit windows are mostly unnamed: pick them by
// order, size or position.
struct WindowNode {
    Window id;
    int depth;  // 1 for the children of `w`
    Geometry geo;
};
std::vector<WindowNode> descendants(Display* dpy, Window w);
// The viewable windows `depth` levels below `w`, top to bottom, then left
// to right.
std::vector<WindowNode> viewable_at_depth(Display* dpy, Window w, int depth);

// A property as it stands; `type` None when absent.
struct Property {
    Atom type = None;
    int format = 0;  // 8, 16 or 32
    // The items; for format 32 each is a long, as Xlib hands them over.
    std::vector<unsigned char> data;
    size_t count = 0;
    std::string text() const { return std::string(data.begin(), data.end()); }
    std::vector<long> longs() const;
};
Property get_property(Display* dpy, Window w, const char* name);
void set_property(Display* dpy, Window w, const char* name, const char* type, int format,
                  const void* data, int count);
void set_string_property(Display* dpy, Window w, const char* name, const std::string& value);
void delete_property(Display* dpy, Window w, const char* name);

// A ClientMessage of format 32 to `w` itself, as a window manager sends it.
void send_client_message(Display* dpy, Window w, const char* type, const std::vector<long>& l);
// WM_PROTOCOLS / WM_DELETE_WINDOW, as a window manager's close sends it.
void send_wm_delete(Display* dpy, Window w);
// _MOTIF_WM_MESSAGES with l[0] the message number, as f.send_msg sends it.
void send_motif_message(Display* dpy, Window w, long number);
// WM_STATE, which a window manager sets (1 normal, 3 iconic).
void set_wm_state(Display* dpy, Window w, long state);

// The owner's value of `selection` converted to `target`, through a window
// of our own; `ok` false when there is no owner or no answer in time.
std::string read_selection(Display* dpy, const char* selection = "PRIMARY",
                           const char* target = "STRING", bool* ok = nullptr,
                           int timeout_ms = 5000);

// Owns a selection with a text of ours and answers STRING, TEXT and
// TARGETS requests while serve() runs.
class SelectionOwner {
  public:
    SelectionOwner(const std::string& display, const char* selection, const std::string& text);
    ~SelectionOwner();
    SelectionOwner(const SelectionOwner&) = delete;
    SelectionOwner& operator=(const SelectionOwner&) = delete;
    bool ok() const { return owned_; }
    // Answers requests for `ms` milliseconds; the number answered.
    int serve(int ms);
    bool lost() const { return lost_; }

  private:
    Display* dpy_ = nullptr;
    Window win_ = 0;
    Atom sel_ = None;
    std::string text_;
    bool owned_ = false, lost_ = false;
};

// A pixel of the root window (what the screen shows there), 0xRRGGBB.
uint32_t root_pixel(Display* dpy, int x, int y);
// Whether any pixel of the rectangle differs between two grabs.
bool rect_changed(const Image& a, const Image& b, int x, int y, int width, int height);
// The number of pixels of `img` inside the rectangle equal to `rgb`.
int count_pixels(const Image& img, uint32_t rgb, int x = 0, int y = 0, int width = -1,
                 int height = -1);

}  // namespace xh
