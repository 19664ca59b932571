// The keyboard ring: scancodes queued by the key handler until the
// keyboard stream takes them.
#pragma once

#include <cstddef>

constexpr int kRingSize = 100;

// Holds at most kRingSize - 1 bytes: full when the write position would
// reach the read position.
struct KbRing {
    unsigned char buf[kRingSize];
    int wpos = 0, rpos = 0;
};

int ring_used(const KbRing& r);
int ring_room(const KbRing& r);
void ring_put(KbRing& r, unsigned char b);
// The queued bytes that lie in one piece from the read position.
size_t ring_chunk(const KbRing& r, const unsigned char** p);
void ring_consume(KbRing& r, size_t n);

extern KbRing kbq;
// Empties the ring and forgets a stuck stream: the start-up state.
void kbq_reset();

// Queues a NUL-ended scancode sequence, whole or not at all. When the ring
// is full it writes to the stream to make room, waiting for the stream a
// little if it must; only a stream that takes nothing drops the sequence.
void putq(const unsigned char* bytes);
// Writes queued bytes until the ring is empty or the stream is full, and
// keeps the loop polling the keyboard stream for output while bytes remain.
void vkbdwrite();
