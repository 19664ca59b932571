// kesh's model: word comparison, classification, read and write, the list,
// sorts, edits and the type file.
#include <gtest/gtest.h>

#include <sstream>
#include <utility>

#include "model.h"

namespace kesh {
namespace {

// Checks the model behind the list, working on texts in memory. read_text loads the type rules
// first and then the resource text, because read classifies the lines as it takes them in;
// write_text turns the model back into a file. Between the two, the tests fill, sort and edit the
// model. Two numberings run through them: a record's line number, which stays with it, and its
// list position, which changes with filters, sorts and edits. Functions such as remove take a list
// position, others such as replace_value a line number.
Model read_text(const std::string& text, const std::string& types = "") {
    Model m;
    std::istringstream t(types);
    load_types(m, t);
    std::istringstream in(text);
    read(m, in);
    return m;
}

// A failed write is reported here, so callers need only compare the text.
std::string write_text(Model& m) {
    std::ostringstream out;
    EXPECT_TRUE(write(m, out));
    return out.str();
}

// Brings a comparison down to -1, 0 or 1, so that the tables need not state the exact difference.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(KeshWords, CompareOverTheShorterLengthIgnoringCase) {
    // Only the shorter length is compared, so "o" equals both "on" and "of" though these two
    // differ. Equality is therefore not transitive. The empty text is the exception: it equals
    // only itself and comes before other words.
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"o", "on", 0},         {"o", "of", 0},       {"on", "of", 1},  {"BLUE", "blue", 0},
        {"blueish", "blue", 0}, {"", "", 0},          {"", "a", -1},    {"a", "", 1},
        {"apple", "banana", -1}, {"Zed", "abc", 1},   {"a_b", "aZ", 1},  // '_' is above 'Z'
    };
    for (const Case& c : cases) EXPECT_EQ(sign(word_compare(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
    // Letters are compared as capitals. That is what puts '_' above 'Z'; in lower case it would
    // come below 'z'.
    EXPECT_EQ(word_compare("abc", "abd"), 'C' - 'D');
}

TEST(KeshLines, ResourceNameAndValueParts) {
    // The name is what lies between the last dot or star and the first colon, with blanks before
    // the colon kept, as in "c ". The value starts after that colon without its leading blanks, so
    // "x:y" stays whole. Lines whose first visible character is ! or # are not resources, but may
    // still have a value part.
    struct Case {
        const char* text;
        bool resource;
        const char* name;
        bool has_value;
        const char* value;
    } cases[] = {
        {"*foreground: red", true, "foreground", true, "red"},
        {"xterm.vt100*font:\t  fixed", true, "font", true, "fixed"},
        {"a*b.c : x:y", true, "c ", true, "x:y"},
        {"plain: ", true, "plain", true, ""},
        {"  ! comment: x", false, "", true, "x"},
        {"#include <x>", false, "#include <x>", false, ""},
        {"#define a: 1", false, "#define a", true, "1"},
        {"no colon", false, "no colon", false, ""},
        {"   :", true, "   ", true, ""},
        {"", false, "", false, ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(is_resource(text), c.resource) << text;
        if (c.resource) {
            EXPECT_EQ(name_part(text), c.name) << text;
        }
        // The value is compared only where one is expected, so what value_part leaves here on
        // failure is not tested.
        std::string value = "unset";
        EXPECT_EQ(value_part(text, &value), c.has_value) << text;
        if (c.has_value) {
            EXPECT_EQ(value, c.value) << text;
        }
    }
}

TEST(KeshClassify, BuiltInRulesValueWordsAndLooks) {
    // No type file is loaded, so only the built-in rules apply.
    Model m;
    // The name is tried first: *background: 7 is a colour whatever its value. Then come the value
    // words, compared over the shorter length, which is why blueish counts as blue. The look of
    // the value comes last: #0aF is a colour, while #0g has a character that is no hex digit.
    struct Case {
        const char* text;
        int type;
    } cases[] = {
        {"*Foreground: whatever", COLOR},        // "ground$", any value
        {"*background: 7", COLOR},
        {"*fgColor: x", COLOR},                  // "fg"
        {"*bgPixmap: x", COLOR},                 // "bg"
        {"*font: 7x13", FONT},                   // "font$"
        {"*fontList: x", FONT},
        {"*traversalOn: x", BOOLEAN},
        {"*windowManagerName: x", FILE_NAME},
        {"*terminalEmulatorName: x", FILE_NAME},
        {"*labelString: on", BOOLEAN},           // value word
        {"*labelString: o", BOOLEAN},            // a lone o equals "on"
        {"*labelString: False  ", BOOLEAN},
        {"*labelString: blueish", COLOR},        // begins with blue
        {"*labelString: green", COLOR},
        {"*geometry: 100x100+0+0", MISC},
        {"*background : red", COLOR},            // blank before ':' misses "ground$"; red
        {"*background : 7", MISC},
        {"*x: -a-b-c-d-e-f", FONT},              // six dashes
        {"*x: -a-b-c-d-e", MISC},                // five
        {"*x: /usr/lib", FILE_NAME},
        {"*x: 1.5", FILE_NAME},
        {"*x: <Key>a: f()", TRANSLATION},
        {"*x: #", COLOR},
        {"*x: #0aF", COLOR},
        {"*x: #0g", MISC},
        {"*x: ", MISC},
        {"! *foreground: red", DONT_SHOW},
        {"no colon", DONT_SHOW},
    };
    for (const Case& c : cases) {
        int e = -1;
        EXPECT_EQ(classify(m, c.text, &e), c.type) << c.text;
    }
}

TEST(KeshTypeFile, RulesEnumerationsAndFaults) {
    std::vector<std::pair<std::string, std::string>> msgs;
    Model m;
    // Messages are collected in order, so a fault can be matched to its line in the type file.
    m.message = [&](const std::string& n, const std::string& a) { msgs.push_back({n, a}); };
    std::istringstream types(
        "COLOR [\n"                    // does not compile: reported, never matches
        "COLOR Tint$\n"
        "FONT\n"                       // no expression
        "DEFINE shade in;out;etched\n"
        "shade ^shadowType$\n"
        "DEFINE width 0-100\n"
        "width Width$\n"
        "bool ^flag$\n"                // word comparison: "bool" equals "BOOLEAN"
        "nothing here\n"
        "\n"
        "COLOR ^never$\n");            // after the empty line: not read
    load_types(m, types);
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].first, "fail_bad_expression");
    EXPECT_EQ(msgs[1], std::make_pair(std::string("fail_resource_string"), std::string("FONT")));
    // DEFINE lines go to the enumerations and not to the rules; a later line uses the defined name
    // as its type.
    ASSERT_EQ(m.enums.size(), 2u);
    EXPECT_EQ(m.enums[0].name, "shade");
    EXPECT_EQ(m.enums[0].values, "in;out;etched");
    ASSERT_EQ(m.rules.size(), 5u);

    // For an ENUMERATED line, e is the index into enums: shade is 0 and width 1. For the other
    // types it is set to 0, replacing the -1 put in before the call.
    struct Case {
        const char* text;
        int type, e;
    } cases[] = {
        {"*frameTint: 3", COLOR, 0},    {"*shadowType: in", ENUMERATED, 0}, {"*borderWidth: 3", ENUMERATED, 1},
        {"*flag: 3", BOOLEAN, 0},       {"*never: 3", MISC, 0},             {"*a[: 3", MISC, 0},
    };
    for (const Case& c : cases) {
        int e = -1;
        EXPECT_EQ(classify(m, c.text, &e), c.type) << c.text;
        EXPECT_EQ(e, c.e) << c.text;
    }
    std::istringstream in("*shadowType: in\n*frameTint: 1\n");
    read(m, in);
    EXPECT_EQ(enumeration_values(m, 1), "in;out;etched");
    EXPECT_EQ(enumeration_values(m, 2), "");

    msgs.clear();
    load_type_file(m, "/nonexistent/kesh_types");
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0], std::make_pair(std::string("fail_cant_read"), std::string("/nonexistent/kesh_types")));
    // A file that cannot be read still drops the earlier rules, so *frameTint, a colour before,
    // now falls to MISC.
    EXPECT_TRUE(m.rules.empty());
    int e;
    EXPECT_EQ(classify(m, "*frameTint: 3", &e), MISC);
}

