#include "kbring.h"

#include <errno.h>
#include <poll.h>

#include <cstring>

#include "rondel.h"
#include "trace.h"
#include "valo.h"

KbRing kbq;

namespace {
// How long a full ring waits for the stream before it gives a sequence up.
constexpr int kFullWaitMs = 2000;
constexpr int kFullWaitStepMs = 50;
// Set when the stream took nothing for kFullWaitMs; the next full ring then
// drops at once instead of stalling the window again. A write clears it.
bool stream_stuck = false;
}  // namespace

int ring_used(const KbRing& r) { return (r.wpos - r.rpos + kRingSize) % kRingSize; }
int ring_room(const KbRing& r) { return kRingSize - 1 - ring_used(r); }

void ring_put(KbRing& r, unsigned char b) {
    r.buf[r.wpos] = b;
    r.wpos = (r.wpos + 1) % kRingSize;
}

size_t ring_chunk(const KbRing& r, const unsigned char** p) {
    *p = r.buf + r.rpos;
    int end = r.wpos >= r.rpos ? r.wpos : kRingSize;
    return static_cast<size_t>(end - r.rpos);
}

void ring_consume(KbRing& r, size_t n) { r.rpos = static_cast<int>((r.rpos + n) % kRingSize); }

void kbq_reset() {
    kbq = KbRing{};
    stream_stuck = false;
}

static void wait_for_stream(int ms) {
    struct pollfd p = {keyb_stream, POLLOUT, 0};
    rdl_poll(&p, 1, ms);
}

void putq(const unsigned char* bytes) {
    if (valoState & ZOOMED) return;
    int len = static_cast<int>(std::strlen(reinterpret_cast<const char*>(bytes)));
    // A dropped break code would leave the key held in DOS: make room first.
    for (int waited = 0; ring_room(kbq) < len; waited += kFullWaitStepMs) {
        vkbdwrite();
        if (ring_room(kbq) >= len) break;
        if (waited >= kFullWaitMs || stream_stuck || keyb_stream < 0) {
            stream_stuck = true;
            TRACE_ANY("kb Overflow\n");
            return;
        }
        wait_for_stream(kFullWaitStepMs);
    }
    for (int i = 0; i < len; i++) {
        TRACE(T_RING, "putq %x\n", bytes[i]);
        ring_put(kbq, bytes[i]);
    }
}

void vkbdwrite() {
    if (ring_used(kbq) == 0) {
        TRACE_ANY("vkbdwrite: queue is empty, stop poll on keyboard.\n");
        poll_fds[1].events &= ~POLLOUT;
        return;
    }
    while (ring_used(kbq) > 0) {
        const unsigned char* p;
        size_t n = ring_chunk(kbq, &p);
        ssize_t w = rdl_write(keyb_stream, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (errno != EAGAIN) TRACE(T_RING, "vkbdwrite: write failed errno=%d\n", errno);
            break;
        }
        ring_consume(kbq, static_cast<size_t>(w));
        stream_stuck = false;
        TRACE(T_RING, "vkbdwrite: wrote %d bytes\n", static_cast<int>(w));
    }
    if (ring_used(kbq) > 0)
        poll_fds[1].events |= POLLOUT;
    else
        poll_fds[1].events &= ~POLLOUT;
}
