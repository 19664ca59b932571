// The help-file reader and writer, the search along PATH, topic ids and the
// store's load and save.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "helpfile.h"
#include "topicstore.h"

namespace quibrel {
namespace {

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// not as an error.
std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The unnamed stream is closed at the end of the statement, so the bytes are in the file before
// the caller opens it.
void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Each case in a scratch directory of its own, made the working directory.
class StoreTest : public ::testing::Test {
  protected:
    // mkdtemp fills in the X's in place, hence the writable array. The browser gets its working
    // directory as a string, so chdir and b.cwd have to be set together.
    void SetUp() override {
        char tmpl[] = "/tmp/quibrel-store.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(chdir(dir.c_str()), 0);
        b.cwd = dir;
        // The hooks record what the store reports, in order, so a case can check how many reports
        // there were as well as their content.
        b.hooks.show_message = [this](const std::string& m) { messages.push_back(m); };
        b.hooks.show_topic = [this](int i) { shown.push_back(i); };
    }
    void TearDown() override {
        // Step out before the directory is removed. The chmod is there for the case that leaves a
        // directory without write permission, which would stop rm for an ordinary user.
        chdir("/");
        std::system(("chmod -R u+w " + dir + "; rm -rf " + dir).c_str());
    }
    std::string dir;
    HelpBrowser b;
    std::vector<std::string> messages;
    std::vector<int> shown;
};

// The 25 bytes are "1\n" (2), the id (13), "None\n" (5), "3\n" (2) and "abc" (3). The id has no
// newline after it, and the text ends the file without one.
const std::string kExample = std::string("1\n000000%000000None\n3\nabc");

TEST(HelpFile, TheSmallestExampleReadsAndWritesBackByteForByte) {
    ASSERT_EQ(kExample.size(), 25u);
    HelpTable t;
    ASSERT_TRUE(parse_help(kExample, &t));
    ASSERT_EQ(t.count, 1);
    EXPECT_EQ(t.topics[0].id, "000000%000000");
    EXPECT_EQ(t.topics[0].title, "None");
    EXPECT_EQ(t.topics[0].text, "abc");
    EXPECT_EQ(t.topics[0].text_length, 3);
    EXPECT_EQ(format_help(t), kExample);
}

TEST(HelpFile, FiftyAwkwardTopicsSurviveARoundTrip) {
    HelpTable t;
    t.count = 50;
    for (int i = 0; i < 50; ++i) {
        Topic& p = t.topics[i];
        // Steps of 3671 seconds, which is 1 h 1 min 11 s, give the topics different ids.
        p.id = NewTopicId(1700000000 + i * 3671);
        // Every third title ends in two bytes that are not valid UTF-8; they must come back
        // unchanged.
        p.title = "Topic " + std::to_string(i) + std::string(i % 3 == 0 ? "\xe9\xff" : "");
        switch (i % 5) {
            case 0: p.text = ""; break;
            case 1: p.text = "\n\nlines\nof text\n"; break;
            case 2: p.text = "12\n34"; break;  // digits where a length could be read
            // The literal has 14 characters, so a length of 15 takes in its closing NUL: the text
            // holds a zero byte that a reader using C strings would lose.
            case 3: p.text = std::string("\x80\xa0\xfe high bytes", 15); break;
            default: p.text = std::string(1000 + i, 'x'); break;
        }
    }
    t.topics[49].title = std::string(kMaxTitle, 'T');  // the longest title that fits
    std::string bytes = format_help(t);
    HelpTable back;
    ASSERT_TRUE(parse_help(bytes, &back));
    ASSERT_EQ(back.count, 50);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(back.topics[i].id, t.topics[i].id) << i;
        EXPECT_EQ(back.topics[i].title, t.topics[i].title) << i;
        EXPECT_EQ(back.topics[i].text, t.topics[i].text) << i;
    }
    // Writing the table read back must give the same bytes, which also covers whatever the field
    // checks above leave out.
    EXPECT_EQ(format_help(back), bytes);
}

// Several cases sit just past a limit: count 51 against the 50 that the round trip accepts, length
// 4 with three bytes left, and a title of 82 against the 81 accepted at the end.
TEST(HelpFile, MalformedFilesAreRefused) {
    const std::string id = "000000%000000";
    struct Case {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"count 51", "51\n"},
        {"count -1", "-1\n"},
        {"no count", "x\n"},
        {"empty", ""},
        {"length past the end", "1\n" + id + "T\n4\nabc"},
        {"negative length", "1\n" + id + "T\n-1\n"},
        {"82-character title", "1\n" + id + std::string(82, 't') + "\n0\n"},
        {"cut inside an id", "1\n000000%00"},
        {"cut inside a title", "1\n" + id + "Title"},
        {"second topic missing", "2\n" + id + "T\n0\n"},
        {"no length", "1\n" + id + "T\n"},
    };
    for (const Case& c : cases) {
        HelpTable t;
        EXPECT_FALSE(parse_help(c.bytes, &t)) << c.label;
    }
    HelpTable t;
    // A count of zero is a valid file with no topics, unlike an empty file, which has no count.
    EXPECT_TRUE(parse_help("0\n", &t));
    EXPECT_EQ(t.count, 0);
    EXPECT_TRUE(parse_help("1\n" + id + std::string(81, 't') + "\n0\n", &t));
}

