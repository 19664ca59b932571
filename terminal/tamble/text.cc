/*
 * Turns typed answers into bytes or a number, searches for a byte string through a reader the
 * caller supplies, and lays out a page as hexadecimal and character text. Both parsers rest on
 * hex_digit, and format_print joins the output of hex_pairs and shown_chars row by row. Nothing is
 * kept between calls.
 */
#include "text.h"

#include <cstdio>
#include <cstring>

namespace tamble {

int hex_digit(int c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool parse_hex_bytes(const std::string& answer, std::string* bytes) {
    bytes->clear();
    size_t i = 0, n = answer.size();
    while (i < n) {
        // Only a space is skipped; a tab reaches hex_digit and rejects the answer.
        if (answer[i] == ' ') {
            i++;
            continue;
        }
        int hi = hex_digit(static_cast<unsigned char>(answer[i]));
        if (hi < 0)
            return false;
        // Pairs are taken from the left, so "d0a" gives 0xd0 and then 0x0a from the single digit
        // left over.
        int lo = i + 1 < n ? hex_digit(static_cast<unsigned char>(answer[i + 1])) : -1;
        if (lo < 0) {
            if (i + 1 < n && answer[i + 1] != ' ')
                return false;
            bytes->push_back(static_cast<char>(hi));
            i += 1;
        } else {
            bytes->push_back(static_cast<char>(hi << 4 | lo));
            i += 2;
        }
    }
    return true;
}

bool parse_jump(const std::string& answer, int64_t* value) {
    size_t i = 0, n = answer.size();
    while (i < n && (answer[i] == ' ' || answer[i] == '\t'))
        i++;
    bool neg = false;
    if (i < n && (answer[i] == '-' || answer[i] == '+'))
        neg = answer[i++] == '-';
    // The prefix is skipped only when a digit follows it. In "0x" or "0xg" the zero is read as the
    // number and scanning stops at the x.
    if (n - i >= 3 && answer[i] == '0' && (answer[i + 1] == 'x' || answer[i + 1] == 'X') &&
        hex_digit(static_cast<unsigned char>(answer[i + 2])) >= 0)
        i += 2;
    if (i >= n || hex_digit(static_cast<unsigned char>(answer[i])) < 0)
        return false;
    int64_t v = 0;
    // The test comes before the shift, which could otherwise overflow. Once v is INT64_MAX it
    // stays there for the remaining digits, and its negative still fits.
    for (int d; i < n && (d = hex_digit(static_cast<unsigned char>(answer[i]))) >= 0; i++)
        v = v > (INT64_MAX >> 4) ? INT64_MAX : v << 4 | d;
    *value = neg ? -v : v;
    return true;
}

int64_t search_forward(const ReadAt& read, uint64_t from, uint64_t limit,
                       const std::string& needle, size_t window) {
    size_t len = needle.size();
    // This also keeps the step below at one or more; a needle one byte longer than the window
    // would make it zero and the loop would not advance.
    if (len == 0 || len > window)
        return -1;
    std::string buf(window, '\0');
    // With a window of 1000 and a needle of 4 the step is 997, so the last three bytes are read
    // again and a match across the edge is seen whole.
    for (uint64_t at = from; at < limit; at += window + 1 - len) {
        size_t got = read(at, &buf[0], window);
        if (got < len)
            break;
        const void* hit = memmem(buf.data(), got, needle.data(), len);
        if (hit) {
            uint64_t off = at + static_cast<uint64_t>(static_cast<const char*>(hit) - buf.data());
            // A window can reach beyond the limit. The hit is the first in its window, so if it
            // lies too far, later ones do too.
            return off < limit ? static_cast<int64_t>(off) : -1;
        }
    }
    return -1;
}

std::string hex_pairs(const uint8_t* p, int n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < n; i++) {
        s += kDigits[p[i] >> 4];
        s += kDigits[p[i] & 15];
        s += ' ';
    }
    return s;
}

std::string shown_chars(const uint8_t* p, int n) {
    std::string s;
    for (int i = 0; i < n; i++)
        s += p[i] >= 32 && p[i] <= 126 ? static_cast<char>(p[i]) : '.';
    return s;
}

std::string format_print(const PrintPage& p) {
    std::string out = "File: " + p.name + "    (";
    char num[32];
    std::snprintf(num, sizeof num, "%llx", static_cast<unsigned long long>(p.size));
    out += std::string(num) + " bytes) " + (p.read_only ? "(read only)" : "") + "\nByte: ";
    std::snprintf(num, sizeof num, "%llx", static_cast<unsigned long long>(p.cursor_offset));
    out += std::string(num) + "      " + p.comment + "\n";
    for (int row = 0; row * kRowBytes < p.len; row++) {
        int n = p.len - row * kRowBytes < kRowBytes ? p.len - row * kRowBytes : kRowBytes;
        const uint8_t* b = p.bytes + row * kRowBytes;
        std::snprintf(num, sizeof num, "%02x    ", row * kRowBytes);
        // Each missing byte is replaced by three blanks, the width of one pair, which keeps the
        // character column aligned on a short last row.
        out += num + hex_pairs(b, n) + std::string(3 * (kRowBytes - n), ' ') + "   " +
               shown_chars(b, n) + "\n";
    }
    // Six blanks match the row label: two digits and four blanks.
    out += "      ";
    for (int d = 0; d < kRowBytes; d++) {
        std::snprintf(num, sizeof num, "%x  ", d);
        out += num;
    }
    return out + "   0123456789abcdef\n\n";
}

}  // namespace tamble
