// -p: the named files copied into directories, without an archive.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "members.h"

namespace ostrel {

namespace {

// Comparing the buffer with itself one byte further on carries the first byte's value along: for n
// = 3, p[0] == 0, p[0] == p[1] and p[1] == p[2] together mean three zeros. The n == 0 test must
// come first because n - 1 would wrap.
bool all_zero(const char* p, size_t n) {
    return n == 0 || (p[0] == 0 && std::memcmp(p, p + 1, n - 1) == 0);
}

// The source's data from its start, zero blocks left as holes unless -j.
void copy_file(Run& r, int from, int to, const std::string& src, const std::string& dst) {
    char buf[8192];
    // The same source descriptor is read once for each directory, so the offset left by an earlier
    // copy has to be reset.
    if (lseek(from, 0, SEEK_SET) < 0) {
        r.msg.error(src, sys_text(errno));
        return;
    }
    ssize_t n, last = 0;
    bool hole = false;
    while ((n = read(from, buf, sizeof buf)) > 0) {
        r.passed += static_cast<uint64_t>(n);
        last = n;
        if (!r.s.j && all_zero(buf, static_cast<size_t>(n))) {
            lseek(to, n, SEEK_CUR);
            hole = true;
            continue;
        }
        hole = false;
        if (write(to, buf, static_cast<size_t>(n)) != n) {
            r.msg.error(dst, sys_text(errno));
            return;
        }
    }
    if (n < 0) r.msg.error(src, sys_text(errno));
    // Seeking past the end doesn't lengthen a file, but writing there does. For 10000 zero bytes
    // the reads give 8192 and 1808, both sought over; stepping back 1808 and writing that many
    // zeros ends the file at 10000.
    if (hole) {  // the trailing hole's last block gives the file its length
        std::memset(buf, 0, static_cast<size_t>(last));
        if (lseek(to, -last, SEEK_CUR) < 0 || write(to, buf, static_cast<size_t>(last)) != last)
            r.msg.error(dst, sys_text(errno));
    }
}

}  // namespace

void pass_files(Run& r, const std::vector<std::string>& dirs) {
    // The directories are all checked before the first name is read, so a bad one ends the run
    // before a file is copied.
    for (const std::string& d : dirs) {
        if (r.s.g && d[0] != '/') r.msg.fatal(d, "Relative pathname");
        struct stat st;
        if (stat(d.c_str(), &st) != 0) r.msg.fatal(d, sys_text(errno));
        if (!S_ISDIR(st.st_mode)) r.msg.fatal(d, "Not a directory");
    }
    // One table per directory: links made in one are never taken for another's.
    std::vector<LinkTable> tables(dirs.size());
    std::string line;
    bool too_long;
    while (read_name(r, line, too_long)) {
        if (too_long) {
            r.msg.error(line.substr(0, 64) + "...", "Name too long");
            continue;
        }
        if (line.empty()) continue;
        Source src;
        if (!open_source(r, line, src)) continue;
        for (size_t i = 0; i < dirs.size(); i++) {
            Member m = src.m;
            m.name = dirs[i] + "/" + src.m.name;
            normalize_name(m.name);
            // create_member gets the run and not a table, so this directory's table stands in for
            // r.links during lookup and creation. The swap back must come before the C_FAILED
            // test, or a failed member would leave the tables exchanged.
            std::swap(r.links, tables[i]);
            LinkEntry* e = nullptr;
            bool dir = S_ISDIR(src.st.st_mode);
            if (r.s.l && !dir) {
                e = r.links.remember(src.st.st_dev, src.st.st_ino, 2, m.size, src.m.name);
            } else if (!dir && m.nlink > 1) {
                e = r.links.find(src.st.st_dev, src.st.st_ino);
            }
            // Passing keys the table by the source's own numbers.
            m.dev = src.st.st_dev;
            m.ino = src.st.st_ino;
            Created c = create_member(r, m, e, &src.st);
            std::swap(r.links, tables[i]);
            if (c.what == C_FAILED) continue;
            if (c.what == C_FILL) {
                if (src.fd >= 0) copy_file(r, src.fd, c.fd, src.m.name, m.name);
                if (close(c.fd) != 0) r.msg.error(m.name, sys_text(errno));
            }
            int64_t t = r.s.m ? r.start : src.m.mtime;
            // Creating entries inside a directory changes its modification time, so directory
            // times wait until the names are done.
            if (dir) r.dir_times.emplace_back(m.name, t);
            else set_times(m.name, t);
            if (r.s.v) r.msg.print(m.name + "\n");
        }
        if (src.fd >= 0) close(src.fd);
    }
    for (size_t i = r.dir_times.size(); i-- > 0;)
        set_times(r.dir_times[i].first, r.dir_times[i].second);
    if (r.s.u)
        for (LinkTable& t : tables)
            for (const LinkEntry* e : t.unseen()) r.msg.error(e->names[0], "Unseen link(s)");
}

}  // namespace ostrel
