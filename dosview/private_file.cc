/*
 * Checks the path by name first, then opens it and checks the open descriptor as well, because the
 * name can come to mean another file between the two steps.
 */
#include "private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FILE* open_private_file(const char* path, bool fresh) {
    struct stat st;
    bool exists = lstat(path, &st) == 0;
    if (exists && (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode))) return nullptr;
    int flags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    if (fresh) {
        if (exists) {
            if (!(st.st_mode & S_IWOTH) && st.st_uid != geteuid()) return nullptr;
            if (unlink(path) != 0) return nullptr;
        }
        // If the name reappears after the unlink, O_EXCL makes the open fail instead of appending
        // to that file.
        flags |= O_EXCL;
    }
    int fd = open(path, flags, 0600);
    if (fd < 0) return nullptr;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return nullptr;
    }
    if (fresh) fchmod(fd, 0600);  // whatever the umask left
    // Writes may block again: O_NONBLOCK was only for a FIFO planted at the path.
    fcntl(fd, F_SETFL, O_APPEND);
    FILE* fp = fdopen(fd, "a");
    if (!fp) close(fd);
    return fp;
}
