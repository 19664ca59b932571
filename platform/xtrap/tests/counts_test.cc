/*
 * Checks the counting logic in memory, with no server or socket. classify_intercept turns raw
 * protocol bytes into a kind and a code, trap_count offers such a result to the contexts, and
 * trap_handle plays a client message for a connection number and returns the reply. Settings and
 * counts live in a TrapState, so each counting test makes its own.
 */
#include <gtest/gtest.h>

#include "counts.h"

namespace {

XtwMessage msg(uint16_t type, bool on = false, std::initializer_list<int> codes = {}) {
    XtwMessage m;
    m.type = type;
    m.on = on;
    for (int c : codes) xtw_set(m.mask, c);
    return m;
}

Interception request(int code) { return {Seen::Request, code}; }
Interception event(int code) { return {Seen::Event, code}; }

TEST(Classify, RequestsByOpcodeEventsWithoutTheSentBit) {
    // 0x82 is the sent bit 0x80 plus code 2, so the expected code is 2.
    uint8_t ev[32] = {0x82};  // a KeyPress sent by a client
    uint8_t req[4] = {127, 0, 1, 0};
    struct {
        const char* what;
        int category;
        const uint8_t* data;
        size_t len;
        Seen kind;
        int code;
    } cases[] = {
        {"request", 1, req, 4, Seen::Request, 127},
        {"sent event", 0, ev, 32, Seen::Event, 2},
        {"short event", 0, ev, 31, Seen::Nothing, 0},
        {"empty request", 1, req, 0, Seen::Nothing, 0},
        {"null", 1, nullptr, 4, Seen::Nothing, 0},
        {"other category", 4, req, 4, Seen::Nothing, 0},
    };
    for (const auto& c : cases) {
        Interception i = classify_intercept(c.category, c.data, c.len);
        EXPECT_EQ(i.kind, c.kind) << c.what;
        // With nothing seen the code has no meaning, so only the kind is compared.
        if (c.kind != Seen::Nothing) {
            EXPECT_EQ(i.code, c.code) << c.what;
        }
    }
    uint8_t reply[32] = {1};
    EXPECT_EQ(classify_intercept(0, reply, 32).kind, Seen::Nothing) << "a reply is no event";
}

TEST(Counts, OnlyMaskedCodesOfSwitchedOnContextsAreCounted) {
    TrapState s;
    s.statistics_offered = true;
    trap_handle(&s, 1, msg(XTW_SET_STATS, true));
    trap_handle(&s, 1, msg(XTW_SET_REQUESTS, true, {127}));
    trap_handle(&s, 1, msg(XTW_SET_EVENTS, true, {4}));
    // Connection 2 has a mask but never switches statistics on, so its count of 127 must stay 0
    // below.
    trap_handle(&s, 2, msg(XTW_SET_REQUESTS, true, {127}));  // statistics still off
    for (int i = 0; i < 3; i++) trap_count(&s, request(127));
    trap_count(&s, request(1));
    trap_count(&s, event(2));
    trap_count(&s, event(4));
    // Three requests of 127 and one event 4 match the masks; request 1 and event 2 do not.
    XtwMessage one = trap_handle(&s, 1, msg(XTW_GET_STATS));
    EXPECT_TRUE(one.on);
    EXPECT_EQ(one.requests[127], 3u);
    EXPECT_EQ(one.requests[1], 0u);
    EXPECT_EQ(one.events[2], 0u);
    EXPECT_EQ(one.events[4], 1u);
    XtwMessage two = trap_handle(&s, 2, msg(XTW_GET_STATS));
    EXPECT_FALSE(two.on);
    EXPECT_EQ(two.requests[127], 0u);
}

TEST(Counts, SwitchingOffDiscardsAndResetReturnsEveryContextToItsStart) {
    TrapState s;
    s.statistics_offered = true;
    for (int conn : {1, 2}) {
        trap_handle(&s, conn, msg(XTW_SET_STATS, true));
        trap_handle(&s, conn, msg(XTW_SET_REQUESTS, true, {127}));
    }
    trap_count(&s, request(127));
    trap_handle(&s, 1, msg(XTW_SET_STATS, false));
    // Connection 2 counts this one and the one before, giving 2, while connection 1 has lost its
    // first count and misses this one.
    trap_count(&s, request(127));
    EXPECT_EQ(trap_handle(&s, 1, msg(XTW_GET_STATS)).requests[127], 0u);
    EXPECT_EQ(trap_handle(&s, 2, msg(XTW_GET_STATS)).requests[127], 2u);
    // Sent by connection 1, yet connection 2 is the one checked next: a reset reaches every
    // context.
    EXPECT_EQ(trap_handle(&s, 1, msg(XTW_RESET)).status, 0);
    XtwMessage two = trap_handle(&s, 2, msg(XTW_GET_STATS));
    EXPECT_FALSE(two.on);
    EXPECT_EQ(two.requests[127], 0u);
    // Statistics go back on without a new mask, so a count here would show that the old mask had
    // survived.
    trap_handle(&s, 2, msg(XTW_SET_STATS, true));
    trap_count(&s, request(127));
    EXPECT_EQ(trap_handle(&s, 2, msg(XTW_GET_STATS)).requests[127], 0u) << "mask was reset";
}

TEST(Counts, WithoutRecordingStatisticsAreNotOffered) {
    TrapState s;
    XtwMessage caps = trap_handle(&s, 1, msg(XTW_CAPS));
    EXPECT_EQ(caps.type, XTW_CAPS_REPLY);
    EXPECT_FALSE(caps.caps.statistics);
    EXPECT_NE(trap_handle(&s, 1, msg(XTW_SET_STATS, true)).status, 0);
}

}  // namespace
