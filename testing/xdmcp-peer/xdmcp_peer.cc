// xdmcp-peer: fake XDMCP hosts and a fake display manager for the
// chooser's tests. It binds UDP sockets that record every datagram and
// answer from a script, and TCP listeners that record what a client
// writes, all in one transcript. Run it in a network namespace of its own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kHelp[] =
    "usage: xdmcp-peer [--log FILE] [--ready FILE] [--udp ADDR:PORT[=SCRIPT]]... [--tcp ADDR:PORT]...\n"
    "  --udp  bind a UDP socket; the n-th datagram it receives is answered by the\n"
    "         n-th entry of SCRIPT (comma-separated hex datagrams, \"-\" for no\n"
    "         answer; the last entry repeats); no SCRIPT: never answer\n"
    "  --tcp  listen on TCP and record everything each connection writes\n"
    "  --log  the transcript, one line per event:\n"
    "           udp DST FROM MS HEX    a datagram to DST from FROM, MS after start\n"
    "           tcp DST MS HEX         a TCP connection's bytes when it closed\n"
    "  --ready  created once every socket is bound\n"
    "Runs until killed or its parent ends.\n";

struct Sock {
    int fd;
    bool tcp;
    std::string name;
    std::vector<std::string> script;
    // Raised before answer() runs, so the first datagram is number 1 there, not 0.
    size_t received = 0;
};

// An accepted connection. It carries its listener's name so the log line can give the address the
// client connected to, and hex gathers the bytes until the close, when they are written as one
// line.
struct Conn {
    int fd;
    std::string name;
    std::string hex;
};

FILE* logf = stdout;
timespec start;

long ms_since_start() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond part may be negative and still comes out right: from 10.9 s to 12.1 s is 2 *
    // 1000 - 800 = 1200 ms.
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

std::string hex(const unsigned char* p, size_t n) {
    std::string out;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        snprintf(b, sizeof b, "%02x", p[i]);
        out += b;
    }
    return out;
}

std::vector<unsigned char> unhex(const std::string& s) {
    std::vector<unsigned char> out;
    // Takes two digits at a time, so "0a1f" gives the bytes 10 and 31; a single digit left at the
    // end is ignored.
    for (size_t i = 0; i + 1 < s.size(); i += 2) out.push_back(static_cast<unsigned char>(std::stoi(s.substr(i, 2), nullptr, 16)));
    return out;
}

std::string addr_name(const sockaddr_in& a) {
    char b[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &a.sin_addr, b, sizeof b);
    return std::string(b) + ":" + std::to_string(ntohs(a.sin_port));
}

// Splits at the last colon and accepts a numeric IPv4 address only, since inet_pton() resolves no
// host names. The port is stored in network byte order, which addr_name() turns back for the log.
bool parse_addr(const std::string& s, sockaddr_in* a) {
    size_t colon = s.rfind(':');
    if (colon == std::string::npos) return false;
    memset(a, 0, sizeof *a);
    a->sin_family = AF_INET;
    a->sin_port = htons(static_cast<uint16_t>(atoi(s.c_str() + colon + 1)));
    return inet_pton(AF_INET, s.substr(0, colon).c_str(), &a->sin_addr) == 1;
}

// Returns a bound socket, already listening when tcp is set. A bad address or a failed bind ends
// the whole program with status 2, so callers need no error check.
int bind_socket(const std::string& spec, bool tcp) {
    sockaddr_in a;
    if (!parse_addr(spec, &a)) {
        fprintf(stderr, "xdmcp-peer: bad address %s\n", spec.c_str());
        exit(2);
    }
    int fd = socket(AF_INET, tcp ? SOCK_STREAM : SOCK_DGRAM, 0);
    int on = 1;
    // Lets a new run bind a TCP port that still has closed connections in TIME_WAIT from the last
    // one.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0 ||
        (tcp && listen(fd, 4) < 0)) {
        fprintf(stderr, "xdmcp-peer: cannot bind %s: %s\n", spec.c_str(), strerror(errno));
        exit(2);
    }
    return fd;
}

// Replies through the socket that got the datagram, so the client sees the answer come from the
// very address it wrote to.
void answer(Sock& s, const sockaddr_in& from) {
    if (s.script.empty()) return;
    // Needs received >= 1, which read_udp() ensures, or the index would wrap. With two entries,
    // datagram 1 uses index 0, datagram 2 index 1, and datagram 3 min(3, 2) - 1 = 1 again.
    const std::string& entry = s.script[std::min(s.received, s.script.size()) - 1];
    if (entry == "-") return;
    std::vector<unsigned char> d = unhex(entry);
    sendto(s.fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&from), sizeof from);
}

