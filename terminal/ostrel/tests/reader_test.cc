/*
 * Checks the archive reader and its buffer in memory, without running the program. Archives are
 * put together as byte strings by the builders and passed through a memory device, an ArcBuf and a
 * HeaderReader by read_all(), which gathers the members, the message lines and the way the run
 * ended. The cases cover the three header forms, recovery from damage, limits on names and link
 * targets, and input cut or altered at every byte. The last two tests drive ArcBuf directly, for
 * read errors and for block-wise writing.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "arc_builder.h"
#include "buffer.h"
#include "reader.h"

using namespace ostrel;
using ostrel_test::Hdr;

namespace {

struct Read {
    std::vector<Member> members;
    std::vector<std::string> lines;
    int status = 0;  // of a fatal end; 0 when the trailer was reached
    bool trailer = false;
};

Read read_all(const std::string& bytes, bool hunt = false, bool keep_slash = false,
              size_t chunk = 0) {
    Read r;
    Messages msg;
    msg.archive = "arc";
    msg.err = std::fopen("/dev/null", "w");
    // The messages are compared through this list, while the stream goes to /dev/null.
    msg.record = &r.lines;
    MemDevice dev(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), chunk);
    ArcBuf buf(&dev, msg, 512, 1024);
    HeaderReader rd(buf, msg, keep_slash, hunt);
    try {
        Member m;
        while (rd.next(m)) {
            r.members.push_back(m);
            // next() stops in front of the member's data, so the data must be skipped before the
            // next call or it would be taken for a header.
            buf.skip(m.size);
            if (r.members.size() > 1000) break;
        }
        r.trailer = true;
    } catch (const Exit& e) {
        r.status = e.status;
    }
    std::fclose(msg.err);
    return r;
}

// Flattens the members into one string for comparison: a plain member gives "a;", a symbolic link
// "ln>odd;".
std::string names(const Read& r) {
    std::string out;
    for (auto& m : r.members) out += m.name + (m.target.empty() ? "" : ">" + m.target) + ";";
    return out;
}

TEST(OstrelReader, EveryFormWithLinksAndPadding) {
    Hdr lnk;
    lnk.mode = 0120777;
    // Form 0 is ASCII, 1 is binary and 2 is binary with swapped bytes. The binary forms pad to
    // even lengths: "odd" needs it after its 5 data bytes, "even" after its name, which is 5 bytes
    // with the NUL.
    for (int form = 0; form < 3; form++) {
        std::string arc;
        auto add = [&](const std::string& n, const std::string& d, Hdr h = {}) {
            arc += form == 0 ? ostrel_test::ascii_member(n, d, h)
                             : ostrel_test::binary_member(n, d, form == 2, h);
        };
        add("odd", "hello");
        add("even", "xy");
        add("ln", "odd", lnk);
        add("/abs//x/../y", "");
        arc += form == 0 ? ostrel_test::ascii_trailer() : ostrel_test::binary_trailer(form == 2);
        arc += "junk after the trailer is never read";
        Read r = read_all(arc);
        EXPECT_TRUE(r.trailer) << form;
        EXPECT_TRUE(r.lines.empty()) << form << ": " << (r.lines.empty() ? "" : r.lines[0]);
        // The last name loses its leading slash, the doubled slash and the x/.. pair.
        EXPECT_EQ(names(r), "odd;even;ln>odd;abs/y;") << form;
        ASSERT_EQ(r.members.size(), 4u);
        EXPECT_EQ(r.members[0].size, 5u);
        EXPECT_EQ(r.members[2].size, 0u) << "a link's target is not data";
    }
}

TEST(OstrelReader, ResynchronisesOverGarbage) {
    std::string arc = ostrel_test::ascii_member("a", "hello") + "garbage!!" +
                      ostrel_test::ascii_member("b", "") + ostrel_test::ascii_trailer();
    Read r = read_all(arc);
    EXPECT_TRUE(r.trailer);
    EXPECT_EQ(names(r), "a;b;");
    // The first member takes 76 + 2 + 5 = 83 bytes, where the garbage begins. Its 9 bytes put the
    // next header at 92.
    std::vector<std::string> want = {
        "ostrel: \"arc\" [offset 83]: Bad magic number\n",
        "ostrel: \"a\": May be corrupt\n",
        "ostrel: \"arc\" [offset 92]: Apparently resynchronized\n",
        "ostrel: \"b\": Continuing\n",
    };
    EXPECT_EQ(r.lines, want);
}

TEST(OstrelReader, UnrecognisedFirstHeader) {
    std::string odc = ostrel_test::ascii_member("a", "") + ostrel_test::ascii_trailer();
    std::string newc = "070701" + odc.substr(6);
    // A magic number of another format, a stray byte in front, and zeros, whose length is given
    // because a plain literal would end at the first NUL. Without hunting each is fatal at the
    // first header.
    for (const std::string& arc : {newc, "x" + odc, std::string("\0\0\0\0\0\0\0\0", 8)}) {
        Read r = read_all(arc);
        EXPECT_EQ(r.status, 1);
        ASSERT_FALSE(r.lines.empty());
        EXPECT_EQ(r.lines[0], "ostrel: \"arc\": Unrecognizable archive\n");
    }
    Read r = read_all("x" + odc, true);
    EXPECT_TRUE(r.trailer);
    EXPECT_EQ(names(r), "a;");
    EXPECT_EQ(r.lines.size(), 3u) << "bad magic, resynchronized, continuing";
}

TEST(OstrelReader, DamagedHeadersAreReportedAndSkipped) {
    Hdr zero, big;
    zero.namesize = 0;
    big.namesize = 1024;
    std::string no_nul = ostrel_test::ascii_member("abc", "");
    // The name starts at 76, so this overwrites the NUL after its three letters.
    no_nul[76 + 3] = 'x';
    std::string bad_digit = ostrel_test::ascii_member("abc", "");
    // The header's numbers are octal, so 9 is not a valid digit.
    bad_digit[40] = '9';
    struct Case {
        std::string member;
        const char* message;
    } cases[] = {
        {ostrel_test::ascii_member("a", "", zero), "Bad ASCII pathname length"},
        {ostrel_test::ascii_member("a", "", big), "Bad ASCII pathname length"},
        {no_nul, "Bad ASCII pathname"},
        {bad_digit, "Bad ASCII header"},
        {ostrel_test::binary_member("a", "", false, zero), "Bad binary pathname length"},
        {ostrel_test::binary_member("a", "", true, big), "Bad swapped pathname length"},
    };
    for (auto& c : cases) {
        // A good member in front lets the damage turn up inside the archive, where the reader
        // searches on even though hunting was not asked for.
        std::string arc = ostrel_test::ascii_member("first", "") + c.member +
                          ostrel_test::ascii_member("good", "") + ostrel_test::ascii_trailer();
        Read r = read_all(arc);
        EXPECT_TRUE(r.trailer) << c.message;
        ASSERT_FALSE(r.lines.empty()) << c.message;
        // The closing newline matters, since "Bad ASCII pathname" is also the beginning of the
        // message about its length.
        EXPECT_NE(r.lines[0].find(std::string("]: ") + c.message + "\n"), std::string::npos)
            << r.lines[0];
        ASSERT_FALSE(r.members.empty());
        EXPECT_EQ(r.members.back().name, "good") << c.message;
    }
}

TEST(OstrelReader, TrailerNameIsWholeAndTargetsAreBounded) {
    Hdr lnk;
    lnk.mode = 0120777;
    std::string arc = ostrel_test::ascii_member("TRAILER!!!x", "") +
                      ostrel_test::ascii_member("long", std::string(1024, 't'), lnk) +
                      ostrel_test::ascii_member("ok", std::string(1023, 't'), lnk) +
                      ostrel_test::ascii_trailer();
    Read r = read_all(arc);
    EXPECT_TRUE(r.trailer);
    ASSERT_EQ(r.members.size(), 2u);
    EXPECT_EQ(r.members[0].name, "TRAILER!!!x");
    EXPECT_EQ(r.members[1].target.size(), 1023u);
    // A target of 1023 bytes is the longest accepted. The one with 1024 drops its member but costs
    // no resynchronisation, as its size still leads to the next header.
    EXPECT_EQ(r.lines, std::vector<std::string>{"ostrel: \"long\": Corrupt symbolic link\n"});
}

TEST(OstrelReader, RootKeptWithA) {
    std::string arc = ostrel_test::ascii_member("/etc/x", "") + ostrel_test::ascii_member("/", "") +
                      ostrel_test::ascii_trailer();
    EXPECT_EQ(names(read_all(arc)), "etc/x;.;");
    EXPECT_EQ(names(read_all(arc, false, true)), "/etc/x;/;");
}

TEST(OstrelReader, SmallReadsGiveTheSameMembers) {
    std::string arc = ostrel_test::binary_member("a", std::string(3000, 'q'), true) +
                      ostrel_test::ascii_member("b", "x") + ostrel_test::ascii_trailer();
    // With one byte per read, every header, name and target arrives in pieces and has to be
    // assembled by the buffer.
    EXPECT_EQ(names(read_all(arc, false, false, 1)), "a;b;");
    EXPECT_EQ(names(read_all(arc, false, false, 7)), "a;b;");
}

TEST(OstrelReader, EveryPrefixAndEveryFlippedByteEnds) {
    Hdr lnk;
    lnk.mode = 0120777;
    std::string arc = ostrel_test::ascii_member("a", "hello") +
                      ostrel_test::binary_member("b", "xyz", false) +
                      ostrel_test::binary_member("l", "a", true, lnk) + ostrel_test::ascii_trailer();
    // No prefix holds the whole trailer, not even the one lacking just the last byte, so each must
    // end with status 1 and none may pass as complete.
    for (size_t n = 0; n < arc.size(); n++) {
        Read r = read_all(arc.substr(0, n), true);
        EXPECT_EQ(r.status, 1) << "prefix " << n;
    }
    for (size_t i = 0; i < arc.size(); i++) {
        std::string bad = arc;
        // XOR with a nonzero value is sure to change the byte. Either ending is accepted, since a
        // change inside the data does no harm to the headers.
        bad[i] ^= 0x5A;
        Read r = read_all(bad, true);
        EXPECT_TRUE(r.trailer || r.status == 1) << "byte " << i;
    }
}

class FailingDevice : public Device {
  public:
    ssize_t read(void*, size_t) override {
        // The device sets errno as a failing read() does, and the message checked below takes its
        // text from it.
        errno = EIO;
        return -1;
    }
    ssize_t write(const void*, size_t) override { return -1; }
};

TEST(OstrelBuffer, ReadErrorsBecomeZeroBlocksThenEndTheVolume) {
    FailingDevice dev;
    Messages msg;
    std::vector<std::string> lines;
    msg.archive = "arc";
    msg.err = std::fopen("/dev/null", "w");
    msg.record = &lines;
    ArcBuf buf(&dev, msg, 512, 1024);
    uint8_t b[600];
    EXPECT_FALSE(buf.take(b, 600));
    EXPECT_EQ(b[0], 0);
    // The failed bytes still count, so later offsets stay in step with the archive.
    EXPECT_EQ(buf.count(), 600u);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "ostrel: \"arc\" [offset 0]: Input/output error\n");
    int status = 0;
    try {
        buf.skip(100000);
    } catch (const Exit& e) {
        status = e.status;
    }
    EXPECT_EQ(status, 1) << "a device that only fails must not feed zeros for ever";
    std::fclose(msg.err);
}

TEST(OstrelBuffer, WritesWholeBlocksAndCountsEverything) {
    MemDevice dev(nullptr, 0);
    Messages msg;
    ArcBuf buf(&dev, msg, 512, 1024);
    std::string data(1500, 'd');
    buf.put(data.data(), data.size());
    // Of the 1500 bytes, two blocks of 512 go out at once and 476 stay behind. With the 100 zeros
    // that makes 576, which flush() writes without padding, for a total of 1600.
    EXPECT_EQ(dev.written.size(), 1024u);
    buf.put_zeros(100);
    buf.flush(true);
    EXPECT_EQ(dev.written.size(), 1600u);
    EXPECT_EQ(buf.count(), 1600u);
}

}  // namespace
