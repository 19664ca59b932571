/*
 * Runs the built program for the tests, either with a file as its input or on a pseudo-terminal.
 * Both ways share tobrin_command, which prepares a private mail system tree under the test's home
 * directory and returns the full argument vector. PtyTobrin collects all terminal output in one
 * buffer; a test alternates send and expect on it and usually ends with wait_exit. The message
 * builders return the same text for the same numbers, so that a test can rebuild a whole mailbox
 * and compare bytes.
 */
#include "tobrin_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

namespace {

// The mail system's tree for one test, shown at its fixed path as one
// directory: the tailoring file (empty unless the test wrote one) and the
// fake resend.
std::string skerry_tree(const std::string &home) {
    std::string root = home + "/skerry";
    // A test may run the program several times in one home, so the directories and the link may
    // exist already. Their results are ignored for that reason.
    mkdir(root.c_str(), 0755);
    mkdir((root + "/bin").c_str(), 0755);
    // Append mode creates the file when it is absent but keeps the settings a test has written.
    // Truncating here would wipe them before the program started.
    std::ofstream(root + "/skerrytailor", std::ios::app);
    (void)!symlink(SUITE_BUILD_DIR "/tests/tobrin-fake", (root + "/bin/resend").c_str());
    return root;
}

} // namespace

std::vector<std::string> tobrin_command(const std::string &home,
                                        const std::vector<std::string> &args,
                                        const std::vector<std::string> &env) {
    std::vector<std::string> cmd = {SUITE_SOURCE_DIR "/testing/nsrun/nsrun",
                                    "--bind",
                                    skerry_tree(home),
                                    "/usr/norvane/skerry",
                                    "--",
                                    "/usr/bin/env",
                                    "-i",
                                    "HOME=" + home,
                                    "PATH=/usr/bin:/bin",
                                    "SHELL=/bin/sh",
                                    "TZ=UTC",
                                    "LOGNAME=bob",
                                    "FAKE_LOG=" + home + "/fake.log"};
    // These must stand between the fixed settings and the program: env takes the first word
    // without "=" as the command, and a later assignment to the same name wins.
    for (const std::string &e : env)
        cmd.push_back(e);
    cmd.push_back(SUITE_BIN_DIR "/tobrin");
    for (const std::string &a : args)
        cmd.push_back(a);
    return cmd;
}

RunResult run_tobrin(const std::string &home, const std::vector<std::string> &args,
                     const std::string &input, const std::vector<std::string> &env) {
    std::string in_path = home + "/.input";
    // The temporary stream is closed at the end of this statement, so the input is complete on
    // disk before the program starts.
    std::ofstream(in_path, std::ios::binary | std::ios::trunc) << input;
    return run_tobrin_from(home, args, in_path, env);
}

RunResult run_tobrin_from(const std::string &home, const std::vector<std::string> &args,
                          const std::string &in_path, const std::vector<std::string> &env) {
    std::vector<std::string> cmd = tobrin_command(home, args, env);
    return run_with_input(cmd, in_path);
}

PtyTobrin::PtyTobrin(const std::string &home, const std::vector<std::string> &args,
                     const std::vector<std::string> &env)
    : PtyTobrin(tobrin_command(home, args, env)) {}

// Only the signal is sent. The terminal stays open, so wait_exit can still gather output and the
// exit status.
void PtyTobrin::hangup() {
    kill(pid_, SIGHUP);
}

PtyTobrin::PtyTobrin(const std::vector<std::string> &cmd) {
    struct winsize ws = {30, 100, 0, 0};
    pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
    // In the child, exec_command must not return, or a second copy of the test would go on
    // running.
    if (pid_ == 0)
        exec_command(cmd);
}

PtyTobrin::~PtyTobrin() {
    // wait_exit sets pid_ to -1 once the child is reaped, so this cannot signal an unrelated
    // process that got the same number.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0)
        close(fd_);
}

void PtyTobrin::send(const std::string &keys) {
    // Keys go one at a time with a short read after each, like typing, so the program can react to
    // one key before the next arrives.
    for (char c : keys) {
        (void)!write(fd_, &c, 1);
        pump(5);
    }
}

void PtyTobrin::pump(int timeout_ms) {
    struct pollfd p = {fd_, POLLIN, 0};
    while (poll(&p, 1, timeout_ms) > 0) {
        char buf[4096];
        ssize_t n = read(fd_, buf, sizeof buf);
        // A terminal whose other side has closed stays ready but gives no data. Without this
        // return the loop would spin.
        if (n <= 0)
            return;
        out_.append(buf, static_cast<size_t>(n));
        // Only the first wait uses the caller's timeout. After that the loop takes what is already
        // there and returns.
        timeout_ms = 0;
    }
}

bool PtyTobrin::expect(const std::string &text) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        // The search starts after the previous match, so two calls for the same prompt need two
        // prompts. A failed search leaves seen_ where it was.
        size_t at = out_.find(text, seen_);
        if (at != std::string::npos) {
            seen_ = at + text.size();
            return true;
        }
        if (std::chrono::steady_clock::now() > until)
            return false;
        pump(50);
    }
}

int PtyTobrin::wait_exit() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until)
            return -1;
        // Output must be drained while waiting, since a child blocked on a full terminal buffer
        // would never exit.
        pump(20);
    }
    pump(0);
    pid_ = -1;
    return exit_code(status);
}

std::string framed(const std::vector<std::string> &messages) {
    std::string box;
    // Each message has its own delimiter on both sides, so two delimiters stand between
    // neighbours. An empty list gives an empty mailbox.
    for (const std::string &m : messages)
        box += kPrefix + m + kPrefix;
    return box;
}

std::string sample_message(int i, int body_lines) {
    std::string n = std::to_string(i);
    // The day stays within 1 to 28: message 1 gets 2 and message 28 gets 1. Messages 1 to 8 with
    // two body lines have 188 bytes each, a size the listing test relies on.
    std::string m = "Date: Tue, " + std::to_string(1 + i % 28) +
                    " Mar 91 14:20 -0500\n"
                    "From: Person " +
                    n + " <p" + n +
                    "@x.example>\n"
                    "To: bob@here.example\n"
                    "Message-Id: <id" +
                    n +
                    "@x.example>\n"
                    "Subject: message number " +
                    n + "\n\n";
    for (int l = 1; l <= body_lines; l++)
        m += "Body line " + std::to_string(l) + " of message " + n + "\n";
    return m;
}