TEST(KeshFile, ReadsRecordsAndWritesThemBack) {
    const std::string text =
        "! comment\n"
        "*foreground: red  \t\n"
        "\n"
        "*translations: #override \\\n"
        "\t<Key>a: f() \\\n"
        "\t<Key>b: g()\n"
        "# a directive\n"
        "*x: y \\\n";  // a continuation at the end of the file
    Model m = read_text(text);
    ASSERT_EQ(m.lines.size(), 8u);
    struct Want {
        int cont, head, type, pos;
    } want[] = {
        {0, 1, DONT_SHOW, 0}, {0, 2, COLOR, 1}, {0, 3, DONT_SHOW, 0}, {0, 4, MISC, 2},  // first line decides
        {1, 4, MISC, 2}, {2, 4, MISC, 2}, {0, 7, DONT_SHOW, 0}, {0, 8, MISC, 3},
    };
    for (size_t i = 0; i < m.lines.size(); ++i) {
        EXPECT_EQ(m.lines[i].line, int(i) + 1);
        EXPECT_EQ(m.lines[i].cont, want[i].cont) << i;
        EXPECT_EQ(m.lines[i].head, want[i].head) << i;
        EXPECT_EQ(m.lines[i].type, want[i].type) << i;
        EXPECT_EQ(m.lines[i].list_pos, want[i].pos) << i;
    }
    EXPECT_EQ(m.lines[1].text, "*foreground: red");
    EXPECT_EQ(m.lines[4].text, "\t<Key>a: f() \\");  // continuations keep their blanks
    // Three things differ from the input: trailing blanks of the foreground line are gone, the
    // empty line is written as "!", and nothing else is touched, not even the final backslash that
    // has no line after it.
    EXPECT_EQ(write_text(m),
              "! comment\n*foreground: red\n!\n*translations: #override \\\n\t<Key>a: f() \\\n\t<Key>b: g()\n"
              "# a directive\n*x: y \\\n");

    // A comment's continuation is never listed by itself.
    Model c = read_text("! note \\\n*a: b\n*c: d\n");
    // The backslash makes "*a: b" part of the comment, so it is hidden although it looks like a
    // resource.
    EXPECT_EQ(c.lines[1].cont, 1);
    EXPECT_EQ(c.lines[1].type, DONT_SHOW);
    EXPECT_EQ(fill_list(c, kShowAll), std::vector<std::string>{"*c: d"});
}

