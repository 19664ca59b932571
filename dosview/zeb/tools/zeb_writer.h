// Build-time side of the code-set tables: lays out a table file from the
// byte-to-code mapping of one character set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint16_t kZebNoCode = 0xffff;  // reverse cell of a code without a byte

// codes[b] is the 16-bit code of byte b, or -1 when the set has none.
// Forward descriptors cover each run of mapped bytes; reverse descriptors
// cover runs of codes with small gaps, unmapped cells holding kZebNoCode.
bool zeb_build_table(const long codes[256], uint16_t id, std::vector<uint8_t>* out,
                     std::string* err);
