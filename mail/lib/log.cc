/*
 * Writes levelled log entries to files described by LogRecord. lg_log and lg_err both end in vlog,
 * which drops entries above the record's level, has make_ready open or check the file, then stamps
 * and writes the line. The fd field holds the state: above 0 is open, 0 is closed but ready to
 * open, and -1 is off, where entries are dropped until lg_close sets it back to 0. lg_tai and
 * lg_tag change a record's settings.
 */
#include "skerry/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "skerry/kw.h"
#include "skerry/text.h"

// These records carry LLOGCLS, so the file is opened and closed around each entry, and LLOGWAT, so
// a busy file is tried again.
LogRecord msglog = {"msg.log", "XX-0000", LLOG_FST, 40, LLOGCLS | LLOGWAT, 0, 0, 0, nullptr};
LogRecord chanlog = {"chan.log", "UA-0000", LLOG_FST, 40, LLOGCLS | LLOGWAT, 0, 0, 0, nullptr};
LogRecord authlog = {"auth.log", "AU-0000", LLOG_FTR, 40, LLOGCLS | LLOGWAT, 0, 0, 0, nullptr};
LogRecord phlog = {"ph.log", "PH-0000", LLOG_FST, 25, LLOGCLS | LLOGWAT, 0, 0, 0, nullptr};
// The record that the library's own trace lines go to.
LogRecord *logptr = &chanlog;

namespace {

// A busy file is waited for five times, 25 seconds in all; the sixth failed open turns the log
// off.
constexpr int kOpenTries = 5;
constexpr unsigned kBusySleep = 5;

void turn_off(LogRecord *rec) {
    if (rec->fp)
        std::fclose(rec->fp);
    rec->fp = nullptr;
    rec->fd = -1;
}

void write_full_stamp(LogRecord *rec, const struct tm *t) {
    std::fprintf(rec->fp, "%2d/%2d %2d:%02d:%02d %s:  ", t->tm_mon + 1, t->tm_mday, t->tm_hour,
                 t->tm_min, t->tm_sec, rec->tag);
}

// Current size in whole KB, rounded up; 0 when it cannot be taken.
long size_kb(LogRecord *rec) {
    // Buffered text must reach the file first, or fstat would miss it.
    std::fflush(rec->fp);
    struct stat st;
    if (fstat(rec->fd, &st) != 0)
        return 0;
    // 1 and 1024 bytes both count as 1 KB, 1025 bytes as 2.
    return (st.st_size + 1023) / 1024;
}

// True means the entry may be written; false means the limit was reached and the log is now off. A
// size of 0 or less sets no limit. Cycling is for logs that stay open, since LLOGCLS rules it out.
bool check_size(LogRecord *rec) {
    long limit = static_cast<long>(rec->size) * kLogSizeUnitKB;
    if (limit <= 0)
        return true;
    long cur = size_kb(rec);
    if (!(rec->flags & LLOGCYCLED)) {
        if (cur < limit)
            return true;
        if (!(rec->flags & LLOGCLS) && (rec->flags & LLOGCYC)) {
            // From here on the size reached is the limit, because entries now overwrite old text
            // and the file should hardly grow.
            rec->size = static_cast<int>(cur / kLogSizeUnitKB);
            rec->flags |= LLOGCYCLED;
            // The mark below is exactly 20 bytes long, so it replaces the end of the file without
            // lengthening it.
            std::fseek(rec->fp, -20, SEEK_CUR);
            std::fputs("\n\n***  CYCLING  ***\n", rec->fp);
            std::fseek(rec->fp, 0, SEEK_SET);
            std::fputs("***  CYCLED  ***\n", rec->fp);
            return true;
        }
        turn_off(rec);
        return false;
    }
    if (cur > limit + 1) {
        turn_off(rec);
        return false;
    }
    return true;
}

bool open_log(LogRecord *rec) {
    if (!rec->file || !*rec->file) {
        rec->fd = -1;
        return false;
    }
    int fd;
    int tries = 0;
    // Opened without O_CREAT, so the log file must already exist; any failure other than a busy
    // file under LLOGWAT turns the log off.
    while ((fd = open(rec->file, O_WRONLY)) < 0) {
        if (errno == ETXTBSY && (rec->flags & LLOGWAT) && tries++ < kOpenTries) {
            sleep(kBusySleep);
            continue;
        }
        rec->fd = -1;
        return false;
    }
    if (rec->timer <= 0)
        rec->timer = 300;
    rec->opened = std::time(nullptr);
    rec->fp = fdopen(fd, "w");
    if (!rec->fp) {
        close(fd);
        rec->fd = -1;
        return false;
    }
    rec->fd = fd;
    // The file is not in append mode, so the position has to be moved to the end by hand.
    std::fseek(rec->fp, 0, SEEK_END);
    // Every opening checks the size: a log closed after each entry is only
    // ever checked here.
    if (!check_size(rec))
        return false;
    // Entries of such logs carry just hour and minute, so this line supplies the date and the tag.
    if (!(rec->flags & (LLOGCLS | LLOGWAT | LLOGTMD))) {
        time_t now = std::time(nullptr);
        struct tm t;
        localtime_r(&now, &t);
        write_full_stamp(rec, &t);
        std::fprintf(rec->fp, "---  OPEN  ---(%d)\n", rec->fd);
    }
    return true;
}

bool make_ready(LogRecord *rec) {
    if (rec->fd == 0)
        return open_log(rec);
    if (rec->flags & (LLOGWAT | LLOGTMD)) {
        // After timer seconds the file is opened anew by name, so a log that was moved or replaced
        // is picked up.
        if (std::time(nullptr) - rec->opened > rec->timer) {
            lg_close(rec);
            return open_log(rec);
        }
        // Moves past whatever other processes have added since the last entry.
        std::fseek(rec->fp, 0, SEEK_END);
        return !(rec->flags & LLOGCYC) || check_size(rec);
    }
    return check_size(rec);
}

int vlog(LogRecord *rec, int level, const char *format, va_list ap) {
    if (!rec || level > rec->level || rec->fd == -1)
        return 0;
    // errno is preserved, so a caller can log between a failed call and its own look at errno.
    int saved = errno;
    if (!make_ready(rec)) {
        errno = saved;
        return -1;
    }
    time_t now = std::time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    if (rec->flags & (LLOGCLS | LLOGWAT | LLOGTMD))
        write_full_stamp(rec, &t);
    else
        std::fprintf(rec->fp, "%2d:%02d ", t.tm_hour, t.tm_min);
    std::vfprintf(rec->fp, format, ap);
    std::fputc('\n', rec->fp);
    std::fflush(rec->fp);
    // Setting fd back to 0 makes the next entry open the file again; a failed close, which may
    // mean lost text, turns the log off.
    if (rec->flags & LLOGCLS) {
        FILE *fp = rec->fp;
        rec->fp = nullptr;
        rec->fd = 0;
        if (std::fclose(fp) != 0)
            rec->fd = -1;
    }
    errno = saved;
    return 0;
}

} // namespace

