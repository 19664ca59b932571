// Messages, statuses and the status file of a run. Three forms on the
// standard error stream: the error line, the offset line and the fatal
// error (an error line, then the exit path with status 1).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ostrel {

// Thrown to leave the run through the exit path with this status.
struct Exit {
    int status;
};

struct Messages {
    std::string prog = "ostrel";
    std::string archive;          // the archive name as given
    FILE* err = stderr;
    FILE* status = nullptr;       // -L status file
    unsigned volume = 1;
    std::vector<std::string>* record = nullptr;  // tests: every line also kept here
    bool out_of_memory_told = false;

    void error(const std::string& object, const std::string& text);
    void offset(uint64_t at, const std::string& text);
    [[noreturn]] void fatal(const std::string& object, const std::string& text);
    void print(const std::string& line);  // a plain line of our own on err
};

// 1500000 is "1m+440k+864".
std::string size_text(uint64_t n);
std::string sys_text(int err);
std::string ctime_text(int64_t t);

}  // namespace ostrel
