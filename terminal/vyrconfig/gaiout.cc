/*
 * Replaces the contents of a COFF file's FORMATS section in place. gai_update reads the whole
 * file, has coff_find_formats locate the section in those bytes, and writes through the same
 * stream only if the new contents fit. The headers are not changed, and shorter contents leave the
 * section's old tail behind them.
 */
#include "gaiout.h"

#include <errno.h>

#include <cstdio>
#include <cstring>

namespace {

uint32_t get32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

CoffWalk coff_find_formats(const uint8_t* data, size_t len, uint32_t* offset, uint32_t* size) {
    if (len < COFF_HEADER_SIZE) return COFF_BAD_FILE;
    uint64_t at = COFF_HEADER_SIZE + static_cast<uint64_t>(get16(data + COFF_OPTHDR));
    unsigned n = get16(data + COFF_NSCNS);
    // Checking the whole section table once keeps each header read in the loop inside the buffer.
    if (at + static_cast<uint64_t>(n) * COFF_SECTION_SIZE > len) return COFF_BAD_FILE;
    for (unsigned i = 0; i < n; i++, at += COFF_SECTION_SIZE) {
        const uint8_t* s = data + at;
        if (std::memcmp(s, "FORMATS\0", 8) != 0) continue;
        uint64_t start = get32(s + COFF_S_SCNPTR), bytes = get32(s + COFF_S_SIZE);
        // Both values are held in 64 bits, so two large 32-bit numbers cannot wrap and pass the
        // check.
        if (start + bytes > len) return COFF_BAD_FILE;
        *offset = static_cast<uint32_t>(start);
        *size = static_cast<uint32_t>(bytes);
        return COFF_FOUND;
    }
    return COFF_NO_FORMATS;
}

int gai_update(const std::string& path, const std::vector<uint8_t>& contents, bool* opened,
               std::string* why) {
    FILE* f = std::fopen(path.c_str(), "r+");
    *opened = f != nullptr;
    if (!f) {
        *why = std::strerror(errno);
        return -1;
    }
    std::vector<uint8_t> bytes;
    uint8_t buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    uint32_t at = 0, room = 0;
    CoffWalk w = coff_find_formats(bytes.data(), bytes.size(), &at, &room);
    int rc = -1;
    // The write comes last, after each check has passed. The seek before it is also what C
    // requires when a stream turns from reading to writing.
    if (w == COFF_BAD_FILE) *why = "not a valid object file";
    else if (w == COFF_NO_FORMATS) *why = "no FORMATS section";
    else if (contents.size() > room) *why = "FORMATS section too small";
    else if (std::fseek(f, at, SEEK_SET) != 0 ||
             std::fwrite(contents.data(), 1, contents.size(), f) != contents.size())
        *why = std::strerror(errno);
    else rc = 0;
    // Closing flushes buffered data, so a write error may first appear here; an earlier error text
    // is kept.
    if (std::fclose(f) != 0 && rc == 0) {
        *why = std::strerror(errno);
        rc = -1;
    }
    return rc;
}
