/*
 * Stands in for the system's open, read, write, ioctl, getmsg and poll calls, so that device paths
 * reach an emulator over local sockets while ordinary files still go to the kernel. A device call
 * builds an RdlFrame, sends it and, unless it is a post or a write, waits for the reply with the
 * same seq. Messages that come in during such a wait are queued by descriptor, so rdl_getmsg and
 * rdl_poll look in that queue before the socket. Records are read from a shared page when the
 * device offers one. The maps, counter and receive buffer have no locks, so calls must come from
 * one thread.
 */
#include "rondel.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>

#include "le_bytes.h"
#include "record_page.h"
#include "wire.h"

namespace {

struct ErrnoName {
    int value;
    const char* name;
};
// Errors cross the wire as names, so the two sides need not agree on numbers. An errno missing
// here becomes "E?" on the way out, and an unknown name becomes EIO on the way in.
const ErrnoName kErrnoNames[] = {
    {EPERM, "EPERM"},   {ENOENT, "ENOENT"},   {EINTR, "EINTR"},     {EIO, "EIO"},
    {ENXIO, "ENXIO"},   {EBADF, "EBADF"},     {EAGAIN, "EAGAIN"},   {ENOMEM, "ENOMEM"},
    {EACCES, "EACCES"}, {EFAULT, "EFAULT"},   {EBUSY, "EBUSY"},     {ENODEV, "ENODEV"},
    {EINVAL, "EINVAL"}, {ENOTTY, "ENOTTY"},   {ENOSPC, "ENOSPC"},   {EPIPE, "EPIPE"},
    {ERANGE, "ERANGE"}, {ENOSTR, "ENOSTR"},   {ETIME, "ETIME"},     {EPROTO, "EPROTO"},
    {ERESTART, "ERESTART"}, {ETXTBSY, "ETXTBSY"}, {ENOSYS, "ENOSYS"},
};

// Messages that arrived while a reply was awaited, kept for getmsg.
std::map<int, std::deque<RdlFrame>> pending;
// One counter serves all descriptors; call() compares it only for equality, so wrapping past the
// top does no harm.
uint32_t next_seq = 1;
int v86_fd = -1;
// A failed post's errno, for the next call on its descriptor.
std::map<int, int> deferred_error;
void (*error_report)(const char*) = nullptr;

// Keeps one errno per descriptor: a second failure before the next call replaces the first, though
// both are reported.
void note_post_failure(int fd, const RdlFrame& reply) {
    deferred_error[fd] = rdl_errno_value(reply.err);
    if (error_report) {
        char line[96];
        std::snprintf(line, sizeof line, "rdl: a posted control on fd %d failed: %s\n", fd, reply.err);
        error_report(line);
    }
}

// What is known of a descriptor, by its number and the inode behind it (a
// number can be used again): whether it is a device connection, and its
// record page. One fstat per call checks it still holds.
struct Known {
    ino_t ino;
    dev_t dev;
    bool device;
    bool page_asked;
    RdlRecordPage* page;
};
std::map<int, Known> known;

// A device connection is recognised by its kind alone: a Unix-domain socket of type
// SOCK_SEQPACKET. The program's other sockets must not be of that kind, or they would be spoken to
// in frames.
bool probe_device(int fd) {
    int type = 0;
    socklen_t len = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_SEQPACKET)
        return false;
    sockaddr_storage ss;
    len = sizeof ss;
    return getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) == 0 && ss.ss_family == AF_UNIX;
}

// Returns null, with fstat's errno, for a closed descriptor. The pointer stays good while other
// descriptors are added, because map entries do not move.
Known* known_of(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return nullptr;
    auto k = known.find(fd);
    if (k != known.end() && k->second.ino == st.st_ino && k->second.dev == st.st_dev) return &k->second;
    // The number now belongs to another file, so the old connection's page is detached here; the
    // fresh entry below would otherwise lose the only pointer to it.
    if (k != known.end() && k->second.page) shmdt(k->second.page);
    Known& n = known[fd];
    n = {st.st_ino, st.st_dev, S_ISSOCK(st.st_mode) && probe_device(fd), false, nullptr};
    return &n;
}

