// kesh's pure logic: message texts, Boolean partners, typed commands and
// the save that never loses the file.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "logic.h"

namespace {

// Checks kesh's logic by direct calls, with no window or display. Tables pair an input with the
// expected result for messages, Boolean words, typed commands, colour names, slider values and
// font names. Only the Save tests touch the disk: their fixture gives each test a directory of its
// own and a model of two lines, which save_file writes over a symlink or against a target that
// must fail. Size limits are tested through the library's own constants, so they follow a change
// of those limits.
TEST(Message, FillsOnlyItsOwnDirectivesInOrder) {
    using kesh::MsgArg;
    // Text fills %s and a number fills %d, while %% becomes a single percent sign. %n, %x and %p
    // come out as written.
    struct Case {
        const char* literal;
        std::vector<MsgArg> args;
        const char* want;
    } cases[] = {
        {"Cannot open %s", {"a.res"}, "Cannot open a.res"},
        {"Item %d of %s", {3, "x"}, "Item 3 of x"},
        {"%s and %s", {"one"}, "one and %s"},            // missing argument: stands
        {"%d", {"text"}, "%d"},                          // wrong kind: stands
        {"%n%x%p %%", {"a"}, "%n%x%p %"},                // never a free format
        {"%s", {"100%s %d"}, "100%s %d"},                // an argument is not a format
        {"trailing %", {}, "trailing %"},
    };
    for (const Case& c : cases) EXPECT_EQ(kesh::format_message(c.literal, c.args), c.want) << c.literal;
    // An overlong result is cut to exactly the limit and not refused.
    EXPECT_EQ(kesh::format_message("%s", {std::string(5000, 'x')}).size(), kesh::kMaxMessage);
}

TEST(Boolean, PartnersKeepTheirCase) {
    // Words in lower case, in capitals or with one leading capital have partners. Anything else,
    // such as yES, 1 or the empty text, comes back unchanged, so flipping it does nothing.
    const char* cases[][2] = {{"Yes", "No"},     {"No", "Yes"},   {"TRUE", "FALSE"},
                              {"off", "on"},     {"On", "Off"},   {"1", "1"},
                              {"yES", "yES"},    {"", ""},        {"false", "true"}};
    for (auto& c : cases) EXPECT_EQ(kesh::boolean_partner(c[0]), c[1]) << c[0];
}

TEST(Commands, TypedTextsBecomeTheirCommands) {
    using K = kesh::Command;
    // An unknown first word is UNRECOGNIZED. A SORT whose key is absent or not understood is an
    // ERROR, while a wrong last word, as in SORT VAL X or SAVE TO x, gives NONE. For the orders,
    // value is 2 and resource 3 when ascending, and descending adds 3, so VAL A is 2 and V0 is 5.
    // With no direction the sort is descending: SO RES gives 6.
    struct Case {
        const char* typed;
        K::Kind kind;
        int order;
        const char* text;
    } cases[] = {
        {"FOO", K::UNRECOGNIZED, 0, ""},
        {"SORT", K::ERROR, 0, ""},
        {"SORT BY R", K::ERROR, 0, ""},
        {"sort by val a", K::SORT, 2, ""},
        {"SO RES", K::SORT, 6, ""},
        {"SORT SPEC D", K::SORT, 4, ""},
        {"SORT RESOURCE ASC", K::SORT, 3, ""},
        {"SORT VAL X", K::NONE, 0, ""},
        {"exit", K::EXIT, 0, ""},
        {"SAVE", K::SAVE, 0, ""},
        {"save as Mixed.Res", K::SAVE_AS, 0, "Mixed.Res"},
        {"SAVE TO x", K::NONE, 0, ""},
        {"HELP", K::HELP, 0, "Main"},
        {"help version", K::HELP, 0, "VERSION"},
    };
    for (const Case& c : cases) {
        kesh::Command got = kesh::parse_command(c.typed);
        EXPECT_EQ(got.kind, c.kind) << c.typed;
        EXPECT_EQ(got.order, c.order) << c.typed;
        // A file name keeps its typed case, but a help topic is turned to capitals; HELP alone
        // asks for Main.
        EXPECT_EQ(got.text, c.text) << c.typed;
    }
    EXPECT_EQ(kesh::sort_order("V0"), 5);
    EXPECT_EQ(kesh::sort_order("x"), 0);
}

// A fresh fixture object is built for each test, so one test's files and model cannot reach
// another.
class Save : public ::testing::Test {
  protected:
    void SetUp() override {
        char t[] = "/tmp/kesh_save.XXXXXX";
        dir = mkdtemp(t);
        std::istringstream in("*a: 1\n*b: 2\n");
        kesh::read(m, in);
    }
    // Write permission is given back first, since rm cannot empty a directory it may not write to.
    void TearDown() override { (void)system(("chmod -R u+w " + dir + "; rm -rf " + dir).c_str()); }
    static std::string slurp(const std::string& p) {
        std::ifstream f(p);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // Hidden names such as .tmp count as well, so a temporary file left behind with a leading dot
    // is noticed.
    static int entries(const std::string& d) {
        int n = 0;
        if (DIR* dd = opendir(d.c_str())) {
            while (dirent* e = readdir(dd)) n += e->d_name[0] != '.' || (e->d_name[1] && e->d_name[1] != '.');
            closedir(dd);
        }
        return n;
    }
    std::string dir;
    kesh::Model m;
};

TEST_F(Save, ReplacesTheFileKeepingItsModeAndWritesThroughASymlink) {
    std::string real = dir + "/real", link = dir + "/link";
    std::ofstream(real) << "old\n";
    // 0640 differs from the 0644 that a new file gets under the usual umask, so a replacement that
    // forgot to copy the mode would show.
    chmod(real.c_str(), 0640);
    // The link's target is relative and so counts from the link's own directory, not from the
    // directory the test runs in.
    ASSERT_EQ(symlink("real", link.c_str()), 0);
    ASSERT_TRUE(kesh::save_file(m, link));
    EXPECT_EQ(slurp(real), "*a: 1\n*b: 2\n");
    struct stat st;
    // lstat looks at the link itself, to show that it was not replaced by a plain file; stat below
    // follows it to the real one.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(Save, AFailureLeavesTheTargetAndNoStrayFile) {
    // Renaming over a directory fails even for root.
    std::string target = dir + "/target";
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    // The file inside keeps the directory from being empty, so no rename can take its place.
    std::ofstream(target + "/inside") << "old\n";
    EXPECT_FALSE(kesh::save_file(m, target));
    EXPECT_EQ(slurp(target + "/inside"), "old\n");
    // The one entry is target itself; a temporary file left beside it would make two.
    EXPECT_EQ(entries(dir), 1);
    EXPECT_FALSE(kesh::save_file(m, dir + "/missing/x"));
    EXPECT_FALSE(kesh::save_file(m, ""));
}

TEST(RgbNames, ThreeWordsSkippedTheRestUpToATab) {
    // A name starts at the fourth word and runs to a tab or the line's end, with inner and
    // trailing blanks kept. A line starting with ! gives no name although it has more than three
    // words, and a last line needs no newline.
    struct Case {
        const char* text;
        std::vector<std::string> want;
    } cases[] = {
        {"255 250 250\t\tsnow\n", {"snow"}},
        {"248 248 255\t\tghost white\n  0   0   0 black", {"ghost white", "black"}},  // blanks kept
        {"1 2 3\n\n4 5\n6\t7\t8\tnavy\textra\n", {"navy"}},  // no name: skipped
        {"10 20 30 dark  slate \n", {"dark  slate "}},
        {"! $Xorg: rgb.txt,v 1.3 2000/08/17 19:54:00 cpqbld Exp $\n255 250 250\t\tsnow\n", {"snow"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(kesh::rgb_names(c.text), c.want) << c.text;

    std::string many;
    for (int i = 0; i < 400; ++i) many += "1 2 3\tname" + std::to_string(i) + "\n";
    std::vector<std::string> first = kesh::rgb_names(many);
    // The list stops at 300 names and keeps the first ones in file order.
    ASSERT_EQ(first.size(), 300u);
    EXPECT_EQ(first.front(), "name0");
    EXPECT_EQ(first.back(), "name299");

    // A line longer than the buffer is read in pieces; the second piece's
    // words are counted afresh.
    std::string long_line = "1 2 3 " + std::string(200, 'x') + "\n";
    std::vector<std::string> pieces = kesh::rgb_names(long_line);
    ASSERT_EQ(pieces.size(), 1u);
    // "1 2 3 " takes six characters of the first piece and the x's fill the rest. What is left
    // over is a single word in the second piece, too few to reach a name.
    EXPECT_EQ(pieces[0], std::string(kesh::kRgbLine - 6, 'x'));
}

TEST(Colour, SlidersStepBy655AndComponentsPrintAsFourHexDigits) {
    // For slider 50, 50 * 655 = 32750, which is 7fee in hex. The top of the slider gives 65500, or
    // ffdc, and not ffff.
    struct Case {
        int slider;
        unsigned component;
        const char* text;
    } cases[] = {{0, 0, "0000"}, {1, 655, "028f"}, {50, 32750, "7fee"}, {100, 65500, "ffdc"}};
    for (const Case& c : cases) {
        EXPECT_EQ(kesh::slider_component(c.slider), c.component) << c.slider;
        EXPECT_EQ(kesh::component_text(c.component), c.text) << c.slider;
        EXPECT_EQ(kesh::component_slider(c.component), c.slider) << c.slider;
    }
    // The division rounds down: 65535 / 655 gives 100 and 654 / 655 gives 0. A component read back
    // from its slider can therefore differ from the one it was set from.
    EXPECT_EQ(kesh::component_slider(65535), 100);
    EXPECT_EQ(kesh::component_slider(654), 0);
    EXPECT_EQ(kesh::component_text(0xffff), "ffff");
    EXPECT_EQ(kesh::slider_colour_text(65500, 0, 655), "#ffdc0000028f");
    // One # and three groups of four digits.
    EXPECT_EQ(kesh::slider_colour_text(65500, 0, 655).size(), 13u);
    EXPECT_EQ(kesh::colour_text("SkyBlue"), "SkyBlue");
    EXPECT_EQ(kesh::colour_text(std::string(60, 'a')).size(), kesh::kMaxColourText);
}

TEST(FontMask, TextIsEmptyUntilAFieldIsSetThenEveryFieldAndAStar) {
    kesh::FontMask m;
    EXPECT_EQ(m.text, "");
    m.set(3, "bold");
    // The first field set brings in the defaults for the others: Times in field 2, 12 in field 7
    // and stars elsewhere.
    EXPECT_EQ(m.text, "*-*-Times-bold-*-*-*-12-*-*");
    m.set(2, "helvetica");
    m.set(7, "14");
    EXPECT_EQ(m.text, "*-*-helvetica-bold-*-*-*-14-*-*");
    // The fields are numbered 0 to 8 and a final star follows them, so 9 is out of range and
    // changes nothing.
    m.set(9, "ignored");
    EXPECT_EQ(m.text, "*-*-helvetica-bold-*-*-*-14-*-*");
    m.set(0, std::string(40, 'f'));
    EXPECT_EQ(m.field[0].size(), kesh::FontMask::kMaxField);
    for (size_t n = 0; n < kesh::FontMask::kFields; ++n) m.set(n, std::string(29, 'x'));
    // The joined text has a limit of its own besides the limit on a field, and is cut there.
    EXPECT_EQ(m.text.size(), kesh::FontMask::kMaxText);
}

TEST(FontMask, AFullNameGivesSlantWeightFamilyAndSize) {
    using F = std::vector<std::pair<size_t, std::string>>;
    // The name is split at its dashes, with the empty piece before the first dash as number 0:
    // adobe is 1, times 2, medium 3, r 4, normal 5, an empty piece 6 and 12 is 7. Empty pieces are
    // kept, so four dashes give three empty fields, while a name without dashes gives none.
    struct Case {
        const char* name;
        F want;
    } cases[] = {
        {"-adobe-times-medium-r-normal--12-120-75-75-p-64-iso8859-1",
         {{4, "r"}, {3, "medium"}, {2, "times"}, {7, "12"}}},
        {"-misc-fixed-bold-o", {{4, "o"}, {3, "bold"}, {2, "fixed"}}},  // no size: skipped
        {"fixed", {}},                                                    // an alias
        {"", {}},
        {"----", {{4, ""}, {3, ""}, {2, ""}}},
    };
    for (const Case& c : cases) EXPECT_EQ(kesh::font_name_fields(c.name), c.want) << c.name;
}

}  // namespace
