// -o: an archive of the files named on the standard input.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "child.h"

#include "members.h"

namespace ostrel {

// One name line, newline removed. False at the end of the input. A line
// longer than a name can be is read to its end and refused.
bool read_name(Run& r, std::string& name, bool& too_long) {
    name.clear();
    too_long = false;
    int c;
    for (;;) {
        c = std::getc(r.names);
        if (c == EOF) {
            // SIGINT interrupts the read. poll leaves the run if it was asked to stop; otherwise
            // reading resumes with the part of the line already kept.
            if (std::ferror(r.names) && errno == EINTR) {
                std::clearerr(r.names);
                r.poll();
                continue;
            }
            // A last line without a newline still counts as a name.
            return !name.empty() || too_long;
        }
        if (c == '\n') return true;
        // Reading goes on to the newline even when the name is full, or the rest would be taken
        // for another name.
        if (name.size() < kMaxName) name.push_back(static_cast<char>(c));
        else too_long = true;
    }
}

namespace {

// -g: the name must be absolute; change into its directory, give the last
// component. Empty when the file is to be skipped.
std::string enter_dir(Run& r, const std::string& name) {
    if (name.empty() || name[0] != '/') {
        r.msg.error(name, "Relative pathname");
        return {};
    }
    size_t slash = name.rfind('/');
    // "/etc/passwd" splits into "/etc" and "passwd"; for a file directly under the root the
    // directory is "/" itself.
    std::string dir = slash == 0 ? "/" : name.substr(0, slash);
    // Names from the same directory in a row need just one chdir. A failure clears r.cwd, so the
    // next name tries again.
    if (dir != r.cwd) {
        if (chdir(dir.c_str()) != 0) {
            r.msg.error(dir, sys_text(errno));
            r.cwd.clear();
            return {};
        }
        r.cwd = dir;
    }
    std::string last = name.substr(slash + 1);
    return last.empty() ? "." : last;
}

// Per-archive inode numbers: distinct files never share one, whatever their
// real numbers' low bits; the links of one file always do.
void renumber(Run& r, const struct stat& st, Member& m) {
    uint32_t n;
    if (st.st_nlink > 1 && !S_ISDIR(st.st_mode)) {
        // A new slot starts at 0, which means not numbered yet; next_number starts at 1 for that
        // reason.
        uint32_t& slot = r.numbers[st.st_dev][st.st_ino];
        if (!slot) slot = r.next_number++;
        n = slot;
    } else {
        n = r.next_number++;
    }
    // The number is split over two header fields: 65537 becomes ino 1 and dev 1, which together
    // stay distinct from ino 1, dev 0.
    m.ino = n & 0xffff;
    m.dev = n >> 16;
}

// The file's data, exactly m.size bytes, read straight into the buffer.
void copy_data(Run& r, int fd, const Member& m) {
    // The header has already promised m.size bytes, so that many must follow. A file that grew is
    // cut there, and one that shrank or fails is filled up with zeros.
    uint64_t left = m.size;
    bool reported = false;
    while (left) {
        r.poll();
        size_t room;
        uint8_t* p = r.buf.space(room);
        size_t want = static_cast<size_t>(std::min<uint64_t>(room, left));
        ssize_t n = fd < 0 ? 0 : read(fd, p, want);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (!reported) r.msg.error(m.name, n < 0 ? sys_text(errno) : "Early EOF");
            reported = true;
            std::memset(p, 0, want);
            n = static_cast<ssize_t>(want);
            // Later rounds then skip the read and go on filling with zeros. This is a local copy;
            // the caller still closes the real descriptor.
            fd = -1;
        }
        r.buf.advance(static_cast<size_t>(n));
        left -= static_cast<uint64_t>(n);
    }
}

}  // namespace

// Fills src from the file's status. `name` stays the full normalised name for the archive and
// messages, while `path` is what gets opened, just the last component under -g.
bool open_source(Run& r, const std::string& line, Source& src) {
    std::string name = line;
    if (!normalize_name(name)) {
        r.msg.error(name, "Too many elements");
        return false;
    }
    std::string path = name;
    if (r.s.g && (path = enter_dir(r, name)).empty()) return false;
    struct stat& st = src.st;
    if ((r.s.h ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) {
        r.msg.error(name, sys_text(errno));
        return false;
    }
    Member& m = src.m;
    m = Member();
    m.name = name;
    m.mode = st.st_mode & 0xffff;
    m.uid = st.st_uid;
    m.gid = st.st_gid;
    // Directory counts include "." and subdirectories, not other names for the same member, so 1
    // is stored.
    m.nlink = S_ISDIR(st.st_mode) ? 1 : static_cast<uint32_t>(st.st_nlink);
    m.mtime = r.s.m ? r.start : st.st_mtime;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        bool fits;
        m.rdev = rdev_to_field(st.st_rdev, fits);
        if (!fits) {
            r.msg.error(name, "Special device number too large for this format");
            return false;
        }
    }
    if (S_ISREG(st.st_mode)) m.size = static_cast<uint64_t>(st.st_size);
    if (S_ISLNK(st.st_mode)) {
        // One byte more than allowed: readlink cuts long targets silently, so a result of 1024
        // shows that the target exceeds 1023.
        char t[kMaxName + 1];
        ssize_t n = readlink(path.c_str(), t, sizeof t);
        if (n < 0 || static_cast<size_t>(n) > kMaxName) {
            r.msg.error(name, n < 0 ? sys_text(errno) : "Symbolic link target too long");
            return false;
        }
        m.target.assign(t, static_cast<size_t>(n));
        m.size = m.target.size();
    }
    src.fd = -1;
    src.path = path;
    if (S_ISREG(st.st_mode) && m.size > 0) {
        // Without -h, O_NOFOLLOW makes the open fail if the path has become a symbolic link since
        // lstat described it.
        src.fd = open(path.c_str(), O_RDONLY | O_NOCTTY | (r.s.h ? 0 : O_NOFOLLOW));
        if (src.fd < 0) {
            r.msg.error(name, sys_text(errno));
            return false;
        }
    }
    return true;
}

