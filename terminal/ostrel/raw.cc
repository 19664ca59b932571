// -I and -O: the archive's bytes as they are, to the standard output or
// from the standard input.
#include <unistd.h>

#include <cerrno>

#include "members.h"

namespace ostrel {

void copy_in_raw(Run& r) {
    while (!r.buf.drained()) {
        const uint8_t* p;
        size_t n;
        r.buf.run(p, n, UINT64_MAX);
        while (n) {
            ssize_t w = write(1, p, n);
            if (w < 0 && errno == EINTR) {
                r.poll();
                continue;
            }
            if (w <= 0) r.msg.fatal("<stdout>", sys_text(w < 0 ? errno : EIO));
            p += w, n -= static_cast<size_t>(w);
        }
    }
}

void copy_out_raw(Run& r) {
    for (;;) {
        size_t room;
        uint8_t* p = r.buf.space(room);
        ssize_t n = read(0, p, room);
        if (n < 0 && errno == EINTR) {
            r.poll();
            continue;
        }
        if (n < 0) r.msg.fatal("<stdin>", sys_text(errno));
        if (n == 0) break;
        r.buf.advance(static_cast<size_t>(n));
    }
    r.buf.flush(true);
}

}  // namespace ostrel
