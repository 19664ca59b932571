/*
 * Carries device opens, controls and port accesses to a board served over local sockets, one
 * framed request per message. Opened devices are remembered in a set, and vyr_ioctl uses the
 * request table to decide what part of its argument crosses. Port accesses share a separate
 * connection that vyr_iopl must set up first. Requests draw on one sequence counter and replies
 * land in one static buffer, so calls must not run at the same time.
 */
#include "vyrboard.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "wire.h"

namespace {

// A record is copied by content, a pointer crosses only as its numeric value, and the last kind
// sends nothing of the argument.
enum ArgKind { ARG_RECORD, ARG_POINTER, ARG_NONE };

struct RequestShape {
    unsigned long request;
    const char* name;
    ArgKind kind;
    size_t in, out;  // record bytes sent and copied back
};
const RequestShape kRequests[] = {
    {0x4700, nullptr, ARG_RECORD, 8, 0},
    {0x4701, nullptr, ARG_POINTER, 0, 0},
    {0x4702, nullptr, ARG_RECORD, 12, 0},
    {0x4703, nullptr, ARG_POINTER, 0, 0},
    {0x4704, nullptr, ARG_POINTER, 0, 0},
    {0x4705, nullptr, ARG_NONE, 0, 0},
    {0x4706, nullptr, ARG_POINTER, 0, 0},
    {0x4707, nullptr, ARG_POINTER, 0, 0},
    {0x4708, nullptr, ARG_RECORD, 0, 12},
    {0x4709, nullptr, ARG_POINTER, 0, 0},
    {0x6700, nullptr, ARG_POINTER, 0, 0},
    {VYMO_SET_INSTALLCONFIG, "VYMO_SET_INSTALLCONFIG", ARG_RECORD, 24, 24},
    {0x6702, nullptr, ARG_POINTER, 0, 0},
};

const RequestShape* shape_of(unsigned long request) {
    for (const RequestShape& r : kRequests)
        if (r.request == request) return &r;
    return nullptr;
}

// Only descriptors in this set are accepted by vyr_ioctl; vyr_open adds them and vyr_close removes
// them.
std::set<int> devices;
int ports_fd = -1;
uint32_t next_seq = 1;

int connect_socket(const std::string& path) {
    sockaddr_un sa = {};
    sa.sun_family = AF_UNIX;
    if (path.size() >= sizeof sa.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(sa.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        // A socket nobody serves is a device without its driver.
        int e = errno == ECONNREFUSED ? ENXIO : errno;
        close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

// Numbers the caller's own frame, so call can compare the reply with it, and does so before the
// loop, so a retry after EINTR keeps its number. MSG_NOSIGNAL turns a lost peer into an error
// return in place of SIGPIPE.
bool send_frame(int fd, VyrFrame& f) {
    f.kind = VYR_REQUEST;
    f.seq = next_seq++;
    std::vector<uint8_t> b = vyr_encode(f);
    for (;;) {
        ssize_t n = send(fd, b.data(), b.size(), MSG_NOSIGNAL);
        if (n == static_cast<ssize_t>(b.size())) return true;
        if (n < 0 && errno == EINTR) continue;
        errno = EIO;
        return false;
    }
}

// Sends a request and waits for its answer; a lost peer is EIO.
bool call(int fd, VyrFrame& req, VyrFrame* reply) {
    if (!send_frame(fd, req)) return false;
    static uint8_t buf[kVyrHeaderSize + kVyrMaxData];
    for (;;) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || !vyr_decode(buf, static_cast<size_t>(n), reply) || reply->kind != VYR_REPLY) {
            errno = EIO;
            return false;
        }
        // Replies with another number are skipped. They can be answers to port writes, which are
        // sent without waiting for one.
        if (reply->seq == req.seq) break;
    }
    // True means only that an answer came. A refusal by the driver also returns true, with a
    // negative result and errno set, so callers test both.
    if (reply->result < 0) errno = vyr_errno_value(reply->err);
    return true;
}

void need_privilege() {
    if (ports_fd >= 0) return;
    std::fprintf(stderr, "vyrboard: port access without I/O privilege\n");
    std::abort();
}

uint32_t port_read(VyrOp op, unsigned port) {
    need_privilege();
    VyrFrame req, reply;
    req.op = op;
    req.cmd = port;
    // A board that no longer answers reads as a floating bus.
    if (!call(ports_fd, req, &reply) || reply.result < 0) return 0xFFFF;
    return static_cast<uint32_t>(reply.result);
}

void port_write(VyrOp op, unsigned port, unsigned value) {
    need_privilege();
    VyrFrame req;
    req.op = op;
    req.cmd = port;
    req.arg = value;
    send_frame(ports_fd, req);
}

}  // namespace

const char* vyr_devdir() {
    const char* d = std::getenv("VYR_DEVDIR");
    return d && *d ? d : "/run/vyr";
}

int vyr_open(const char* path, int flags) {
    // The rest of the name is kept with its slashes: "/dev/a/b" becomes "a/b" under the socket
    // directory. A bare "/dev/" goes to the system.
    if (std::strncmp(path, "/dev/", 5) != 0 || !path[5]) return open(path, flags | O_CLOEXEC);
    int fd = connect_socket(std::string(vyr_devdir()) + "/" + (path + 5));
    if (fd < 0) return -1;
    VyrFrame req, reply;
    req.op = VYR_OP_OPEN;
    req.arg = static_cast<uint32_t>(flags);
    req.data.assign(path, path + std::strlen(path));
    if (!call(fd, req, &reply) || reply.result < 0) {
        // close may change errno, so the reason for the failure is saved across it.
        int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    devices.insert(fd);
    return fd;
}

int vyr_close(int fd) {
    // Forgotten before the close, so the number is not taken for a device once the system hands it
    // out again.
    devices.erase(fd);
    return close(fd);
}

const char* vyr_request_name(unsigned long request) {
    const RequestShape* s = shape_of(request);
    return s ? s->name : nullptr;
}

size_t vyr_request_size(unsigned long request, bool returned) {
    const RequestShape* s = shape_of(request);
    return !s ? 0 : returned ? s->out : s->in;
}

int vyr_ioctl(int fd, unsigned long request, void* arg) {
    if (!devices.count(fd)) {
        // F_GETFD fails only on a descriptor that is not open, which separates a bad number from
        // an open file that is no device.
        errno = fcntl(fd, F_GETFD) < 0 ? EBADF : ENOTTY;
        return -1;
    }
    const RequestShape* s = shape_of(request);
    if (!s) {
        errno = EINVAL;
        return -1;
    }
    VyrFrame req, reply;
    req.op = VYR_OP_IOCTL;
    req.cmd = static_cast<uint32_t>(request);
    if (s->kind == ARG_RECORD && s->in) {
        const uint8_t* p = static_cast<const uint8_t*>(arg);
        req.data.assign(p, p + s->in);
    } else if (s->kind == ARG_POINTER) {
        uint64_t v = reinterpret_cast<uintptr_t>(arg);
        // The address goes out as eight bytes, lowest first, whatever the width of a pointer here.
        for (int i = 0; i < 8; i++) req.data.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    if (!call(fd, req, &reply)) return -1;
    // Copied before the result is looked at, so a refused request can still fill the record. The
    // shorter length wins: 20 bytes returned for a 24-byte record leave its last 4 alone.
    if (s->kind == ARG_RECORD && s->out && !reply.data.empty())
        std::memcpy(arg, reply.data.data(), std::min(s->out, reply.data.size()));
    return reply.result < 0 ? -1 : reply.result;
}

int vyr_iopl(int level) {
    // A repeated call reuses the open connection. If the new level is refused, that connection
    // stays, and only one made here is closed.
    int fd = ports_fd >= 0 ? ports_fd : connect_socket(std::string(vyr_devdir()) + "/ports");
    if (fd < 0) {
        errno = EPERM;  // no board to grant it
        return -1;
    }
    VyrFrame req, reply;
    req.op = VYR_OP_IOPL;
    req.arg = static_cast<uint32_t>(level);
    if (!call(fd, req, &reply) || reply.result < 0) {
        int e = errno;
        if (fd != ports_fd) close(fd);
        errno = e;
        return -1;
    }
    // Stored only after the board has agreed, since need_privilege takes a set ports_fd as the
    // grant.
    ports_fd = fd;
    return 0;
}

uint8_t vyr_in8(unsigned port) { return static_cast<uint8_t>(port_read(VYR_OP_IN8, port)); }
uint16_t vyr_in16(unsigned port) { return static_cast<uint16_t>(port_read(VYR_OP_IN16, port)); }
void vyr_out8(unsigned port, uint8_t value) { port_write(VYR_OP_OUT8, port, value); }
void vyr_out16(unsigned port, uint16_t value) { port_write(VYR_OP_OUT16, port, value); }

// After this, a port access aborts the process until vyr_iopl succeeds again.
void vyr_iopl_drop() {
    if (ports_fd >= 0) close(ports_fd);
    ports_fd = -1;
}