namespace {

bool compressible(const std::string& name) {
    static const char* const kKept[] = {".Z",   ".arc", ".ARC", ".gif", ".GIF",
                                        ".zip", ".ZIP", ".zoo", ".ZOO"};
    // The longest suffix has four characters, so the subtraction below cannot go under zero.
    if (name.size() < 5) return false;
    for (const char* k : kKept) {
        size_t n = std::strlen(k);
        if (name.compare(name.size() - n, n, k) == 0) return false;
    }
    return true;
}

// -Z: the file through compress into a temporary file that replaces it as
// the member's data when it is smaller.
void try_compress(Run& r, Source& src) {
    // If any step fails or nothing is gained, src is left as it was and the file is stored
    // uncompressed.
    const char* dir = std::getenv("TMPDIR");
    std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/ostreltXXXXXX";
    int tfd = mkstemp(&tmpl[0]);
    if (tfd < 0) {
        r.msg.error("open compress for output failed", sys_text(errno));
        return;
    }
    unlink(tmpl.c_str());  // the descriptor is all that is needed
    pid_t pid = r.kids->start("out(), compressing", true, r.s.F);
    if (pid == 0) {
        int in = open(src.path.c_str(), O_RDONLY | O_NOCTTY);
        // The child leaves with _exit so that it does not flush stdio buffers copied from the
        // parent.
        if (in < 0 || dup2(in, 0) < 0 || dup2(tfd, 1) < 0) _exit(1);
        execlp("compress", "compress", "-c", static_cast<char*>(nullptr));
        _exit(1);
    }
    struct stat st;
    // The wait comes before fstat because the size is final only once the child has ended. The
    // child shared this file offset, so it must be set back to 0 before the data is read.
    if (pid < 0 || r.kids->wait(pid, "out(), wait for child", true) != 0 || fstat(tfd, &st) != 0 ||
        static_cast<uint64_t>(st.st_size) >= src.m.size || lseek(tfd, 0, SEEK_SET) != 0) {
        close(tfd);
        return;
    }
    close(src.fd);
    src.fd = tfd;
    src.m.name += ".Z";
    src.m.size = static_cast<uint64_t>(st.st_size);
    src.m.rdev = kCompressedMark;
}

// Takes one file from name to archived member. The header goes out before the data, so
// compression, numbering and link handling must settle the name and size first.
void write_one(Run& r, const std::string& line) {
    Source src;
    if (!open_source(r, line, src)) return;
    if (r.s.Z && !r.s.l && src.fd >= 0 && src.m.nlink == 1 && compressible(src.m.name))
        try_compress(r, src);
    Member& m = src.m;
    const struct stat& st = src.st;
    renumber(r, st, m);
    std::string wname = strip_root(m.name, r.s.A);
    const char* bad = nullptr;
    // A trial encoding before the link table is touched: a member that is refused must not be
    // remembered as the first name of its links.
    if (encode_ascii(m, wname, &bad).empty()) {
        r.msg.error(m.name, std::string(bad) + " too large for this format");
        if (src.fd >= 0) close(src.fd);
        return;
    }
    if (!r.s.l && m.nlink > 1 && !S_ISDIR(st.st_mode)) {
        // The table is keyed by the real device and inode numbers, not the ones renumber put into
        // m.
        if (r.links.find(st.st_dev, st.st_ino)) {
            m.size = 0;
            if (src.fd >= 0) close(src.fd);
            src.fd = -1;
        } else if (!r.links.remember(st.st_dev, st.st_ino, m.nlink, m.size, m.name) &&
                   !r.msg.out_of_memory_told) {
            // Told once per run. The file is still written with its data, but its later links will
            // not be recognised.
            r.msg.error("memget()", "Out of memory");
            r.msg.out_of_memory_told = true;
        }
    }
    // Encoded again because m.size may have changed since the trial.
    std::string hdr = encode_ascii(m, wname, &bad);
    r.buf.put(hdr.data(), hdr.size());
    if (S_ISLNK(st.st_mode)) r.buf.put(m.target.data(), m.target.size());
    else if (src.fd >= 0) copy_data(r, src.fd, m);
    if (src.fd >= 0) close(src.fd);
    if (r.s.v) r.msg.print(m.name + "\n");
}

}  // namespace

void write_archive(Run& r) {
    std::string name;
    bool too_long;
    while (read_name(r, name, too_long)) {
        r.poll();
        if (too_long) {
            r.msg.error(name.substr(0, 64) + "...", "Name too long");
            continue;
        }
        if (!name.empty()) write_one(r, name);
    }
    Member t;
    t.nlink = 1;
    // The padding is stored as the trailer's data size. It must be worked out before the trailer
    // header is put, while count() still stands at the end of the members.
    t.size = trailer_pad(r.buf.count(), r.s.unit);
    const char* bad;
    std::string hdr = encode_ascii(t, kTrailerName, &bad);
    r.buf.put(hdr.data(), hdr.size());
    r.buf.put_zeros(t.size);
    r.buf.flush(true);
}

}  // namespace ostrel
