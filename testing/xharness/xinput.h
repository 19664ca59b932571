// Input from outside the program under test: XTest pointer and keys, and a
// counter of the bells the server rings.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace xh {

// An XTest driver on a connection of its own. It connects before the
// program acts and takes XTestGrabControl, so its input still arrives while
// the program holds a server grab (a fresh connection would block).
class Input {
  public:
    explicit Input(const std::string& display);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    bool ok() const { return dpy_ != nullptr; }
    Display* dpy() const { return dpy_; }

    void move(int root_x, int root_y);
    // (x, y) inside `w`, on whichever screen `w` is.
    void move_to(Window w, int x, int y);
    void press(int button);
    void release(int button);
    void click(int button = 1, int count = 1);
    void click_at(Window w, int x, int y, int button = 1, int count = 1);
    // A chord such as "Return", "ctrl+slash", "Shift+Escape", "alt+F4" or
    // "a": modifiers pressed in order, the key pressed and released, the
    // modifiers released. False when a name is unknown to the server.
    bool chord(const std::string& keys);
    // Types each character, with Shift where the keyboard map needs it.
    bool type(const std::string& text);
    // Waits until the server has handled everything sent so far.
    void sync();

  private:
    bool key(KeySym sym, bool down);
    Display* dpy_ = nullptr;
};

// Counts XKB BellNotify events: every XBell or XkbBell the server rings.
// Xvfb reports the volume as percent: a bell at 0 as 50, at 50 as 75.
class BellCounter {
  public:
    explicit BellCounter(const std::string& display);
    ~BellCounter();
    BellCounter(const BellCounter&) = delete;
    BellCounter& operator=(const BellCounter&) = delete;
    bool ok() const { return dpy_ != nullptr; }
    // Bells heard since the counter was made (or reset).
    int count();
    // The percent of each bell heard, in order.
    const std::vector<int>& percents();
    bool wait_for(int n, int timeout_ms = 5000);
    void reset();

  private:
    void drain();
    Display* dpy_ = nullptr;
    int xkb_event_ = 0;
    std::vector<int> percents_;
};

}  // namespace xh
