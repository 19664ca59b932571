/*
 * Runs recode_bdf on a three-glyph font held in memory and looks for expected pieces of the
 * returned text. One case checks names, count and moved glyphs, the other checks shared glyphs and
 * the input that gives an empty string.
 */
#include "bdf_recode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char kFont[] =
    "STARTFONT 2.1\n"
    "FONT -misc-fixed-medium-r-normal--13-120-75-75-c-60-iso10646-1\n"
    "STARTPROPERTIES 3\n"
    "CHARSET_REGISTRY \"ISO10646\"\n"
    "CHARSET_ENCODING \"1\"\n"
    "DEFAULT_CHAR 0\n"
    "ENDPROPERTIES\n"
    "CHARS 3\n"
    "STARTCHAR A\nENCODING 65\nBBX 6 13 0 -2\nBITMAP\n20\nENDCHAR\n"
    "STARTCHAR oslash\nENCODING 248\nBBX 6 13 0 -2\nBITMAP\n78\nENDCHAR\n"
    "STARTCHAR boxh\nENCODING 9472\nBBX 6 13 0 -2\nBITMAP\nFC\nENDCHAR\n"
    "ENDFONT\n";

TEST(BdfRecode, GlyphsMoveToTheirCodePageBytes) {
    uint32_t map[256];
    for (int b = 0; b < 256; b++) map[b] = 0x3000;  // a character the font lacks
    map[0x41] = 0x41;
    // 0xF8 is 248, the ENCODING of oslash, so byte 155 must carry bitmap 78. Likewise 0x2500 is
    // 9472, so boxh must come out as byte 196.
    map[0x9B] = 0xF8;
    map[0xC4] = 0x2500;
    std::string out = recode_bdf(kFont, map, {"-x-pc-medium-r-normal--13-120-75-75-c-60-ibm-cp850", "IBM", "CP850"});
    EXPECT_NE(out.find("FONT -x-pc-medium-r-normal--13-120-75-75-c-60-ibm-cp850\n"), std::string::npos);
    EXPECT_NE(out.find("CHARSET_REGISTRY \"IBM\"\nCHARSET_ENCODING \"CP850\"\n"), std::string::npos);
    EXPECT_NE(out.find("DEFAULT_CHAR 32\n"), std::string::npos);
    EXPECT_NE(out.find("CHARS 3\n"), std::string::npos);
    EXPECT_NE(out.find("STARTCHAR cp196\nENCODING 196\nBBX 6 13 0 -2\nBITMAP\nFC\nENDCHAR\n"), std::string::npos);
    EXPECT_NE(out.find("ENCODING 155\nBBX 6 13 0 -2\nBITMAP\n78\n"), std::string::npos);
    EXPECT_EQ(out.find("ENCODING 9472"), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 8), "ENDFONT\n");
}

TEST(BdfRecode, OneGlyphMayServeSeveralBytesAndNonFontsAreRefused) {
    uint32_t map[256];
    for (int b = 0; b < 256; b++) map[b] = 0x41;
    std::string out = recode_bdf(kFont, map, {"x", "IBM", "CP437"});
    // The count is of bytes written, not of distinct glyphs: one glyph is repeated 256 times.
    EXPECT_NE(out.find("CHARS 256\n"), std::string::npos);
    EXPECT_EQ(recode_bdf("not a font\n", map, {"x", "IBM", "CP437"}), "");
    // This input has its STARTFONT line, so it is the lack of glyphs that gives the empty result.
    EXPECT_EQ(recode_bdf("STARTFONT 2.1\nENDFONT\n", map, {"x", "IBM", "CP437"}), "");
}

}  // namespace
