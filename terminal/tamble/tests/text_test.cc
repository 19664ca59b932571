/*
 * Checks the answer parsers, the forward search and the page layout against exact expected
 * results. The search tests go through Reader, which serves bytes from a string and logs where
 * each read began, and through find, which passes the data's size as the limit. A test can
 * therefore check both the offset found and the windows read on the way to it.
 */
#include "text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace tamble;

TEST(TambleText, HexSearchAnswers) {
    struct Case {
        const char* answer;
        bool ok;
        std::string bytes;
    } cases[] = {
        {"0d0a", true, "\r\n"},
        {"0d 0a", true, "\r\n"},
        {"7", true, "\x07"},
        {"d0a", true, "\xd0\x0a"},
        {"123", true, "\x12\x03"},
        {" 1 23 ", true, "\x01\x23"},
        {"4142", true, "AB"},
        {"fF", true, "\xff"},
        {"", true, ""},
        {"0g", false, ""},
        {"x", false, ""},
        {"12-3", false, ""},
        {"41\t42", false, ""},
    };
    // The bytes are compared only for accepted answers, because a rejected one can leave part of
    // its result behind: "12-3" has already stored 0x12 when the dash stops it.
    for (const Case& c : cases) {
        std::string got;
        EXPECT_EQ(parse_hex_bytes(c.answer, &got), c.ok) << "'" << c.answer << "'";
        if (c.ok) {
            EXPECT_EQ(got, c.bytes) << "'" << c.answer << "'";
        }
    }
}

TEST(TambleText, JumpAnswers) {
    struct Case {
        const char* answer;
        bool ok;
        int64_t value;
    } cases[] = {
        {"1ff", true, 0x1ff},   {"  0x10", true, 16},    {"0X1A", true, 26},
        {"-5", true, -5},       {"10zz", true, 16},      {"0x", true, 0},
        {"0xg", true, 0},       {"zz", false, 0},        {"", false, 0},
        {"-", false, 0},        {"ffffffffffffffffffff", true, INT64_MAX},
    };
    for (const Case& c : cases) {
        // No case expects -99, so a parser that returned true without storing a value would fail
        // the comparison.
        int64_t v = -99;
        EXPECT_EQ(parse_jump(c.answer, &v), c.ok) << "'" << c.answer << "'";
        if (c.ok) {
            EXPECT_EQ(v, c.value) << "'" << c.answer << "'";
        }
    }
}

namespace {

struct Reader {
    std::string data;
    std::vector<uint64_t> offsets;  // where each read began
    // Acts like a file read: a short count near the end and 0 at or past it. The offset is logged
    // before the range check, so reads that return nothing are recorded too.
    size_t operator()(uint64_t off, char* buf, size_t n) {
        offsets.push_back(off);
        if (off >= data.size())
            return 0;
        // The check above keeps this subtraction from wrapping around.
        size_t k = std::min(n, data.size() - static_cast<size_t>(off));
        data.copy(buf, k, static_cast<size_t>(off));
        return k;
    }
};

int64_t find(Reader& r, uint64_t from, const std::string& needle, size_t window = kSearchWindow) {
    // ReadAt is a std::function and copies what it is given; without std::ref the offsets would be
    // logged in the copy and the caller's Reader would stay empty.
    return search_forward(std::ref(r), from, r.data.size(), needle, window);
}

}  // namespace

TEST(TambleText, SearchFindsMatchesAtWindowEdges) {
    Reader r{std::string(3000, 'x'), {}};
    // The first window holds bytes 0 to 999 and this text fills 997 to 1000. With a four-byte
    // needle the next window starts at 997 and sees it whole.
    r.data.replace(997, 4, "\r\nab");    // straddles the first window's end
    r.data.replace(1995, 2, "\r\n");     // inside the second window
    r.data.replace(2998, 2, "\r\n");     // the file's last two bytes
    EXPECT_EQ(find(r, 0, "\r\nab"), 997);
    EXPECT_EQ(find(r, 0, "\r\n"), 997);
    EXPECT_EQ(find(r, 998, "\r\n"), 1995);
    EXPECT_EQ(find(r, 1996, "\r\n"), 2998);
    // Only one byte is left from 2999, fewer than the needle needs, so the search ends on that
    // read.
    EXPECT_EQ(find(r, 2999, "\r\n"), -1);
    EXPECT_EQ(find(r, 0, "absent"), -1);
    EXPECT_EQ(find(r, 0, ""), -1);
}