// An id is month, day and year, a percent sign, then hours, minutes and seconds in local time.
// POSIX zone offsets count westward: EST5 turns 14:07:09 UTC into 09:07:09, JST-9 into 23:07:09,
// and XYZ-10 passes midnight, so the date part moves on to 030626.
TEST(HelpFile, GeneratedIdsFollowLocalTime) {
    struct Case {
        const char* tz;
        const char* expect;
    } cases[] = {{"UTC0", "030526%140709"}, {"EST5", "030526%090709"}, {"JST-9", "030526%230709"}, {"XYZ-10", "030626%000709"}};
    const std::time_t when = 1772719629;  // 2026-03-05 14:07:09 UTC
    for (const Case& c : cases) {
        setenv("TZ", c.tz, 1);
        // Makes the C library take up the zone just put in the environment.
        tzset();
        EXPECT_EQ(NewTopicId(when), c.expect) << c.tz;
    }
    EXPECT_EQ(NewTopicId().size(), kIdLength);
    // A typed id is brought to the fixed 13 characters: short ones are padded with blanks on the
    // right, long ones cut.
    EXPECT_EQ(typed_topic_id("abc"), "abc          ");
    EXPECT_EQ(typed_topic_id("0123456789abcdef"), "0123456789abc");
}

// With two equal ids the lower index wins. Slot 3 holds an id but lies past the count of 3, so it
// must not be found, and a prefix such as "aaaa" is no match.
TEST(HelpFile, LookupFindsTheFirstMatchingId) {
    HelpTable t;
    t.count = 3;
    t.topics[0].id = "aaaaaaaaaaaaa";
    t.topics[1].id = "bbbbbbbbbbbbb";
    t.topics[2].id = "bbbbbbbbbbbbb";
    t.topics[3].id = "ccccccccccccc";  // beyond the count
    EXPECT_EQ(TopicLookup(t, "bbbbbbbbbbbbb"), 1);
    EXPECT_EQ(TopicLookup(t, "ccccccccccccc"), -1);
    EXPECT_EQ(TopicLookup(t, "aaaa"), -1);
}

TEST_F(StoreTest, SearchGoesNameThenEachPathElementInOrder) {
    // The empty middle element means the root: reach this scratch directory
    // through it by naming the file relative to "/".
    ASSERT_EQ(mkdir("a", 0755), 0);
    ASSERT_EQ(mkdir("c", 0755), 0);
    ASSERT_EQ(mkdir("r", 0755), 0);
    // Dropping the leading slash lets the name be resolved from the root: an empty element, a
    // slash and rel together give this directory's r/h. That case also puts a copy under c, so
    // finding the root's file shows that the empty element is tried in its turn, before c.
    std::string rel = dir.substr(1) + "/r/h";  // "/" + rel is r/h under the root
    std::string path = dir + "/a::" + dir + "/c";
    struct Case {
        const char* label;
        std::vector<std::string> files;  // created before the search
        std::string name;
        const char* path;
        std::string expect_dir;  // "-" for not found
    } cases[] = {
        {"as it stands wins", {"h.hlp", "a/h.hlp"}, "h", path.c_str(), dir},
        {"first element", {"a/h.hlp", "c/h.hlp"}, "h", path.c_str(), dir + "/a"},
        {"third element", {"c/h.hlp"}, "h", path.c_str(), dir + "/c"},
        {"empty element is the root", {"r/h.hlp", "c/" + rel + ".hlp"}, rel, path.c_str(), ""},
        {".hlp inside a name is kept", {"c/notes.hlp.old"}, "notes.hlp.old", path.c_str(), dir + "/c"},
        {"no suffix added twice", {"c/x.hlp"}, "x.hlp", path.c_str(), dir + "/c"},
        {"not found", {}, "h", path.c_str(), "-"},
        {"PATH unset", {"h.hlp"}, "h", nullptr, dir},
        {"PATH unset, not found", {"a/h.hlp"}, "h", nullptr, "-"},
    };
    for (const Case& c : cases) {
        // Each case starts without the files of the one before; the directories a, c and r
        // themselves stay.
        std::system("rm -rf h.hlp a/* c/* r/*");
        for (const std::string& f : c.files) {
            // The copy under c needs the whole chain of directories below it first.
            std::system(("mkdir -p \"$(dirname " + f + ")\"").c_str());
            write_file(f, kExample);
        }
        // A value that no search returns, so the check for "" shows that a failed search clears
        // the directory.
        std::string found_dir = "unset";
        HelpStream s = HelpFileFind(c.path, c.name, dir, &found_dir);
        if (c.expect_dir == "-") {
            EXPECT_FALSE(s) << c.label;
            EXPECT_EQ(found_dir, "") << c.label;
        } else {
            EXPECT_TRUE(s) << c.label;
            EXPECT_EQ(found_dir, c.expect_dir) << c.label;
        }
    }
}

