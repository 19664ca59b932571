/*
 * Works out the socket path for a display from a per-user directory and the display number, and
 * checks that the directory is fit to hold it. The functions do not call each other; the caller
 * joins the steps.
 */
#include "rendezvous.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

std::string xtrap_dir() {
    const char* rt = getenv("XDG_RUNTIME_DIR");
    if (rt && *rt == '/') return std::string(rt) + "/trapd";
    return "/tmp/.trapd-" + std::to_string(getuid());
}

int xtrap_display_number(const char* name) {
    if (!name) return -1;
    const char* colon = strrchr(name, ':');
    if (!colon || colon[1] < '0' || colon[1] > '9') return -1;
    long n = 0;
    for (const char* p = colon + 1; *p >= '0' && *p <= '9'; p++) {
        n = n * 10 + (*p - '0');
        // Checked at each digit, so a long run of digits stops before n can overflow.
        if (n > 65535) return -1;
    }
    return static_cast<int>(n);
}

bool xtrap_dir_ok(const std::string& dir, bool create, std::string* why) {
    struct stat st;
    // lstat does not follow a link, so a link fails the S_ISDIR test below.
    if (lstat(dir.c_str(), &st) != 0) {
        if (errno != ENOENT || !create) {
            *why = dir + ": " + strerror(errno);
            return false;
        }
        // EEXIST means another process made it first; the second lstat fetches what is there for
        // the same checks.
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
            *why = dir + ": " + strerror(errno);
            return false;
        }
        if (lstat(dir.c_str(), &st) != 0) {
            *why = dir + ": " + strerror(errno);
            return false;
        }
    }
    if (!S_ISDIR(st.st_mode)) {
        *why = dir + ": not a directory";
        return false;
    }
    if (st.st_uid != getuid()) {
        *why = dir + ": owned by another user";
        return false;
    }
    // Any group or other bit fails: 0700 passes, 0750 does not.
    if (st.st_mode & 077) {
        *why = dir + ": open to other users";
        return false;
    }
    return true;
}

std::string xtrap_socket_path(const std::string& dir, int display_number) {
    return dir + "/" + std::to_string(display_number);
}
