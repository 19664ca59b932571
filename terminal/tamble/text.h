// The pure pieces of tamble: answers typed at its prompts, the forward
// search and the page text for the screen and the print file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tamble {

constexpr int kPageSize = 256;
constexpr int kRowBytes = 16;
constexpr size_t kAnswerMax = 99;    // prompt answers are cut here
constexpr size_t kSearchWindow = 1000;

// A hexadecimal digit's value, either case; -1 for anything else.
int hex_digit(int c);

// A hexadecimal search answer as bytes: blanks are skipped; a digit followed
// by a blank or the end is one byte, otherwise two digits make one. False
// when the answer holds anything but digits and blanks.
bool parse_hex_bytes(const std::string& answer, std::string* bytes);

// A jump answer scanned as a signed hexadecimal number (leading blanks and
// "0x" allowed); false when it holds no number. Values too large saturate.
bool parse_jump(const std::string& answer, int64_t* value);

// Reads up to n bytes at off into buf; returns the count (fewer at the end).
using ReadAt = std::function<size_t(uint64_t off, char* buf, size_t n)>;

// The first offset at or after `from` and below `limit` where `needle`
// starts, or -1. Reads windows of `window` bytes, each next one overlapping
// the last by the needle's length less one, and stops at a read shorter
// than the needle.
int64_t search_forward(const ReadAt& read, uint64_t from, uint64_t limit,
                       const std::string& needle, size_t window = kSearchWindow);

// n bytes as lower-case pairs, each followed by a blank.
std::string hex_pairs(const uint8_t* p, int n);
// n bytes as characters, "." for any outside 32 to 126.
std::string shown_chars(const uint8_t* p, int n);

struct PrintPage {
    std::string name;
    uint64_t size = 0;
    bool read_only = false;
    uint64_t cursor_offset = 0;
    std::string comment;
    const uint8_t* bytes = nullptr;
    int len = 0;
};
// The dump of one page that a print appends to the print file.
std::string format_print(const PrintPage& p);

}  // namespace tamble
