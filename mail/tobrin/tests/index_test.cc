// The index file's layout, byte for byte, and its checks on reading.
#include "index_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "scan.h"

namespace {

// The delimiter line is five bytes long, so the first message of a box starts at offset 5.
const std::string P = "\001\001\001\001\n";

class Collect : public ScanEvents {
  public:
    std::vector<Record> records;
    std::vector<int64_t> next;
    bool message(const Record &r, int64_t n) override {
        records.push_back(r);
        next.push_back(n);
        return true;
    }
};

// Gives four bytes, lowest first: 0x6832 becomes 32 68 00 00. The expected images are built with
// this and field, so they don't lean on the encoder under test.
std::string le(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; i++)
        s += static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
}
// Pads with NULs to the width, and would cut a longer text.
std::string field(const std::string &text, size_t width) {
    std::string s = text;
    s.resize(width, '\0');
    return s;
}

// Goes the whole way once: a mailbox is scanned, its records are written as an image, the image is
// compared with bytes put together by hand, then read and written again.
TEST(Index, ThreeMessageLayoutByteForByte) {
    setenv("TZ", "UTC", 1);
    tzset();
    const std::string m1 = "Date: Tue, 5 Mar 91 14:20 -0500\nFrom: Ann Lee <ann@x.example>\n"
                           "To: bob@y.example\nSubject: hello\n\nbody one\n";
    const std::string m2 = "From: carl@z.example\nSubject: second\n\nb\n";
    const std::string m3 = "Subject: no sender\n\n";
    // The two newlines between the second and third message belong to neither, and the offsets
    // below must allow for them.
    std::string box = P + m1 + P + P + m2 + P + "\n\n" + P + m3 + P;
    ScanOptions opt;
    opt.login = "bob";
    Collect c;
    ScanOutcome o = scan_mailbox(box, 0, opt, c);
    ASSERT_EQ(3u, c.records.size());
    EXPECT_FALSE(o.partial);
    EXPECT_EQ(static_cast<int64_t>(box.size()), o.offset);

    IndexHeader h;
    // Four different bytes, so a wrong byte order can't go unseen.
    h.mtime = 0x01020304;
    h.count = 3;
    h.current = 2;
    h.offset = static_cast<int32_t>(o.offset);
    h.mark = 1;
    std::string img = index_image(h, c.records);
    // The header is nine numbers of four bytes, 36 in all; three records of 128 bytes bring the
    // image to 420.
    ASSERT_EQ(36u + 3 * 128, img.size());
    std::string want_header = le(0x6832) + le(0x01020304) + le(3) + le(2) +
                              le(static_cast<uint32_t>(box.size())) + le(1) + le(0) + le(0) + le(0);
    EXPECT_EQ(want_header, img.substr(0, 36));

    // From one message to the next lie its text, its closing delimiter and the next opening one, 5
    // + 5 bytes. The third start adds the two blank lines as well.
    int32_t s1 = 5, s2 = s1 + static_cast<int32_t>(m1.size() + 10);
    int32_t s3 = s2 + static_cast<int32_t>(m2.size() + 5 + 2 + 5);
    // Four numbers take 16 bytes, then come 9 for the date, 30 for the sender, 30 for the
    // recipient, 40 for the subject and 3 of padding: 128.
    std::string r1 = le(s1) + le(static_cast<uint32_t>(m1.size())) + le(F_NEW) + le(668200800) +
                     " 5 Mar 91" + field("Ann Lee", 30) + field("bob@y.example", 30) +
                     field("hello", 40) + std::string(3, '\0');
    // Without a Date line the time is 0 and the date column is all NULs.
    std::string r2 = le(s2) + le(static_cast<uint32_t>(m2.size())) + le(F_NEW) + le(0) +
                     std::string(9, '\0') + field("carl", 30) + field("", 30) +
                     field("second", 40) + std::string(3, '\0');
    // The third message has no From line, and its flags are expected to be 0 rather than F_NEW.
    std::string r3 = le(s3) + le(static_cast<uint32_t>(m3.size())) + le(0) + le(0) +
                     std::string(9, '\0') + field("", 30) + field("", 30) + field("no sender", 40) +
                     std::string(3, '\0');
    EXPECT_EQ(r1, img.substr(36, 128));
    EXPECT_EQ(r2, img.substr(164, 128));
    EXPECT_EQ(r3, img.substr(292, 128));

    IndexImage back;
    int32_t version = 0;
    ASSERT_EQ(IndexError::None, index_read(img, static_cast<int64_t>(box.size()), &back, &version));
    EXPECT_EQ(img, index_image(back.header, back.records)) << "read and written back unchanged";
}

