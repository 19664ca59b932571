// The FORMATS section of the board's microcode object "gai.out" (COFF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum CoffField : size_t {
    COFF_HEADER_SIZE = 20,
    COFF_NSCNS = 2,      // uint16 number of sections
    COFF_OPTHDR = 16,    // uint16 optional header size
    COFF_SECTION_SIZE = 40,
    COFF_S_SIZE = 16,    // uint32 section size
    COFF_S_SCNPTR = 20,  // uint32 file offset of the section's data
};

enum CoffWalk { COFF_FOUND, COFF_BAD_FILE, COFF_NO_FORMATS };

// Finds the FORMATS section in the file's bytes; its data must lie inside
// the file. *offset and *size describe it on COFF_FOUND.
CoffWalk coff_find_formats(const uint8_t* data, size_t len, uint32_t* offset, uint32_t* size);

// Writes the section contents into the file at `path` when they fit the
// FORMATS section. 0 on success; otherwise -1 with *why set (the system
// error text, or what is wrong with the file) and nothing written; *opened
// tells whether the file opened at all.
int gai_update(const std::string& path, const std::vector<uint8_t>& contents, bool* opened,
               std::string* why);
