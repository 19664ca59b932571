/*
 * Checks the text functions of members.h on literal strings, with no files or processes. The first
 * three tests run tables whose label is printed with a failure, so that a broken row can be told
 * from its neighbours; the others compare single results. Removal and appending are tested
 * together because both depend on how a last line without a line feed is treated.
 */
#include "members.h"

#include <gtest/gtest.h>

namespace {

TEST(Members, Membership) {
    struct Case {
        const char *label, *text, *address;
        bool want;
    } cases[] = {
        {"exact", "a@x\nbob@here\n", "bob@here", true},
        {"case ignored", "Bob@Here\n", "bob@HERE", true},
        {"last line without line feed", "a@x\nbob@here", "bob@here", true},
        {"part of a line", "bob@here.example\n", "bob@here", false},
        {"blank makes it differ", "bob@here \n", "bob@here", false},
        {"empty file", "", "bob@here", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.want, member_has(c.text, c.address)) << c.label;
}

// want is the complete new text and removed the number of lines dropped. The fourth row shows a
// kept line changing: "a@x" comes back as "a@x\n". In the last row the empty line survives as a
// line of its own.
TEST(Members, RemovalKeepsOrderAndEveryOtherLine) {
    struct Case {
        const char *label, *text, *address, *want;
        size_t removed;
    } cases[] = {
        {"middle", "a@x\nbob@here\nc@z\n", "bob@here", "a@x\nc@z\n", 1},
        {"every copy, any case", "BOB@here\na@x\nbob@HERE\n", "bob@here", "a@x\n", 2},
        {"last line without line feed", "a@x\nbob@here", "bob@here", "a@x\n", 1},
        {"kept last line gets its line feed", "bob@here\na@x", "bob@here", "a@x\n", 1},
        {"absent", "a@x\n", "bob@here", "a@x\n", 0},
        {"empty lines kept", "a@x\n\nb@y\n", "b@y", "a@x\n\n", 1},
    };
    for (const Case &c : cases) {
        std::vector<std::string> removed;
        EXPECT_EQ(c.want, member_without(c.text, c.address, &removed)) << c.label;
        EXPECT_EQ(c.removed, removed.size()) << c.label;
    }
    // The results are only the bytes to append, so "a@b" does not appear in them.
    EXPECT_EQ("x@y\n", member_append("", "x@y"));
    EXPECT_EQ("\nx@y\n", member_append("a@b", "x@y")) << "the old last line is ended first";
    EXPECT_EQ("x@y\n", member_append("a@b\n", "x@y"));
}

// include is the return value, which stays true for ":include:staff" although the path is empty; a
// caller must look at both. Text between the marker and the first slash is dropped, so " dir/x"
// gives "/x".
TEST(Members, IncludePath) {
    struct Case {
        const char *label, *value;
        bool include;
        const char *path, *host;
    } cases[] = {
        {"plain", ":include:/lists/staff", true, "/lists/staff", ""},
        {"case ignored", "x, :INCLUDE:/lists/staff,bob", true, "/lists/staff", ""},
        {"host", ":include:/lists/staff@far.example,b", true, "/lists/staff", "far.example"},
        {"text before the slash", ":include: dir/x", true, "/x", ""},
        {"no slash", ":include:staff", true, "", ""},
        {"central", "bob, carol@x", false, "", ""},
    };
    for (const Case &c : cases) {
        std::string path, host;
        EXPECT_EQ(c.include, include_path(c.value, &path, &host)) << c.label;
        EXPECT_EQ(c.path, path) << c.label;
        EXPECT_EQ(c.host, host) << c.label;
    }
}

// Every matching element counts, so "bob,bob" gives 2. For collapse, tabs and a carriage return
// are white space like blanks, and a line of nothing else becomes empty.
TEST(Members, ManagersAndAnswers) {
    EXPECT_EQ(1, manager_count("carol,Bob,dave", "bob"));
    EXPECT_EQ(0, manager_count("carol, bob", "bob")) << "blanks are not removed";
    EXPECT_EQ(2, manager_count("bob,bob", "bob"));
    EXPECT_EQ(0, manager_count("", "bob"));
    EXPECT_EQ("q", collapse("  q \t"));
    EXPECT_EQ("a b c", collapse("a  b\t\tc\r"));
    EXPECT_EQ("", collapse(" \t "));
}

// The creation body ends right after the maintainers, with no line feed. A change body without
// names still has the "Names:" heading and its blank line.
TEST(Members, RequestBodies) {
    EXPECT_EQ("Name of list\nstaff\n\nFunction:\nall of us\n\nDistributed from:\nhere\n\n"
              "Maintainers\nbob, carol",
              creation_body("staff", "all of us", "here", "bob, carol"));
    EXPECT_EQ("Automatic request for addition to list: staff\n\nConfirmation NOT requested"
              "\n\nNames:\n\nadd bob\nremove eve\n",
              change_body("staff", false, {"add bob", "remove eve"}));
    EXPECT_EQ("Automatic request for addition to list: s\n\nConfirmation requested\n\nNames:\n\n",
              change_body("s", true, {}));
}

} // namespace
