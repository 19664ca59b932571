// The built program against GNU cpio, the standard peer: archives each
// writes are read by the other, and restored trees compared.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "arc_builder.h"
#include "e2e_util.h"

using namespace ostrel_test;

namespace {

// A binary archive made byte-swapped, member by member.
std::string swap_binary(const std::string& in) {
    // Both byte orders share one layout: 26 bytes of two-byte header words, then the name and the
    // data, each padded to an even length. The header is turned pair by pair, while name, data and
    // padding are copied as they stand. The input has to be little-endian, because the lengths are
    // read low byte first.
    std::string out;
    size_t at = 0;
    auto w = [&](size_t i) {
        return static_cast<unsigned>(static_cast<uint8_t>(in[at + i])) |
               static_cast<unsigned>(static_cast<uint8_t>(in[at + i + 1])) << 8;
    };
    while (at + 26 <= in.size()) {
        unsigned ns = w(20);
        // The size takes two words with the high one first, although the bytes inside a word come
        // low first: 70000 is stored as the words 1 and 4464, 1 * 65536 + 4464.
        unsigned long fs = static_cast<unsigned long>(w(22)) << 16 | w(24);
        for (size_t i = 0; i < 26; i += 2) {
            out += in[at + i + 1];
            out += in[at + i];
        }
        // An odd length is followed by one pad byte. The name "a" with its NUL takes 2 bytes and 3
        // bytes of data take 4, so the body is 6 and the next header starts 32 bytes after this
        // one.
        size_t body = ns + (ns & 1) + fs + (fs & 1);
        std::string name = in.substr(at + 26, ns - 1);
        out += in.substr(at + 26, body);
        at += 26 + body;
        // The trailer has been copied by now. The filling that may follow it in the last block
        // holds no header but would be read as one, so the loop must stop here.
        if (name == "TRAILER!!!") break;
    }
    return out;
}

// Each test starts with a filled `src` and an empty `dst` side by side. Archives go beside them,
// as `../arc`, so that `find .` run in `src` does not pick up the archive being written.
class OstrelPeer : public ::testing::Test {
  protected:
    void SetUp() override {
        make_tree(tmp / "src");
        mkdir((tmp / "dst").c_str(), 0755);
    }
    // The restored tree beside the source; GNU cpio sets no times on
    // symbolic links and leaves a directory's as its contents made it.
    void expect_same_tree(bool all_times) {
        EXPECT_EQ(describe(tmp / "dst", all_times, all_times),
                  describe(tmp / "src", all_times, all_times));
    }
    TmpDir tmp;
};

TEST_F(OstrelPeer, CpioReadsWhatOstrelWrites) {
    Ran w = sh(tmp / "src", "find . | $OSTREL -o ../arc");
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(w.err, "");
    Ran r = sh(tmp / "dst", "cpio -idm --quiet < ../arc");
    ASSERT_EQ(r.status, 0) << r.err;
    expect_same_tree(false);
    Ran t = sh(tmp.path, "cpio -it --quiet < arc | sort; echo --; $OSTREL -t arc | sort");
    // What comes before `sep` is cpio's list; `sep + 3` steps over the two dashes and the newline
    // to ostrel's. Both are sorted, so just the names count.
    size_t sep = t.out.find("--\n");
    EXPECT_EQ(t.out.substr(0, sep), t.out.substr(sep + 3));
}

TEST_F(OstrelPeer, OstrelReadsEveryFormCpioWrites) {
    struct Case {
        const char* label;
        const char* make;
    } cases[] = {
        {"odc", "find . | cpio -o --quiet -H odc > ../arc"},
        {"bin", "find . | cpio -o --quiet -H bin > ../arc"},
        {"swapped", "find . | cpio -o --quiet -H bin > ../arc.le"},
    };
    for (auto& c : cases) {
        // Without a fresh `dst`, files restored from the form before would still be there and
        // could hide a member that this form failed to restore.
        sh(tmp.path, "rm -rf dst && mkdir dst");
        Ran w = sh(tmp / "src", c.make);
        ASSERT_EQ(w.status, 0) << w.err;
        if (std::string(c.label) == "swapped")
            spit(tmp / "arc", swap_binary(slurp(tmp / "arc.le")));
        Ran r = sh(tmp / "dst", "$OSTREL -i ../arc");
        EXPECT_EQ(r.status, 0) << c.label << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.label;
        EXPECT_EQ(describe(tmp / "dst"), describe(tmp / "src")) << c.label;
    }
}

TEST_F(OstrelPeer, OwnRoundTripKeepsHolesAndLinks) {
    Ran w = sh(tmp / "src", "find . | $OSTREL -o ../arc && cd ../dst && $OSTREL -i ../arc");
    ASSERT_EQ(w.status, 0) << w.err;
    expect_same_tree(true);
    struct stat st;
    ASSERT_EQ(stat((tmp / "dst/holey").c_str(), &st), 0);
    // st_blocks counts units of 512 bytes. `holey` is 1048576 bytes long with 4 bytes written at
    // each end, so a copy that kept its hole needs a few blocks, far less than the 65536 bytes
    // allowed.
    EXPECT_LT(st.st_blocks * 512, 65536) << "the hole was written out";
    // The same archive is read again: keeping the hole is decided on extraction, and with -j the
    // zeros take up the full 1048576 bytes on disk.
    sh(tmp.path, "rm -rf dst && mkdir dst && cd dst && $OSTREL -ij ../arc");
    ASSERT_EQ(stat((tmp / "dst/holey").c_str(), &st), 0);
    EXPECT_GE(st.st_blocks * 512, 1048576) << "-j writes zero blocks";
}

TEST_F(OstrelPeer, NewcIsUnrecognizable) {
    sh(tmp / "src", "find . | cpio -o --quiet -H newc > ../arc");
    Ran r = sh(tmp / "dst", "$OSTREL -t ../arc");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ostrel: \"../arc\": Unrecognizable archive\n");
    EXPECT_EQ(r.out, "");
}

