/*
 * Turns a wrapping window of text memory into a flat copy with a checksum and a used length per
 * row, and compares two runs of such checksums. fill_snapshot clamps the geometry first, because
 * its row indexes rely on that, and then copies. It derives sums and lengths from the copy, not
 * from the window, so they agree with the stored cells even if the window changes meanwhile.
 */
#include "snapshot.h"

#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "video memory is read as little-endian words");

void clamp_geometry(int* rows, int* columns) {
    if (*columns != 40 && *columns != 132) *columns = 80;
    if (*rows < 1) *rows = 1;
    if (*rows > kMaxRows) *rows = kMaxRows;
    // Of the three widths only 132 can need this cut: 60 * 132 is 7920 cells, so 36 rows remain,
    // while 60 * 80 is exactly 4800.
    if (*rows * *columns > kMaxCells) *rows = kMaxCells / *columns;
}

void row_checksum(const uint16_t* row, int columns, uint32_t out[2]) {
    static const uint32_t kK[4] = {0, 0x55555555, 0xAAAAAAAA, 0x99999999};
    int words = columns / 2;
    int groups = (words + 3) / 4;
    uint32_t lo = 0, hi = 0;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(row);
    for (int gi = 0; gi < groups; gi++) {
        uint32_t g = static_cast<uint32_t>(groups - gi);
        for (int j = 0; j < 4; j++) {
            int idx = gi * 4 + j;
            if (idx >= words) break;  // a short last group (132 columns)
            uint32_t w;
            std::memcpy(&w, p + 4 * idx, 4);
            lo += w;
            lo ^= g;
            lo ^= kK[j];
            // The bit that enters lo is the top bit of the already shifted hi, so the order of
            // these two lines is part of the checksum.
            hi = (hi << 1) | (lo >> 31);
            lo = (lo << 1) | (hi >> 31);
        }
    }
    out[0] = lo;
    out[1] = hi;
}

int row_length(const uint16_t* row, int columns) {
    for (int c = columns - 2; c >= 0; c -= 2) {
        if (blank_cell(row[c]) && blank_cell(row[c + 1])) continue;
        return blank_cell(row[c + 1]) ? c + 1 : c + 2;
    }
    return 0;
}

int fill_snapshot(Snapshot* snap, const uint8_t* window, size_t size, size_t offset, int rows,
                  int columns) {
    clamp_geometry(&rows, &columns);
    size &= ~static_cast<size_t>(1);
    size_t want = static_cast<size_t>(rows) * columns * 2;
    uint8_t* dst = reinterpret_cast<uint8_t*>(snap->cells);
    if (size == 0) {
        // Zero cells do not count as blank, so an empty window gives full row lengths and returns
        // 0.
        std::memset(dst, 0, want);
    } else {
        offset %= size;
        size_t done = 0;
        while (done < want) {
            // With size 0x4000 and offset 0x3FF0 the first pass copies 16 bytes and the next goes
            // on from the window's start.
            size_t n = size - offset < want - done ? size - offset : want - done;
            std::memcpy(dst + done, window + offset, n);
            done += n;
            offset = 0;
        }
    }
    int blank = 0;
    for (int r = 0; r < rows; r++) {
        const uint16_t* row = snap->cells + r * columns;
        row_checksum(row, columns, snap->sum[r]);
        snap->len[r] = static_cast<uint32_t>(row_length(row, columns));
        if (snap->len[r] == 0) blank++;
    }
    return blank;
}

int match_count(const uint32_t (*a)[2], const uint32_t (*b)[2], int n) {
    if (n <= 0) return 0;
    int count = 0;
    // Three equal rows compare five words here, and 5 / 2 gives 2; a single row can never count.
    for (int i = 0; i < 2 * n - 1; i++)
        if (a[i / 2][i % 2] == b[i / 2][i % 2]) count++;
    return count / 2;
}

int run_length(const uint32_t (*a)[2], const uint32_t (*b)[2], int n) {
    if (n <= 0) return 0;
    int i = 0;
    while (i < 2 * n && a[i / 2][i % 2] == b[i / 2][i % 2]) i++;
    return i / 2;
}
