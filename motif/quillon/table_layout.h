// The Table widget's pure half: the layout-string grammar and the sharing
// of space among rows and columns. No X header here.
#pragma once

#include <string>
#include <vector>

namespace tbl {

// Option bits, one per letter of "lrtbWHwh".
enum : int {
    kLeft = 1, kRight = 2, kTop = 4, kBottom = 8,
    kFixedWidth = 16, kFixedHeight = 32, kKeepWidth = 64, kKeepHeight = 128,
};

// Longest name or option run taken from one entry; the rest is junk.
constexpr size_t kMaxRun = 128;

struct Location {
    std::string name;
    int col = 0, row = 0, hspan = 1, vspan = 1;
    int options = 0;
};

struct Parsed {
    std::vector<Location> entries;
    // The text of each entry that held more than the grammar takes.
    std::vector<std::string> malformed;
};

// The bits of the option letters in `s`; other characters add none.
int parse_options(const std::string& s);

// Entries separated by ";"; blank-only text after the last ";" is no entry.
Parsed parse_layout(const std::string& s);

// One child along one axis: first cell, span, whether it fixes its cells
// (W or H) and its preferred outer size.
struct Extent {
    int start = 0, span = 1;
    bool fixes = false;
    int want = 0;
};

struct Axis {
    std::vector<int> size;
    std::vector<bool> fixed;
    int total = 0;
};

// Column widths (or row heights) from the children's wishes.
Axis compute_axis(std::vector<Extent> children, int spacing);

// The preferred length of the table along the axis, 16-bit; with no cells
// it is the two margins alone.
int preferred_length(const Axis& a, int margin, int spacing);

// A copy of the sizes with `extra` pixels shared among the cells that may
// grow (all when every cell is fixed); nothing when `extra` <= 0.
std::vector<int> share_extra(const Axis& a, int extra);

struct Cell {
    int pos = 0, len = 0;
};
Cell cell_of(const std::vector<int>& sizes, int margin, int spacing, int start, int span);

// Offset of a child of outer length `outer` in a cell of length `len`:
// `low` (l or t) wins over `high` (r or b); neither centres it.
int justify(int len, int outer, bool low, bool high);

}  // namespace tbl
