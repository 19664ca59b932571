// The binary index beside a mailbox: a fixed little-endian header and one
// fixed record per message. Encoded field by field, never as a memory image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int32_t kIndexVersion = 0x6832;
constexpr int32_t kIndexVersionOld = 0x6831;
constexpr size_t kHeaderSize = 36;
constexpr size_t kOldHeaderSize = 20;
constexpr size_t kRecordSize = 128;
constexpr int kMaxMessages = 2000;

// Message flags.
enum : int32_t {
    F_DELETED = 0x0001,
    F_PUT = 0x0002,
    F_NEW = 0x0004,
    F_KEEP = 0x0008,
    F_ANSWERED = 0x0010,
    F_FORWARDED = 0x0020,
    F_REST = 0x4000,    // stands for itself and the rest of the mailbox
    F_SELECTED = 0x8000 // in memory only
};

struct IndexHeader {
    int32_t version = kIndexVersion;
    int32_t mtime = 0;
    int32_t count = 0;
    int32_t current = 0;
    int32_t offset = 0; // just past the last message recorded
    int32_t mark = 0;
    int32_t reserved[3] = {0, 0, 0};
};

struct Record {
    int32_t start = 0;
    int32_t length = 0;
    int32_t flags = 0;
    int32_t date = 0;     // seconds since 1970 GMT; 0 absent, -1 unreadable
    char datestr[9] = {}; // "dd Mon yy", no NUL
    char from[30] = {};
    char to[30] = {};
    char subject[40] = {};
};

void encode_header(const IndexHeader &h, unsigned char out[kHeaderSize]);
void encode_record(const Record &r, unsigned char out[kRecordSize]);
// size is kHeaderSize, or kOldHeaderSize for the old format (mark and the
// reserved words then stay 0).
IndexHeader decode_header(const unsigned char *in, size_t size);
Record decode_record(const unsigned char *in);

enum class IndexError { None, Version, Corrupt };

struct IndexImage {
    IndexHeader header;
    std::vector<Record> records;
    bool old_format = false;
};

// Reads a whole index file image and checks it against the mailbox size:
// count within the limit, current and mark in range, every record inside the
// recorded part of the mailbox, every text field terminated. The first file
// word is returned in *version for the version message.
IndexError index_read(std::string_view file, int64_t mailbox_size, IndexImage *out,
                      int32_t *version);
// The whole file image for a header and its records.
std::string index_image(const IndexHeader &h, const std::vector<Record> &records);

// "dir/._base" or "._name".
std::string index_name(const std::string &mailbox);
