// The messages between the trap library and trapd: fixed little-endian
// records over SOCK_SEQPACKET, one message a packet. Pure data, no X.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint16_t kXtwVersion = 1;
constexpr size_t kXtwHeader = 8;  // u16 version, u16 type, u32 total length
constexpr size_t kXtwMaxMessage = 2060;

enum XtwType : uint16_t {
    XTW_CAPS = 1,          // -> XTW_CAPS_REPLY
    XTW_SET_STATS = 2,     // on; -> XTW_STATUS
    XTW_SET_REQUESTS = 3,  // on, mask; -> XTW_STATUS
    XTW_SET_EVENTS = 4,    // on, mask; -> XTW_STATUS
    XTW_GET_STATS = 5,     // -> XTW_STATS_REPLY
    XTW_RESET = 6,         // -> XTW_STATUS
    XTW_STATUS = 0x81,
    XTW_CAPS_REPLY = 0x82,
    XTW_STATS_REPLY = 0x85,
};

using XtwMask = std::array<uint8_t, 32>;  // bit n of byte n/8 is code n

struct XtwCaps {
    uint16_t release_major = 0, release_minor = 0;
    bool statistics = false;
    uint8_t first_request = 0, last_request = 0, first_event = 0, last_event = 0;
};

struct XtwMessage {
    uint16_t type = 0;
    bool on = false;     // SET_STATS, SET_REQUESTS, SET_EVENTS, STATS_REPLY
    XtwMask mask{};      // SET_REQUESTS, SET_EVENTS
    int32_t status = 0;  // STATUS: 0 done, else an errno value
    XtwCaps caps;        // CAPS_REPLY
    std::array<uint32_t, 256> requests{}, events{};  // STATS_REPLY
};

inline bool xtw_bit(const XtwMask& m, int code) { return m[code >> 3] >> (code & 7) & 1; }
inline void xtw_set(XtwMask& m, int code) { m[code >> 3] |= static_cast<uint8_t>(1u << (code & 7)); }

std::vector<uint8_t> xtw_encode(const XtwMessage& m);
// False for anything but one whole, well-formed message of a known type:
// wrong version, unknown type, a length other than the type's own.
bool xtw_decode(const uint8_t* data, size_t len, XtwMessage* out);