TEST(OstrelArchive, OneMemberByteLayout) {
    TmpDir tmp;
    spit(tmp / "a", "z");
    chmod((tmp / "a").c_str(), 0644);
    // The leading zero makes these octal literals, so the same digits come back in the header's
    // time field. The time is set after the file is written, because writing would change it.
    struct timespec ts[2] = {{01234567, 0}, {01234567, 0}};
    utimensat(AT_FDCWD, (tmp / "a").c_str(), ts, 0);
    Ran w = sh(tmp.path, "echo a | $OSTREL -o arc");
    ASSERT_EQ(w.status, 0) << w.err;
    std::string arc = slurp(tmp / "arc");
    ASSERT_EQ(arc.size(), 5120u);
    struct stat st;
    stat((tmp / "a").c_str(), &st);
    char owner[32];
    // The owner is whoever runs the test, so the expected text is taken from the file itself: 16
    // bits of each id as six octal digits.
    snprintf(owner, sizeof owner, "%06o%06o", st.st_uid & 0xffff, st.st_gid & 0xffff);
    EXPECT_EQ(arc.substr(0, 6), "070707");
    EXPECT_EQ(arc.substr(18, 6), "100644") << "mode";
    EXPECT_EQ(arc.substr(24, 12), owner) << "owner and group";
    EXPECT_EQ(arc.substr(36, 6), "000001") << "links";
    EXPECT_EQ(arc.substr(42, 6), "000000") << "special device";
    EXPECT_EQ(arc.substr(48, 11), "00001234567") << "time";
    EXPECT_EQ(arc.substr(59, 6), "000002") << "name size";
    EXPECT_EQ(arc.substr(65, 11), "00000000001") << "data size";
    EXPECT_EQ(arc.substr(76, 3), std::string("a\0z", 3));
    std::string trailer = arc.substr(79, 87);
    // In order: the magic, five zero fields, one link, zeros for special device and time, the name
    // size 11 as 000013, and the data size 011532. That is 4954, the padding counted as the
    // trailer's own data: 79 + 87 + 4954 = 5120.
    EXPECT_EQ(trailer, "070707" + std::string(30, '0') + "000001" + std::string(17, '0') +
                           "000013" + "00000011532" + std::string("TRAILER!!!\0", 11));
    EXPECT_EQ(arc.find_first_not_of('\0', 166), std::string::npos) << "only zeros follow";
    // The trailer unit: "x" counts the block size set before it.
    Ran e = sh(tmp.path, "echo a | $OSTREL -o -e 1b arc512 && echo a | $OSTREL -o -b 1k -e 3x arc3k");
    ASSERT_EQ(e.status, 0) << e.err;
    EXPECT_EQ(slurp(tmp / "arc512").size(), 512u);
    EXPECT_EQ(slurp(tmp / "arc3k").size(), 3072u);
}