void read_udp(Sock& s) {
    // Larger than the biggest UDP payload, so no datagram is cut short in the transcript.
    unsigned char buf[65536];
    sockaddr_in from;
    socklen_t len = sizeof from;
    ssize_t n = recvfrom(s.fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return;
    ++s.received;
    fprintf(logf, "udp %s %s %ld %s\n", s.name.c_str(), addr_name(from).c_str(), ms_since_start(),
            hex(buf, static_cast<size_t>(n)).c_str());
    // Flushed per event: a test can read the log while this runs, and SIGTERM ends the process
    // without flushing stdio. The line is also out before the answer is sent, so a client that has
    // its answer can count on it.
    fflush(logf);
    answer(s, from);
}

}  // namespace

int main(int argc, char** argv) {
    // Taken before any socket exists, as every MS in the transcript counts from here.
    clock_gettime(CLOCK_MONOTONIC, &start);
    // Started in the background by a script that then becomes the program
    // under test: go when it goes.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    std::vector<Sock> socks;
    std::string ready;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help") {
            fputs(kHelp, stdout);
            return 0;
        }
        // All options except --help take a value, so one standing last without it is a usage
        // error, known or not.
        if (i + 1 >= argc) {
            fputs(kHelp, stderr);
            return 2;
        }
        std::string v = argv[++i];
        if (a == "--log") {
            // Appends, so an existing transcript is kept and added to.
            logf = fopen(v.c_str(), "a");
            if (!logf) {
                perror(v.c_str());
                return 2;
            }
        } else if (a == "--ready") {
            ready = v;
        } else if (a == "--udp" || a == "--tcp") {
            Sock s{};
            size_t eq = v.find('=');
            // Without a "=", eq is npos and substr() takes the whole value.
            s.name = v.substr(0, eq);
            s.tcp = a == "--tcp";
            if (eq != std::string::npos) {
                std::string script = v.substr(eq + 1);
                // Splits at commas: "aa,-" gives "aa" with p moving to 3, then "-" with p moving
                // to 5, past the size of 4, which ends the loop. The <= lets a trailing comma
                // yield one last empty entry.
                for (size_t p = 0; p <= script.size();) {
                    size_t c = script.find(',', p);
                    if (c == std::string::npos) c = script.size();
                    s.script.push_back(script.substr(p, c - p));
                    p = c + 1;
                }
            }
            s.fd = bind_socket(s.name, s.tcp);
            socks.push_back(s);
        } else {
            fputs(kHelp, stderr);
            return 2;
        }
    }
    // Must stay after the option loop, where the sockets are bound: a script waiting for this file
    // may send as soon as it appears.
    if (!ready.empty()) fclose(fopen(ready.c_str(), "w"));
    std::vector<Conn> conns;
    for (;;) {
        std::vector<pollfd> fds;
        // Listeners and UDP sockets come first, connections after them; the loops below find each
        // one's revents by that position.
        for (const Sock& s : socks) fds.push_back({s.fd, POLLIN, 0});
        for (const Conn& c : conns) fds.push_back({c.fd, POLLIN, 0});
        // A failed poll, for instance one interrupted by a signal, leaves no usable revents, so
        // the set is built and polled again.
        if (poll(fds.data(), fds.size(), -1) < 0) continue;
        for (size_t i = 0; i < socks.size(); ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            if (!socks[i].tcp) {
                read_udp(socks[i]);
                continue;
            }
            int fd = accept(socks[i].fd, nullptr, nullptr);
            if (fd >= 0) conns.push_back({fd, socks[i].name, ""});
        }
        for (size_t i = 0; i < conns.size(); ++i) {
            if (!(fds[socks.size() + i].revents & (POLLIN | POLLHUP))) continue;
            unsigned char buf[4096];
            ssize_t n = read(conns[i].fd, buf, sizeof buf);
            if (n > 0) {
                conns[i].hex += hex(buf, static_cast<size_t>(n));
                continue;
            }
            // Reached at end of file and on a read error alike; either way the bytes gathered so
            // far are logged.
            fprintf(logf, "tcp %s %ld %s\n", conns[i].name.c_str(), ms_since_start(),
                    conns[i].hex.c_str());
            fflush(logf);
            close(conns[i].fd);
            // Erasing moves the later connections down by one, out of step with fds. Those that
            // were ready are still ready and show up in the next poll.
            conns.erase(conns.begin() + static_cast<long>(i));
            break;  // the poll set changed
        }
    }
}
