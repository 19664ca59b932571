// The ".res" description, the listing and the generated C and UIL, as text;
// the generated sources also go through the real compilers.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "resfile.h"

namespace tv {
namespace {

// Builds one row. Whether it is editable follows from the group, so a kReadOnly row comes out not
// editable without a further argument.
ResRow row(const char* name, const char* type, TypeGroup group, long value, const char* text = "",
           bool has_value = false) {
    ResRow r;
    r.name = name;
    r.type = type;
    r.defining_class = "XmLabel";
    r.group = group;
    r.editable = group_editable(group);
    r.value = value;
    r.text = text;
    r.has_value = has_value;
    return r;
}

// A stand-alone colour lookup with two names, whose pixels 17 and 3 also appear in the golden
// sources. An unknown name leaves p untouched.
bool pixel_by_name(const std::string& name, long* p) {
    if (name == "navy blue") *p = 17;
    else if (name == "red") *p = 3;
    else return false;
    return true;
}

// A file that cannot be opened gives an empty text, which is why the tests below check that a
// template is not empty.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string golden(const char* name) { return slurp(std::string(TAVOLIN_GOLDEN_DIR) + "/" + name); }

// One group's rows written, read back and merged into blank rows.
std::vector<ResRow> round_trip(const std::string& label, const std::vector<ResRow>& rows, std::string* got_label) {
    std::string text = description_text(label, rows);
    std::vector<DescLine> lines;
    // EXPECT and not ASSERT, because ASSERT can be used only in functions that return void.
    EXPECT_TRUE(parse_description(text, got_label, &lines)) << text;
    // Copying keeps names, types and groups, which the merge needs. Clearing the rest means any
    // value found afterwards came from the text.
    std::vector<ResRow> blank = rows;
    for (ResRow& r : blank) {
        r.value = 0;
        r.text.clear();
        r.has_value = false;
    }
    EXPECT_TRUE(merge_description(lines, blank, pixel_by_name)) << text;
    return blank;
}

TEST(ResFile, DescriptionRoundTripsByGroup) {
    std::vector<ResRow> rows = {
        row("width", "HorizontalDimension", kNumeric, 120),
        row("x", "Position", kNumeric, -5),
        row("traversalOn", "Boolean", kBoolean, 1),
        row("labelString", "XmString", kCompound, 1, "Hello, world", true),
        row("items", "XmStringTable", kCompound, 0, "", false),
        row("accelerator", "String", kString, 0, "Ctrl<Key>a", true),
        row("acceleratorText", "String", kString, 0, "", false),
        row("foreground", "Pixel", kPixel, 17, "navy blue"),
        row("background", "Pixel", kPixel, 42, kNoColourName),
        row("activateCallback", "Callback", kCallback, 1),
        row("armCallback", "Callback", kCallback, 0),
    };
    // Blanks in the label become underscores. A row without a value is written as Null_String, and
    // a pixel without a colour name as its number.
    std::string text = description_text("Push Button Gadget", rows);
    EXPECT_EQ(text,
              "WIDGET NAME: Push_Button_Gadget\n"
              "width\tHorizontalDimension\t120\n"
              "x\tPosition\t-5\n"
              "traversalOn\tBoolean\t1\n"
              "labelString\tXmString\tHello, world\n"
              "items\tXmStringTable\tNull_String\n"
              "accelerator\tString\tCtrl<Key>a\n"
              "acceleratorText\tString\tNull_String\n"
              "foreground\tPixel\tnavy blue\n"
              "background\tPixel\t42\n"
              "activateCallback\tCallback\t1\n"
              "armCallback\tCallback\t0\n");
    std::string label;
    std::vector<ResRow> back = round_trip("Push Button Gadget", rows, &label);
    EXPECT_EQ(label, "Push Button Gadget");
    for (size_t i = 0; i < rows.size(); ++i) {
        // Compound and string rows carry their content in text, so value stays 0 after reading:
        // labelString goes in with 1 and comes back with 0.
        EXPECT_EQ(back[i].value, rows[i].group == kCompound || rows[i].group == kString ? 0 : rows[i].value)
            << rows[i].name;
        EXPECT_EQ(back[i].has_value, rows[i].has_value) << rows[i].name;
        // Pixels are checked apart, since the text of "background" goes in as kNoColourName and
        // comes back empty.
        if (rows[i].group != kPixel) {
            EXPECT_EQ(back[i].text, rows[i].text) << rows[i].name;
        }
    }
    EXPECT_EQ(back[7].text, "navy blue");  // by name
    EXPECT_EQ(back[8].text, "");           // by number
}

TEST(ResFile, ReadingFieldsAndFaults) {
    // The least obvious rows: "-1" is refused for an Int while "-2" is accepted; any Boolean word
    // other than a known false one, even "no", gives 1; "0" means no value for an XmString but is
    // ordinary text for a String.
    struct Case {
        const char* type;
        const char* field;
        bool ok;
        long number;
        bool has_value;
    } cases[] = {
        {"Int", "-1", false, -1, false},      {"Int", "-2", true, -2, false},     {"Int", "x", false, 0, false},
        {"Boolean", "False", true, 0, false}, {"Boolean", "0", true, 0, false},   {"Boolean", "no", true, 1, false},
        {"XmString", "0", true, 0, false},    {"XmString", "a,b", true, 0, true}, {"String", "0", true, 0, true},
        {"Callback", "OFF", true, 0, false},  {"Callback", "7", true, 1, false},  {"Pixel", "red", true, 3, false},
        {"Pixel", "12", true, 12, false},     {"Pixel", "pink", false, 0, false}, {"FontList", "x", false, 0, false},
        {"Widget", "0", false, 0, false},
    };
    for (const Case& c : cases) {
        Converted v = convert_field(c.type, c.field, pixel_by_name);
        EXPECT_EQ(v.ok, c.ok) << c.type << " " << c.field;
        // For a refused field only ok is compared; number and has_value in those rows are not
        // checked.
        if (!c.ok) continue;
        EXPECT_EQ(v.number, c.number) << c.type << " " << c.field;
        EXPECT_EQ(v.has_value, c.has_value) << c.type << " " << c.field;
    }

    std::string label;
    std::vector<DescLine> lines;
    // The last line without a newline is lost; the label stops at a blank.
    ASSERT_TRUE(parse_description("junk\nWIDGET NAME: Push_Button x\na\tInt\t1\nb\tInt\t2", &label, &lines));
    // "Push_Button x" is cut at the blank and its underscore turned back into one. The "junk" line
    // before the heading is passed over.
    EXPECT_EQ(label, "Push Button");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].name, "a");
    // In turn: no heading, two headings without a label, a line without its third field, an empty
    // line, and blanks where tabs belong.
    const char* bad[] = {
        "no name here\n",
        "WIDGET NAME:\n",
        "WIDGET NAME:",
        "WIDGET NAME: Label\nwidth\tInt\n",
        "WIDGET NAME: Label\n\n",
        "WIDGET NAME: Label\nwidth 1\n",
    };
    for (const char* b : bad) EXPECT_FALSE(parse_description(b, &label, &lines)) << b;
    // A name of 51 characters is refused, and so is a type of 49.
    std::string long_name = "WIDGET NAME: Label\n" + std::string(51, 'n') + "\tInt\t1\n";
    std::string long_type = "WIDGET NAME: Label\nn\t" + std::string(49, 't') + "\t1\n";
    EXPECT_FALSE(parse_description(long_name, &label, &lines));
    EXPECT_FALSE(parse_description(long_type, &label, &lines));
    // The first 19 characters are the heading with its newline. A name of 50 characters is still
    // accepted.
    EXPECT_TRUE(parse_description(long_name.substr(0, 19) + std::string(50, 'n') + "\tInt\t1\n", &label, &lines));

