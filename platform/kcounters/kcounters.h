// Kernel CPU time counters behind the classic namelist and kernel-memory
// calls. Here they come from /proc/stat: the namelist "has" the symbol when
// its "cpu" line can be read, and a read of the record fills its first five
// 32-bit counters (idle, user, system, I/O wait, 0) from that line.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// The address of `symbol` in `namelist`, or 0 when there is none.
long ksym_lookup(const char* namelist, const char* symbol);

// A read-only descriptor of kernel memory, or -1.
int kmem_open(const char* path);

// Reads `len` bytes of the record at `addr`: the counters are read afresh
// each time. Returns `len`, or -1 when the source cannot be read.
ssize_t kmem_read(int fd, long addr, void* buf, size_t len);

namespace kcounters {

constexpr const char* kSource = "/proc/stat";
constexpr int kStates = 5;

// The five counters from the text of /proc/stat (its first "cpu" line);
// false when the line is missing or malformed.
bool parse_cpu_line(const char* text, size_t len, uint32_t out[kStates]);

// The descriptor of a counter source, or -1 (kmem_open's work, for tests).
int open_source(const char* source);

}  // namespace kcounters