bool is_device(int fd) {
    Known* k = known_of(fd);
    return k && k->device;
}

// A SOCK_SEQPACKET send passes a frame as one unit, so there is no remainder to send after a short
// count; that is a failure. MSG_NOSIGNAL turns a vanished peer into EPIPE instead of a SIGPIPE
// that could end the program.
bool send_frame(int fd, const RdlFrame& f, int flags) {
    std::vector<uint8_t> b = rdl_encode(f);
    for (;;) {
        ssize_t n = send(fd, b.data(), b.size(), MSG_NOSIGNAL | flags);
        if (n == static_cast<ssize_t>(b.size())) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

// One whole frame; waits even on a non-blocking descriptor when `wait`.
// A closed peer or a malformed frame is EIO.
bool recv_frame(int fd, RdlFrame* f, bool wait, int flags = 0) {
    // Room for the header and two parts, control and data, of the greatest size. One recv takes
    // one whole frame, since this socket type keeps message boundaries.
    static uint8_t buf[kRdlHeaderSize + 2 * kRdlMaxPart];
    for (;;) {
        ssize_t n = recv(fd, buf, sizeof buf, flags);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait) {
            // The descriptor may be non-blocking, yet a reply must be waited for, so this sleeps
            // without limit until something arrives or the peer hangs up.
            pollfd p = {fd, POLLIN, 0};
            poll(&p, 1, -1);
            continue;
        }
        if (n < 0) return false;
        if (n == 0 || !rdl_decode(buf, static_cast<size_t>(n), f)) {
            errno = EIO;
            return false;
        }
        return true;
    }
}

// Sends a request and waits for its reply; the reply's errno comes back in
// errno when the result is negative.
bool call(int fd, RdlFrame& req, RdlFrame* reply) {
    req.kind = RDL_REQUEST;
    req.seq = next_seq++;
    if (!send_frame(fd, req, 0)) return false;
    // Reads until the reply with this request's seq appears. Messages met on the way are moved to
    // the queue in arrival order; dropping them would lose input that rdl_getmsg has yet to
    // deliver.
    for (;;) {
        if (!recv_frame(fd, reply, true)) return false;
        if (reply->kind == RDL_MESSAGE) {
            pending[fd].push_back(std::move(*reply));
            continue;
        }
        if (reply->kind != RDL_REPLY) continue;
        if (reply->seq == req.seq) break;
        // Only a failed post is answered out of turn.
        if (reply->result < 0) note_post_failure(fd, *reply);
    }
    // Looked at only after this call's own reply is in, so that no answer stays in the socket to
    // confuse a later call. An earlier post's failure, even one noted in the loop above, then
    // fails this call with the post's errno.
    auto d = deferred_error.find(fd);
    if (d != deferred_error.end()) {
        errno = d->second;
        deferred_error.erase(d);
        return false;
    }
    // A negative result still returns true: false means that the exchange failed or an older post
    // did. Callers must therefore test reply->result as well.
    if (reply->result < 0) errno = rdl_errno_value(reply->err);
    return true;
}

// A request that wants no reply.
bool post(int fd, RdlFrame& req) {
    // True means only that the frame was sent. If the device refuses it, a reply with this seq
    // turns up in a later call(), which records the failure.
    req.kind = RDL_POST;
    req.seq = next_seq++;
    return send_frame(fd, req, 0);
}

struct ControlShape {
    unsigned code;
    size_t in;   // bytes taken from the argument's address to the driver
    size_t out;  // bytes returned into it
    bool by_address;
};
// A control that takes an address needs a row here. One without a row goes through rdl_ioctl_int,
// which sends the argument itself as an integer and not the bytes it points to.
const ControlShape kControls[] = {
    {VM86RELEASE, 0, 0, false}, {MIOC_MSEWRITE, 3, 0, true}, {KBLEDQUERY, 0, 4, true},
    {MIOC_ACQUIRE, 0, 0, false}, {MIOC_RELEASE, 0, 0, false}, {PPI_ENABLE, 0, 0, false},
    {PPI_DISABLE, 0, 0, false}, {SETZOOM, 2, 0, true},       {GETPPIFUNC, 0, 12, true},
    {SETPPIFUNC, kPpiRequestSize, 0, true}, {PPI_DISCONNECT, 0, 0, false},
    {KDDISPTYPE, 0, 4, true},
    // The console's records, in the byte layouts of console_ctl.h.
    {VT_OPENQRY, 0, 4, true}, {KDGETLED, 0, 4, true},
    {CON_TCGETA, 0, kTermioSize, true}, {CON_TCSETAW, kTermioSize, 0, true},
    {VT_GETMODE, 0, kVtModeSize, true}, {VT_SETMODE, kVtModeSize, 0, true},
    {VT_GETSTATE, kVtStatSize, kVtStatSize, true}, {MULT_CON_INIT, 16, 16, true},
    {KDDISPINFO, 0, 8, true},
};

const ControlShape* shape_of(unsigned long code) {
    for (const ControlShape& c : kControls)
        if (c.code == code) return &c;
    return nullptr;
}

// The console record that follows a SETPPIFUNC request: the keyboard's is 32
// bytes, the display's 20, the mouse has none (address field 0).
size_t ppi_record_size(const uint8_t* req) {
    if (le32(req + 4) == 0x20002) return 32;
    return le32(req + 8) ? 20 : 0;
}

int connect_device(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un sa = {};
    sa.sun_family = AF_UNIX;
    // The closing NUL is copied too, so the path must be shorter than sun_path: with Linux's 108
    // bytes, at most 107 characters.
    if (path.size() >= sizeof sa.sun_path) {
        close(fd);
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(sa.sun_path, path.c_str(), path.size() + 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        // close may change errno, so connect's error is saved first. ECONNREFUSED means the socket
        // file exists but nobody listens; callers see ENXIO, as for a device node with no device
        // behind it.
        int e = errno;
        close(fd);
        errno = (e == ECONNREFUSED) ? ENXIO : e;
        return -1;
    }
    return fd;
}

// The record page of a display descriptor, asked for once; null when the
// device keeps none (then each read is a request).
RdlRecordPage* record_page(int fd, Known* k) {
    if (k->page_asked) return k->page;
    // Set before asking, so a refusal or a failed attach is remembered too, and later reads go
    // straight to requests. A new connection under the same number gets a new entry and asks
    // again.
    k->page_asked = true;
    RdlFrame req, rep;
    req.op = RDL_OP_RECORD_PAGE;
    if (call(fd, req, &rep) && rep.result >= 0) {
        void* at = shmat(rep.result, nullptr, 0);
        if (at != reinterpret_cast<void*>(-1)) k->page = static_cast<RdlRecordPage*>(at);
    }
    return k->page;
}

// Copies the record without a lock: the copy counts only if seq was even before it and unchanged
// after it. For example, 6 before and 8 after means that a write came between, and the loop tries
// again.
ssize_t read_page(RdlRecordPage* page, void* buf, size_t len) {
    uint8_t rec[sizeof page->record];
    uint32_t seq, n;
    // The emulator writes a record in microseconds; one left half-written
    // for long (its writer gone) is a failed read, not a hang.
    for (int tries = 0;; tries++) {
        if (tries == 100000) {
            errno = EIO;
            return -1;
        }
        // The first hundred or so tries spin, which suits a short write; after that the processor
        // is yielded so that the writer can finish.
        if (tries > 100) sched_yield();
        seq = page->seq.load(std::memory_order_acquire);
        if (seq & 1) continue;
        // The length comes from shared memory and may be caught in mid-change, so it is held to
        // the local buffer's size before the copy.
        n = page->length < sizeof rec ? page->length : sizeof rec;
        std::memcpy(rec, page->record, n);
        // Keeps the copy's reads ahead of the second look at seq. Without the fence that look
        // could happen first, and a torn record would pass as whole.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (page->seq.load(std::memory_order_relaxed) == seq) break;
    }
    if (page->failed_reads.load() > 0) {
        page->failed_reads--;
        errno = EIO;
        return -1;
    }
    if (page->short_reads.load() > 0) {
        page->short_reads--;
        // A 600-byte record comes back as 300 bytes. taken is left alone, so the emulator carries
        // this record's changes into the next one.
        n /= 2;
    } else {
        page->taken.store(seq, std::memory_order_release);
    }
    if (n > len) n = static_cast<uint32_t>(len);
    std::memcpy(buf, rec, n);
    return static_cast<ssize_t>(n);
}

}  // namespace

void rdl_set_error_report(void (*report)(const char*)) { error_report = report; }

const char* rdl_errno_name(int err) {
    if (err == 0) return "";
    for (const ErrnoName& e : kErrnoNames)
        if (e.value == err) return e.name;
    return "E?";
}

int rdl_errno_value(const char* name) {
    if (!name || !*name) return 0;
    for (const ErrnoName& e : kErrnoNames)
        if (std::strcmp(e.name, name) == 0) return e.value;
    return EIO;
}

const char* rdl_devdir() {
    const char* d = std::getenv("RONDEL_DEVDIR");
    return d && *d ? d : "/run/rondel";
}

// Both prefixes lead to the same directory: "/dev/vskbd/x" becomes the socket "x" under
// rdl_devdir(). Of the flags only O_NONBLOCK matters for these, and it is set after connecting, so
// the connect itself may wait. Paths that match no device form go to the ordinary open.
int rdl_open(const char* path, int flags) {
    static const char* const kPrefixes[] = {"/dev/vsdsp/", "/dev/vskbd/"};
    for (const char* pre : kPrefixes) {
        size_t n = std::strlen(pre);
        if (std::strncmp(path, pre, n) != 0) continue;
        int fd = connect_device(std::string(rdl_devdir()) + "/" + (path + n));
        if (fd >= 0 && (flags & O_NONBLOCK)) fcntl(fd, F_SETFL, O_NONBLOCK);
        return fd;
    }
    if (std::strcmp(path, "/dev/console") == 0) return connect_device(std::string(rdl_devdir()) + "/console");
    // The console's terminals: "/dev/vtNN" is the socket "vtNN".
    if (std::strncmp(path, "/dev/vt", 7) == 0 && std::isdigit(static_cast<unsigned char>(path[7])) &&
        std::isdigit(static_cast<unsigned char>(path[8])) && !path[9])
        return connect_device(std::string(rdl_devdir()) + "/" + (path + 5));
    return open(path, flags);
}

int rdl_fstat_rdev(int fd, dev_t* rdev) {
    // fstat on a device connection would describe the socket, so the device's own number is asked
    // for and comes back in the reply's result.
    if (!is_device(fd)) {
        struct stat st;
        if (fstat(fd, &st) != 0) return -1;
        *rdev = st.st_rdev;
        return 0;
    }
    RdlFrame req, rep;
    req.op = RDL_OP_FSTAT;
    if (!call(fd, req, &rep) || rep.result < 0) return -1;
    *rdev = static_cast<dev_t>(static_cast<uint32_t>(rep.result));
    return 0;
}

int rdl_isastream(int fd) {
    // Tells a closed descriptor (-1, with errno set) from an open one that is not a device (0).
    if (fcntl(fd, F_GETFD) < 0) return -1;
    if (!is_device(fd)) return 0;
    RdlFrame req, rep;
    req.op = RDL_OP_ISASTREAM;
    if (!call(fd, req, &rep)) return -1;
    return rep.result > 0 ? 1 : rep.result;
}

int rdl_str_ioctl(int fd, int cmd, int timeout, void* data, int len, int room, int* rlen) {
    if (!is_device(fd)) {
        errno = fcntl(fd, F_GETFD) >= 0 ? ENOSTR : EBADF;
        return -1;
    }
    RdlFrame req, rep;
    req.op = RDL_OP_STR;
    req.cmd = cmd;
    req.arg = timeout;
    req.has_dat = true;
    if (len > 0 && data) req.dat.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + len);
    if (!call(fd, req, &rep)) return -1;
    int n = static_cast<int>(rep.dat.size());
    // At most room bytes are copied, but *rlen gets the reply's full size: a 40-byte reply with
    // room for 32 copies 32 and reports 40, which shows the caller that it was cut.
    if (n > room) n = room < 0 ? 0 : room;
    if (n > 0 && data) std::memcpy(data, rep.dat.data(), static_cast<size_t>(n));
    if (rlen) *rlen = rep.has_dat ? static_cast<int>(rep.dat.size()) : 0;
    return rep.result;
}

