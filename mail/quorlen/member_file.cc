/*
 * Carries member lists between the disk and the text functions of members.h, which work out what a
 * longer or shorter list looks like. Both kinds of change go through lock_member and read the text
 * only afterwards, so neither edits a list that another holder of the lock has since changed. An
 * addition writes to the locked file itself, while a removal puts a different file at the path,
 * which is why holding a lock is not enough until the file is known to be the current one.
 */
#include "member_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "members.h"
#include "skerry/lock.h"

namespace {
// Another quorlen may hold the lock for the few moments of a change.
constexpr int kLockTries = 50;

// A read error leaves n at -1 and gives false, with *text holding whatever arrived before it.
bool read_fd(int fd, std::string *text) {
    text->clear();
    char buf[8192];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        text->append(buf, static_cast<size_t>(n));
    return n == 0;
}

// One write may take only part of the bytes, so done marks where the next starts; a result of 0
// counts as failure, since retrying it could loop for ever.
bool write_all(int fd, const std::string &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The file opened and locked for writing, and still the one at path (a
// change renames a new file into place, so a lock on the old one is stale).
int lock_member(const std::string &path, int flags) {
    // Only a busy file is slept on: 50 tries of 0.1 s give up after about 5 seconds. A stale file
    // costs a try too, but is reopened at once.
    for (int tries = 0; tries < kLockTries; tries++) {
        int fd = lk_open(path.c_str(), flags, nullptr, nullptr, 0);
        if (fd < 0) {
            if (errno != ETXTBSY)
                return -1;
            usleep(100000);
            continue;
        }
        struct stat held, now;
        // Inode numbers repeat across devices, so both numbers must match.
        if (fstat(fd, &held) == 0 && stat(path.c_str(), &now) == 0 && held.st_ino == now.st_ino &&
            held.st_dev == now.st_dev)
            return fd;
        close(fd);
    }
    errno = ETXTBSY;
    return -1;
}

// "/lists/staff" gives "/lists", "/staff" gives "/" and a bare "staff" gives ".".
std::string directory_of(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
} // namespace

bool member_read(const std::string &path, std::string *text) {
    int fd = open(path.c_str(), O_RDONLY);
    bool ok = fd >= 0 && read_fd(fd, text);
    if (fd >= 0)
        close(fd);
    if (!ok)
        std::printf("Can't open file '%s'\n", path.c_str());
    return ok;
}

bool member_print(const std::string &path) {
    std::string text;
    if (!member_read(path, &text))
        return false;
    std::fwrite(text.data(), 1, text.size(), stdout);
    return true;
}

bool member_add(const std::string &path, const std::string &address) {
    // O_RDWR because the old text must be read to see whether its last line is ended; O_APPEND
    // puts the new bytes at the end. A name already present is not looked for here.
    int fd = lock_member(path, O_RDWR | O_APPEND);
    if (fd < 0) {
        std::printf("Can't open file '%s'\n", path.c_str());
        return false;
    }
    std::printf("adding user '%s'\n", address.c_str());
    std::string text;
    bool ok = read_fd(fd, &text) && write_all(fd, member_append(text, address));
    // close comes first in the test so that it runs even when the write failed.
    if (close(fd) != 0 || !ok) {
        std::printf("Can't write file '%s'\n", path.c_str());
        return false;
    }
    return true;
}

bool member_remove(const std::string &path, const std::string &address, int mode) {
    int fd = lock_member(path, O_RDWR);
    std::string text;
    if (fd < 0 || !read_fd(fd, &text)) {
        if (fd >= 0)
            close(fd);
        std::printf("Can't open file '%s'\n", path.c_str());
        return false;
    }
    // rename cannot cross file systems, so the copy is made in the member file's own directory.
    std::string temp = directory_of(path) + "/al.XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int out = mkstemp(name.data());
    // mkstemp has replaced the X's in the buffer; the real name is needed for the rename and the
    // unlink.
    temp = name.data();
    if (out < 0) {
        std::printf("Can't create temp file '%s'\n", temp.c_str());
        close(fd);
        return false;
    }
    std::vector<std::string> removed;
    std::string kept = member_without(text, address, &removed);
    for (const std::string &line : removed)
        std::printf("removing user '%s'\n", line.c_str());
    struct stat st;
    // Ownership goes before the mode, as a change of owner can clear mode bits. A refused fchown
    // does not stop the removal.
    if (fstat(fd, &st) == 0)
        (void)!fchown(out, st.st_uid, st.st_gid);
    // mkstemp makes the file 0600, so the list's mode must be set explicitly. The fsync puts the
    // data on disk before the rename can make it the list.
    bool ok = fchmod(out, static_cast<mode_t>(mode)) == 0 && write_all(out, kept) &&
              fsync(out) == 0;
    ok = close(out) == 0 && ok;
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    // The lock is held until after the rename: whoever gets it next finds another inode at the
    // path and opens again.
    close(fd);
    if (!ok) {
        std::printf("Can't write temp file '%s'\n", temp.c_str());
        unlink(temp.c_str());
    }
    return ok;
}
