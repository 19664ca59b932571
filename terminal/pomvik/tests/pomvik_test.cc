// pomvik run on fixture libraries: what it prints, writes and leaves alone.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "termkit.h"

namespace {

// The tool prints argv[0] in its messages, so the expected texts below are built from this same
// path.
const std::string kProg = SUITE_BIN_DIR "/pomvik";

std::string le16(unsigned v) { return {char(v & 0xff), char(v >> 8 & 0xff)}; }
std::string le32(uint32_t v) { return le16(v & 0xffff) + le16(v >> 16); }

// A library laid out by hand, independent of the tool's own writer.
std::string lib_bytes(const std::vector<std::pair<std::string, std::string>>& ms) {
    // Entries and records are collected in two strings in one pass, because each entry needs the
    // offset its record will have once the directory is complete.
    size_t n = ms.size();
    std::string dir = le16(static_cast<unsigned>(17 * (n + 1))), data;
    // The first record comes after the 2-byte length and n + 1 entries: 2 + 17 * (n + 1) is 17 * n
    // + 19, or 36 for one member.
    uint32_t off = static_cast<uint32_t>(17 * n + 19);
    for (const auto& m : ms) {
        dir += le32(off) + m.first + std::string(13 - m.first.size(), '\0');
        data += le32(static_cast<uint32_t>(m.second.size())) + m.second;
        off += 4 + static_cast<uint32_t>(m.second.size());
    }
    return dir + le32(0) + std::string(13, ' ') + data;
}


std::string usage_line() { return "usage: " + kProg + " [-dstuea] libname [files...]\n"; }

// gtest builds a new fixture for each test, so each has its own dir and the libraries of one test
// do not reach another.
struct Pomvik : ::testing::Test {
    tk::Scratch dir;
    tk::Result run(std::vector<std::string> args, const std::string& in = "") {
        args.insert(args.begin(), kProg);
        return tk::run_in(dir.dir(), args, in);
    }
    // Runs a command that must fail with this one line and leave lib as it was.
    void expect_refused(const std::vector<std::string>& args, const std::string& err,
                        const std::string& lib = "lib") {
        // Taken before the run so that the check afterwards compares bytes. The lib argument names
        // the file to watch, which need not be the one on the command line.
        std::string before = dir.get(lib);
        tk::Result r = run(args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.err, err) << args[0];
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(dir.get(lib), before) << "library changed by " << args[0];
    }
};

}  // namespace

TEST_F(Pomvik, UsageAndHelp) {
    const std::string help = "\nusage: pomvik [-dstuea] libname [files...]\n"
                             "\n        where the following commands are supported:\n\n"
                             "\t-d   delete file from library\n\t-s   extended file list\n"
                             "\t-t   quick file list\n\t-u   update (add) file to library\n"
                             "\t-e   extract file from library\n"
                             "\t-a   extract all files from library\n\n";
    // Help goes to standard output with status 0, unlike usage errors, and shows the plain program
    // name instead of the path.
    tk::Result h = run({"-h"});
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.out, help);
    // In turn: no arguments, an unknown option, an option without its library, two changes at
    // once, two listings at once, two changes again, -e and -d without a member name, and a
    // library without a command.
    const std::vector<std::vector<std::string>> bad = {
        {},           {"-x", "lib"},         {"-t"},          {"-d", "l", "-e", "l", "m"},
        {"-s", "l", "-t", "l"}, {"-u", "l", "-a", "l"}, {"-e", "lib"}, {"-d", "lib"},
        {"lib"},
    };
    for (const auto& args : bad) {
        tk::Result r = run(args);
        std::string label = args.empty() ? "(none)" : args[0] + " ...";
        EXPECT_EQ(r.status, 1) << label;
        EXPECT_EQ(r.err, usage_line()) << label;
        EXPECT_EQ(r.out, "") << label;
    }
}

