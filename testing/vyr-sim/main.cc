// vyr-sim: the Lumora Vexa board and its driver, simulated. It serves the
// device and the board's ports over the sockets the board layer connects
// to, keeps a transcript, builds fixture files, and can run vyrconfig on a
// sample board for a person to try.
#include <errno.h>
#include <fcntl.h>
#include <getopt.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board.h"
#include "fixtures.h"
#include "vyrboard.h"
#include "wire.h"

namespace {

const char kHelp[] =
    "usage: vyr-sim [options]\n"
    "       vyr-sim --run [options] [-- vyrconfig arguments]\n"
    "       vyr-sim --make-db DESCRIPTION OUT | --make-gai SIZE OUT\n"
    "Simulates the Lumora Vexa board and its driver. The device \"/dev/NAME\" is served\n"
    "on DIR/NAME and the board's I/O ports on DIR/ports; \"ready\" is printed once both\n"
    "listen. SIGTERM, SIGINT or SIGHUP ends the simulation and writes the transcript.\n"
    "\n"
    "options:\n"
    "  --devdir DIR       socket directory (default $VYR_DEVDIR, else /run/vyr)\n"
    "  --device NAME      the device's name (default vyr)\n"
    "  --board FILE       board description (below; default: all defaults)\n"
    "  --transcript FILE  write the transcript there: the driver's opens, requests\n"
    "                     with their records and closes, then the board's privilege\n"
    "                     requests, FPGA images received (named A, B or C when they\n"
    "                     are the program's), starts, and a line per port written\n"
    "  --run              make a sample board, monitor database and gai.out in a new\n"
    "                     directory, run vyrconfig there with them at their fixed\n"
    "                     paths (through nsrun), and end with its exit status\n"
    "  --db FILE          with --run: the monitor database description to build\n"
    "  --program PATH     with --run: the program (default vyrconfig beside vyr-sim)\n"
    "  --make-db D OUT    build the monitor database described in file D into OUT\n"
    "  --make-gai N OUT   build a COFF gai.out whose FORMATS section has N bytes\n"
    "                     (N < 0: no FORMATS section) into OUT\n"
    "  --help             this text\n"
    "\n"
    "A second open of the device while one is held is answered EBUSY. With bit 3\n"
    "(writes) or bit 4 (reads) of port 0x2B7 set, each data word moves the board\n"
    "address on by 2.\n"
    "\n";

enum Role { DEVICE, PORTS };

// One accepted connection. The opened flag is set only on a device connection whose open
// succeeded; it marks the device as held and decides whether a close line is logged.
struct Conn {
    int fd;
    Role role;
    bool opened = false;
    std::string name;
};

// State shared by the handlers and the loop. The description must be complete before the board is
// built from it, and board points at an object in main that outlives the loop.
struct Sim {
    BoardDesc desc;
    Board* board = nullptr;
    std::string devdir, device = "vyr", transcript;
    int listen_dev = -1, listen_ports = -1, sigfd = -1;
    std::vector<Conn> conns;
    std::vector<std::string> driver_log, board_log;
    pid_t child = -1;
    int child_status = 0;
};

Sim sim;

std::string read_file(const std::string& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    *ok = static_cast<bool>(in);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int listen_on(const std::string& path) {
    sockaddr_un sa = {};
    sa.sun_family = AF_UNIX;
    // The path must fit together with its terminating zero, which the copy below includes.
    if (path.size() >= sizeof sa.sun_path) return -1;
    std::memcpy(sa.sun_path, path.c_str(), path.size() + 1);
    // A socket file left by an earlier run would make bind fail with EADDRINUSE.
    unlink(path.c_str());
    // SOCK_SEQPACKET keeps message boundaries, so one recv yields one frame and nothing has to be
    // reassembled.
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 8) != 0)
        return -1;
    return fd;
}

// Repeats the request's op and sequence number, so that the answer can be matched to it.
void reply(int fd, const VyrFrame& req, int32_t result, int err = 0,
           const std::vector<uint8_t>& data = {}) {
    VyrFrame r;
    r.kind = VYR_REPLY;
    r.op = req.op;
    r.seq = req.seq;
    r.result = result;
    std::strncpy(r.err, vyr_errno_name(err), sizeof r.err - 1);
    r.data = data;
    std::vector<uint8_t> b = vyr_encode(r);
    // Without MSG_NOSIGNAL a peer that has gone would raise SIGPIPE and end the simulator before
    // its transcript is written.
    send(fd, b.data(), b.size(), MSG_NOSIGNAL);
}

