// The directory manager over a scratch tree: patterns, sort codes, links,
// the read position and the failure messages.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "dirmgr.h"
#include "pattern.h"

namespace quibrel {
namespace {

// Gives each test a scratch directory of its own, so the entries a manager finds are those the
// test made plus "." and "..".
class DirMgrTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array, since mkdtemp replaces the X's in place.
        char tmpl[] = "/tmp/quibrel-dirmgr.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }
    void file(const std::string& name, size_t size = 0, time_t atime = 1000000000) {
        std::string p = dir + "/" + name;
        // The temporary stream is closed at the end of this statement, so the write cannot disturb
        // the times set next.
        std::ofstream(p) << std::string(size, 'x');
        // Access and modification time get the same value, so no test here can tell which of the
        // two a time sort uses.
        struct timespec ts[2] = {{atime, 0}, {atime, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), ts, 0), 0);
    }
    // The names a manager yields from its position on.
    static std::vector<std::string> names(DirectoryMgr* dm) {
        // Leaves the manager at its end; a second call lists nothing unless something rewinds in
        // between. Names are copied, so the result outlives the manager.
        std::vector<std::string> out;
        while (DirectoryEntry* e = DirectoryMgrNext(dm)) out.push_back(e->name);
        return out;
    }
    static std::vector<std::string> sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
    std::string dir;
};

// Inside brackets '*', '.' and '?' stay as typed, the empty pattern becomes "$" alone, and '+' has
// no special treatment.
TEST(Pattern, ConvertsToAWholeNameExpression) {
    struct Case {
        const char *pattern, *regex;
    } cases[] = {
        {"*.hlp", ".*\\.hlp$"}, {"x[ab]*", "x[ab].*$"}, {"?", ".$"},
        {"[*.?]a", "[*.?]a$"},  {"", "$"},               {"a+b", "a+b$"},
    };
    for (const Case& c : cases) EXPECT_EQ(PatternToRegex(c.pattern), c.regex) << c.pattern;
}

TEST_F(DirMgrTest, PatternsKeepWholeNamesOnly) {
    // The near misses matter: "ahlp" would pass "*.hlp" if the dot were not escaped, and "a.hlpx"
    // and "a.hlp.old" if the match could stop early. "\xe9" is a single byte above ASCII, which
    // "?" must count as one character.
    for (const char* n : {"a.hlp", "b.hlp", "a.hlpx", "ahlp", "a.hlp.old", "xa", "xb", "xab",
                          "xc", "x", "q", "\xe9", "a+b"})
        file(n);
    struct Case {
        const char* pattern;
        std::vector<std::string> kept;
    } cases[] = {
        {"*.hlp", {"a.hlp", "b.hlp"}},
        {"*", {".", "..", "a+b", "a.hlp", "a.hlp.old", "a.hlpx", "ahlp", "b.hlp", "q", "x",
               "xa", "xab", "xb", "xc", "\xe9"}},
        {"x[ab]*", {"xa", "xab", "xb"}},
        {"?", {".", "q", "x", "\xe9"}},
        {"a+b", {"a+b"}},
        {"*.none", {}},
    };
    for (const Case& c : cases) {
        DirectoryMgr* dm = DirectoryMgrCreateForPattern(dir, 1, c.pattern);
        ASSERT_NE(dm, nullptr) << c.pattern;
        // Code 1 sorts by byte value, so "a+b" comes before "a.hlp" and "\xe9" last.
        EXPECT_EQ(names(dm), c.kept) << c.pattern;
        // 13 files plus "." and "..", whatever the pattern: total_count is taken before filtering,
        // selected_count after.
        EXPECT_EQ(dm->total_count, 15) << c.pattern;
        EXPECT_EQ(dm->selected_count, static_cast<int>(c.kept.size())) << c.pattern;
        DirectoryMgrDestroy(dm);
    }
}

