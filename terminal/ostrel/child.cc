/*
 * Starts child processes and collects their exit statuses. start forks, pausing longer after each
 * failure, and records the child in list_. wait reaps whichever child ends first and keeps the
 * status in its record, so children may be waited for in another order than they finish.
 */
#include "child.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ostrel {

// Out-of-range retries are clamped: 0 gives 1 second, 5 gives 5, and 13 or more give 144. The 48
// pauses between 49 attempts add up to 5560 seconds.
unsigned fork_pause(int retry) {
    static const unsigned kPauses[] = {1, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144};
    const int n = sizeof kPauses / sizeof kPauses[0];
    return kPauses[retry < 1 ? 0 : retry > n ? n - 1 : retry - 1];
}

pid_t Children::start(const char* tag, bool optional, bool at_once) {
    // If SIGCHLD were ignored, the kernel would discard the statuses and wait would find no child.
    signal(SIGCHLD, SIG_DFL);
    const int kAttempts = 49;
    int err = 0;
    for (int attempt = 1; attempt <= kAttempts; attempt++) {
        if (attempt > 1) {
            unsigned s = fork_pause(attempt - 1);
            if (sleep_for) sleep_for(s);
            else sleep(s);
        }
        // Output still buffered at the fork would otherwise be written by both processes.
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            signal(SIGINT, SIG_DFL);
            umask(mask);
            return 0;
        }
        if (pid > 0) {
            if (attempt > 1) msg_.error(tag, "...successful fork");
            list_.push_back({pid, false, 0});
            return pid;
        }
        err = errno;
        msg_.error(tag, "Trouble forking...");
        if (at_once && optional) return -1;
    }
    if (optional) return -1;
    msg_.fatal(tag, sys_text(err));
}

int Children::wait(pid_t pid, const char* tag, bool quiet2) {
    size_t i = 0;
    while (i < list_.size() && list_[i].pid != pid) i++;
    if (i == list_.size()) msg_.fatal(tag, "Lost child");
    while (!list_[i].reaped) {
        int st;
        pid_t got = ::wait(&st);
        if (got < 0) {
            if (errno == EINTR) continue;
            msg_.fatal(tag, "Lost child");
        }
        for (Rec& r : list_)
            if (r.pid == got) r.reaped = true, r.status = st;
    }
    int st = list_[i].status;
    // The record goes away here, so a second wait for the same pid is a fatal "Lost child".
    list_.erase(list_.begin() + static_cast<long>(i));
    if (st == 0) return 0;
    if (WIFEXITED(st) && WEXITSTATUS(st) == 2 && quiet2) return -1;
    char text[64];
    if (WIFSIGNALED(st))
        std::snprintf(text, sizeof text, "Killed by signal %d%s", WTERMSIG(st),
                      WCOREDUMP(st) ? " -- core dumped" : "");
    else
        std::snprintf(text, sizeof text, "Exit %d", WEXITSTATUS(st));
    msg_.error(tag, text);
    return -1;
}

}  // namespace ostrel
