/*
 * Checks the log by writing entries through a LogRecord into files of a temporary directory and
 * searching the text afterwards. The record carries the state from call to call: fd is 0 while the
 * file is closed, positive while it is kept open and -1 once the log is turned off. The flags
 * decide whether the file is closed after each entry, starts over at its size limit or is reopened
 * after a time. Further tests cover the tag and lg_tai, which reads these settings from fields
 * split by str2fields.
 */
#include "skerry/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "skerry/fields.h"
#include "temp_dir.h"

namespace {

// file must outlive the record.
LogRecord make_record(const std::string &file, int flags, int size, int level = LLOG_FTR) {
    // All members start at zero, so fd says that the file is not open yet.
    LogRecord r{};
    r.file = file.c_str();
    std::snprintf(r.tag, sizeof r.tag, "%s", "TEST  0001");
    r.level = level;
    r.size = size;
    r.flags = flags;
    return r;
}

int count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        n++;
    return n;
}

// An entry is written when its level is not above that of the record: LLOG_FST is 25, so LLOG_GEN
// at 10 and LLOG_FAT at -1 pass. Leaving an entry out is no failure and also returns 0.
TEST(Log, LevelFiltersEntriesAndStampsThem) {
    TempDir t;
    std::string f = t.write("a.log", "");
    LogRecord r = make_record(f, LLOGCLS | LLOGWAT, 0, LLOG_FST);
    EXPECT_EQ(0, lg_log(&r, LLOG_GEN, "written %d", 1));
    EXPECT_EQ(0, lg_log(&r, LLOG_BTR, "too detailed"));
    EXPECT_EQ(0, lg_log(&r, LLOG_FAT, "fatal always"));
    std::string text = TempDir::read(f);
    EXPECT_NE(std::string::npos, text.find(" TEST  0001:  written 1\n"));
    EXPECT_EQ(std::string::npos, text.find("too detailed"));
    EXPECT_NE(std::string::npos, text.find("fatal always"));
    EXPECT_EQ(0, r.fd); // closed after every entry
}

// Without LLOGCLS the file stays open between entries. The opening gets a line of its own, and the
// entries then do without the tag that a log closed each time puts on them.
TEST(Log, KeptOpenLogWritesOpenLineAndShortStamps) {
    TempDir t;
    std::string f = t.write("b.log", "");
    LogRecord r = make_record(f, 0, 0);
    lg_log(&r, LLOG_GEN, "entry");
    EXPECT_GT(r.fd, 0);
    lg_close(&r);
    std::string text = TempDir::read(f);
    EXPECT_NE(std::string::npos, text.find("---  OPEN  ---("));
    EXPECT_NE(std::string::npos, text.find(" entry\n"));
    EXPECT_EQ(std::string::npos, text.find("TEST  0001:  entry"));
}

// The log does not create its file, which is why the other tests write an empty one first. The
// failed open sets fd to -1, and from then on calls return 0 without trying again.
TEST(Log, MissingFileTurnsTheLogOff) {
    TempDir t;
    std::string absent = t.file("absent.log");
    LogRecord r = make_record(absent, LLOGCLS, 0);
    errno = 0;
    EXPECT_EQ(-1, lg_log(&r, LLOG_GEN, "lost"));
    EXPECT_EQ(-1, r.fd);
    EXPECT_EQ(0, lg_log(&r, LLOG_GEN, "still off"));
    EXPECT_NE(0, access(t.file("absent.log").c_str(), F_OK));
}

// The error number and its text go in front of the message, and errno is left as it was for the
// caller. A number without a system text gets a fixed one.
TEST(Log, ErrPrefixesSystemError) {
    TempDir t;
    std::string f = t.write("c.log", "");
    LogRecord r = make_record(f, LLOGCLS, 0);
    errno = ENOENT;
    lg_err(&r, LLOG_FAT, "open of %s notok", "x");
    EXPECT_EQ(ENOENT, errno);
    errno = 9999;
    lg_err(&r, LLOG_FAT, "odd");
    std::string text = TempDir::read(f);
    EXPECT_NE(std::string::npos,
              text.find("[SYSERR(2)No such file or directory]  open of x notok"));
    EXPECT_NE(std::string::npos, text.find("[SYSERR(9999)<- Illegal errno]  odd"));
}