int rdl_ioctl_int(int fd, unsigned long cmd, long arg) {
    if (!is_device(fd)) return ioctl(fd, cmd, arg);
    RdlFrame req, rep;
    req.op = RDL_OP_IOCTL;
    req.cmd = static_cast<int32_t>(cmd);
    req.arg = static_cast<int32_t>(arg);
    // This one control is posted, so the caller goes on without waiting for the device; a refusal
    // shows up in a later call on this descriptor.
    if (cmd == VM86RELEASE) return post(fd, req) ? 0 : -1;
    if (!call(fd, req, &rep)) return -1;
    return rep.result;
}

int rdl_ioctl(int fd, unsigned long cmd, void* arg) {
    const ControlShape* s = shape_of(cmd);
    if (!is_device(fd)) return ioctl(fd, cmd, arg);
    if (!s || !s->by_address) return rdl_ioctl_int(fd, cmd, reinterpret_cast<long>(arg));
    if (!arg) {
        errno = EFAULT;
        return -1;
    }
    uint8_t* p = static_cast<uint8_t*>(arg);
    RdlFrame req, rep;
    req.op = RDL_OP_IOCTL;
    req.cmd = static_cast<int32_t>(cmd);
    size_t in = s->in;
    // The table holds only the fixed request's size. The record must follow it directly in the
    // caller's memory: a keyboard request sends kPpiRequestSize + 32 bytes.
    if (cmd == SETPPIFUNC) in += ppi_record_size(p);
    req.has_dat = in > 0;
    req.dat.assign(p, p + in);
    if (!call(fd, req, &rep)) return -1;
    if (rep.result >= 0 && s->out) {
        // The size must match exactly; otherwise the caller's block is left untouched instead of
        // being half filled.
        if (rep.dat.size() != s->out) {
            errno = EIO;
            return -1;
        }
        std::memcpy(p, rep.dat.data(), s->out);
    }
    return rep.result;
}

