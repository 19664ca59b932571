// -t: one line per member.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <ctime>
#include <unordered_map>

#include "members.h"
#include "reader.h"

namespace ostrel {

namespace {

// Gives a type letter and three rwx groups: 0104755 becomes "-rwsr-xr-x", while 0104644 becomes
// "-rwSr--r--", the capital showing a set-id bit without execute permission.
std::string mode_text(uint32_t mode) {
    std::string out;
    switch (mode & S_IFMT) {
    case S_IFDIR: out = "d"; break;
    case S_IFREG: out = "-"; break;
    case S_IFLNK: out = "l"; break;
    case S_IFBLK: out = "b"; break;
    case S_IFIFO: out = "p"; break;
    case S_IFCHR: out = "c"; break;
    // A type without a letter shows its four type bits in octal, "[0]" when none are set, and
    // takes more than one column.
    default: {
        char b[16];
        std::snprintf(b, sizeof b, "[%o]", (mode >> 12) & 017);
        out = b;
    }
    }
    // Owner, group, others: the set-id or sticky bit shows in the x place.
    const uint32_t special[3] = {S_ISUID, S_ISGID, S_ISVTX};
    const char lower[3] = {'s', 's', 't'}, upper[3] = {'S', 'S', 'T'};
    for (int i = 0; i < 3; i++) {
        uint32_t bits = mode >> (6 - 3 * i);
        out += bits & 4 ? 'r' : '-';
        out += bits & 2 ? 'w' : '-';
        if (mode & special[i]) out += bits & 1 ? lower[i] : upper[i];
        else out += bits & 1 ? 'x' : '-';
    }
    return out;
}

void id_text(std::string& out, const std::string& name, uint32_t id) {
    char b[64];
    // An id without a name falls back to its number. Both forms are padded to eight characters to
    // keep the columns aligned; a longer name pushes the rest of the line right.
    if (name.empty()) std::snprintf(b, sizeof b, " %-8u", id);
    else std::snprintf(b, sizeof b, " %-8s", name.c_str());
    out += b;
}

}  // namespace

std::string list_line(const Member& m, bool verbose, bool arrows, LinkTable& links,
                      const std::function<std::string(uint32_t)>& owner,
                      const std::function<std::string(uint32_t)>& group) {
    static const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string out;
    char b[128];
    unsigned kind = m.mode & S_IFMT;
    if (verbose) {
        out = mode_text(m.mode);
        std::snprintf(b, sizeof b, " %2u", m.nlink);
        out += b;
        id_text(out, owner(m.uid), m.uid);
        id_text(out, group(m.gid), m.gid);
        // The three shapes are nine characters wide when their values fit, which keeps the date in
        // its column. An rdev of 0x0803 prints as major 8, minor 3.
        if (kind == S_IFCHR || kind == S_IFBLK)
            std::snprintf(b, sizeof b, " %3u, %3u", m.rdev >> 8, m.rdev & 0xff);
        else if (kind == S_IFREG)
            std::snprintf(b, sizeof b, " %8llu", static_cast<unsigned long long>(m.size));
        else
            std::snprintf(b, sizeof b, "         ");
        out += b;
        time_t t = static_cast<time_t>(m.mtime);
        struct tm tm {};
        localtime_r(&t, &tm);
        std::snprintf(b, sizeof b, " %3s %2d %02d:%02d:%02d %4d ", kMonths[tm.tm_mon % 12],
                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
        out += b;
    }
    out += m.name;
    if (verbose || arrows) {
        // The first name met is remembered and later links print an arrow to it. With nlink 3 the
        // entry starts out expecting 2, and two finds bring it down to 0.
        if (m.nlink > 1 && kind != S_IFDIR) {
            if (LinkEntry* e = links.find(m.dev, m.ino)) out += " -> " + e->names[0];
            else links.remember(m.dev, m.ino, m.nlink, m.size, m.name);
        }
        if (kind == S_IFLNK) out += " S-> " + m.target;
    }
    return out + "\n";
}

void list_archive(Run& r) {
    std::unordered_map<uint32_t, std::string> users, groups;
    auto owner = [&](uint32_t id) {
        // Misses are cached too, as an empty string, so an unknown id costs one getpwuid call per
        // run and not one per member.
        auto it = users.find(id);
        if (it != users.end()) return it->second;
        struct passwd* pw = getpwuid(id);
        return users[id] = pw ? pw->pw_name : "";
    };
    auto group = [&](uint32_t id) {
        auto it = groups.find(id);
        if (it != groups.end()) return it->second;
        struct group* gr = getgrgid(id);
        return groups[id] = gr ? gr->gr_name : "";
    };
    HeaderReader rd(r.buf, r.msg, r.s.A, r.s.k);
    Member m;
    while (rd.next(m)) {
        r.poll();
        if (selected(r.s.patterns, m.name)) {
            std::string line = list_line(m, r.s.v, r.s.l, r.links, owner, group);
            std::fputs(line.c_str(), r.out);
        }
        // Unselected members have their data skipped as well; otherwise the next header would be
        // looked for inside it.
        if (!r.buf.skip(m.size)) r.msg.error(m.name, "File data is corrupt");
    }
    std::fflush(r.out);
}

}  // namespace ostrel
