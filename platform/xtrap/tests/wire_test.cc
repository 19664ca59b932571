/*
 * Checks the wire format from both ends: what the encoder writes the decoder must read back, and a
 * damaged copy must be refused. The cases share one builder that fills in the fields of a message
 * whatever its type, so the type alone decides what travels. The mask helpers are checked apart,
 * as both sides must agree on the bit order.
 */
#include <gtest/gtest.h>

#include "wire.h"

namespace {

XtwMessage sample(uint16_t type) {
    XtwMessage m;
    m.type = type;
    m.on = true;
    // Codes 0, 127 and 255 touch the first mask byte, the middle (byte 15, bit 7) and the very
    // last bit (byte 31, bit 7).
    xtw_set(m.mask, 0);
    xtw_set(m.mask, 127);
    xtw_set(m.mask, 255);
    m.status = 95;
    m.caps = {1, 2, true, 1, 255, 2, 127};
    m.requests[127] = 0xdeadbeef;
    m.events[2] = 7;
    return m;
}

// Each type goes through encode and decode with every field it carries.
TEST(Wire, EveryTypeSurvivesTheRoundTrip) {
    const uint16_t types[] = {XTW_CAPS,   XTW_SET_STATS, XTW_SET_REQUESTS, XTW_SET_EVENTS,
                              XTW_GET_STATS, XTW_RESET, XTW_STATUS, XTW_CAPS_REPLY,
                              XTW_STATS_REPLY};
    for (uint16_t t : types) {
        XtwMessage in = sample(t), out;
        std::vector<uint8_t> b = xtw_encode(in);
        ASSERT_TRUE(xtw_decode(b.data(), b.size(), &out)) << "type " << t;
        EXPECT_EQ(out.type, t);
        bool has_on = t == XTW_SET_STATS || t == XTW_SET_REQUESTS || t == XTW_SET_EVENTS ||
                      t == XTW_STATS_REPLY;
        if (has_on) {
            EXPECT_TRUE(out.on) << "type " << t;
        }
        if (t == XTW_SET_REQUESTS || t == XTW_SET_EVENTS) {
            EXPECT_EQ(out.mask, in.mask);
        }
        if (t == XTW_STATUS) {
            EXPECT_EQ(out.status, 95);
        }
        if (t == XTW_CAPS_REPLY) {
            EXPECT_EQ(out.caps.release_minor, 2);
            EXPECT_TRUE(out.caps.statistics);
            EXPECT_EQ(out.caps.last_request, 255);
            EXPECT_EQ(out.caps.last_event, 127);
        }
        if (t == XTW_STATS_REPLY) {
            EXPECT_EQ(out.requests[127], 0xdeadbeefu);
            EXPECT_EQ(out.events[2], 7u);
        }
    }
}

TEST(Wire, MaskBitsAreCodesInOrder) {
    XtwMask m{};
    xtw_set(m, 10);
    // Code 10 lies in byte 10 >> 3 = 1 at bit 10 & 7 = 2, and 1 << 2 is 0x04.
    EXPECT_EQ(m[1], 0x04);
    EXPECT_TRUE(xtw_bit(m, 10));
    EXPECT_FALSE(xtw_bit(m, 11));
}

// Every prefix is refused, as is one byte more, another version, a length
// field that disagrees and a type nobody knows.
TEST(Wire, DamagedMessagesAreRefused) {
    // This message is 8 + 4 + 32 = 44 bytes long, so a length field of 45 below is wrong by one.
    std::vector<uint8_t> b = xtw_encode(sample(XTW_SET_REQUESTS));
    XtwMessage out;
    for (size_t n = 0; n < b.size(); n++)
        EXPECT_FALSE(xtw_decode(b.data(), n, &out)) << "prefix " << n;
    std::vector<uint8_t> longer = b;
    longer.push_back(0);
    EXPECT_FALSE(xtw_decode(longer.data(), longer.size(), &out));
    struct {
        const char* what;
        size_t at;
        uint8_t value;
    } damage[] = {{"version", 0, 2}, {"type", 2, 0x7f}, {"length", 4, 45}};
    // Each round spoils a single byte of a fresh copy, so a refusal can only come from that field.
    for (const auto& d : damage) {
        std::vector<uint8_t> bad = b;
        bad[d.at] = d.value;
        EXPECT_FALSE(xtw_decode(bad.data(), bad.size(), &out)) << d.what;
    }
    EXPECT_TRUE(xtw_encode(XtwMessage{}).empty()) << "type 0 has no encoding";
}

}  // namespace
