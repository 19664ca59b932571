// The built reader, run as a user runs it: through pipes (the short form) and
// on a pty (the long form), with its mailbox and index compared byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "index_file.h"
#include "lock_holder.h"
#include "scan.h"
#include "temp_dir.h"
#include "tobrin_run.h"

namespace {

// Keeps the records in the order the scanner reports them, so that a scan made inside the test can
// be set against the index file the program wrote.
class Collect : public ScanEvents {
  public:
    std::vector<Record> records;
    bool message(const Record &r, int64_t) override {
        records.push_back(r);
        return true;
    }
};

class Tobrin : public testing::Test {
  protected:
    // dir must stay declared before box and index, whose initialisers call it. GoogleTest builds a
    // new fixture for each test, so no mailbox or index carries over from one test to another.
    TempDir dir;
    std::string box = dir.file("box");
    std::string index = dir.file("._box");
    void write_box(const std::vector<int> &numbers, int body_lines = 2) {
        std::vector<std::string> m;
        for (int i : numbers)
            m.push_back(sample_message(i, body_lines));
        dir.write("box", framed(m));
    }
    // Rebuilds the mailbox text from message numbers alone. It uses the default body length, so it
    // matches a box from write_box only when body_lines was left at 2.
    std::string expected_box(const std::vector<int> &numbers) {
        std::vector<std::string> m;
        for (int i : numbers)
            m.push_back(sample_message(i));
        return framed(m);
    }
    // Each call is a new process. What one run passes to the next goes through the files in dir,
    // which is how several tests check that a later run picks up the index.
    RunResult run(const std::string &input, const std::vector<std::string> &env = {}) {
        return run_tobrin(dir.path(), {box}, input, env);
    }
    std::string fake_log() { return TempDir::read(dir.file("fake.log")); }
};

TEST_F(Tobrin, FirstReadBuildsTheIndexOfEveryMessage) {
    write_box({1, 2, 3});
    RunResult r = run("q\ny\n");
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("Reading " + box + " ... 3 messages total.\r\n"))
        << r.out;
    std::string img = TempDir::read(index);
    IndexImage got;
    int32_t v;
    std::string text = TempDir::read(box);
    ASSERT_EQ(IndexError::None, index_read(img, static_cast<int64_t>(text.size()), &got, &v));
    Collect c;
    ScanOptions opt;
    // The program runs with TZ=UTC, so the scan in this process needs the same zone. Otherwise
    // dates in the two sets of records could differ.
    setenv("TZ", "UTC", 1);
    tzset();
    scan_mailbox(text, 0, opt, c);
    EXPECT_EQ(3, got.header.count);
    EXPECT_EQ(static_cast<int32_t>(text.size()), got.header.offset);
    // The header is taken from the file itself, so the byte comparison below is about the records.
    // The count and offset are checked separately above.
    IndexHeader h = got.header;
    EXPECT_EQ(index_image(h, c.records), img) << "records as the scanner makes them";
}

TEST_F(Tobrin, PartialLastMessageIsIgnored) {
    // The second message gets an opening delimiter but no closing one, as if its delivery were
    // still under way. Only the first message may be counted.
    dir.write("box", framed({sample_message(1)}) + kPrefix + sample_message(2));
    RunResult r = run("q\ny\n");
    EXPECT_NE(std::string::npos, r.out.find("(partial message ignored)  1 message  total.\r\n"))
        << r.out;
}

TEST_F(Tobrin, DeleteAndRewrite) {
    write_box({1, 2, 3, 4, 5});
    // The input is delete, overwrite with its confirmation, then quit with its confirmation. A
    // question added to or dropped from the program would shift each later answer.
    RunResult r = run("d 2-3\no\ny\nq\ny\n");
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("2 messages deleted")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find(" 3 messages total.")) << r.out;
    std::string want = expected_box({1, 4, 5});
    EXPECT_EQ(want, TempDir::read(box));
    IndexImage got;
    int32_t v;
    ASSERT_EQ(IndexError::None,
              index_read(TempDir::read(index), static_cast<int64_t>(want.size()), &got, &v));
    ASSERT_EQ(3, got.header.count);
    EXPECT_STREQ("message number 4", got.records[1].subject);
    // Former message 4 is now second. Its text starts after the whole framed message 1 plus the 5
    // bytes of its own opening delimiter, so start points at the text and not at the framing.
    EXPECT_EQ(static_cast<int32_t>(expected_box({1}).size() + 5), got.records[1].start);
    EXPECT_EQ(static_cast<int32_t>(want.size()), got.header.offset);
    // The second run reads the index, not the mailbox.
    RunResult again = run("h a\nq\ny\n");
    EXPECT_NE(std::string::npos, again.out.find("Loading binary box " + index)) << again.out;
    EXPECT_NE(std::string::npos, again.out.find("   2N")) << again.out;
}