// 1000 KB of entries against a 40-unit (1000 KB) limit.
void fill(LogRecord *r, int kb) {
    // The stamps are not needed to pass the limit: for 1000 KB, 1030 lines of 1000 characters make
    // 1030000 bytes against 1024000.
    std::string line(1000, 'x');
    for (int i = 0; i < kb + 30; i++)
        lg_log(r, LLOG_GEN, "%s", line.c_str());
}

TEST(Log, SizeLimitTurnsCloseAndWaitLogOff) {
    TempDir t;
    std::string f = t.write("d.log", "");
    LogRecord r = make_record(f, LLOGCLS | LLOGWAT, 40);
    fill(&r, 1000);
    EXPECT_EQ(-1, r.fd);
    EXPECT_EQ(0, lg_log(&r, LLOG_FAT, "x")); // off: nothing more is written
    // The log stops near its limit but not exactly on it, since entries are about a kilobyte long;
    // the range allows 2048 bytes above and 1024 below.
    long size = static_cast<long>(TempDir::read(f).size());
    EXPECT_LE(size, 1000L * 1024 + 2048);
    EXPECT_GE(size, 999L * 1024);
}

TEST(Log, CycleLogStartsOverAtTheTopOnce) {
    TempDir t;
    std::string f = t.write("e.log", "");
    LogRecord r = make_record(f, LLOGCYC, 1); // 25 KB
    // Thirty lines of 1000 characters pass the 25600 bytes once but stay far from a second round,
    // so the log cycles exactly one time.
    std::string line(1000, 'y');
    for (int i = 0; i < 30; i++)
        lg_log(&r, LLOG_GEN, "%s", line.c_str());
    EXPECT_GT(r.fd, 0);
    EXPECT_TRUE(r.flags & LLOGCYCLED);
    lg_close(&r);
    std::string text = TempDir::read(f);
    EXPECT_EQ(0u, text.find("***  CYCLED  ***\n"));
    EXPECT_EQ(1, count(text, "\n\n***  CYCLING  ***\n"));
    // Two CYCLED lines are expected, the one at the top of the file and one more.
    EXPECT_EQ(1, count(text, "CYCLED  ***\n") - 1);
    EXPECT_LE(text.size(), 26u * 1024);
}

// A timed log keeps its file open and opens it again by name when the timer has run out. Renaming
// does not disturb an open descriptor, so entries within the 60 seconds still go to the moved
// file.
TEST(Log, TimedLogReopensAfterItsTimer) {
    TempDir t;
    std::string f = t.write("g.log", "");
    LogRecord r = make_record(f, LLOGWAT | LLOGTMD, 0);
    r.timer = 60;
    lg_log(&r, LLOG_GEN, "before");
    ASSERT_GT(r.fd, 0);
    // The file is moved aside and a new one laid in its place.
    ASSERT_EQ(0, std::rename(f.c_str(), t.file("g.old").c_str()));
    // The new file must be there before the reopening, because the log does not create one.
    t.write("g.log", "");
    lg_log(&r, LLOG_GEN, "within the timer");
    // Moving the opening time back by 61 seconds runs out the timer of 60 without a wait.
    r.opened -= 61;
    lg_log(&r, LLOG_GEN, "after the timer");
    lg_close(&r);
    std::string old = TempDir::read(t.file("g.old"));
    std::string fresh = TempDir::read(f);
    EXPECT_NE(std::string::npos, old.find("within the timer"));
    EXPECT_EQ(std::string::npos, old.find("after the timer"));
    EXPECT_NE(std::string::npos, fresh.find("after the timer"));
}