std::string words_of(const std::vector<uint8_t>& d) {
    std::string s;
    char w[16];
    // Takes little-endian words and leaves out a tail shorter than four bytes: 01 00 00 00 10 00
    // 00 00 gives {1 10}.
    for (size_t i = 0; i + 4 <= d.size(); i += 4) {
        uint32_t v = d[i] | d[i + 1] << 8 | d[i + 2] << 16 | static_cast<uint32_t>(d[i + 3]) << 24;
        std::snprintf(w, sizeof w, "%s%x", s.empty() ? "" : " ", v);
        s += w;
    }
    return "{" + s + "}";
}

std::string request_label(uint32_t req) {
    char buf[64];
    const char* name = vyr_request_name(req);
    if (name) std::snprintf(buf, sizeof buf, "%s (0x%x)", name, req);
    else std::snprintf(buf, sizeof buf, "0x%x", req);
    return buf;
}

// Answers an open or a driver request and logs it with its outcome. Anything but an open gets
// EBADF, without a log line, until an open on this connection has succeeded.
void device_request(Conn& c, const VyrFrame& f) {
    if (f.op == VYR_OP_OPEN) {
        c.name.assign(f.data.begin(), f.data.end());
        int err = vyr_errno_value(sim.desc.open_error.c_str());
        for (const Conn& o : sim.conns)
            if (&o != &c && o.role == DEVICE && o.opened) err = EBUSY;
        const char* mode = (f.arg & O_ACCMODE) == O_RDWR ? "read-write" : "read";
        sim.driver_log.push_back("open " + c.name + " " + mode +
                                 (err ? std::string(" -> ") + vyr_errno_name(err) : ""));
        // A failed open leaves the connection in place but unopened, so it neither blocks others
        // nor logs a close.
        c.opened = err == 0;
        return reply(c.fd, f, err ? -1 : 0, err);
    }
    if (f.op != VYR_OP_IOCTL || !c.opened) return reply(c.fd, f, -1, EBADF);
    std::string line = "request " + request_label(f.cmd);
    if (vyr_request_size(f.cmd, false)) line += " " + words_of(f.data);
    else if (f.data.size() == 8) line += " pointer";
    std::vector<uint8_t> back;
    int err = 0;
    if (f.cmd == VYMO_SET_INSTALLCONFIG) {
        err = vyr_errno_value(sim.desc.install_error.c_str());
        back = f.data;
        // The answer is the caller's own record, brought to 24 bytes, with its first word replaced
        // by the configured bus width.
        back.resize(24);
        for (int i = 0; i < 4; i++)
            back[i] = static_cast<uint8_t>(static_cast<uint32_t>(sim.desc.install_width) >> (8 * i));
    } else if (f.cmd == 0x4708) {
        back.assign(12, 0);
        // At most 11 of the 12 zeroed bytes are filled, so the name stays terminated.
        std::memcpy(back.data(), sim.desc.ucode_name.data(), std::min<size_t>(11, sim.desc.ucode_name.size()));
    }
    if (err) {
        line += std::string(" -> ") + vyr_errno_name(err);
        // A refused request returns its error without a record.
        back.clear();
    } else if (!back.empty()) {
        line += " -> 0 " + (f.cmd == 0x4708 ? "\"" + sim.desc.ucode_name + "\"" : words_of(back));
    } else {
        line += " -> 0";
    }
    sim.driver_log.push_back(line);
    reply(c.fd, f, err ? -1 : 0, err, back);
}

// Passes port accesses to the board. Reads and the privilege request are answered, but writes send
// no reply, so a client must not wait for one.
void ports_request(Conn& c, const VyrFrame& f) {
    Board& b = *sim.board;
    switch (f.op) {
    case VYR_OP_IOPL:
        sim.board_log.push_back("iopl " + std::to_string(f.arg) +
                                (sim.desc.iopl_refused ? " refused" : " granted"));
        return reply(c.fd, f, sim.desc.iopl_refused ? -1 : 0, sim.desc.iopl_refused ? EPERM : 0);
    case VYR_OP_IN8: return reply(c.fd, f, b.in8(f.cmd));
    case VYR_OP_IN16: return reply(c.fd, f, b.in16(f.cmd));
    case VYR_OP_OUT8: return b.out8(f.cmd, static_cast<uint8_t>(f.arg));
    case VYR_OP_OUT16: return b.out16(f.cmd, static_cast<uint16_t>(f.arg));
    default: return reply(c.fd, f, -1, EINVAL);
    }
}

