// Submission: the child-process calls, and the record protocol spoken over
// two pipes with the mail system's submit (or pickup) program. One child at
// a time, process-wide.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

// Child processes. map holds 16 descriptor numbers: entry i is the
// descriptor that becomes the child's i, or -1 for one closed in the child.
enum {
    NEXEC_WAIT = 1,     // proctype 1: wait for the child, return its status
    NEXEC_PSIG = 2,     // the parent ignores HUP, INT and QUIT around the fork
    NEXEC_CSIG = 4,     // the child ignores HUP, INT and QUIT
    NEXEC_RETURN = 8,   // a failed exec in a forked child returns -1
};
constexpr int kNexecMap = 16;
int nexecl(int proctype, int flags, const int *map, const char *path, ...);
int nexec_vec(int proctype, int flags, const int *map, const char *path, char *const *argv);
pid_t fork_retry();
int child_wait(pid_t pid);

constexpr int kMmRecordMax = 255; // reply record bytes; buffers hold one more

// Pure encoding of the request direction. A record is its bytes without NULs
// and a line feed; an absent or empty one is a single NUL. Text is its bytes
// without NULs.
std::string mm_encode_record(const char *text, size_t length);
std::string mm_encode_text(const char *text, size_t length);

// Decoding of the reply direction from any byte source: next returns a byte,
// -1 at end of file, -2 on a read error. Reads up to a line feed or NUL, at
// most kMmRecordMax bytes, into buffer (kMmRecordMax + 1 bytes, NUL ended).
// RP_OK with *length, RP_DONE for a bare terminator, RP_EOF, RP_LIO.
int mm_read_record(int (*next)(void *), void *source, char *buffer, int *length);
// Checks a record read as a reply: an unknown code byte becomes RP_RPLY.
// Returns true when the code was known.
bool mm_check_reply(char *buffer);
// A byte source over memory, for tests and the fuzzer.
struct MmSpan {
    const unsigned char *data;
    size_t size, at;
};
int mm_span_next(void *span);

// Connection.
int mm_cinit(const char *argument); // absent: submit; else pickup -c argument
int mm_cend(int abort);
int mm_init();
int mm_end(int abort);
int mm_sbinit();
int mm_sbend();
int mm_pkinit(const char *argument);
int mm_pkend();
pid_t mm_child(); // 0 when none

// Records.
int mm_wrec(const char *text, int length);
int mm_rrec(char *buffer, int *length);
int mm_rrply(char *buffer, int *length);
int mm_wrply(int reply, const char *text);
int mm_wstm(const char *text, int length);
int mm_rstm(char *buffer, int *length);

// Message.
int mm_winit(const char *channel, const char *flags, const char *sender);
int mm_wadr(const char *host, const char *address);
int mm_listend();
int mm_wtxt(const char *text, int length);
int mm_textend();
