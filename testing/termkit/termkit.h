// Test kit for terminal programs: a scratch directory, a command run to its
// end with its output captured, and a program in a tmux pane of its own
// (private server socket) whose screen, bells and exit status are read.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tk {

// A fresh directory under /tmp, removed with everything in it.
class Scratch {
  public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    // Writes bytes to name; returns the full path.
    std::string put(const std::string& name, const std::string& bytes) const;
    std::string get(const std::string& name) const;

  private:
    std::string dir_;
};

// A whole file's bytes ("" when it cannot be read).
std::string read_file(const std::string& path);

struct Result {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
};

// Runs argv in directory cwd with `input` on its standard input.
Result run_in(const std::string& cwd, const std::vector<std::string>& argv,
              const std::string& input = "");

// Polls cond every 10 ms until it is true or timeout_ms have passed.
bool wait_until(int timeout_ms, const std::function<bool()>& cond);

// One program in a tmux window of the given size. The pane stays after the
// program ends, so its last screen and exit status can still be read.
class Tmux {
  public:
    Tmux() = default;
    ~Tmux();
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;
    // Runs argv in cwd; the program's output is also copied to a log so
    // bells can be counted.
    bool start(const std::string& cwd, const std::vector<std::string>& argv, int cols = 80,
               int rows = 24);
    // tmux key names ("C-f", "NPage", "F1") or, with literal, plain text.
    void keys(const std::vector<std::string>& names);
    void type(const std::string& text);
    std::vector<std::string> screen();
    std::string line(int row);
    // Waits until line `row` equals `text` (trailing blanks ignored).
    bool wait_line(int row, const std::string& text, int timeout_ms = 5000);
    // Waits until some line, on the screen or scrolled off it, contains `text`.
    bool wait_text(const std::string& text, int timeout_ms = 5000);
    // Bell characters the program has written so far.
    int bells();
    bool wait_bells(int n, int timeout_ms = 5000);
    // Cursor position as {column, row}.
    std::pair<int, int> cursor();
    bool wait_cursor(int col, int row, int timeout_ms = 5000);
    // The program's exit status (128 + signal when killed), waiting for
    // its end; -1 on time-out.
    int wait_exit(int timeout_ms = 5000);
    int program_pid();

  private:
    std::vector<std::string> capture(bool history);
    std::string tmux(const std::vector<std::string>& args, int* status = nullptr);
    std::string socket_, log_, status_, pid_;
};

// The string with trailing blanks removed.
std::string rstrip(const std::string& s);

}  // namespace tk
