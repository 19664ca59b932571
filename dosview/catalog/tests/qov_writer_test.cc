/*
 * Checks the catalog tools from both ends: one test takes a source through the fixture and looks
 * its messages up with the reader, the others run the parser and then the writer in memory. The
 * rejection table and the fitting case together bracket the format's limits.
 */
#include "qov_fixture.h"

namespace {

using QovWriter = CatalogDir;

TEST_F(QovWriter, SourceRoundTripsThroughTheReader) {
    // The two K messages can coexist because a key must be unique only within its own domain. The
    // bare domain line puts LAST beside ROOT.
    put("msgs/En.8859",
        "# comment\n"
        "top A.B\n"
        "  \n"
        "ROOT \"tab\\there, quote \\\" and \\\\ and \\x41\\n\"\n"
        "domain X.Y\n"
        "K \"in X.Y\"\n"
        "domain X\n"
        "K \"in X\"\n"
        "domain\n"
        "LAST \"back at the top\"\n");
    ASSERT_GE(open_cat(), 0);
    EXPECT_STREQ(qov_get_message("A.B.ROOT", "d"), "tab\there, quote \" and \\ and A\n");
    EXPECT_STREQ(qov_get_message("A.B.X.Y.K", "d"), "in X.Y");
    EXPECT_STREQ(qov_get_message("A.B.X.K", "d"), "in X");
    EXPECT_STREQ(qov_get_message("A.B.LAST", "d"), "back at the top");
}

TEST(QovWriterSource, RejectsWhatTheFormatCannotHold) {
    struct Case {
        std::string source;
        const char* why;  // part of the error text
    };
    const Case cases[] = {
        {"K \"x\"\n", "before the top"},
        {"top T\nK x\n", "double quotes"},
        {"top T\nK \"\\q\"\n", "bad escape"},
        {"top T\nK \"\\x4\"\n", "bad escape"},
        {"top T\nK \"a\"\nK \"b\"\n", "duplicate"},
        {"top T\nK \"a\"\ndomain K\nL \"b\"\n", "not a domain"},
        {"top " + std::string(29, 'T') + "\n", "top domain"},
        {"top T\n" + std::string(119, 'K') + " \"x\"\n", "too large"},
        {"top T\nK \"" + std::string(32768, 'x') + "\"\n", "too large"},
        {"", "no top"},
    };
    for (const Case& c : cases) {
        QovNode top;
        std::vector<uint8_t> bytes;
        std::string err;
        // The writer runs only after a successful parse, so err comes from the stage that refused:
        // a duplicate stops in the parser, the 119-character key in the writer.
        bool ok = qov_parse_source(c.source, &top, &err) && qov_write_catalog(top, &bytes, &err);
        EXPECT_FALSE(ok) << c.why;
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
    }
}

TEST(QovWriterSource, LargestKeyAndTextStillFit) {
    QovNode top;
    std::vector<uint8_t> bytes;
    std::string err;
    // One character shorter than the key refused above, which pins the key limit from both sides.
    std::string src = "top T\n" + std::string(118, 'K') + " \"" + std::string(32767 - 200, 'x') + "\"\n";
    EXPECT_TRUE(qov_parse_source(src, &top, &err) && qov_write_catalog(top, &bytes, &err)) << err;
}

}  // namespace