TEST_F(Tobrin, RewriteKeepsModeAndTextAfterTheLastMessage) {
    write_box({1, 2});
    // The tail has an opening delimiter and no closing one, so it is not a message yet. The
    // rewrite must still copy it byte for byte, or mail that is still arriving would be lost.
    std::string tail = kPrefix + std::string("From: late@x\n\nnot yet closed\n");
    std::ofstream(box, std::ios::app) << tail;
    chmod(box.c_str(), 0640);
    RunResult r = run("d 1\no\ny\nq\ny\n");
    EXPECT_EQ(expected_box({2}) + tail, TempDir::read(box)) << r.out;
    struct stat st;
    ASSERT_EQ(0, stat(box.c_str(), &st));
    // The mask drops the file type bits from st_mode and leaves the permission bits, here 0640,
    // which the rewritten file must have as the old one did.
    EXPECT_EQ(0640u, st.st_mode & 07777);
}

TEST_F(Tobrin, AllDeletedAndAnsweredNoLeavesEmptyFiles) {
    write_box({1, 2});
    // Here "n" answers the question that follows an overwrite with every message deleted. Both
    // files then remain with no bytes in them, and the program still runs on to take "x e".
    RunResult r = run("d a\ny\no\ny\nn\nx e\ny\n", {});
    EXPECT_NE(std::string::npos, r.out.find("All messages deleted from " + box)) << r.out;
    EXPECT_EQ("", TempDir::read(box));
    struct stat st;
    EXPECT_EQ(0, stat(index.c_str(), &st)) << "an empty index stays";
    EXPECT_EQ(0, st.st_size);
}

// Each damaged index and the status it must end with; no index is rebuilt.
TEST_F(Tobrin, IndexErrorExits) {
    write_box({1, 2});
    ASSERT_EQ(0, run("q\ny\n").status);
    const std::string good = TempDir::read(index);
    struct Case {
        const char *what;
        // Images are patched by byte position: the version is at 0, the count at 8 and the offset
        // at 16, each 4 bytes, low byte first. So d1 07 is 2001, one past the limit of 2000, and
        // hex 30 is offset 48, inside the first message. The explicit length 4 is needed because a
        // plain C string would end at the first zero byte.
        std::string image;
        int status;
        std::string message;
    } cases[] = {
        {"empty index", "", 10, "Binary file version error.  file=0, program=6832\n"},
        {"unknown version", std::string("\x31\x67\0\0", 4) + good.substr(4), 10,
         "file=6731, program=6832"},
        {"record cut short", good.substr(0, good.size() - 10), 11,
         "\nThe binary box is corrupted.\nrm " + index + " and retry 'tobrin'.\n"},
        {"offset not at a suffix",
         good.substr(0, 16) + std::string("\x30\0\0\0", 4) + good.substr(20), 11,
         "The binary box is corrupted."},
        {"count past the limit",
         good.substr(0, 8) + std::string("\xd1\x07\0\0", 4) + good.substr(12), 11,
         "The binary box is corrupted."},
    };
    // The mailbox stays good throughout, so each failure comes from the index alone. The last
    // check shows that the program leaves a damaged index exactly as it found it.
    for (const Case &c : cases) {
        dir.write("._box", c.image);
        RunResult r = run("q\ny\n");
        EXPECT_EQ(c.status, r.status) << c.what << "\n" << r.out;
        EXPECT_NE(std::string::npos, r.out.find(c.message)) << c.what << "\n" << r.out;
        EXPECT_EQ(c.image, TempDir::read(index)) << c.what;
    }
}

