// Levelled, time-stamped log files of the mail library.
#pragma once

#include <cstdio>
#include <ctime>

// Levels: an entry of a level above the log's level is not written.
enum {
    LLOG_FAT = -1,
    LLOG_TMP = 5,
    LLOG_GEN = 10,
    LLOG_BST = 20,
    LLOG_FST = 25,
    LLOG_PTR = 40,
    LLOG_BTR = 50,
    LLOG_FTR = 55,
};

// Flag bits.
enum {
    LLOGCLS = 0x01,   // close after every entry
    LLOGCYC = 0x02,   // start over at the top at the size limit
    LLOGWAT = 0x04,   // retry the opening while the file is busy
    LLOGTMD = 0x08,   // keep the file open for at most `timer` seconds
    LLOGCYCLED = 0x80 // run-time state: the log has started over
};

constexpr int kLogTagSize = 32;
constexpr int kLogSizeUnitKB = 25;

struct LogRecord {
    const char *file; // none or empty: the log is off
    char tag[kLogTagSize];
    int level;
    int size; // limit in units of 25 KB; 0 or less: none
    int flags;
    int timer; // seconds; 300 when not positive at opening
    time_t opened;
    int fd; // 0 closed, -1 off for good, positive open
    FILE *fp;
};

extern LogRecord msglog, chanlog, authlog, phlog;
// The log that every library module writes to; starts as the channel log.
extern LogRecord *logptr;

int lg_log(LogRecord *rec, int level, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// As lg_log, prefixed by "[SYSERR(errno)text]  ".
int lg_err(LogRecord *rec, int level, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void lg_tag(LogRecord *rec, const char *name);
void lg_close(LogRecord *rec);
// Reads log settings from tailoring fields; 1, or -1 with errno EINVAL.
int lg_tai(int argc, char **argv, LogRecord *rec);
// A level word or decimal number; false for an unknown word.
bool lg_level_word(const char *word, int *level);
