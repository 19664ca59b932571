/*
 * Turns messages into bytes and back. Both directions take a type's length from one table, and the
 * encoder and decoder lay out the fields after the header in the same order, so a change to a type
 * has to touch all three places. Numbers are little-endian whatever the machine.
 */
#include "wire.h"

#include "le_bytes.h"

namespace {

// The whole length of each type's message.
size_t size_of(uint16_t type) {
    switch (type) {
    case XTW_CAPS:
    case XTW_GET_STATS:
    case XTW_RESET: return kXtwHeader;
    case XTW_SET_STATS:
    case XTW_STATUS: return kXtwHeader + 4;
    case XTW_SET_REQUESTS:
    case XTW_SET_EVENTS: return kXtwHeader + 4 + 32;
    case XTW_CAPS_REPLY: return kXtwHeader + 12;
    case XTW_STATS_REPLY: return kXtwHeader + 4 + 256 * 4 * 2;
    default: return 0;
    }
}

void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// The low half goes first: 0xdeadbeef becomes ef be ad de.
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

}  // namespace

std::vector<uint8_t> xtw_encode(const XtwMessage& m) {
    std::vector<uint8_t> b;
    size_t n = size_of(m.type);
    if (n == 0) return b;
    b.reserve(n);
    put16(b, kXtwVersion);
    put16(b, m.type);
    put32(b, static_cast<uint32_t>(n));
    // Each case must add exactly the bytes the length in the header promises, or the decoder
    // refuses the result.
    switch (m.type) {
    case XTW_SET_STATS: put32(b, m.on); break;
    case XTW_SET_REQUESTS:
    case XTW_SET_EVENTS:
        put32(b, m.on);
        b.insert(b.end(), m.mask.begin(), m.mask.end());
        break;
    case XTW_STATUS: put32(b, static_cast<uint32_t>(m.status)); break;
    case XTW_CAPS_REPLY:
        put16(b, m.caps.release_major);
        put16(b, m.caps.release_minor);
        // Five single bytes and three zeros of padding, after two 16-bit numbers, make up the 12
        // bytes of this body.
        b.insert(b.end(), {m.caps.statistics, m.caps.first_request, m.caps.last_request,
                           m.caps.first_event, m.caps.last_event, 0, 0, 0});
        break;
    case XTW_STATS_REPLY:
        put32(b, m.on);
        for (uint32_t c : m.requests) put32(b, c);
        for (uint32_t c : m.events) put32(b, c);
        break;
    default: break;
    }
    return b;
}

bool xtw_decode(const uint8_t* d, size_t len, XtwMessage* out) {
    // The length is tested before the version is read, so a short buffer is not read past its end.
    if (len < kXtwHeader || le16(d) != kXtwVersion) return false;
    uint16_t type = le16(d + 2);
    size_t n = size_of(type);
    // Since len equals the type's own size, the fixed offsets below stay inside the buffer.
    if (n == 0 || le32(d + 4) != n || len != n) return false;
    XtwMessage m;
    m.type = type;
    const uint8_t* p = d + kXtwHeader;
    switch (type) {
    case XTW_SET_STATS: m.on = le32(p) != 0; break;
    case XTW_SET_REQUESTS:
    case XTW_SET_EVENTS:
        m.on = le32(p) != 0;
        for (size_t i = 0; i < 32; i++) m.mask[i] = p[4 + i];
        break;
    case XTW_STATUS: m.status = static_cast<int32_t>(le32(p)); break;
    case XTW_CAPS_REPLY:
        m.caps.release_major = le16(p);
        m.caps.release_minor = le16(p + 2);
        m.caps.statistics = p[4] != 0;
        m.caps.first_request = p[5];
        m.caps.last_request = p[6];
        m.caps.first_event = p[7];
        m.caps.last_event = p[8];
        break;
    case XTW_STATS_REPLY:
        m.on = le32(p) != 0;
        for (size_t i = 0; i < 256; i++) m.requests[i] = le32(p + 4 + 4 * i);
        // The events follow the 1024 bytes of 256 request counts, so they start at byte 8 + 4 +
        // 1024 = 1036 of the message.
        for (size_t i = 0; i < 256; i++) m.events[i] = le32(p + 4 + 1024 + 4 * i);
        break;
    default: break;
    }
    *out = m;
    // The caller's message is replaced only on success, and fields the type does not carry hold
    // their defaults.
    return true;
}
