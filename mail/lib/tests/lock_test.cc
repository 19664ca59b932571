/*
 * Checks that files are opened together with a lock, through descriptors with lk_open and lk_close
 * and through streams with lk_fopen and lk_fclose. The fixture lays out a new file with known
 * contents for each test. A LockHolder plays the other user of the file: it either holds a lock
 * that the calls under test run into, or is used to find out whether they hold one themselves.
 */
#include "skerry/lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "lock_holder.h"
#include "temp_dir.h"

namespace {

class Lock : public testing::Test {
  protected:
    // dir has to be declared before file, because members are initialised in this order and file
    // is made inside it.
    TempDir dir;
    std::string file = dir.write("box", "old contents\n");
};

TEST_F(Lock, FreeFileLocksAndUnlocks) {
    int fd = lk_open(file.c_str(), O_RDWR, "dir", nullptr, 0);
    ASSERT_GE(fd, 0);
    LockHolder h;
    // The holder serves as a probe: it cannot get the lock while fd is open and gets it once
    // lk_close has run.
    EXPECT_FALSE(lock_hold_start(file.c_str(), true, &h)); // we hold it now
    EXPECT_EQ(0, lk_close(fd, file.c_str(), nullptr, nullptr));
    EXPECT_TRUE(lock_hold_start(file.c_str(), true, &h));
    lock_hold_stop(&h);
    // Closing a descriptor of -1 counts as done, so a caller may close after a failed open.
    EXPECT_EQ(0, lk_close(-1, nullptr, nullptr, nullptr));
}

// held_write gives the holder an exclusive lock instead of a shared one, flags are those passed to
// lk_open, and ok says whether both may have the file at once.
struct HeldCase {
    bool held_write;
    int flags;
    bool ok;
};

class LockHeld : public Lock, public testing::WithParamInterface<HeldCase> {};

TEST_P(LockHeld, ConflictFailsAtOnceWithBusy) {
    const HeldCase &c = GetParam();
    LockHolder h;
    ASSERT_TRUE(lock_hold_start(file.c_str(), c.held_write, &h));
    // Cleared first, so that the ETXTBSY below can come only from this attempt.
    errno = 0;
    int fd = lk_open(file.c_str(), c.flags, nullptr, nullptr, 0);
    if (c.ok) {
        EXPECT_GE(fd, 0);
        lk_close(fd, file.c_str(), nullptr, nullptr);
    } else {
        EXPECT_EQ(-1, fd);
        EXPECT_EQ(ETXTBSY, errno);
    }
    lock_hold_stop(&h);
}

// Two readers may share the file; a writer on either side makes the open fail.
INSTANTIATE_TEST_SUITE_P(Kinds, LockHeld,
                         testing::Values(HeldCase{true, O_RDONLY, false},
                                         HeldCase{true, O_RDWR, false},
                                         HeldCase{false, O_RDONLY, true},
                                         HeldCase{false, O_WRONLY, false}));

// ETXTBSY is kept for a lock held by someone else. Mode "w" may create a file but not the
// directories above it, so the second open fails with ENOENT too.
TEST_F(Lock, OtherFailuresKeepTheirError) {
    errno = 0;
    EXPECT_EQ(-1, lk_open(dir.file("missing").c_str(), O_RDONLY, nullptr, nullptr, 0));
    EXPECT_EQ(ENOENT, errno);
    EXPECT_EQ(nullptr, lk_fopen(dir.file("no/such/dir").c_str(), "w", nullptr, nullptr, 0));
    EXPECT_EQ(ENOENT, errno);
}

// The mode is checked before the file is touched, so a bad one neither creates the new file nor
// empties the old one.
TEST_F(Lock, BadModeTouchesNothing) {
    std::string fresh = dir.file("fresh");
    EXPECT_EQ(nullptr, lk_fopen(fresh.c_str(), "x", nullptr, nullptr, 0));
    EXPECT_EQ(nullptr, lk_fopen(fresh.c_str(), "rw", nullptr, nullptr, 0));
    EXPECT_EQ(nullptr, lk_fopen(file.c_str(), "b", nullptr, nullptr, 0));
    EXPECT_NE(0, access(fresh.c_str(), F_OK));
    EXPECT_EQ("old contents\n", TempDir::read(file));
}

// Mode "w" may empty the file only once it has the lock. Truncating as part of the open would
// destroy the data that the holder is still reading.
TEST_F(Lock, WriteOpenOfABusyFileKeepsItsData) {
    LockHolder h;
    ASSERT_TRUE(lock_hold_start(file.c_str(), false, &h));
    errno = 0;
    EXPECT_EQ(nullptr, lk_fopen(file.c_str(), "w", nullptr, nullptr, 0));
    EXPECT_EQ(ETXTBSY, errno);
    lock_hold_stop(&h);
    EXPECT_EQ("old contents\n", TempDir::read(file));
}

struct ModeCase {
    const char *mode;
    const char *after; // file contents after writing "new"
    bool readable;
};

class LockModes : public Lock, public testing::WithParamInterface<ModeCase> {};

TEST_P(LockModes, OpensAsTheModeSays) {
    const ModeCase &c = GetParam();
    FILE *fp = lk_fopen(file.c_str(), c.mode, nullptr, nullptr, 0);
    ASSERT_NE(nullptr, fp);
    if (c.readable) {
        // Four zeroed bytes with at most three read keep buf a valid string, also for "w+", where
        // the file is already empty and nothing is read.
        char buf[4] = {};
        std::fread(buf, 1, 3, fp);
        EXPECT_STREQ(c.mode[0] == 'w' ? "" : "old", buf);
        // C requires a seek between reading and writing on one stream. It also moves "r+" to the
        // end, so "new" is appended and does not overwrite the text after "old".
        std::fseek(fp, 0, SEEK_END);
    }
    if (c.mode[0] != 'r' || c.mode[1] == '+')
        std::fputs("new", fp);
    EXPECT_EQ(0, lk_fclose(fp, file.c_str(), nullptr, nullptr));
    EXPECT_EQ(c.after, TempDir::read(file));
}

INSTANTIATE_TEST_SUITE_P(Modes, LockModes,
                         testing::Values(ModeCase{"r", "old contents\n", true},
                                         ModeCase{"r+", "old contents\nnew", true},
                                         ModeCase{"w", "new", false}, ModeCase{"w+", "new", true},
                                         ModeCase{"a", "old contents\nnew", false},
                                         ModeCase{"a+", "old contents\nnew", true}));

// Unlike fopen, lk_fopen creates a missing file even for "r". The umask is cleared so that 0600 is
// shown to be the mode asked for, not one that the mask has cut down.
TEST_F(Lock, ReadModeCreatesWithMailboxMode) {
    std::string fresh = dir.file("created");
    umask(0);
    FILE *fp = lk_fopen(fresh.c_str(), "r", nullptr, nullptr, 0);
    ASSERT_NE(nullptr, fp);
    lk_fclose(fp, nullptr, nullptr, nullptr);
    struct stat st;
    ASSERT_EQ(0, stat(fresh.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    EXPECT_EQ(0, lk_fclose(nullptr, nullptr, nullptr, nullptr));
}

} // namespace
