// A private X server with a trapd of its own, its socket in a runtime
// directory of the test's, and the trap clients run against it.
#pragma once

#include <string>
#include <vector>

#include "xharness.h"

struct ClientRun {
    int status = -1;
    std::string out, err;
};

class TrapRig {
  public:
    ~TrapRig();
    // Sets XDG_RUNTIME_DIR for this process too, so the library finds trapd.
    bool start(const std::vector<std::string>& xvfb_extra = {});
    bool start_trapd();
    // The socket trapd listens on.
    std::string socket_path() const;
    const std::string& display() const { return xvfb_.display(); }
    const std::string& runtime_dir() const { return dir_; }
    // Runs a program of the build with `input` on its standard input.
    ClientRun run(const std::vector<std::string>& argv, const std::string& input = "");
    xh::Xvfb xvfb_;
    xh::Child trapd;

  private:
    std::string dir_;
};
