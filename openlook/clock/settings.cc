#include "settings.h"

#include <cctype>
#include <climits>

namespace {

// One "%d" conversion: blanks, a sign, digits. False when none or too large.
bool read_int(const std::string& s, size_t* pos, int* out) {
    size_t i = *pos;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    long long v = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (neg) v = -v;
    if (v > INT_MAX || v < INT_MIN) return false;
    *out = static_cast<int>(v);
    *pos = i;
    return true;
}

}  // namespace

Settings parse_clockrc(const std::string& text) {
    Settings s;
    int* fields[3] = {&s.face, &s.seconds, &s.date};
    size_t pos = 0;
    for (int* f : fields) {
        int v;
        if (!read_int(text, &pos, &v)) break;
        // Any other number would choose no face and no state: keep the default.
        if (v == 0 || v == 1) *f = v;
    }
    return s;
}

std::string format_clockrc(const Settings& s) {
    return std::to_string(s.face) + " " + std::to_string(s.seconds) + " " + std::to_string(s.date) + "\n";
}