// The name is cut or padded with blanks to six characters and followed by the last four digits of
// the process id, so tags have the same width: tobrin-long becomes tobrin and ab gets four blanks.
TEST(Log, TagTakesProgramNameAndPid) {
    LogRecord r{};
    std::snprintf(r.tag, sizeof r.tag, "UA-0000");
    lg_tag(&r, "tobrin-long");
    char want[32];
    std::snprintf(want, sizeof want, "tobrin%04d", static_cast<int>(getpid() % 10000));
    EXPECT_STREQ(want, r.tag);
    lg_tag(&r, "ab");
    std::snprintf(want, sizeof want, "ab    %04d", static_cast<int>(getpid() % 10000));
    EXPECT_STREQ(want, r.tag);
}

// When result is -1 the members after it are not compared, so those cases leave them null or zero.
struct TaiCase {
    const char *text;
    int result;
    const char *file;
    int level, size, flags, timer;
};

class LogTai : public testing::TestWithParam<TaiCase> {};

TEST_P(LogTai, ReadsSettings) {
    const TaiCase &c = GetParam();
    std::vector<char> buf(c.text, c.text + std::strlen(c.text) + 1);
    char *fields[100];
    int n = str2fields(buf.data(), 100, fields, nullptr);
    ASSERT_GE(n, 0);
    LogRecord r{};
    // The record starts with known values, so that a setting not named in the text can be seen to
    // stay: "level=fat" changes the level and leaves the file "old" and the size 40.
    r.file = "old";
    r.level = LLOG_FST;
    r.size = 40;
    r.flags = LLOGCLS;
    errno = 0;
    EXPECT_EQ(c.result, lg_tai(n, fields, &r));
    if (c.result < 0) {
        EXPECT_EQ(EINVAL, errno);
        return;
    }
    EXPECT_STREQ(c.file, r.file);
    EXPECT_EQ(c.level, r.level);
    EXPECT_EQ(c.size, r.size);
    EXPECT_EQ(c.flags, r.flags);
    EXPECT_EQ(c.timer, r.timer);
}

// A first field without a key is the file name; a second one, as in "y z", is an error, and so is
// an unknown key, level or stat word. Several stat words add up, as cycle and wait do to 0x07.
// Words are matched without regard to case, and a number may replace them: stat=012 is read as
// octal, which is 10.
INSTANTIATE_TEST_SUITE_P(
    Syntax, LogTai,
    testing::Values(TaiCase{"x.log level=ftr size=10", 1, "x.log", 55, 10, LLOGCLS, 0},
                    TaiCase{"level=fat", 1, "old", -1, 40, LLOGCLS, 0},
                    TaiCase{"y level=33 stat=cycle stat=wait", 1, "y", 33, 40, 0x07, 0},
                    TaiCase{"y stat=timed timer=20", 1, "y", 25, 40, 0x0C, 20},
                    TaiCase{"y stat=some", 1, "y", 25, 40, 0x05, 0},
                    TaiCase{"y stat=012", 1, "y", 25, 40, 012, 0},
                    TaiCase{"y STAT=Close LEVEL=Gen", 1, "y", 10, 40, LLOGCLS, 0},
                    TaiCase{"y z", -1, nullptr, 0, 0, 0, 0},
                    TaiCase{"y colour=red", -1, nullptr, 0, 0, 0, 0},
                    TaiCase{"y level=loud", -1, nullptr, 0, 0, 0, 0},
                    TaiCase{"y stat=often", -1, nullptr, 0, 0, 0, 0}));

// The key hdr sets the tag as given; the program name and process id come in only through lg_tag.
TEST(Log, TaiSetsTag) {
    char text[] = "m.log hdr=QQ-0000";
    char *fields[10];
    int n = str2fields(text, 10, fields, nullptr);
    LogRecord r{};
    EXPECT_EQ(1, lg_tai(n, fields, &r));
    EXPECT_STREQ("QQ-0000", r.tag);
}

} // namespace
