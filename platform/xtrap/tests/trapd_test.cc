// trapd on a private server: what it counts, for whom, and who may ask.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "XTrap.h"
#include "trap_rig.h"
#include "xinput.h"

namespace {

// Gives each test its own server, trapd and display connection. Contexts made through counting are
// remembered and freed in TearDown before the display is closed.
class Trapd : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(rig.start());
        ASSERT_TRUE(rig.start_trapd());
        dpy = XOpenDisplay(rig.display().c_str());
        ASSERT_NE(dpy, nullptr);
    }
    void TearDown() override {
        for (XETC* tc : contexts) XEFreeTC(tc);
        if (dpy) XCloseDisplay(dpy);
    }
    // A context counting the given requests and events.
    XETC* counting(std::initializer_list<int> requests, std::initializer_list<int> events) {
        XETC* tc = XECreateTC(dpy, 0, nullptr);
        if (!tc) return nullptr;
        // Remembered before the settings are sent, so TearDown frees it even when one of them
        // fails and the test gets nullptr.
        contexts.push_back(tc);
        unsigned char rq[32] = {}, ev[32] = {};
        // Byte c / 8, bit c % 8: X_NoOperation, 127, sets bit 7 of rq[15], and KeyPress, 2, sets
        // bit 2 of ev[0].
        for (int c : requests) rq[c >> 3] |= 1 << (c & 7);
        for (int c : events) ev[c >> 3] |= 1 << (c & 7);
        bool ok = XETrapSetStatistics(tc, True) && XETrapSetRequests(tc, True, rq) &&
                  XETrapSetEvents(tc, True, ev);
        return ok ? tc : nullptr;
    }
    XETrapGetStatsRep stats(XETC* tc) {
        XETrapGetStatsRep r;
        // Zeroed so that a failed request leaves zero counts to compare rather than stray values.
        memset(&r, 0, sizeof r);
        EXPECT_TRUE(XEGetStatisticsRequest(tc, &r));
        return r;
    }
    // Waits for a count, then makes sure no more comes after a round trip.
    bool settles_at(XETC* tc, bool request, int code, unsigned long want) {
        auto now = [&] {
            XETrapGetStatsRep r = stats(tc);
            return request ? r.requests[code] : r.events[code];
        };
        // Waiting for "at least" lets an overshoot end the wait at once; the exact comparison at
        // the end then reports it. A want of 0 passes here immediately, so only the pause below
        // gives stray counts time to show.
        if (!xh::eventually(5000, [&] { return now() >= want; })) return false;
        XSync(dpy, False);
        usleep(50000);
        return now() == want;
    }
    void noops(int n) {
        // A connection of its own carries the requests. XSync waits until the server has worked
        // through them all, so none is still queued when it closes.
        Display* other = XOpenDisplay(rig.display().c_str());
        for (int i = 0; i < n; i++) XNoOp(other);
        XSync(other, False);
        XCloseDisplay(other);
    }
    TrapRig rig;
    Display* dpy = nullptr;
    std::vector<XETC*> contexts;
};

TEST_F(Trapd, CountsExactlyTheRequestsSent) {
    // XSync itself sends a GetInputFocus request, so that code is masked too but its count is not
    // compared.
    XETC* tc = counting({X_NoOperation, X_GetInputFocus}, {});
    ASSERT_NE(tc, nullptr);
    noops(37);
    EXPECT_TRUE(settles_at(tc, true, X_NoOperation, 37));
    XETrapGetAvailRep avail;
    ASSERT_TRUE(XEGetAvailableRequest(tc, &avail));
    EXPECT_TRUE(avail.statistics);
}

TEST_F(Trapd, CountsDeviceEventsOnceAndOnlyThoseMasked) {
    XETC* keys = counting({}, {KeyPress, KeyRelease, ButtonPress, ButtonRelease});
    // Masks one of the four codes, to show that contexts filter separately over the same input.
    XETC* buttons = counting({}, {ButtonPress});
    ASSERT_TRUE(keys && buttons);
    xh::Input in(rig.display());
    ASSERT_TRUE(in.chord("a"));
    ASSERT_TRUE(in.chord("b"));
    in.click(1);
    // Two chords of one key each make two presses and two releases; the click makes one of each
    // button event.
    EXPECT_TRUE(settles_at(keys, false, KeyPress, 2));
    EXPECT_TRUE(settles_at(keys, false, KeyRelease, 2));
    EXPECT_TRUE(settles_at(keys, false, ButtonPress, 1));
    EXPECT_TRUE(settles_at(keys, false, ButtonRelease, 1));
    EXPECT_TRUE(settles_at(buttons, false, ButtonPress, 1));
    // Read after the button press that followed the keys has been counted, so zero means filtered
    // out, not merely late.
    EXPECT_EQ(stats(buttons).events[KeyPress], 0u);
}

TEST_F(Trapd, SwitchedOffCountsStopAndAreDiscardedAndResetClearsEveryContext) {
    XETC* a = counting({X_NoOperation}, {});
    XETC* b = counting({X_NoOperation}, {});
    ASSERT_TRUE(a && b);
    noops(5);
    // Both contexts saw the five requests; waiting on b makes sure they are in before a is
    // switched off.
    ASSERT_TRUE(settles_at(b, true, X_NoOperation, 5));
    ASSERT_TRUE(XETrapSetStatistics(a, False));
    noops(3);
    // b still counts, 5 + 3 = 8, and so tells when the new requests have been handled; only then
    // does a zero in a prove anything.
    EXPECT_TRUE(settles_at(b, true, X_NoOperation, 8));
    XETrapGetStatsRep ra = stats(a);
    EXPECT_FALSE(ra.on);
    EXPECT_EQ(ra.requests[X_NoOperation], 0u);

    // Asked through a but checked on b, whose eight counts and switched-on state must both go.
    ASSERT_TRUE(XEResetRequest(a));
    XETrapGetStatsRep rb = stats(b);
    EXPECT_FALSE(rb.on);
    EXPECT_EQ(rb.requests[X_NoOperation], 0u);
}

