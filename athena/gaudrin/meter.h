// The load meter's arithmetic: options, shares of the counters, the needle's
// sweep and the dial's geometry. No X here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gaudrin {

constexpr int kDials = 4;  // idle, user, system, I/O wait

struct Settings {
    std::string host;
    int interval_ms = 3000;
    int mon = -1;
};

// Reads the arguments left by the toolkit (argv[0] is the program); false
// for the usage exit. Nothing is read unless at least two remain.
bool parse_options(int argc, char** argv, Settings* s);

// The interval for an -update value: whole seconds, at least one.
int interval_for(const char* seconds);

// Each dial's share in percent of the time since `prev`, which becomes
// `cur`. Differences are taken modulo 2^32; one that went backwards counts
// as 0. With nothing elapsed the values stay as they are.
void percentages(uint32_t prev[kDials], const uint32_t cur[kDials], int values[kDials]);

// One share in percent, truncated toward zero; above 100 it is halved.
int share(uint64_t diff, uint64_t total);

// The values at which the needle is drawn to move from `d` to `n`: the
// first pass, then the second.
struct Sweep {
    std::vector<int> first, second;
};
Sweep sweep(int d, int n);

struct Point {
    int x, y;
};
// The point at angle `theta` degrees and radius factor `k` of a meter of
// width w and height h.
Point dial_point(int w, int h, double theta, double k);
// The angle of value v: 0 at the lower left, 50 at the top, 100 at the
// lower right.
inline double value_angle(int v) { return 330.0 - 3.0 * v; }

}  // namespace gaudrin
