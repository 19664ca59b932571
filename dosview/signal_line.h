// A line built and written without stdio or the heap, for signal handlers:
// text and numbers appended to a fixed buffer (cut at its end), then one
// write(2).
#pragma once

#include <unistd.h>

#include <cstddef>

struct SignalLine {
    char buf[256];
    size_t n = 0;

    SignalLine& s(const char* t) {
        while (t && *t && n < sizeof buf) buf[n++] = *t++;
        return *this;
    }
    SignalLine& num(unsigned long v, unsigned base) {
        char d[64];
        int k = 0;
        do {
            d[k++] = "0123456789abcdef"[v % base];
            v /= base;
        } while (v);
        while (k && n < sizeof buf) buf[n++] = d[--k];
        return *this;
    }
    SignalLine& dec(long v) {
        if (v < 0) s("-");
        return num(v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v), 10);
    }
    SignalLine& hex(unsigned long v) { return num(v, 16); }
    // Writes the line to fd (nothing when fd < 0) and empties it.
    void out(int fd) {
        if (fd >= 0 && n) {
            ssize_t w = write(fd, buf, n);
            (void)w;
        }
        n = 0;
    }
};
