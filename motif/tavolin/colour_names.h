// The colour names worth listing, read from an X colour-name database
// ("R G B name" lines). No X header.
#pragma once

#include <string>
#include <vector>

namespace tv {

constexpr size_t kMaxColours = 500;

struct ColourNames {
    std::vector<std::string> names;
    bool limit_reached = false;  // stopped at kMaxColours
};

// Keeps lines of exactly three numbers and one word (two-word names are
// skipped); drops a name equal, case-blind over the shorter length, to the
// one kept just before (gray10 after gray1, GRAY after gray). Lines are
// read in pieces of at most 79 characters, as a line buffer of 80 would.
ColourNames read_colour_names(const std::string& text);

}  // namespace tv
