/*
 * Checks how settings are found and cut to size. A table of texts goes straight to find_setting,
 * and the tests after it go through files and the environment to get_setting and read_settings,
 * whose results appear in the global buffers. Two plain tests at the end cover code_page_number
 * and find_text, which need no files and so no fixture.
 */
#include <cstring>

#include "msg_fixture.h"

namespace {

struct SettingCase {
    std::string text;
    const char* item;
    size_t size;
    int result;
    const char* value;
};

class FindSetting : public ::testing::TestWithParam<SettingCase> {};

TEST_P(FindSetting, MatchesTheItemLine) {
    const SettingCase& c = GetParam();
    char buf[256] = "untouched";
    // The size passed is the case's own, not that of buf, so the limits can be tried without a
    // buffer for each.
    EXPECT_EQ(find_setting(c.text.data(), c.text.size(), c.item, buf, c.size), c.result);
    if (c.result) {
        EXPECT_STREQ(buf, c.value);
    }
}

// These come before the table because it is built from them at startup, in order of definition,
// and one case keeps a pointer into k38.
const std::string k40(40, 'v'), k38(38, 'v'), k200(200, 'x');
const std::string kLong = "LANG=" + k38 + "\n";  // value and line end: 39 characters

const SettingCase kSettingCases[] = {
    {"LANG=En\n", "LANG", 40, 1, "En"},
    {"  \t LANG \t= \tDe.pc850 # the comment\n", "LANG", 40, 1, "De.pc850"},
    {"LANGUAGE=Fr\nLANG=En\n", "LANG", 40, 1, "En"},  // the prefix line lacks its "="
    {"LANGUAGE=Fr\n", "LANG", 40, 0, nullptr},
    {"# LANG=En\n", "LANG", 40, 0, nullptr},
    {"LANG\n", "LANG", 40, 0, nullptr},
    {"LANG=En", "LANG", 40, 1, "En"},  // no line end at the end of the file
    {"LANG=En\r\n", "LANG", 40, 1, "En"},
    {"LANG=\n", "LANG", 40, 1, ""},
    {"X=1\nLANG=It\nLANG=En\n", "LANG", 40, 1, "It"},  // the first match decides
    {kLong, "LANG", 40, 1, k38.c_str()},
    // 40 or more characters of value part: nothing, even with a later match.
    {"LANG=" + k40 + "\nLANG=En\n", "LANG", 40, 0, nullptr},
    {"LANG=" + std::string(39, 'v') + "\n", "LANG", 40, 0, nullptr},
    {"LANG=En # comment that makes the rest of the line too long\n", "LANG", 20, 0, nullptr},
    // An overlong line is judged on its start; its tail is not a line of its own.
    {"X=" + k200 + "LANG=Bad\nLANG=En\n", "LANG", 40, 1, "En"},
    {"", "LANG", 40, 0, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Lines, FindSetting, ::testing::ValuesIn(kSettingCases));

using Settings = MsgTest;

TEST_F(Settings, GetSettingReadsTheFile) {
    write_file("/tmp/lang", "LANG=De\n");
    char buf[40];
    EXPECT_EQ(get_setting("/tmp/lang", "LANG", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "De");
    // A file that does not exist reads as a setting that was not found.
    EXPECT_EQ(get_setting("/tmp/none", "LANG", buf, sizeof buf), 0);
}

TEST_F(Settings, DefaultsWithNothingSet) {
    read_settings();
    EXPECT_STREQ(codepage_name, "pc850");
    EXPECT_STREQ(codeset_name, "8859");
    EXPECT_STREQ(zeb_path, "/usr/lib/rondel/zeb");
    EXPECT_STREQ(msg_lang, "En");
    EXPECT_TRUE(default_msg_template());
    EXPECT_TRUE(default_zeb_path());
}

TEST_F(Settings, EnvironmentAndLangFile) {
    write_file("/etc/default/lang", "# system language\n LANG = Fr.pc437\n");
    read_settings();
    // The blanks around the name and the equals sign are dropped, and the comment line is no
    // match.
    EXPECT_STREQ(msg_lang, "Fr.pc437");

    setenv("LANG", std::string(50, 'L').c_str(), 1);  // cut to 39
    setenv("CODEPAGE", "pc437", 1);
    setenv("ZEBPATH", "/a:/b", 1);
    read_settings();
    // The file still says Fr.pc437, so this also shows that the environment comes first. The
    // buffer holds 40 bytes, one of them for the null.
    EXPECT_EQ(std::string(msg_lang), std::string(39, 'L'));
    EXPECT_STREQ(codepage_name, "pc437");
    EXPECT_STREQ(zeb_path, "/a:/b");
    EXPECT_FALSE(default_zeb_path());
}

TEST_F(Settings, OverlongValuesAreCutToTheirBuffers) {
    std::string huge(5000, 'c');
    setenv("CODEPAGE", huge.c_str(), 1);
    setenv("ZEBPATH", huge.c_str(), 1);
    read_settings();
    EXPECT_EQ(std::strlen(codepage_name), kNameSize - 1);
    EXPECT_EQ(std::strlen(zeb_path), kNameSize - 1);
}

// The number after "pc" counts from 1 to 999 and anything else gives 850, as for pc0, pc1000 and
// cp437. Text after the digits is ignored, so pc866x gives 866.
TEST(CodePageNumber, FromTheName) {
    const std::pair<const char*, int> cases[] = {
        {"pc437", 437}, {"pc850", 850}, {"pc1", 1},     {"pc999", 999}, {"pc0", 850},
        {"pc1000", 850}, {"cp437", 850}, {"pc", 850},   {"pc-5", 850},  {"", 850},
        {"pc99999999999999999999", 850}, {"pc866x", 866},
    };
    for (const auto& c : cases) EXPECT_EQ(code_page_number(c.first), c.second) << c.first;
}

// The text looked for is the first argument. Unlike strstr, an empty one finds nothing, and a null
// on either side gives null.
TEST(FindText, FirstOccurrenceOrNone) {
    const char* hay = "a:USE_EGA:b:USE_EGA:";
    EXPECT_EQ(find_text(":USE_EGA:", hay), hay + 1);
    EXPECT_EQ(find_text(":USE_VGA:", hay), nullptr);
    EXPECT_EQ(find_text("", hay), nullptr);
    EXPECT_EQ(find_text(":USE_EGA:", ""), nullptr);
    EXPECT_EQ(find_text(nullptr, hay), nullptr);
    EXPECT_EQ(find_text(":USE_EGA:", nullptr), nullptr);
}

}  // namespace