// Sizes and times are chosen to give different orders: by size a, c, b (10, 20, 30), by time a, c,
// b after the two entries stamped 500, by name a, b, c.
TEST_F(DirMgrTest, EverySortCodeOrdersAsItSays) {
    file("b", 30, 3000);
    file("a", 10, 1000);
    file("c", 20, 2000);
    ASSERT_EQ(mkdir((dir + "/z").c_str(), 0755), 0);
    ASSERT_EQ(symlink("z", (dir + "/y").c_str()), 0);  // a link to a directory
    std::string z = dir + "/z", y = dir + "/y";
    // Done after the symlink is made, and older than the files' times, so z and y come first by
    // time.
    struct timespec ts[2] = {{500, 0}, {500, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, z.c_str(), ts, 0), 0);
    // Without AT_SYMLINK_NOFOLLOW the call would follow y and stamp z a second time.
    ASSERT_EQ(utimensat(AT_FDCWD, y.c_str(), ts, AT_SYMLINK_NOFOLLOW), 0);

    // One-letter names only, which leaves out "." and "..".
    DirectoryMgr* dm = DirectoryMgrCreateForPattern(dir, 0, "[a-z]");
    ASSERT_NE(dm, nullptr);
    // Code 0 keeps the directory's own order.
    std::vector<std::string> raw;
    // Reads the directory independently; nothing has changed in it since the manager did, so both
    // should see the same order.
    DIR* d = opendir(dir.c_str());
    while (struct dirent* e = readdir(d))
        if (e->d_name[0] != '.') raw.push_back(e->d_name);
    closedir(d);
    EXPECT_EQ(names(dm), raw);

    // Code 2 puts directories first, and the link y counts as one. Codes 5 and 6 run from oldest
    // to newest and back, yet y stays before z in both: equal times fall back to ascending names.
    struct Case {
        int code;
        std::vector<std::string> order;
    } cases[] = {
        {1, {"a", "b", "c", "y", "z"}},
        {2, {"y", "z", "a", "b", "c"}},
        {5, {"y", "z", "a", "c", "b"}},
        {6, {"b", "c", "a", "y", "z"}},
    };
    for (const Case& c : cases) {
        // The previous listing ran to the end, so sorting must also rewind or names() would come
        // back empty.
        ASSERT_TRUE(DirectoryMgrSortByCode(dm, c.code));
        EXPECT_EQ(names(dm), c.order) << "code " << c.code;
    }
    // Sizes: the link and the directory have sizes of their own; only the
    // files' order among themselves is fixed by the test.
    for (int code : {3, 4}) {
        ASSERT_TRUE(DirectoryMgrSortByCode(dm, code));
        std::vector<std::string> files;
        // Names below "d" are a, b and c; y and z drop out.
        for (const std::string& n : names(dm))
            if (n < "d") files.push_back(n);
        EXPECT_EQ(files, code == 3 ? (std::vector<std::string>{"a", "c", "b"})
                                   : (std::vector<std::string>{"b", "c", "a"}));
    }
    DirectoryMgrDestroy(dm);
}

TEST_F(DirMgrTest, LinksCarryTheirTypeAndFlags) {
    file("f", 5);
    ASSERT_EQ(mkdir((dir + "/d").c_str(), 0755), 0);
    ASSERT_EQ(symlink("missing", (dir + "/broken").c_str()), 0);
    ASSERT_EQ(symlink("d", (dir + "/todir").c_str()), 0);
    ASSERT_EQ(symlink("f", (dir + "/tofile").c_str()), 0);
    DirectoryMgr* dm = DirectoryMgrCreateForPattern(dir, 1, nullptr);
    ASSERT_NE(dm, nullptr);
    // target_size is what the entry's `target` status should hold, with -1 for directories, whose
    // size depends on the file system.
    struct Case {
        const char* name;
        uint16_t type, broken, to_dir;
        off_t target_size;
    } cases[] = {
        {"broken", kTypeSymLink, 1, 0, 7},  // own status copied: the link's length
        {"d", kTypeDirectory, 0, 0, -1},
        {"f", kTypeFile, 0, 0, 5},
        {"todir", kTypeSymLink, 0, 1, -1},
        {"tofile", kTypeSymLink, 0, 0, 5},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(DirectoryMgrSeekName(dm, c.name)) << c.name;
        DirectoryEntry* e = DirectoryMgrCurrent(dm);
        EXPECT_EQ(e->type, c.type) << c.name;
        EXPECT_EQ(e->broken_link, c.broken) << c.name;
        EXPECT_EQ(e->link_to_dir, c.to_dir) << c.name;
        if (c.target_size >= 0) {
            EXPECT_EQ(e->target.size, c.target_size) << c.name;
        }
    }
    ASSERT_TRUE(DirectoryMgrSeekName(dm, "tofile"));
    // A link's own size is the length of its text, here "f", while the target status gave the
    // file's 5 bytes.
    EXPECT_EQ(DirectoryMgrCurrent(dm)->own.size, 1) << "the link itself";
    // The manager stores a resolved path with a trailing slash, so the comparison must resolve
    // links in the scratch path too. realpath allocates the result, hence the free.
    char* real = realpath(dir.c_str(), nullptr);
    EXPECT_EQ(dm->stream.path, std::string(real) + "/");
    std::free(real);
    DirectoryMgrDestroy(dm);
}

