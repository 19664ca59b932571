// skerry-dnsd ZONE [ADDRESS [PORT [SECONDS]]]: a tiny DNS responder for
// end-to-end tests, on 127.0.0.1:53 by default. ZONE lines:
//   NAME A 1.2.3.4 | NAME CNAME TARGET | NAME MX PREF HOST | NAME SERVFAIL
// Unknown names get NXDOMAIN; a name with a CNAME answers it for any type.
// Prints "ready" once listening and stops by itself after SECONDS (60) or
// 10000 queries.
#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "dns_packet.h"

namespace {
// Counts passes of the receive loop, so failed receives and malformed queries use it up too.
constexpr int kMaxQueries = 10000;

// What the zone file says, keyed by lower-case name. A name may own several records, hence the
// multimap; names that must fail are kept apart because they are checked before any record.
struct Zone {
    std::multimap<std::string, DnsRecord> records;
    std::map<std::string, bool> servfail;
};

std::string lower(std::string s) {
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Reads the zone line by line. Only a file that cannot be opened gives false; lines with fewer
// than two words, "#" lines and unknown types are passed over.
bool load(const char *path, Zone *z) {
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string name, type;
        if (!(w >> name >> type) || name[0] == '#')
            continue;
        // Queries arrive with their names already lower-cased by dns_parse_query, so the keys must
        // be in lower case to match.
        name = lower(name);
        DnsRecord r;
        r.owner = name;
        if (type == "A") {
            r.type = ns_t_a;
            w >> r.data;
        } else if (type == "CNAME") {
            r.type = ns_t_cname;
            w >> r.data;
        } else if (type == "MX") {
            r.type = ns_t_mx;
            w >> r.pref >> r.data;
        } else if (type == "SERVFAIL") {
            z->servfail[name] = true;
            continue;
        } else {
            continue;
        }
        z->records.emplace(name, r);
    }
    return true;
}

// Picks the reply in order of precedence: SERVFAIL, then NXDOMAIN for a name without records, then
// a CNAME, then the records of the type asked for. If the name exists but has none of that type,
// such as an MX query for a name with just an A record, the reply has rcode 0 and no answers.
DnsAnswer answer_for(const Zone &z, const std::string &name, int type) {
    DnsAnswer a;
    if (z.servfail.count(name)) {
        a.rcode = ns_r_servfail;
        return a;
    }
    auto range = z.records.equal_range(name);
    if (range.first == range.second) {
        a.rcode = ns_r_nxdomain;
        return a;
    }
    // This pass comes first so that a CNAME wins over other records of the name wherever it stands
    // in the zone. The target is not followed; the reply holds the CNAME alone.
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.type == ns_t_cname && type != ns_t_cname) {
            a.answers.push_back(it->second);
            return a;
        }
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.type == type)
            a.answers.push_back(it->second);
    return a;
}
} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fputs("usage: skerry-dnsd ZONE [ADDRESS [PORT [SECONDS]]]\n", stderr);
        return 2;
    }
    Zone zone;
    if (!load(argv[1], &zone)) {
        std::perror(argv[1]);
        return 1;
    }
    const char *address = argc > 2 ? argv[2] : "127.0.0.1";
    int port = argc > 3 ? std::atoi(argv[3]) : 53;
    int seconds = argc > 4 ? std::atoi(argv[4]) : 60;
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    // The tests run left to right, so bind is reached only with a valid socket and a parsed
    // address.
    if (fd < 0 || inet_pton(AF_INET, address, &sa.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        std::perror("skerry-dnsd: bind");
        return 1;
    }
    // SIGALRM is left at its default action, which ends the process even while it is blocked in
    // recvfrom. A value of 0 sets no alarm.
    alarm(static_cast<unsigned>(seconds)); // stops by itself
    std::puts("ready");
    // Output to a pipe is buffered in full, so without the flush a test waiting for "ready" would
    // not see it. The socket is already bound here, so queries sent from now on are queued.
    std::fflush(stdout);
    for (int served = 0; served < kMaxQueries; served++) {
        unsigned char buf[512];
        sockaddr_in from{};
        // recvfrom overwrites this length, so it is set afresh for each datagram.
        socklen_t fl = sizeof from;
        ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &fl);
        if (n <= 0)
            continue;
        uint16_t id;
        std::string name;
        int type;
        if (!dns_parse_query(buf, static_cast<size_t>(n), &id, &name, &type))
            continue;
        std::vector<unsigned char> out =
            dns_build_answer(id, name, type, answer_for(zone, name, type));
        sendto(fd, out.data(), out.size(), 0, reinterpret_cast<sockaddr *>(&from), fl);
    }
    return 0;
}