TEST(TambleText, SearchWindowsOverlapByTheNeedle) {
    Reader r{std::string(2500, 'x'), {}};
    // The read at 2006 returns the last 494 bytes; the next start would be 3004, which is not
    // below the limit of 2500.
    EXPECT_EQ(find(r, 10, "abc"), -1);
    // Each next window begins 1001 - 3 bytes on; the read past the end stops it.
    EXPECT_EQ(r.offsets, (std::vector<uint64_t>{10, 1008, 2006}));
}

TEST(TambleText, SearchAgreesWithABruteForceScan) {
    // The fixed seed repeats the same rounds on each run, and an alphabet of three letters with
    // needles of one to four makes matches frequent.
    std::mt19937 rng(7);
    for (int round = 0; round < 200; round++) {
        Reader r;
        size_t n = rng() % 200;
        for (size_t i = 0; i < n; i++)
            r.data += static_cast<char>('a' + rng() % 3);
        std::string needle;
        for (size_t i = 0, k = 1 + rng() % 4; i < k; i++)
            needle += static_cast<char>('a' + rng() % 3);
        // A window shorter than the needle would give -1 whatever the data. At exactly the
        // needle's length the search advances one byte at a time.
        size_t window = needle.size() + rng() % 10;
        // Empty data needs its own case, since a remainder by zero is undefined.
        uint64_t from = n ? rng() % n : 0;
        size_t want = r.data.find(needle, from);
        EXPECT_EQ(find(r, from, needle, window),
                  want == std::string::npos ? -1 : static_cast<int64_t>(want))
            << "data " << r.data << " needle " << needle << " window " << window;
    }
}

TEST(TambleText, SearchStopsAtTheLimit) {
    Reader r{std::string(5000, 'x') + "needle", {}};
    // The limit bounds where a match may start. The six-byte needle gives steps of 995, so the
    // last read begins at 3980 and the next start, 4975, is too far.
    EXPECT_EQ(search_forward(std::ref(r), 0, 4000, "needle"), -1);
    EXPECT_LE(r.offsets.back(), 4000u);
}

TEST(TambleText, PrintOfAShortPage) {
    // Nineteen letters and one unprintable byte make 20, or 0x14: one full row and one of four
    // bytes. The twelve missing bytes account for the 36 blanks expected below.
    std::string bytes = "ABCDEFGHIJKLMNOPQRS\x7f";
    PrintPage p;
    p.name = "f";
    p.size = 0x14;
    p.cursor_offset = 3;
    p.comment = "hi";
    p.bytes = reinterpret_cast<const uint8_t*>(bytes.data());
    p.len = 20;
    EXPECT_EQ(format_print(p),
              "File: f    (14 bytes) \n"
              "Byte: 3      hi\n"
              "00    41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50    ABCDEFGHIJKLMNOP\n"
              "10    51 52 53 7f " + std::string(36, ' ') + "   QRS.\n"
              "      0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f     0123456789abcdef\n\n");
}

TEST(TambleText, PrintOfAFullReadOnlyPage) {
    uint8_t page[256];
    for (int i = 0; i < 256; i++)
        page[i] = static_cast<uint8_t>(i);
    PrintPage p;
    p.name = "dev";
    p.size = 0x7fffffff;
    p.read_only = true;
    p.cursor_offset = 0x1ff;
    p.bytes = page;
    p.len = 256;
    std::string out = format_print(p);
    // The inner find gives the first newline and the outer one the second, so the comparison
    // covers just the two heading lines.
    EXPECT_EQ(out.substr(0, out.find('\n', out.find('\n') + 1) + 1),
              "File: dev    (7fffffff bytes) (read only)\nByte: 1ff      \n");
    EXPECT_NE(out.find("\n20    20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f    "
                       " !\"#$%&'()*+,-./\n"),
              std::string::npos);
    EXPECT_NE(out.find("\nf0    f0 f1 f2 f3 f4 f5 f6 f7 f8 f9 fa fb fc fd fe ff    "
                       "................\n      0  1"),
              std::string::npos);
    // Two heading lines, sixteen rows, then the column line and the empty line after it.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2 + 16 + 2);
}

TEST(TambleText, ScreenTextOfBytes) {
    // The values sit on both sides of each end of the printable range: 0x1f and 0x20, 0x7e and
    // 0x7f.
    const uint8_t b[] = {0x00, 0x1f, 0x20, 0x41, 0x7e, 0x7f, 0xff};
    EXPECT_EQ(hex_pairs(b, 7), "00 1f 20 41 7e 7f ff ");
    EXPECT_EQ(shown_chars(b, 7), ".. A~..");
}
