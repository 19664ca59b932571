/*
 * Turns the "cpu" line of /proc/stat into five 32-bit counters behind namelist-style and
 * kernel-memory-style calls. ksym_lookup and kmem_read both go through read_counters, which reads
 * the head of the file and hands it to parse_cpu_line. No counter is cached between calls.
 */
#include "kcounters.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kcounters {
namespace {

constexpr long kSysinfoToken = 0x1000;
constexpr size_t kHead = 4096;  // the "cpu" line lies well inside

// Reads one unsigned decimal field; false at the line's end.
bool field(const char*& p, const char* end, uint64_t* v) {
    while (p < end && *p == ' ') ++p;
    if (p == end || *p < '0' || *p > '9') return false;
    uint64_t n = 0;
    while (p < end && *p >= '0' && *p <= '9') n = n * 10 + static_cast<uint64_t>(*p++ - '0');
    *v = n;
    return true;
}

ssize_t read_head(int fd, char* buf, size_t cap) {
    size_t got = 0;
    while (got < cap) {
        // The explicit offset starts every call at the top of the file, so one descriptor can be
        // read again and again.
        ssize_t r = pread(fd, buf + got, cap - got, static_cast<off_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += static_cast<size_t>(r);
        // Only the first line is wanted, so reading stops at the first newline.
        if (std::memchr(buf, '\n', got)) break;
    }
    return static_cast<ssize_t>(got);
}

bool read_counters(int fd, uint32_t out[kStates]) {
    char buf[kHead];
    ssize_t n = read_head(fd, buf, sizeof buf);
    return n > 0 && parse_cpu_line(buf, static_cast<size_t>(n), out);
}

}  // namespace

bool parse_cpu_line(const char* text, size_t len, uint32_t out[kStates]) {
    if (!text || len < 4) return false;
    const char* end = static_cast<const char*>(std::memchr(text, '\n', len));
    if (!end) end = text + len;
    // The blank in "cpu " keeps out per-processor lines such as "cpu0".
    if (end - text < 4 || std::memcmp(text, "cpu ", 4) != 0) return false;
    const char* p = text + 3;
    // user nice system idle iowait irq softirq steal; the last four may be
    // missing on old kernels.
    uint64_t f[8] = {};
    int n = 0;
    while (n < 8 && field(p, end, &f[n])) ++n;
    if (n < 4) return false;
    // For "20 5 15 50 1 2 3 4" this gives idle 50, user 20+5=25, system 15+2+3+4=24 and wait 1.
    // The casts keep the low 32 bits, so larger totals wrap.
    out[0] = static_cast<uint32_t>(f[3]);
    out[1] = static_cast<uint32_t>(f[0] + f[1]);
    out[2] = static_cast<uint32_t>(f[2] + f[5] + f[6] + f[7]);
    out[3] = static_cast<uint32_t>(f[4]);
    out[4] = 0;
    return true;
}

int open_source(const char* source) { return open(source, O_RDONLY | O_CLOEXEC); }

}  // namespace kcounters

long ksym_lookup(const char*, const char* symbol) {
    if (std::strcmp(symbol, "sysinfo") != 0) return 0;
    int fd = kcounters::open_source(kcounters::kSource);
    if (fd < 0) return 0;
    uint32_t c[kcounters::kStates];
    bool ok = kcounters::read_counters(fd, c);
    close(fd);
    return ok ? kcounters::kSysinfoToken : 0;
}

int kmem_open(const char*) { return kcounters::open_source(kcounters::kSource); }

// The address is ignored. The counters take the first 20 bytes and the rest is zero; a shorter
// buffer gets only as much as fits.
ssize_t kmem_read(int fd, long, void* buf, size_t len) {
    uint32_t c[kcounters::kStates];
    if (!kcounters::read_counters(fd, c)) return -1;
    std::memset(buf, 0, len);
    std::memcpy(buf, c, std::min(len, sizeof c));
    return static_cast<ssize_t>(len);
}