TEST_F(Tobrin, ChangedFramingFailsTheSuffixCheck) {
    write_box({1, 2});
    ASSERT_EQ(0, run("q\ny\n").status);
    // The doubled backslashes put the escapes into the file as text, not as control bytes. The
    // mailbox keeps its old delimiters, so the offset in the index no longer follows a suffix of
    // the configured kind. The run above has already created the skerry directory, and later runs
    // keep what is written here.
    dir.write("skerry/skerrytailor", "mmbxpref \"\\003\\003\\n\"\nmmbxsuff \"\\003\\003\\n\"\n");
    RunResult r = run("q\ny\n");
    EXPECT_EQ(11, r.status) << r.out;
}

TEST_F(Tobrin, HeldIndexLockMeansReadOnlyAndNothingWritten) {
    write_box({1, 2, 3});
    ASSERT_EQ(0, run("q\ny\n").status);
    const std::string box_before = TempDir::read(box), index_before = TempDir::read(index);
    LockHolder holder;
    // The lock is taken only after the first run has written the index, and from a separate
    // holder, so the program meets it as it would meet another reader.
    ASSERT_TRUE(lock_hold_start(index.c_str(), true, &holder));
    // The input tries to delete and overwrite as well as to read. Comparing both files with the
    // copies taken before shows that none of it reached the disk.
    RunResult r = run("d 1\n/\no\nt 2\nx b\ne\ny\n");
    lock_hold_stop(&holder);
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find(index + " busy - READONLY mode\n")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("in READONLY mode - ignored\r\n")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("(Message # 2:")) << "reading still works\n" << r.out;
    EXPECT_EQ(box_before, TempDir::read(box));
    EXPECT_EQ(index_before, TempDir::read(index));
}

TEST_F(Tobrin, ExitMovesReadMessagesToTheSaveBox) {
    write_box({1, 2, 3});
    std::string save = dir.file("saved");
    // Message 2 is read and so moves to the save box, the second argument. Message 3 is marked
    // with "k" before it is typed, which shows that reading it afterwards does not undo the keep.
    // Message 1 is never read.
    RunResult r = run_tobrin(dir.path(), {box, save}, "t 2\nk 3\nt 3\ne\ny\ny\n");
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("exit and update")) << "no echo in the short form";
    EXPECT_NE(std::string::npos, r.out.find("Moving 1 undeleted messages to " + save)) << r.out;
    EXPECT_EQ(expected_box({2}), TempDir::read(save));
    EXPECT_EQ(expected_box({1, 3}), TempDir::read(box)) << "new and kept messages stay";
}

TEST_F(Tobrin, PipeOutputAndTooLargeMailbox) {
    write_box({1, 2});
    std::string out = dir.file("piped");
    // The command receives the message with its delimiters on both sides, so the piped file is
    // itself a valid one-message mailbox.
    RunResult r = run("p 2\n|cat >" + out + "\nq\ny\n");
    EXPECT_EQ(expected_box({2}), TempDir::read(out)) << r.out;
    // Offsets in the index are 32 bits: a bigger mailbox is refused, not wrapped.
    int fd = open(box.c_str(), O_WRONLY);
    // The size becomes 2147483649, while a signed 32-bit offset ends at 2147483647. Extending with
    // ftruncate normally leaves a hole, so the test does not have to write 2 GB of data.
    ASSERT_EQ(0, ftruncate(fd, (int64_t{1} << 31) + 1));
    close(fd);
    // The run above left an index behind. It has to go, or the last check could not tell an old
    // index from a new one.
    std::remove(index.c_str());
    RunResult big = run("q\ny\n");
    EXPECT_NE(std::string::npos, big.out.find(box + " is too large for the index")) << big.out;
    EXPECT_NE(0, big.status);
    struct stat st;
    EXPECT_NE(0, stat(index.c_str(), &st)) << "no index written";
}

