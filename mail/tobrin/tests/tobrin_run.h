// Runs the built tobrin for a test: inside nsrun with an empty tailoring
// file at its fixed path and the fake resend at its fixed path, with HOME in
// the test's directory. Through pipes (the short form) or a pty.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "run_input.h"

constexpr const char *kPrefix = "\001\001\001\001\n";


// The command line that starts tobrin with args for a home directory.
std::vector<std::string> tobrin_command(const std::string &home,
                                        const std::vector<std::string> &args,
                                        const std::vector<std::string> &env = {});
// Runs to the end with input on a pipe (the short form).
RunResult run_tobrin(const std::string &home, const std::vector<std::string> &args,
                     const std::string &input, const std::vector<std::string> &env = {});

// As run_tobrin, with the standard input opened from path.
RunResult run_tobrin_from(const std::string &home, const std::vector<std::string> &args,
                          const std::string &path, const std::vector<std::string> &env = {});

// A tobrin started on a pty, driven by keys, its screen text collected.
class PtyTobrin {
  public:
    PtyTobrin(const std::string &home, const std::vector<std::string> &args,
              const std::vector<std::string> &env = {});
    explicit PtyTobrin(const std::vector<std::string> &command);
    void hangup(); // SIGHUP, as when the terminal goes away
    ~PtyTobrin();
    void send(const std::string &keys);
    // Waits until text appears in the output after the last expect; false
    // after a few seconds.
    bool expect(const std::string &text);
    const std::string &output() const { return out_; }
    int wait_exit();

  private:
    void pump(int timeout_ms);
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string out_;
    size_t seen_ = 0;
};

// A framed mailbox of messages given as text.
std::string framed(const std::vector<std::string> &messages);
// Message i (from 1) of the standard test mailbox.
std::string sample_message(int i, int body_lines = 2);
