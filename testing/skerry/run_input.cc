/*
 * Forks a child, wires its streams to a file and a pipe, and gathers everything it prints before
 * collecting its exit status.
 */
#include "run_input.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

void exec_command(const std::vector<std::string> &cmd) {
    std::vector<char *> argv;
    for (const std::string &a : cmd)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // _exit skips the exit handlers and the stdio buffers that a forked child shares by copy with
    // its parent.
    _exit(127);
}

// A command killed by signal 9 gives 137.
int exit_code(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

RunResult run_with_input(const std::vector<std::string> &cmd, const std::string &in_path) {
    int out[2];
    if (pipe(out) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(in_path.c_str(), O_RDONLY);
        dup2(in, 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        close(out[1]);
        exec_command(cmd);
    }
    // While the parent held this write end, the read loop would never see end of file.
    close(out[1]);
    RunResult r;
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0)
        r.out.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = exit_code(status);
    return r;
}
