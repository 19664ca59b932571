// zeb: loader of code-set tables, the files that map the byte codes of one
// character set to 16-bit codes and back, and the selected conversion pair.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum : int {
    ZEB_ENOFILE = -1,   // no file of that name on any directory of the list
    ZEB_EBADFILE = -2,  // short or damaged table, or a table that is not live
    ZEB_ENOMEM = -4,
};
extern int zeb_errno;

constexpr size_t kZebHeaderSize = 16;
constexpr size_t kZebDescSize = 16;
constexpr size_t kZebNameMax = 256;            // directory, "/", name and ".zeb", with NUL
constexpr size_t kZebMaxFile = 8 * 1024 * 1024;  // larger than any table's extent can be

// Forward descriptor flags.
enum : unsigned { ZEB_F_ARITH = 1, ZEB_F_TWOBYTE = 2, ZEB_F_PAIRS = 4 };
// Reverse descriptor flags.
enum : unsigned { ZEB_R_ARITH = 1, ZEB_R_TWOOUT = 2, ZEB_R_WIDE = 4, ZEB_R_HIGHROWS = 8,
                  ZEB_R_LOWROWS = 16 };

struct ZebForward {
    unsigned flags;
    uint8_t first, last;
    uint8_t second_first, second_last;  // with ZEB_F_TWOBYTE
    uint16_t base;
    const uint8_t* data;  // inside the table's image
    size_t data_size;
};

struct ZebReverse {
    unsigned flags;
    uint16_t first, last;
    uint16_t base;
    const uint8_t* data;
    size_t data_size;
};

// Descriptors share the one copy of the file: however many point at the
// same bytes, a table never holds more than the file.
struct ZebTable {
    std::vector<uint8_t> image;
    std::vector<ZebForward> forward;
    std::vector<ZebReverse> reverse;
    const uint8_t* extra;
    size_t extra_size;
    uint16_t id;
    char tag[4];  // "ZEB" while the table is live
};

// Data size of a descriptor as its fields give it, or -1 for a negative
// size or an inverted range.
long zeb_forward_size(const uint8_t* desc);
long zeb_reverse_cells(const uint8_t* desc);

// Builds a table from a whole file image; null with zeb_errno on failure.
ZebTable* zeb_parse(const uint8_t* data, size_t size);

// Finds NAME.zeb on ZEBPATH, or on `path` when ZEBPATH is unset.
ZebTable* zeb_open(const char* name, const char* path);
int zeb_select(ZebTable* target, ZebTable* source);
int zeb_close(ZebTable* table);
void zeb_set_mode(unsigned mode, uint16_t subst1, uint16_t subst2);

// The selected pair, for callers that check what is in use.
ZebTable* zeb_target();
ZebTable* zeb_source();
