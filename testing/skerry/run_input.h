// Runs a command of the mail tests with its standard input read from a
// file and its output and error streams merged, and waits for it.
#pragma once

#include <string>
#include <vector>

struct RunResult {
    int status = -1; // exit status, or 128 + signal
    std::string out;
};

RunResult run_with_input(const std::vector<std::string> &cmd, const std::string &in_path);

// Replaces this process with cmd (its first word a path); exits 127 when
// that fails.
[[noreturn]] void exec_command(const std::vector<std::string> &cmd);

// A wait status as one number: the exit status, or 128 + signal.
int exit_code(int status);
