// Child processes: forking with retries, the list of children and waiting
// for one of them while reaping any others.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "msg.h"

namespace ostrel {

// Seconds to sleep before fork attempt `retry` (1 for the first retry).
unsigned fork_pause(int retry);

class Children {
  public:
    explicit Children(Messages& msg) : msg_(msg) {}

    // Forks; 0 in the child (SIGINT back to its default there). After the
    // last attempt an `optional` caller gets -1, others a fatal error.
    // `at_once` gives up after the first failure.
    pid_t start(const char* tag, bool optional, bool at_once = false);
    // 0 when the child ended with status 0; otherwise reports it with the
    // tag (exit status 2 quietly when `quiet2`) and returns -1.
    int wait(pid_t pid, const char* tag, bool quiet2 = false);

    std::function<void(unsigned)> sleep_for;  // tests replace the pauses
    mode_t mask = 022;  // the user's creation mask, given back to children

  private:
    struct Rec {
        pid_t pid;
        bool reaped;
        int status;
    };
    Messages& msg_;
    std::vector<Rec> list_;  // newest last
};

}  // namespace ostrel