ssize_t rdl_read(int fd, void* buf, size_t len) {
    Known* k = known_of(fd);
    if (!k || !k->device) return read(fd, buf, len);
    if (RdlRecordPage* page = record_page(fd, k)) return read_page(page, buf, len);
    RdlFrame req, rep;
    req.op = RDL_OP_READ;
    // For a read, cmd carries the number of bytes wanted, held to what one frame part can carry.
    req.cmd = static_cast<int32_t>(len > static_cast<size_t>(kRdlMaxPart) ? kRdlMaxPart : len);
    if (!call(fd, req, &rep)) return -1;
    if (rep.result < 0) return -1;
    size_t n = rep.dat.size() < len ? rep.dat.size() : len;
    std::memcpy(buf, rep.dat.data(), n);
    return static_cast<ssize_t>(n);
}

// The data goes as a message and no reply is awaited, so success means sent, not accepted. More
// than kRdlMaxPart bytes are cut to that size, and the result tells the caller how many went.
ssize_t rdl_write(int fd, const void* buf, size_t len) {
    if (!is_device(fd)) return write(fd, buf, len);
    RdlFrame f;
    f.kind = RDL_MESSAGE;
    f.op = RDL_OP_WRITE;
    f.has_dat = true;
    const uint8_t* p = static_cast<const uint8_t*>(buf);
    if (len > static_cast<size_t>(kRdlMaxPart)) len = kRdlMaxPart;
    f.dat.assign(p, p + len);
    int fl = fcntl(fd, F_GETFL);
    if (!send_frame(fd, f, (fl >= 0 && (fl & O_NONBLOCK)) ? MSG_DONTWAIT : 0)) return -1;
    return static_cast<ssize_t>(len);
}