    // A read-only resource's line is skipped; the first row of a name wins.
    std::vector<ResRow> rows = {row("depth", "Int", kReadOnly, 24), row("width", "Int", kNumeric, 5),
                                row("width", "Int", kNumeric, 6)};
    ASSERT_TRUE(parse_description("WIDGET NAME: Label\ndepth\tInt\t8\nwidth\tInt\t9\nnone\tInt\t3\n", &label, &lines));
    // The line for "none" matches no row, and the merge still succeeds.
    ASSERT_TRUE(merge_description(lines, rows, pixel_by_name));
    EXPECT_EQ(rows[0].value, 24);
    EXPECT_EQ(rows[1].value, 9);
    EXPECT_EQ(rows[2].value, 6);
    ASSERT_TRUE(parse_description("WIDGET NAME: Label\nwidth\tInt\t-1\n", &label, &lines));
    // A "-1" passes the parser, which only splits fields, and fails in the merge, where fields are
    // converted.
    EXPECT_FALSE(merge_description(lines, rows, pixel_by_name));
}

TEST(ResFile, Listing) {
    std::vector<ResRow> rows = {row("depth", "Int", kReadOnly, 24), row("labelString", "XmString", kCompound, 9, "Hi", true),
                                row("foreground", "Pixel", kPixel, 3, "red")};
    EXPECT_EQ(listing_text("Label", rows), golden("listing.txt"));
}

