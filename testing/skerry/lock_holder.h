// Holds an fcntl record lock on a file from another process, so lock tests
// see a lock held elsewhere (flock(1) takes a different kind of lock).
#pragma once

#include <sys/types.h>

struct LockHolder {
    pid_t pid = -1;
    int release_fd = -1; // closing it lets the holder go
};

// Forks a child that opens path (creating it), takes a whole-file write or
// read lock and keeps it until lock_hold_stop. False when the child could
// not take the lock.
bool lock_hold_start(const char *path, bool write, LockHolder *holder);
void lock_hold_stop(LockHolder *holder);
