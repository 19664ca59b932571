/*
 * Runs outside programs through posix_spawnp and turns their raw wait status into a single number.
 * A waited child is collected inside start_child itself. A background child is collected by
 * reap_now, which the toolkit loop calls after SIGCHLD, using the one file-wide reaper record that
 * reap_in_loop fills.
 */
#include "children.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

extern char** environ;

namespace mc {

int decode_status(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    // A child killed by SIGKILL (9) gives 137, as a shell would report it.
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

ChildResult start_child(const std::vector<std::string>& argv, bool wait, int in_fd) {
    ChildResult r;
    if (argv.empty()) return r;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Descriptor 0 needs no dup2, since the child inherits it in place.
    if (in_fd >= 0 && in_fd != 0) posix_spawn_file_actions_adddup2(&fa, in_fd, 0);
    pid_t pid;
    int err = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (err != 0) {
        fprintf(stderr, "could not start %s\n", argv[0].c_str());
        return r;
    }
    r.started = true;
    r.pid = pid;
    if (!wait) return r;
    int raw;
    while (waitpid(pid, &raw, 0) < 0)
        if (errno != EINTR) return r;
    r.status = decode_status(raw);
    return r;
}

namespace {

struct Reaper {
    XtAppContext app = nullptr;
    XtSignalId id = 0;
    ChildDone done = nullptr;
    void* data = nullptr;
};
Reaper reaper;

void on_sigchld(int) { XtNoticeSignal(reaper.id); }

void reap_now(XtPointer, XtSignalId*) {
    int raw;
    pid_t pid;
    // Several exits can merge into one SIGCHLD, so this loops until no finished child is left.
    while ((pid = waitpid(-1, &raw, WNOHANG)) > 0)
        if (reaper.done) reaper.done(pid, decode_status(raw), reaper.data);
}

}  // namespace

void reap_in_loop(XtAppContext app, ChildDone done, void* data) {
    reaper.app = app;
    reaper.done = done;
    reaper.data = data;
    // Registered before the handler goes in, because on_sigchld passes this id to XtNoticeSignal.
    if (!reaper.id) reaper.id = XtAppAddSignal(app, reap_now, nullptr);
    struct sigaction sa = {};
    sa.sa_handler = on_sigchld;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &sa, nullptr);
}

}  // namespace mc
