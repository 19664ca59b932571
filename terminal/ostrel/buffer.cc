/*
 * Turns byte-sized requests into whole-block transfers on a Device. On reading, take, skip and run
 * draw from mem_ and call fill when pos_ meets end_. On writing, put and put_zeros go through
 * space, which flushes a full buffer, and advance. The two directions share pos_ and end_ with
 * different meanings: end_ closes the data when reading and the free room when writing. set_device
 * supplies a fresh volume while count_ runs on.
 */
#include "buffer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ostrel {

// Retries after a signal, since ArcBuf::fill takes a negative result for unreadable data and may
// put zeros in its place.
ssize_t FdDevice::read(void* buf, size_t n) {
    ssize_t r;
    do r = ::read(fd_, buf, n);
    while (r < 0 && errno == EINTR);
    return r;
}

ssize_t FdDevice::write(const void* buf, size_t n) { return ::write(fd_, buf, n); }

ssize_t MemDevice::read(void* buf, size_t n) {
    // A nonzero chunk_ imitates short reads: with chunk_ 3, a request for 10 bytes gets at most 3.
    if (chunk_ && n > chunk_) n = chunk_;
    n = std::min(n, size_ - at_);
    if (n) std::memcpy(buf, data_ + at_, n);
    at_ += n;
    return static_cast<ssize_t>(n);
}

ssize_t MemDevice::write(const void* buf, size_t n) {
    auto p = static_cast<const uint8_t*>(buf);
    written.insert(written.end(), p, p + n);
    return static_cast<ssize_t>(n);
}

// 5120 bytes beyond the buffer size, as the archive layer has always had.
ArcBuf::ArcBuf(Device* dev, Messages& msg, size_t block, size_t bufsize, uint64_t volsize)
    : dev_(dev), msg_(msg), block_(block), bufsize_(bufsize), volsize_(volsize),
      room_(volsize), own_(bufsize + 5120), mem_(own_.data()) {}

// Leaves pos_, end_ and count_ alone, so buffered bytes and the running total carry over to the
// new volume.
void ArcBuf::set_device(Device* dev) {
    dev_ = dev;
    eov_ = false;
    room_ = volsize_;
}

size_t ArcBuf::limit() const {
    // With a 5120-byte buffer and 2048 bytes of room left, this gives 2048, so one buffer load
    // cannot overrun the volume.
    return volsize_ ? static_cast<size_t>(std::min<uint64_t>(bufsize_, room_)) : bufsize_;
}

void ArcBuf::put_zeros(uint64_t n) {
    while (n) {
        size_t k;
        uint8_t* p = space(k);
        k = static_cast<size_t>(std::min<uint64_t>(k, n));
        std::memset(p, 0, k);
        advance(k);
        n -= k;
    }
}

bool ArcBuf::fill() {
    if (poll) poll();
    for (;;) {
        pos_ = end_ = 0;
        if (!read_error_) {
            if (eov_) {
                if (!any_read_) msg_.fatal(msg_.archive, "No input");
                if (!next_volume) msg_.fatal(msg_.archive, "Input EOF");
                next_volume("Input EOF");
            } else if (volsize_ && room_ < block_) {
                if (!next_volume) msg_.fatal(msg_.archive, "Input limit reached");
                next_volume("Input limit reached");
            }
        }
        bool failed = false;
        // Stops when a full block would no longer fit. With 512-byte blocks and a 1024-byte
        // buffer, reads of 100 and 512 bytes leave end_ at 612, and 612 + 512 is too much.
        while (!eov_ && (!volsize_ || room_ >= block_) && end_ + block_ <= bufsize_) {
            ssize_t n = dev_->read(mem_ + end_, block_);
            if (n < 0) {
                msg_.offset(count_ + end_, sys_text(errno));
                // A second failure in a row ends the volume: a device that
                // only fails must not feed zero blocks for ever.
                if (failed_fill_) eov_ = true;
                read_error_ = failed = true;
                break;
            }
            if (n == 0) {
                eov_ = true;
                break;
            }
            end_ += static_cast<size_t>(n);
            if (volsize_) room_ -= static_cast<uint64_t>(n);
            any_read_ = true;
        }
        if (end_ > 0) {
            failed_fill_ = false;
            return true;
        }
        // The end of a volume loses nothing: go on with the next one.
        if (!failed) {
            // With nothing buffered, run then hands out n = 0, which is how its caller sees the
            // end.
            if (stop_at_end) return true;  // -I: the end of the volume ends the copy
            continue;
        }
        read_error_ = false;
        failed_fill_ = true;
        // A zero block stands in for the unreadable one, so the caller's position in the archive
        // still moves on. The false result tells it that the bytes are not real.
        std::memset(mem_, 0, block_);
        end_ = block_;
        return false;
    }
}

