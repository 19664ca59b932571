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
