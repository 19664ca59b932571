/*
 * Client side of the trap protocol: it connects to the trapd of a display, sends one message at a
 * time and waits for the answer. The public calls fill in a message and pass through one exchange
 * routine, which turns a lost connection, a late answer, a wrong type or an error status into a
 * plain False. The printing functions write fetched results as text and use the X display only to
 * look up names.
 */
#include "XTrap.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>

#include "event_names.h"
#include "rendezvous.h"
#include "wire.h"

struct XETC {
    Display* dpy;
    int fd;
};

XETC* XECreateTC(Display* dpy, unsigned long flags, const void* settings) {
    // Only the default context is supported: any flag or settings pointer gives null.
    if (!dpy || flags != 0 || settings) return nullptr;
    int number = xtrap_display_number(DisplayString(dpy));
    std::string dir = xtrap_dir(), why;
    if (number < 0 || !xtrap_dir_ok(dir, false, &why)) return nullptr;
    std::string path = xtrap_socket_path(dir, number);
    sockaddr_un sa = {};
    sa.sun_family = AF_UNIX;
    // Both sides must build the same path from the display number, and it has to fit with its
    // terminating zero.
    if (path.size() >= sizeof sa.sun_path) return nullptr;
    memcpy(sa.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        close(fd);
        return nullptr;
    }
    return new XETC{dpy, fd};
}

// The display stays open, as the context only borrows it; just the socket and the context itself
// are released.
int XEFreeTC(XETC* tc) {
    if (!tc) return False;
    close(tc->fd);
    delete tc;
    return True;
}

// One request, one reply of the expected type.
static bool exchange(XETC* tc, const XtwMessage& req, uint16_t want, XtwMessage* rep) {
    if (!tc) return false;
    std::vector<uint8_t> b = xtw_encode(req);
    // MSG_NOSIGNAL keeps a vanished trapd from killing the calling program with SIGPIPE; the send
    // fails instead.
    if (send(tc->fd, b.data(), b.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(b.size()))
        return false;
    pollfd p = {tc->fd, POLLIN, 0};
    // Waits up to five seconds. A timeout and an interrupted or failed poll are treated alike.
    if (poll(&p, 1, 5000) != 1) return false;
    // One byte more than the longest message, so an oversized packet fails the decoder's length
    // check instead of passing as a cut one.
    uint8_t buf[kXtwMaxMessage + 1];
    ssize_t n = recv(tc->fd, buf, sizeof buf, 0);
    if (n <= 0 || !xtw_decode(buf, static_cast<size_t>(n), rep) || rep->type != want)
        return false;
    // For a status reply success means status 0, and the errno value in it does not reach the
    // caller. Other replies count as success by their type alone.
    return want != XTW_STATUS || rep->status == 0;
}

// Shared by the calls whose answer is a bare status. A null mask sends zeros where the type
// carries a mask, which selects no code.
static int simple(XETC* tc, uint16_t type, bool on, const unsigned char* mask) {
    XtwMessage req, rep;
    req.type = type;
    req.on = on;
    if (mask) memcpy(req.mask.data(), mask, 32);
    return exchange(tc, req, XTW_STATUS, &rep) ? True : False;
}

int XEGetAvailableRequest(XETC* tc, XETrapGetAvailRep* rep) {
    XtwMessage req, r;
    req.type = XTW_CAPS;
    // On failure the caller's structure is left as it was.
    if (!exchange(tc, req, XTW_CAPS_REPLY, &r)) return False;
    *rep = {r.caps.release_major, r.caps.release_minor, r.caps.statistics ? True : False,
            r.caps.first_request, r.caps.last_request, r.caps.first_event, r.caps.last_event};
    return True;
}

void XEPrintAvail(FILE* out, const XETrapGetAvailRep* rep) {
    fprintf(out, "Trap release:     %d.%d (trapd)\n", rep->release_major, rep->release_minor);
    fprintf(out, "Statistics:       %s\n", rep->statistics ? "offered" : "not offered");
    if (!rep->statistics) return;
    fprintf(out, "Requests counted: %d-%d\n", rep->first_request, rep->last_request);
    fprintf(out, "Events counted:   %d-%d\n", rep->first_event, rep->last_event);
}

int XETrapSetStatistics(XETC* tc, Bool on) { return simple(tc, XTW_SET_STATS, on, nullptr); }
int XETrapSetRequests(XETC* tc, Bool on, const unsigned char mask[32]) {
    return simple(tc, XTW_SET_REQUESTS, on, mask);
}
int XETrapSetEvents(XETC* tc, Bool on, const unsigned char mask[32]) {
    return simple(tc, XTW_SET_EVENTS, on, mask);
}
int XEResetRequest(XETC* tc) { return simple(tc, XTW_RESET, false, nullptr); }

int XEGetStatisticsRequest(XETC* tc, XETrapGetStatsRep* rep) {
    XtwMessage req, r;
    req.type = XTW_GET_STATS;
    if (!exchange(tc, req, XTW_STATS_REPLY, &r)) return False;
    rep->on = r.on ? True : False;
    for (int i = 0; i < 256; i++) {
        // Counts travel as 32-bit numbers and are copied one by one, because the public arrays
        // have a wider element type.
        rep->requests[i] = r.requests[i];
        rep->events[i] = r.events[i];
    }
    return True;
}

// Extension names by major opcode, as the display reports them.
static std::map<int, std::string> extension_majors(Display* dpy) {
    std::map<int, std::string> m;
    int n = 0;
    char** names = XListExtensions(dpy, &n);
    for (int i = 0; i < n; i++) {
        int major, ev, err;
        // Only extensions that the query confirms enter the map; a major opcode missing from it is
        // printed as plain "extension".
        if (XQueryExtension(dpy, names[i], &major, &ev, &err)) m[major] = names[i];
    }
    if (names) XFreeExtensionList(names);
    return m;
}

// Needs a live context for its display, even though the counts come from rep. Codes with a count
// of zero are left out.
void XEPrintStatistics(FILE* out, const XETrapGetStatsRep* rep, XETC* tc) {
    fprintf(out, "Statistics are %s\n", rep->on ? "on" : "off");
    std::map<int, std::string> ext = extension_majors(tc->dpy);
    for (int i = 0; i < 256; i++) {
        if (!rep->requests[i]) continue;
        char name[64];
        // Core requests have fixed opcodes below 128 and names in Xlib's error database. Extension
        // opcodes are handed out by the server, so their names must come from the display itself.
        if (i < 128) {
            XGetErrorDatabaseText(tc->dpy, "XRequest", std::to_string(i).c_str(), "unknown",
                                  name, sizeof name);
        } else {
            auto e = ext.find(i);
            snprintf(name, sizeof name, "%s", e != ext.end() ? e->second.c_str() : "extension");
        }
        fprintf(out, "  Request %3d %-28s %lu\n", i, name, rep->requests[i]);
    }
    for (int i = 0; i < 256; i++)
        if (rep->events[i])
            fprintf(out, "  Event   %3d %-28s %lu\n", i, xtrap_event_name(i), rep->events[i]);
}