// The argument vectors given to the composer, recorded by the fake.
TEST_F(Tobrin, ComposerArgumentsForAnswerAndForward) {
    std::string fake = SUITE_BUILD_DIR "/tests/tobrin-fake";
    dir.write(".tobrinrc", "sendprog " + fake + "\n");
    // Message 3 carries the awkward input: a reply address that starts with a dash and a subject
    // that already has two reply marks.
    std::vector<std::string> m = {
        sample_message(1), sample_message(2),
        "From: x@y\nReply-To: -oQ/tmp/evil@z\nCc: c@d\nSubject: Re: re: third\n\nb\n"};
    dir.write("box", framed(m));
    // Answering 1-2 makes one call of the composer for both messages. The two senders are joined
    // by a comma into one argument, and bob appears twice after -c because each message names him
    // and repeats are not removed.
    RunResult r = run("a 1-2\na\nf 1\nz\n");
    (void)r;
    std::string log = fake_log();
    EXPECT_NE(std::string::npos,
              log.find("argc 6\nargv[0] " + fake +
                       "\n"
                       "argv[1] Person 1 <p1@x.example>,Person 2 <p2@x.example>\n"
                       "argv[2] -c\nargv[3] bob@here.example,bob@here.example\nargv[4] -s\n"
                       "argv[5] Re:  message number 1\\n     message number 2\nend\n"))
        << log << r.out;
    // Only the start of the draft's name is matched, since the rest varies. The next search begins
    // at f, so both halves must come from the forward call and not from the answer logged before
    // it.
    size_t f = log.find("argv[1] -f\nargv[2] /tmp/send.");
    EXPECT_NE(std::string::npos, f) << log;
    EXPECT_NE(std::string::npos,
              log.find("argv[3] -c\nargv[4] -s\nargv[5] [Person 1:  message number 1]\nend\n", f))
        << log;
    // An address that begins with "-" is never taken as an option.
    dir.write("fake.log", "");
    // The log was just emptied, so the matches below can come from this run alone. The logged
    // address has a blank in front, which keeps the dash from being the first character of the
    // argument. "Re: re: third" becomes "Re:  re: third": the leading mark is not doubled and the
    // inner one stays.
    run("a 3\nc\n");
    log = fake_log();
    EXPECT_NE(std::string::npos,
              log.find("argv[1]  -oQ/tmp/evil@z\nargv[2] -c\nargv[3] c@d\nargv[4] -s\n"
                       "argv[5] Re:  re: third\n"))
        << log;
}

TEST_F(Tobrin, TwoWindowAnswerRunsEditorThenComposerWithTheDraft) {
    std::string fake = SUITE_BUILD_DIR "/tests/tobrin-fake";
    // The same fake serves as the composer and as the two-window program. The log tells the calls
    // apart by argv[0], which is the name from EDITOR when the editor is wanted.
    dir.write(".tobrinrc", "sendprog " + fake + "\ntwowinfil " + fake + "\n");
    write_box({1});
    RunResult r = run("z 1\n\n", {"EDITOR=myeditor", "FAKE_APPEND=my reply\n"});
    std::string log = fake_log();
    std::string orig = dir.file("draft_original"), work = dir.file("draft_work");
    size_t e =
        log.find("argc 3\nargv[0] myeditor\nargv[1] " + orig + "\nargv[2] " + work + "\nend\n");
    // The search for the composer's call starts at e, which fixes the order: the editor has to be
    // logged first, as the composer is handed the draft the editor has worked on. The empty
    // argv[3] shows that -c is followed by an argument even without a copy address.
    EXPECT_NE(std::string::npos, e) << log << r.out;
    EXPECT_NE(std::string::npos,
              log.find("argv[1] Person 1 <p1@x.example>\nargv[2] -c\nargv[3] \nargv[4] -s\n"
                       "argv[5] Re:  message number 1\nargv[6] -f\nargv[7] " +
                           work + "\nargv[8] -n\nend\n",
                       e))
        << log;
    EXPECT_EQ("my reply\n", TempDir::read(work)) << "the editor wrote the draft";
    struct stat st;
    EXPECT_NE(0, stat(orig.c_str(), &st)) << "the draft original is removed";
}

TEST_F(Tobrin, UndigestSplitsAMessageIntoParts) {
    std::string digest = "From: list@x\nSubject: digest\n\nintro\n--------------------\n"
                         "From: a@b\nSubject: part one\n\none\n--------------------\n"
                         "From: c@d\nSubject: part two\n\ntwo\n";
    dir.write("box", framed({digest, sample_message(2)}));
    RunResult r = run("@ 1\nh a\nq\ny\n");
    EXPECT_NE(std::string::npos, r.out.find("Undigestifying ")) << r.out;
    // The digest itself stays in the list but is marked deleted, as its text now lives on in the
    // parts.
    EXPECT_NE(std::string::npos, r.out.find("   1ND")) << r.out;
    // The size 33 is that of part one alone: 10 bytes for the From line, 18 for the Subject line,
    // 1 for the blank line and 4 for "one". The line of dashes is not counted.
    EXPECT_NE(std::string::npos, r.out.find("   3N        33:           a               part one"))
        << r.out;
    EXPECT_NE(std::string::npos, r.out.find("   4N ")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("message number 2")) << r.out;
}

