/*
 * Keeps a record lock in a forked child and steers it through two pipes. The child reports one
 * byte on the ready pipe once it has tried the lock, then blocks on the release pipe until the
 * parent's end closes. Starting waits for that byte, so on success the lock is already in place
 * when the call returns.
 */
#include "lock_holder.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace {
[[noreturn]] void hold(const char *path, bool write, int ready_fd, int release_fd) {
    int fd = open(path, (write ? O_RDWR : O_RDONLY) | O_CREAT, 0600);
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = write ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    // F_SETLK fails at once instead of waiting if another process has a conflicting lock. The
    // zeroed start and length cover the whole file.
    char ok = (fd >= 0 && fcntl(fd, F_SETLK, &fl) == 0) ? 'L' : 'E';
    if (::write(ready_fd, &ok, 1) != 1)
        _exit(2);
    char c;
    // The parent closing its end (or dying) ends the hold.
    while (read(release_fd, &c, 1) > 0) {
    }
    _exit(ok == 'L' ? 0 : 1);
}
} // namespace

bool lock_hold_start(const char *path, bool write, LockHolder *holder) {
    int ready[2], release[2];
    if (pipe(ready) != 0)
        return false;
    if (pipe(release) != 0) {
        close(ready[0]);
        close(ready[1]);
        return false;
    }
    // Programs the test starts later must not keep the hold alive.
    fcntl(release[1], F_SETFD, FD_CLOEXEC);
    pid_t pid = fork();
    if (pid == 0) {
        // Nor may this holder keep another holder's release pipe open.
        for (int fd = 3; fd < 1024; fd++)
            if (fd != ready[1] && fd != release[0])
                close(fd);
        hold(path, write, ready[1], release[0]);
    }
    // With the parent's copy closed, a child that dies before reporting makes the read below
    // return 0 instead of blocking.
    close(ready[1]);
    close(release[0]);
    char c = 0;
    bool got = pid > 0 && read(ready[0], &c, 1) == 1 && c == 'L';
    close(ready[0]);
    holder->pid = pid;
    holder->release_fd = release[1];
    if (!got)
        lock_hold_stop(holder);
    return got;
}

// The pipe must be closed before the wait, since the child exits only on end of file there. Both
// fields are reset to -1, so a second call does nothing.
void lock_hold_stop(LockHolder *holder) {
    if (holder->release_fd >= 0)
        close(holder->release_fd);
    holder->release_fd = -1;
    if (holder->pid > 0)
        waitpid(holder->pid, nullptr, 0);
    holder->pid = -1;
}