TEST(OstrelArchive, HardLinksWithAndWithoutSeparateData) {
    TmpDir tmp;
    spit(tmp / "x", std::string(100, 'x'));
    link((tmp / "x").c_str(), (tmp / "y").c_str());
    spit(tmp / "p", "other");
    link((tmp / "p").c_str(), (tmp / "q").c_str());
    Ran a = sh(tmp.path, "printf 'x\\ny\\np\\nq\\n' | $OSTREL -o a1 && printf 'x\\ny\\n' | $OSTREL -ol a2");
    ASSERT_EQ(a.status, 0) << a.err;
    // Members in order x y p q: sizes, and inode numbers equal only within a file.
    auto fields = [](const std::string& arc) {
        std::vector<std::pair<std::string, std::string>> out;  // dev+ino, size
        // Steps from header to header by the stored name and data sizes; the ASCII form has no
        // padding to round up for. The trailer is a member too and must end the walk before it is
        // pushed, or `m1` would have five entries.
        for (size_t at = 0; at + 76 <= arc.size();) {
            unsigned long ns = std::stoul(arc.substr(at + 59, 6), nullptr, 8);
            unsigned long fs = std::stoul(arc.substr(at + 65, 11), nullptr, 8);
            if (arc.compare(at + 76, 10, "TRAILER!!!") == 0) break;
            out.push_back({arc.substr(at + 6, 12), std::to_string(fs)});
            at += 76 + ns + fs;
        }
        return out;
    };
    auto m1 = fields(slurp(tmp / "a1"));
    ASSERT_EQ(m1.size(), 4u);
    EXPECT_EQ(m1[0].second, "100");
    EXPECT_EQ(m1[1].second, "0") << "a repeated link carries no data";
    EXPECT_EQ(m1[0].first, m1[1].first);
    EXPECT_EQ(m1[2].first, m1[3].first);
    EXPECT_NE(m1[0].first, m1[2].first);
    auto m2 = fields(slurp(tmp / "a2"));
    ASSERT_EQ(m2.size(), 2u);
    EXPECT_EQ(m2[1].second, "100") << "-l: each link carries the data";
    // Both ways of storing links must restore alike: one inode under two names, with the 100 bytes
    // readable through y even where y's member carried none.
    for (const char* arc : {"a1", "a2"}) {
        sh(tmp.path, std::string("rm -rf d && mkdir d && cd d && $OSTREL -i ../") + arc);
        struct stat sx, sy;
        ASSERT_EQ(stat((tmp / "d/x").c_str(), &sx), 0) << arc;
        ASSERT_EQ(stat((tmp / "d/y").c_str(), &sy), 0) << arc;
        EXPECT_EQ(sx.st_ino, sy.st_ino) << arc;
        EXPECT_EQ(slurp(tmp / "d/y"), std::string(100, 'x')) << arc;
    }
    Ran t = sh(tmp.path, "$OSTREL -tl a1 && $OSTREL -tu a2");
    EXPECT_EQ(t.out, "x\ny -> x\np\nq -> p\nx\ny\n");
}

