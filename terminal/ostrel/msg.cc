/*
 * Prints message lines on the error stream, flushing each, and repeats errors with volume number
 * and time in the status file when one is open. A fatal error takes the same path and then throws,
 * so it is recorded before the run unwinds. The helpers turn sizes, error numbers and times into
 * text for these lines.
 */
#include "msg.h"

#include <cstring>
#include <ctime>

namespace ostrel {

void Messages::print(const std::string& line) {
    std::fputs(line.c_str(), err);
    std::fflush(err);
    if (record) record->push_back(line);
}

void Messages::error(const std::string& object, const std::string& text) {
    print(prog + ": \"" + object + "\": " + text + "\n");
    if (status) {
        std::fprintf(status, "%s: \"%s\": %s (disk %u) at %s\n", prog.c_str(), object.c_str(),
                     text.c_str(), volume, ctime_text(std::time(nullptr)).c_str());
        std::fflush(status);
    }
}

void Messages::offset(uint64_t at, const std::string& text) {
    print(prog + ": \"" + archive + "\" [offset " + size_text(at) + "]: " + text + "\n");
}

void Messages::fatal(const std::string& object, const std::string& text) {
    error(object, text);
    throw Exit{1};
}

// Takes off megabytes, then kilobytes, and prints the remaining bytes even when zero: 2048 gives
// "2k+0".
std::string size_text(uint64_t n) {
    char buf[80];
    std::string out;
    if (n >= 1048576) {
        std::snprintf(buf, sizeof buf, "%llum+", static_cast<unsigned long long>(n >> 20));
        out += buf;
        n &= 1048575;
    }
    if (n >= 1024) {
        std::snprintf(buf, sizeof buf, "%lluk+", static_cast<unsigned long long>(n >> 10));
        out += buf;
        n &= 1023;
    }
    std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(n));
    return out + buf;
}

std::string sys_text(int err) {
    if (err >= 1 && err <= 151) return std::strerror(err);
    return "Unknown error (errno " + std::to_string(err) + ")";
}

std::string ctime_text(int64_t t) {
    time_t tt = static_cast<time_t>(t);
    char buf[64];
    struct tm tm;
    // The newline belongs to the result, so a format ending in this text needs none.
    if (!localtime_r(&tt, &tm) || !std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y\n", &tm))
        return "?\n";
    return buf;
}

}  // namespace ostrel