std::vector<ResRow> hello_rows() {
    std::vector<ResRow> rows = {
        row("labelString", "XmString", kCompound, 1, "Hello", true),
        row("width", "HorizontalDimension", kNumeric, 120),
        row("foreground", "Pixel", kPixel, 3, "red"),
        row("background", "Pixel", kPixel, 17, "navy blue"),
        row("activateCallback", "Callback", kCallback, 1),
        row("height", "VerticalDimension", kNumeric, 40),  // unchanged
        row("traversalOn", "Boolean", kBoolean, 0),
        row("accelerator", "String", kString, 0, "", false),
        row("items", "XmStringTable", kCompound, 1, "a*/b,c", true),
    };
    for (ResRow& r : rows) r.changed = r.name != "height";
    return rows;
}

// A command ended by a signal gives -1, so it cannot be mistaken for exit status 0.
int run(const std::string& cmd) {
    int rc = system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string temp_dir() {
    // mkdtemp writes the final name into this array, so it must be writable. The returned string
    // is a copy, and the caller removes the directory.
    char tmpl[] = "/tmp/tavolin_resfile_XXXXXX";
    return mkdtemp(tmpl);
}

void write_file(const std::string& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // compiler reads it.
    std::ofstream(path) << text;
}

TEST(ResFile, GeneratedC) {
    std::string tmpl = slurp(std::string(TAVOLIN_TEMPLATE_DIR) + "/template.c");
    ASSERT_FALSE(tmpl.empty());
    std::string c = generate_c(tmpl, "Hello", "XmCreatePushButton", hello_rows());
    // Stops the test if the template is not an unchanged prefix; substr on the next line would
    // throw if the result were shorter than the template.
    ASSERT_EQ(c.substr(0, tmpl.size()), tmpl);
    EXPECT_EQ(c.substr(tmpl.size()), golden("hello.c"));

    std::string dir = temp_dir();
    write_file(dir + "/g.c", c);
    // Checks the source without linking, so the Motif headers are needed but not its libraries.
    EXPECT_EQ(run("cc -fsyntax-only " + dir + "/g.c"), 0) << c;

    // A label and a value with quotes, backslashes and control characters
    // stay literals that say the same text.
    std::string nasty = "a\"b\\c\nd\t\x01?\?=e\"); system(\"x";
    std::vector<ResRow> rows = {row("labelString", "XmString", kCompound, 1, nasty.c_str(), true)};
    rows[0].changed = true;
    write_file(dir + "/n.c", generate_c(tmpl, nasty, "XmCreateLabel", rows));
    EXPECT_EQ(run("cc -fsyntax-only " + dir + "/n.c"), 0);
    // A small program that returns 0 on success. sizeof counts the closing null, hence size() + 1,
    // so an escape that decodes to more or fewer characters fails the run.
    write_file(dir + "/e.c", "#include <string.h>\nstatic const char s[] = \"" + c_escape(nasty) +
                                 "\";\nint main(void) { return strcmp(s, \"" + c_escape(nasty) +
                                 "\") != 0 || sizeof s != " + std::to_string(nasty.size() + 1) + "; }\n");
    // The program runs only if it compiled, so one status covers both steps.
    EXPECT_EQ(run("cc -o " + dir + "/e " + dir + "/e.c && " + dir + "/e"), 0);
    EXPECT_EQ(run("rm -rf " + dir), 0);
}

TEST(ResFile, GeneratedUil) {
    std::string dir = temp_dir();
    std::string plain = slurp(std::string(TAVOLIN_TEMPLATE_DIR) + "/template.uil");
    std::string mess = slurp(std::string(TAVOLIN_TEMPLATE_DIR) + "/mess_tmpl.uil");
    std::string text = slurp(std::string(TAVOLIN_TEMPLATE_DIR) + "/text_templ.uil");
    ASSERT_FALSE(plain.empty());
    std::vector<ResRow> rows = hello_rows();
    // Row 0 is labelString. Its new text brings a quote, a backslash and a newline into the UIL
    // output.
    rows[0].text = "He said \"hi\" \\ then\nleft";
    // Null for both message and text asks for the form without a message.
    std::string u = generate_uil(plain, "Push Button", "XmPushButton", rows, nullptr, nullptr);
    EXPECT_EQ(u.substr(plain.size()), golden("hello.uil"));
    write_file(dir + "/a.uil", u);
    // Working inside the directory keeps the compiler's output there, to be removed at the end.
    EXPECT_EQ(run("cd " + dir + " && uil -o a.uid a.uil >/dev/null 2>&1"), 0) << u;

    // The 79 letters and the newline fill one piece of 80 characters, so the five that follow
    // start a second piece.
    std::string msg = std::string(79, 'x') + "\n" + std::string(5, 'y');
    std::string m = generate_uil(mess, "Push Button", "XmPushButton", rows, &msg, &text);
    // Compares up to the first empty line after a semicolon, which is the module heading with the
    // message in it.
    EXPECT_EQ(m.substr(0, m.find(";\n\n") + 3), "module Test\n        version = 'v1.0'\n        names = case_sensitive\n\n value\n"
                                "        message : \"" + std::string(79, 'x') + "\\n\" &\n\"yyyyy\";\n\n");
    // A colour name with a blank cannot be a UIL identifier, so the blank becomes an underscore
    // while the quoted name keeps it.
    EXPECT_NE(m.find("        red: color ('red');\n        navy_blue: color ('navy blue');\n"), std::string::npos);
    write_file(dir + "/b.uil", m);
    EXPECT_EQ(run("cd " + dir + " && uil -o b.uid b.uil >/dev/null 2>&1"), 0) << m;
    EXPECT_EQ(run("rm -rf " + dir), 0);
}

// Pieces are measured in characters of the message, before escaping. 80 fit in one piece and 81
// split as 80 and 1; 160 and a newline make three pieces, the last holding only the newline. An
// empty message still gives a pair of quotes and the semicolon.
TEST(ResFile, MessageQuotingAt80Columns) {
    EXPECT_EQ(uil_quote_message(std::string(80, 'a')), "\"" + std::string(80, 'a') + "\";");
    EXPECT_EQ(uil_quote_message(std::string(81, 'a')), "\"" + std::string(80, 'a') + "\" &\n\"a\";");
    EXPECT_EQ(uil_quote_message(std::string(160, 'a') + "\n"),
              "\"" + std::string(80, 'a') + "\" &\n\"" + std::string(80, 'a') + "\" &\n\"\\n\";");
    EXPECT_EQ(uil_quote_message("a\"b"), "\"a\\\"b\";");
    EXPECT_EQ(uil_quote_message(""), "\"\";");
}

}  // namespace
}  // namespace tv
