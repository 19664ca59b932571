/*
 * Sorts recorded protocol into requests and events, adds it to the counters of the contexts that
 * asked for it, and answers the wire messages that control those contexts. Contexts live in the
 * state's map by connection, and one intercepted item may count in several of them. Counting needs
 * statistics on, the request or event switch on, and the code's mask bit set.
 */
#include "counts.h"

#include <cerrno>

Interception classify_intercept(int category, const uint8_t* data, size_t len) {
    Interception i;
    if (!data || len < 1) return i;
    if (category == 1) {
        i.kind = Seen::Request;
        i.code = data[0];
    } else if (category == 0 && len >= 32) {
        // The top bit marks an event sent by a client; it is the same event.
        i.kind = Seen::Event;
        // A sent KeyPress arrives as 0x82 and counts as code 2, like a real one.
        i.code = data[0] & 0x7f;
        if (i.code < 2) i.kind = Seen::Nothing;  // errors and replies are not events
    }
    return i;
}

void trap_count(TrapState* s, const Interception& seen) {
    if (seen.kind == Seen::Nothing) return;
    for (auto& [conn, c] : s->contexts) {
        if (!c.stats_on) continue;
        if (seen.kind == Seen::Request && c.requests_on && xtw_bit(c.request_mask, seen.code))
            c.requests[seen.code]++;
        if (seen.kind == Seen::Event && c.events_on && xtw_bit(c.event_mask, seen.code))
            c.events[seen.code]++;
    }
}

static XtwMessage status(int err) {
    XtwMessage m;
    m.type = XTW_STATUS;
    m.status = err;
    return m;
}

// The context comes into being here whatever the message asks, even if the answer is an error.
XtwMessage trap_handle(TrapState* s, int connection, const XtwMessage& req) {
    TrapContext& c = s->contexts[connection];
    XtwMessage rep;
    switch (req.type) {
    case XTW_CAPS:
        rep.type = XTW_CAPS_REPLY;
        rep.caps = {kTrapReleaseMajor, kTrapReleaseMinor, s->statistics_offered, 1, 255, 2, 127};
        return rep;
    case XTW_SET_STATS:
        if (!s->statistics_offered) return status(ENOTSUP);
        // Either way the counts start again from nothing.
        c.stats_on = req.on;
        // Turning statistics off clears the counts too, so a client must fetch them first.
        c.requests.fill(0);
        c.events.fill(0);
        return status(0);
    case XTW_SET_REQUESTS:
        c.requests_on = req.on;
        c.request_mask = req.mask;
        return status(0);
    case XTW_SET_EVENTS:
        c.events_on = req.on;
        c.event_mask = req.mask;
        return status(0);
    case XTW_GET_STATS:
        rep.type = XTW_STATS_REPLY;
        rep.on = c.stats_on;
        rep.requests = c.requests;
        rep.events = c.events;
        return rep;
    case XTW_RESET:
        // Reset reaches the contexts of all connections, not just the caller's. Assigning in place
        // keeps the map's entries.
        for (auto& [conn, ctx] : s->contexts) ctx = TrapContext();
        return status(0);
    default: return status(EINVAL);
    }
}
