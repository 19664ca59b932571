/*
 * Drives the device layer from valo's side against a fake emulator and checks the results, the
 * errno values and the frames that cross. Tests of calls on a descriptor make a Device, whose peer
 * thread answers with the test's lambda while the test calls the rdl_ functions on the near end.
 * The open tests listen in a scratch directory named by RONDEL_DEVDIR, then accept and answer by
 * hand. Peers are joined before their sockets are closed, so a test must make every request it
 * told serve to expect, or shut the socket down. The decode cases need no connection.
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "record_page.h"
#include "rondel.h"
#include "wire.h"

namespace {

// A device connection whose far end answers each request with `serve`.
struct Device {
    int valo = -1, emu = -1;
    std::thread peer;
    Device() {
        int sv[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv), 0);
        valo = sv[0];
        emu = sv[1];
    }
    // Starts the thread that takes one frame per turn and hands it to fn. It ends early when the
    // socket ends or a frame does not decode; otherwise it blocks in recv until `requests` frames
    // have come, and the destructor's join blocks with it. Two releases and two reads, for
    // example, need a count of 4.
    void serve(std::function<void(const RdlFrame&, int emu)> fn, int requests = 1) {
        peer = std::thread([this, fn, requests] {
            for (int i = 0; i < requests; i++) {
                uint8_t buf[1 << 17];
                ssize_t n = recv(emu, buf, sizeof buf, 0);
                RdlFrame f;
                if (n <= 0 || !rdl_decode(buf, static_cast<size_t>(n), &f)) return;
                if (f.op == RDL_OP_RECORD_PAGE) {  // these devices keep no record page
                    no_page(f);
                    // A read may first ask for a record page. Taking i back keeps that question
                    // out of the count, so the default of 1 still leaves a turn for the read
                    // itself.
                    i--;
                    continue;
                }
                fn(f, emu);
            }
        });
    }
    int page_id = -1;  // the record page this device keeps, -1 for none
    // Answers the page request either way: result -1 with EINVAL when page_id is negative, or the
    // segment id with no error name when the device does keep a page.
    void no_page(const RdlFrame& req) {
        RdlFrame r;
        r.kind = RDL_REPLY;
        r.op = req.op;
        r.seq = req.seq;
        r.result = page_id;
        std::snprintf(r.err, sizeof r.err, "%s", page_id < 0 ? "EINVAL" : "");
        std::vector<uint8_t> b = rdl_encode(r);
        send(emu, b.data(), b.size(), 0);
    }
    // The join comes first because the thread still uses emu, and because destroying a joinable
    // std::thread ends the process. Tests that never called serve, or have already joined, skip
    // it.
    ~Device() {
        if (peer.joinable()) peer.join();
        close(valo);
        close(emu);
    }
};

void send_to(int fd, const RdlFrame& f) {
    std::vector<uint8_t> b = rdl_encode(f);
    ASSERT_EQ(send(fd, b.data(), b.size(), 0), static_cast<ssize_t>(b.size()));
}

// Echoes the request's op and sequence number, since an answer is matched to its call by that
// number. has_dat is needed only to send a data part that is present but empty; a non-empty dat
// sets the flag by itself.
void reply(int fd, const RdlFrame& req, int result, const char* err,
           std::vector<uint8_t> dat = {}, bool has_dat = false) {
    RdlFrame r;
    r.kind = RDL_REPLY;
    r.op = req.op;
    r.seq = req.seq;
    r.result = result;
    std::snprintf(r.err, sizeof r.err, "%s", err);
    r.has_dat = has_dat || !dat.empty();
    r.dat = std::move(dat);
    send_to(fd, r);
}

TEST(RondelErrno, NamesCrossByNameNotNumber) {
    EXPECT_STREQ(rdl_errno_name(ERESTART), "ERESTART");
    EXPECT_EQ(rdl_errno_value("ERESTART"), ERESTART);
    EXPECT_EQ(rdl_errno_value("EINTR"), EINTR);
    EXPECT_EQ(rdl_errno_value(""), 0);
    // An unknown name must still count as a failure, so it becomes EIO and not 0, which is kept
    // for the empty name.
    EXPECT_EQ(rdl_errno_value("ENOSUCH"), EIO);
    EXPECT_STREQ(rdl_errno_name(0), "");
}

TEST(RondelStr, ReturnsDataAndItsLength) {
    Device d;
    d.serve([](const RdlFrame& f, int emu) {
        EXPECT_EQ(f.op, RDL_OP_STR);
        EXPECT_EQ(f.cmd, static_cast<int>(DINIT));
        EXPECT_EQ(f.arg, -1);
        ASSERT_EQ(f.dat.size(), 4u);
        reply(emu, f, 0, "", {9, 8});
    });
    int pid = 1234, rlen = 0;
    EXPECT_EQ(rdl_str_ioctl(d.valo, DINIT, -1, &pid, 4, 4, &rlen), 0);
    // Four bytes were sent and there was room for four, but rlen must give what the driver
    // returned, which is 2.
    EXPECT_EQ(rlen, 2);
}

TEST(RondelStr, FailureCarriesTheDriversErrno) {
    Device d;
    d.serve([](const RdlFrame& f, int emu) { reply(emu, f, -1, "ERESTART"); });
    int v = 0;
    errno = 0;
    EXPECT_EQ(rdl_str_ioctl(d.valo, DINIT, -1, &v, 4, 4, nullptr), -1);
    EXPECT_EQ(errno, ERESTART);
}

TEST(RondelIoctl, LedQueryFillsTheInt) {
    Device d;
    d.serve([](const RdlFrame& f, int emu) {
        EXPECT_EQ(f.cmd, static_cast<int>(KBLEDQUERY));
        reply(emu, f, 0, "", {6, 0, 0, 0});
    });
    int leds = -1;
    EXPECT_EQ(rdl_ioctl(d.valo, KBLEDQUERY, &leds), 0);
    EXPECT_EQ(leds, 6);
}

TEST(RondelIoctl, ShortReplyOfADataReturningControlFails) {
    Device d;
    d.serve([](const RdlFrame& f, int emu) { reply(emu, f, 0, "", {1}); });
    // The reply has one byte where the control returns four. The call must fail and leave 77 in
    // place, not mix one new byte with three old ones.
    int leds = 77;
    EXPECT_EQ(rdl_ioctl(d.valo, KBLEDQUERY, &leds), -1);
    EXPECT_EQ(leds, 77);
}

struct PpiCase {
    uint32_t kind, record_addr;
    size_t sent;
};
class RondelPpi : public ::testing::TestWithParam<PpiCase> {};
// The word at offset 4 is the kind and the one at offset 8 says whether a record follows. Kind
// 0x20002 with address 1 sends 28 + 32 = 60 bytes, kind 0 with address 1 sends 28 + 20 = 48, and
// address 0 sends the bare 28. Address 1 points at nothing usable, so the record bytes must come
// from req itself, after its first 28.
TEST_P(RondelPpi, RequestCarriesItsConsoleRecordInline) {
    PpiCase c = GetParam();
    Device d;
    size_t got = 0;
    d.serve([&](const RdlFrame& f, int emu) {
        got = f.dat.size();
        reply(emu, f, 0, "");
    });
    uint8_t req[kPpiRequestMax] = {};
    std::memcpy(req + 4, &c.kind, 4);
    std::memcpy(req + 8, &c.record_addr, 4);
    EXPECT_EQ(rdl_ioctl(d.valo, SETPPIFUNC, req), 0);
    // The peer thread writes got, so it has to be joined before got is read here. The destructor
    // then finds nothing left to join.
    d.peer.join();
    EXPECT_EQ(got, c.sent);
}
INSTANTIATE_TEST_SUITE_P(Kinds, RondelPpi,
                         ::testing::Values(PpiCase{0x20002, 1, 60}, PpiCase{0, 1, 48},
                                           PpiCase{0, 0, 28}));

TEST(RondelIoctl, PlainControlsWithoutPayloadPassTheInteger) {
    Device d;
    d.serve([](const RdlFrame& f, int emu) {
        // This control waits for its answer, so it travels as a request; the release in the next
        // test travels as a post.
        EXPECT_EQ(f.kind, RDL_REQUEST);
        EXPECT_EQ(f.arg, 7);
        EXPECT_TRUE(f.dat.empty());
        reply(emu, f, 0, "");
    });
    EXPECT_EQ(rdl_ioctl_int(d.valo, MIOC_ACQUIRE, 7), 0);
}

// The report hook is a plain function pointer with no context argument, so its text has to gather
// in a global, which the test clears before use.
std::string reported;
void report(const char* line) { reported += line; }

// The release is posted: it returns at once, with no reply, and a failure
// the device reports later fails the next call, and is told to the trace.
TEST(RondelIoctl, ReleaseIsPostedAndItsFailureComesWithTheNextCall) {
    Device d;
    rdl_set_error_report(report);
    reported.clear();
    d.serve(
        [](const RdlFrame& f, int emu) {
            if (f.op == RDL_OP_IOCTL) {
                EXPECT_EQ(f.kind, RDL_POST);
                EXPECT_EQ(f.cmd, static_cast<int32_t>(VM86RELEASE));
                // Answers only the release whose argument is 1. The one with argument 0 succeeds
                // and gets no reply, which is how a post behaves.
                if (f.arg == 1) reply(emu, f, -1, "EINVAL");
                return;
            }
            reply(emu, f, 52, "", std::vector<uint8_t>(52, 1));
        },
        4);
    uint8_t rec[52];
    EXPECT_EQ(rdl_ioctl_int(d.valo, VM86RELEASE, 0), 0);  // succeeds: nothing comes back
    EXPECT_EQ(rdl_read(d.valo, rec, sizeof rec), 52);
    EXPECT_EQ(rdl_ioctl_int(d.valo, VM86RELEASE, 1), 0);  // fails at the device
    errno = 0;
    // The device would answer this read with 52 bytes, but the failure of the earlier post is
    // already ahead of that answer and takes over the call's result and errno.
    EXPECT_EQ(rdl_read(d.valo, rec, sizeof rec), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_NE(reported.find("failed: EINVAL"), std::string::npos) << reported;
    // The hook is global to the layer, so it is taken out again to keep later tests from writing
    // into this one's string.
    rdl_set_error_report(nullptr);
}

TEST(RondelMessages, MessageArrivingBeforeAReplyIsKeptForGetmsg) {
    Device d;
    d.serve([](const RdlFrame& f, int emu) {
        RdlFrame m;
        m.kind = RDL_MESSAGE;
        m.op = RDL_OP_PUTMSG;
        m.has_ctl = m.has_dat = true;
        m.ctl = {1, 0, 0, 0};
        m.dat = {1, 0, 0, 0};
        // The message goes out before the reply, so the control call meets it while waiting. The
        // call has to set it aside and go on waiting, neither taking it for its answer nor
        // dropping it.
        send_to(emu, m);
        reply(emu, f, 0, "");
    });
    int v = 0;
    ASSERT_EQ(rdl_str_ioctl(d.valo, DINIT, -1, &v, 4, 4, nullptr), 0);
    pollfd p = {d.valo, POLLIN, 0};
    // The control call has already taken the message off the socket and the time-out is 0, so a
    // count of 1 can come only from the kept message.
    EXPECT_EQ(rdl_poll(&p, 1, 0), 1);
    EXPECT_TRUE(p.revents & POLLIN);
    uint32_t counter = 0;
    int cl = 0, dl = 0;
    EXPECT_EQ(rdl_getmsg(d.valo, &counter, 4, &cl, &counter, 4, &dl), 0);
    EXPECT_EQ(counter, 1u);
    EXPECT_EQ(cl, 4);
    EXPECT_EQ(dl, 4);
    p.revents = 0;
    // getmsg has used up the one kept message, so a further poll must find nothing; otherwise a
    // caller looping on poll would spin.
    EXPECT_EQ(rdl_poll(&p, 1, 0), 0);
}

// A message already taken off the connection is reported as input even
// when the system's poll fails (here: more entries than descriptors allowed).
TEST(RondelMessages, KeptMessageIsReportedWhenThePollItselfFails) {
    Device d;
    d.serve([](const RdlFrame& f, int emu) {
        RdlFrame m;
        m.kind = RDL_MESSAGE;
        m.op = RDL_OP_PUTMSG;
        m.has_ctl = m.has_dat = true;
        send_to(emu, m);
        reply(emu, f, 0, "");
    });
    int v = 0;
    ASSERT_EQ(rdl_str_ioctl(d.valo, DINIT, -1, &v, 4, 4, nullptr), 0);
    // Linux's poll fails with EINVAL when it gets more entries than the soft descriptor limit,
    // here 3 against 2. Entries with fd -1 are ignored by poll but still count towards that
    // number.
    pollfd p[3] = {{d.valo, POLLIN, 0}, {-1, 0, 0}, {-1, 0, 0}};
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = 2;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    int r = rdl_poll(p, 3, 0);
    // The limit is restored before the checks, so nothing after the poll runs with only two
    // descriptors allowed. Only the soft limit was lowered, so raising it back needs no privilege.
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(p[0].revents, POLLIN);
}

TEST(RondelRead, ReadGetsWhatTheDeviceBuiltAndNoMore) {
    Device d;
    d.serve([](const RdlFrame& f, int emu) {
        EXPECT_EQ(f.cmd, 52);
        reply(emu, f, 40, "", std::vector<uint8_t>(40, 0xab));
    });
    uint8_t rec[52] = {};
    EXPECT_EQ(rdl_read(d.valo, rec, sizeof rec), 40);
    EXPECT_EQ(rec[39], 0xab);
    // The device built 40 bytes of the 52 asked for, so byte 39 is the last one filled and byte 40
    // keeps its zero.
    EXPECT_EQ(rec[40], 0);
}

// A device that keeps its record in a shared page is read from the page:
// the only request is the one that asks for the page. Short and failed
// reads count off the page's counters and leave the record untaken.
TEST(RondelRead, RecordPageIsReadWithoutRequests) {
    int id = shmget(IPC_PRIVATE, sizeof(RdlRecordPage), IPC_CREAT | 0600);
    ASSERT_GE(id, 0);
    auto* page = new (shmat(id, nullptr, 0)) RdlRecordPage();
    // Marks the segment for removal while this process is attached, so it cannot outlive the test
    // even if an assertion ends it early. Linux still lets the layer attach by id until the last
    // user detaches.
    shmctl(id, IPC_RMID, nullptr);
    page->length = 52;
    std::memset(page->record, 0x5a, 52);
    // An even sequence value marks a finished record, so 2 makes the page readable; the odd 3
    // further down stands for a write still in progress.
    page->seq = 2;
    page->short_reads = 1;
    page->failed_reads = 1;
    Device d;
    d.page_id = id;
    int asked = 0;
    d.serve([&](const RdlFrame&, int) { asked++; }, 1);
    uint8_t rec[896] = {};
    errno = 0;
    // Each counter spoils one read, the failed one first: this read gives EIO, the next gives 26,
    // half of 52, and from then on reads are whole. Neither spoiled read may move taken from 0.
    EXPECT_EQ(rdl_read(d.valo, rec, sizeof rec), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(rdl_read(d.valo, rec, sizeof rec), 26);
    EXPECT_EQ(page->taken.load(), 0u);
    EXPECT_EQ(rdl_read(d.valo, rec, 40), 40);  // no more than asked for
    // A read cut to the caller's 40 bytes still counts as taking the record, so taken now holds
    // the page's sequence value, 2.
    EXPECT_EQ(page->taken.load(), 2u);
    EXPECT_EQ(rdl_read(d.valo, rec, sizeof rec), 52);
    EXPECT_EQ(rec[51], 0x5a);
    page->seq = 3;  // a writer that never finished
    errno = 0;
    EXPECT_EQ(rdl_read(d.valo, rec, sizeof rec), -1);
    EXPECT_EQ(errno, EIO);
    // No counted request ever arrives, so the peer would wait in recv for good. Shutting the
    // socket down makes recv return 0, the thread ends, and asked can be read after the join.
    shutdown(d.emu, SHUT_RDWR);  // ends the peer, which saw no request
    if (d.peer.joinable()) d.peer.join();
    EXPECT_EQ(asked, 0);
    shmdt(page);
}

TEST(RondelWrite, FullNonBlockingStreamSaysEagain) {
    Device d;
    fcntl(d.valo, F_SETFL, O_NONBLOCK);
    uint8_t codes[64] = {};
    ssize_t n;
    int sent = 0;
    while ((n = rdl_write(d.valo, codes, sizeof codes)) > 0 && sent < 100000) sent++;
    EXPECT_EQ(n, -1);
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_GT(sent, 0);
}

TEST(RondelFallThrough, OtherDescriptorsGoToTheSystem) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    EXPECT_EQ(rdl_isastream(p[0]), 0);
    int v = 0;
    EXPECT_EQ(rdl_ioctl(p[0], KBLEDQUERY, &v), -1);
    EXPECT_EQ(errno, ENOTTY);
    EXPECT_EQ(rdl_str_ioctl(p[0], DINIT, -1, &v, 4, 4, nullptr), -1);
    EXPECT_EQ(errno, ENOSTR);
    close(p[0]);
    close(p[1]);
    // A closed descriptor is an error, -1, which differs from the 0 given above for an open pipe
    // that is no stream.
    EXPECT_EQ(rdl_isastream(p[0]), -1);
}

TEST(RondelPeer, ClosedPeerIsAnErrorNotAHang) {
    Device d;
    close(d.emu);
    // Set to -1 so that the destructor does not close the same number again, which could by then
    // belong to another descriptor.
    d.emu = -1;
    int v = 0;
    EXPECT_EQ(rdl_ioctl(d.valo, KBLEDQUERY, &v), -1);
}

TEST(RondelOpen, DeviceNamesMapOntoTheSocketDirectory) {
    setenv("RONDEL_DEVDIR", "/nonexistent-rondel", 1);
    EXPECT_EQ(rdl_open("/dev/vsdsp/vsdsp5", O_RDWR), -1);
    EXPECT_STREQ(rdl_devdir(), "/nonexistent-rondel");
    unsetenv("RONDEL_DEVDIR");
    // The directory follows the environment on each call: after the variable is removed the
    // default is back, although another value was returned just before.
    EXPECT_STREQ(rdl_devdir(), "/run/rondel");
}

// A scratch device directory with one device socket listening in it.
struct DeviceDir {
    std::string dir, path;
    int lis = -1;
    // Uses fatal assertions, which leave only this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well. The members are filled in step by step, and the
    // destructor removes just what was set.
    void listen_at(const char* name) {
        const char* tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/rondel-test.XXXXXX";
        ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
        dir = tmpl;
        path = dir + "/" + name;
        lis = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un sa = {};
        sa.sun_family = AF_UNIX;
        std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", path.c_str());
        ASSERT_EQ(bind(lis, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
        ASSERT_EQ(listen(lis, 1), 0);
    }
    ~DeviceDir() {
        if (lis >= 0) close(lis);
        // The socket file has to go before the directory, because rmdir refuses one that is not
        // empty.
        if (!path.empty()) unlink(path.c_str());
        if (!dir.empty()) rmdir(dir.c_str());
    }
};

TEST(RondelOpen, ConsoleIsTheConsoleSocketAndAnswersItsDisplayType) {
    DeviceDir dev;
    ASSERT_NO_FATAL_FAILURE(dev.listen_at("console"));
    setenv("RONDEL_DEVDIR", dev.dir.c_str(), 1);
    // A connect to a listening local socket completes once it is queued, before anyone accepts it.
    // That lets one thread open first and accept afterwards.
    int fd = rdl_open("/dev/console", O_WRONLY);
    unsetenv("RONDEL_DEVDIR");
    ASSERT_GE(fd, 0);
    int emu = accept(dev.lis, nullptr, nullptr);
    ASSERT_GE(emu, 0);
    std::thread peer([emu] {
        uint8_t buf[1 << 12];
        ssize_t n = recv(emu, buf, sizeof buf, 0);
        RdlFrame f;
        ASSERT_TRUE(n > 0 && rdl_decode(buf, static_cast<size_t>(n), &f));
        EXPECT_EQ(f.cmd, static_cast<int>(KDDISPTYPE));
        EXPECT_TRUE(f.dat.empty());
        reply(emu, f, 0, "", {4, 0, 0, 0});
    });
    int32_t type = -1;
    EXPECT_EQ(rdl_ioctl(fd, KDDISPTYPE, &type), 0);
    EXPECT_EQ(type, 4);
    peer.join();
    close(fd);
    close(emu);
}

TEST(RondelOpen, TerminalControlsCarryTheirRecordsBothWays) {
    DeviceDir dev;
    ASSERT_NO_FATAL_FAILURE(dev.listen_at("vt05"));
    setenv("RONDEL_DEVDIR", dev.dir.c_str(), 1);
    EXPECT_EQ(rdl_open("/dev/vt5", O_RDWR), -1);     // two digits name a terminal
    EXPECT_EQ(rdl_open("/dev/vt055", O_RDWR), -1);
    int fd = rdl_open("/dev/vt05", O_RDWR);
    unsetenv("RONDEL_DEVDIR");
    ASSERT_GE(fd, 0);
    int emu = accept(dev.lis, nullptr, nullptr);
    ASSERT_GE(emu, 0);
    // For each control, in is the number of record bytes the driver must receive and out the
    // number it returns. KDDISPINFO, for example, sends none and gets 8 back.
    struct Case {
        unsigned code;
        size_t in, out;
    } cases[] = {
        {VT_OPENQRY, 0, 4},           {KDGETLED, 0, 4},
        {CON_TCGETA, 0, kTermioSize},     {CON_TCSETAW, kTermioSize, 0},
        {VT_GETMODE, 0, kVtModeSize}, {VT_SETMODE, kVtModeSize, 0},
        {VT_GETSTATE, kVtStatSize, kVtStatSize}, {MULT_CON_INIT, 16, 16},
        {KDDISPINFO, 0, 8},
    };
    for (const Case& k : cases) {
        uint8_t rec[64];
        // Bytes run from 0x40 to 0x7f, all different and none equal to the reply's 0xee, so a
        // shifted record or a single byte copied too far shows up in the checks below.
        for (size_t i = 0; i < sizeof rec; i++) rec[i] = static_cast<uint8_t>(0x40 + i);
        std::thread peer([emu, k] {
            uint8_t buf[1 << 12];
            ssize_t n = recv(emu, buf, sizeof buf, 0);
            RdlFrame f;
            ASSERT_TRUE(n > 0 && rdl_decode(buf, static_cast<size_t>(n), &f));
            EXPECT_EQ(f.cmd, static_cast<int>(k.code));
            ASSERT_EQ(f.dat.size(), k.in) << std::hex << k.code;
            for (size_t i = 0; i < k.in; i++) EXPECT_EQ(f.dat[i], 0x40 + i) << std::hex << k.code;
            reply(emu, f, 0, "", std::vector<uint8_t>(k.out, 0xee));
        });
        EXPECT_EQ(rdl_ioctl(fd, k.code, rec), 0) << std::hex << k.code;
        peer.join();
        for (size_t i = 0; i < sizeof rec; i++)
            EXPECT_EQ(rec[i], i < k.out ? 0xee : 0x40 + i) << std::hex << k.code << " byte " << i;
    }
    close(fd);
    close(emu);
}

struct Damage {
    const char* what;
    size_t offset;  // byte to change; SIZE_MAX: truncate by one
    uint8_t value;
};
class RondelDecode : public ::testing::TestWithParam<Damage> {};
// The frame is 48 + 3 = 51 bytes and has no control part. Setting byte 40 to 3 turns that part's
// length from -1 into 0xffffff03, or -253, which is out of range; setting byte 44 to 9 makes the
// lengths add up to 57, not 51. The intact frame is decoded first, so a refusal can come only from
// the damage.
TEST_P(RondelDecode, DamagedFramesAreRefused) {
    RdlFrame f;
    f.kind = RDL_REPLY;
    f.op = RDL_OP_READ;
    f.has_dat = true;
    f.dat = {1, 2, 3};
    std::vector<uint8_t> b = rdl_encode(f);
    RdlFrame out;
    ASSERT_TRUE(rdl_decode(b.data(), b.size(), &out));
    Damage d = GetParam();
    if (d.offset == SIZE_MAX) b.pop_back();
    else b[d.offset] = d.value;
    EXPECT_FALSE(rdl_decode(b.data(), b.size(), &out)) << d.what;
}
INSTANTIATE_TEST_SUITE_P(
    Cases, RondelDecode,
    ::testing::Values(Damage{"magic", 0, 0}, Damage{"kind", 4, 9}, Damage{"op", 6, 0},
                      Damage{"errno name unterminated", 39, 'X'},
                      Damage{"control length", 40, 3}, Damage{"data length", 44, 9},
                      Damage{"truncated", SIZE_MAX, 0}));

}  // namespace
