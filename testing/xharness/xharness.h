// Test harness for programs with windows: a private Xvfb, child processes
// that are always reaped, window lookup and pixel reads.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace xh {

// How to start a child: everything but argv is optional.
struct Spawn {
    std::vector<std::string> argv;
    // Extra "NAME=value" entries (empty value "NAME=" sets it empty;
    // "-NAME" removes it).
    std::vector<std::string> env;
    std::string cwd;       // empty: the test's own
    std::string out_path;  // standard output to this file (empty: inherited)
    std::string err_path;  // standard error to this file (empty: inherited)
    bool pipes = false;    // standard input and output through in_fd/out_fd
};

// A child process, killed and reaped by the destructor. With `pipes`, its
// standard input and output are connected to in_fd/out_fd.
class Child {
  public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();
    // env: extra "NAME=value" entries (empty value "NAME=" sets it empty;
    // "-NAME" removes it).
    // err_path: where its standard error goes (empty: inherited).
    bool spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
               bool pipes = false, const std::string& err_path = "");
    bool spawn(const Spawn& s);
    // One line without its newline; false on time-out or end of output.
    bool read_line(std::string* line, int timeout_ms = 10000);
    bool write_line(const std::string& line);
    void close_input();
    // Exit status (or 128+signal); -1 on time-out.
    int wait(int timeout_ms = 10000);
    void kill(int sig);
    pid_t pid() const { return pid_; }
    bool running();

  private:
    pid_t pid_ = -1;
    int in_fd_ = -1, out_fd_ = -1;
    std::string buf_;
    int status_ = -1;
};

// A whole file's contents ("" when it cannot be read).
std::string slurp(const std::string& path);

// Runs a command to completion; returns its standard output.
std::string run(const std::vector<std::string>& argv, int* status = nullptr,
                const std::vector<std::string>& env = {});

// A private X server picked with -displayfd; never an existing display.
class Xvfb {
  public:
    ~Xvfb() { stop(); }
    // extra: more server arguments, e.g. {"-fp", "built-ins,/path/fonts"}.
    bool start(const std::vector<std::string>& extra = {}, const std::string& screen = "1024x768x24");
    void stop();
    const std::string& display() const { return display_; }
    Display* dpy();  // the harness's own connection, opened on first use
    pid_t pid() const { return server_pid_; }  // for reading the server's own resource use

  private:
    pid_t server_pid_ = -1;
    std::string display_;
    Display* dpy_ = nullptr;
};

// The first viewable top-level window whose WM_CLASS class is `cls`,
// waiting for it.
Window find_window(Display* dpy, const char* cls, int timeout_ms = 10000);
// The first viewable top-level window that `match` accepts, waiting for it.
Window find_window_if(Display* dpy, const std::function<bool(Window)>& match,
                      int timeout_ms = 10000);
// Waits until the window is viewable.
bool wait_mapped(Display* dpy, Window w, int timeout_ms = 10000);

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
// An XImage's pixels (0xRRGGBB at depth 24, colormap indices below).
Image to_image(XImage* xi);
// The window's contents as the server holds them now.
Image grab(Display* dpy, Window w);
// A PNG of the window through xwd and ImageMagick, for a person to look at.
bool save_png(const std::string& display, Window w, const std::string& path);

// The words that run a command in a private mount namespace where each
// "build-path fixed-path" line of `mounts_file` shows the build's file at
// its fixed system path (nsrun). Ends with "--": append the command.
std::vector<std::string> fixed_paths_prefix(const std::string& mounts_file);

// Polls `cond` every 20 ms until it is true or the time is out.
bool eventually(int timeout_ms, const std::function<bool()>& cond);

}  // namespace xh