// False when the connection has ended.
bool serve(Conn& c) {
    // One buffer serves all connections because frames are handled one at a time; it has room for
    // a header and the largest data.
    static uint8_t buf[kVyrHeaderSize + kVyrMaxData];
    ssize_t n = recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
    // Nothing to read, or an interrupted call, is not the end, so the connection stays.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    VyrFrame f;
    if (n <= 0) return false;
    if (!vyr_decode(buf, static_cast<size_t>(n), &f) || f.kind != VYR_REQUEST) {
        // After a frame that cannot be decoded the connection is given up, and the log keeps a
        // trace of it.
        sim.driver_log.push_back("malformed frame");
        return false;
    }
    if (c.role == DEVICE) device_request(c, f);
    else ports_request(c, f);
    return true;
}

// Erasing moves the later connections down by one, so callers must not rely on higher indexes or
// on references into conns afterwards.
void drop(size_t i) {
    Conn& c = sim.conns[i];
    if (c.role == DEVICE && c.opened) sim.driver_log.push_back("close " + c.name);
    // An image cut short by the disconnect is still reported, with the bytes it had.
    if (c.role == PORTS) sim.board->finish();
    close(c.fd);
    sim.conns.erase(sim.conns.begin() + static_cast<long>(i));
}

// What is still queued on the connections is taken before the end, so a
// program that has already exited is in the transcript whole.
void drain() {
    for (size_t i = 0; i < sim.conns.size();) {
        bool more = true;
        while (more) {
            pollfd p = {sim.conns[i].fd, POLLIN, 0};
            // The zero timeout asks only for what is already queued. Once the queue is empty or
            // the peer has ended, more is false and the connection is dropped, which adds its
            // close line and ends an unfinished image. The next connection then moves to index i.
            more = poll(&p, 1, 0) > 0 && serve(sim.conns[i]);
            if (p.revents == 0) break;
        }
        if (!more) drop(i);
        else i++;
    }
}

// Must run after drain(), since dropping connections still adds lines. An empty path means no
// transcript, and a file that cannot be opened is reported without changing the exit status.
void write_transcript() {
    if (sim.transcript.empty()) return;
    FILE* f = std::fopen(sim.transcript.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "vyr-sim: %s: %s\n", sim.transcript.c_str(), std::strerror(errno));
        return;
    }
    std::fputs("driver:\n", f);
    for (const std::string& l : sim.driver_log) std::fprintf(f, "%s\n", l.c_str());
    std::fputs("board:\n", f);
    for (const std::string& l : sim.board_log) std::fprintf(f, "%s\n", l.c_str());
    for (const std::string& l : sim.board->events()) std::fprintf(f, "%s\n", l.c_str());
    for (const std::string& l : sim.board->write_summary()) std::fprintf(f, "%s\n", l.c_str());
    std::fclose(f);
}

// The listening socket alone decides the role; a failed accept is passed over and the loop goes
// on.
void accept_on(int lfd, Role role) {
    int fd = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) sim.conns.push_back(Conn{fd, role, false, {}});
}