int lg_log(LogRecord *rec, int level, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    int r = vlog(rec, level, format, ap);
    va_end(ap);
    return r;
}

int lg_err(LogRecord *rec, int level, const char *format, ...) {
    // Taken before anything else can change it, and put back at the end.
    int e = errno;
    const char *text = strerrordesc_np(e);
    if (!text)
        text = "<- Illegal errno";
    // The error text becomes part of a format: keep any '%' in it literal.
    char etext[96];
    size_t j = 0;
    // One step may add two characters, so j is at most 93 on entry and the closing null fits at
    // index 95.
    for (const char *p = text; *p && j + 2 < sizeof etext; p++) {
        if (*p == '%')
            etext[j++] = '%';
        etext[j++] = *p;
    }
    etext[j] = 0;
    char fmt[128];
    // The caller's format follows the prefix and is expanded later by vlog: for errno 2 and "open
    // %s" the format is "[SYSERR(2)No such file or directory]  open %s".
    std::snprintf(fmt, sizeof fmt, "[SYSERR(%d)%s]  %s", e, etext, format);
    va_list ap;
    va_start(ap, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int r = vlog(rec, level, fmt, ap);
#pragma GCC diagnostic pop
    va_end(ap);
    errno = e;
    return r;
}

void lg_tag(LogRecord *rec, const char *name) {
    char old[kLogTagSize];
    // Copied first because the tag may be both source and target of the next call, and snprintf
    // does not allow them to overlap.
    std::snprintf(old, sizeof old, "%s", rec->tag[0] ? rec->tag : "XXXXXX");
    if (!name)
        name = old;
    // The name is padded or cut to six characters and followed by the last four digits of the
    // process id: "ph" in process 31234 gives "ph    1234".
    std::snprintf(rec->tag, sizeof rec->tag, "%-6.6s%04d", name,
                  static_cast<int>(getpid() % 10000));
    lg_close(rec);
}

// Closing makes the log ready to open again, even one that was off.
void lg_close(LogRecord *rec) {
    if (!rec)
        return;
    bool was_open = rec->fd > 0;
    rec->fd = 0;
    if (!rec->fp)
        return;
    // Marks where the newest text ends and the older text begins in a file that has wrapped.
    if ((rec->flags & LLOGCYCLED) && was_open) {
        std::fputs("CYCLED  ***\n", rec->fp);
        rec->flags &= ~LLOGCYCLED;
    }
    std::fclose(rec->fp);
    rec->fp = nullptr;
}

namespace {
enum { LS_HDR = 1, LS_LEVEL, LS_SIZE, LS_STAT, LS_TIMER };
const KwEntry kLogKeys[] = {
    {"hdr", LS_HDR, 1},   {"level", LS_LEVEL, 1}, {"size", LS_SIZE, 1},
    {"stat", LS_STAT, 1}, {"timer", LS_TIMER, 1}, {nullptr, 0, 0},
};
const KwEntry kLevelWords[] = {
    {"fat", LLOG_FAT, 0}, {"tmp", LLOG_TMP, 0}, {"gen", LLOG_GEN, 0},
    {"bst", LLOG_BST, 0}, {"fst", LLOG_FST, 0}, {"ptr", LLOG_PTR, 0},
    {"btr", LLOG_BTR, 0}, {"ftr", LLOG_FTR, 0}, {nullptr, 0, 0},
};
// Not a flag itself: it tells lg_tai to replace the flags, where the other words add to them, so
// it must differ from their values.
enum { ST_TIMED = 0x100 };
const KwEntry kStatWords[] = {
    {"close", LLOGCLS, 0},          {"cycle", LLOGCYC, 0},  {"wait", LLOGWAT, 0},
    {"some", LLOGCLS | LLOGWAT, 0}, {"timed", ST_TIMED, 0}, {nullptr, 0, 0},
};

int einval() {
    errno = EINVAL;
    return -1;
}
} // namespace

// Accepts a number or a level name; on false the level is left as it was.
bool lg_level_word(const char *word, int *level) {
    if (std::isdigit(static_cast<unsigned char>(*word))) {
        *level = std::atoi(word);
        return true;
    }
    // Level -1 is a legal value, so a miss is told by the name itself.
    for (const KwEntry *k = kLevelWords; k->name; k++)
        if (ci_same(k->name, word)) {
            *level = k->value;
            return true;
        }
    return false;
}

// Reads an optional file name, then triples. Settings are applied as they are read, so those ahead
// of a bad one stay. The file name is kept as a pointer and must outlive the record. Nothing is
// reopened here: a new name takes effect at the next opening.
int lg_tai(int argc, char **argv, LogRecord *rec) {
    int i = 0;
    if (argc > 0 && std::strcmp(argv[0], "=") != 0)
        rec->file = argv[i++];
    while (i < argc) {
        // Every value after the first is a key=value triple: "=", key, value.
        if (std::strcmp(argv[i], "=") != 0 || i + 2 >= argc)
            return einval();
        const char *key = argv[i + 1];
        const char *val = argv[i + 2];
        i += 3;
        int which = kw_find(key, 1, kLogKeys);
        switch (which) {
        case LS_HDR:
            std::snprintf(rec->tag, sizeof rec->tag, "%s", val);
            break;
        case LS_LEVEL:
            if (!lg_level_word(val, &rec->level))
                return einval();
            break;
        case LS_SIZE:
            rec->size = std::atoi(val);
            break;
        case LS_TIMER:
            rec->timer = std::atoi(val);
            break;
        case LS_STAT:
            if (std::isdigit(static_cast<unsigned char>(*val))) {
                // A number is octal and replaces all flags, whereas "close" followed by "wait"
                // leaves both set.
                rec->flags = static_cast<int>(std::strtol(val, nullptr, 8));
            } else {
                int f = kw_find(val, 0, kStatWords);
                if (f <= 0)
                    return einval();
                if (f == ST_TIMED)
                    rec->flags = LLOGWAT | LLOGTMD;
                else
                    rec->flags |= f;
            }
            break;
        default:
            return einval();
        }
    }
    return 1;
}
