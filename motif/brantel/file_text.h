// brantel's saved format, a text and one zero byte, and the path words it
// hands to cp and lp. No X header here.
#pragma once

#include <string>

namespace brantel {

struct Loaded {
    std::string text;          // what the editor shows
    bool inner_zero = false;   // a zero byte before the end: saving would cut the text there
};

// The text of a file's bytes: one trailing zero byte is the format's and is
// dropped; the text shown stops at the first other zero byte.
Loaded decode_file(const std::string& bytes);

// A path as a separate argument of cp or lp: one starting with "-" gets
// "./" before it, so it is not taken for an option.
std::string path_arg(const std::string& path);

}  // namespace brantel
