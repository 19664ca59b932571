// trapd's trap contexts and what it counts, apart from X and sockets: the
// engine is fed intercepted protocol and wire messages and answers them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "wire.h"

struct TrapContext {
    bool stats_on = false;
    bool requests_on = false, events_on = false;
    XtwMask request_mask{}, event_mask{};
    std::array<uint32_t, 256> requests{}, events{};
};

// What one piece of recorded protocol is, by the recording's category.
enum class Seen { Nothing, Request, Event };
struct Interception {
    Seen kind = Seen::Nothing;
    int code = 0;
};
// category: 0 from the server (events), 1 from a client (requests), as the
// recording hands them over; anything else, or data too short, is nothing.
Interception classify_intercept(int category, const uint8_t* data, size_t len);

struct TrapState {
    bool statistics_offered = false;
    std::map<int, TrapContext> contexts;  // by connection
};

void trap_count(TrapState* s, const Interception& seen);
// The answer to one message of a connection's context, which it makes on
// first use.
XtwMessage trap_handle(TrapState* s, int connection, const XtwMessage& req);

constexpr uint16_t kTrapReleaseMajor = 1, kTrapReleaseMinor = 0;
