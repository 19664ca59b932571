/*
 * Reads layout strings into cell locations and works out the pixel sizes of rows and columns.
 * parse_layout cuts the string into entries and parses each one. For geometry, compute_axis turns
 * the children's wishes into cell sizes, share_extra spreads spare room over them, and cell_of and
 * justify then place a child. The functions keep no state, and rows and columns go through the
 * same code.
 */
#include "table_layout.h"

#include <algorithm>
#include <cstring>

namespace tbl {
namespace {

// The index of a letter is its bit number, so the order must match the enum in the header: "b" is
// at index 3 and gives 8, kBottom.
constexpr const char kLetters[] = "lrtbWHwh";
constexpr int kMaxNumber = 32767;  // the fields are signed 16-bit

// Control characters count as blank. The cast keeps bytes above 127 from turning negative and
// passing as blank too.
bool is_blank(char c) { return static_cast<unsigned char>(c) < '!'; }

int option_bit(char c) {
    // strchr would find the terminator for a zero character, hence the test.
    const char* p = c ? std::strchr(kLetters, c) : nullptr;
    return p ? 1 << (p - kLetters) : 0;
}

void skip_blanks(const std::string& s, size_t& i) {
    while (i < s.size() && is_blank(s[i])) ++i;
}

// A run of digits, or -1 when there is none.
int number(const std::string& s, size_t& i) {
    skip_blanks(s, i);
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return -1;
    int v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        // Clamping at each digit keeps the product small: 99999 ends as 32767 and a longer run
        // cannot overflow.
        v = std::min(kMaxNumber, v * 10 + (s[i] - '0'));
        ++i;
    }
    return v;
}

// Parses one entry; returns false when text is left over.
bool parse_entry(const std::string& s, Location& loc) {
    // Missing numbers become 0 and missing spans 1: "ok 2 1 3 lt" gives column 2, row 1, spans 3
    // and 1, and options 1 | 4 = 5.
    size_t i = 0;
    bool clean = true;
    skip_blanks(s, i);
    size_t start = i;
    while (i < s.size() && !is_blank(s[i])) ++i;
    if (i - start > kMaxRun) clean = false;
    loc.name = i > start ? s.substr(start, std::min(i - start, kMaxRun)) : "No Name";
    int* fields[] = {&loc.col, &loc.row, &loc.hspan, &loc.vspan};
    for (int* f : fields) {
        int v = number(s, i);
        *f = v < 0 ? 0 : v;
    }
    if (loc.hspan == 0) loc.hspan = 1;
    if (loc.vspan == 0) loc.vspan = 1;
    skip_blanks(s, i);
    for (size_t n = 0; i < s.size() && option_bit(s[i]); ++i, ++n) {
        if (n == kMaxRun) {
            clean = false;
            break;
        }
        loc.options |= option_bit(s[i]);
    }
    skip_blanks(s, i);
    return clean && i >= s.size();
}

}  // namespace

int parse_options(const std::string& s) {
    int bits = 0;
    for (char c : s) bits |= option_bit(c);
    return bits;
}

Parsed parse_layout(const std::string& s) {
    Parsed out;
    size_t from = 0;
    for (;;) {
        size_t semi = s.find(';', from);
        std::string text = s.substr(from, semi == std::string::npos ? semi : semi - from);
        bool last = semi == std::string::npos;
        // Only the tail may be dropped: "a;b;" holds two entries, but "a;;b" holds three, the
        // middle one called "No Name".
        if (last && std::all_of(text.begin(), text.end(), is_blank)) break;
        Location loc;
        // A malformed entry is reported and still kept with whatever was parsed.
        if (!parse_entry(text, loc)) out.malformed.push_back(text);
        out.entries.push_back(loc);
        if (last) break;
        from = semi + 1;
    }
    return out;
}

Axis compute_axis(std::vector<Extent> children, int spacing) {
    Axis a;
    size_t count = 0;
    for (const Extent& c : children) count = std::max(count, size_t(c.start) + c.span);
    a.size.assign(count, 0);
    a.fixed.assign(count, false);
    for (const Extent& c : children)
        if (c.fixes)
            for (int k = 0; k < c.span; ++k) a.fixed[c.start + k] = true;
    // Narrow spans go first, so a wide child adds only what its cells still lack.
    std::stable_sort(children.begin(), children.end(),
                     [](const Extent& x, const Extent& y) { return x.span < y.span; });
    for (const Extent& c : children) {
        std::vector<int> part;
        int have = 0;
        for (int k = c.start; k < c.start + c.span; ++k) {
            have += a.size[k];
            if (!a.fixed[k]) part.push_back(k);
        }
        if (part.empty())
            for (int k = c.start; k < c.start + c.span; ++k) part.push_back(k);
        // The gaps inside a span count towards it: want 101 over cells of 30 and 40 with spacing 4
        // needs 27 more, shared as 13 and 14.
        int need = c.want - have - (c.span >= 2 ? (c.span - 1) * spacing : 0);
        if (need <= 0) continue;
        int each = need / int(part.size());
        for (size_t k = 0; k + 1 < part.size(); ++k) a.size[part[k]] += each;
        a.size[part.back()] += need - each * int(part.size() - 1);
    }
    for (int s : a.size) a.total += s;
    return a;
}

// Three cells totalling 90, margin 5 and spacing 4 give 10 + 90 + 8 = 108.
int preferred_length(const Axis& a, int margin, int spacing) {
    int n = int(a.size.size());
    int len = 2 * margin + a.total + (n > 0 ? (n - 1) * spacing : 0);
    return std::min(len, 65535);
}

std::vector<int> share_extra(const Axis& a, int extra) {
    std::vector<int> sizes = a.size;
    if (extra <= 0 || sizes.empty()) return sizes;
    std::vector<size_t> part;
    for (size_t k = 0; k < sizes.size(); ++k)
        if (!a.fixed[k]) part.push_back(k);
    if (part.empty())
        for (size_t k = 0; k < sizes.size(); ++k) part.push_back(k);
    int each = extra / int(part.size());
    for (size_t k = 0; k + 1 < part.size(); ++k) sizes[part[k]] += each;
    // The last cell takes the remainder, so no pixel is lost: 10 over three cells is 3, 3 and 4.
    sizes[part.back()] += extra - each * int(part.size() - 1);
    return sizes;
}

// The caller must keep start + span within sizes, as nothing is checked. For sizes 30, 40, 50,
// margin 5 and spacing 4, start 1 and span 2 give position 39 and length 94.
Cell cell_of(const std::vector<int>& sizes, int margin, int spacing, int start, int span) {
    Cell c;
    c.pos = margin + start * spacing;
    for (int k = 0; k < start; ++k) c.pos += sizes[k];
    for (int k = start; k < start + span; ++k) c.len += sizes[k];
    c.len += (span - 1) * spacing;
    return c;
}

int justify(int len, int outer, bool low, bool high) {
    if (low) return 0;
    if (high) return len - outer;
    // Negative when the child is larger than its cell: 20 and 30 give -5, an equal overhang on
    // both sides.
    return (len - outer) / 2;
}

}  // namespace tbl
