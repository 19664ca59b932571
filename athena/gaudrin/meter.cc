/*
 * Turns options into settings, and counter readings into percentages and needle positions, without
 * touching X. percentages() compares two readings and passes the differences to share(); sweep()
 * then lists the steps between the old and new value, and dial_point() places them on the dial.
 */
#include "meter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace gaudrin {

int interval_for(const char* seconds) {
    long v = std::strtol(seconds, nullptr, 10);
    if (v < 1) v = 1;
    // One day at most, so that the milliseconds, 86400000, fit in an int. Text without digits
    // gives 0 and so becomes one second.
    if (v > 86400) v = 86400;
    return static_cast<int>(v) * 1000;
}

bool parse_options(int argc, char** argv, Settings* s) {
    if (argc - 1 < 2) return true;
    static const char* const mons[] = {"idle", "user", "sys", "wait"};
    for (int i = 1; i < argc; i += 2) {
        // Pairs before the incomplete one have already been stored in `s`.
        if (i + 1 >= argc) return false;
        const char* opt = argv[i];
        const char* val = argv[i + 1];
        if (std::strcmp(opt, "-host") == 0) {
            s->host = val;
        } else if (std::strcmp(opt, "-update") == 0) {
            s->interval_ms = interval_for(val);
        } else if (std::strcmp(opt, "-mon") == 0) {
            int m = -1;
            for (int k = 0; k < 4; ++k)
                if (std::strcmp(val, mons[k]) == 0) m = k;
            if (m < 0) return false;
            s->mon = m;
        } else {
            return false;
        }
    }
    return true;
}

int share(uint64_t diff, uint64_t total) {
    // `total` must not be 0, which percentages() rules out. 1 of 3 gives 33; 5 of 4 gives 125,
    // halved to 62.
    int v = static_cast<int>(static_cast<double>(diff) / (static_cast<double>(total) / 100.0));
    return v > 100 ? v / 2 : v;
}

void percentages(uint32_t prev[kDials], const uint32_t cur[kDials], int values[kDials]) {
    uint32_t diff[kDials];
    uint64_t total = 0;
    for (int i = 0; i < kDials; ++i) {
        uint32_t d = cur[i] - prev[i];
        // A difference of 2^31 or more is taken as a step backwards.
        diff[i] = static_cast<int32_t>(d) < 0 ? 0 : d;
        total += diff[i];
        prev[i] = cur[i];
    }
    if (total == 0) return;
    for (int i = 0; i < kDials; ++i) values[i] = share(diff[i], total);
}

Sweep sweep(int d, int n) {
    Sweep s;
    int step = n > d ? 1 : -1;
    for (int v = d; v != n; v += step) s.first.push_back(v);
    for (int v = d; v != n;) {
        v += step;
        s.second.push_back(v);
    }
    return s;
}

Point dial_point(int w, int h, double theta, double k) {
    int cx = w / 2 + 1, cy = h / 2 + 1;
    double r = theta * M_PI / 180.0;
    return {static_cast<int>(cx + std::sin(r) * cx * k), static_cast<int>(cy + std::cos(r) * cy * k)};
}

}  // namespace gaudrin