TEST(KeshFile, LongLinesAndLongFilesSurviveASave) {
    // One line of more than 600 characters and 6000 short ones: neither length nor number may cut
    // anything off. There are no trailing blanks or empty lines, so the output must equal the
    // input.
    std::string text = "*long: " + std::string(600, 'x') + "\n";
    for (int i = 0; i < 6000; ++i) text += "*r" + std::to_string(i) + ": " + std::to_string(i) + "\n";
    Model m = read_text(text);
    EXPECT_EQ(m.lines.size(), 6001u);
    EXPECT_EQ(write_text(m), text);
}

TEST(KeshList, FillHonoursTheMaskAndMarksContinuations) {
    // Six records make five list entries, as the translation takes two lines. Tabs are shown as
    // blanks, but only in the list.
    Model m = read_text("*foreground: red\n*font: fixed\n*t: <Key>a: f() \\\n  g()\n*n: 3\n*b:\ttrue\tx\n");
    EXPECT_EQ(fill_list(m, kShowAll),
              (std::vector<std::string>{"*foreground: red", "*font: fixed", "*t: <Key>a: f() ...", "*n: 3",
                                        "*b: true x"}));
    EXPECT_EQ(fill_list(m, kShowTranslation | kShowMisc),
              (std::vector<std::string>{"*t: <Key>a: f() ...", "*n: 3"}));
    // Positions belong to the latest fill: the foreground line was first under kShowAll and is now
    // hidden, which gives 0.
    EXPECT_EQ(position_of(m, 1), 0);
    EXPECT_EQ(position_of(m, 3), 1);
    EXPECT_EQ(position_of(m, 4), 1);  // the continuation follows its head
    EXPECT_EQ(line_at(m, 2), 5);
    EXPECT_EQ(line_at(m, 3), 0);
    EXPECT_FALSE(visible(DELETED, kShowAll));
    // Enumerated lines are shown under the mask for miscellaneous ones.
    EXPECT_TRUE(visible(ENUMERATED, kShowMisc));
}