TEST_F(Tobrin, ProgramNameStartingWithRIsTheShortForm) {
    write_box({1});
    std::string link = dir.file("rtobrin");
    ASSERT_EQ(0, symlink(SUITE_BIN_DIR "/tobrin", link.c_str()));
    std::vector<std::string> cmd = tobrin_command(dir.path(), {box});
    // tobrin_command puts the program just before its arguments. With one argument, the box, the
    // program is the last element but one, so adding an argument here would replace the wrong
    // entry.
    cmd[cmd.size() - 2] = link;
    // On a terminal too: no echo of the command name.
    PtyTobrin rt(cmd);
    ASSERT_TRUE(rt.expect("<- ")) << rt.output();
    rt.send("c\n");
    EXPECT_TRUE(rt.expect("message is 0 of 1")) << rt.output();
    // The long form would complete the typed "c" to "current " before the answer. Its absence
    // shows that the name of the program, not the terminal, decided the form.
    EXPECT_EQ(std::string::npos, rt.output().find("current ")) << rt.output();
}

TEST_F(Tobrin, HangupSavesTheStatuses) {
    write_box({1, 2});
    PtyTobrin t(dir.path(), {box}, {"TERM=vt100"});
    ASSERT_TRUE(t.expect("<- ")) << t.output();
    t.send("d2\r");
    // This waits for a second prompt, because expect has already moved past the first. Sending the
    // hangup sooner could end the program before it had handled the delete.
    ASSERT_TRUE(t.expect("<- ")) << t.output();
    t.hangup();
    EXPECT_EQ(0, t.wait_exit()) << t.output();
    IndexImage got;
    int32_t v;
    // The size passed here, 1048576, only has to be larger than this small mailbox. The test is
    // about the flags and not about the end offset.
    ASSERT_EQ(IndexError::None, index_read(TempDir::read(index), 1 << 20, &got, &v));
    ASSERT_EQ(2, got.header.count);
    EXPECT_FALSE(got.records[0].flags & F_DELETED);
    EXPECT_TRUE(got.records[1].flags & F_DELETED);
    EXPECT_EQ(expected_box({1, 2}), TempDir::read(box)) << "the mailbox is not rewritten";
}

TEST_F(Tobrin, ResendPipesMessagesWithTheAddressAsOneArgument) {
    write_box({1, 2});
    RunResult r = run("y 2\nann@far.example\nq\ny\n", {"FAKE_STDIN=1"});
    EXPECT_NE(std::string::npos, r.out.find("Sending  Done")) << r.out;
    std::string log = fake_log();
    EXPECT_NE(std::string::npos, log.find("argc 2\nargv[0] /usr/norvane/skerry/bin/resend\n"
                                          "argv[1] ann@far.example\n"))
        << log;
    // The program must pass on the bare message text without delimiters. The fake logs its input
    // on one line with each newline as backslash and n, so the expected text is escaped the same
    // way. The newline after it in the search shows that nothing follows the message.
    std::string body = sample_message(2);
    std::string escaped;
    for (char c : body)
        escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    EXPECT_NE(std::string::npos, log.find("stdin " + escaped + "\n")) << log;
}

TEST_F(Tobrin, MoveAppendsFramedAndDeletesOnlyAfterTheCopyIsSafe) {
    write_box({1, 2, 3});
    std::string save = dir.file("saved");
    RunResult r = run("m 1,3\n" + save + "\ny\nh a\nq\ny\n");
    EXPECT_EQ(expected_box({1, 3}), TempDir::read(save)) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("   1ND   P")) << r.out;
    // The blank after "2N" matters, since a D would stand there if the message were deleted, as in
    // "1ND" above.
    EXPECT_NE(std::string::npos, r.out.find("   2N ")) << r.out;
    // A save file that cannot be written leaves the messages as they were.
    RunResult bad = run("m 2\n/dev/full\nh a\nq\ny\n");
    // On Linux every write to /dev/full fails for lack of space, though the file opens normally.
    // The copy therefore fails late, and message 2 must still be listed without a D.
    EXPECT_NE(std::string::npos, bad.out.find("error writing to file")) << bad.out;
    EXPECT_NE(std::string::npos, bad.out.find("   2N ")) << bad.out;
}

