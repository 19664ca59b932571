// The I/O buffer between members and the archive: whole blocks in, whole
// blocks out, a running byte count of everything taken or put, and the room
// left on a size-limited volume.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "msg.h"

namespace ostrel {

// Where the archive's bytes come from or go to.
class Device {
  public:
    virtual ~Device() = default;
    virtual ssize_t read(void* buf, size_t n) = 0;   // -1 with errno on failure
    virtual ssize_t write(const void* buf, size_t n) = 0;
};

class FdDevice : public Device {
  public:
    explicit FdDevice(int fd) : fd_(fd) {}
    ssize_t read(void* buf, size_t n) override;
    ssize_t write(const void* buf, size_t n) override;
    int fd() const { return fd_; }

  private:
    int fd_;
};

// Reads from a byte span (tests and the fuzz target).
class MemDevice : public Device {
  public:
    MemDevice(const uint8_t* data, size_t size, size_t chunk = 0)
        : data_(data), size_(size), chunk_(chunk) {}
    ssize_t read(void* buf, size_t n) override;
    ssize_t write(const void* buf, size_t n) override;
    std::vector<uint8_t> written;

  private:
    const uint8_t* data_;
    size_t size_, at_ = 0, chunk_;
};

class ArcBuf {
  public:
    ArcBuf(Device* dev, Messages& msg, size_t block, size_t bufsize, uint64_t volsize = 0);

    // Asks for the next volume with a reason and returns when it is open
    // (through set_device); the program decides how. Unset, it is fatal.
    std::function<void(const char* reason)> next_volume;
    // Called between blocks so an interrupt ends the run promptly.
    std::function<void()> poll;

    void set_device(Device* dev);
    // Set: the end of a volume hands out nothing instead of asking for the
    // next one (raw copies).
    bool stop_at_end = false;

    // Reading. Each returns false when unreadable data was replaced by
    // zero bytes on the way.
    bool take(void* dst, size_t n);
    bool skip(uint64_t n);
    // The next run of buffered bytes, at most `max`.
    bool run(const uint8_t*& p, size_t& n, uint64_t max);

    // Writing.
    void put(const void* src, size_t n);
    void put_zeros(uint64_t n);
    // Free space in the buffer to read into; then advance by what was put.
    uint8_t* space(size_t& n);
    void advance(size_t n) { pos_ += n, count_ += n; }
    void flush(bool final);

    // Writing through a writer child (-f): `writer` takes each full buffer
    // (and the last, with `final`) instead of the device; with
    // use_memory's two halves the next fill goes to the other half, so the
    // child's bytes stay as they were. `base` holds 2 * memory_size().
    std::function<void(const uint8_t* data, size_t n, bool final)> writer;
    void use_memory(uint8_t* base);
    size_t memory_size() const { return bufsize_ + 5120; }

    uint64_t count() const { return count_; }
    // Nothing buffered and the volume at its end.
    bool drained() const { return pos_ == end_ && eov_; }
    size_t block() const { return block_; }
    bool any_read() const { return any_read_; }

  private:
    bool fill();
    void write_out();
    size_t limit() const;

    Device* dev_;
    Messages& msg_;
    size_t block_, bufsize_;
    uint64_t volsize_, room_;
    std::vector<uint8_t> own_;
    uint8_t* mem_;
    uint8_t* halves_[2] = {nullptr, nullptr};
    size_t pos_ = 0, end_ = 0;
    uint64_t count_ = 0;
    bool eov_ = false, read_error_ = false, any_read_ = false, failed_fill_ = false;
};

}  // namespace ostrel
