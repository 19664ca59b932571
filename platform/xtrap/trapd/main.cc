// trapd: the trap extension's state for one display. It counts requests and
// events through RECORD and serves the trap library on a private socket.
// It keeps counts by code only: the recorded protocol is never stored.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "counts.h"
#include "rendezvous.h"
#include "wire.h"

namespace {

std::string g_socket;  // removed on every way out
// Carries a signal from its handler to the poll loop: the handler writes one byte to [1], and the
// loop ends when [0] becomes readable.
int g_signal_pipe[2] = {-1, -1};
TrapState g_state;
// Recording runs only while some context has statistics on, so an idle
// trapd costs the server nothing.
XRecordContext g_ctx = 0;
// What was last asked of the server; sync_recording compares it with what the contexts want and
// acts only on a difference.
bool g_enabled = false;
bool g_end_pending = false;  // disabled, its end of data not yet read

void remove_socket() {
    if (!g_socket.empty()) unlink(g_socket.c_str());
}

// Xlib calls this when either display connection breaks. It must not return, and _exit leaves
// without running exit handlers or static destructors.
int x_gone(Display*) {
    remove_socket();
    _exit(0);
}

// Only write is called here, since little else may run inside a signal handler. The pipe does not
// block, so a full one cannot hang it, and one byte is enough to end the loop.
void on_signal(int) {
    char c = 0;
    ssize_t r = write(g_signal_pipe[1], &c, 1);
    (void)r;
}

void record_cb(XPointer, XRecordInterceptData* d) {
    if (d->category == XRecordEndOfData) g_end_pending = false;
    if (d->category == XRecordFromServer || d->category == XRecordFromClient) {
        int cat = d->category == XRecordFromClient ? 1 : 0;
        // RECORD gives the length in units of four bytes, so a 32-byte event arrives with data_len
        // 8.
        trap_count(&g_state, classify_intercept(cat, d->data, d->data_len * 4u));
    }
    // The library hands each intercept over to the callback, which has to free it whatever its
    // category.
    XRecordFreeData(d);
}

// Records every client but trapd's own two connections.
bool start_recording(Display* ctl, Display* data) {
    XRecordRange* r[2] = {XRecordAllocRange(), XRecordAllocRange()};
    if (!r[0] || !r[1]) return false;
    // The ranges take core requests 1 to 127 and extension requests by major opcode 128 to 255
    // with any minor. Device events stop at MotionNotify and delivered events start at
    // EnterNotify, so no core event code is asked for twice. Extension events from 64 up need the
    // second range, because one range holds a single span of delivered events.
    r[0]->core_requests = {1, 127};
    r[0]->ext_requests.ext_major = {128, 255};
    r[0]->ext_requests.ext_minor = {0, 65535};
    r[0]->device_events = {KeyPress, MotionNotify};
    r[0]->delivered_events = {EnterNotify, LASTEvent - 1};
    r[1]->delivered_events = {64, 127};
    XRecordClientSpec all = XRecordAllClients;
    XRecordContext ctx = XRecordCreateContext(ctl, 0, &all, 1, r, 2);
    XFree(r[0]);
    XFree(r[1]);
    if (!ctx) return false;
    // A resource of each connection names that client to the server.
    Window root = DefaultRootWindow(ctl);
    XRecordClientSpec own[2] = {XCreatePixmap(ctl, root, 1, 1, 1),
                                XCreatePixmap(data, root, 1, 1, 1)};
    // The two connections are not ordered against each other. The data connection's pixmap must
    // exist in the server before the control connection names it.
    XSync(data, False);
    XRecordUnregisterClients(ctl, ctx, own, 2);
    XSync(ctl, False);
    // Set only once the whole setup is done; while it is 0, sync_recording does nothing.
    g_ctx = ctx;
    return true;
}

// Asks the server with a round trip. False covers a failed query as well as a context that is not
// enabled.
bool recording_enabled(Display* ctl) {
    XRecordState* st = nullptr;
    bool on = XRecordGetContext(ctl, g_ctx, &st) && st && st->enabled;
    if (st) XRecordFreeState(st);
    return on;
}

// Brings recording in line with the contexts. Enabling waits until the
// server records, so a client told "on" misses none of its next requests.
void sync_recording(Display* ctl, Display* data) {
    if (!g_ctx) return;
    bool want = false;
    for (const auto& [conn, c] : g_state.contexts) want = want || c.stats_on;
    if (want == g_enabled) return;
    if (!want) {
        // Disabling goes over the control connection, as the data connection is taken up by the
        // recording's reply stream.
        XRecordDisableContext(ctl, g_ctx);
        XFlush(ctl);
        g_enabled = false;
        g_end_pending = true;
        return;
    }
    // The old stream must reach its end of data, which record_cb notes, before the data connection
    // can start another. The wait is at most 100 polls of 50 ms, about five seconds.
    for (int i = 0; g_end_pending && i < 100; i++) {
        pollfd p = {ConnectionNumber(data), POLLIN, 0};
        if (poll(&p, 1, 50) > 0) XRecordProcessReplies(data);
    }
    // On this return g_enabled stays false, so the next call tries again.
    if (g_end_pending || !XRecordEnableContextAsync(data, g_ctx, record_cb, nullptr)) return;
    XFlush(data);
    // Looks every 5 ms over the control connection, for about a second at most.
    for (int i = 0; i < 200 && !recording_enabled(ctl); i++) usleep(5000);
    g_enabled = true;
}

// Returns the listening descriptor, -2 if another trapd answers at the path, or -1 on other
// failures; main picks its message by the difference.
int listen_on(const std::string& path) {
    sockaddr_un sa = {};
    sa.sun_family = AF_UNIX;
    // The path must leave room for its terminating zero, which the copy below includes.
    if (path.size() >= sizeof sa.sun_path) return -1;
    memcpy(sa.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // A socket that answers belongs to a running trapd; one that does not
    // was left by one that died.
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
        close(fd);
        errno = EADDRINUSE;
        return -2;
    }
    // bind refuses a path that already exists, so a leftover socket has to go first.
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Lets in only processes of trapd's own user or root, by the credentials the kernel holds for the
// peer. A failed query counts as a refusal.
bool peer_allowed(int fd) {
    ucred cred;
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == getuid() || cred.uid == 0;
}

// One message in, one answer out; false closes the connection.
bool serve(int fd) {
    // The spare byte shows up an oversized packet: a longer one is cut to 2061 bytes, which no
    // message type has, so decoding refuses it.
    uint8_t buf[kXtwMaxMessage + 1];
    ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    XtwMessage req;
    // Zero bytes means the client hung up. Types from XTW_STATUS up are replies, which the decoder
    // accepts but a client may not send.
    if (n <= 0 || !xtw_decode(buf, static_cast<size_t>(n), &req) || req.type >= XTW_STATUS)
        return false;
    // The descriptor doubles as the context's key, so the context must go when the descriptor is
    // closed.
    std::vector<uint8_t> out = xtw_encode(trap_handle(&g_state, fd, req));
    return send(fd, out.data(), out.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(out.size());
}

void usage() {
    fprintf(stderr,
            "usage: trapd [-display name]\n"
            "Counts the display's requests and events (through RECORD) for the trap\n"
            "clients, on the socket $XDG_RUNTIME_DIR/trapd/<display number>\n"
            "(else /tmp/.trapd-<uid>/<display number>). Ends with its X server, or\n"
            "on SIGTERM or SIGINT.\n");
}

}  // namespace

int main(int argc, char** argv) {
    const char* name = nullptr;
    for (int i = 1; i < argc; i++) {
        if ((!strcmp(argv[i], "-display") || !strcmp(argv[i], "-d")) && i + 1 < argc) {
            name = argv[++i];
        } else {
            usage();
            return strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }
    // Two connections are needed: one carries the endless stream of recorded data, the other the
    // requests that set up, query and stop it.
    Display* ctl = XOpenDisplay(name);
    Display* data = ctl ? XOpenDisplay(name) : nullptr;
    if (!data) {
        fprintf(stderr, "trapd: cannot open display %s\n", XDisplayName(name));
        return 1;
    }
    int number = xtrap_display_number(DisplayString(ctl));
    std::string dir = xtrap_dir(), why;
    if (number < 0 || !xtrap_dir_ok(dir, true, &why)) {
        fprintf(stderr, "trapd: %s\n", number < 0 ? "no display number" : why.c_str());
        return 1;
    }
    std::string path = xtrap_socket_path(dir, number);
    int lfd = listen_on(path);
    if (lfd < 0) {
        fprintf(stderr, lfd == -2 ? "trapd: a trapd already serves display %s\n"
                                  : "trapd: cannot listen for display %s\n",
                DisplayString(ctl));
        return 1;
    }
    // Set only after listening succeeded, so a second trapd that gives up does not remove the
    // first one's socket.
    g_socket = path;
    XSetIOErrorHandler(x_gone);
    int major, minor;
    // Without RECORD trapd still serves, but answers a request for statistics with ENOTSUP.
    g_state.statistics_offered =
        XRecordQueryVersion(ctl, &major, &minor) && start_recording(ctl, data);

    // The pipe has to exist before the handlers are installed, because they write to it.
    if (pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
    signal(SIGTERM, on_signal);
    signal(SIGINT, on_signal);
    signal(SIGPIPE, SIG_IGN);

    std::vector<int> conns;
    for (;;) {
        // Slots 0 to 3 are fixed and clients start at 4. The list is rebuilt on each pass, as
        // connections come and go.
        std::vector<pollfd> p = {{g_signal_pipe[0], POLLIN, 0},
                                 {ConnectionNumber(ctl), POLLIN, 0},
                                 {ConnectionNumber(data), POLLIN, 0},
                                 {lfd, POLLIN, 0}};
        for (int c : conns) p.push_back({c, POLLIN, 0});
        // Requests still in Xlib's buffers would otherwise sit there while poll sleeps.
        XFlush(ctl);
        XFlush(data);
        if (poll(p.data(), p.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (p[0].revents) break;
        // Reading notices a server that went away (x_gone).
        if (p[1].revents) {
            while (XPending(ctl)) {
                XEvent e;
                XNextEvent(ctl, &e);
            }
        }
        if (p[2].revents) XRecordProcessReplies(data);
        if (p[3].revents & POLLIN) {
            int c = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0 && peer_allowed(c))
                conns.push_back(c);
            else if (c >= 0)
                close(c);
        }
        // Walks the poll list rather than conns, which shrinks inside the loop. A client accepted
        // on this pass has no slot yet and is served on the next.
        for (size_t i = 4; i < p.size(); i++) {
            if (!p[i].revents) continue;
            int c = p[i].fd;
            if (!serve(c)) {
                // The kernel may give the same descriptor number to the next client, which would
                // otherwise inherit these masks and counts.
                g_state.contexts.erase(c);
                close(c);
                conns.erase(std::find(conns.begin(), conns.end(), c));
            }
            // A message can switch statistics on or off or reset the contexts, and a closed
            // connection may have been the last one counting.
            sync_recording(ctl, data);
        }
    }
    remove_socket();
    return 0;
}