int rdl_getmsg(int fd, void* ctl, int ctlmax, int* ctllen, void* dat, int datmax, int* datlen) {
    RdlFrame f;
    auto q = pending.find(fd);
    // Queued messages arrived before anything still in the socket, so they are handed out first to
    // keep the order.
    if (q != pending.end() && !q->second.empty()) {
        f = std::move(q->second.front());
        q->second.pop_front();
    } else {
        // Mostly a message is there (the loop's poll said so): take it
        // without asking whether the descriptor may block.
        if (!recv_frame(fd, &f, false, MSG_DONTWAIT)) {
            if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
            int fl = fcntl(fd, F_GETFL);
            if (fl >= 0 && (fl & O_NONBLOCK)) return -1;
            if (!recv_frame(fd, &f, true)) return -1;
        }
        if (f.kind != RDL_MESSAGE) {
            errno = EBADMSG;
            return -1;
        }
    }
    // A null length pointer drops the part. Otherwise -1 means the part was absent and 0 that it
    // was present but empty, as with the system's getmsg; a positive value is the number of bytes
    // copied.
    auto copy = [](const std::vector<uint8_t>& part, bool has, void* to, int max, int* got) {
        if (!got) return;
        if (!has) {
            *got = -1;
            return;
        }
        size_t n = part.size() < static_cast<size_t>(max < 0 ? 0 : max) ? part.size()
                                                                       : static_cast<size_t>(max);
        if (n && to) std::memcpy(to, part.data(), n);
        *got = static_cast<int>(n);
    };
    copy(f.ctl, f.has_ctl, ctl, ctlmax, ctllen);
    copy(f.dat, f.has_dat, dat, datmax, datlen);
    return 0;
}