// Past 2000 messages the last record stands for the rest; an overwrite
// brings the rest back as messages of their own.
TEST_F(Tobrin, MessageLimitAndTheRestAfterAnOverwrite) {
    constexpr int kTotal = 2003;
    std::string all;
    for (int k = 1; k <= kTotal; k++)
        all += std::string(kPrefix) + "Message-Id: <m" + std::to_string(k) + ">\n\nb\n" + kPrefix;
    dir.write("box", all);
    dir.write(".tobrinrc", "nomdots\nnobdots\n");
    RunResult r = run("q\ny\n");
    EXPECT_NE(std::string::npos, r.out.find("More than 2000 messages in file.\r\n")) << r.out;
    EXPECT_NE(std::string::npos,
              r.out.find("Additional messages will appear after the overwrite!"));
    IndexImage img;
    int32_t v;
    ASSERT_EQ(IndexError::None, index_read(TempDir::read(index), 1 << 20, &img, &v));
    // Records 1 to 1998 are single messages, and the last one, at position 1998 counted from 0,
    // stands for messages 1999 to 2003 together.
    ASSERT_EQ(1999, img.header.count);
    EXPECT_TRUE(img.records[1998].flags & F_REST);

    r = run("d 1-10\no\ny\nq\ny\n");
    EXPECT_EQ(0, r.status) << r.out.substr(0, 2000);
    std::string text = TempDir::read(box);
    for (int k = 1; k <= kTotal; k++) {
        // The closing bracket and newline belong to the key. Without them the search for message 1
        // would also hit 10, 100 and 1000.
        std::string id = "<m" + std::to_string(k) + ">\n";
        size_t first = text.find(id);
        // A message must be present exactly once, so a survivor that was lost and one that was
        // copied twice both fail. The first ten were deleted and must be gone.
        bool once = first != std::string::npos && text.find(id, first + 1) == std::string::npos;
        EXPECT_EQ(k > 10, once) << "message " << k;
    }
    r = run("q\ny\n");
    // 2003 messages less the 10 deleted leave 1993. That is below the limit, so each now has a
    // record of its own.
    EXPECT_NE(std::string::npos, r.out.find(" 1993 messages total.")) << r.out.substr(0, 2000);
}

TEST_F(Tobrin, ReorderBySubjectAndByDateAndSubject) {
    auto msg = [](const char *date, const char *subject) {
        return std::string("Date: ") + date + "\nFrom: a@b\nSubject: " + subject + "\n\nx\n";
    };
    dir.write("box",
              framed({msg("3 Mar 91 10:00 GMT", "beta"), msg("1 Mar 91 10:00 GMT", "Re: alpha"),
                      msg("2 Mar 91 10:00 GMT", "beta"), msg("4 Mar 91 10:00 GMT", "alpha")}));
    // The first pass sorts by subject and the second by date with equal subjects kept together.
    // "Re: alpha" must count as "alpha" in both, or days 1 and 4 would not be neighbours. Plain
    // date order would give 1234.
    RunResult r = run("x r s\nh a\nx r r\nh a\nq\ny\n");
    // The day of each list line after a "headers all", in order.
    auto order = [&](size_t from) {
        std::string o;
        size_t p = r.out.find("headers all", from);
        for (int i = 0; i < 4; i++) {
            // The character before " Mar 91" is the last digit of the day, which identifies a
            // message here only because all four days have one digit and differ.
            p = r.out.find(" Mar 91", p + 1);
            o += r.out[p - 1];
        }
        return o;
    };
    size_t second = r.out.find("date and subject");
    // Alpha has days 1 and 4, beta has days 2 and 3. By date, day 1 comes first and pulls day 4 in
    // behind it, then day 2 pulls in day 3, so both orders give 1423.
    EXPECT_EQ("1423", order(0)) << "alpha by date, then beta by date\n" << r.out;
    EXPECT_EQ("1423", order(second)) << "by date, each after the last of its subject\n" << r.out;
}

