// -i: members become files, with every kind of file, hard and symbolic
// links, owners, modes, times and holes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "members.h"
#include "child.h"
#include "reader.h"

namespace ostrel {

namespace {

// "a/b/c" gives "a/b", "/x" gives "/", and a plain "x" gives "", which make_dirs treats as the
// current directory.
std::string parent_of(const std::string& name) {
    size_t s = name.rfind('/');
    if (s == std::string::npos) return "";
    return s == 0 ? "/" : name.substr(0, s);
}

// Makes the missing directories on the way to `name`, each with the bits
// (and, with -x, the owners) of the nearest directory that exists.
bool make_dirs(Run& r, const std::string& name) {
    if (r.s.d) return false;
    std::vector<std::string> missing;
    std::string dir = parent_of(name);
    struct stat st;
    for (;;) {
        // Climbs until a directory exists, leaving its status in st as the model for the new ones.
        // For "a/b/c/f" with only "a" present, missing becomes "a/b/c", "a/b".
        if (stat(dir.empty() ? "." : dir.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return false;
            break;
        }
        // Only a missing directory is worth climbing past, and "" and "/" have no parent to try.
        if (errno != ENOENT || dir.empty() || dir == "/") return false;
        missing.push_back(dir);
        dir = parent_of(dir);
    }
    // Runs backwards so that parents are made before their children.
    for (size_t i = missing.size(); i-- > 0;) {
        const char* d = missing[i].c_str();
        // EEXIST is no failure: for "a//f" the list holds both "a/" and "a", and making "a"
        // creates the other too.
        if (mkdir(d, st.st_mode & 07777) != 0 && errno != EEXIST) return false;
        if (r.s.x && lchown(d, st.st_uid, st.st_gid) != 0) r.msg.error(d, sys_text(errno));
    }
    return true;
}

// Runs `op` and, when it fails for a missing directory, makes the
// directories and runs it again. The failure's errno stays readable.
template <class Op> int with_dirs(Run& r, const std::string& name, Op op) {
    // op may run twice, and must return a negative value with errno set when it fails.
    int rc = op();
    if (rc < 0 && errno == ENOENT) {
        int saved = errno;
        if (!make_dirs(r, name)) {
            errno = saved;
            return rc;
        }
        rc = op();
    }
    return rc;
}

bool remove_existing(Run& r, const std::string& name, const struct stat& st) {
    // rmdir takes only an empty directory, so one with contents stays and the member fails.
    int rc = S_ISDIR(st.st_mode) ? rmdir(name.c_str()) : unlink(name.c_str());
    if (rc != 0) r.msg.error(name, sys_text(errno));
    return rc == 0;
}

// Step 3 of creation: a hard link to an earlier name of the same file.
// C_FAILED with link_broken unset ends the member; with it set, the member
// goes on as a file of its own.
Created make_link(Run& r, const std::string& name, LinkEntry& e, bool exists) {
    Created c;
    struct stat here, first;
    // The name is already a link to the first one. Without this test, a name repeated in the
    // archive would be unlinked and then have nothing to link from.
    if (exists && lstat(name.c_str(), &here) == 0 && lstat(e.names[0].c_str(), &first) == 0 &&
        here.st_dev == first.st_dev && here.st_ino == first.st_ino) {
        c.what = C_DONE;
        return c;
    }
    if (exists && unlink(name.c_str()) != 0) {
        r.msg.error(name, sys_text(errno));
        return c;
    }
    for (const std::string& from : e.names) {
        if (with_dirs(r, name, [&] { return link(from.c_str(), name.c_str()); }) == 0) {
            c.what = C_DONE;
            return c;
        }
        // EXDEV means that this earlier name lies on another file system, so the next one is
        // tried. Any other error ends the member at once.
        if (errno != EXDEV) {
            r.msg.error(name, sys_text(errno));
            return c;
        }
    }
    r.msg.error(name, "Link broken");
    // Later links on this file system then have a candidate name here.
    e.names.push_back(name);
    c.link_broken = true;
    return c;
}

// st describes a file that was kept, and is null for a new one. A kept file with the right ids is
// left alone, which also spares its set-id bits. Unless r.uid is 0, the owner is the running user
// and only the group comes from the archive.
void set_owner(Run& r, const Member& m, const std::string& name, const struct stat* st) {
    if (!r.s.x) return;
    uid_t uid = r.uid == 0 ? m.uid : getuid();
    if (st && st->st_uid == uid && st->st_gid == m.gid) return;
    if (lchown(name.c_str(), uid, m.gid) != 0) r.msg.error(name, sys_text(errno));
}

void fix_bits(Run& r, const std::string& name, const struct stat& st, mode_t bits) {
    if ((st.st_mode & 07777) != bits && chmod(name.c_str(), bits) != 0)
        r.msg.error(name, sys_text(errno));
}

}  // namespace

// -Z: a new file fed through a pipe to uncompress. False (nothing made)
// when the pipe or the child cannot be had.
bool start_uncompress(Run& r, Created& c) {
    int p[2];
    // Close-on-exec keeps the pipe ends out of other programs started meanwhile; a stray write end
    // would stop uncompress from ever seeing the end of its input. The copies dup2 makes on 0 and
    // 1 do not carry the flag.
    if (pipe2(p, O_CLOEXEC) != 0) return false;
    pid_t pid = r.kids->start("openotty(in), compressing", true, r.s.F);
    if (pid == 0) {
        dup2(p[0], 0);
        dup2(c.fd, 1);
        close(p[0]), close(p[1]), close(c.fd);
        execlp("uncompress", "uncompress", "-c", static_cast<char*>(nullptr));
        std::fprintf(stderr, "Could not uncompress, errno %d\n", errno);
        // _exit skips the exit handlers and stdio flushing inherited from the parent.
        _exit(1);
    }
    close(p[0]);
    if (pid < 0) {
        close(p[1]);
        return false;
    }
    // From here on the parent writes to the pipe and the child alone holds the output file. The
    // caller must close c.fd before it waits for c.unz.
    close(c.fd);
    c.fd = p[1];
    c.unz = pid;
    return true;
}

// Makes the file system entry for one member. Conflicts with an existing entry are settled first,
// then the entry is made by kind, then owner and mode follow. A regular file comes back as C_FILL
// with c.fd open, and the caller fills and closes it.
Created create_member(Run& r, const Member& m, LinkEntry* e, const struct stat* src) {
    // "doc.Z" is to become "doc". The length test keeps a bare ".Z" from turning into an empty
    // name.
    bool unz = r.s.Z && !e && r.kids && S_ISREG(m.mode) && m.rdev == kCompressedMark &&
               m.name.size() > 2 && m.name.compare(m.name.size() - 2, 2, ".Z") == 0;
    Created c;
    c.made = unz ? m.name.substr(0, m.name.size() - 2) : m.name;
    const std::string& name = c.made;
    const char* n = name.c_str();
    struct stat st;
    bool exists = lstat(n, &st) == 0;
    unsigned kind = m.mode & S_IFMT;
    // The existing entry is the very file that src describes, and replacing it would destroy the
    // data to be copied.
    if (exists && src && st.st_dev == src->st_dev && st.st_ino == src->st_ino) {
        r.msg.error(name, "Same file");
        return c;
    }
    if (exists && (st.st_mode & S_IFMT) != kind) {
        if (!remove_existing(r, name, st)) return c;
        exists = false;
    }
    if (e) {
        c = make_link(r, name, *e, exists);
        if (!c.link_broken) return c;
        exists = lstat(n, &st) == 0;
    }
    // Without -x the set-id and sticky bits are dropped: 04755 becomes 0755.
    mode_t bits = m.mode & (r.s.x ? 07777 : 0777);
    int rc = 0;
    switch (kind) {
    case S_IFIFO:
    case S_IFCHR:
    case S_IFBLK: {
        dev_t dev = kind == S_IFIFO ? 0 : rdev_from_field(m.rdev);
        // The device number of a node cannot be changed in place, so a node with another number is
        // removed and made anew.
        if (exists && kind != S_IFIFO && st.st_rdev != dev) {
            if (!remove_existing(r, name, st)) return c;
            exists = false;
        }
        if (exists) {
            fix_bits(r, name, st, bits);
        } else {
            rc = with_dirs(r, name, [&] { return mknod(n, kind | bits, dev); });
        }
        break;
    }
    case S_IFDIR:
        if (exists) {
            fix_bits(r, name, st, bits);
        } else {
            // mkdir need not honour the set-id and sticky bits, so chmod adds them afterwards.
            rc = with_dirs(r, name, [&] { return mkdir(n, bits & 0777); });
            if (rc == 0 && (bits & 07000) && chmod(n, bits) != 0)
                r.msg.error(name, sys_text(errno));
        }
        break;
    case S_IFREG:
        // Equal times do not count as newer: with -n and a member time of 100, a file from 100 is
        // replaced and one from 101 stays.
        if (exists && r.s.n && st.st_mtime > m.mtime) {
            r.msg.error(name, "Newer file exists");
            return c;
        }
        // The old file is unlinked rather than truncated, so its other hard links keep their
        // contents.
        if (exists && !remove_existing(r, name, st)) return c;
        exists = false;
        // O_EXCL: a link planted at the name after the removal is not followed.
        c.fd = with_dirs(r, name, [&] {
            return open(n, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, bits);
        });
        rc = c.fd < 0 ? -1 : 0;
        if (rc == 0 && unz && !start_uncompress(r, c)) {
            // Without a child the member is stored still compressed, under its full name. Clearing
            // rdev removes the compressed mark, so the second call cannot come back here.
            close(c.fd);
            unlink(n);
            Member whole = m;
            whole.rdev = 0;
            return create_member(r, whole, e, src);
        }
        break;
    case S_IFLNK: {
        char t[kMaxName + 1];
        ssize_t len = exists ? readlink(n, t, sizeof t) : -1;
        // A link that already has the right target is kept. rc is still 0, so the steps after the
        // switch apply to it too.
        if (len >= 0 && m.target == std::string(t, static_cast<size_t>(len))) break;
        if (exists && !remove_existing(r, name, st)) return c;
        exists = false;
        rc = with_dirs(r, name, [&] { return symlink(m.target.c_str(), n); });
        break;
    }
    default:
        r.msg.error(name, "Unknown filetype");
        return c;
    }
    if (rc != 0) {
        r.msg.error(name, sys_text(errno));
        return c;
    }
    // extract_archive passes this set to unsafe_name for each later selected member. Kept links
    // are entered as well as new ones.
    if (kind == S_IFLNK) r.made_links.insert(name);
    set_owner(r, m, name, exists ? &st : nullptr);
    // chown clears the set-id bits: give them back.
    if (r.s.x && (bits & 06000) && kind != S_IFLNK) chmod(n, bits);
    // Files with several links are remembered by device and inode, so that extract_archive can
    // find this entry when another name turns up. Running out of memory is reported once per run.
    if (!c.link_broken && m.nlink > 1 && kind != S_IFDIR &&
        !r.links.remember(m.dev, m.ino, m.nlink, m.size, name) && !r.msg.out_of_memory_told) {
        r.msg.error("memget()", "Out of memory");
        r.msg.out_of_memory_told = true;
    }
    c.what = kind == S_IFREG ? C_FILL : C_DONE;
    return c;
}

namespace {

bool all_zero(const uint8_t* p, size_t n) {
    // If the first byte is zero and the block equals itself shifted by one, each byte equals its
    // neighbour and so all are zero. For 0 0 5 0, comparing 0 0 5 with 0 5 0 fails at the second
    // byte.
    return n == 0 || (p[0] == 0 && std::memcmp(p, p + 1, n - 1) == 0);
}

// The member's data into the file, runs of zero bytes left as holes
// unless -j or the file is a pipe.
void fill_file(Run& r, int fd, const Member& m, bool holes) {
    uint64_t left = m.size;
    bool lost = false, hole = false;
    int werr = 0;
    while (left) {
        r.poll();
        const uint8_t* p;
        size_t n;
        if (!r.buf.run(p, n, left)) lost = true;
        left -= n;
        // After a write error the rest of the data is still taken from the archive, or the next
        // header would be looked for in the middle of this member.
        if (werr) continue;
        if (holes && all_zero(p, n)) {
            if (lseek(fd, static_cast<off_t>(n), SEEK_CUR) < 0) werr = errno;
            hole = true;
            continue;
        }
        hole = false;
        while (n) {
            ssize_t w = write(fd, p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                werr = w < 0 ? errno : ENOSPC;
                break;
            }
            p += w, n -= static_cast<size_t>(w);
        }
    }
    // Seeking alone does not lengthen a file, so a trailing hole needs a real last byte. For 8192
    // zero bytes the offset steps back to 8191 and one zero byte, the terminator of "", makes the
    // size 8192.
    if (hole && !werr && (lseek(fd, -1, SEEK_CUR) < 0 || write(fd, "", 1) != 1)) werr = errno;
    if (werr) r.msg.error(m.name, sys_text(werr));
    if (lost) r.msg.error(m.name, "Corrupt archive data");
}

void copy_from(Run& r, int fd, const std::string& from, const std::string& to) {
    int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW);
    if (in < 0) {
        r.msg.error(from, sys_text(errno));
        return;
    }
    char buf[8192];
    ssize_t n;
    while ((n = read(in, buf, sizeof buf)) > 0)
        if (write(fd, buf, static_cast<size_t>(n)) != n) {
            r.msg.error(to, sys_text(errno));
            break;
        }
    if (n < 0) r.msg.error(from, sys_text(errno));
    close(in);
}

}  // namespace

void set_times(const std::string& name, int64_t t) {
    struct timespec ts[2] = {{static_cast<time_t>(t), 0}, {static_cast<time_t>(t), 0}};
    // The access and modification times both become t, and a symbolic link is stamped itself
    // instead of its target.
    utimensat(AT_FDCWD, name.c_str(), ts, AT_SYMLINK_NOFOLLOW);
}

// Reads header after header and makes the selected members. Whatever becomes of a member, exactly
// m.size bytes of data must be consumed before the next call of rd.next, by skip or by fill_file.
void extract_archive(Run& r) {
    HeaderReader rd(r.buf, r.msg, r.s.A, r.s.k);
    Member m;
    while (rd.next(m)) {
        r.poll();
        Created c;
        LinkEntry* e = nullptr;
        if (selected(r.s.patterns, m.name)) {
            // A refused name leaves c as C_FAILED, so the member's data is skipped like that of an
            // unselected one.
            if (const char* why = unsafe_name(m.name, r.made_links)) {
                r.msg.error(m.name, why);
            } else {
                // Directories normally have more than one link, through "." and their
                // subdirectories, so they are not looked up.
                if (m.nlink > 1 && !S_ISDIR(m.mode)) e = r.links.find(m.dev, m.ino);
                c = create_member(r, m, e, nullptr);
            }
        }
        if (c.what == C_FAILED) {
            if (!r.buf.skip(m.size)) r.msg.error(m.name, "Skipped file data is corrupt");
            continue;
        }
        if (c.what == C_DONE) {
            if (!r.buf.skip(m.size)) r.msg.error(m.name, "Redundant file data is corrupt");
        } else if (e && c.link_broken && m.size == 0 && e->size > 0) {
            copy_from(r, c.fd, e->names[0], m.name);
        } else {
            fill_file(r, c.fd, m, !r.s.j && !c.unz);
        }
        // Closing comes before the wait: uncompress reads to the end of the pipe, and both
        // processes would hang if it stayed open. Times are set after the wait, since the child's
        // writes would change them.
        if (c.fd >= 0 && close(c.fd) != 0) r.msg.error(m.name, sys_text(errno));
        if (c.unz) r.kids->wait(c.unz, "inentry xwait()");
        int64_t t = r.s.m ? r.start : m.mtime;
        // Directories get their times last, after their contents are made.
        if (S_ISDIR(m.mode)) r.dir_times.emplace_back(c.made, t);
        else set_times(c.made, t);
        if (r.s.v)
            r.msg.print(c.unz ? m.name + " uncompressed to: " + c.made + "\n" : m.name + "\n");
    }
    // Going backwards, a directory listed twice ends up with the time of its first entry.
    for (size_t i = r.dir_times.size(); i-- > 0;) set_times(r.dir_times[i].first, r.dir_times[i].second);
}

}  // namespace ostrel
