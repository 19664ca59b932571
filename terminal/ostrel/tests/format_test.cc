/*
 * Calls the functions behind the program directly, with no process started and no archive on disk.
 * Header tests take hand-made members through form detection, parsing and conversion to a Member,
 * and check the encoder's bytes in the other direction. The rest give names, numbers, option
 * words, patterns, listings, links and archive names to one function at a time, often from a table
 * whose messages name the failing case. Listing and link tests depend on the order of calls, since
 * the link table counts names as they are met.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>

#include "arc_builder.h"
#include "format.h"
#include "linktab.h"
#include "members.h"
#include "options.h"
#include "child.h"
#include "session.h"

using namespace ostrel;
using ostrel_test::Hdr;

namespace {

TEST(OstrelHeaderForms, ParseEachFormFromItsTable) {
    Hdr h;
    // Values chosen to expose mistakes: unequal bytes show a wrong byte order, 0xBEEF a sign
    // carried over from bit 15, and 70000 bytes of data need both size words of the binary form, 1
    // * 65536 + 4464.
    h.dev = 0x1234, h.ino = 0xBEEF, h.mode = 0120777, h.uid = 501, h.gid = 20, h.nlink = 3;
    h.rdev = 0x0103, h.mtime = 0x5F5E1234;
    std::string data(70000, 'x');
    struct Case {
        const char* label;
        std::string bytes;
        FormKind kind;
    } cases[] = {
        {"ascii", ostrel_test::ascii_member("dir/name", data, h), FORM_ASCII},
        {"binary", ostrel_test::binary_member("dir/name", data, false, h), FORM_BINARY},
        {"swapped", ostrel_test::binary_member("dir/name", data, true, h), FORM_SWAPPED},
    };
    for (auto& c : cases) {
        auto p = reinterpret_cast<const uint8_t*>(c.bytes.data());
        ASSERT_EQ(detect_form(p), c.kind) << c.label;
        HeaderFields f;
        ASSERT_TRUE(parse_header(header_form(c.kind), p, f)) << c.label;
        Member m;
        member_from_fields(f, m);
        EXPECT_EQ(m.dev, 0x1234u) << c.label;
        EXPECT_EQ(m.ino, 0xBEEFu) << c.label;
        EXPECT_EQ(m.mode, 0120777u) << c.label;
        EXPECT_EQ(m.uid, 501u) << c.label;
        EXPECT_EQ(m.gid, 20u) << c.label;
        EXPECT_EQ(m.nlink, 3u) << c.label;
        EXPECT_EQ(m.rdev, 0x0103u) << c.label;
        EXPECT_EQ(m.mtime, 0x5F5E1234) << c.label;
        // The header stores one time, so access and change time are filled from it.
        EXPECT_EQ(m.atime, m.mtime) << c.label;
        EXPECT_EQ(m.ctime, m.mtime) << c.label;
        EXPECT_EQ(m.size, 70000u) << c.label;
        EXPECT_EQ(f.v[F_NAMESIZE], 9u) << c.label;
    }
}

TEST(OstrelHeaderForms, AsciiTakesEveryDigitOfAField) {
    Hdr h;
    h.ino = 0200001;  // beyond 16 bits
    std::string b = ostrel_test::ascii_member("x", "", h);
    HeaderFields f;
    ASSERT_TRUE(parse_header(header_form(FORM_ASCII), reinterpret_cast<const uint8_t*>(b.data()), f));
    EXPECT_EQ(f.v[F_INO], 0200001u);
}

TEST(OstrelHeaderForms, AsciiFieldThatIsNoNumberFails) {
    std::string b = ostrel_test::ascii_member("x", "");
    // 8 is no octal digit. It is put at the start of the first field, inside the mode, time and
    // name size, and in the middle and at the very end of the data size, so a field must be
    // checked to its last character.
    for (size_t at : {6, 20, 50, 62, 70, 75}) {
        std::string bad = b;
        bad[at] = '8';
        HeaderFields f;
        EXPECT_FALSE(parse_header(header_form(FORM_ASCII),
                                  reinterpret_cast<const uint8_t*>(bad.data()), f))
            << "byte " << at;
    }
}

TEST(OstrelHeaderForms, EncodeWritesTheTableLayout) {
    Member m;
    // The numbers turn octal in the header: 8, 9 and 10 appear as 000010, 000011 and 000012. The
    // name size of "ab" is 3, as it counts the NUL.
    m.dev = 7, m.ino = 8, m.mode = 0100600, m.uid = 9, m.gid = 10, m.nlink = 2, m.rdev = 0;
    m.mtime = 012345670123, m.size = 5;
    const char* bad = nullptr;
    std::string h = encode_ascii(m, "ab", &bad);
    EXPECT_EQ(h, std::string("070707000007000010100600000011000012000002000000"
                             "12345670123000003000000000052", 76) + std::string("ab\0", 3));
}

TEST(OstrelHeaderForms, EncodeRefusesWhatDoesNotFit) {
    struct Case {
        const char* field;
        void (*set)(Member&, uint64_t);
        uint64_t max;
    } cases[] = {
        {"Device number", [](Member& m, uint64_t v) { m.dev = v; }, 0777777},
        {"Inode number", [](Member& m, uint64_t v) { m.ino = v; }, 0777777},
        {"Owner id", [](Member& m, uint64_t v) { m.uid = v; }, 0777777},
        {"Group id", [](Member& m, uint64_t v) { m.gid = v; }, 0777777},
        {"Link count", [](Member& m, uint64_t v) { m.nlink = v; }, 0777777},
        {"Special device number", [](Member& m, uint64_t v) { m.rdev = v; }, 0777777},
        {"Modification time", [](Member& m, uint64_t v) { m.mtime = v; }, 077777777777},
        {"Size", [](Member& m, uint64_t v) { m.size = v; }, 077777777777},
    };
    // Six octal digits hold up to 0777777, which is 262143, and eleven up to 8589934591. At the
    // limit the result is 76 + 2 = 78 bytes; one more gives an empty string, with `bad` naming the
    // field.
    for (auto& c : cases) {
        Member m;
        const char* bad = nullptr;
        c.set(m, c.max);
        EXPECT_EQ(encode_ascii(m, "n", &bad).size(), 78u) << c.field << " at its largest";
        c.set(m, c.max + 1);
        EXPECT_TRUE(encode_ascii(m, "n", &bad).empty()) << c.field << " one more";
        EXPECT_STREQ(bad, c.field);
    }
    Member m;
    const char* bad = nullptr;
    // The name may take 1024 bytes with its NUL, so 1023 characters pass and 1024 fail. A time
    // before 1970 has no octal form here and fails as well.
    EXPECT_EQ(encode_ascii(m, std::string(1023, 'n'), &bad).size(), 76u + 1024);
    EXPECT_TRUE(encode_ascii(m, std::string(1024, 'n'), &bad).empty());
    m.mtime = -1;
    EXPECT_TRUE(encode_ascii(m, "n", &bad).empty());
}

TEST(OstrelHeaderForms, TrailerPadMakesWholeUnits) {
    // The trailer takes 87 bytes, 76 of header and 11 of name. From 79 it ends at 166, and 5120 -
    // 166 = 4954. One that ends exactly on a unit needs nothing; one byte past it needs 5119 to
    // fill the next.
    EXPECT_EQ(trailer_pad(79, 5120), 4954u);
    EXPECT_EQ(trailer_pad(5120 - 87, 5120), 0u);
    EXPECT_EQ(trailer_pad(5120 - 86, 5120), 5119u);
    EXPECT_EQ(trailer_pad(0, 512), 512u - 87);
}

TEST(OstrelNames, Normalisation) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a//b/./c", "a/b/c"}, {"a/b/../c", "a/c"}, {"../x", "../x"},   {"/..", "/"},
        {"./", "."},           {"", "."},           {"a/..", "."},      {"/a/../..", "/"},
        {"../../a", "../../a"}, {"a/../../b", "../b"}, {"//a///", "/a"}, {"./.././x/", "../x"},
        {"/", "/"},            {"a/b/../../..", ".."},
    };
    for (auto& c : cases) {
        std::string n = c.in;
        EXPECT_TRUE(normalize_name(n)) << c.in;
        EXPECT_EQ(n, c.out) << c.in;
    }
    std::string n;
    // 256 components are the most a name may have. With "y" as the 257th the call fails and must
    // leave the string untouched, not half rewritten.
    for (int i = 0; i < 256; i++) n += "x/";
    std::string copy = n;
    EXPECT_TRUE(normalize_name(copy));
    n += "y";
    std::string before = n;
    EXPECT_FALSE(normalize_name(n));
    EXPECT_EQ(n, before);
}

TEST(OstrelNames, RootIsStrippedUnlessKept) {
    EXPECT_EQ(strip_root("/etc/passwd", false), "etc/passwd");
    EXPECT_EQ(strip_root("/", false), ".");
    EXPECT_EQ(strip_root("/etc", true), "/etc");
    EXPECT_EQ(strip_root("rel", false), "rel");
}

TEST(OstrelNames, UnsafeForExtraction) {
    // A link matters when a name passes through it: "l/x" is refused, but "l" itself is accepted,
    // as it names the link and not something behind it. Whole components are compared, so "lx/y"
    // and "..a" pass.
    std::set<std::string> links = {"l", "d/l2"};
    struct Case {
        const char* name;
        bool unsafe;
    } cases[] = {
        {"..", true},      {"../x", true},  {"l/x", true},   {"d/l2/y/z", true}, {"l", false},
        {"lx/y", false},   {"d/l", false},  {"a/..b", false}, {"..a", false},    {"d/x", false},
    };
    for (auto& c : cases) EXPECT_EQ(unsafe_name(c.name, links) != nullptr, c.unsafe) << c.name;
}

TEST(OstrelOptions, NumericValues) {
    struct Case {
        const char* text;
        uint64_t block;
        bool ok;
        uint64_t value;
    } cases[] = {
        {"10k", 5120, true, 10240}, {"2b+3", 5120, true, 1027}, {"1k2", 5120, true, 1026},
        {"2x", 10240, true, 20480}, {"3m", 0, true, 3145728},    {"7", 0, true, 7},
        {"1+1+1", 0, true, 3},      {"k", 0, false, 0},         {"", 0, false, 0},
        {"12q", 0, false, 0},       {"1k-2", 0, false, 0},      {"99999999999999999999", 0, false, 0},
    };
    // Terms are added with or without a plus: 1k2 is 1024 + 2. An x multiplies by the block size
    // given, so 2x at 10240 is 20480. The twenty nines exceed 64 bits and must fail rather than
    // wrap.
    for (auto& c : cases) {
        uint64_t v = 0;
        EXPECT_EQ(parse_value(c.text, c.block, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

struct ParseResult {
    OptError e;
    Settings s;
};

// Takes `words` by value so that `argv` can point at characters that may be written to. The
// program name goes in before the pointers are taken, since the insertion moves the strings.
// `argv` has no closing null pointer, so its end is known from argc alone.
ParseResult parse(std::vector<std::string> words, bool super = false) {
    std::vector<char*> argv;
    words.insert(words.begin(), "ostrel");
    for (auto& w : words) argv.push_back(&w[0]);
    ParseResult r;
    r.e = parse_options(static_cast<int>(argv.size()), argv.data(), super, r.s);
    return r;
}

TEST(OstrelOptions, ParsingTheWords) {
    auto r = parse({"-ovz", "-b", "10k", "-e2x", "arc"});
    EXPECT_EQ(r.e.kind, OptError::NONE);
    EXPECT_EQ(r.s.mode, 'o');
    EXPECT_TRUE(r.s.v && r.s.z);
    EXPECT_EQ(r.s.block, 10240u);
    EXPECT_EQ(r.s.unit, 20480u);
    EXPECT_EQ(r.s.words, std::vector<std::string>{"arc"});

    // Here -e2x comes before -b, so x still means the default block of 5120 and the unit is 10240,
    // not 20480. "--" ends the options, which makes "-odd" a plain word.
    r = parse({"-e2x", "-b10k", "-i", "--", "-odd"});
    EXPECT_EQ(r.s.unit, 10240u);
    EXPECT_EQ(r.s.words, std::vector<std::string>{"-odd"});

    r = parse({"-t", "-", "-v"});
    EXPECT_EQ(r.s.words, (std::vector<std::string>{"-", "-v"}));
    EXPECT_FALSE(r.s.v);

    r = parse({"-iyabc*", "-Y", "x", "a"});
    ASSERT_EQ(r.s.patterns.size(), 2u);
    EXPECT_EQ(r.s.patterns[0].text, "abc*");
    EXPECT_TRUE(r.s.patterns[0].take);
    EXPECT_FALSE(r.s.patterns[1].take);

    EXPECT_TRUE(parse({"-i", "a"}, true).s.x);
    EXPECT_FALSE(parse({"-iX", "a"}, true).s.x);
    EXPECT_TRUE(parse({"-ix", "a"}, false).s.x);
}

TEST(OstrelOptions, Errors) {
    struct Case {
        std::vector<std::string> words;
        OptError::Kind kind;
        const char* text;
    } cases[] = {
        {{"-oi", "a"}, OptError::USAGE, ""},         {{"-o", "-o", "a"}, OptError::USAGE, ""},
        {{"-w", "a"}, OptError::USAGE, ""},          {{"-o:", "a"}, OptError::USAGE, ""},
        {{"-ob"}, OptError::USAGE, ""},              {{"-C"}, OptError::USAGE, ""},
        {{"-o", "-s0", "a"}, OptError::USAGE, ""},   {{"-ob0", "a"}, OptError::FATAL, "Bad block size"},
        {{"-oc0", "a"}, OptError::FATAL, "Bad buffer count"},
        {{"-ob", "1q", "a"}, OptError::FATAL, "Unrecognizable value"},
        {{"-V", "-w"}, OptError::VERSION, ""},
    };
    // A size of zero is a usage error for -s but a fatal error with its own text for -b and -c. -V
    // ends the parsing, so the -w after it raises no error.
    for (auto& c : cases) {
        auto r = parse(c.words);
        EXPECT_EQ(r.e.kind, c.kind) << c.words[0];
        EXPECT_EQ(r.e.text, c.text) << c.words[0];
    }
}

TEST(OstrelSelection, PatternsFromLastToFirst) {
    auto P = [](std::vector<std::pair<const char*, bool>> v) {
        std::vector<Pattern> out;
        for (auto& p : v) out.push_back({p.first, p.second});
        return out;
    };
    // With a* taken and ab* refused, "abc" meets ab* first and is refused, while "ac" falls
    // through to a* and is taken. "zz" matches neither and is taken, as the list ends in a
    // refusal; with a* alone, "b" is left out. Patterns must match the whole name.
    struct Case {
        std::vector<Pattern> pats;
        const char* name;
        bool taken;
    } cases[] = {
        {{}, "any", true},
        {P({{"a*", true}}), "abc", true},
        {P({{"a*", true}}), "b", false},
        {P({{"a", true}}), "ab", false},
        {P({{"a", true}}), "a", true},
        {P({{"a*", false}}), "abc", false},
        {P({{"a*", false}}), "b", true},
        {P({{"a*", true}, {"ab*", false}}), "abc", false},
        {P({{"a*", true}, {"ab*", false}}), "ac", true},
        {P({{"a*", true}, {"ab*", false}}), "zz", true},
        {P({{"*", true}}), "", true},
    };
    for (auto& c : cases) EXPECT_EQ(selected(c.pats, c.name), c.taken) << c.name;
}

class OstrelListing : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    // The two lookups replace the system's user and group files, so the lines are the same on any
    // machine. An empty answer makes the listing print the number. `links` lasts for the whole
    // test, so one call can affect the next.
    std::string line(const Member& m, bool v = true, bool l = false) {
        auto owner = [](uint32_t id) { return id == 0 ? std::string("root") : std::string(); };
        auto group = [](uint32_t id) { return id == 5 ? std::string("tty") : std::string(); };
        return list_line(m, v, l, links, owner, group);
    }
    LinkTable links;
};

TEST_F(OstrelListing, LinesByteForByte) {
    Member m;
    m.mode = 0100644, m.nlink = 1, m.size = 1234, m.mtime = 1000000000, m.name = "a/file";
    EXPECT_EQ(line(m), "-rw-r--r--  1 root     0            1234 Sep  9 01:46:40 2001 a/file\n");
    EXPECT_EQ(line(m, false), "a/file\n");
    m.mode = 0041777, m.uid = 1234, m.gid = 5, m.name = "tmp";
    EXPECT_EQ(line(m), "drwxrwxrwt  1 1234     tty               Sep  9 01:46:40 2001 tmp\n");
    m.mode = 020620, m.rdev = 0x0401, m.name = "tty1";
    EXPECT_EQ(line(m), "crw--w----  1 1234     tty        4,   1 Sep  9 01:46:40 2001 tty1\n");
    // A set-id bit without the execute bit shows as a capital S, with it as a small s, as in the
    // next mode. The file type 014 has no letter here and is printed as [14].
    m.mode = 0106640, m.uid = 0, m.gid = 0, m.name = "x";
    EXPECT_EQ(line(m).substr(0, 10), "-rwSr-S---");
    m.mode = 0107111;
    EXPECT_EQ(line(m).substr(0, 10), "---s--s--t");
    m.mode = 0140755;
    EXPECT_EQ(line(m).substr(0, 13), "[14]rwxr-xr-x");
    m.mode = 0120777, m.target = "../there", m.name = "ln";
    EXPECT_EQ(line(m), "lrwxrwxrwx  1 root     0                 Sep  9 01:46:40 2001 ln S-> ../there\n");
    EXPECT_EQ(line(m, false, true), "ln S-> ../there\n");
    EXPECT_EQ(line(m, false, false), "ln\n");
}

TEST_F(OstrelListing, HardLinksPointAtTheFirstName) {
    Member m;
    // A count of 2 allows two names. The first call stores "one", the second finds it and uses up
    // the entry, so the third starts afresh.
    m.mode = 0100644, m.nlink = 2, m.dev = 1, m.ino = 9, m.name = "one";
    EXPECT_EQ(line(m, false, true), "one\n");
    m.name = "two";
    EXPECT_EQ(line(m, false, true), "two -> one\n");
    m.name = "three";  // both links seen: a third is a new file
    EXPECT_EQ(line(m, false, true), "three\n");
}

TEST(OstrelLinkTable, FindCountsDownAndUnseenReportsTheRest) {
    LinkTable t;
    EXPECT_EQ(t.find(1, 2), nullptr);
    // Of three links, one is remembered and two may still be found; the third find returns null.
    // The other two entries resemble the first in inode or its low byte, 258 being 256 + 2, and
    // must stay apart from it.
    t.remember(1, 2, 3, 10, "a");
    t.remember(1, 258, 2, 0, "b");  // same low byte of the inode
    t.remember(2, 2, 2, 0, "c");    // same inode on another device
    LinkEntry* e = t.find(1, 2);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->names[0], "a");
    EXPECT_EQ(e->expected, 1u);
    EXPECT_EQ(t.find(1, 2), e);
    EXPECT_EQ(t.find(1, 2), nullptr);
    auto u = t.unseen();
    ASSERT_EQ(u.size(), 2u);
    EXPECT_EQ(u[0]->names[0], "b");
    EXPECT_EQ(u[1]->names[0], "c");
}

TEST(OstrelDevices, OldMajorMinorForm) {
    bool fits;
    // Major and minor number get one byte each, so makedev(4, 1) becomes 0x0401, and 259 or 256
    // does not fit.
    EXPECT_EQ(rdev_to_field(makedev(4, 1), fits), 0x0401u);
    EXPECT_TRUE(fits);
    rdev_to_field(makedev(259, 1), fits);
    EXPECT_FALSE(fits);
    rdev_to_field(makedev(1, 256), fits);
    EXPECT_FALSE(fits);
    EXPECT_EQ(rdev_from_field(0x0801), makedev(8, 1));
}

}  // namespace

namespace {

TEST(OstrelChildren, ForkPausesGrowAndStayAtTheLast) {
    std::vector<unsigned> got;
    // Each pause is the sum of the two before it, up to 144 at the twelfth retry, where it stays.
    for (int retry = 1; retry <= 14; retry++) got.push_back(fork_pause(retry));
    EXPECT_EQ(got, (std::vector<unsigned>{1, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 144, 144}));
}

TEST(OstrelArchiveNames, FilesCommandsAndRemotes) {
    // A host before the colon means running the program there through rsh, with -O for writing or
    // -I for reading, and with block size and buffer count passed on. A name after "=" replaces
    // the program's own.
    ArchiveName a = classify_archive("tape:/dev/rmt0", "ostrel", true, 5120, 1);
    EXPECT_EQ(a.kind, A_REMOTE);
    EXPECT_EQ(a.argv, (std::vector<std::string>{"rsh", "tape", "ostrel", "-O", "-b", "5120", "-c",
                                                "1", "/dev/rmt0"}));
    a = classify_archive("tape=other:/dev/rmt0", "ostrel", false, 10240, 4);
    EXPECT_EQ(a.argv, (std::vector<std::string>{"rsh", "tape", "other", "-I", "-b", "10240", "-c",
                                                "4", "/dev/rmt0"}));
    // rsh hands its words to a shell on the other host, so a path with special characters must be
    // quoted to stay one word; the quote inside it is closed, escaped and reopened.
    a = classify_archive("h:it's; rm -rf x", "ostrel", false, 1, 1);
    EXPECT_EQ(a.argv.back(), "'it'\\''s; rm -rf x'");
    // The leading "!" counts before the colon, so a:b in the command is not taken for a host.
    EXPECT_EQ(classify_archive("!gzip > a:b", "ostrel", true, 1, 1).kind, A_COMMAND);
    EXPECT_EQ(classify_archive("-", "ostrel", true, 1, 1).kind, A_STDIO);
    EXPECT_EQ(classify_archive("plain/file", "ostrel", true, 1, 1).kind, A_FILE);
}

}  // namespace
