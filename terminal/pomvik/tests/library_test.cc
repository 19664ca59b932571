/*
 * Checks the library format in memory, without running the tool. encode joins layout,
 * record_header and the data into a whole library, and decode reads one back through a
 * MemorySource. Some tests compare against bytes assembled by hand with le16, le32 and name13, so
 * that a mistake shared by writer and reader would still show. Others damage or shorten an encoded
 * library and expect ReadStatus::invalid.
 */
#include "library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using pomvik::Member;
using pomvik::ReadStatus;

namespace {

// A whole library as the tool writes it.
std::string encode(std::vector<Member> ms) {
    // ms is a copy, so the offsets layout stores do not reach the caller's members.
    std::string out;
    EXPECT_TRUE(pomvik::layout(&ms, &out));
    for (const Member& m : ms)
        out += pomvik::record_header(m) + m.data;
    return out;
}

ReadStatus decode(const std::string& bytes, std::vector<Member>* ms) {
    pomvik::MemorySource src(bytes.data(), bytes.size());
    ReadStatus st = pomvik::read_directory(src, ms);
    // Stops at the first member that fails, and that status is the result.
    for (size_t i = 0; st == ReadStatus::ok && i < ms->size(); i++)
        st = pomvik::read_data(src, &(*ms)[i]);
    return st;
}

// v must fit 16 bits, as the high byte is not masked.
std::string le16(unsigned v) { return {char(v & 0xff), char(v >> 8)}; }
std::string le32(uint32_t v) { return le16(v & 0xffff) + le16(v >> 16); }
// n must not exceed 13 characters, or the padding length would wrap.
std::string name13(const std::string& n) { return n + std::string(13 - n.size(), '\0'); }

}  // namespace

TEST(PomvikFormat, OneMemberLibraryIsFortyFiveBytes) {
    // 2 bytes of length, two 17-byte entries, then 4 + 5 for the record make 45; the data starts
    // its record at 36.
    std::string want = le16(34) + le32(36) + name13("a.b") + le32(0) + std::string(13, ' ') +
                       le32(5) + "hello";
    ASSERT_EQ(want.size(), 45u);
    EXPECT_EQ(encode({{"a.b", 0, 0, "hello"}}), want);
}

TEST(PomvikFormat, EmptyLibraryIsNineteenBytes) {
    EXPECT_EQ(encode({}), le16(17) + le32(0) + std::string(13, ' '));
}

TEST(PomvikFormat, RoundTripKeepsOrderNamesAndData) {
    std::vector<Member> in = {{"first.txt", 0, 0, "one"},
                              {"thirteen.char", 0, 0, std::string(300, '\x80')},
                              {"empty", 0, 0, ""},
                              {"twelve.chars", 0, 0, std::string("a\0b", 3)}};
    std::string bytes = encode(in);
    std::vector<Member> out;
    ASSERT_EQ(decode(bytes, &out), ReadStatus::ok);
    ASSERT_EQ(out.size(), in.size());
    // Four members and the terminating entry take 85 bytes after the 2-byte length, so the records
    // start at 87, 94, 398 and 402.
    uint32_t off = 17 * 5 + 2;
    for (size_t i = 0; i < in.size(); i++) {
        EXPECT_EQ(out[i].name, in[i].name) << i;
        EXPECT_EQ(out[i].data, in[i].data) << i;
        EXPECT_EQ(out[i].offset, off) << i;
        EXPECT_EQ(out[i].size, in[i].data.size()) << i;
        off += 4 + static_cast<uint32_t>(in[i].data.size());
    }
}

// The last member ends exactly at the last byte, so even a cut of one byte must fail its end
// check.
TEST(PomvikFormat, EveryShorterPrefixIsRefusedNeverOverread) {
    std::string bytes = encode({{"a", 0, 0, "xyz"}, {"b", 0, 0, "0123456789"}});
    for (size_t n = 0; n < bytes.size(); n++) {
        std::vector<Member> ms;
        EXPECT_EQ(decode(bytes.substr(0, n), &ms), ReadStatus::invalid) << "prefix " << n;
    }
}

TEST(PomvikFormat, DamagedDirectoriesAreInvalid) {
    // The 45-byte library each case varies: its directory length is at 0, the first offset at 2
    // and the member's size at 36. A size of 6 there would end at 46, one past the end.
    std::string good = encode({{"a.b", 0, 0, "hello"}});
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no length", ""},
        {"length below one entry", le16(0) + good.substr(2)},
        {"length 16", le16(16) + good.substr(2)},
        {"length not a multiple of 17", le16(35) + good.substr(2) + "x"},
        {"directory past the end", le16(17 * 40) + good.substr(2)},
        {"offset past the end", le16(34) + le32(1000) + good.substr(6)},
        {"offset at the end", le16(34) + le32(45) + good.substr(6)},
        {"size past the end", good.substr(0, 36) + le32(6) + "hello"},
    };
    for (const Case& c : cases) {
        std::vector<Member> ms;
        EXPECT_EQ(decode(c.bytes, &ms), ReadStatus::invalid) << c.what;
    }
}

TEST(PomvikFormat, OnlyTheLowTwentyFourBitsOfASizeCount) {
    std::string bytes = encode({{"a.b", 0, 0, "hello"}});
    // The size is little-endian, so its fourth byte holds bits 24 to 31, which the reader masks
    // off.
    bytes[36 + 3] = '\x7f';  // the top byte of the size
    std::vector<Member> ms;
    ASSERT_EQ(decode(bytes, &ms), ReadStatus::ok);
    EXPECT_EQ(ms[0].size, 5u);
    EXPECT_EQ(ms[0].data, "hello");
}

TEST(PomvikFormat, ThirteenCharacterNameHasNoTerminator) {
    std::string bytes = encode({{"abcdefghijklm", 0, 0, "z"}});
    // The name follows the 2-byte length and the entry's 4-byte offset, hence position 6.
    EXPECT_EQ(bytes.substr(6, 13), "abcdefghijklm");
    std::vector<Member> ms;
    ASSERT_EQ(decode(bytes, &ms), ReadStatus::ok);
    EXPECT_EQ(ms[0].name, "abcdefghijklm");
}

TEST(PomvikFormat, MemberCountLimit) {
    std::vector<Member> ms(pomvik::kMaxMembers, Member{"m", 0, 0, ""});
    std::string dir;
    EXPECT_TRUE(pomvik::layout(&ms, &dir));
    // 17 * 3855 is 65535, the largest value the 16-bit length can hold; one more member would need
    // 65552.
    EXPECT_EQ(dir.substr(0, 2), le16(65535));
    ms.push_back(Member{"m", 0, 0, ""});
    EXPECT_FALSE(pomvik::layout(&ms, &dir));
}

TEST(PomvikFormat, PlainFileNames) {
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {{"a.b", true}, {"...", true}, {".profile", true}, {"", false},
                 {".", false},  {"..", false}, {"a/b", false},     {"/etc", false}};
    // Dots are refused only as the exact names "." and ".."; a leading dot or three dots pass.
    for (const Case& c : cases)
        EXPECT_EQ(pomvik::plain_file_name(c.name), c.ok) << "'" << c.name << "'";
}
