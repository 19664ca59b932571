// Starting a program of the suite the way a user would, on a test's own
// display, in a scratch directory of its own.
#pragma once

#include <string>
#include <vector>

#include "xharness.h"

namespace xh {

struct AppOptions {
    // argv[0] is a program of build/bin (a bare name) or a path.
    std::vector<std::string> argv;
    std::string display;  // DISPLAY for the program; empty leaves it unset
    std::vector<std::string> env;  // as Spawn::env, applied last
    std::string fakes_dir;    // put first on PATH (e.g. testing/fakes' build)
    std::string mounts_file;  // run under nsrun with these fixed paths
    std::string faketime;     // a FAKETIME spec ("@2026-03-05 09:59:58"): libfaketime preloaded
};

// A running program. It gets a fresh HOME (dir()/home) and working directory
// (dir()/work), LC_ALL=C, and the build's app-defaults and UID files
// (XFILESEARCHPATH, UIDPATH); its standard output and error go to files of
// their own. The destructor ends it and removes the scratch directory.
class App {
  public:
    App() = default;
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    ~App();
    bool start(const AppOptions& o);
    const std::string& dir() const { return dir_; }
    std::string home() const { return dir_ + "/home"; }
    std::string work() const { return dir_ + "/work"; }
    std::string out() const { return slurp(dir_ + "/stdout"); }
    std::string err() const { return slurp(dir_ + "/stderr"); }
    int wait(int timeout_ms = 10000) { return child_.wait(timeout_ms); }
    bool running() { return child_.running(); }
    void kill(int sig) { child_.kill(sig); }
    pid_t pid() const { return child_.pid(); }

  private:
    Child child_;
    std::string dir_;
};

// The folder of the build's share files ("app-defaults", "uid").
std::string build_share_dir();

}  // namespace xh
