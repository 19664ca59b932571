/*
 * Turns an environment variable's value into trace settings and writes the trace to a private file
 * or the error stream. log_init parses the value and, unless it asks for deferral, calls log_open,
 * which sets the stream and its descriptor before the mask. The TRACE macros test that mask, so
 * setting it to 0 silences them without closing anything; trace_toggle does so from a signal
 * handler.
 */
#include "trace.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "private_file.h"
#include "signal_line.h"

std::atomic<unsigned> debug_mask{0};
const char* progname = "dos";
static_assert(std::atomic<unsigned>::is_always_lock_free, "the SIGABRT handler writes debug_mask");
FILE* log_fp = nullptr;

// Kept after log_init so that a deferred log_open still has the path and mask.
static LogSettings settings;
static std::atomic<unsigned> saved_mask{0};
static int log_fd = -1;  // the trace's descriptor, for the signal handler

static bool is_mask_start(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

LogSettings parse_log_value(const char* v, const char* default_path, unsigned default_mask,
                            long pid) {
    LogSettings s{};
    s.mask = default_mask;
    std::snprintf(s.path, sizeof s.path, "%.64s", default_path);
    for (int fields = 0; fields < 2 && *v;) {
        while (*v == '_' || *v == '+') {
            if (*v == '_') s.pid_flag = true;
            else s.defer = true;
            v++;
        }
        if (is_mask_start(*v)) {
            // strtoul moves v past the digits it used, which is how the parser advances.
            s.mask = static_cast<unsigned>(std::strtoul(v, const_cast<char**>(&v), 16));
            while (*v && *v != ':') v++;  // rest of a malformed mask field
        } else if (*v == '-') {
            s.path[0] = '\0';
            while (*v && *v != ':') v++;
        } else if (*v == '/') {
            size_t n = std::strcspn(v, ":");
            std::snprintf(s.path, sizeof s.path, "%.*s", static_cast<int>(n < 64 ? n : 64), v);
            v += n;
        } else {
            break;
        }
        fields++;
        if (*v == ':') v++;
    }
    if (s.path[0] && s.pid_flag) {
        char id[24];
        int idlen = std::snprintf(id, sizeof id, "%ld", pid);
        if (std::strlen(s.path) + idlen <= 64) std::strcat(s.path, id);
    }
    return s;
}

void log_init(const char* var, const char* default_path, unsigned default_mask) {
    const char* v = std::getenv(var);
    log_fp = nullptr;
    debug_mask = 0;
    if (!v) return;
    settings = parse_log_value(v, default_path, default_mask, static_cast<long>(getpid()));
    if (!settings.defer) log_open();
}

void log_open() {
    FILE* fp = stderr;
    if (settings.path[0]) {
        fp = open_private_file(settings.path, true);
        if (!fp) {
            struct stat st;
            // Something at the path means it was refused, and the error stream takes its place;
            // nothing there, as with a missing parent directory, leaves no stream at all.
            bool refused = stat(settings.path, &st) == 0;
            settings.path[0] = '\0';
            // A directory or a file of someone else's: the stream is set but
            // nothing is traced.
            log_fp = refused ? stderr : nullptr;
            log_fd = log_fp ? fileno(log_fp) : -1;
            return;
        }
    }
    log_fp = fp;
    log_fd = fileno(fp);
    // Unbuffered, so lines written here keep their order with those the signal handler writes
    // straight to the descriptor.
    setvbuf(log_fp, nullptr, _IONBF, 0);
    debug_mask = settings.mask;
    std::fprintf(log_fp, "Log of '%s' (mask=%x)\n", "valo", debug_mask.load());
}

void log_close() {
    // Cleared before the stream is closed, so the TRACE macros stop first.
    debug_mask = 0;
    if (log_fp && log_fp != stderr) std::fclose(log_fp);
    log_fp = nullptr;
    log_fd = -1;
}

int trace_fd() { return log_fp ? log_fd : -1; }

void trace_printf(const char* fmt, ...) {
    if (!log_fp) return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(log_fp, fmt, ap);
    va_end(ap);
}

// Runs as a signal handler: only write(2) on a buffer built here.
void trace_toggle(int) {
    if (log_fp) {
        if (debug_mask) {
            saved_mask = debug_mask.load();
            debug_mask = 0;
        } else {
            debug_mask = saved_mask.load();
        }
        SignalLine l;
        l.s(progname).s(": debug mask = ").hex(debug_mask.load()).s("\n").out(log_fd);
    }
    // Installed again on each run, because on some systems signal() falls back to the default
    // action once a signal is delivered.
    signal(SIGABRT, trace_toggle);
}
