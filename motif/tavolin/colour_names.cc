/*
 * Cuts the database text into pieces, parses each as three integers and one word, and keeps each
 * name that differs from the last one kept, until kMaxColours are held.
 */
#include "colour_names.h"

#include <strings.h>

#include <cstdio>

namespace tv {

namespace {

constexpr size_t kLineMax = 79;

// The name when the line is exactly "R G B word".
bool parse_line(const std::string& line, std::string* name) {
    int r, g, b, used = 0;
    char word[kLineMax + 1];
    if (sscanf(line.c_str(), "%d %d %d %79s %n", &r, &g, &b, word, &used) != 4) return false;
    // The format's last blank swallows trailing spaces before %n counts, so "1 2 3 red " passes,
    // while "1 2 3 navy blue" stops at 11 of 15 characters and is refused.
    if (used == 0 || static_cast<size_t>(used) != line.size()) return false;
    *name = word;
    return true;
}

bool same_as_previous(const std::string& a, const std::string& b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    return strncasecmp(a.c_str(), b.c_str(), n) == 0;
}

}  // namespace

ColourNames read_colour_names(const std::string& text) {
    ColourNames out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string::npos ? text.size() : nl;
        size_t len = end - pos;
        bool whole = len <= kLineMax;
        std::string line = text.substr(pos, whole ? len : kLineMax);
        // A 100-character line gives pieces of 79 and 21; just the last one steps over the
        // newline.
        pos = whole ? end + 1 : pos + kLineMax;
        std::string name;
        if (!parse_line(line, &name)) continue;
        if (!out.names.empty() && same_as_previous(out.names.back(), name)) continue;
        out.names.push_back(name);
        if (out.names.size() == kMaxColours) {
            out.limit_reached = true;
            break;
        }
    }
    return out;
}

}  // namespace tv