TEST(KeshList, SortsKeepContinuationsWithTheirHeads) {
    const std::string text =
        "! top\n"
        "b.zeta: apple\n"
        "a*mid: cherry \\\n"
        "  more\n"
        "c.alpha: banana\n"
        "d.o: \n";
    // Orders 1, 2 and 3 sort upwards by specification, value and name, and 4, 5 and 6 downwards by
    // the same keys. Order 0 gives the same list as 1. By name the lines run alpha, mid, o, zeta;
    // by value the empty one of d.o comes first.
    struct Case {
        int order;
        std::vector<std::string> items;
    } cases[] = {
        {0, {"a*mid: cherry ...", "b.zeta: apple", "c.alpha: banana", "d.o:"}},
        {1, {"a*mid: cherry ...", "b.zeta: apple", "c.alpha: banana", "d.o:"}},
        {2, {"d.o:", "b.zeta: apple", "c.alpha: banana", "a*mid: cherry ..."}},
        {3, {"c.alpha: banana", "a*mid: cherry ...", "d.o:", "b.zeta: apple"}},
        {4, {"d.o:", "c.alpha: banana", "b.zeta: apple", "a*mid: cherry ..."}},
        {5, {"a*mid: cherry ...", "c.alpha: banana", "b.zeta: apple", "d.o:"}},
        {6, {"b.zeta: apple", "d.o:", "a*mid: cherry ...", "c.alpha: banana"}},
    };
    for (const Case& c : cases) {
        // A new model for each order, so that no sort starts from the result of the one before.
        Model m = read_text(text);
        EXPECT_EQ(sort(m, c.order, kShowAll), c.items) << "order " << c.order;
        for (size_t i = 0; i < m.lines.size(); ++i) {
            if (m.lines[i].cont == 0) continue;
            ASSERT_GT(i, 0u);
            // The text has one continuation, so the record just before it must be its head.
            EXPECT_EQ(m.lines[i - 1].line, m.lines[i].head) << "order " << c.order;
            EXPECT_EQ(m.lines[i - 1].list_pos, m.lines[i].list_pos) << "order " << c.order;
        }
        // Deleting the continued line removes exactly its two records.
        remove(m, position_of(m, 3));
        EXPECT_EQ(write_text(m), "! top\nb.zeta: apple\nc.alpha: banana\nd.o:\n") << "order " << c.order;
    }
}

TEST(KeshList, ValueSortPutsLinesWithoutAValueLast) {
    Model m = read_text("*z: a\n*y: b\n");
    add(m, "#include \"x\"", 1);
    // The added line would be hidden because of its #, so the type and position are set by hand to
    // make it take part in the sort.
    m.lines.back().list_pos = 3;
    m.lines.back().type = MISC;
    sort(m, 2, kShowAll);
    // A missing value sorts after the others, unlike an empty one, which comes first in order 2.
    EXPECT_EQ(m.lines.back().text, "#include \"x\"");
}

TEST(KeshEdit, AddDeleteAndReplace) {
    Model m = read_text("*a: 1\n*b: 2   ! keep me\n*c: 3\n");
    // The new record goes to the end of lines and takes position 2, which moves *b to 3 and *c to
    // 4. The next add, at 1, moves them on again, so *a ends at 2 and *c at 5.
    add(m, "*background: red", 2);
    add(m, "", 1);
    EXPECT_EQ(m.lines[3].type, COLOR);
    EXPECT_EQ(m.lines[3].list_pos, 3);  // 2, then moved by the second add
    EXPECT_EQ(m.lines[4].text, "!");
    EXPECT_EQ(m.lines[4].type, DONT_SHOW);
    EXPECT_EQ(m.lines[0].list_pos, 2);
    EXPECT_EQ(m.lines[2].list_pos, 5);

    remove(m, 2);  // *a
    // The record stays in lines, marked and without a position, so the others keep their indexes;
    // the ones below it move up by one.
    EXPECT_EQ(m.lines[0].type, DELETED);
    EXPECT_EQ(m.lines[0].list_pos, 0);
    EXPECT_EQ(m.lines[1].list_pos, 3);

    EXPECT_TRUE(replace_value(m, 2, "two"));
    EXPECT_TRUE(replace_value(m, 3, "three! no comment"));
    EXPECT_TRUE(replace_value(m, 4, "blue"));
    EXPECT_FALSE(replace_value(m, 99, "x"));
    // The output follows line numbers, so the added lines come last whatever their list positions,
    // and the deleted one is left out. The comment after the old value of *b is kept with its
    // blanks.
    EXPECT_EQ(write_text(m), "*b: two   ! keep me\n*c: three! no comment\n*background: blue\n!\n");
}

TEST(KeshEdit, DumpAndClear) {
    Model m = read_text("*a: 1 \\\nx\n");
    std::ostringstream out;
    dump(m, out);
    // The continuation is dumped as a record of its own, with its head's LISTBOX value and a CONT
    // of 1.
    EXPECT_EQ(out.str(),
              "LINE 1 TYPE 0 ENUM 0 LISTBOX 1 CONT 0 TEXT *a: 1 \\\n"
              "LINE 2 TYPE 0 ENUM 0 LISTBOX 1 CONT 1 TEXT x\n");
    clear(m);
    EXPECT_TRUE(m.lines.empty());
}

}  // namespace
}  // namespace kesh
