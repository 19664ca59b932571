// tabbin's command line, read into values or into the message and status
// the program must end with.
#pragma once

#include <string>
#include <vector>

namespace tabbin {

struct Options {
    std::string display, geometry, title; // empty when not given
    bool iconic = false;
    double speed = 16.0;
    long tick_us = 125000; // any positive count of microseconds
};

struct Parsed {
    Options opts;
    bool done = false; // end now with `status` after printing `message`
    int status = 0;
    std::string message; // for the standard error stream
};

// argv[0] is the program name used in the messages.
Parsed parse_options(const std::vector<std::string> &argv);

std::string usage(const std::string &prog);

} // namespace tabbin
