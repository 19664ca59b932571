// tintrel's option table, command line, help text and value resolution.
#include <gtest/gtest.h>

#include "options.h"

namespace tintrel {
namespace {

// Option names are padded to 20 columns and followed by one more space. The -name row shows the
// invoked path because its table default is null.
const char kHelp[] = "Valid options are ([default]):\n"
                     "\t-display             display to use []\n"
                     "\t-name                name of command [./tintrel]\n"
                     "\t-title               title of window and icon [tintrel]\n"
                     "\t-geometry            geometry string []\n"
                     "\t-help                print help [off]\n"
                     "\t-scroll              number of colors to scroll [64]\n"
                     "\t-show                number of colors to show [64]\n"
                     "\t-fg                  default foreground color [black]\n"
                     "\t-bg                  default background color [white]\n";

TEST(TintrelOptions, HelpListsTheNineOptionsWithTheirDefaults) {
    EXPECT_EQ(help_text("./tintrel"), kHelp);
}

TEST(TintrelOptions, CommandLines) {
    // args leaves out the program's name, which the loop below puts in front. Options match whole
    // words only, so "-shows 3" leaves both words in rest, and so does a "-scroll" with no value.
    // A -name is stored twice, as the lookup name and as a given value.
    struct Row {
        std::vector<std::string> args;
        std::string error;
        std::vector<std::string> rest;
        std::string name;
        std::map<std::string, std::string> given;
    } rows[] = {
        {{}, "", {}, "tintrel", {}},
        {{"-help"}, "", {}, "tintrel", {{"help", "on"}}},
        {{"extra"}, "", {"extra"}, "tintrel", {}},
        {{"-name"}, "tintrel: -name requires name argument\n", {}, "tintrel", {}},
        {{"-show", "7", "-name"}, "tintrel: -name requires name argument\n", {}, "tintrel", {}},
        {{"-fg", "red", "-name", "mine"},
         "",
         {},
         "mine",
         {{"foreground", "red"}, {"name", "mine"}}},
        {{"-scroll"}, "", {"-scroll"}, "tintrel", {}},
        {{"-shows", "3"}, "", {"-shows", "3"}, "tintrel", {}},
        {{"-display", ":3", "-geometry", "10x10", "-bg", "blue"},
         "",
         {},
         "tintrel",
         {{"display", ":3"}, {"geometry", "10x10"}, {"background", "blue"}}},
    };
    for (const Row &r : rows) {
        std::vector<std::string> argv = {"tintrel"};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        CommandLine cl = parse_command_line(argv);
        std::string label = r.args.empty() ? "(none)" : r.args[0];
        EXPECT_EQ(cl.error, r.error) << label;
        // After an error only the message counts, so the other members are not compared.
        if (!r.error.empty())
            continue;
        EXPECT_EQ(cl.rest, r.rest) << label;
        EXPECT_EQ(cl.name, r.name) << label;
        EXPECT_EQ(cl.given, r.given) << label;
    }
}

TEST(TintrelOptions, CommandLineOverUserResourcesOverDefaults) {
    // Covers the three sources at once: foreground has a typed value and a resource, show has only
    // a resource, and scroll has neither.
    CommandLine cl = parse_command_line({"/bin/tintrel", "-name", "tt", "-fg", "red"});
    std::vector<std::pair<std::string, std::string>> asked;
    Values v = resolve(
        cl, [&](const std::string &name, const std::string &cls) -> std::optional<Resource> {
            // Records each pair asked for, so the test can check how the names are built as well
            // as the values that come out.
            asked.push_back({name, cls});
            if (name == "tt.show")
                return Resource{"String", "12"};
            if (name == "tt.foreground")
                return Resource{"String", "green"};
            // No answer from the lookup sends resolve on to the option's default.
            return std::nullopt;
        });
    EXPECT_EQ(v.error, "");
    // The lookup would have answered "green", but a typed value wins.
    EXPECT_EQ(v["foreground"], "red");
    EXPECT_EQ(v["show"], "12");
    EXPECT_EQ(v["scroll"], "64");
    EXPECT_EQ(v["title"], "tintrel");
    EXPECT_EQ(v["name"], "tt");
    EXPECT_EQ(v["help"], "off");
    ASSERT_FALSE(asked.empty());
    // display is the first row of the table. -name changes the instance part to "tt", while the
    // class part stays "Tintrel".
    EXPECT_EQ(asked.front(),
              std::make_pair(std::string("tt.display"), std::string("Tintrel.Display")));

    // A null lookup means no user resources at all. The default of name is then the whole invoked
    // path, not the word "tintrel" used for lookups.
    Values d = resolve(parse_command_line({"/bin/tintrel"}), nullptr);
    EXPECT_EQ(d["name"], "/bin/tintrel");
}

TEST(TintrelOptions, AValueOfAnotherTypeOrTooLongIsRefused) {
    struct Row {
        Resource r;
        bool bad;
    } rows[] = {{{"String", std::string(199, 'x')}, false},
                {{"String", std::string(200, 'x')}, true},
                {{"Pixel", "red"}, true}};
    for (const Row &row : rows) {
        Values v = resolve(
            parse_command_line({"tintrel"}), [&](const std::string &name, const std::string &) {
                // Only the title is answered, so an error can come from nothing but the row's
                // resource.
                return name == "tintrel.title" ? std::optional<Resource>(row.r) : std::nullopt;
            });
        EXPECT_EQ(v.error, row.bad ? "bad resource type or size\n" : "")
            << row.r.type << row.r.value.size();
    }
    // The size limit holds for typed values too, even with no user resources.
    Values c = resolve(parse_command_line({"tintrel", "-title", std::string(200, 'y')}), nullptr);
    EXPECT_EQ(c.error, "bad resource type or size\n");
}

} // namespace
} // namespace tintrel
