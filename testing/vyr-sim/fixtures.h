// Fixture builders for vyrconfig's files: a monitor database from a
// readable description, its damaged variants, and a small COFF "gai.out".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FxFormat {
    std::string name;
    uint16_t t[27] = {};  // timing words by byte offset / 2: t[n / 2] is Tn
};

struct FxMonitor {
    std::string name;
    uint16_t vga = 1, flag = 0, delay = 0;
    uint16_t type = 1;
    int claim_formats = -1;  // n written into the header; -1: the real count
    std::vector<FxFormat> formats;
    std::vector<size_t> records_before;  // non-monitor records before this one
};

// Ways to spoil a built database.
enum FxDamage { FX_NONE, FX_MAGIC, FX_CHECK, FX_ZERO_LENGTH, FX_BACKWARD, FX_SHORT_FORMAT };

struct FxDb {
    size_t lead = 0;  // other bytes before the chain
    std::vector<FxMonitor> monitors;
    FxDamage damage = FX_NONE;
};

std::vector<uint8_t> fx_build_db(const FxDb& db);

// The description, one item a line ('#' starts a comment):
//   lead N                      N other bytes before the chain
//   monitor "NAME" [vga=N] [flag=N] [delay=N] [type=N] [claim=N]
//   format "NAME" [Tn=V]...     a format of the last monitor (n even, 0-52)
//   record N                    a non-monitor record of N bytes before the next monitor
//   damage magic|check|zero-length|backward|short-format
// Numbers may be decimal or 0x hex. False with *err set on a bad line.
bool fx_parse_db(const std::string& text, FxDb* db, std::string* err);

// A COFF object with .text, .data and, when formats_size >= 0, a FORMATS
// section of that many bytes (filled with 0xEE) placed last in the file.
std::vector<uint8_t> fx_build_gai(long formats_size);
// Offset of the FORMATS section's data in what fx_build_gai built.
size_t fx_gai_formats_offset();

bool fx_write_file(const std::string& path, const std::vector<uint8_t>& bytes);