TEST(OstrelArchive, InodeNumbersBeyondSixteenBitsStayApart) {
    TmpDir tmp;
    Hdr a, b;
    // 0200001 is 65537, whose low 16 bits are 1, the inode number of b. The link counts of 2 mark
    // both as linked files; with numbers cut to 16 bits, b would pass for a second name of a and
    // lose its own data.
    a.ino = 0200001, b.ino = 0000001;
    a.nlink = b.nlink = 2;
    spit(tmp / "arc", ascii_member("a", "first", a) + ascii_member("b", "second", b) +
                          ascii_trailer());
    mkdir((tmp / "d").c_str(), 0755);
    Ran r = sh(tmp / "d", "$OSTREL -i ../arc");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(tmp / "d/a"), "first");
    EXPECT_EQ(slurp(tmp / "d/b"), "second");
}

TEST(OstrelArchive, ExtractionStaysInsideTheDirectory) {
    TmpDir tmp;
    mkdir((tmp / "out").c_str(), 0755);
    mkdir((tmp / "d").c_str(), 0755);
    spit(tmp / "out/victim", "untouched");
    Hdr lnk;
    lnk.mode = 0120777;
    std::string outside = tmp / "out";
    // The order matters: the archive itself restores the links l and up, and each comes before the
    // name that runs through it. The message for a/../../evil2 shows that name normalised, as
    // ../evil2.
    spit(tmp / "arc", ascii_member("../evil1", "bad") + ascii_member("a/../../evil2", "bad") +
                          ascii_member("l", outside, lnk) + ascii_member("l/evil3", "bad") +
                          ascii_member("up", "..", lnk) + ascii_member("up/evil4", "bad") +
                          ascii_member("victim", "replaced") + ascii_member("fine/ok", "good") +
                          ascii_trailer());
    // A link planted at a member's name before the run is replaced, not followed.
    symlink((outside + "/victim").c_str(), (tmp / "d/victim").c_str());
    Ran r = sh(tmp / "d", "$OSTREL -i ../arc");
    // A refused name gets its message and is passed over. The members after it are still restored,
    // and the run ends with status 0.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "ostrel: \"../evil1\": Name leads out of the current directory\n"
              "ostrel: \"../evil2\": Name leads out of the current directory\n"
              "ostrel: \"l/evil3\": Name leads through a symbolic link\n"
              "ostrel: \"up/evil4\": Name leads through a symbolic link\n");
    // Comparing the whole listing shows that nothing was added to `out` and that victim kept its
    // data. Its time is read back from the file, since it depends on the clock; the bits 100644
    // assume a umask of 022.
    EXPECT_EQ(describe(tmp / "out"), "victim: 100644 t=" +
                                         std::to_string([&] {
                                             struct stat st;
                                             stat((tmp / "out/victim").c_str(), &st);
                                             return st.st_mtime;
                                         }()) +
                                         " size=9 sum=" + std::to_string(std::hash<std::string>()("untouched")) + "\n");
    EXPECT_EQ(slurp(tmp / "out/victim"), "untouched");
    EXPECT_EQ(access((tmp / "evil1").c_str(), F_OK), -1);
    EXPECT_EQ(access((tmp / "evil2").c_str(), F_OK), -1);
    EXPECT_EQ(slurp(tmp / "d/victim"), "replaced");
    EXPECT_EQ(slurp(tmp / "d/fine/ok"), "good");
}