TEST_F(Tobrin, ListToAFileWithListLinesAndSeparators) {
    write_box({1, 2});
    std::string file = dir.file("listing");
    // The two answers after the file name ask for the list lines and the separators. The list
    // lines come first as a block, then each message follows a form feed and a heading with its
    // size and status.
    RunResult r = run("l 1-2\n" + file + "\ny\ny\nq\ny\n");
    std::string line1 = "   1N       188:  2 Mar 91 Person 1        message number 1\n";
    std::string line2 = "   2N       188:  3 Mar 91 Person 2        message number 2\n";
    EXPECT_EQ(line1 + line2 + "\f\n(Message # 1: 188 bytes, New)\n" + sample_message(1) +
                  "\f\n(Message # 2: 188 bytes, New)\n" + sample_message(2),
              TempDir::read(file))
        << r.out;
}

TEST_F(Tobrin, EndOfInputAnswersNoToDestructiveQuestions) {
    write_box({1, 2});
    // The input stops where the overwrite asks for confirmation. The end of input must count as
    // no, and the program must still leave with status 0.
    RunResult r = run("d 1\no\n");
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_EQ(expected_box({1, 2}), TempDir::read(box)) << r.out;
}

// A mailbox or save file that another process holds is left alone.
TEST_F(Tobrin, HeldMailboxAndSaveFileAreBusy) {
    write_box({1, 2});
    std::string save = dir.file("saved");
    // The save file is created beforehand so that there is something to lock.
    dir.write("saved", "");
    LockHolder box_lock, save_lock;
    ASSERT_TRUE(lock_hold_start(box.c_str(), true, &box_lock));
    ASSERT_TRUE(lock_hold_start(save.c_str(), true, &save_lock));
    // One run meets both locks: the move finds the save file busy, then the confirmed overwrite
    // finds the mailbox busy. Neither failure ends the session, so "x e" is still taken.
    RunResult r = run("m 1\n" + save + "\nd 2\no\ny\nx e\ny\n");
    lock_hold_stop(&box_lock);
    lock_hold_stop(&save_lock);
    EXPECT_NE(std::string::npos, r.out.find("'" + save + "' is busy; try later\r\n")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("'" + box + "' busy; try later\r\n")) << r.out;
    EXPECT_EQ(expected_box({1, 2}), TempDir::read(box));
    EXPECT_EQ("", TempDir::read(save));
}

TEST_F(Tobrin, UnreadableKeyboardAndMissingProgramsExit255) {
    write_box({1});
    // A directory as the standard input: every read fails.
    RunResult r = run_tobrin_from(dir.path(), {box}, dir.path());
    EXPECT_EQ(255, r.status) << r.out;
    dir.write(".tobrinrc", "sendprog /nonexistent/send\n");
    // A composer that cannot be started is reported, but the reader carries on, takes the quit and
    // ends with its own status 0.
    r = run("s\ny\nq\ny\n");
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("Can't execute /nonexistent/send\r\n")) << r.out;
}

TEST_F(Tobrin, ProfileOptionsAndStatus) {
    // The unknown option stands before pagesize to show that reading goes on after a bad line. The
    // final line has no newline and must be dropped without a message, while "Received" is stored
    // in lower case.
    dir.write(".tobrinrc", "# comment\n\nstrip Received\nnumberedlist\nbogus option\npagesize 40\n"
                           "noctrlfil\nlast line without newline");
    write_box({1});
    RunResult r = run("x x\nq\ny\n");
    EXPECT_NE(std::string::npos, r.out.find("Unknown .tobrinrc option: bogus option\r\n")) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("last line")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("Pagesize: 40")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("Ctrl-char filter: off.")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("Strip keywords:\r\n\treceived\r\n<- ")) << r.out;
}

// --- the long form on a terminal -------------------------------------------

