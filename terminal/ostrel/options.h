// The command line: one mode letter, flags, numeric values with suffixes,
// the status file and format command, the selection patterns and the
// words that follow the options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

constexpr const char* kOptionString = "ioptIOVCb:c:de:fghjklmns:uvxXy:Y:zFKZL:R:qA";

struct Pattern {
    std::string text;
    bool take;  // -y takes, -Y leaves out
};

struct Settings {
    char mode = 0;  // 'o' 'i' 't' 'p' 'I' 'O'
    uint64_t block = 5120, count = 1, volsize = 0, unit = 0;
    bool volsize_given = false;
    std::string status_file;
    std::string format_cmd = "/bin/false";
    bool d = false, f = false, g = false, h = false, j = false, k = false, l = false,
         m = false, n = false, u = false, v = false, x = false, z = false, F = false,
         K = false, Z = false, q = false, A = false;
    std::vector<Pattern> patterns;  // in the order given
    std::vector<std::string> words;  // after the options
};

struct OptError {
    enum Kind { NONE, USAGE, FATAL, VERSION } kind = NONE;
    std::string object, text;  // for FATAL
};

// Parses argv[1..]; `super` starts -x set.
OptError parse_options(int argc, char** argv, bool super, Settings& s);

// A sum of terms: digits then "b" (512), "k" (1024), "m" (1048576), "x"
// (the block size so far), "+" or the end. False on anything else.
bool parse_value(const std::string& text, uint64_t block, uint64_t& out);

std::string usage_text(const std::string& prog);

}  // namespace ostrel
