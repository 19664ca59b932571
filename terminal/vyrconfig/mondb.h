// The monitor database: a chain of records that ends the file, read whole
// into memory, with accessors and an in-place writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr int kMlMaxMonitors = 128;
constexpr int kMlMaxFormats = 10;
constexpr size_t kMlHeadSize = 20;
constexpr size_t kMlMonHeader = 166;
constexpr size_t kMlFormatSize = 114;
constexpr size_t kMlEndSize = 30;
constexpr int kMlTimingWords = 27;

// Error codes besides a system error number.
constexpr unsigned kMlDamaged = 0xFFFF;
constexpr unsigned kMlNoMemory = 0xFFF7;

// Field offsets within the records.
enum : size_t {
    ML_BACK = 0,        // int32 back link (head: chain length)
    ML_LEN = 4,         // int32 record length (end record: minus chain length)
    ML_TYPE = 18,       // uint16 record type
    ML_NAME = 98,       // char[41] monitor name, blank padded
    ML_NAME_LEN = 41,
    ML_NUMDSP = 158,    // uint16 number of formats
    ML_VGA = 160,       // uint16 VGA support
    ML_FLAG = 162,      // uint16 monitor flag
    ML_DELAY = 164,     // uint16 delay in 1/60 s
    ML_FMT_NAME_LEN = 20,
    ML_FMT_PREFIX = 60, // format bytes before the timing block
    ML_END_CHECK = 20,  // end record: int32, its +4 plus 1
    ML_END_VERSION = 24,
    ML_END_MAGIC = 26,
};

struct MlMonitor {
    uint8_t hdr[kMlMonHeader];
    uint8_t fmt[kMlMaxFormats][kMlFormatSize];
    int n;
};

struct MlDb {
    FILE* fp = nullptr;
    int mode = 0;
    std::string path;
    long head_pos = 0;
    uint8_t end[kMlEndSize] = {};
    std::vector<MlMonitor> mons;
    unsigned err = 0;
};

// Outcome of walking a chain held in memory.
enum MlParse { ML_OK, ML_DAMAGED, ML_SHORT_END };

// Reads the chain from the whole file's bytes into db (monitors, head
// position, end record). Never reads outside data.
MlParse ml_parse(const uint8_t* data, size_t size, MlDb* db);
// The bytes that follow the head record when db is written back: every
// monitor with its links renumbered, then the end record. *chain gets the
// chain length that goes into the head record.
std::vector<uint8_t> ml_chain_bytes(MlDb* db, int32_t* chain);

// Called for internal errors with their text; must not return. The default
// prints "Internal error: %s" and exits 1.
using MlFatal = void (*)(const char* text);
void ml_set_internal_error(MlFatal f);
[[noreturn]] void ml_internal_error(const char* text);

// mode 0 read-write (created when missing), 1 read-only, 2 read-write.
// 1 on success; 0 with db->err set.
int mlOpen(MlDb* db, const char* path, int mode);
int mlClose(MlDb* db, int write);
int mlNumMonitors(const MlDb* db);
void mlGetMonName(const MlDb* db, int mon, char* buf);  // buf: 42 bytes
unsigned mlGetVga(const MlDb* db, int mon);
bool mlFlagClear(const MlDb* db, int mon);
double mlGetDelay(const MlDb* db, int mon);
int mlNumDsp(const MlDb* db, int mon);
void mlGetDspName(const MlDb* db, int mon, int dsp, char* buf);  // buf: 21 bytes
void mlGetDspTiming(const MlDb* db, int mon, int dsp, uint16_t* words);  // 27 words