TEST_F(Pomvik, UpdateCreatesReplacesInPlaceAndTakesLastComponent) {
    mkdir(dir.path("dir").c_str(), 0755);
    dir.put("dir/readme.txt", "hello");
    dir.put("b.c", "12");
    tk::Result r = run({"-u", "lib", "dir/readme.txt", "b.c"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Members carry only the last path component and follow the order of the command line.
    EXPECT_EQ(dir.get("lib"), lib_bytes({{"readme.txt", "hello"}, {"b.c", "12"}}));

    dir.put("dir/readme.txt", "longer text");
    ASSERT_EQ(run({"-u", "lib", "dir/readme.txt"}).status, 0);
    // readme.txt stays first although it was updated last, and b.c, not named this time, keeps its
    // data.
    EXPECT_EQ(dir.get("lib"), lib_bytes({{"readme.txt", "longer text"}, {"b.c", "12"}}));
}

TEST_F(Pomvik, QuickListFourToALine) {
    dir.put("lib", lib_bytes({{"a", "1"}, {"bb", ""}, {"c.x", "3"}, {"d", "4"}, {"e.e", "5"}}));
    tk::Result r = run({"-t", "lib"});
    EXPECT_EQ(r.status, 0);
    // The fourth name ends its line, and the fifth ends the next one because it is the last.
    EXPECT_EQ(r.out, "a\tbb\tc.x\td\ne.e\n");
    dir.put("empty", lib_bytes({}));
    EXPECT_EQ(run({"-t", "empty"}).out, "");
}

TEST_F(Pomvik, ExtendedList) {
    dir.put("lib", lib_bytes({{"a.b", "hello"}, {"twelve.chars", std::string(300, 'x')}}));
    tk::Result r = run({"-s", "lib"});
    EXPECT_EQ(r.status, 0);
    // The directory takes 2 + 17 * 3 = 53 bytes, so the first record is at 53 and the second at 53
    // + 4 + 5 = 62. Sizes leave out the 4-byte header.
    EXPECT_EQ(r.out, "## filename.ext\toffset\tsize\n"
                     "-- ------------\t------\t----\n"
                     " 0 a.b\t53\t5\n"
                     " 1 twelve.chars\t62\t300\n");
}

TEST_F(Pomvik, DeleteKeepsTheRestAndTheMode) {
    dir.put("lib", lib_bytes({{"a", "1"}, {"b", "22"}, {"c", "333"}}));
    // Differs from the 0600 that mkstemp gives, so the check below fails unless the old mode is
    // carried over to the new file.
    chmod(dir.path("lib").c_str(), 0640);
    ASSERT_EQ(run({"-d", "lib", "b"}).status, 0);
    // Comparing with a freshly built library also checks that the offsets were recomputed: c moves
    // from 81 to 58.
    EXPECT_EQ(dir.get("lib"), lib_bytes({{"a", "1"}, {"c", "333"}}));
    struct stat st;
    ASSERT_EQ(stat(dir.path("lib").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    dir.put("one", lib_bytes({{"a.b", "hello"}}));
    ASSERT_EQ(run({"-d", "one", "a.b"}).status, 0);
    // Deleting the last member leaves a valid library of 2 + 17 bytes, not an empty or missing
    // file.
    EXPECT_EQ(dir.get("one").size(), 19u);
    EXPECT_EQ(dir.get("one"), lib_bytes({}));
}

TEST_F(Pomvik, ExtractOneAndAll) {
    // The length is given because the data starts with a NUL. The bytes cover NUL, a high byte and
    // a newline, which must come out unchanged.
    std::string bin("\0\x01\xff\n", 4);
    // A 13-character name can be listed and extracted although -u would refuse to add it.
    dir.put("lib", lib_bytes({{"abcdefghijklm", "thirteen"}, {"bin.dat", bin}, {"e", ""}}));
    tk::Result r = run({"-t", "lib"});
    EXPECT_EQ(r.out, "abcdefghijklm\tbin.dat\te\n");
    ASSERT_EQ(run({"-e", "lib", "abcdefghijklm"}).status, 0);
    EXPECT_EQ(dir.get("abcdefghijklm"), "thirteen");
    EXPECT_EQ(dir.get("bin.dat"), "");  // only the named member

    ASSERT_EQ(run({"-a", "lib"}).status, 0);
    EXPECT_EQ(dir.get("bin.dat"), bin);
    EXPECT_EQ(dir.get("e"), "");
    struct stat st;
    // An extracted file with no data reads as "", which is also what the check above expects for
    // the file not extracted, so stat proves that e was created.
    EXPECT_EQ(stat(dir.path("e").c_str(), &st), 0);
}

// Twelve characters is the longest name -u accepts. The length is judged on the last path
// component, while the message repeats the word as typed, "./" included.
TEST_F(Pomvik, NameLengthLimit) {
    dir.put("lib", lib_bytes({}));
    dir.put("twelve.chars", "ok");
    dir.put("thirteen.char", "no");
    EXPECT_EQ(run({"-u", "lib", "twelve.chars"}).status, 0);
    EXPECT_EQ(dir.get("lib"), lib_bytes({{"twelve.chars", "ok"}}));
    expect_refused({"-u", "lib", "thirteen.char"},
                   kProg + ": 'thirteen.char' is too long, must be < 13 chars.\n");
    // The whole run stops: a good file before the long one is not added either.
    expect_refused({"-u", "lib", "twelve.chars", "./thirteen.char"},
                   kProg + ": './thirteen.char' is too long, must be < 13 chars.\n");
}

TEST_F(Pomvik, ErrorsLeaveTheLibraryAlone) {
    dir.put("lib", lib_bytes({{"a.b", "hello"}}));
    // The directory length of 34 is right for one member and the terminating entry; it is the
    // member's offset of 9999 that lies past the end.
    dir.put("bad", le16(34) + le32(9999) + std::string(13, 'n') + le32(0) + std::string(13, ' '));
    expect_refused({"-t", "nolib"}, kProg + ": nolib not found!\n");
    expect_refused({"-e", "lib", "zz"}, kProg + ": zz not found in lib.\n");
    // A longer word that begins with a member's name must not match it.
    expect_refused({"-d", "lib", "a.bX"}, kProg + ": a.bX not found in lib.\n");
    expect_refused({"-u", "lib", "missing"}, kProg + ": missing not found!\n");
    expect_refused({"-t", "bad"}, kProg + ": bad is not a valid library\n", "bad");
    // A damaged library must stop -u, not be treated as an empty one to start from.
    expect_refused({"-u", "bad", "lib"}, kProg + ": bad is not a valid library\n", "bad");
    // One byte is too short even for the 2-byte directory length.
    dir.put("short", std::string("\x11", 1));
    expect_refused({"-s", "short"}, kProg + ": short is not a valid library\n", "short");
}

TEST_F(Pomvik, UnreadableLibraryIsNotReplaced) {
    dir.put("lib", lib_bytes({{"a.b", "hello"}}));
    dir.put("new", "x");
    // Without read permission the open fails with an error other than "no such file", the case in
    // which -u must not start from an empty library.
    chmod(dir.path("lib").c_str(), 0200);
    chmod(dir.path("new").c_str(), 0644);
    // Lets an unprivileged user create and rename files here, so directory permissions can't be
    // what keeps the library from being replaced.
    chmod(dir.dir().c_str(), 0777);
    std::vector<std::string> args = {kProg, "-u", "lib", "new"};
    if (geteuid() == 0)  // root reads any file: run as nobody
        args.insert(args.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                   "--clear-groups"});
    // Calls run_in directly, because run would put the program's path in front of setpriv.
    tk::Result r = tk::run_in(dir.dir(), args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kProg + ": cannot read lib: Permission denied\n");
    EXPECT_EQ(dir.get("lib"), lib_bytes({{"a.b", "hello"}}));
}

TEST_F(Pomvik, MemberNamesThatAreNotPlainFilesAreNotWritten) {
    mkdir(dir.path("sub").c_str(), 0755);
    for (std::string name : {"", ".", "..", "sub/x", "/tmp/x"}) {
        // The good member comes first, so a tool that checked each name only just before writing
        // it would already have created ok.
        dir.put("lib", lib_bytes({{"ok", "fine"}, {name, "evil"}}));
        std::string msg =
            kProg + ": refusing to extract '" + name + "': not a file name in this directory\n";
        expect_refused({"-a", "lib"}, msg);
        // The lookup finds the odd name in the library, so the refusal comes from the name check
        // and not from a failed search.
        expect_refused({"-e", "lib", name}, msg);
        EXPECT_EQ(dir.get("ok"), "") << "'" << name << "': nothing at all is written";
        EXPECT_EQ(dir.get("sub/x"), "");
    }
}

TEST_F(Pomvik, SizeAndCountLimits) {
    dir.put("lib", lib_bytes({}));
    // 16777215 bytes is the largest size that fits in 24 bits.
    dir.put("big", std::string((1 << 24) - 1, 'b'));
    ASSERT_EQ(run({"-u", "lib", "big"}).status, 0);
    // 19 bytes for an empty library, 17 for the added entry and 4 for the record's size, then the
    // data.
    EXPECT_EQ(dir.get("lib").size(), 19u + 17 + 4 + (1 << 24) - 1);
    dir.put("lib", lib_bytes({}));
    dir.put("big", std::string(1 << 24, 'b'));
    expect_refused({"-u", "lib", "big"}, kProg + ": big is too large, must be < 16777216 bytes.\n");

    std::vector<std::pair<std::string, std::string>> full;
    // 3853 members leave room for exactly one more. Their names differ and they hold no data, so
    // the number of members is the only limit in play.
    for (int i = 0; i < 3853; i++)
        full.push_back({"m" + std::to_string(i), ""});
    dir.put("lib", lib_bytes(full));
    dir.put("one", "1");
    dir.put("two", "2");
    ASSERT_EQ(run({"-u", "lib", "one"}).status, 0);  // the 3854th
    full.push_back({"one", "1"});
    EXPECT_EQ(dir.get("lib"), lib_bytes(full));
    expect_refused({"-u", "lib", "two"},
                   kProg + ": lib is full: at most 3854 members, cannot add two\n");
    // An existing name is found before the count is tested, so a replacement adds no entry and the
    // limit does not apply.
    EXPECT_EQ(run({"-u", "lib", "one"}).status, 0) << "replacing still works when full";
}
