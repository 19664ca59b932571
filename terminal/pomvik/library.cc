/*
 * Parses and builds the library format: a 16-bit directory length, 17-byte entries closed by a
 * terminating one, then for each member a 32-bit size and its data. Reading starts with
 * read_directory, which leaves in each Member the offset and size that read_data then uses.
 * Writing starts with layout, which derives the offsets and the directory from the lengths of the
 * members' data; the caller then appends record_header and the data in the same order. Parsing
 * reads go through read_exact, which checks the range against the Source first.
 */
#include "library.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pomvik {

namespace {

// Field positions; every number is little-endian.
struct Field {
    size_t off, width;
};
constexpr Field kDirLength = {0, 2};     // from the start of the file
constexpr Field kEntryOffset = {0, 4};   // within a directory entry
constexpr Field kEntryName = {4, kNameSize};
constexpr Field kRecordSize = {0, 4};    // within a member record
constexpr size_t kDirStart = kDirLength.width;

// Works down from the highest byte, so bytes 22 00 (hex) give 0x22, or 34. The width must not pass
// 4.
uint32_t get_le(const uint8_t* p, Field f) {
    uint32_t v = 0;
    for (size_t i = f.width; i-- > 0;)
        v = v << 8 | p[f.off + i];
    return v;
}

// Overwrites bytes in place, so the string must already reach past the field. Bits of v above the
// field's width are dropped.
void put_le(std::string* s, size_t base, Field f, uint32_t v) {
    for (size_t i = 0; i < f.width; i++, v >>= 8)
        (*s)[base + f.off + i] = static_cast<char>(v & 0xff);
}

// Reads exactly n bytes at off.
ReadStatus read_exact(Source& src, uint64_t off, void* buf, size_t n) {
    // Tested by subtraction because off + n could wrap. In a 45-byte source, 4 bytes at 43 fail
    // since 4 > 2.
    if (off > src.size() || n > src.size() - off)
        return ReadStatus::invalid;
    long got = src.read_at(off, buf, n);
    if (got < 0)
        return ReadStatus::io_error;
    // A source that ends early counts as a bad library, not as an I/O error.
    return static_cast<size_t>(got) == n ? ReadStatus::ok : ReadStatus::invalid;
}

}  // namespace

long MemorySource::read_at(uint64_t off, void* buf, size_t n) {
    if (off >= n_)
        return 0;
    size_t k = n < n_ - off ? n : n_ - off;
    std::memcpy(buf, p_ + off, k);
    return static_cast<long>(k);
}

FileSource::FileSource(int fd) : fd_(fd) {
    struct stat st;
    // If fstat fails, size_ stays 0 and the first read of the directory length is reported as
    // invalid.
    if (fstat(fd, &st) == 0 && st.st_size > 0)
        size_ = static_cast<uint64_t>(st.st_size);
}

long FileSource::read_at(uint64_t off, void* buf, size_t n) {
    size_t done = 0;
    while (done < n) {
        // pread may deliver less than asked, so each turn continues after the bytes already held
        // until n or the end of the file.
        ssize_t r = pread(fd_, static_cast<char*>(buf) + done, n - done,
                          static_cast<off_t>(off + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        done += static_cast<size_t>(r);
    }
    return static_cast<long>(done);
}

ReadStatus read_directory(Source& src, std::vector<Member>* members) {
    members->clear();
    uint8_t head[kDirStart];
    ReadStatus st = read_exact(src, 0, head, sizeof head);
    if (st != ReadStatus::ok)
        return st;
    uint32_t d = get_le(head, kDirLength);
    // At least the terminating entry must be present, which also keeps n below from wrapping under
    // zero.
    if (d < kEntrySize || d % kEntrySize != 0)
        return ReadStatus::invalid;
    std::vector<uint8_t> dir(d);
    if ((st = read_exact(src, kDirStart, dir.data(), d)) != ReadStatus::ok)
        return st;
    size_t n = d / kEntrySize - 1;  // the terminating entry is not a member
    members->resize(n);
    for (size_t i = 0; i < n; i++) {
        const uint8_t* e = dir.data() + i * kEntrySize;
        Member& m = (*members)[i];
        m.offset = get_le(e, kEntryOffset);
        const char* name = reinterpret_cast<const char*>(e + kEntryName.off);
        // A 13-byte name fills its field with no NUL after it, so the search for the end must be
        // bounded.
        m.name.assign(name, strnlen(name, kNameSize));
        uint8_t rec[4];
        if ((st = read_exact(src, m.offset, rec, sizeof rec)) != ReadStatus::ok)
            return st;
        m.size = get_le(rec, kRecordSize) & (kSizeLimit - 1);
        // Added in 64 bits, since an offset near the 32-bit limit would wrap and pass the check.
        uint64_t end = uint64_t{m.offset} + sizeof rec + m.size;
        if (end > src.size())
            return ReadStatus::invalid;
    }
    return ReadStatus::ok;
}

ReadStatus read_data(Source& src, Member* m) {
    m->data.resize(m->size);
    return read_exact(src, uint64_t{m->offset} + kRecordSize.width, &m->data[0], m->size);
}

bool layout(std::vector<Member>* members, std::string* directory) {
    size_t n = members->size();
    if (n > kMaxMembers)
        return false;
    size_t d = kEntrySize * (n + 1);
    directory->assign(kDirStart + d, '\0');
    put_le(directory, 0, kDirLength, static_cast<uint32_t>(d));
    // The first record follows the directory directly: one member gives d = 34 and offset 36.
    uint64_t off = kDirStart + d;
    for (size_t i = 0; i <= n; i++) {
        size_t base = kDirStart + i * kEntrySize;
        if (i == n) {  // terminating entry: offset 0, a blank name
            directory->replace(base + kEntryName.off, kNameSize, kNameSize, ' ');
            break;
        }
        Member& m = (*members)[i];
        if (off > UINT32_MAX)
            return false;
        m.offset = static_cast<uint32_t>(off);
        put_le(directory, base, kEntryOffset, m.offset);
        // Replacing equal lengths keeps later entries where they are and leaves the rest of the
        // field NUL. A name must not exceed 13 characters.
        directory->replace(base + kEntryName.off, m.name.size(), m.name);
        off += kRecordSize.width + m.data.size();
    }
    return true;
}

std::string record_header(const Member& m) {
    std::string h(kRecordSize.width, '\0');
    put_le(&h, 0, kRecordSize, static_cast<uint32_t>(m.data.size()));
    return h;
}

bool plain_file_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace pomvik
