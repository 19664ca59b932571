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

TEST(Message, FillsOnlyItsOwnDirectivesInOrder) {
    using kesh::MsgArg;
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
    EXPECT_EQ(kesh::format_message("%s", {std::string(5000, 'x')}).size(), kesh::kMaxMessage);
}

TEST(Boolean, PartnersKeepTheirCase) {
    const char* cases[][2] = {{"Yes", "No"},     {"No", "Yes"},   {"TRUE", "FALSE"},
                              {"off", "on"},     {"On", "Off"},   {"1", "1"},
                              {"yES", "yES"},    {"", ""},        {"false", "true"}};
    for (auto& c : cases) EXPECT_EQ(kesh::boolean_partner(c[0]), c[1]) << c[0];
}

TEST(Commands, TypedTextsBecomeTheirCommands) {
    using K = kesh::Command;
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
        EXPECT_EQ(got.text, c.text) << c.typed;
    }
    EXPECT_EQ(kesh::sort_order("V0"), 5);
    EXPECT_EQ(kesh::sort_order("x"), 0);
}

class Save : public ::testing::Test {
  protected:
    void SetUp() override {
        char t[] = "/tmp/kesh_save.XXXXXX";
        dir = mkdtemp(t);
        std::istringstream in("*a: 1\n*b: 2\n");
        kesh::read(m, in);
    }
    void TearDown() override { (void)system(("chmod -R u+w " + dir + "; rm -rf " + dir).c_str()); }
    static std::string slurp(const std::string& p) {
        std::ifstream f(p);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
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
    chmod(real.c_str(), 0640);
    ASSERT_EQ(symlink("real", link.c_str()), 0);
    ASSERT_TRUE(kesh::save_file(m, link));
    EXPECT_EQ(slurp(real), "*a: 1\n*b: 2\n");
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(Save, AFailureLeavesTheTargetAndNoStrayFile) {
    // Renaming over a directory fails even for root.
    std::string target = dir + "/target";
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    std::ofstream(target + "/inside") << "old\n";
    EXPECT_FALSE(kesh::save_file(m, target));
    EXPECT_EQ(slurp(target + "/inside"), "old\n");
    EXPECT_EQ(entries(dir), 1);
    EXPECT_FALSE(kesh::save_file(m, dir + "/missing/x"));
    EXPECT_FALSE(kesh::save_file(m, ""));
}

}  // namespace
