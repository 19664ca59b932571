/*
 * Splits a file's raw bytes at zero bytes into editor text, and keeps path words from looking like
 * options.
 */
#include "file_text.h"

namespace brantel {

Loaded decode_file(const std::string& bytes) {
    Loaded l;
    size_t n = bytes.size();
    if (n > 0 && bytes[n - 1] == '\0') --n;
    size_t zero = bytes.find('\0');
    // With no other zero byte, find gives npos or the dropped byte's place n, and neither is below
    // n.
    l.inner_zero = zero < n;
    l.text = bytes.substr(0, l.inner_zero ? zero : n);
    return l;
}

std::string path_arg(const std::string& path) {
    return !path.empty() && path[0] == '-' ? "./" + path : path;
}

}  // namespace brantel
