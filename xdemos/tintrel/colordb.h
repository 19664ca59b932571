// The colour database reader: lines of "red green blue name", decimal 0-255.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tintrel {

constexpr size_t kMaxColors = 1000;
constexpr size_t kMaxNameLength = 79;

struct ColorEntry {
    std::string name;
    unsigned char red = 0, green = 0, blue = 0;
};

// The entries in file order, one per distinct triple, at most kMaxColors.
// Lines that do not start with three numbers of 0-255 and a name (such as
// comments) are skipped; a name is cut at kMaxNameLength characters.
std::vector<ColorEntry> read_color_db(std::string_view text);

} // namespace tintrel
