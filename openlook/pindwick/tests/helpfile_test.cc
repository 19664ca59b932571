/*
 * Runs the lookup on real files in a temporary directory whose subdirectories a and b form
 * HELPPATH. Tests write ".info" files there, look a key up and collect its lines until the entry
 * ends. Most use a HelpLookup of their own; the last goes through the exported C names and their
 * shared one.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "helpfile.h"

int _xv_use_locale = 0;  // the layer's flag; the lookup only reads it

namespace {

class HelpFile : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/helpfile.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        mkdir((dir_ + "/a").c_str(), 0755);
        mkdir((dir_ + "/b").c_str(), 0755);
        setenv("HELPPATH", (dir_ + "/a:" + dir_ + "/b").c_str(), 1);
    }
    void TearDown() override { system(("rm -rf " + dir_).c_str()); }
    void write(const std::string& rel, const std::string& text) {
        std::ofstream(dir_ + "/" + rel) << text;
    }
    // Reads from where the last help_lookup_arg stopped, so it is called once after each
    // successful lookup.
    std::vector<std::string> text(HelpLookup* h) {
        std::vector<std::string> lines;
        std::string l;
        while (help_lookup_text(h, &l)) lines.push_back(l);
        return lines;
    }
    std::string dir_;
};

TEST_F(HelpFile, PathOrderEntriesMoreArgumentsAndText) {
    write("a/t.info", ":open:xterm -e man open\nline one\nline two\n:close\nbye\n# note\nhidden\n");
    // The same file name as in a, which comes first in the path, so "from b" must not turn up.
    write("b/t.info", ":open\nfrom b\n");
    write("b/u.info", ":only\nfrom b only\n");
    HelpLookup h;
    ASSERT_EQ(help_lookup_arg(&h, "t:open"), 0);
    EXPECT_EQ(h.more, "xterm -e man open");
    EXPECT_EQ(text(&h), (std::vector<std::string>{"line one\n", "line two\n"}));
    ASSERT_EQ(help_lookup_arg(&h, "t:close"), 0);
    EXPECT_EQ(h.more, "");
    EXPECT_EQ(text(&h), std::vector<std::string>{"bye\n"}) << "# ends the entry";
    // The key names another file, so the open t.info is given up and the path searched again.
    ASSERT_EQ(help_lookup_arg(&h, "u:only"), 0) << "the second directory";
    EXPECT_EQ(text(&h), std::vector<std::string>{"from b only\n"});
    EXPECT_EQ(h.file_name, "u");
    struct {
        const char* key;
        int want;
    } misses[] = {{"t:nosuch", 1}, {"t", 1}, {":open", 1}, {"t:", 1}, {"v:open", 1},
                  {"../a/t:open", 1}, {"a/t:open", 1}};
    for (const auto& m : misses) EXPECT_EQ(help_lookup_arg(&h, m.key), m.want) << m.key;
}

TEST_F(HelpFile, LongKeysAndLongLines) {
    // With "t:" in front the key has 72 characters, and the cut at 63 leaves 61 of the 70, the
    // length of the heading written below.
    std::string name(70, 'n');
    // Exactly one piece long, so the ":" or "#" after it is the 128th character, where reading by
    // pieces would see the start of a line.
    std::string piece(127, 'x');
    write("a/t.info", ":" + name.substr(0, 61) + "\n" + piece + ":not an entry\n" + piece +
                          "#not a comment\nlast\n");
    HelpLookup h;
    // The key is cut to 63 characters: "t:" and 61 of the name.
    ASSERT_EQ(help_lookup_arg(&h, "t:" + name), 0);
    EXPECT_EQ(text(&h), (std::vector<std::string>{piece + ":not an entry\n",
                                                  piece + "#not a comment\n", "last\n"}));
}

TEST_F(HelpFile, TheExportedNamesShareOneLookup) {
    write("a/t.info", ":e:run me\none\n");
    char* more = nullptr;
    ASSERT_EQ(help_get_arg("t:e", &more), 0);
    ASSERT_NE(more, nullptr);
    EXPECT_STREQ(more, "run me");
    char* line = help_get_text();
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line, "one\n");
    // The end of the file ends the entry just as a new heading does.
    EXPECT_EQ(help_get_text(), nullptr);
    FILE* f = help_find_file("t.info");
    ASSERT_NE(f, nullptr);
    // The file found is the caller's to close; it is separate from the one the shared lookup
    // holds.
    fclose(f);
    EXPECT_EQ(help_find_file("nothing.info"), nullptr);
}

}  // namespace