TEST_F(DirMgrTest, PositionMovesAsNextPreviousAndSeekSay) {
    file("a");
    file("b");
    file("c");
    // Selects ".", "a", "b" and "c", at positions 0 to 3.
    DirectoryMgr* dm = DirectoryMgrCreateForPattern(dir, 1, "?");
    ASSERT_NE(dm, nullptr);
    // The position names the entry Next will return. Next returns it and then moves on; Previous
    // moves back first and then returns, so at position 0 it has nothing to give.
    EXPECT_EQ(DirectoryMgrPrevious(dm), nullptr);
    DirectoryEntry* first = DirectoryMgrNext(dm);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, ".");
    EXPECT_EQ(DirectoryMgrPrevious(dm), first) << "Previous after Next gives it again";
    EXPECT_TRUE(DirectoryMgrSeek(dm, 3));
    EXPECT_EQ(DirectoryMgrCurrent(dm)->name, "c");
    // Seek does not consume: Current and then Next both give entry 3, and only that Next moves
    // past the end.
    EXPECT_EQ(DirectoryMgrNext(dm)->name, "c");
    EXPECT_EQ(DirectoryMgrNext(dm), nullptr);
    EXPECT_EQ(DirectoryMgrCurrent(dm), nullptr);
    EXPECT_EQ(DirectoryMgrPrevious(dm)->name, "c");
    // Four entries are selected, so 4 is the first index out of range.
    EXPECT_FALSE(DirectoryMgrSeek(dm, 4));
    EXPECT_FALSE(DirectoryMgrSeek(dm, -1));
    EXPECT_FALSE(DirectoryMgrSeekName(dm, "zz"));
    EXPECT_EQ(DirectoryMgrCurrent(dm)->name, "c") << "a failed seek keeps the position";
    // A new filter refreshes and rewinds.
    EXPECT_TRUE(DirectoryMgrSetPattern(dm, "[ab]"));
    EXPECT_EQ(names(dm), (std::vector<std::string>{"a", "b"}));
    DirectoryMgrDestroy(dm);
}

TEST_F(DirMgrTest, EmptySelectionYieldsNothing) {
    file("a");
    DirectoryMgr* dm = DirectoryMgrCreateForPattern(dir, 2, "*.hlp");
    ASSERT_NE(dm, nullptr);
    // An empty selection is still a valid manager, not a failure; the 3 entries counted next are
    // "a", "." and "..".
    EXPECT_EQ(dm->selected_count, 0);
    EXPECT_EQ(dm->total_count, 3);
    EXPECT_EQ(DirectoryMgrNext(dm), nullptr);
    EXPECT_EQ(DirectoryMgrCurrent(dm), nullptr);
    DirectoryMgrDestroy(dm);
}

TEST_F(DirMgrTest, FailuresAreReported) {
    testing::internal::CaptureStderr();
    // An unknown sort code makes creation fail with a message, while the same mistake on an
    // existing manager below only returns false and leaves it to be destroyed as usual.
    EXPECT_EQ(DirectoryMgrCreateForPattern(dir, 7, "*"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Bad sort type 7\n");
    EXPECT_EQ(DirectoryMgrCreateForPattern(dir + "/none", 1, "*"), nullptr);
    file("f");
    EXPECT_EQ(DirectoryMgrCreateForPattern(dir + "/f", 1, "*"), nullptr) << "not a directory";
    DirectoryMgr* dm = DirectoryMgrCreateForPattern(dir, 1, "*");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(DirectoryMgrSortByCode(dm, -1));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Bad sort type -1\n");
    DirectoryMgrDestroy(dm);
    // "[" becomes "[$", a bracket never closed. The exit happens in a child process, so this test
    // carries on.
    EXPECT_EXIT(DirectoryMgrCreateForPattern(dir, 1, "["), ::testing::ExitedWithCode(255),
                "^Regular Expression Error 49\n$");
}

TEST_F(DirMgrTest, OwnedFilterDataIsFreedOnReplaceAndDestroy) {
    // Static, so that the lambdas need no capture and still convert to plain function pointers;
    // reset below in case the test is repeated in one process.
    static int freed = 0;
    freed = 0;
    auto keep = [](const DirectoryEntry*, void*) { return true; };
    auto release = [](void* p) {
        ++freed;
        delete static_cast<int*>(p);
    };
    DirectoryMgr* dm = DirectoryMgrCreate(dir, nullptr, keep, new int(1), release);
    ASSERT_NE(dm, nullptr);
    // Replacing the filter releases the old data (1); replacing again with unowned data releases
    // the second (2).
    DirectoryMgrSetFilter(dm, keep, new int(2), release);
    EXPECT_EQ(freed, 1);
    int unowned = 3;
    DirectoryMgrSetFilter(dm, keep, &unowned, nullptr);
    EXPECT_EQ(freed, 2);
    DirectoryMgrDestroy(dm);
    EXPECT_EQ(freed, 2) << "data the manager does not own is left alone";
    // The data is handed over even when creation fails, so a caller must not delete it after a
    // null result.
    EXPECT_EQ(DirectoryMgrCreate(dir + "/none", nullptr, keep, new int(4), release), nullptr);
    EXPECT_EQ(freed, 3);
}

TEST(DirectoryEntryPrint, PrintsNameSizeAndProtection) {
    DirectoryEntry e;
    e.name = "quibrel.hlp";
    e.own.size = 1234;
    e.own.prot = 0644;
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    DirectoryEntryPrint(f, &e);
    // buf and len are only dependable after a flush or close, and the buffer then belongs to the
    // caller.
    std::fclose(f);
    // The mode is printed in octal without the leading zero.
    EXPECT_EQ(std::string(buf, len), "         quibrel.hlp, Size    1234, Prot 644\n");
    std::free(buf);
}

}  // namespace
}  // namespace quibrel
