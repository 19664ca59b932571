/*
 * Drives show_message and init_code_page against real files at their fixed paths and compares the
 * exact text that reaches the caller's stream, stderr, the trace and the copy file. The Message
 * tests cover finding, filling and falling back, the CopyFile cases what already lies at the copy
 * path, and the CodePages tests the loading of the two tables. MsgTest resets the state around
 * each test, so a test installs just the catalog and tables it needs, and sets its environment
 * before the first call that reads the settings.
 */
#include <unistd.h>

#include <cstring>

#include "msg_fixture.h"
#include "qov.h"
#include "qov_writer.h"
#include "zeb.h"

namespace {

using Message = MsgTest;

// An existing directory without tables, so that each lookup in it misses.
const char* const kNoTables = "/tmp/no-tables";

TEST_F(Message, FoundTextIsFilledAndCopied) {
    install_catalog();
    Captured out;
    show_message("CODESET_USE", 0, out.fp, "%s", "8859");
    const std::string expect = "valo: using the character-set table '8859' instead.\n";
    EXPECT_EQ(out.text(), expect);
    EXPECT_EQ(slurp(kCopyFile), expect);
    struct stat st;
    ASSERT_EQ(stat(kCopyFile, &st), 0);
    // The copy can hold whatever the messages quote, so only its owner may read or write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The domain came off again: the next message is found the same way.
    show_message("NO_GRAPHICS", 0, out.fp, nullptr);
    EXPECT_EQ(out.text(), expect +
                              "valo: the DOS session is in a graphics mode that this window "
                              "cannot show.\n");
    EXPECT_EQ(slurp(kCopyFile), out.text());
}

// Each message takes off only the domain it pushed itself, so the catalog's
// own domain is on top again afterwards, whether that push worked or not.
TEST_F(Message, LeavesTheCatalogDomainOnTop) {
    struct Case {
        const char* what;
        const char* source;
        const char* shown;
    };
    const Case cases[] = {
        {"with the program's domain",
         "top DRAVIK.TOVRISK.UNIX\nTOPMSG \"top\"\ndomain PELLAR\nM \"%1: found\\n\"\n",
         "valo: found\n"},
        {"without it", "top DRAVIK.TOVRISK.UNIX\nTOPMSG \"top\"\n", "valo: ERROR\n"},
    };
    for (const Case& c : cases) {
        // Both cases run in one test, so the catalog opened for the first must be dropped before
        // the second is written.
        msg_reset();
        QovNode top;
        std::vector<uint8_t> bytes;
        std::string err;
        ASSERT_TRUE(qov_parse_source(c.source, &top, &err) && qov_write_catalog(top, &bytes, &err))
            << err;
        write_file("/usr/lib/rondel/rondelmsg/En.8859", std::string(bytes.begin(), bytes.end()));
        Captured out;
        show_message("M", 0, out.fp, nullptr);
        // A domain left on or taken off by the first message would show in the second one, so both
        // have to come out alike.
        show_message("M", 0, out.fp, nullptr);
        EXPECT_EQ(out.text(), std::string(c.shown) + c.shown) << c.what;
        // TOPMSG lives in the outer domain and M in the inner one. Losing TOPMSG would mean that a
        // failed push was popped all the same; finding M would mean that the pushed domain was
        // still there.
        EXPECT_STREQ(qov_get_message("TOPMSG", "none"), "top") << c.what;
        EXPECT_STREQ(qov_get_message("M", "none"), "none") << c.what;
    }
}

TEST_F(Message, MissingKeyShowsTheKeyAndArguments) {
    install_catalog();
    Captured a, b, c, d;
    // The format only gives the types: the built-in text puts one space between arguments, though
    // the format has none.
    show_message("NOT_THERE", 0, a.fp, "%s%d%c", "pc9", -2, 'z');
    EXPECT_EQ(a.text(), "valo: ERROR NOT_THERE: pc9 -2 z\n");
    show_message("NOT_THERE", 0, b.fp, nullptr);
    EXPECT_EQ(b.text(), "valo: ERROR\n");
    const char* none = std::getenv("MSG_TEST_UNSET");  // null, unseen by -Wformat
    // A null string prints as <NIL>, and strings with a tab or a 0xe9 byte print as <>. The hex
    // escape ends at the t, which is not a hex digit.
    show_message("NOT_THERE", 0, c.fp, "%s%s%s", none, "a\tb", "\xe9t\xe9");
    EXPECT_EQ(c.text(), "valo: ERROR NOT_THERE: <NIL> <> <>\n");
    // 2.25 is exact in binary, so the tie rounds to the even digit, 2.2. Padding to width 5 adds
    // two spaces after the separating one.
    show_message("NOT_THERE", 0, d.fp, "%5.1f%x", 2.25, 255);
    EXPECT_EQ(d.text(), "valo: ERROR NOT_THERE:   2.2 ff\n");
}

TEST_F(Message, BadConversionReportsItselfAndStillCounts) {
    install_catalog();
    Captured out;
    // SetUp has made sure that the variable is set, so the format used is the one with %q.
    const char* format = std::getenv("MSG_TEST_INSIDE") ? "%s%q%d" : "";  // kept out of -Wformat
    testing::internal::CaptureStderr();
    show_message("NOT_THERE", 0, out.fp, format, "a", 5);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Bad conversion 'q' in the arguments of a message.\n");
    // %q takes no argument: the 5 is still there for %d, and "Invalid" stands in the place of the
    // bad conversion.
    EXPECT_EQ(out.text(), "valo: ERROR NOT_THERE: a Invalid 5\n");
    EXPECT_EQ(slurp(kCopyFile), err + out.text());
}

TEST_F(Message, TraceGetsACopyWhenOn) {
    install_catalog();
    Captured trace, out;
    debug_mask = 0x1000;
    log_fp = trace.fp;
    show_message("CODESET_USE", 0, out.fp, "%s", "x");
    // Both globals are put back before trace goes out of scope, since its destructor closes the
    // stream that log_fp points to.
    debug_mask = 0;
    log_fp = nullptr;
    EXPECT_NE(trace.text().find("valo: using the character-set table 'x' instead.\n"),
              std::string::npos);
    // LANG is unset here, so the language file is asked for, and the trace shows that even though
    // the file does not exist.
    EXPECT_NE(trace.text().find("get_setting: file /etc/default/lang item LANG\n"),
              std::string::npos);
}

TEST_F(Message, WithoutAnyCatalogTheBuiltInTextAndCopyLines) {
    Captured out;
    show_message("CODEPAGE_NS", 0, out.fp, "%s%s%s%d", "P", "/usr/lib/rondel/zeb", "P", -1);
    EXPECT_EQ(out.text(), "valo: ERROR CODEPAGE_NS: P /usr/lib/rondel/zeb P -1\n");
    // The two failed attempts, for the language and for the default, are noted in the copy file
    // only; the caller's stream gets just the message.
    EXPECT_EQ(slurp(kCopyFile),
              "dos: ERROR: 1: Cannot get message files for LANG 'En'\n"
              "dos: ERROR: 2: Cannot get message files for default LANG 'En'\n" +
                  out.text());
    // Reported once a run.
    show_message("X", 0, out.fp, nullptr);
    // The first note has "ERROR: 1:" at offset 5, so a search from 10 passes over it and finds
    // only a repeat.
    EXPECT_EQ(slurp(kCopyFile).find("ERROR: 1:", 10), std::string::npos);
}

TEST_F(Message, UnknownLanguageFallsBackToEnglish) {
    install_catalog();
    setenv("LANG", "De.pc850", 1);
    Captured out;
    show_message("CODESET_USE", 0, out.fp, "%s", "8859");
    EXPECT_EQ(out.text(), "valo: using the character-set table '8859' instead.\n");
    EXPECT_EQ(slurp(kCopyFile),
              "dos: ERROR: 1: Cannot get message files for LANG 'De.pc850'\n"
              "Using default LANG 'En' messages.\n" +
                  out.text());
    // The fallback picks another catalog but leaves the language setting as the user gave it.
    EXPECT_STREQ(msg_lang, "De.pc850");
}

TEST_F(Message, FatalStatusesEndTheProcess) {
    install_catalog();
    // Status 1 ends with exit code 10, while 3 is passed on as it is. The message goes to stderr
    // because that is the stream EXPECT_EXIT matches, in a child process, so the test itself goes
    // on.
    EXPECT_EXIT(show_message("CODESET_USE", 1, stderr, "%s", "a"), testing::ExitedWithCode(10),
                "using the character-set table 'a'");
    EXPECT_EXIT(show_message("CODESET_USE", 3, stderr, "%s", "b"), testing::ExitedWithCode(3),
                "table 'b'");
}

// The copy file: what is at its path decides whether and how it is written.
struct CopyCase {
    const char* what;
    void (*prepare)();
    bool copied;         // the message lands in the copy file
    const char* before;  // text that must still be there, or null
};

std::ostream& operator<<(std::ostream& os, const CopyCase& c) { return os << c.what; }

// Leaves a file owned by another user at the copy path; giving it away takes the privilege to
// chown. The mode is set explicitly, so the umask has no part in it, and it decides the case: 0666
// gets the file replaced, 0644 gets it left alone.
void other_users_file(mode_t mode) {
    std::ofstream(kCopyFile) << "planted\n";
    ASSERT_EQ(chown(kCopyFile, 12345, 12345), 0);
    ASSERT_EQ(chmod(kCopyFile, mode), 0);
}

const CopyCase kCopyCases[] = {
    {"nothing there", [] {}, true, nullptr},
    {"our file from an earlier run is started afresh",
     [] { std::ofstream(kCopyFile) << "old run\n"; }, true, nullptr},
    {"a file others may write is replaced", [] { other_users_file(0666); }, true, nullptr},
    {"someone else's file is left alone", [] { other_users_file(0644); }, false, "planted\n"},
    {"a symbolic link is not followed",
     [] {
         // The target has text of its own, so that a write through the link would show.
         std::ofstream("/tmp/target") << "target\n";
         ASSERT_EQ(symlink("/tmp/target", kCopyFile), 0);
     },
     false, nullptr},
    {"a directory gets nothing", [] { std::filesystem::create_directory(kCopyFile); }, false,
     nullptr},
    {"a pipe neither blocks nor gets the copy", [] { ASSERT_EQ(mkfifo(kCopyFile, 0666), 0); },
     false, nullptr},
};

class CopyFile : public MsgTest, public ::testing::WithParamInterface<CopyCase> {};

// The first message meets what prepare left at the path, and the second has to follow the same
// decision: both are copied or neither is.
TEST_P(CopyFile, FirstMessageOfTheRun) {
    install_catalog();
    GetParam().prepare();
    Captured out;
    show_message("CODESET_USE", 0, out.fp, "%s", "one");
    show_message("CODESET_USE", 0, out.fp, "%s", "two");
    struct stat st;
    // lstat looks at the path itself, so a link is not followed, and only a regular file is read,
    // because reading the pipe would block.
    std::string copy = lstat(kCopyFile, &st) == 0 && S_ISREG(st.st_mode) ? slurp(kCopyFile) : "";
    std::string both = out.text();
    if (GetParam().copied) {
        EXPECT_EQ(copy, both);
        ASSERT_EQ(lstat(kCopyFile, &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, geteuid());
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    } else if (GetParam().before) {
        EXPECT_EQ(copy, GetParam().before);
    }
    // The fixture's clean does not remove this file, so the test does.
    if (std::filesystem::exists("/tmp/target")) {
        EXPECT_EQ(slurp("/tmp/target"), "target\n");
        std::filesystem::remove("/tmp/target");
    }
}

// The cases are named by index, since a test name may not contain the spaces in their
// descriptions.
INSTANTIATE_TEST_SUITE_P(Paths, CopyFile, ::testing::ValuesIn(kCopyCases),
                         [](const auto& info) { return std::to_string(info.index); });

using CodePages = MsgTest;

TEST_F(CodePages, DefaultsLoadBothTablesAndSelectThem) {
    install_catalog();
    install_tables();
    testing::internal::CaptureStderr();
    init_code_page();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(CodePage, 850);
    ASSERT_NE(codeset_table, nullptr);
    ASSERT_NE(codepage_table, nullptr);
    EXPECT_EQ(codeset_table->id, 8859);
    EXPECT_EQ(codepage_table->id, 850);
    // The code set is the side converted to, the code page the side converted from.
    EXPECT_EQ(zeb_target(), codeset_table);
    EXPECT_EQ(zeb_source(), codepage_table);
}

TEST_F(CodePages, CodePageFromTheEnvironment) {
    install_tables();
    setenv("CODEPAGE", "pc437", 1);
    init_code_page();
    EXPECT_EQ(CodePage, 437);
    EXPECT_EQ(codepage_table->id, 437);
}

// The part of LANG after the dot names the table, in place of the default 8859.
TEST_F(CodePages, LanguageCodeSetChoosesTheTable) {
    install_tables();
    setenv("LANG", "De.pc850", 1);
    init_code_page();
    EXPECT_STREQ(codeset_name, "pc850");
    EXPECT_EQ(codeset_table->id, 850);
}

TEST_F(CodePages, MissingCodeSetFallsBackTo8859WithAWarning) {
    install_catalog();
    install_tables();
    setenv("LANG", "En.koi8", 1);
    testing::internal::CaptureStderr();
    init_code_page();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "valo: cannot load the character-set table 'koi8' for your language from "
              "'/usr/lib/rondel/zeb' (looked for koi8.zeb, error -1).\n"
              "valo: using the character-set table '8859' instead.\n");
    // The name is changed along with the table, so later users of codeset_name see what was really
    // loaded.
    EXPECT_STREQ(codeset_name, "8859");
    EXPECT_EQ(codeset_table->id, 8859);
}

TEST_F(CodePages, MissingTablesEndWithStatus10) {
    install_catalog();
    std::filesystem::create_directory(kNoTables);
    setenv("ZEBPATH", kNoTables, 1);
    // Each call runs in a child process, so what it loads does not reach the next one, and only
    // the environment changes between them. The ^ and $ make the pattern cover all of stderr.
    EXPECT_EXIT(init_code_page(), testing::ExitedWithCode(10),
                "^valo: cannot load the character-set table '8859' for your language from "
                "'/tmp/no-tables' \\(looked for 8859.zeb, error -1\\).\n$");
    // The language's own set and then 8859 both missing: two misses, no
    // word of using 8859 in its place.
    setenv("LANG", "En.koi8", 1);
    EXPECT_EXIT(init_code_page(), testing::ExitedWithCode(10),
                "^valo: cannot load the character-set table 'koi8' for your language from "
                "'/tmp/no-tables' \\(looked for koi8.zeb, error -1\\).\n"
                "valo: cannot load the character-set table '8859' for your language from "
                "'/tmp/no-tables' \\(looked for 8859.zeb, error -1\\).\n$");
    unsetenv("LANG");
    // With 8859 in place the code set loads, so the failure moves on to the code page.
    install_tables({"8859"});
    unsetenv("ZEBPATH");
    setenv("CODEPAGE", "cp437", 1);  // the table is looked for by the name as given
    EXPECT_EXIT(init_code_page(), testing::ExitedWithCode(10),
                "^valo: cannot load the table of the DOS code page 'cp437' from "
                "'/usr/lib/rondel/zeb' \\(looked for cp437.zeb, error -1\\).\n$");
}

TEST_F(CodePages, WithoutCatalogTheFatalMessageStillShowsItsArguments) {
    install_tables({"8859"});
    EXPECT_EXIT(init_code_page(), testing::ExitedWithCode(10),
                "^valo: ERROR CODEPAGE_NS: pc850 /usr/lib/rondel/zeb pc850 -1\n$");
}

// A file that is there but cannot be used gives error -2, where a missing one gives -1; both end
// the program.
TEST_F(CodePages, DamagedTableIsAFailedLoad) {
    install_catalog();
    install_tables({"8859"});
    write_file("/usr/lib/rondel/zeb/pc850.zeb", "ZEB");
    EXPECT_EXIT(init_code_page(), testing::ExitedWithCode(10), "'pc850'.*error -2\\)");
}

}  // namespace
