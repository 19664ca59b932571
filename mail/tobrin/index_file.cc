/*
 * Converts the index between memory and its byte image, and refuses an image that does not fit the
 * mailbox. Tables of offsets give each value its place, so encoder and decoder share one layout
 * and the byte order does not depend on the machine. index_read picks the header size by the
 * version word, checks the header before it uses count, then decodes and checks the records one by
 * one; index_image goes the other way and writes the current header size.
 */
#include "index_file.h"

#include <cstring>

namespace {

// Where each field lies; widths are 4 for integers, else text bytes.
struct Field {
    size_t offset;
    size_t width;
};

// Header: version, mtime, count, current, offset, mark, reserved x3.
constexpr Field kHeaderFields[] = {{0, 4},  {4, 4},  {8, 4},  {12, 4}, {16, 4},
                                   {20, 4}, {24, 4}, {28, 4}, {32, 4}};
// Record: start, length, flags, date; then the texts.
constexpr Field kRecordInts[] = {{0, 4}, {4, 4}, {8, 4}, {12, 4}};
constexpr Field kDateText = {16, 9};
constexpr Field kFrom = {25, 30};
constexpr Field kTo = {55, 30};
constexpr Field kSubject = {85, 40};

void put32(unsigned char *p, int32_t v) {
    // Shifting an unsigned copy keeps negative values exact. The low byte goes first, so 0x6832 is
    // stored as the hex bytes 32 68 00 00.
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<unsigned char>(u >> (8 * i));
}

int32_t get32(const unsigned char *p) {
    uint32_t u = 0;
    for (int i = 0; i < 4; i++)
        u |= static_cast<uint32_t>(p[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

bool terminated(const char *text, size_t width) {
    return std::memchr(text, 0, width) != nullptr;
}

} // namespace

void encode_header(const IndexHeader &h, unsigned char out[kHeaderSize]) {
    const int32_t v[9] = {h.version, h.mtime,       h.count,       h.current,    h.offset,
                          h.mark,    h.reserved[0], h.reserved[1], h.reserved[2]};
    for (int i = 0; i < 9; i++)
        put32(out + kHeaderFields[i].offset, v[i]);
}

IndexHeader decode_header(const unsigned char *in, size_t size) {
    IndexHeader h;
    // The pointers must stay in the order of kHeaderFields. With a 20-byte header the field at 16
    // still fits, as 16 + 4 = 20, and those from 20 on keep their zeros.
    int32_t *v[9] = {&h.version, &h.mtime,       &h.count,       &h.current,    &h.offset,
                     &h.mark,    &h.reserved[0], &h.reserved[1], &h.reserved[2]};
    for (int i = 0; i < 9; i++)
        if (kHeaderFields[i].offset + 4 <= size)
            *v[i] = get32(in + kHeaderFields[i].offset);
    return h;
}

void encode_record(const Record &r, unsigned char out[kRecordSize]) {
    // The fields end at 85 + 40 = 125, so clearing first gives the last three bytes a fixed value.
    std::memset(out, 0, kRecordSize);
    const int32_t v[4] = {r.start, r.length, r.flags & ~F_SELECTED, r.date};
    for (int i = 0; i < 4; i++)
        put32(out + kRecordInts[i].offset, v[i]);
    std::memcpy(out + kDateText.offset, r.datestr, kDateText.width);
    std::memcpy(out + kFrom.offset, r.from, kFrom.width);
    std::memcpy(out + kTo.offset, r.to, kTo.width);
    std::memcpy(out + kSubject.offset, r.subject, kSubject.width);
}

Record decode_record(const unsigned char *in) {
    Record r;
    int32_t *v[4] = {&r.start, &r.length, &r.flags, &r.date};
    for (int i = 0; i < 4; i++)
        *v[i] = get32(in + kRecordInts[i].offset);
    // Masked on reading too, so a bit set in the file cannot select a message.
    r.flags &= ~F_SELECTED;
    std::memcpy(r.datestr, in + kDateText.offset, kDateText.width);
    std::memcpy(r.from, in + kFrom.offset, kFrom.width);
    std::memcpy(r.to, in + kTo.offset, kTo.width);
    std::memcpy(r.subject, in + kSubject.offset, kSubject.width);
    return r;
}

IndexError index_read(std::string_view file, int64_t mailbox_size, IndexImage *out,
                      int32_t *version) {
    const auto *p = reinterpret_cast<const unsigned char *>(file.data());
    *version = file.size() >= 4 ? get32(p) : 0;
    if (file.size() < 4)
        return IndexError::Version;
    size_t hsize;
    if (*version == kIndexVersion)
        hsize = kHeaderSize;
    else if (*version == kIndexVersionOld)
        hsize = kOldHeaderSize;
    else
        return IndexError::Version;
    if (file.size() < hsize)
        return IndexError::Corrupt;
    out->old_format = hsize == kOldHeaderSize;
    out->header = decode_header(p, hsize);
    IndexHeader &h = out->header;
    // The header is passed on as current, so writing it back through index_image produces the new
    // format; old_format keeps the fact.
    if (out->old_format)
        h.version = kIndexVersion;
    // Must come before count is used for the reserve and the loop below. Zero is allowed for
    // count, current and mark, as with an empty mailbox.
    if (h.count < 0 || h.count > kMaxMessages || h.current < 0 || h.current > h.count ||
        h.mark < 0 || h.mark > h.count || h.offset < 0 || h.offset > mailbox_size)
        return IndexError::Corrupt;
    // Dividing the bytes at hand avoids a product that could overflow; bytes after the last record
    // are accepted.
    if ((file.size() - hsize) / kRecordSize < static_cast<size_t>(h.count))
        return IndexError::Corrupt;
    out->records.clear();
    out->records.reserve(static_cast<size_t>(h.count));
    for (int32_t i = 0; i < h.count; i++) {
        Record r = decode_record(p + hsize + kRecordSize * static_cast<size_t>(i));
        // The sum is taken in 64 bits, since two large 32-bit values would overflow. datestr is
        // not tested because it carries no NUL. A failure here leaves out partly filled, so the
        // caller must go by the result.
        if (r.start < 0 || r.length < 0 ||
            static_cast<int64_t>(r.start) + r.length > static_cast<int64_t>(h.offset) ||
            !terminated(r.from, sizeof r.from) || !terminated(r.to, sizeof r.to) ||
            !terminated(r.subject, sizeof r.subject))
            return IndexError::Corrupt;
        out->records.push_back(r);
    }
    return IndexError::None;
}

// h.count goes out as given and must equal records.size(): index_read refuses an image that counts
// more records than it holds.
std::string index_image(const IndexHeader &h, const std::vector<Record> &records) {
    std::string out(kHeaderSize + kRecordSize * records.size(), '\0');
    auto *p = reinterpret_cast<unsigned char *>(&out[0]);
    encode_header(h, p);
    for (size_t i = 0; i < records.size(); i++)
        encode_record(records[i], p + kHeaderSize + kRecordSize * i);
    return out;
}

std::string index_name(const std::string &mailbox) {
    size_t slash = mailbox.rfind('/');
    if (slash == std::string::npos)
        return "._" + mailbox;
    return mailbox.substr(0, slash) + "/._" + mailbox.substr(slash + 1);
}