bool ArcBuf::take(void* dst, size_t n) {
    auto d = static_cast<uint8_t*>(dst);
    bool clean = true;
    while (n) {
        if (pos_ == end_ && !fill()) clean = false;
        size_t k = std::min(n, end_ - pos_);
        std::memcpy(d, mem_ + pos_, k);
        pos_ += k, count_ += k, d += k, n -= k;
    }
    return clean;
}

bool ArcBuf::skip(uint64_t n) {
    bool clean = true;
    while (n) {
        if (pos_ == end_ && !fill()) clean = false;
        size_t k = static_cast<size_t>(std::min<uint64_t>(n, end_ - pos_));
        pos_ += k, count_ += k, n -= k;
    }
    return clean;
}

// Hands out a pointer into the buffer instead of copying. The bytes count as taken at once, and
// the next refill overwrites them, so the caller must finish with p first. n may be less than max.
bool ArcBuf::run(const uint8_t*& p, size_t& n, uint64_t max) {
    bool clean = true;
    if (pos_ == end_ && !fill()) clean = false;
    n = static_cast<size_t>(std::min<uint64_t>(max, end_ - pos_));
    p = mem_ + pos_;
    pos_ += n, count_ += n;
    return clean;
}

uint8_t* ArcBuf::space(size_t& n) {
    // On first use pos_ and end_ are both 0, so this flush writes nothing and merely sets end_ to
    // the room available.
    if (pos_ >= end_) flush(false);
    n = end_ - pos_;
    return mem_ + pos_;
}

void ArcBuf::put(const void* src, size_t n) {
    auto s = static_cast<const uint8_t*>(src);
    while (n) {
        size_t k;
        uint8_t* p = space(k);
        k = std::min(k, n);
        std::memcpy(p, s, k);
        advance(k);
        s += k, n -= k;
    }
}

void ArcBuf::write_out() {
    size_t done = 0;
    while (done < pos_) {
        if (poll) poll();
        size_t k = std::min(block_, pos_ - done);
        ssize_t n = dev_->write(mem_ + done, k);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) msg_.fatal(msg_.archive, sys_text(errno));
        // done survives the change of volume. If the first of two 512-byte blocks was written and
        // the second got 0, only the second goes to the new volume.
        if (n == 0) {
            if (!next_volume) msg_.fatal(msg_.archive, "Apparently full");
            next_volume("Apparently full");
            continue;
        }
        done += static_cast<size_t>(n);
        if (volsize_) room_ -= std::min<uint64_t>(room_, static_cast<uint64_t>(n));
    }
}

// Anything already buffered is dropped, so this belongs before the first put.
void ArcBuf::use_memory(uint8_t* base) {
    halves_[0] = base;
    halves_[1] = base + bufsize_ + 5120;
    mem_ = halves_[0];
    pos_ = end_ = 0;
}

void ArcBuf::flush(bool final) {
    if (writer) {
        // The final call is made even with no bytes left, so that the writer learns of the end.
        if (pos_ > 0 || final) writer(mem_, pos_, final);
        if (volsize_) room_ -= std::min<uint64_t>(room_, pos_);
        // The writer may still be at this half: fill the other one.
        if (halves_[0]) mem_ = mem_ == halves_[0] ? halves_[1] : halves_[0];
    } else if (pos_ > 0) {
        write_out();
    }
    pos_ = 0;
    if (volsize_ && room_ == 0 && !final) {
        if (!next_volume) msg_.fatal(msg_.archive, "Output limit reached");
        next_volume("Output limit reached");
    }
    // Comes after next_volume, because the limit depends on the room_ that set_device has just
    // reset.
    end_ = limit();
}

}  // namespace ostrel