TEST(OstrelArchive, NewerFilesAndMissingDirectories) {
    TmpDir tmp;
    mkdir((tmp / "d").c_str(), 0755);
    mkdir((tmp / "d/a").c_str(), 0750);
    spit(tmp / "d/f", "mine");
    struct timespec ts[2] = {{2000000000, 0}, {2000000000, 0}};
    utimensat(AT_FDCWD, (tmp / "d/f").c_str(), ts, 0);
    spit(tmp / "arc", ascii_member("f", "theirs") + ascii_member("a/b/c", "deep") + ascii_trailer());
    // Members carry the time 1000000000 by default, so f, set to 2000000000, is newer than its
    // member. Without -n that does not hold it back. With -d the missing directory a/b is not
    // made, so c fails while f is restored.
    Ran r = sh(tmp / "d", "$OSTREL -id ../arc");
    EXPECT_EQ(r.err, "ostrel: \"a/b/c\": No such file or directory\n");
    EXPECT_EQ(slurp(tmp / "d/f"), "theirs");
    // The run before left f with the member's own time, so the two are equal, and -n spares just a
    // strictly newer file. Without -d this run also makes a/b.
    r = sh(tmp / "d", "$OSTREL -in ../arc");
    EXPECT_EQ(r.err, "") << "a file as old as the member is replaced";
    spit(tmp / "d/f", "mine");
    utimensat(AT_FDCWD, (tmp / "d/f").c_str(), ts, 0);
    r = sh(tmp / "d", "$OSTREL -in ../arc");
    EXPECT_EQ(r.err, "ostrel: \"f\": Newer file exists\n");
    EXPECT_EQ(slurp(tmp / "d/f"), "mine");
    struct stat st;
    ASSERT_EQ(stat((tmp / "d/a/b").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u) << "made with the bits of its nearest parent";
    EXPECT_EQ(slurp(tmp / "d/a/b/c"), "deep");
}

TEST(OstrelArchive, SelectionAndVerboseNames) {
    TmpDir tmp;
    spit(tmp / "arc", ascii_member("keep/a", "1") + ascii_member("keep/b", "2") +
                          ascii_member("skip", "3") + ascii_trailer());
    // Patterns are tried from last to first: keep/b meets -Y and is left out, keep/a falls through
    // to -y and is taken. skip matches neither and is taken, because the list ends in a -Y. The
    // last two names come from the second command.
    Ran r = sh(tmp.path, "$OSTREL -t -y 'keep/*' -Y keep/b arc; $OSTREL -t -Y skip arc");
    EXPECT_EQ(r.out, "keep/a\nskip\nkeep/a\nkeep/b\n") << "no -Y pattern matches skip";
    mkdir((tmp / "d").c_str(), 0755);
    r = sh(tmp / "d", "$OSTREL -iv -y skip ../arc");
    EXPECT_EQ(r.err, "skip\n");
    EXPECT_EQ(access((tmp / "d/keep").c_str(), F_OK), -1);
}

TEST(OstrelArchive, TruncatedArchiveOnStandardInput) {
    TmpDir tmp;
    std::string arc = ascii_member("a", std::string(3000, 'a'));
    // The whole member has 76 + 2 + 3000 = 3078 bytes. Cut at 2000, it keeps its header and name
    // and breaks off inside the data, so a is listed before the error. The offset 1k+976 is 1024 +
    // 976 = 2000.
    spit(tmp / "arc", arc.substr(0, 2000));
    Ran r = sh(tmp.path, "$OSTREL -t -L st - < arc");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "a\n");
    EXPECT_EQ(r.err, "ostrel: \"-\" [offset 1k+976]: Input EOF\n");
    EXPECT_EQ(slurp(tmp / "st").rfind("ostrel: the backup has failed (status 1), died at ", 0), 0u);
    r = sh(tmp.path, "$OSTREL -t - < /dev/null");
    EXPECT_EQ(r.err, "ostrel: \"-\": No input\n");
}

