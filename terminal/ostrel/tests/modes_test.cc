// Pass-through, raw copies, command and remote archives and volume prompts
// of the built program. Prompts are answered through a pseudo-terminal that
// is the program's controlling terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "arc_builder.h"
#include "e2e_util.h"

using namespace ostrel_test;

namespace {

// Goes to the front of PATH in the remote test, so a command looked up by name is found here
// before the system's own directories are searched.
const std::string kFakeRsh = SUITE_SOURCE_DIR "/testing/fake-rsh";

TEST(OstrelPass, CopiesEveryKindIntoEachDirectory) {
    TmpDir tmp;
    make_tree(tmp / "src");
    mkdir((tmp / "p1").c_str(), 0755);
    mkdir((tmp / "p2").c_str(), 0755);
    // The names reach the program on stdin, relative to src, so both targets are given relative to
    // src as well. The -z statistics come out on stdout here, where the next two checks look for
    // them.
    Ran r = sh(tmp / "src", "find . | $OSTREL -pz ../p1 ../p2");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("ostrel: 2m+", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(" bytes transferred in "), std::string::npos) << r.out;
    EXPECT_EQ(describe(tmp / "p1"), describe(tmp / "src"));
    EXPECT_EQ(describe(tmp / "p2"), describe(tmp / "src"));
    struct stat a, b;
    ASSERT_EQ(stat((tmp / "p1/holey").c_str(), &a), 0);
    // st_blocks counts units of 512 bytes, so a copy taking less than 65536 bytes of disk shows
    // that the hole in the file was not filled with written zeros.
    EXPECT_LT(a.st_blocks * 512, 65536);
    ASSERT_EQ(stat((tmp / "p1/pair1").c_str(), &a), 0);
    ASSERT_EQ(stat((tmp / "p2/dir/pair2").c_str(), &b), 0);
    EXPECT_NE(a.st_ino, b.st_ino) << "each directory links within itself";
}

TEST(OstrelPass, LinksToTheSourcesWithL) {
    TmpDir tmp;
    mkdir((tmp / "src").c_str(), 0755);
    mkdir((tmp / "dst").c_str(), 0755);
    spit(tmp / "src/f", "data");
    // The second run meets the link made by the first. Stderr holds the output of both runs, so
    // the exact match also proves that the first one was silent, and the && that it succeeded.
    Ran r = sh(tmp.path, "echo src/f | $OSTREL -pl dst && echo src/f | $OSTREL -pl dst");
    EXPECT_EQ(r.err, "ostrel: \"dst/src/f\": Same file\n");
    struct stat a, b;
    ASSERT_EQ(stat((tmp / "src/f").c_str(), &a), 0);
    ASSERT_EQ(stat((tmp / "dst/src/f").c_str(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
}

TEST(OstrelPass, DirectoryErrors) {
    TmpDir tmp;
    spit(tmp / "file", "");
    struct Case {
        const char* args;
        const char* err;
    } cases[] = {
        {"-p file", "ostrel: \"file\": Not a directory\n"},
        {"-p missing", "ostrel: \"missing\": No such file or directory\n"},
        {"-pg rel", "ostrel: \"rel\": Relative pathname\n"},
    };
    for (auto& c : cases) {
        Ran r = sh(tmp.path, std::string("echo file | $OSTREL ") + c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
    }
}

TEST(OstrelRaw, CopyInAndOutAreByteForByte) {
    TmpDir tmp;
    std::string data;
    // The text comes to 25592 bytes, which is 24 blocks of 1k and 1016 bytes over, and also no
    // multiple of 5120. Equal copies therefore show that a short last block is not padded.
    for (int i = 0; i < 3000; i++) data += std::to_string(i * 7919) + ",";
    spit(tmp / "blob", data);
    // The second copy goes to stdout, so the -z statistics must move to stderr or they would end
    // up in back. The third run takes its input from a pipe instead of a file.
    Ran r = sh(tmp.path, "$OSTREL -O -b 1k arc < blob && $OSTREL -Iz arc > back && cat blob | $OSTREL -O - > piped");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(tmp / "arc"), data) << "no trailer is added";
    EXPECT_EQ(slurp(tmp / "back"), data) << "the statistics stay off the copy";
    EXPECT_NE(r.err.find(" bytes read in "), std::string::npos) << r.err;
    EXPECT_EQ(slurp(tmp / "piped"), data);
}

TEST(OstrelCommandArchive, ThroughTheShellBothWays) {
    TmpDir tmp;
    make_tree(tmp / "src");
    mkdir((tmp / "dst").c_str(), 0755);
    Ran r = sh(tmp / "src", "umask 027 && find . | SHELL= $OSTREL -o '!gzip -c > ../arc.gz' && "
                            "cd ../dst && $OSTREL -i '!gzip -dc ../arc.gz'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(describe(tmp / "dst"), describe(tmp / "src"));
    struct stat st;
    ASSERT_EQ(stat((tmp / "arc.gz").c_str(), &st), 0);
    // The shell inside the command creates arc.gz by redirection, asking for 0666. With the mask
    // 027 that leaves 0640; a mask changed by the program and passed on to the command would show
    // here.
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the command runs with the user's creation mask";
    // A command that yields no data is reported as missing input, and the program ends with its
    // own status 1, not with the command's 3.
    r = sh(tmp.path, "$OSTREL -t '!exit 3'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ostrel: \"!exit 3\": No input\n");
    // The cat drains the pipe before the command fails, so no write breaks and the failure can
    // only be seen in the exit status collected at the end.
    r = sh(tmp.path, "echo | $OSTREL -o '!cat >/dev/null; exit 3'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ostrel: \"pipewait()\": Exit 3\nostrel: \"!cat >/dev/null; exit 3\": Pipeline error\n");
}

TEST(OstrelRemoteArchive, RshGetsEachArgumentApart) {
    TmpDir tmp;
    mkdir((tmp / "dir with blank").c_str(), 0755);
    spit(tmp / "f", "remote data");
    // The assignments stand directly before $OSTREL in each pipeline, so the changed PATH and the
    // log name apply to that program and what it starts, not to echo.
    std::string env = "PATH='" + kFakeRsh + ":" SUITE_BIN_DIR ":'\"$PATH\" FAKE_RSH_LOG='" +
                      (tmp / "log") + "' ";
    Ran r = sh(tmp.path, "echo f | " + env + "$OSTREL -o 'tape:" + (tmp / "dir with blank/arc") +
                             "' && " + env + "$OSTREL -t -b 2k -c 3 'tape=ostrel:" +
                             (tmp / "dir with blank/arc") + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "f\n");
    // The path is expected with its quotes still on, because rsh joins its arguments with blanks
    // and leaves the splitting to the remote shell. Without them the directory name would fall
    // into three words.
    std::string q = "'" + (tmp / "dir with blank/arc") + "'";
    // One argument per line, with -- closing each call. Writing the archive runs the far side with
    // -O and reading it with -I. The first call gives neither -b nor -c, so 5120 and 1 are the
    // defaults passed on, while 2k arrives as 2048.
    EXPECT_EQ(slurp(tmp / "log"), "tape\nostrel\n-O\n-b\n5120\n-c\n1\n" + q + "\n--\n"
                                  "tape\nostrel\n-I\n-b\n2048\n-c\n3\n" + q + "\n--\n");
}

// The program on a pseudo-terminal of its own: prompts come out of `master`.
class Pty {
  public:
    // Starts the child with the terminal as its controlling terminal and stdout, then replaces
    // stdin with the file `in` and stderr with stderr.txt. Both names are opened after the chdir,
    // so they are relative to dir. args must include argv[0]. Any failure before the program runs
    // ends in _exit(127), which keeps the child from returning into the test runner.
    Pty(const std::string& dir, const std::vector<std::string>& args, const std::string& in) {
        pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            if (chdir(dir.c_str()) != 0) _exit(127);
            int fd = open(in.c_str(), O_RDONLY);
            dup2(fd, 0);
            int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, 2);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(SUITE_BIN_DIR "/ostrel", argv.data());
            _exit(127);
        }
    }
    ~Pty() {
        // wait() and a failed fork leave pid_ at -1, and kill(-1, SIGKILL) would hit every process
        // the user may signal, so the check must stay.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
    }
    // Everything shown until `text` appeared (or 10 s went by).
    std::string expect(const std::string& text) {
        // At most 200 rounds of up to 50 ms each. A round that brings data counts too, and text
        // left over from the last call is searched before anything is read. When the child has
        // gone, read() returns 0 or an error and the loop stops early.
        for (int i = 0; i < 200 && seen_.find(text) == std::string::npos; i++) {
            struct pollfd p = {master_, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                char b[512];
                ssize_t n = read(master_, b, sizeof b);
                if (n <= 0) break;
                seen_.append(b, static_cast<size_t>(n));
            }
        }
        std::string out = seen_;
        size_t at = seen_.find(text);
        // Only what follows the match is kept for the next call, so the same prompt is not matched
        // twice. The returned string may already contain that rest. Without a match everything is
        // dropped.
        seen_ = at == std::string::npos ? "" : seen_.substr(at + text.size());
        return out;
    }
    // The terminal hands input over by lines, so s needs its newline. It also echoes what is sent,
    // which then turns up in the text of the next expect().
    void send(const std::string& s) {
        if (write(master_, s.data(), s.size()) < 0) ADD_FAILURE();
    }
    int wait() {
        int st;
        waitpid(pid_, &st, 0);
        // The child has been reaped and its pid may be used again, so the destructor must not
        // signal it.
        pid_ = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }

  private:
    pid_t pid_ = -1;
    int master_ = -1;
    std::string seen_;
};

// Builds the prompt as the terminal shows it, with each newline turned into \r\n. The tests wait
// for its last characters, a colon, a blank and the bell. With -q the hint about quit is left out.
std::string prompt(unsigned disk, const std::string& arc, bool quiet) {
    return "ostrel: Ready for disk " + std::to_string(disk) + " on \"" + arc +
           "\" (remove the disk when the light goes out)\r\nostrel: Type \"go\" (or \"GO\") when "
           "ready to proceed " + (quiet ? "" : "(or \"quit\" to abort )") + ": \a";
}

TEST(OstrelVolumes, PromptsBetweenSizeLimitedVolumes) {
    TmpDir tmp;
    spit(tmp / "f", std::string(25000, 'v'));
    spit(tmp / "names", "f\n");
    {
        Pty p(tmp.path, {"ostrel", "-o", "-s", "10k", "-b", "1k", "arc"}, "names");
        std::string shown = p.expect(": \a");
        EXPECT_NE(shown.find(prompt(2, "arc", false)), std::string::npos) << shown;
        // The finished volume has to be moved away before the answer, because the program then
        // opens the same name again for the next one.
        rename((tmp / "arc").c_str(), (tmp / "arc.1").c_str());
        // The blank inside the answer must not matter. If it were refused, the next prompt would
        // still ask for disk 2 and there would be no new arc to rename.
        p.send("g o\n");
        p.expect(": \a");
        rename((tmp / "arc").c_str(), (tmp / "arc.2").c_str());
        p.send("GO\n");
        EXPECT_EQ(p.wait(), 0);
    }
    EXPECT_EQ(slurp(tmp / "stderr.txt"),
              "ostrel: \"arc\" [offset 10k+0]: Output limit reached\n"
              "ostrel: \"arc\" [offset 10k+0]: Continuing\n"
              "ostrel: \"arc\" [offset 20k+0]: Output limit reached\n"
              "ostrel: \"arc\" [offset 20k+0]: Continuing\n");
    EXPECT_EQ(slurp(tmp / "arc.1").size(), 10240u);
    EXPECT_EQ(slurp(tmp / "arc.2").size(), 10240u);
    // Header and name take 76 + 2 bytes, the data 25000 and the trailer 76 + 11, in all 25165. Two
    // volumes of 10240 leave 4685 bytes, which fill up to five blocks of 1k.
    EXPECT_EQ(slurp(tmp / "arc").size(), 5120u);
    // Read back: the first volume in place, the next put there at each prompt.
    rename((tmp / "arc").c_str(), (tmp / "arc.3").c_str());
    rename((tmp / "arc.1").c_str(), (tmp / "arc").c_str());
    mkdir((tmp / "d").c_str(), 0755);
    spit(tmp / "d/none", "");
    {
        Pty p(tmp / "d", {"ostrel", "-i", "-q", "-s", "10k", "-b", "1k", "../arc"}, "none");
        std::string shown = p.expect(": \a");
        EXPECT_NE(shown.find(prompt(2, "../arc", true)), std::string::npos) << shown;
        rename((tmp / "arc.2").c_str(), (tmp / "arc").c_str());
        // An answer that is neither go nor quit brings the prompt again and leaves the volume
        // unchanged, so arc.2 is still waiting for the go that follows.
        p.send("nonsense\n");
        p.expect(": \a");
        p.send("go\n");
        p.expect(": \a");
        rename((tmp / "arc.3").c_str(), (tmp / "arc").c_str());
        p.send("go\n");
        EXPECT_EQ(p.wait(), 0);
    }
    EXPECT_EQ(slurp(tmp / "d/f"), std::string(25000, 'v'));
}

TEST(OstrelVolumes, QuitAbortsAndStandardOutputCannotChange) {
    TmpDir tmp;
    spit(tmp / "f", std::string(25000, 'v'));
    spit(tmp / "names", "f\n");
    {
        Pty p(tmp.path, {"ostrel", "-o", "-q", "-s", "10k", "arc"}, "names");
        p.expect(": \a");
        // With -q the prompt does not mention quit, but the answer still works.
        p.send("quit\n");
        EXPECT_EQ(p.wait(), 1);
    }
    EXPECT_EQ(slurp(tmp / "stderr.txt"), "ostrel: \"arc\" [offset 10k+0]: Output limit reached\n"
                                         "ostrel: \"arc\": Aborted\n");
    // There is no name to open again for stdout, so the limit ends the run with status 1, without
    // a prompt and without a Continuing line.
    Ran r = sh(tmp.path, "$OSTREL -o -s 10k - < names > out");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ostrel: \"-\" [offset 10k+0]: Output limit reached\n");
}

}  // namespace

namespace {

TEST(OstrelWriterChild, SameBytesIntoASlowReaderAndNoSegmentLeft) {
    TmpDir tmp;
    make_tree(tmp / "src");
    // The sorted list is kept in a file so that every run below archives the same names in the
    // same order.
    Ran plain = sh(tmp / "src", "find . | sort > ../names && $OSTREL -o -c 3 ../plain.arc < ../names");
    ASSERT_EQ(plain.status, 0) << plain.err;
    mkfifo((tmp / "fifo").c_str(), 0600);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir((tmp / "src").c_str()) != 0) _exit(127);
        int in = open("../names", O_RDONLY);
        dup2(in, 0);
        execl(SUITE_BIN_DIR "/ostrel", "ostrel", "-of", "-c", "3", "-b", "1000", "../fifo",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // Opening a fifo for reading blocks until the child opens it for writing, so no other
    // synchronisation is needed. The loop below ends when the last writer has closed it.
    int fd = open((tmp / "fifo").c_str(), O_RDONLY);
    std::string got;
    char b[3000];
    ssize_t n;
    while ((n = read(fd, b, sizeof b)) > 0) {
        got.append(b, static_cast<size_t>(n));
        usleep(200);  // a reader slower than the writer
    }
    close(fd);
    int st;
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    std::string want = slurp(tmp / "plain.arc");
    // Same members; only the trailer's padding follows the other block size.
    ASSERT_GE(got.size(), 1000u);
    EXPECT_EQ(got.size() % 1000, 0u);
    size_t trailer = want.find("TRAILER!!!");
    ASSERT_NE(trailer, std::string::npos);
    // The name found by find() follows a 76-byte header, so trailer - 76 is where the trailer
    // starts. Adding 65 takes in its header up to the last field, the eleven digits of the size.
    // That field, the name and the padding are left out.
    EXPECT_EQ(got.substr(0, trailer - 76 + 65), want.substr(0, trailer - 76 + 65));
    // The two halves of 3 x 1000 + 5120 bytes: no segment of that size stays.
    Ran ipcs = sh(tmp.path, "ipcs -m | awk '$5 == 16240' | wc -l");
    // Each half is 3000 + 5120 = 8120 bytes and the segment holds two, hence 16240. The fifth
    // column of ipcs -m is the size in bytes.
    EXPECT_EQ(ipcs.out, "0\n");
    // With the block size equal to that of the plain run, the padding must agree as well, so whole
    // files can be compared.
    Ran same = sh(tmp / "src", "$OSTREL -of -c 3 ../f.arc < ../names && cmp ../f.arc ../plain.arc");
    EXPECT_EQ(same.status, 0) << same.err << same.out;
}

}  // namespace

namespace {

TEST(OstrelCompress, MembersRoundTripAndOnlyOwnOnesAreUncompressed) {
    TmpDir tmp;
    mkdir((tmp / "src").c_str(), 0755);
    mkdir((tmp / "dst").c_str(), 0755);
    std::string text;
    for (int i = 0; i < 3000; i++) text += std::to_string(i) + "\n";
    // All four files hold the same text, so any difference in treatment comes from the name or the
    // links: abcd is stored as it is, while abcde is compressed.
    for (const char* n : {"abcd", "abcde", "twice", "linked"}) spit(tmp / ("src/" + std::string(n)), text);
    // The second link is made before archiving, and both names of the pair are expected to be
    // stored uncompressed.
    link((tmp / "src/linked").c_str(), (tmp / "src/linked2").c_str());
    // Already named .Z: one really compressed, one not; and "twice.Z" beside "twice".
    ASSERT_EQ(sh(tmp / "src", "compress -c abcd > real.Z && printf plain > twice.Z").status, 0);
    Ran w = sh(tmp / "src", "ls | $OSTREL -ovZ ../arc");
    ASSERT_EQ(w.status, 0) << w.err;
    // The first twice.Z is the compressed form of twice, the second is the plain file that already
    // had that name.
    EXPECT_EQ(w.err, "abcd\nabcde.Z\nlinked\nlinked2\nreal.Z\ntwice.Z\ntwice.Z\n");
    Ran r = sh(tmp / "dst", "$OSTREL -ivZ ../arc");
    ASSERT_EQ(r.status, 0) << r.err;
    // real.Z holds compressed data but was not compressed by this program, so it must keep its
    // name and contents, as must the second twice.Z.
    EXPECT_EQ(r.err, "abcd\nabcde.Z uncompressed to: abcde\nlinked\nlinked2\nreal.Z\n"
                     "twice.Z uncompressed to: twice\ntwice.Z\n");
    EXPECT_EQ(describe(tmp / "dst"), describe(tmp / "src"));
    // Without -Z the compressed members come out as they are stored.
    sh(tmp.path, "rm -rf dst && mkdir dst");
    sh(tmp / "dst", "$OSTREL -i ../arc");
    EXPECT_EQ(sh(tmp / "dst", "uncompress -c abcde.Z").out, text);
}

}  // namespace

namespace {

TEST(OstrelVolumeMode, WholeVolumesVerifiedAndPrompted) {
    TmpDir tmp;
    spit(tmp / "f", std::string(25000, 'w'));
    spit(tmp / "names", "f\n");
    // Two volume-mode runs at once, each with a buffer of its own.
    Ran one = sh(tmp.path, "$OSTREL -oFK -s 50k arc1 < names 2>err1 && $OSTREL -o plain < names && "
                           "{ $OSTREL -oF -s 50k arc2 < names & $OSTREL -oFf -s 50k arc3 < names; wait; }");
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(slurp(tmp / "err1"), "Writing the disk...\nVerifying...\n");
    for (const char* a : {"arc1", "arc2", "arc3"}) EXPECT_EQ(slurp(tmp / a), slurp(tmp / "plain")) << a;
    {
        Pty p(tmp.path, {"ostrel", "-oFK", "-s", "10k", "arc"}, "names");
        std::string shown = p.expect(": \a");
        EXPECT_NE(shown.find(prompt(2, "arc", false)), std::string::npos) << shown;
        rename((tmp / "arc").c_str(), (tmp / "arc.1").c_str());
        p.send("go\n");
        p.expect(": \a");
        rename((tmp / "arc").c_str(), (tmp / "arc.2").c_str());
        p.send("go\n");
        EXPECT_EQ(p.wait(), 0);
    }
    std::string v = "Writing the disk...\nVerifying...\n";
    // Each volume is written and verified before its limit is reported, so by the time the prompt
    // shows, arc can be renamed without disturbing the verify.
    EXPECT_EQ(slurp(tmp / "stderr.txt"),
              v + "ostrel: \"arc\" [offset 10k+0]: Disk's output limit reached\n"
                  "ostrel: \"arc\" [offset 10k+0]: Continuing\n" +
                  v + "ostrel: \"arc\" [offset 20k+0]: Disk's output limit reached\n"
                      "ostrel: \"arc\" [offset 20k+0]: Continuing\n" + v);
    EXPECT_EQ(slurp(tmp / "arc.1") + slurp(tmp / "arc.2") + slurp(tmp / "arc"),
              slurp(tmp / "plain").substr(0, 20480 + 5120));
}

TEST(OstrelVolumeMode, FailedVerifyOffersTheMenu) {
    TmpDir tmp;
    spit(tmp / "f", "x");
    spit(tmp / "names", "f\n");
    // /dev/null accepts every write and reads back as empty, so the verify is sure to fail, with 0
    // bytes where 5120 were wanted.
    Pty p(tmp.path, {"ostrel", "-oFK", "-s", "10k", "-R", "echo formatting >&2", "/dev/null"},
          "names");
    std::string menu = "ostrel: Verify of disk 1 has FAILED (try option #3 first)!\a\r\n"
                       "\tEnter 1 to RETRY this disk\r\n\tEnter 2 to REFORMAT this disk\r\n"
                       "\a\tEnter 3 to REFORMAT AND THEN RETRY this disk if the format works\r\n"
                       "\tEnter \"quit\" to ABORT the backup\r\n\a";
    // A newline followed by a bell also occurs in front of the third option. Waiting for that
    // option first makes the next call stop at the end of the menu.
    std::string shown = p.expect("\a\tEnter 3");
    p.expect("\n\a");
    p.send("2\n");
    p.expect("\n\a");
    p.send("quit\n");
    EXPECT_EQ(p.wait(), 1);
    // The write and verify messages appear once only: option 2 formats and returns to the menu
    // without trying the disk again.
    EXPECT_EQ(slurp(tmp / "stderr.txt"),
              "Writing the disk...\nVerifying...\nostrel: \"/dev/null\": Read returned short\n"
              "Read 0 wanted 5120 bytes\nformatting\nFormat successful!\n"
              "ostrel: \"/dev/null\": Quiting during a verify\n");
    // The first 60 characters are the headline up to its carriage return.
    EXPECT_NE(shown.find(menu.substr(0, 60)), std::string::npos) << shown;
}

}  // namespace

namespace {

TEST(OstrelPass, UnseenLinksAreReportedPerDirectory) {
    TmpDir tmp;
    mkdir((tmp / "d1").c_str(), 0755);
    spit(tmp / "a", "x");
    link((tmp / "a").c_str(), (tmp / "b").c_str());
    // The file has two links but only one is named, so the count cannot be met. The message names
    // the copy, not the source.
    Ran r = sh(tmp.path, "echo a | $OSTREL -pu d1");
    EXPECT_EQ(r.err, "ostrel: \"d1/a\": Unseen link(s)\n");
}

}  // namespace
