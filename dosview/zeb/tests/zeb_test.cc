/*
 * Checks the code-set table loader and the table builder, using images patched by hand and files
 * written to a temporary directory. Parsing tests start from image(), overwrite little-endian
 * fields at desc(i) offsets and pass the bytes to zeb_parse, then compare data sizes, return
 * values and zeb_errno. File tests go through zeb_open and depend on the environment and the
 * current directory, so their fixture resets both around each test. The last test feeds the
 * builder's output to the loader, so the two must agree on the layout.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "le_bytes.h"
#include "zeb.h"
#include "zeb_writer.h"

namespace {

// A table image with the given descriptors (16 bytes each, forward first)
// and `tail` bytes of data after them.
std::vector<uint8_t> image(int nfwd, int nrev, size_t tail = 0) {
    // The zero fill matters: an untouched descriptor has no flags and the range 0-0, so it asks
    // for one 2-byte cell at offset 0, which lies inside the file.
    std::vector<uint8_t> b(kZebHeaderSize + (nfwd + nrev) * kZebDescSize + tail, 0);
    // Four bytes, so the terminating NUL is copied too; the loader compares it as part of the
    // magic.
    std::copy_n("ZEB", 4, b.begin());
    put_le16(&b[4], nfwd);
    put_le16(&b[6], nrev);
    put_le16(&b[14], 77);
    return b;
}
// Counts forward and reverse descriptors together. One past the last descriptor gives the start of
// the tail: with four of them, desc(4) is 16 + 4 * 16 = 80.
size_t desc(int i) { return kZebHeaderSize + i * kZebDescSize; }

// Gives each file test an empty directory of its own and a known search setting, since zeb_open
// reads both ZEBPATH and the current directory.
class ZebFiles : public ::testing::Test {
protected:
    std::string dir;
    std::string old_cwd;
    void SetUp() override {
        char tmpl[] = "/tmp/zebtest.XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
        unsetenv("ZEBPATH");
        old_cwd = std::filesystem::current_path();
    }
    void TearDown() override {
        // Must come before remove_all, because a test may have moved into the directory about to
        // be deleted.
        std::filesystem::current_path(old_cwd);
        unsetenv("ZEBPATH");
        std::filesystem::remove_all(dir);
    }
    // Creates the parent directories as well, so writing "b/t.zeb" is enough to make b exist.
    void put(const std::string& rel, const std::vector<uint8_t>& b) {
        std::filesystem::create_directories(std::filesystem::path(dir + "/" + rel).parent_path());
        std::ofstream(dir + "/" + rel, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), b.size());
    }
};

// Directory a is never created, so a list naming it alone must miss. The copy under cwd is the one
// found when the list is empty.
TEST_F(ZebFiles, SearchesTheDirectoryList) {
    put("b/t.zeb", image(0, 0));
    put("cwd/t.zeb", image(0, 0));
    std::filesystem::current_path(dir + "/cwd");
    struct Case {
        bool set;  // ZEBPATH set to `zebpath`
        std::string zebpath, given;
        bool found;
    };
    const Case cases[] = {
        {false, "", dir + "/a:" + dir + "/b", true},        // second directory of the list
        {true, dir + "/a:" + dir + "/b", "/nowhere", true},  // ZEBPATH wins
        {true, dir + "/a", dir + "/b", false},               // ... even when it misses
        {false, "", dir + "/a", false},
        {true, "", "/nowhere", true},  // empty: NAME.zeb in the current directory
        {false, "", "", true},
    };
    for (const Case& c : cases) {
        const std::string& env = c.zebpath;
        // Set but empty is not the same as unset: an empty ZEBPATH still overrides the given path
        // and leads to the current directory.
        if (c.set) setenv("ZEBPATH", env.c_str(), 1);
        else unsetenv("ZEBPATH");
        ZebTable* t = zeb_open("t", c.given.c_str());
        EXPECT_EQ(t != nullptr, c.found) << env << " | " << c.given;
        if (t) {
            EXPECT_EQ(zeb_errno, 0);
            EXPECT_EQ(t->id, 77);
            zeb_close(t);
        } else {
            EXPECT_EQ(zeb_errno, ZEB_ENOFILE);
        }
    }
}

// With 300 characters the file name exceeds the 256-byte buffer, so no open is attempted and the
// result is the same as for a missing file.
TEST_F(ZebFiles, NameTooLongForTheFileNameIsNotTried) {
    std::string name(300, 'n');
    EXPECT_EQ(zeb_open(name.c_str(), dir.c_str()), nullptr);
    EXPECT_EQ(zeb_errno, ZEB_ENOFILE);
}

TEST(ZebParse, EmptyTableLoads) {
    std::vector<uint8_t> b = image(0, 0);
    ZebTable* t = zeb_parse(b.data(), b.size());
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->forward.empty() && t->reverse.empty() && t->extra_size == 0);
    EXPECT_EQ(t->id, 77);
    zeb_close(t);
}

// Packs the data blocks end to end: pairs at data + 0, the two-byte cells at + 8, the reverse
// cells at + 20 and the extra block at + 40. A wrong size for one would show in its data_size.
TEST(ZebParse, DescriptorsReadExactlyTheirData) {
    std::vector<uint8_t> b = image(3, 1, 64);
    size_t data = desc(4);
    // Forward 1: arithmetic, its offset points nowhere and is never read.
    put_le32(&b[desc(0)], 0xffffff00);
    // An arithmetic descriptor has length 0, and a zero length is accepted before the offset is
    // looked at.
    put_le16(&b[desc(0) + 4], ZEB_F_ARITH);
    // Forward 2: pairs, 8 bytes as its size says.
    put_le32(&b[desc(1)], data);
    put_le16(&b[desc(1) + 4], ZEB_F_PAIRS);
    put_le16(&b[desc(1) + 8], 8);
    // Forward 3: two-byte lead 0x81-0x82, second 0x40-0x42: 2 x 3 x 2 bytes.
    put_le32(&b[desc(2)], data + 8);
    put_le16(&b[desc(2) + 4], ZEB_F_TWOBYTE);
    b[desc(2) + 6] = 0x81;
    b[desc(2) + 7] = 0x82;
    b[desc(2) + 8] = 0x40;
    b[desc(2) + 9] = 0x42;
    // Reverse: wide cells for codes 0x100-0x104.
    put_le32(&b[desc(3)], data + 20);
    // Five codes at 4 bytes per wide cell make the 20 bytes expected below; without the flag it
    // would be 10.
    put_le16(&b[desc(3) + 4], ZEB_R_WIDE);
    put_le16(&b[desc(3) + 6], 0x100);
    put_le16(&b[desc(3) + 8], 0x104);
    // Extra block of 4 bytes at the end.
    put_le32(&b[8], data + 40);
    put_le16(&b[12], 4);
    ZebTable* t = zeb_parse(b.data(), b.size());
    ASSERT_NE(t, nullptr) << zeb_errno;
    ASSERT_EQ(t->forward.size(), 3u);
    EXPECT_EQ(t->forward[0].data_size, 0u);
    EXPECT_EQ(t->forward[1].data_size, 8u);
    EXPECT_EQ(t->forward[2].data_size, 12u);
    EXPECT_EQ(t->forward[2].second_first, 0x40);
    ASSERT_EQ(t->reverse.size(), 1u);
    EXPECT_EQ(t->reverse[0].data_size, 20u);
    EXPECT_EQ(t->extra_size, 4u);
    zeb_close(t);
}

TEST(ZebParse, ReverseCellCounts) {
    struct Case {
        unsigned flags, first, last;
        long cells;
    };
    // The row flags count half rows of 128. For 0x81a0-0x8390 with high rows, row 0x81 gives 0x60
    // cells from 0xa0 up, row 0x82 all 128, and row 0x83 gives 0x11 cells from 0x80 to 0x90.
    const Case cases[] = {
        {0, 0x20, 0x7e, 0x5f},
        {0, 0x41, 0x41, 1},
        {ZEB_R_ARITH, 0x00, 0xffff, 0},
        {ZEB_R_HIGHROWS, 0x8180, 0x82ff, 256},  // two full upper halves
        {ZEB_R_HIGHROWS, 0x81a0, 0x8390, 0x60 + 128 + 0x11},
        {ZEB_R_HIGHROWS, 0x8140, 0x8170, 128 - 128},  // first row full, last row empty
        {ZEB_R_LOWROWS, 0x8100, 0x827f, 256},   // two full lower halves
        {ZEB_R_LOWROWS, 0x8110, 0x8320, 0x70 + 128 + 0x21},
        {ZEB_R_HIGHROWS, 0x0190, 0x0185, -1},   // inverted inside one row
        {0, 0x50, 0x40, -1},                    // inverted range
    };
    for (const Case& c : cases) {
        // A bare descriptor is enough, as the count reads nothing but its flags and its first and
        // last codes.
        std::vector<uint8_t> d(16, 0);
        put_le16(&d[4], c.flags);
        put_le16(&d[6], c.first);
        put_le16(&d[8], c.last);
        EXPECT_EQ(zeb_reverse_cells(d.data()), c.cells) << std::hex << c.first << "-" << c.last;
    }
}

// Each damaged table fails as a whole, with -2.
TEST(ZebParse, DamagedTablesFail) {
    struct Case {
        const char* what;
        std::vector<uint8_t> b;
    };
    std::vector<Case> cases;
    cases.push_back({"empty file", {}});
    std::vector<uint8_t> b = image(0, 0);
    // One byte less than a header, with the magic intact, so the size check alone must reject it.
    cases.push_back({"short header", std::vector<uint8_t>(b.begin(), b.begin() + 15)});
    b[2] = 'X';
    cases.push_back({"bad magic", b});
    b = image(2, 1);
    // Leaves 47 bytes after the header: two whole descriptors and 15 bytes of the third.
    b.resize(kZebHeaderSize + 2 * kZebDescSize + 15);
    cases.push_back({"descriptors past the end", b});
    b = image(1, 0, 4);
    put_le32(&b[desc(0)], desc(1));
    b[desc(0) + 6] = 0x20;
    b[desc(0) + 7] = 0x21;  // wants 4 bytes: fits
    cases.push_back({"inverted forward range", b});
    // Changes the copy just stored, not b, which goes on to serve the next case.
    cases.back().b[desc(0) + 7] = 0x1f;
    b[desc(0) + 7] = 0x22;  // wants 6 bytes, 4 there
    cases.push_back({"forward data past the end", b});
    b = image(1, 0, 4);
    put_le16(&b[desc(0) + 4], ZEB_F_PAIRS);
    // The size is read as a signed 16-bit value, so 0xfffe is -2.
    put_le16(&b[desc(0) + 8], 0xfffe);
    cases.push_back({"negative pair size", b});
    b = image(1, 0, 4);
    put_le16(&b[desc(0) + 4], ZEB_F_TWOBYTE);
    // The first-byte range stays 0-0 and valid, so the failure comes from the second-byte range.
    b[desc(0) + 8] = 0x50;
    b[desc(0) + 9] = 0x40;
    cases.push_back({"inverted second-byte range", b});
    b = image(0, 1, 4);
    put_le16(&b[desc(0) + 6], 0x30);
    put_le16(&b[desc(0) + 8], 0x20);
    cases.push_back({"inverted reverse range", b});
    b = image(0, 1, 4);
    // The descriptor wants 2 bytes, and offset plus length would wrap to 0 in 32 bits; the bounds
    // check must not be fooled by that.
    put_le32(&b[desc(0)], 0xfffffffe);
    cases.push_back({"reverse data offset past the end", b});
    b = image(0, 0, 2);
    put_le32(&b[8], kZebHeaderSize);
    put_le16(&b[12], 3);
    cases.push_back({"extra block past the end", b});
    for (const Case& c : cases) {
        // Reset each time, or the code left by the previous case would satisfy the check.
        zeb_errno = 0;
        EXPECT_EQ(zeb_parse(c.b.data(), c.b.size()), nullptr) << c.what;
        EXPECT_EQ(zeb_errno, ZEB_EBADFILE) << c.what;
    }
}

TEST(ZebSelect, NeedsTwoLiveTablesAndCloseClearsItsHalf) {
    std::vector<uint8_t> b = image(0, 0);
    ZebTable* a = zeb_parse(b.data(), b.size());
    ZebTable* c = zeb_parse(b.data(), b.size());
    // Its tag is all zero bytes, so it does not count as live. It sits on the stack, so zeb_close
    // must refuse it before reaching delete.
    ZebTable dead{};
    EXPECT_EQ(zeb_select(a, &dead), -1);
    EXPECT_EQ(zeb_errno, ZEB_EBADFILE);
    EXPECT_EQ(zeb_select(nullptr, a), -1);
    ASSERT_EQ(zeb_select(a, c), 0);
    EXPECT_EQ(zeb_target(), a);
    EXPECT_EQ(zeb_source(), c);
    // Closing one half of the pair must leave the other selected.
    EXPECT_EQ(zeb_close(c), 0);
    EXPECT_EQ(zeb_target(), a);
    EXPECT_EQ(zeb_source(), nullptr);
    EXPECT_EQ(zeb_close(&dead), -1);
    zeb_close(a);
}

TEST(ZebWriter, TableFromAMappingLoadsWithItsRanges) {
    long codes[256];
    // -1 marks a byte without a code; 0 would be a mapping to code 0.
    for (int i = 0; i < 256; i++) codes[i] = -1;
    for (int i = 0x20; i < 0x7f; i++) codes[i] = i;
    codes[0x80] = 0x00c7;
    codes[0x81] = 0x00fc;
    codes[0xff] = 0x25a0;
    std::vector<uint8_t> b;
    std::string err;
    ASSERT_TRUE(zeb_build_table(codes, 437, &b, &err)) << err;
    ZebTable* t = zeb_parse(b.data(), b.size());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->id, 437);
    ASSERT_EQ(t->forward.size(), 3u);  // 0x20-0x7e, 0x80-0x81, 0xff
    EXPECT_EQ(t->forward[1].first, 0x80);
    EXPECT_EQ(t->forward[1].data[0] | t->forward[1].data[1] << 8, 0x00c7);
    // Reverse ranges: 0x20-0x7e, 0xc7-0xfc? No: gaps over 8 split them.
    bool found = false;
    for (const ZebReverse& r : t->reverse)
        if (r.first <= 0x25a0 && r.last >= 0x25a0) {
            // Cells are 2 bytes and indexed from the range's first code. No other code lies within
            // 8 of 0x25a0, so it has a range to itself and the cell is 0.
            size_t cell = 2 * (0x25a0 - r.first);
            EXPECT_EQ(r.data[cell] | r.data[cell + 1] << 8, 0xff);
            found = true;
        }
    EXPECT_TRUE(found);
    zeb_close(t);
    // One above the largest 16-bit code, so the builder must refuse the whole mapping.
    codes[5] = 0x10000;
    EXPECT_FALSE(zeb_build_table(codes, 1, &b, &err));
}

}  // namespace