TEST(OstrelCommandLine, ErrorsAndStatuses) {
    TmpDir tmp;
    std::string usage = slurp(SUITE_SOURCE_DIR "/terminal/ostrel/tests/usage.txt");
    struct Case {
        const char* args;
        int status;
        std::string err;
    } cases[] = {
        {"-o -s 1k -b 2k arc", 1, "Media size 1024 is less than buffer size 2048\n" + usage},
        {"-o -s0 arc", 1, usage},
        {"-o -c0 arc", 1, "ostrel: \"0\": Bad buffer count\n"},
        {"-o -b 0 arc", 1, "ostrel: \"0\": Bad block size\n"},
        {"-o -b 3q arc", 1, "ostrel: \"3q\": Unrecognizable value\n"},
        {"-o", 1, usage},
        {"", 1, usage},
        {"-oi arc", 1, usage},
        {"-ow arc", 1, usage},
        {"-C", 1, usage},
        {"-o arc extra", 1, "ostrel: \"extra\": Extraneous argument\n"},
        {"-og arc", 1, "ostrel: \"arc\": Relative pathname\n"},
        {"-i no-such-archive", 1, "ostrel: \"no-such-archive\": No such file or directory\n"},
        {"-o -L /no/such/dir/st arc", 1, "Can't open /no/such/dir/st to append, get help\n"},
        {"-V -w", 0, ""},
    };
    for (auto& c : cases) {
        // With /dev/null as input, a case that gets as far as reading names meets the end at once
        // instead of waiting for a terminal.
        Ran r = sh(tmp.path, std::string("$OSTREL ") + c.args + " < /dev/null");
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
    }
    EXPECT_EQ(sh(tmp.path, "$OSTREL -V").out, "ostrel: Version 2.3 dated 25 Sep 91\n");
}

