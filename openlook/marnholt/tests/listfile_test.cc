/*
 * Tests the list file code on real files in temporary directories and on streams in memory,
 * without X. Normalising and validation run from tables. Tests that need another user or their own
 * mounts fork a child, which gives up its rights or changes its namespace and reports through its
 * exit status, so the parent stays root for the tests after it. The access and save tests rely on
 * starting as root.
 */
#include "listfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

using namespace marnholt;

namespace {

struct TempDir {
    std::string path;
    TempDir() {
        char t[] = "/tmp/marnholt-test.XXXXXX";
        path = mkdtemp(t);
        // mkdtemp makes the directory with mode 0700; the children running as other users must be
        // able to search it.
        chmod(path.c_str(), 0755);
    }
    // A child that leaves by _exit skips this destructor, so the directory is removed by the
    // parent alone.
    ~TempDir() { system(("rm -rf " + path).c_str()); }
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// The temporary stream is closed at the end of the statement, so the contents are in the file on
// return.
void write_file(const std::string& p, const std::string& s) { std::ofstream(p) << s; }
std::string read_file(const std::string& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::vector<std::string> read_entries(const std::string& text, Normaliser n) {
    // The stream reads the string's own memory. Mode "r" means nothing is written through the
    // cast.
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    std::vector<std::string> out;
    std::string e;
    while (GetLine(f, n, &e)) out.push_back(e);
    fclose(f);
    return out;
}

}  // namespace

TEST(MarnholtNormalise, Table) {
    struct Row {
        Normaliser n;
        const char* line;
        const char* want;
    } rows[] = {
        {normalise_display, "a b c d # x\n", "a              b              c"},
        {normalise_display, "\tdisp\thost  net\n", "disp           host           net"},
        {normalise_display, "p q\n", ""},
        {normalise_display, "   \n", ""},
        {normalise_display, "# only a comment\n", ""},
        {normalise_display, "a b #c\n", ""},
        {normalise_host, "  host1  other\n", "host1"},
        {normalise_host, "\thost2\n", "host2"},
        {normalise_host, "   \t \n", ""},
        {normalise_host, "#host3\n", ""},
        {normalise_host, "h4#c\n", "h4"},
    };
    for (const Row& r : rows) EXPECT_EQ(r.n(r.line), r.want) << r.line;
}

TEST(MarnholtGetLine, SkipsEmptyAndDiscardsRestOfLongLine) {
    // The long line has 1507 characters before its newline. The first 1023 become the entry, and
    // the remainder, " tail" included, must not turn up as another one.
    std::string longline = "h" + std::string(1500, 'x') + " tail\nnext\n";
    std::vector<std::string> got = read_entries("\n#c\n  \nfirst\n" + longline, normalise_host);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "first");
    EXPECT_EQ(got[1].size(), 1023u);
    EXPECT_EQ(got[2], "next");
    // "p q" has two words where a display entry needs three, so it yields nothing.
    EXPECT_EQ(read_entries("a b c d # x\np q\n", normalise_display),
              std::vector<std::string>{"a              b              c"});
}

TEST(MarnholtValidate, Table) {
    struct Row {
        std::string value;
        const char* illegal;
        const char* want;
    } rows[] = {
        {"host", kOtherIllegal, ""},
        {"unix:0", kOtherIllegal, ""},
        {"a:b", kDisplayIllegal, "Entry contains an illegal character: `:'."},
        {"a#b", kOtherIllegal, "Entry contains an illegal character: `#'."},
        {"", kOtherIllegal, "Entry is empty."},
        {std::string(1023, 'a'), kOtherIllegal, ""},
        {std::string(1024, 'a'), kOtherIllegal, "Entry is too long."},
        {"a\tb", kOtherIllegal, "Entry contains a white-space character."},
        {"a b", kOtherIllegal, "Entry contains a white-space character."},
        {"a\x01", kOtherIllegal, "Entry contains an unprintable character."},
        {"caf\xc3\xa9", kOtherIllegal, "Entry contains an unprintable character."},
        // the first failure in order wins
        {":\x01 ", kDisplayIllegal, "Entry contains an illegal character: `:'."},
        {"\x01:", kDisplayIllegal, "Entry contains an unprintable character."},
        {" :", kDisplayIllegal, "Entry contains a white-space character."},
        {std::string(1030, ' '), kOtherIllegal, "Entry is too long."},
    };
    for (const Row& r : rows) EXPECT_EQ(validate_entry(r.value, r.illegal), r.want) << r.value;
}

TEST(MarnholtFatal, LineCarriesSystemError) {
    Fatal f{true, "Can't stat /x", ENOENT};
    EXPECT_EQ(fatal_line("marnholt", f), "marnholt: Can't stat /x (No such file or directory)");
    f.err = 0;
    EXPECT_EQ(fatal_line("marnholt", f), "marnholt: Can't stat /x");
}

// check_access in a child with the given effective ids; the flags as bits.
static int access_as(uid_t uid, gid_t gid, const std::string& path) {
    pid_t pid = fork();
    if (pid == 0) {
        // The user id goes last: once root is given up, changing the groups would be refused.
        if (uid != 0 && (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 ||
                         setresuid(uid, uid, uid) != 0))
            _exit(100);
        Fatal f;
        Access a = check_access(path, &f);
        // The flags give 0 to 7, so 64 for a fatal error and 100 for a failed change of ids cannot
        // be mistaken for a result.
        _exit(f.set ? 64 : (a.exists * 4 + a.readable * 2 + a.writable));
    }
    int st;
    waitpid(pid, &st, 0);
    return WEXITSTATUS(st);
}

TEST(MarnholtAccess, OwnerGroupOtherAndMissing) {
    ASSERT_EQ(geteuid(), 0u) << "the table runs as root and as other users";
    TempDir d;
    std::string f = d.file("f");
    write_file(f, "x\n");
    // With this owner and group the rows choose a class by their ids: uid 1000 is the owner, gid
    // 2000 the group, and uid 1001 with gid 9 falls to others.
    chown(f.c_str(), 1000, 2000);
    struct Row {
        mode_t mode;
        uid_t uid;
        gid_t gid;
        int want;  // exists*4 + readable*2 + writable
    } rows[] = {
        {0000, 0, 0, 7},       {0600, 1000, 9, 7},   {0400, 1000, 9, 6},
        {0200, 1000, 9, 5},    {0066, 1000, 9, 4},   {0060, 1001, 2000, 7},
        {0040, 1001, 2000, 6}, {0606, 1001, 2000, 4}, {0006, 1001, 9, 7},
        {0004, 1001, 9, 6},    {0660, 1001, 9, 4},
    };
    // The rows that expect 4 show that classes do not add up: under mode 0606 a member of group
    // 2000 gets neither flag, though others may read and write.
    for (const Row& r : rows) {
        chmod(f.c_str(), r.mode);
        EXPECT_EQ(access_as(r.uid, r.gid, f), r.want) << std::oct << r.mode << " uid " << r.uid;
    }
    // missing: the directory's bits
    chmod(d.path.c_str(), 0755);
    // 3 is readable plus writable without exists, since the bits come from the directory. For uid
    // 1001 mode 0755 leaves just the read bit, which makes 2.
    EXPECT_EQ(access_as(0, 0, d.file("none")), 3);
    EXPECT_EQ(access_as(1001, 9, d.file("none")), 2);
    chmod(d.path.c_str(), 0777);
    EXPECT_EQ(access_as(1001, 9, d.file("none")), 3);
    // EACCES on the way: no flag at all
    mkdir(d.file("closed").c_str(), 0700);
    EXPECT_EQ(access_as(1001, 9, d.file("closed/x")), 0);
    // a file in place of a directory
    EXPECT_EQ(access_as(1001, 9, f + "/x"), 0);
}

TEST(MarnholtLoad, FooterMessages) {
    TempDir d;
    std::string f = d.file("X0.hosts");
    Fatal fatal;
    // The file does not exist yet, but its directory is there and root may write to it, so the
    // load succeeds with no entries and no message.
    LoadResult r = load_list(f, ListKind::Hosts, &fatal);
    EXPECT_FALSE(fatal.set);
    EXPECT_TRUE(r.writable);
    EXPECT_EQ(r.footer, "");
    EXPECT_TRUE(r.entries.empty());
    write_file(f, "  one\n#c\n\ntwo three\n");
    r = load_list(f, ListKind::Hosts, &fatal);
    EXPECT_EQ(r.entries, (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(fatal.set);
    // A fresh Fatal keeps this case apart from the loads before it. The parent directory is
    // missing too, so the message names the directory and not the file.
    Fatal missing_dir;
    load_list(d.file("no/such"), ListKind::Hosts, &missing_dir);
    EXPECT_TRUE(missing_dir.set);
    EXPECT_EQ(missing_dir.message, "Can't stat " + d.file("no"));
}

TEST(MarnholtSave, ApplyAndResetFlags) {
    TempDir d;
    std::string f = d.file("X0.hosts");
    write_file(f, "old\n");
    // Mode, owner and time are unusual values, so a file created anew with defaults would show up
    // in the checks below.
    chmod(f.c_str(), 0640);
    chown(f.c_str(), 1234, 4321);
    struct timespec ts[2] = {{1000000, 0}, {1000000, 0}};
    utimensat(AT_FDCWD, f.c_str(), ts, 0);

    ListState st;
    Fatal fatal;
    std::vector<std::string> e{"a", "", "b"};
    // With changed unset the file is not touched, which the old time stamp proves, and the empty
    // entry stays in e until a real save.
    EXPECT_EQ(apply_list(&st, f, &e, &fatal), "No changes need to be saved.");
    EXPECT_TRUE(st.verify);
    struct stat s;
    stat(f.c_str(), &s);
    EXPECT_EQ(s.st_mtime, 1000000);
    EXPECT_EQ(read_file(f), "old\n");

    std::string footer;
    EXPECT_FALSE(reset_list(&st, &footer));
    EXPECT_EQ(footer, "No changes have been made.");
    EXPECT_FALSE(st.verify);

    // Stands for an edit in the window; apply_list itself clears the flag after a good save.
    st.changed = true;
    EXPECT_EQ(apply_list(&st, f, &e, &fatal), "");
    EXPECT_FALSE(fatal.set);
    EXPECT_FALSE(st.changed);
    EXPECT_EQ(e, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(read_file(f), "a\nb\n");
    // The path now names a different file, renamed into place, so these values hold only if
    // save_list copied them from the old one.
    stat(f.c_str(), &s);
    EXPECT_EQ(s.st_mode & 07777, 0640u);
    EXPECT_EQ(s.st_uid, 1234u);
    EXPECT_EQ(s.st_gid, 4321u);

    st.changed = true;
    // Returns true to ask for a reload; the file and the entries are not touched by the call.
    EXPECT_TRUE(reset_list(&st, &footer));
    EXPECT_FALSE(st.changed);
}

TEST(MarnholtSave, ThroughSymlinkReplacesTarget) {
    TempDir d;
    write_file(d.file("real"), "x\n");
    // The link is relative, so it resolves correctly only from the directory it lies in, not from
    // the test's working directory.
    symlink("real", d.file("link").c_str());
    Fatal fatal;
    EXPECT_EQ(save_list(d.file("link"), {"y"}, &fatal), "");
    EXPECT_EQ(read_file(d.file("real")), "y\n");
    struct stat s;
    // lstat looks at the link itself. stat would follow it and could not tell whether the link had
    // been replaced by a plain file.
    lstat(d.file("link").c_str(), &s);
    EXPECT_TRUE(S_ISLNK(s.st_mode));
}

TEST(MarnholtSave, UnwritableDirectoryWritesInPlaceOrRefuses) {
    TempDir d;
    std::string f = d.file("hosts");
    write_file(f, "x\n");
    chmod(f.c_str(), 0666);
    // The file may be written but nothing can be created beside it, so mkstemp fails and save_list
    // has to write in place.
    chmod(d.path.c_str(), 0555);
    pid_t pid = fork();
    if (pid == 0) {
        // Root would pass over the mode bits, so the child becomes an ordinary user.
        if (setresgid(9, 9, 9) || setresuid(1001, 1001, 1001)) _exit(100);
        Fatal fatal;
        if (!save_list(f, {"y"}, &fatal).empty() || fatal.set) _exit(1);
        // Here the file does not exist either, so the in-place open fails too, and that gives a
        // footer, not a fatal error. Exit status 1 means the first save failed and 2 a wrong
        // message.
        std::string msg = save_list(d.file("new"), {"z"}, &fatal);
        _exit(msg == "Can't open \"" + d.file("new") + "\" for writing." ? 0 : 2);
    }
    int st;
    waitpid(pid, &st, 0);
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_EQ(read_file(f), "y\n");
    chmod(d.path.c_str(), 0755);
}

// A full file system: the write fails, the old file stays whole.
TEST(MarnholtSave, FullFileSystemKeepsOldFile) {
    TempDir d;
    pid_t pid = fork();
    if (pid == 0) {
        // The child gets its own mount namespace, and private propagation keeps the tmpfs from
        // showing outside it. The mount goes away with the child.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", d.path.c_str(), "tmpfs", 0, "size=64k") != 0)
            _exit(100);
        std::string f = d.file("X0.hosts");
        std::string old = "keep\nthese\nlines\n";
        write_file(f, old);
        std::string fill = d.file("fill");
        int fd = open(fill.c_str(), O_WRONLY | O_CREAT, 0600);
        // Whole blocks fill most of the space, then single bytes use up what a block no longer
        // fits into.
        std::string block(4096, 'f');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        while (write(fd, "f", 1) > 0) {
        }
        close(fd);
        // 200 entries of 101 bytes with their newlines make 20,200 bytes, for which the full file
        // system has no room.
        std::vector<std::string> big(200, std::string(100, 'n'));
        Fatal fatal;
        save_list(f, big, &fatal);
        if (!fatal.set || fatal.message != "Failed to write to " + f) _exit(1);
        // The failed write went to the temporary file, so the list under its own name must still
        // hold the three old lines.
        if (read_file(f) != old) _exit(2);
        _exit(0);
    }
    int st;
    waitpid(pid, &st, 0);
    EXPECT_EQ(WEXITSTATUS(st), 0) << "100: no private mount, 1: no failure, 2: old file cut";
}
