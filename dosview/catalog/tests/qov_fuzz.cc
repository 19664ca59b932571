// Feeds arbitrary bytes to the catalog reader as a catalog file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "qov.h"

// Writes the input to a memory file, opens it as a catalog and runs pushes, lookups, formatting
// and keeping over it. Results are ignored, since only crashes and sanitizer reports count. The
// reset at the end keeps one input from affecting the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int fd = memfd_create("catalog", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (size && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    // The path has no percent sign, so expansion leaves it as it is.
    if (qov_open("rondelmsg", "En", path) >= 0) {
        qov_push_domain("DRAVIK.TOVRISK.UNIX");
        qov_push_domain("DRAVIK.TOVRISK.UNIX.PELLAR");
        // The repeated name takes the path that borrows a directory.
        qov_push_domain("DRAVIK.TOVRISK.UNIX.PELLAR");
        for (const char* key : {"CODESET_NS", "NO_GRAPHICS", "EINVAL", "X"}) {
            const char* text = qov_get_message(key, "%1: ERROR\n");
            QovArg args[] = {qov_str("valo"), qov_str("pc850"), qov_int(-2), qov_double(1.5)};
            qov_format(nullptr, 0, text, "%s%s%d%g", args, 4);
            char small[16];
            qov_format(small, sizeof small, text, "%s%s%d%g", args, 4);
        }
        qov_keep_domain("DRAVIK.TOVRISK.UNIX");
        qov_pop_domain();
        qov_get_message("DRAVIK.TOVRISK.UNIX.TOPMSG", "d");
    }
    qov_reset();
    close(fd);
    return 0;
}
