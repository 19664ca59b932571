// A simulated DOS session for end-to-end tests: rondel-sim started with
// valo's data files at their fixed paths (nsrun), in a temporary directory
// of its own, driven by its line commands.
#pragma once

#include <string>
#include <vector>

#include "xharness.h"

class SimSession {
  public:
    // Makes the session's directory; start() runs the simulator.
    SimSession();
    SimSession(const SimSession&) = delete;
    SimSession& operator=(const SimSession&) = delete;
    // Ends the simulation and valo, and removes the directory.
    ~SimSession();
    // opts: rondel-sim's options; env: as xh::Child::spawn takes it. The
    // simulator's standard error (and valo's) goes to stderr_path().
    bool start(const std::vector<std::string>& opts, const std::vector<std::string>& env);
    // One command, one answer line ("(no answer to CMD)" on time-out).
    std::string ask(const std::string& cmd, int timeout_ms = 15000);
    // A file of the session's directory, for VALO_LOG and the like.
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::string stderr_path() const { return path("stderr"); }
    std::string stderr_text() const { return xh::slurp(stderr_path()); }
    bool started() const { return started_; }
    xh::Child& sim() { return sim_; }

  private:
    xh::Child sim_;
    std::string dir_;
    bool started_ = false;
};