TEST(OstrelCommandLine, StatisticsAndStatusFile) {
    TmpDir tmp;
    spit(tmp / "a", "z");
    Ran r = sh(tmp.path, "echo a | $OSTREL -oz -L st arc && $OSTREL -tz arc");
    ASSERT_EQ(r.status, 0) << r.err;
    // Writing counts the padding, so 5k+0 is the full 5120 bytes. Reading counts up to the end of
    // the trailer's name, 79 + 87 = 166. The first figure goes to standard output, the second,
    // from -t, to standard error.
    EXPECT_EQ(r.out.rfind("ostrel: 5k+0 bytes written in ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(" seconds. The backup was successfull!\n"), std::string::npos);
    EXPECT_EQ(r.err.rfind("ostrel: 166 bytes read in ", 0), 0u) << r.err;
    std::string st = slurp(tmp / "st");
    EXPECT_EQ(st.rfind("ostrel: Successfully backed up 5k+0 bytes written in ", 0), 0u) << st;
    EXPECT_NE(st.find(" seconds (+waited 0 seconds for disk swapping (1 disks)) finished at "),
              std::string::npos);
    EXPECT_EQ(st.back(), '\n');
}

TEST(OstrelCommandLine, InterruptWritesTheStatusLineAndExitsTwo) {
    TmpDir tmp;
    // The pipe takes the place of the list of names. The parent holds the write end open and sends
    // nothing, so ostrel is still waiting when the signal comes; closing it earlier would mean an
    // end of input and a normal finish.
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        close(in[1]);
        if (chdir(tmp.path.c_str()) != 0) _exit(127);
        execl(SUITE_BIN_DIR "/ostrel", "ostrel", "-o", "-L", "st", "arc", (char*)nullptr);
        _exit(127);
    }
    close(in[0]);
    // The archive exists once the handler is in place; the names never come.
    for (int i = 0; i < 1000 && access((tmp / "arc").c_str(), F_OK) != 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(access((tmp / "arc").c_str(), F_OK), 0);
    kill(pid, SIGINT);
    int status;
    waitpid(pid, &status, 0);
    close(in[1]);
    // Death by the signal itself would fail here: ostrel has to catch it, write the status line
    // and exit with 2.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(slurp(tmp / "st").rfind("ostrel: the backup has failed (status 2), died at ", 0), 0u);
}

}  // namespace

namespace {

TEST(OstrelFlags, OwnersTimesAndUnseenLinks) {
    TmpDir tmp;
    Hdr own, lonely, sock;
    own.uid = 1234, own.gid = 5678, own.mode = 0104755;
    lonely.nlink = 2, lonely.ino = 77;
    sock.mode = 0140755;
    spit(tmp / "arc", ascii_member("owned", "o", own) + ascii_member("lonely", "l", lonely) +
                          ascii_member("sock", "", sock) + ascii_trailer());
    mkdir((tmp / "d").c_str(), 0755);
    Ran r = sh(tmp / "d", "$OSTREL -iu ../arc");
    // lonely claims two links but comes once. That is known when the archive ends, so its message
    // follows the one for sock, though sock is the later member.
    EXPECT_EQ(r.err, "ostrel: \"sock\": Unknown filetype\nostrel: \"lonely\": Unseen link(s)\n");
    struct stat st;
    ASSERT_EQ(stat((tmp / "d/owned").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1000000000);
    // Giving files to other owners takes the super-user, so other users skip these checks. A
    // change of owner can clear set-id bits, so they must be put on after it.
    if (getuid() == 0) {
        EXPECT_EQ(st.st_uid, 1234u) << "the super-user restores owners by default";
        EXPECT_EQ(st.st_gid, 5678u);
        EXPECT_EQ(st.st_mode & 07777, 04755u) << "set-user-id survives the chown";
        sh(tmp / "d", "rm owned && $OSTREL -iX ../arc");
        ASSERT_EQ(stat((tmp / "d/owned").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_mode & 07777, 0755u) << "without -x the set-id bits go";
    }
    // Taken before the run, so ostrel cannot have started earlier. Both are whole seconds, and a
    // start within the same second gives equality.
    long before = time(nullptr);
    sh(tmp / "d", "$OSTREL -im ../arc");
    ASSERT_EQ(stat((tmp / "d/owned").c_str(), &st), 0);
    EXPECT_GE(st.st_mtime, before) << "-m: the time the run started";
}

TEST(OstrelFlags, WritingOptions) {
    TmpDir tmp;
    mkdir((tmp / "sub").c_str(), 0755);
    spit(tmp / "sub/f", "data");
    symlink("sub/f", (tmp / "ln").c_str());
    std::string long_name(1100, 'n');
    // -g: into each file's directory, absolute names only; -h: what a link points at.
    Ran r = sh(tmp.path, "printf '%s\\n' \"$PWD/sub/f\" rel | $OSTREL -ogv \"$PWD/a1\" && "
                         "echo ln | $OSTREL -oh a2 && echo ln | $OSTREL -o a3 && "
                         "printf '" + long_name + "\\nsub/f\\n' | $OSTREL -o a4");
    // The runs are joined by &&, so status 0 means that none of them counted a refused name as a
    // failure. The name of 1100 characters is shown by its first 64 and three dots.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, tmp.path + "/sub/f\nostrel: \"rel\": Relative pathname\n"
                     "ostrel: \"" + std::string(64, 'n') + "...\": Name too long\n");
    Ran t = sh(tmp.path, "$OSTREL -t a1; $OSTREL -tv a2 | cut -c1-10; $OSTREL -tl a3; $OSTREL -t a4");
    // a1 holds the absolute name without its leading slash. -h stored the file behind ln, hence a
    // regular file's bits, while a3 kept the link and its target. a4 has just the short name.
    EXPECT_EQ(t.out, tmp.path.substr(1) + "/sub/f\n-rw-r--r--\nln S-> sub/f\nsub/f\n");
}

TEST(OstrelFlags, StatusFileGetsErrorLines) {
    TmpDir tmp;
    Ran r = sh(tmp.path, "echo missing | $OSTREL -o -L st arc");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "ostrel: \"missing\": No such file or directory\n");
    // A name that cannot be found does not fail the backup: its message also goes to the status
    // file, with disk number and time, and the closing success line still follows.
    std::string st = slurp(tmp / "st");
    EXPECT_EQ(st.rfind("ostrel: \"missing\": No such file or directory (disk 1) at ", 0), 0u) << st;
    EXPECT_NE(st.find("ostrel: Successfully backed up "), std::string::npos);
}

}  // namespace
