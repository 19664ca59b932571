/*
 * Opens files under an advisory fcntl lock, as descriptors or as stdio streams. Both ways go
 * through open_locked, and closing the file releases the lock. The directory, name and time
 * arguments are just logged. These locks belong to the process, so closing any other descriptor of
 * the same file drops them too.
 */
#include "skerry/lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "skerry/log.h"
#include "skerry/settings.h"

namespace {
// Passing a null pointer to "%s" is undefined, so a word is logged instead.
const char *nil(const char *s) {
    return s ? s : "NIL";
}

// Opens and locks; -1 with errno ETXTBSY when the lock is held elsewhere,
// else with the error of the failed call. A truncating open truncates only
// once the lock is ours, so a file that another process holds keeps its data.
int open_locked(const char *file, int flags) {
    int fd = open(file, flags & ~O_TRUNC, mmbxprot);
    bool busy = false;
    if (fd >= 0) {
        struct flock fl;
        std::memset(&fl, 0, sizeof fl);
        // fcntl grants a read lock only on a readable descriptor and a write lock only on a
        // writable one, so the type follows the access mode. Start and length stay 0, which covers
        // the whole file however it grows.
        fl.l_type = (flags & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
        fl.l_whence = SEEK_SET;
        // F_SETLK does not wait: a conflict fails at once, with EAGAIN or EACCES depending on the
        // system.
        if (fcntl(fd, F_SETLK, &fl) == 0 && (!(flags & O_TRUNC) || ftruncate(fd, 0) == 0))
            return fd;
        busy = errno == EAGAIN || errno == EACCES;
    }
    // Saved because logging and close may change errno.
    int err = errno;
    lg_err(logptr, LLOG_FAT, "open of %s notok (err %d)", file, err);
    if (fd >= 0)
        close(fd);
    errno = busy ? ETXTBSY : err;
    return -1;
}
} // namespace

int lk_open(const char *file, int flags, const char *directory, const char *name, int time) {
    lg_log(logptr, LLOG_BTR, "lk_open (%s,%d,%s,%s,%d)", file, flags, nil(directory), nil(name),
           time);
    return open_locked(file, flags);
}

int lk_close(int fd, const char *file, const char *directory, const char *name) {
    lg_log(logptr, LLOG_BTR, "lk_close (%d,%s,%s,%s)", fd, nil(file), nil(directory), nil(name));
    if (fd < 0)
        return 0;
    return close(fd);
}

FILE *lk_fopen(const char *file, const char *mode, const char *directory, const char *name,
               int time) {
    lg_log(logptr, LLOG_BTR, "lk_fopen (%s,%s,%s,%s,%d)", file, mode, nil(directory), nil(name),
           time);
    // Accepted modes are r, w or a, alone or with "+"; something like "rb" leaves flags at -1 and
    // is refused.
    bool plus = mode[0] && std::strcmp(mode + 1, "+") == 0;
    bool alone = mode[0] && mode[1] == 0;
    int flags = -1;
    if (alone || plus) {
        switch (mode[0]) {
        case 'r':
            // Reading creates a missing file, so the caller gets an empty stream instead of an
            // error.
            flags = (plus ? O_RDWR : O_RDONLY) | O_CREAT;
            break;
        case 'w':
            flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
            break;
        case 'a':
            flags = (plus ? O_RDWR : O_WRONLY) | O_APPEND | O_CREAT;
            break;
        }
    }
    if (flags < 0) {
        lg_err(logptr, LLOG_FAT, "lk_fopen(): bad mode '%s'\n", mode);
        errno = EINVAL;
        return nullptr;
    }
    int fd = open_locked(file, flags);
    if (fd < 0)
        return nullptr;
    // fdopen does not truncate, even with "w". On success the stream owns the descriptor.
    FILE *fp = fdopen(fd, mode);
    if (!fp) {
        int e = errno;
        close(fd);
        errno = e;
    }
    return fp;
}

int lk_fclose(FILE *fp, const char *file, const char *directory, const char *name) {
    lg_log(logptr, LLOG_BTR, "lk_fclose (%s,%s,%s)", nil(file), nil(directory), nil(name));
    if (!fp)
        return 0;
    return std::fclose(fp);
}