TEST_F(Tobrin, LongFormPromptsEraseAndInterrupt) {
    write_box({1, 2, 3});
    PtyTobrin t(dir.path(), {box}, {"TERM=vt100"});
    ASSERT_TRUE(t.expect("3 messages total.\r\n<- ")) << t.output();
    // In the long form a single key is a command. No Return is sent, and the program completes the
    // key to "current" by itself.
    t.send("c");
    EXPECT_TRUE(t.expect("current message is 0 of 3 in " + box + ".  Mark at message 0\r\n<- "))
        << t.output();
    // New mail is noticed before the next prompt.
    std::ofstream(box, std::ios::app) << framed({sample_message(4)});
    t.send("\r");
    EXPECT_TRUE(t.expect("Reading new messages . 4 messages total.\r\n<- ")) << t.output();
    // A typed number corrected with the erase key.
    t.send("t1\x7f");
    // Erasing is echoed as backspace, blank, backspace, which wipes the digit on the screen. The
    // Return after "2" then selects message 2 and not 12.
    EXPECT_TRUE(t.expect("type 1\b \b")) << t.output();
    t.send("2\r");
    EXPECT_TRUE(t.expect("(Message # 2: ")) << t.output();
    EXPECT_TRUE(t.expect("Body line 2 of message 2")) << t.output();
    EXPECT_TRUE(t.expect("<- ")) << t.output();
    // Ctrl-C in the middle of a sequence gets back to the prompt.
    t.send("d");
    EXPECT_TRUE(t.expect("delete ")) << t.output();
    // The interrupt arrives while the program waits for message numbers after "delete ". It has to
    // drop the half-typed command, not end the session.
    t.send("\x03");
    EXPECT_TRUE(t.expect("<- ")) << t.output();
    t.send("g");
    EXPECT_TRUE(t.expect("go to message number: ")) << t.output();
    t.send("x");
    EXPECT_TRUE(t.expect("...not legal for this command\r\n<- ")) << t.output();
    t.send("\x7f");
    EXPECT_TRUE(t.expect("use control-D or 'q' to exit\r\n")) << t.output();
    t.send("?");
    EXPECT_TRUE(t.expect("Examples of message #(s) are:  42  1-4  2,5,7-.  1-5,7-@  c  32-$\r\n"))
        << t.output();
    // To the short form and back: the next line is a command of its own.
    t.send("xv");
    EXPECT_TRUE(t.expect("Verbose off -- Short form typeout\r\n")) << t.output();
    // In the short form commands are read as whole lines, so the newline is now required. The
    // current message is 2 because it was typed above.
    t.send("c\n");
    EXPECT_TRUE(t.expect("message is 2 of 4")) << t.output();
    t.send("xv\n");
    EXPECT_TRUE(t.expect("Verbose on -- Long form typeout\r\n<- ")) << t.output();
    // The list command's default output is the terminal itself.
    t.send("l1\r");
    EXPECT_TRUE(t.expect("to file/pipe: ")) << t.output();
    t.send("\r");
    EXPECT_TRUE(t.expect("/dev/tty...\r\n")) << t.output();
    EXPECT_TRUE(t.expect("Body line 2 of message 1\r\n<- ")) << t.output();
    t.send("q");
    EXPECT_TRUE(t.expect("quit [Confirm] (y) ")) << t.output();
    t.send("y");
    EXPECT_EQ(0, t.wait_exit()) << t.output();
}

TEST_F(Tobrin, PagingStopsAndGoesLineByLine) {
    dir.write(".tobrinrc", "paging\npagesize 10\n");
    // With 30 body lines the message is longer than all the pages shown here, so the program still
    // has text left when it is told to stop.
    write_box({1}, 30);
    PtyTobrin t(dir.path(), {box}, {"TERM=vt100"});
    ASSERT_TRUE(t.expect("<- ")) << t.output();
    t.send("t\r");
    ASSERT_TRUE(t.expect("Continue? (y) ")) << t.output();
    // 8 counted lines: the header block, the blank line and two of the body.
    EXPECT_NE(std::string::npos, t.output().find("Body line 2 of")) << t.output();
    EXPECT_EQ(std::string::npos, t.output().find("Body line 3 of")) << t.output();
    t.send("\r");
    ASSERT_TRUE(t.expect("Body line 3 of message 1")) << t.output();
    ASSERT_TRUE(t.expect("Continue? (y) ")) << t.output();
    EXPECT_EQ(std::string::npos, t.output().find("Body line 4 of")) << "one line at a time";
    t.send("y");
    ASSERT_TRUE(t.expect("Body line 11 of message 1")) << t.output();
    ASSERT_TRUE(t.expect("Continue? (y) ")) << t.output();
    EXPECT_EQ(std::string::npos, t.output().find("Body line 12 of")) << "a new page of 8";
    t.send("n");
    ASSERT_TRUE(t.expect("<- ")) << t.output();
    t.send("x");
    t.send("e");
    t.send("y");
    EXPECT_EQ(0, t.wait_exit());
}

} // namespace
