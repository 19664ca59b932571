/*
 * Reads the arguments once from left to right into a Parsed. An option with a value checks the
 * next argument, stores it and skips it, so a repeated option keeps its last value. A help
 * request, a bad value or an unknown word stops the reading at once with `done`, a message and a
 * status; printing and exiting are left to the caller.
 */
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace tabbin {

namespace {

constexpr size_t kMaxText = 255;

bool starts_with(const std::string &s, const char *prefix) {
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool parse_tick(const std::string &s, long *out) {
    if (s.empty())
        return false;
    char *end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good value fail.
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || v <= 0)
        return false;
    *out = v;
    return true;
}

bool parse_speed(const std::string &s, double *out) {
    if (s.empty())
        return false;
    char *end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // "nan" and "inf" are valid input to strtod, and NaN also passes v <= 0 as false, so the
    // isfinite test is needed. Overflow yields infinity and is refused here too.
    if (*end != '\0' || !std::isfinite(v) || v <= 0)
        return false;
    *out = v;
    return true;
}

bool fits(const std::string &s) {
    return s.size() <= kMaxText;
}

} // namespace

std::string usage(const std::string &prog) {
    return "Usage: " + prog +
           " [-display <display>] [-geometry <geometry>] \\\n"
           "  [-title <title>] [-name <title>] [-iconic] \\\n"
           "  [-speed <speed>] [-time <time>] [-help]\n";
}

Parsed parse_options(const std::vector<std::string> &argv) {
    Parsed p;
    const std::string prog = argv.empty() ? "tabbin" : argv[0];
    // Returns a copy of p, with the options read so far still in it.
    auto fail = [&](const char *option) {
        p.done = true;
        p.status = 1;
        p.message = prog + ": " + option + " option error.\n";
        return p;
    };
    for (size_t i = 1; i < argv.size(); ++i) {
        const std::string &a = argv[i];
        bool has_value = i + 1 < argv.size();
        // Any argument beginning with -h counts as help, but just where an option is expected: in
        // "-title -h" the title becomes "-h".
        if (starts_with(a, "-h")) {
            p.done = true;
            p.message = usage(prog);
            return p;
        } else if (a == "-display") {
            if (!has_value || !fits(argv[i + 1]))
                return fail("-display");
            p.opts.display = argv[++i];
        } else if (starts_with(a, "-geom")) {
            if (!has_value || !fits(argv[i + 1]))
                return fail("-geometry");
            p.opts.geometry = argv[++i];
        } else if (a == "-title" || a == "-name") {
            if (!has_value || !fits(argv[i + 1]))
                return fail("-title");
            p.opts.title = argv[++i];
        } else if (a == "-iconic") {
            p.opts.iconic = true;
        } else if (a == "-speed") {
            if (!has_value || !parse_speed(argv[i + 1], &p.opts.speed))
                return fail("-speed");
            ++i;
        } else if (a == "-time") {
            if (!has_value || !parse_tick(argv[i + 1], &p.opts.tick_us))
                return fail("-time");
            ++i;
        } else {
            p.done = true;
            p.status = 1;
            p.message = prog + ": Unknown option \"" + a + "\".\n" + usage(prog);
            return p;
        }
    }
    return p;
}

} // namespace tabbin