TEST_F(Trapd, OwnConnectionsAreNotCounted) {
    // Every code is masked, so a request of trapd's own would show up if it were counted.
    XETC* tc = counting({}, {});
    unsigned char all[32];
    memset(all, 0xff, sizeof all);
    ASSERT_TRUE(XETrapSetRequests(tc, True, all));
    noops(1);
    // Shows that counting works at all; otherwise the zero below would prove nothing.
    ASSERT_TRUE(settles_at(tc, true, X_NoOperation, 1));
    // Recording's own requests would show as the extension's major opcode.
    int major, ev, err;
    ASSERT_TRUE(XQueryExtension(dpy, "RECORD", &major, &ev, &err));
    EXPECT_EQ(stats(tc).requests[major], 0u);
}

TEST_F(Trapd, ASecondTrapdForTheDisplayRefusesToStart) {
    xh::Child second;
    // The second trapd's error output goes to a file in the rig's directory, which the rig removes
    // with the rest.
    std::string err = rig.runtime_dir() + "/second.err";
    ASSERT_TRUE(second.spawn({std::string(SUITE_BIN_DIR) + "/trapd", "-display", rig.display()},
                             {}, false, err));
    EXPECT_EQ(second.wait(5000), 1);
    EXPECT_NE(xh::slurp(err).find("already serves"), std::string::npos);
    // Making a context and sending its three settings takes a working trapd, so success shows the
    // refused start did not disturb the first.
    EXPECT_NE(counting({}, {}), nullptr) << "the first one still answers";
}

TEST_F(Trapd, EndsOnSigtermAndWithItsServerRemovingItsSocket) {
    rig.trapd.kill(SIGTERM);
    EXPECT_EQ(rig.trapd.wait(5000), 0);
    struct stat st;
    // stat must fail: the socket has to be gone after an orderly end.
    EXPECT_NE(stat(rig.socket_path().c_str(), &st), 0);

    // Started again on the same path, this time to be ended by the loss of its server.
    ASSERT_TRUE(rig.start_trapd());
    XETC* tc = counting({}, {});
    ASSERT_NE(tc, nullptr);
    // Closed while the server still runs; Xlib ends the whole process when it finds its connection
    // broken.
    XCloseDisplay(dpy);
    rig.xvfb_.stop();
    EXPECT_EQ(rig.trapd.wait(5000), 0);
    EXPECT_NE(stat(rig.socket_path().c_str(), &st), 0);
    // The library fails cleanly once trapd is gone.
    XETrapGetStatsRep r;
    EXPECT_FALSE(XEGetStatisticsRequest(tc, &r));
    // Keeps TearDown from closing the display a second time.
    dpy = nullptr;
}

TEST_F(Trapd, OtherUsersAreKeptOut) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
    // The client is given the rig's display and runtime directory but runs under another user id,
    // so what must fail is its access to trapd.
    ClientRun r = rig.run({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                           std::string(SUITE_BIN_DIR) + "/quelvin"});
    // Status 1 and this message are how trap_client_start ends when it gets no context.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("could not initialize extension"), std::string::npos) << r.err;
}

TEST(TrapdWire, AMalformedMessageClosesThatConnectionOnly) {
    TrapRig rig;
    ASSERT_TRUE(rig.start());
    ASSERT_TRUE(rig.start_trapd());
    Display* dpy = XOpenDisplay(rig.display().c_str());
    XETC* good = XECreateTC(dpy, 0, nullptr);
    ASSERT_NE(good, nullptr);
    // A raw socket goes around the library, which would send only well-formed messages.
    int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un sa = {};
    sa.sun_family = AF_UNIX;
    strcpy(sa.sun_path, rig.socket_path().c_str());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    const uint8_t junk[] = {1, 0, 1, 0, 9, 0, 0, 0, 0};
    ASSERT_EQ(send(fd, junk, sizeof junk, 0), static_cast<ssize_t>(sizeof junk));
    char b[16];
    // recv returns 0 when the peer has closed; an answer would give a positive length.
    EXPECT_EQ(recv(fd, b, sizeof b, 0), 0) << "closed without an answer";
    close(fd);
    XETrapGetAvailRep avail;
    // The context made before the bad message must still be served on its own connection.
    EXPECT_TRUE(XEGetAvailableRequest(good, &avail));
    XEFreeTC(good);
    XCloseDisplay(dpy);
}

TEST(TrapdWithoutRecord, OffersNoStatistics) {
    TrapRig rig;
    // Runs the server with its RECORD extension switched off.
    ASSERT_TRUE(rig.start({"-extension", "RECORD"}));
    ASSERT_TRUE(rig.start_trapd());
    Display* dpy = XOpenDisplay(rig.display().c_str());
    XETC* tc = XECreateTC(dpy, 0, nullptr);
    ASSERT_NE(tc, nullptr);
    XETrapGetAvailRep avail;
    ASSERT_TRUE(XEGetAvailableRequest(tc, &avail));
    EXPECT_FALSE(avail.statistics);
    // A context can still be made and asked what is available, but switching statistics on is
    // refused.
    EXPECT_FALSE(XETrapSetStatistics(tc, True));
    XEFreeTC(tc);
    XCloseDisplay(dpy);
}

}  // namespace
