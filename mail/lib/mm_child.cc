// Starting and waiting for child programs.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

#include "skerry/mm.h"

namespace {
constexpr int kMaxArgs = 64;

// Ignored signals stay ignored across exec, which is how this reaches the new program. The child
// passes null as it has nothing to restore, while a parent passes room for three actions, in the
// order restore_signals reads them.
void ignore_signals(struct sigaction *saved) {
    struct sigaction ign = {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGHUP, &ign, saved ? &saved[0] : nullptr);
    sigaction(SIGINT, &ign, saved ? &saved[1] : nullptr);
    sigaction(SIGQUIT, &ign, saved ? &saved[2] : nullptr);
}

void restore_signals(const struct sigaction *saved) {
    sigaction(SIGHUP, &saved[0], nullptr);
    sigaction(SIGINT, &saved[1], nullptr);
    sigaction(SIGQUIT, &saved[2], nullptr);
}

// In the child: lays out descriptors 0-15 as the map says, then execs.
void child_exec(int flags, const int *map, const char *path, char *const *argv) {
    if (flags & NEXEC_CSIG)
        ignore_signals(nullptr);
    if (map) {
        // dup2 onto the same number would leave close-on-exec set, so that case clears the flag by
        // hand. Real copies start without it.
        for (int i = 0; i < kNexecMap; i++)
            if (map[i] == i)
                fcntl(i, F_SETFD, 0);
            else if (map[i] != -1)
                dup2(map[i], i);
        // Closing waits for a second pass because a slot to be closed may be the source of a later
        // one. With map[1] = -1 and map[2] = 1, closing 1 at once would leave nothing to copy to
        // 2.
        for (int i = 0; i < kNexecMap; i++)
            if (map[i] == -1)
                close(i);
    }
    execv(path, argv);
}
} // namespace

// Makes up to 31 attempts with a second between them, so a lasting failure returns -1 after about
// 30 seconds.
pid_t fork_retry() {
    pid_t pid = -1;
    for (int tries = 0; tries < 31; tries++) {
        if ((pid = fork()) != -1)
            break;
        if (tries < 30)
            sleep(1);
    }
    return pid;
}

// Children other than pid that end meanwhile are reaped here too, and their status is dropped. An
// exit code of 3 arrives as 0x300 and is returned as 3.
int child_wait(pid_t pid) {
    int status = 0;
    for (;;) {
        pid_t got = wait(&status);
        if (got == -1) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == pid)
            return (status >> 8) & 0377;
    }
}

// Type 0 execs in this process, type 2 starts a detached grandchild, and other types an ordinary
// child. The result is the child's pid, or its exit code with NEXEC_WAIT. Type 2 gives 0 or -1.
int nexec_vec(int proctype, int flags, const int *map, const char *path, char *const *argv) {
    if (proctype == 0) {
        child_exec(flags, map, path, argv);
        return -1;
    }
    struct sigaction saved[3];
    if (flags & NEXEC_PSIG)
        ignore_signals(saved);
    pid_t pid = fork_retry();
    if (pid == 0) {
        if (proctype == 2) {
            pid_t grandchild = fork_retry();
            // The middle process exits at once, so the grandchild is not left for the caller to
            // wait for. Code 255 carries a failed fork back to the parent.
            if (grandchild != 0)
                _exit(grandchild == -1 ? 255 : 0);
        }
        child_exec(flags, map, path, argv);
        // This return happens in the child, so with NEXEC_RETURN the caller's code goes on in both
        // processes. The _exit below avoids flushing stdio buffers copied from the parent.
        if (flags & NEXEC_RETURN)
            return -1;
        _exit(255);
    }
    int result = pid;
    if (pid != -1 && (proctype == 2 || (flags & NEXEC_WAIT))) {
        result = child_wait(pid);
        if (proctype == 2 && result == 255)
            result = -1;
    }
    if (flags & NEXEC_PSIG)
        restore_signals(saved);
    return result;
}

// The arguments must end with a null char pointer. At most 64 are passed on.
int nexecl(int proctype, int flags, const int *map, const char *path, ...) {
    char *argv[kMaxArgs + 1];
    int n = 0;
    va_list ap;
    va_start(ap, path);
    while (n < kMaxArgs && (argv[n] = va_arg(ap, char *)) != nullptr)
        n++;
    va_end(ap);
    argv[n] = nullptr;
    return nexec_vec(proctype, flags, map, path, argv);
}