// The id asked for exists in the table already loaded, so the 0 returned comes from the refused
// file and not from a failed lookup. Table, name and directory must all still belong to good.hlp,
// or a later save or open would mix two files.
TEST_F(StoreTest, BadFileKeepsTheOldTableNameAndDirectory) {
    // The second id follows directly on "abc"; the length 3 is what tells the reader where the
    // text stops.
    write_file("good.hlp", "2\n000000%000000None\n3\nabc111111%111111Second\n1\nz");
    ASSERT_EQ(OpenHelp(b, nullptr, "good", "111111%111111", ""), 1);
    EXPECT_EQ(b.current, 1);
    struct Case {
        const char* label;
        std::string bytes;
    } bad[] = {
        {"count 51", "51\n"},
        {"count -1", "-1\n"},
        {"length past end", "1\n000000%000000T\n9\nab"},
        {"82-character title", "1\n000000%000000" + std::string(82, 'x') + "\n0\n"},
        {"cut inside an id", "1\n0000"},
    };
    for (const Case& c : bad) {
        write_file("bad.hlp", c.bytes);
        // Emptied so that exactly one message can be expected from each bad file.
        messages.clear();
        EXPECT_EQ(OpenHelp(b, nullptr, "bad", "000000%000000", ""), 0) << c.label;
        ASSERT_EQ(messages.size(), 1u) << c.label;
        EXPECT_EQ(messages[0], "Quibrel: [bad] is not a help file") << c.label;
        EXPECT_EQ(b.table.count, 2) << c.label;
        EXPECT_EQ(b.table.topics[1].title, "Second") << c.label;
        EXPECT_EQ(b.loaded_name, "good") << c.label;
        EXPECT_EQ(b.directory, dir) << c.label;
    }
}

TEST_F(StoreTest, OpenShowsTopicsAndReportsWhatIsMissing) {
    write_file("h.hlp", kExample);
    int saves_on = 0, saves_off = 0;
    std::vector<std::string> titles;
    b.mode = Mode::Edit;
    b.hooks.set_save_sensitive = [&](bool on) { (on ? saves_on : saves_off)++; };
    b.hooks.set_title = [&](const std::string& t) { titles.push_back(t); };

    EXPECT_EQ(OpenHelp(b, nullptr, "nothere", "000000%000000", ""), 0);
    EXPECT_EQ(messages.back(), "Quibrel: Could not open [nothere]");
    EXPECT_EQ(saves_off, 1);

    // The result is 1 although the topic is missing: the file did load, the message reports the
    // id, and the current topic falls back to the first.
    EXPECT_EQ(OpenHelp(b, nullptr, "h", "123456%123456", "Some topic"), 1);
    EXPECT_EQ(messages.back(),
              "Quibrel: TopicId [123456%123456] not found.\nTopicName=[Some topic]\n"
              "Filename=[h]\n\nConsult Application developer.\n");
    EXPECT_EQ(b.current, 0);
    EXPECT_EQ(titles, std::vector<std::string>{"QUIBREL: h"});
    EXPECT_EQ(saves_on, 1);
    // The two opens together give three calls, the last showing topic 0, the one fallen back to.
    EXPECT_EQ(shown, (std::vector<int>{-1, -1, 0}));

    // The loaded file is not read again, even when it changed on disk.
    write_file("h.hlp", "0\n");
    // The disk now holds an empty table, so a count of 1 can come only from memory.
    EXPECT_EQ(OpenHelp(b, nullptr, "h", "000000%000000", ""), 1);
    EXPECT_EQ(b.table.count, 1);
    EXPECT_EQ(shown.back(), 0);
}

