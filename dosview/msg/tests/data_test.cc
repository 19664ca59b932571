// The data files the build makes: every message valo shows has its text,
// and the tables carry the C library's mappings.
#include <cstring>

#include "msg_fixture.h"
#include "qov.h"
#include "qov_writer.h"
#include "zeb.h"

namespace {

using DataFiles = MsgTest;

// Every key valo passes to show_message.
const char* const kValoKeys[] = {"CODESET_NS",  "CODESET_USE", "CODEPAGE_NS",
                                 "BAD_ZEB_SET_TBL", "NO_GRAPHICS", "EINVAL"};

// The lookup runs inside the program's domain, pushed first and popped at the end. The default "X"
// comes back only when a key has no text, which is how a gap in the catalog shows. Each text must
// also end its own line.
TEST_F(DataFiles, CatalogHasATextForEveryKey) {
    install_catalog();
    ASSERT_TRUE(open_messages());
    ASSERT_EQ(qov_push_domain(kProgramDomain), 0);
    for (const char* key : kValoKeys) {
        std::string text = qov_get_message(key, "X");
        EXPECT_NE(text, "X") << key;
        EXPECT_EQ(text.back(), '\n') << key;
    }
    qov_pop_domain();
}

// Finds the code for a byte in the plain ranges, passing over those with one of the three flags.
// An entry is two bytes, low byte first: in a range starting at 0x80, byte 0x9b is entry 27, at
// offsets 54 and 55, and f8 00 there reads as 0x00f8. 0xffffffff means no range holds the byte.
unsigned forward_code(const ZebTable* t, unsigned byte) {
    for (const ZebForward& f : t->forward)
        if (!(f.flags & (ZEB_F_ARITH | ZEB_F_PAIRS | ZEB_F_TWOBYTE)) && byte >= f.first &&
            byte <= f.last) {
            size_t at = 2 * (byte - f.first);
            return f.data[at] | f.data[at + 1] << 8;
        }
    return 0xffffffff;
}

// The same lookup from code to byte, using only ranges with no flags set.
unsigned reverse_byte(const ZebTable* t, unsigned code) {
    for (const ZebReverse& r : t->reverse)
        if (r.flags == 0 && code >= r.first && code <= r.last) {
            size_t at = 2 * (code - r.first);
            return r.data[at] | r.data[at + 1] << 8;
        }
    return 0xffffffff;
}

TEST_F(DataFiles, TablesMapBytesAndCodesBothWays) {
    struct Case {
        const char* table;
        uint16_t id;
        unsigned byte, code;
    };
    const Case cases[] = {
        {"8859", 8859, 0x41, 0x0041},  {"8859", 8859, 0xe9, 0x00e9},
        {"pc850", 850, 0x9b, 0x00f8},  {"pc850", 850, 0x80, 0x00c7},
        {"pc437", 437, 0x80, 0x00c7},  {"pc437", 437, 0xdb, 0x2588},
        {"pc437", 437, 0xe1, 0x00df},
    };
    for (const Case& c : cases) {
        ZebTable* t = zeb_open(c.table, VALO_ZEB_DIR);
        ASSERT_NE(t, nullptr) << c.table;
        EXPECT_EQ(t->id, c.id);
        EXPECT_EQ(forward_code(t, c.byte), c.code) << c.table << " " << std::hex << c.byte;
        EXPECT_EQ(reverse_byte(t, c.code), c.byte) << c.table << " " << std::hex << c.code;
        zeb_close(t);
    }
}

// The top domain is OTHER, so the push fails. The warning goes to stderr and the copy file, the
// message itself to the caller's stream and the copy file, warning first.
TEST_F(DataFiles, CatalogWithoutTheDomainWarnsAndStillPrints) {
    QovNode top;
    std::vector<uint8_t> bytes;
    std::string err;
    ASSERT_TRUE(qov_parse_source("top OTHER\nK \"x\"\n", &top, &err) &&
                qov_write_catalog(top, &bytes, &err));
    write_file("/usr/lib/rondel/rondelmsg/En.8859", std::string(bytes.begin(), bytes.end()));
    Captured out;
    testing::internal::CaptureStderr();
    show_message("CODESET_USE", 0, out.fp, "%s", "8859");
    const std::string warning = "WARNING: Can't push domain DRAVIK.TOVRISK.UNIX, qov_errno -5\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), warning);
    EXPECT_EQ(out.text(), "valo: ERROR CODESET_USE: 8859\n");
    EXPECT_EQ(slurp(kCopyFile), warning + out.text());
}

// Three bytes that are no catalog must not stop the message; with a null format the built-in text
// names neither key nor arguments.
TEST_F(DataFiles, DamagedCatalogFallsBackToTheBuiltInText) {
    write_file("/usr/lib/rondel/rondelmsg/En.8859", "QOX");
    Captured out;
    show_message("NO_GRAPHICS", 0, out.fp, nullptr);
    EXPECT_EQ(out.text(), "valo: ERROR\n");
}

}  // namespace