TEST(Index, OldFormatHasTwentyByteHeader) {
    // Five numbers only: version, time, count, current and offset. There is no place for a mark,
    // so it must read back as 0.
    std::string img = le(0x6831) + le(7) + le(1) + le(1) + le(40);
    Record r;
    r.start = 5;
    r.length = 30;
    unsigned char rec[kRecordSize];
    encode_record(r, rec);
    img.append(reinterpret_cast<char *>(rec), kRecordSize);
    IndexImage out;
    int32_t v;
    ASSERT_EQ(IndexError::None, index_read(img, 40, &out, &v));
    EXPECT_TRUE(out.old_format);
    EXPECT_EQ(0, out.header.mark);
    EXPECT_EQ(40, out.header.offset);
    EXPECT_EQ(5, out.records[0].start);
}

// Each damaged image and the error it must give, never an overflow.
TEST(Index, DamagedImagesAreRefused) {
    // The sound image holds one message at bytes 5 to 55 of a mailbox read up to 100. Each bad
    // case changes one thing in it.
    IndexHeader h;
    h.count = 1;
    h.current = 1;
    h.offset = 100;
    Record r;
    r.start = 5;
    r.length = 50;
    std::strcpy(r.from, "a");
    const std::string good = index_image(h, {r});
    // The cuts follow the layout: count at byte 8, current at 12, offset at 16, mark at 20, and
    // the record from 36 with its start, then its length at 40. A length of 96 fails because 5 +
    // 96 is 101, one past the offset; 0xfffffff0 reads as a start of -16.
    struct Case {
        const char *what;
        std::string image;
        IndexError want;
    } cases[] = {
        {"empty file", "", IndexError::Version},
        {"unknown version", le(0x1234) + good.substr(4), IndexError::Version},
        {"short header", good.substr(0, 20), IndexError::Corrupt},
        {"record cut short", good.substr(0, good.size() - 1), IndexError::Corrupt},
        {"count over the limit", good.substr(0, 8) + le(2001) + good.substr(12),
         IndexError::Corrupt},
        {"negative count", good.substr(0, 8) + le(0xffffffff) + good.substr(12),
         IndexError::Corrupt},
        {"current past count", good.substr(0, 12) + le(2) + good.substr(16), IndexError::Corrupt},
        {"mark past count", good.substr(0, 20) + le(5) + good.substr(24), IndexError::Corrupt},
        {"offset past mailbox", good.substr(0, 16) + le(101) + good.substr(20),
         IndexError::Corrupt},
        {"record past offset", good.substr(0, 40) + le(96) + good.substr(44), IndexError::Corrupt},
        {"negative start", good.substr(0, 36) + le(0xfffffff0) + good.substr(40),
         IndexError::Corrupt},
        {"from unterminated", good.substr(0, 36 + 25) + std::string(30, 'x') + good.substr(36 + 55),
         IndexError::Corrupt},
        {"subject unterminated",
         good.substr(0, 36 + 85) + std::string(40, 'x') + good.substr(36 + 125),
         IndexError::Corrupt},
        {"good", good, IndexError::None},
    };
    for (const Case &c : cases) {
        IndexImage out;
        int32_t v;
        // The mailbox size given is 100, so the offset of 101 is the smallest that must be
        // refused.
        EXPECT_EQ(c.want, index_read(c.image, 100, &out, &v)) << c.what;
    }
}

// Only the last part of the path gets the "._" in front; the directory stays as it is.
TEST(Index, NameBesideTheMailbox) {
    EXPECT_EQ("._box", index_name("box"));
    EXPECT_EQ("/var/mail/._ann", index_name("/var/mail/ann"));
    EXPECT_EQ("d/e/._f", index_name("d/e/f"));
}

} // namespace