TEST_F(StoreTest, SameNameInAnotherDirectoryIsAnotherFile) {
    ASSERT_EQ(mkdir("other", 0755), 0);
    write_file("h.hlp", kExample);
    write_file("other/h.hlp", "1\n000000%000000Elsewhere\n0\n");
    ASSERT_EQ(OpenHelp(b, nullptr, "h", "000000%000000", ""), 1);
    // A new search path alone does not change the file, because the name as it stands in the
    // working directory is tried before the path.
    EXPECT_EQ(OpenHelp(b, (dir + "/other").c_str(), "h", "000000%000000", ""), 1);
    EXPECT_EQ(b.table.topics[0].title, "None") << "found as it stands: the loaded file";
    ASSERT_EQ(chdir("other"), 0);
    b.cwd = dir + "/other";  // as the chooser keeps it
    // Same name, but the working directory now leads to a different file. Comparing names alone
    // would have kept the table from the first directory.
    EXPECT_EQ(OpenHelp(b, nullptr, "h", "000000%000000", ""), 1);
    EXPECT_EQ(b.table.topics[0].title, "Elsewhere");
}

TEST_F(StoreTest, EmptyFileLoadsAndTheLookupFails) {
    write_file("e.hlp", "0\n");
    EXPECT_EQ(OpenHelp(b, nullptr, "e", "000000%000000", ""), 1);
    EXPECT_EQ(b.table.count, 0);
    // The current index is 0 even with no topic there, so it is valid as an index only while the
    // count is above 0.
    EXPECT_EQ(b.current, 0);
    EXPECT_NE(messages.back().find("not found"), std::string::npos);
}

TEST_F(StoreTest, SaveReplacesTheFileAKeepsItsModeAndFollowsALink) {
    write_file("h.hlp", kExample);
    ASSERT_EQ(chmod("h.hlp", 0640), 0);
    ASSERT_EQ(symlink("h.hlp", "link.hlp"), 0);
    ASSERT_EQ(OpenHelp(b, nullptr, "h", "000000%000000", ""), 1);
    // Only the text is changed. The saved length must be the 8 bytes of "changed\n", not the 3
    // read from the file.
    b.table.topics[0].text = "changed\n";
    EXPECT_TRUE(SaveHelp(b, dir + "/link.hlp"));
    struct stat st;
    // lstat looks at the link itself, showing that the save did not put a plain file in its place;
    // the stat below looks at the target.
    ASSERT_EQ(lstat("link.hlp", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat("h.hlp", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(read_file("h.hlp"), "1\n000000%000000None\n8\nchanged\n");
    // ls -A lists hidden names too, so a leftover temporary would be counted beside h.hlp and
    // link.hlp.
    EXPECT_EQ(std::system("test $(ls -A | wc -l) -eq 2"), 0);  // no temporary left
}

// Run as a user who cannot write there, so that root's runs check it too.
TEST_F(StoreTest, SaveIntoAnUnwritableDirectoryKeepsTheOldFile) {
    ASSERT_EQ(mkdir("ro", 0755), 0);
    // The file has to be written before the directory loses its write permission.
    write_file("ro/h.hlp", kExample);
    ASSERT_EQ(chmod("ro", 0555), 0);
    // mkdtemp makes the directory with mode 0700; the child needs to pass through it after
    // changing user.
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    // The child gives up its user id for good, so this happens in a process of its own and the
    // parent can still clean up.
    pid_t pid = fork();
    if (pid == 0) {
        // The group goes first, since a process that has left root may no longer change it. _exit
        // ends the child without running the test program's exit handlers, and 3 marks a failed
        // change of user.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        HelpBrowser c;
        std::string msg;
        c.hooks.show_message = [&](const std::string& m) { msg = m; };
        c.table.count = 0;
        bool saved = SaveHelp(c, dir + "/ro/h.hlp");
        _exit(!saved && msg == "Could not write to [" + dir + "/ro/h.hlp]\nFile Not Saved!" ? 0 : 1);
    }
    // If no child could be waited for, st stays -1, which does not count as a normal exit, and the
    // case fails.
    int st = -1;
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
    EXPECT_EQ(read_file("ro/h.hlp"), kExample);
}

}  // namespace
}  // namespace quibrel