// Runs until a terminating signal, or, with a child, until the child ends.
void loop() {
    for (;;) {
        // The list is rebuilt every round because connections come and go. The first three entries
        // are fixed, so connection i is at fds[3 + i].
        std::vector<pollfd> fds = {{sim.sigfd, POLLIN, 0},
                                   {sim.listen_dev, POLLIN, 0},
                                   {sim.listen_ports, POLLIN, 0}};
        for (const Conn& c : sim.conns) fds.push_back({c.fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Going backwards, a drop moves only connections already visited. New ones are accepted
        // after this pass, as they have no entry in fds yet.
        for (size_t i = sim.conns.size(); i-- > 0;)
            if (fds[3 + i].revents && !serve(sim.conns[i])) drop(i);
        if (fds[1].revents) accept_on(sim.listen_dev, DEVICE);
        if (fds[2].revents) accept_on(sim.listen_ports, PORTS);
        // Signals come last, so frames that were ready in the same round are served first.
        if (fds[0].revents) {
            signalfd_siginfo si;
            if (read(sim.sigfd, &si, sizeof si) != sizeof si) continue;
            if (si.ssi_signo == SIGCHLD) {
                int st;
                // WNOHANG keeps a SIGCHLD sent for a stopped child from blocking the loop; it
                // simply goes on until the child has really ended.
                if (sim.child < 0 || waitpid(sim.child, &st, WNOHANG) != sim.child) continue;
                // A child killed by a signal gives 128 plus its number, as in a shell: SIGTERM,
                // 15, gives 143.
                sim.child_status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                break;
            }
            if (sim.child > 0 && si.ssi_signo == SIGINT) continue;  // the child has it too
            break;
        }
    }
    drain();
    write_transcript();
}

bool start_serving() {
    // The result is ignored because the directory may already exist; if it cannot be made,
    // listening in it fails below.
    mkdir(sim.devdir.c_str(), 0755);
    sim.listen_dev = listen_on(sim.devdir + "/" + sim.device);
    sim.listen_ports = listen_on(sim.devdir + "/ports");
    if (sim.listen_dev < 0 || sim.listen_ports < 0) {
        std::fprintf(stderr, "vyr-sim: cannot listen in %s: %s\n", sim.devdir.c_str(),
                     std::strerror(errno));
        return false;
    }
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&set, s);
    // The signals must be blocked to arrive through the signalfd; otherwise SIGTERM, SIGINT and
    // SIGHUP would end the process at once, without a transcript. A blocked SIGCHLD also stays
    // pending if the child ends before the loop starts.
    sigprocmask(SIG_BLOCK, &set, nullptr);
    sim.sigfd = signalfd(-1, &set, SFD_CLOEXEC);
    return sim.sigfd >= 0;
}

std::string beside_me(const char* name) {
    char self[4096];
    // readlink adds no terminating zero, so one byte is kept free for it.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return name;
    self[n] = 0;
    std::string dir(self);
    // Cutting after the last slash keeps the directory: /opt/x/vyr-sim with vyrconfig gives
    // /opt/x/vyrconfig.
    return dir.substr(0, dir.rfind('/') + 1) + name;
}

bool build_db(const std::string& desc_path, const std::string& out) {
    bool ok;
    std::string text = read_file(desc_path, &ok);
    FxDb db;
    std::string err;
    // A file that cannot be read is never parsed, so the message below comes from errno in that
    // case and from the parser otherwise.
    if (!ok || !fx_parse_db(text, &db, &err)) {
        std::fprintf(stderr, "vyr-sim: %s: %s\n", desc_path.c_str(), ok ? err.c_str() : std::strerror(errno));
        return false;
    }
    return fx_write_file(out, fx_build_db(db));
}

// Lays out a new directory with dev for the sockets and vyr/ucode for the files, starts serving,
// then runs the program as a child until it ends. The directory is kept so that its files can be
// looked at.
int run_program(const std::string& db_desc, const std::string& program, char** args, int nargs) {
    char tmpl[] = "/tmp/vyr-sim.XXXXXX";
    if (!mkdtemp(tmpl)) return std::perror("vyr-sim: mkdtemp"), 1;
    std::string top = tmpl, root = top + "/vyr", ucode = root + "/ucode";
    // Replaces a directory given by --devdir or the environment, so each run has its own sockets.
    sim.devdir = top + "/dev";
    if (sim.transcript.empty()) sim.transcript = top + "/transcript";
    mkdir(root.c_str(), 0755);
    mkdir(ucode.c_str(), 0755);
    if (!build_db(db_desc, ucode + "/monitors.dat") || !build_db(db_desc, ucode + "/mon_lc.dat") ||
        !fx_write_file(ucode + "/gai.out", fx_build_gai(32 + 2 + 8 * 148)))
        return 1;
    // The sockets listen before the fork, so the child's first connection finds them.
    if (!start_serving()) return 1;
    std::string nsrun = std::string(SUITE_SOURCE_DIR) + "/testing/nsrun/nsrun";
    std::string env = "VYR_DEVDIR=" + sim.devdir;
    // The vector holds pointers into these strings, so they must stay alive and unchanged until
    // execv. nsrun takes the part before the double dash, and the rest is the command: env sets
    // the socket directory and starts the program.
    std::vector<const char*> argv = {nsrun.c_str(), "--bind", root.c_str(), "/usr/X5/lib/vyr",
                                     "--", "env", env.c_str(), program.c_str()};
    for (int i = 0; i < nargs; i++) argv.push_back(args[i]);
    argv.push_back(nullptr);
    sim.child = fork();
    if (sim.child == 0) {
        // A blocked signal mask survives execv, so it is cleared here; otherwise the program would
        // start with SIGTERM and SIGINT held back.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execv(argv[0], const_cast<char**>(argv.data()));
        std::perror(argv[0]);
        // _exit skips the parent's exit handlers and its copied stdio buffers; 127 is the shell's
        // status for a command that could not be run.
        _exit(127);
    }
    loop();
    std::fprintf(stderr, "vyr-sim: exit status %d; config.out, ucode/gai.out and transcript\n"
                 "are in %s\n", sim.child_status, top.c_str());
    return sim.child_status;
}

}  // namespace

