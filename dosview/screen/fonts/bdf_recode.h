// Re-encodes a Unicode BDF font into an 8-bit code page.
#pragma once

#include <cstdint>
#include <string>

struct RecodeNames {
    std::string xlfd;      // the new FONT name
    std::string registry;  // CHARSET_REGISTRY
    std::string encoding;  // CHARSET_ENCODING
};

// map[b] is the Unicode character that byte b shows. Bytes whose character
// the font lacks are left out (the server draws its default character, set
// to the space). Returns the new BDF text, or "" when `bdf` is not a BDF
// font.
std::string recode_bdf(const std::string& bdf, const uint32_t map[256], const RecodeNames& names);
