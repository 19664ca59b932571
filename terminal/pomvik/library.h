// The library file: a directory of short-named members followed by their
// data. Reading goes through a Source so tests and the fuzzer feed memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pomvik {

constexpr size_t kEntrySize = 17;  // 32-bit offset and a 13-byte name
constexpr size_t kNameSize = 13;
constexpr size_t kMaxMembers = 3854;         // D = 17 * (n + 1) fits 16 bits
constexpr uint32_t kSizeLimit = 1u << 24;    // readers keep 24 bits of a size

struct Member {
    std::string name;  // at most 13 characters
    uint32_t offset = 0;
    uint32_t size = 0;
    std::string data;  // held only while the library is rewritten
};

// Random access to the library's bytes.
class Source {
  public:
    virtual ~Source() = default;
    virtual uint64_t size() const = 0;
    // Bytes read into buf (fewer only at the end), or -1 with errno set.
    virtual long read_at(uint64_t off, void* buf, size_t n) = 0;
};

class MemorySource : public Source {
  public:
    MemorySource(const void* data, size_t n) : p_(static_cast<const uint8_t*>(data)), n_(n) {}
    uint64_t size() const override { return n_; }
    long read_at(uint64_t off, void* buf, size_t n) override;

  private:
    const uint8_t* p_;
    size_t n_;
};

// A descriptor the caller owns.
class FileSource : public Source {
  public:
    explicit FileSource(int fd);
    uint64_t size() const override { return size_; }
    long read_at(uint64_t off, void* buf, size_t n) override;

  private:
    int fd_;
    uint64_t size_ = 0;
};

enum class ReadStatus { ok, invalid, io_error };

// The members' names, offsets and sizes, each checked against the source's
// size: nothing outside the file is ever taken for a member.
ReadStatus read_directory(Source& src, std::vector<Member>* members);
// Fills m->data from its record.
ReadStatus read_data(Source& src, Member* m);

// The directory of a library holding these members in this order, with
// their offsets laid out afresh (and stored back into the members);
// false when the data would pass the 32-bit offsets.
bool layout(std::vector<Member>* members, std::string* directory);
// A member record's header: its 32-bit size.
std::string record_header(const Member& m);

// Whether a member name may become a file in the current directory.
bool plain_file_name(const std::string& name);

}  // namespace pomvik