int main(int argc, char** argv) {
    static const option opts[] = {
        {"devdir", required_argument, nullptr, 'd'}, {"device", required_argument, nullptr, 'n'},
        {"board", required_argument, nullptr, 'b'},  {"transcript", required_argument, nullptr, 't'},
        {"run", no_argument, nullptr, 'r'},          {"db", required_argument, nullptr, 'D'},
        {"program", required_argument, nullptr, 'p'}, {"make-db", required_argument, nullptr, 'M'},
        {"make-gai", required_argument, nullptr, 'G'}, {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0}};
    const char* env = std::getenv("VYR_DEVDIR");
    // An empty variable counts as unset. The --devdir option, read later, overrides both.
    sim.devdir = env && *env ? env : "/run/vyr";
    bool run = false;
    std::string board_path, db_desc = std::string(SUITE_SOURCE_DIR) + "/testing/vyr-sim/samples/monitors.txt";
    std::string program = beside_me("vyrconfig");
    int c;
    // Parsing stops at a double dash, so options after it are left for vyrconfig.
    while ((c = getopt_long(argc, argv, "", opts, nullptr)) != -1) {
        switch (c) {
        case 'd': sim.devdir = optarg; break;
        case 'n': sim.device = optarg; break;
        case 'b': board_path = optarg; break;
        case 't': sim.transcript = optarg; break;
        case 'r': run = true; break;
        case 'D': db_desc = optarg; break;
        case 'p': program = optarg; break;
        case 'M':
            // getopt takes only one argument for the option, so the output path is the next word.
            // Both --make options act as soon as they are met, and options after them are not
            // read.
            if (optind >= argc) return std::fputs("vyr-sim: --make-db wants DESCRIPTION OUT\n", stderr), 2;
            return build_db(optarg, argv[optind]) ? 0 : 1;
        case 'G':
            if (optind >= argc) return std::fputs("vyr-sim: --make-gai wants SIZE OUT\n", stderr), 2;
            return fx_write_file(argv[optind], fx_build_gai(std::atol(optarg))) ? 0 : 1;
        case 'h': std::fputs(kHelp, stdout); std::fputs(kBoardHelp, stdout); return 0;
        default: std::fputs(kHelp, stderr); return 2;
        }
    }
    if (!board_path.empty()) {
        bool ok;
        std::string err, text = read_file(board_path, &ok);
        if (!ok || !board_parse(text, &sim.desc, &err)) {
            std::fprintf(stderr, "vyr-sim: %s: %s\n", board_path.c_str(), ok ? err.c_str() : std::strerror(errno));
            return 2;
        }
    }
    // The board copies the description, so this must follow the parsing above; later changes to
    // sim.desc would not reach it.
    Board board(sim.desc);
    sim.board = &board;
    // Words left over are the program's arguments here; without --run they are a usage error.
    if (run) return run_program(db_desc, program, argv + optind, argc - optind);
    if (optind < argc) return std::fputs(kHelp, stderr), 2;
    if (!start_serving()) return 1;
    std::printf("ready\n");
    // Output to a pipe is buffered, so without the flush a script waiting for this word would not
    // see it while the simulator runs.
    std::fflush(stdout);
    loop();
    return 0;
}
