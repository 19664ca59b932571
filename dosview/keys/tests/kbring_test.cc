/*
 * Exercises the keyboard ring kbq and the path from putq through vkbdwrite to the descriptor in
 * keyb_stream. The fixture swaps that descriptor for a socket, a full pipe or none at all, which
 * makes the stream fast, blocked or absent. The tests then compare the bytes that arrive or stay
 * queued, and watch whether poll_fds[1] asks for POLLOUT. All of these are globals, so each test
 * relies on SetUp to start clean.
 */
#include <gtest/gtest.h>

#include "kbring.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "scancode.h"
#include "valo.h"

namespace {

std::vector<unsigned char> queued() {
    std::vector<unsigned char> v;
    // Consumes from a copy, so a test can look at the queue without emptying kbq.
    KbRing r = kbq;
    while (ring_used(r)) {
        const unsigned char* p;
        size_t n = ring_chunk(r, &p);
        v.insert(v.end(), p, p + n);
        ring_consume(r, n);
    }
    return v;
}

class RingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kbq_reset();
        valoState = 0;
        keyb_stream = -1;
        // poll skips a negative descriptor, so this slot stays idle until a test needs it.
        poll_fds[1] = pollfd{-1, POLLOUT, 0};
    }
    void TearDown() override {
        for (int fd : fds_) close(fd);
        keyb_stream = -1;
    }
    // A non-blocking stream pair: keyb_stream is the writing end.
    int stream_pair() {
        int sv[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        // Only the writing end is non-blocking; the peer is read through read_all, which polls
        // first.
        fcntl(sv[0], F_SETFL, O_NONBLOCK);
        fds_.push_back(sv[0]);
        fds_.push_back(sv[1]);
        keyb_stream = sv[0];
        return sv[1];
    }
    // A pipe whose writing end is already full.
    int full_pipe() {
        int p[2];
        EXPECT_EQ(pipe(p), 0);
        fcntl(p[1], F_SETFL, O_NONBLOCK);
        // A small pipe fills after few writes. The loop below ends when a write would block, and
        // filler_ keeps the byte count so that a test can skip the junk.
        fcntl(p[1], F_SETPIPE_SZ, 4096);
        char junk[4096] = {};
        ssize_t n;
        filler_ = 0;
        while ((n = write(p[1], junk, sizeof junk)) > 0) filler_ += static_cast<size_t>(n);
        fds_.push_back(p[0]);
        fds_.push_back(p[1]);
        keyb_stream = p[1];
        return p[0];
    }
    std::vector<int> fds_;
    size_t filler_ = 0;
};

std::vector<unsigned char> read_all(int fd, size_t want) {
    std::vector<unsigned char> got;
    unsigned char buf[512];
    while (got.size() < want) {
        struct pollfd p = {fd, POLLIN, 0};
        // The two-second limit turns lost bytes into a short result and a failed comparison
        // instead of a hang.
        if (poll(&p, 1, 2000) <= 0) break;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.insert(got.end(), buf, buf + n);
    }
    return got;
}

TEST_F(RingTest, HoldsNinetyNineBytesAndWraps) {
    for (int i = 0; i < 99; i++) ring_put(kbq, static_cast<unsigned char>(i));
    EXPECT_EQ(ring_used(kbq), 99);
    EXPECT_EQ(ring_room(kbq), 0);
    const unsigned char* p;
    EXPECT_EQ(ring_chunk(kbq, &p), 99u);
    ring_consume(kbq, 90);
    // Nine bytes, 90 to 98, are left and 20 are added. The first chunk is those nine plus 200 in
    // the last slot, and the second is the 19 bytes from 201 to 219.
    for (int i = 0; i < 20; i++) ring_put(kbq, static_cast<unsigned char>(200 + i));
    // The bytes before the end of the buffer come first, the wrapped rest next.
    EXPECT_EQ(ring_chunk(kbq, &p), 10u);
    EXPECT_EQ(p[0], 90);
    ring_consume(kbq, 10);
    EXPECT_EQ(ring_chunk(kbq, &p), 19u);
    EXPECT_EQ(p[0], 201);
}

TEST_F(RingTest, BurstLongerThanTheRingArrivesWhole) {
    int peer = stream_pair();
    std::vector<unsigned char> sent;
    for (int i = 0; i < 60; i++) {
        unsigned char m[kMaxScanSeq], b[kMaxScanSeq];
        int kn = 2 + i % 50;
        // Number 14 has no scancode, so key 31 stands in for it. Every key used here is plain,
        // which makes 60 pairs of two bytes, 120 in all against a ring of 99.
        if (!emit(kn, 1, 0, m)) kn = 31, emit(kn, 1, 0, m);
        emit(kn, 0, 0, b);
        putq(m);
        putq(b);
        sent.insert(sent.end(), m, m + std::strlen(reinterpret_cast<char*>(m)));
        sent.insert(sent.end(), b, b + std::strlen(reinterpret_cast<char*>(b)));
    }
    vkbdwrite();
    EXPECT_EQ(read_all(peer, sent.size()), sent);
    EXPECT_EQ(ring_used(kbq), 0);
    EXPECT_FALSE(poll_fds[1].events & POLLOUT);
}

TEST_F(RingTest, FullStreamKeepsBytesAndPollsForOutput) {
    int reader = full_pipe();
    const unsigned char a[] = {0x1E, 0};
    putq(a);
    vkbdwrite();
    EXPECT_EQ(ring_used(kbq), 1);
    EXPECT_TRUE(poll_fds[1].events & POLLOUT);
    char drain[8192];
    // A short read means the pipe has run out of data, so the next write has room.
    while (read(reader, drain, sizeof drain) == static_cast<ssize_t>(sizeof drain)) {
    }
    vkbdwrite();
    EXPECT_EQ(ring_used(kbq), 0);
    EXPECT_FALSE(poll_fds[1].events & POLLOUT);
}

TEST_F(RingTest, FullRingWaitsForASlowStream) {
    int reader = full_pipe();
    std::vector<unsigned char> sent;
    for (int i = 0; i < 120; i++) sent.push_back(static_cast<unsigned char>(0x10 + i % 40));
    std::vector<unsigned char> got;
    // The 120 bytes exceed the ring, so putq has to wait until this thread starts reading. got
    // belongs to the thread until join returns.
    std::thread slow([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        got = read_all(reader, filler_ + sent.size());
    });
    for (unsigned char c : sent) {
        const unsigned char seq[] = {c, 0};
        putq(seq);
    }
    vkbdwrite();
    slow.join();
    ASSERT_EQ(got.size(), filler_ + sent.size());
    EXPECT_EQ(std::vector<unsigned char>(got.begin() + filler_, got.end()), sent);
}

TEST_F(RingTest, StuckStreamDropsWholeSequencesOnly) {
    full_pipe();
    const unsigned char seq[] = {0xE0, 0x2A, 0xE0, 0x4D, 0};
    for (int i = 0; i < 30; i++) putq(seq);
    std::vector<unsigned char> q = queued();
    // A 25th sequence would need 100 bytes and the ring holds 99, so three bytes stay unused
    // rather than take part of it.
    EXPECT_EQ(q.size(), 96u);  // 24 sequences of four bytes
    for (size_t i = 0; i < q.size(); i++) EXPECT_EQ(q[i], seq[i % 4]) << i;
}

TEST_F(RingTest, NothingIsQueuedWhileZoomed) {
    valoState = ZOOMED;
    const unsigned char a[] = {0x1E, 0};
    putq(a);
    EXPECT_EQ(ring_used(kbq), 0);
}

}  // namespace
