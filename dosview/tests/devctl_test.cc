/*
 * Tests the device control functions against small servers that run in threads. V86Service listens
 * on a socket in a temporary directory named by RONDEL_DEVDIR, and Driver holds one end of a
 * socket pair; both decode request frames, record what they saw and reply with the same op and
 * seq. A test makes its call in the main thread, then checks the result and what the far end
 * recorded. The map_file tests work on temporary files and real addresses, and the last test needs
 * a running Xvfb.
 */
#include <errno.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "devctl.h"
#include "rondel.h"
#include "wire.h"

namespace {

// A VM86 service that fails each request with the given errnos in turn,
// then succeeds with result 5, and records every block it saw.
class V86Service {
  public:
    explicit V86Service(std::vector<int> errs) : errs_(std::move(errs)) {
        char t[] = "/tmp/devctl_test.XXXXXX";
        dir_ = mkdtemp(t);
        setenv("RONDEL_DEVDIR", dir_.c_str(), 1);
        lsn_ = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un sa = {};
        sa.sun_family = AF_UNIX;
        std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s/v86", dir_.c_str());
        EXPECT_EQ(bind(lsn_, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
        // Listening starts before the thread does, so a client can connect even if accept has not
        // been reached yet.
        listen(lsn_, 1);
        peer_ = std::thread([this] { run(); });
    }
    ~V86Service() {
        // Closing the client's side ends the recv loop, and shutting the listener down wakes an
        // accept that never got a client. Both come before the join, which would otherwise wait
        // forever.
        rdl_v86_close();
        shutdown(lsn_, SHUT_RDWR);
        close(lsn_);
        peer_.join();
        std::string path = dir_ + "/v86";
        unlink(path.c_str());
        rmdir(dir_.c_str());
        unsetenv("RONDEL_DEVDIR");
    }
    std::vector<std::vector<uint32_t>> blocks;
    int calls() const { return calls_; }

  private:
    void run() {
        int fd = accept(lsn_, nullptr, nullptr);
        if (fd < 0) return;
        uint8_t buf[4096];
        ssize_t n;
        size_t i = 0;
        while ((n = recv(fd, buf, sizeof buf, 0)) > 0) {
            RdlFrame f;
            if (!rdl_decode(buf, static_cast<size_t>(n), &f)) break;
            std::vector<uint32_t> w(5);
            // Five 32-bit words make the 20 bytes: the command number and four arguments.
            std::memcpy(w.data(), f.dat.data(), 20);
            blocks.push_back(w);
            // The block and the count are recorded before the reply is sent, so both are complete
            // once the client's call has returned.
            calls_++;
            RdlFrame r;
            r.kind = RDL_REPLY;
            r.op = f.op;
            r.seq = f.seq;
            // i moves on only with a failure, so once the list is used up the remaining requests
            // succeed. Two errnos therefore mean a third request that returns 5.
            if (i < errs_.size()) {
                r.result = -1;
                std::snprintf(r.err, sizeof r.err, "%s", rdl_errno_name(errs_[i++]));
            } else {
                r.result = 5;
            }
            std::vector<uint8_t> b = rdl_encode(r);
            send(fd, b.data(), b.size(), 0);
        }
        close(fd);
    }
    std::vector<int> errs_;
    std::string dir_;
    int lsn_ = -1;
    std::thread peer_;
    std::atomic<int> calls_{0};
};

struct RetryCase {
    const char* what;
    int (*call)();
    std::vector<int> errs;
    // result is what the call returns after its last try, and calls is the number of requests the
    // service saw, the first one included.
    int result;
    int calls;
};

int cmd3() { return v86_cmd3(); }
int cmd4() { return v86_cmd4(1); }
int cmd11() { return v86_cmd11(1); }
int cmd6() { return v86_cmd6(77, 8); }

class V86Retry : public ::testing::TestWithParam<RetryCase> {};
TEST_P(V86Retry, RepeatsOnlyWhatItsCommandRepeats) {
    RetryCase c = GetParam();
    // The service must exist before the call, since its constructor sets the directory and opens
    // the socket.
    V86Service svc(c.errs);
    EXPECT_EQ(c.call(), c.result) << c.what;
    EXPECT_EQ(svc.calls(), c.calls) << c.what;
}
std::string retry_name(const ::testing::TestParamInfo<RetryCase>& i) {
    return "command" + std::to_string(i.index);
}
INSTANTIATE_TEST_SUITE_P(
    Commands, V86Retry,
    ::testing::Values(RetryCase{"6 over EINTR", cmd6, {EINTR, EINTR}, 5, 3},
                      RetryCase{"3 over EINTR and ERESTART", cmd3, {EINTR, ERESTART, ERESTART}, 5, 4},
                      RetryCase{"4 stops at ERESTART", cmd4, {ERESTART}, -1, 1},
                      RetryCase{"11 reports 0 on failure", cmd11, {EIO}, 0, 1}),
    retry_name);

TEST(V86Block, UntakenWordsKeepTheEarlierRequestsValues) {
    V86Service svc({});
    v86_cmd2(1, 2, 3, 4);
    v86_cmd6(9, 8);
    v86_cmd17();
    ASSERT_EQ(svc.blocks.size(), 3u);
    // The first request left 1, 2, 3, 4 in the argument words. Command 6 takes two and replaces 1
    // and 2 with 9 and 8; command 17 takes none, so only the command word changes after that.
    EXPECT_EQ(svc.blocks[1], (std::vector<uint32_t>{6, 9, 8, 3, 4}));
    EXPECT_EQ(svc.blocks[2], (std::vector<uint32_t>{17, 9, 8, 3, 4}));
}

// The far end of a device connection: answers `requests` requests, an
// isastream question with `stream`, any control with `returned` bytes of
// 0x5a, and records the last control it saw.
struct Driver {
    int valo = -1, emu = -1;
    RdlFrame seen;
    std::thread peer;
    // requests must equal the number of frames the tested call sends: one for str_ioctl, two for
    // dev_ioctl, which asks the isastream question first. With a larger number the peer stays in
    // recv and the join never ends.
    Driver(int stream, size_t returned, int requests) {
        int sv[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv), 0);
        valo = sv[0];
        emu = sv[1];
        peer = std::thread([=] {
            for (int i = 0; i < requests; i++) {
                uint8_t buf[4096];
                ssize_t n = recv(emu, buf, sizeof buf, 0);
                RdlFrame f, r;
                if (n <= 0 || !rdl_decode(buf, static_cast<size_t>(n), &f)) return;
                r.kind = RDL_REPLY;
                r.op = f.op;
                r.seq = f.seq;
                if (f.op == RDL_OP_ISASTREAM) {
                    r.result = stream;
                } else {
                    // Written in the peer's thread, so a test joins peer before it reads seen.
                    seen = f;
                    r.has_dat = true;
                    r.dat.assign(returned, 0x5a);
                }
                std::vector<uint8_t> b = rdl_encode(r);
                send(emu, b.data(), b.size(), 0);
            }
        });
    }
    ~Driver() {
        // A test may have joined already, and joining twice is an error. The sockets are closed
        // only after the thread has stopped using them.
        if (peer.joinable()) peer.join();
        close(valo);
        close(emu);
    }
};

struct StrCase {
    const char* what;
    int dir, len;
    size_t returned;
    int result;
    size_t sent;  // data bytes that went to the driver
};
class StrIoctl : public ::testing::TestWithParam<StrCase> {};
TEST_P(StrIoctl, SendsDataOnlyToTheDriverAndWantsReturnedDataWhole) {
    StrCase c = GetParam();
    // dir 0 asks for data back, and only a reply of exactly len bytes succeeds: for 12, replies of
    // 8 and 16 both give -1. dir 1 sends the buffer, so 4 bytes arrive and an empty reply is
    // enough.
    Driver d(1, c.returned, 1);
    uint8_t buf[16] = {1, 2, 3, 4};
    EXPECT_EQ(str_ioctl(d.valo, 0xAF0A, c.dir, buf, c.len), c.result) << c.what;
    d.peer.join();
    EXPECT_EQ(d.seen.op, RDL_OP_STR) << c.what;
    EXPECT_EQ(d.seen.arg, -1) << c.what;  // no time-out
    EXPECT_EQ(d.seen.dat.size(), c.sent) << c.what;
}
INSTANTIATE_TEST_SUITE_P(
    Replies, StrIoctl,
    ::testing::Values(StrCase{"short reply", 0, 12, 8, -1, 0},
                      StrCase{"whole reply", 0, 12, 12, 0, 0},
                      StrCase{"long reply", 0, 12, 16, -1, 0},
                      StrCase{"data to the driver", 1, 4, 0, 0, 4}),
    [](const ::testing::TestParamInfo<StrCase>& i) { return "case" + std::to_string(i.index); });

TEST(StrIoctl, WholeReplyFillsTheBuffer) {
    Driver d(1, 12, 1);
    uint8_t buf[12] = {};
    EXPECT_EQ(str_ioctl(d.valo, 0xAF0A, 0, buf, 12), 0);
    // The first and last bytes are checked, so a copy that stops early would show.
    EXPECT_EQ(buf[0], 0x5a);
    EXPECT_EQ(buf[11], 0x5a);
}

// A device that is no stream gets a plain control with the buffer's address:
// the LED query fills the int whatever direction and length are given.
TEST(DevIoctl, NonStreamGetsAPlainControlWithTheBufferAddress) {
    Driver d(0, 4, 2);
    int leds = 0;
    // The direction and the length 999 are deliberately wrong for an int. The reply's 4 bytes of
    // 0x5a still fill leds, giving 0x5a5a5a5a.
    EXPECT_EQ(dev_ioctl(d.valo, 0xAF14, 1, &leds, 999), 0);
    d.peer.join();
    EXPECT_EQ(d.seen.op, RDL_OP_IOCTL);
    EXPECT_EQ(d.seen.cmd, 0xAF14);
    EXPECT_EQ(leds, 0x5a5a5a5a);
}

TEST(DevIoctl, StreamGoesThroughTheStreamsControl) {
    Driver d(1, 12, 2);
    uint8_t buf[12] = {};
    EXPECT_EQ(dev_ioctl(d.valo, 0xAF0A, 0, buf, 12), 0);
    d.peer.join();
    EXPECT_EQ(d.seen.op, RDL_OP_STR);
    EXPECT_EQ(buf[11], 0x5a);
}

TEST(DevIoctl, OtherDescriptorsGetTheSystemsControl) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    int leds = 0;
    // Cleared first, so that the ENOTTY checked below comes from this call. A pipe has no such
    // control, and the system itself reports that.
    errno = 0;
    EXPECT_EQ(dev_ioctl(p[0], 0xAF14, 1, &leds, 999), -1);
    EXPECT_EQ(errno, ENOTTY);
    close(p[0]);
    close(p[1]);
}

// A free stretch of the address space, found by mapping and releasing it.
void* free_address(size_t len) {
    void* p = mmap(nullptr, len, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(p, MAP_FAILED);
    // Nothing holds the address after this, so a caller should map there straight away.
    munmap(p, len);
    return p;
}

TEST(MapFile, MapsTheWholeFileAtExactlyTheAddress) {
    char path[] = "/tmp/devctl_map.XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "DOSCODE", 7), 7);
    close(fd);
    void* at = free_address(4096);
    ASSERT_EQ(map_file(path, at), 0);
    EXPECT_EQ(std::memcmp(at, "DOSCODE", 7), 0);
    // This store would fault if the mapping were read-only.
    static_cast<char*>(at)[0] = 'X';  // private and writable
    munmap(at, 4096);
    // The address was just freed, so the failure comes from the missing file and not from memory
    // in the way.
    EXPECT_EQ(map_file("/nonexistent/devctl_map", at), -1);
    unlink(path);
}

// Memory already at the address is never replaced.
TEST(MapFile, RefusesAnAddressAlreadyInUse) {
    char path[] = "/tmp/devctl_map.XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "new", 3), 3);
    close(fd);
    void* at = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(at, MAP_FAILED);
    // The page and the file hold different text, so a mapping forced over the page would show up
    // as "new" in the comparison below.
    std::memcpy(at, "old", 3);
    EXPECT_EQ(map_file(path, at), -1);
    EXPECT_EQ(std::memcmp(at, "old", 3), 0);
    munmap(at, 4096);
    unlink(path);
}

}  // namespace

#include "requests.h"
#include "xharness.h"

namespace {

TEST(RequestNames, CoreOpcodesHaveNamesOthersAreUnknown) {
    // request_name takes a display, so a server is started even though no request is sent for
    // these opcodes by the test itself.
    xh::Xvfb x;
    ASSERT_TRUE(x.start());
    auto name = [&](int op) {
        char buf[64];
        request_name(x.dpy(), op, buf, sizeof buf);
        return std::string(buf);
    };
    EXPECT_EQ(name(1), "X_CreateWindow");
    EXPECT_EQ(name(62), "X_CopyArea");
    EXPECT_EQ(name(119), "X_GetModifierMapping");
    EXPECT_EQ(name(127), "X_NoOperation");
    // These values lie around the named ranges: 0 is below the first opcode, 120 and 126 bound the
    // gap between 119 and 127, and 128 follows the last. -1 checks a negative number.
    for (int op : {0, 120, 126, 128, 200, -1}) EXPECT_EQ(name(op), "?") << op;
}

}  // namespace