int rdl_poll(struct pollfd* fds, nfds_t n, int timeout, const sigset_t* mask) {
    // The kernel cannot see messages already moved to the queue. Without this count a poll could
    // sleep while one is waiting; with one waiting, the timeout becomes 0 and the other
    // descriptors are still checked.
    int ready = 0;
    for (nfds_t i = 0; i < n; i++) {
        auto q = pending.find(fds[i].fd);
        if (q != pending.end() && !q->second.empty() && (fds[i].events & POLLIN)) ready++;
    }
    int wait = ready ? 0 : timeout;
    // A timeout of 2500 gives 2 s and 500000000 ns. A negative one passes a null pointer below,
    // which waits without limit.
    timespec ts = {wait / 1000, (wait % 1000) * 1000000L};
    int r = ppoll(fds, n, wait < 0 ? nullptr : &ts, mask);
    if (!ready) return r;
    if (r < 0) {
        // The kept messages are news enough; the failed poll told nothing.
        for (nfds_t i = 0; i < n; i++) fds[i].revents = 0;
        r = 0;
    }
    for (nfds_t i = 0; i < n; i++) {
        auto q = pending.find(fds[i].fd);
        if (q != pending.end() && !q->second.empty() && (fds[i].events & POLLIN)) {
            // The result counts descriptors, not events, so one that the kernel has already marked
            // is not counted twice.
            if (!fds[i].revents) r++;
            fds[i].revents |= POLLIN;
        }
    }
    return r;
}

// Resetting to -1 makes a repeated call do nothing and lets the next rdl_sysi86 connect afresh.
void rdl_v86_close() {
    if (v86_fd >= 0) close(v86_fd);
    v86_fd = -1;
}

// Connects on first use and keeps that connection for later calls. block must hold at least 20
// readable bytes; they are only sent, and the reply's result is all that comes back.
int rdl_sysi86(int subcmd, void* block) {
    if (subcmd != 81) {
        errno = EINVAL;
        return -1;
    }
    if (v86_fd < 0) {
        v86_fd = connect_device(std::string(rdl_devdir()) + "/v86");
        if (v86_fd < 0) return -1;
    }
    RdlFrame req, rep;
    req.op = RDL_OP_V86;
    req.has_dat = true;
    const uint8_t* p = static_cast<const uint8_t*>(block);
    req.dat.assign(p, p + 20);
    if (!call(v86_fd, req, &rep)) return -1;
    return rep.result;
}
