// Private copies of the DOS text screen: cells, a checksum and a used length
// per row. Two of them are kept so each update compares the screen with the
// one the window shows.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kMaxCells = 4800;
constexpr int kMaxRows = 60;

struct Snapshot {
    uint16_t cells[kMaxCells];    // character low byte, attribute high byte
    uint32_t sum[kMaxRows][2];    // row checksum, low word first
    uint32_t len[kMaxRows];       // index of the last non-blank cell + 1
};

// A blank cell is a space with attribute 0x07 or 0x0F.
inline bool blank_cell(uint16_t c) { return (c & 0xF7FF) == 0x0720; }

// Rows and columns as the registers give them, cut so a screen always fits
// the snapshot.
void clamp_geometry(int* rows, int* columns);

// The checksum of one row of `columns` cells (every cell counts).
void row_checksum(const uint16_t* row, int columns, uint32_t out[2]);
int row_length(const uint16_t* row, int columns);

// Copies rows x columns cells starting `offset` bytes into `window` (a text
// buffer of `size` bytes; the copy wraps at its end as the adapter's address
// counter does) into `snap`, with checksums and lengths. Returns the number
// of all-blank rows.
int fill_snapshot(Snapshot* snap, const uint8_t* window, size_t size, size_t offset, int rows,
                  int columns);

// Checksum agreement between two runs of rows: the count of agreeing words
// (the last one never counted) halved, and the leading agreeing words halved.
int match_count(const uint32_t (*a)[2], const uint32_t (*b)[2], int n);
int run_length(const uint32_t (*a)[2], const uint32_t (*b)[2], int n);
