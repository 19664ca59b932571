// Outside programs started by a Motif client: by argument vector, never
// through a shell, with "could not start" reported and background children
// reaped from the toolkit's loop.
#pragma once

#include <X11/Intrinsic.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace mc {

struct ChildResult {
    bool started = false;  // false: the program could not be started
    int status = -1;       // exit status, 128+signal, or -1 when not waited
    pid_t pid = -1;
};

// Starts argv[0] (looked up on PATH) with the rest as its arguments.
// in_fd >= 0 becomes its standard input. With `wait`, waits for it and
// fills `status`; else it runs in the background (see reap_in_loop).
// A program that cannot be started prints "could not start %s\n" on the
// standard error stream.
ChildResult start_child(const std::vector<std::string>& argv, bool wait, int in_fd = -1);

// Reaps finished background children from the loop of `app`: SIGCHLD is
// noticed through XtNoticeSignal, so the handler does nothing unsafe.
// `done` (may be null) is called from the loop for each reaped child.
using ChildDone = void (*)(pid_t pid, int status, void* data);
void reap_in_loop(XtAppContext app, ChildDone done = nullptr, void* data = nullptr);

// The status as start_child reports it: exit code, or 128+signal.
int decode_status(int raw);

}  // namespace mc
