// Trace log: off unless VALO_LOG is set; each trace site tests its group's
// bit of debug_mask before it writes.
#pragma once

#include <atomic>
#include <cstdio>

enum : unsigned {
    T_KEYS = 0x0001,       // key events, modifier and lock resync, LEDs
    T_RING = 0x0004,       // keyboard ring
    T_RECORD = 0x0010,     // each state record read
    T_UPDATE = 0x0020,     // update messages, cursor drawing
    T_DETAIL = 0x0040,     // counter gaps, text runs, fonts, EGA/VGA registers
    T_NOCHANGE = 0x0070,   // any of the three above
    T_XLATE = 0x0080,      // key tables, cursor placement and scrolling
    T_KBSTREAM = 0x0200,   // keyboard-stream service in the loop
    T_XEVENT = 0x0400,     // X event dispatch, pointer events
    T_GENERAL = 0x1000,    // progress, start-up values, errors
    T_MOTION = 0x80000,    // pointer motion details
    T_MONO = 0x10000000,   // drawing value per attribute on 1-bit displays
};

// Rewritten by the SIGABRT handler (trace_toggle): lock-free, so safe there.
extern std::atomic<unsigned> debug_mask;
// The `name` resource: program name in messages and traces.
extern const char* progname;
extern FILE* log_fp;

// Parses the variable `var` (see the trace log's syntax) and opens the trace
// unless deferred. An unset variable leaves tracing off.
void log_init(const char* var, const char* default_path, unsigned default_mask);
void log_open();
void log_close();
// SIGABRT handler: switches the trace off and back on with the same mask.
void trace_toggle(int sig);

// What log_init parsed; exposed for tests.
struct LogSettings {
    unsigned mask;
    char path[64 + 1 + 16];  // 64 characters, room for the process id, NUL
    bool pid_flag;
    bool defer;
};
LogSettings parse_log_value(const char* value, const char* default_path, unsigned default_mask,
                            long pid);

// The trace stream's descriptor (-1 when none), for signal handlers.
int trace_fd();

void trace_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

#define TRACE(bit, ...)                                   \
    do {                                                  \
        if (debug_mask & (bit)) trace_printf(__VA_ARGS__); \
    } while (0)
// Summary dumps are written when any bit at all is set.
#define TRACE_ANY(...)                                 \
    do {                                               \
        if (debug_mask) trace_printf(__VA_ARGS__);     \
    } while (0)
