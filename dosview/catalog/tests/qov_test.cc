/*
 * Tests the catalog reader from file search to freeing. Most tests compile a small source into a
 * catalog in a private directory, open it and compare returned texts and qov_errno with what is
 * expected; others damage the bytes before opening, or overwrite a directory afterwards to prove
 * that a loaded copy is used. The fixture resets the library after each test, so stacks and
 * catalogs left behind do not carry over.
 */
#include <dirent.h>

#include <cstring>
#include <map>

#include "qov_fixture.h"

namespace {

// Skips "." and "..". The descriptor opendir itself uses is part of each count, so comparing two
// counts is unaffected.
int open_fd_count() {
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
    return n;
}

using QovOpen = CatalogDir;

// Which file of the search list opens is told by its top domain name.
TEST_F(QovOpen, SearchListTriesCodeSetThenQov) {
    struct Case {
        const char* lang;
        std::vector<std::string> files;
        const char* expect_top;  // null: the open fails
    };
    const Case cases[] = {
        {"En", {"En.8859", "En.qov"}, "A8859"},
        {"En", {"En.qov"}, "AQOV"},
        {"De.pc850", {"De.pc850", "De.qov", "De.8859"}, "APC850"},
        {"De.pc850", {"De.8859"}, nullptr},
        {"a.b.c", {"a.b.c", "a.b.qov"}, "AC"},
    };
    // Maps a file name to the top name written into it, so finding that name shows which file was
    // opened.
    const std::map<std::string, std::string> tops = {
        {"En.8859", "A8859"}, {"En.qov", "AQOV"}, {"De.pc850", "APC850"}, {"De.qov", "AQOV"},
        {"De.8859", "A8859"}, {"a.b.c", "AC"},   {"a.b.qov", "AQOV"}};
    for (const Case& c : cases) {
        // Files of the previous case could otherwise satisfy this one's search.
        std::filesystem::remove_all(dir + "/msgs");
        std::filesystem::create_directories(dir + "/msgs");
        for (const auto& f : c.files) put("msgs/" + f, "top " + tops.at(f) + "\nK \"x\"\n");
        int h = open_cat(c.lang);
        QovCatalog* cat;
        uint32_t off;
        int size;
        if (!c.expect_top) {
            EXPECT_EQ(h, -1) << c.lang;
            EXPECT_EQ(qov_errno, QOV_ENOFILE);
            continue;
        }
        ASSERT_GE(h, 0) << c.lang;
        EXPECT_EQ(qov_find_key(c.expect_top, &cat, &off, &size), 1) << c.lang;
        qov_close(h);
    }
}

TEST_F(QovOpen, TemplateDropsUnknownEscapesAndTrailingPercent) {
    put("cat-En", "top T\nK \"x\"\n");
    std::string tmpl = dir + "/cat-%L%Q%";  // %Q and the final % vanish
    int h = qov_open("ignored", "En", tmpl.c_str());
    EXPECT_GE(h, 0);
}

TEST_F(QovOpen, BadFilesFailWithoutLeavingDescriptors) {
    std::vector<uint8_t> good = build("top T\nK \"x\"\n");
    // 39 bytes is one short of a full header.
    std::vector<uint8_t> bad_magic = good, no_nul = good, short_head(good.begin(), good.begin() + 39);
    // Index 3 is the NUL that closes the magic.
    bad_magic[3] = 'X';
    // Fills the whole 29-byte name field, so the search for its terminator fails although the
    // header has its full length.
    std::memset(&no_nul[4], 'A', kQovNameField);
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"magic", bad_magic}, {"name without NUL", no_nul}, {"short", short_head}, {"empty", {}}};
    int before = open_fd_count();
    for (const auto& c : cases) {
        put("msgs/En.8859", c.second);
        EXPECT_EQ(open_cat(), -1) << c.first;
        EXPECT_EQ(qov_errno, QOV_EBADFILE) << c.first;
    }
    EXPECT_EQ(open_fd_count(), before);
    // QOV_ENOCAT shows that none of the failed opens left a catalog in the list.
    EXPECT_EQ(qov_get_message("T.K", "dflt"), std::string("dflt"));
    EXPECT_EQ(qov_errno, QOV_ENOCAT);
}

using QovLookup = CatalogDir;

// With the stack empty and nothing kept, these lookups go through the catalog list; keys below
// PELLAR are reached by recursion over the domain.
TEST_F(QovLookup, FindsKeysThroughTopDomainAndSubDomains) {
    put("msgs/En.8859", kValoLike);
    ASSERT_GE(open_cat(), 0);
    struct Case {
        const char* key;
        int result;
    };
    const Case cases[] = {
        {"DRAVIK.TOVRISK.UNIX", 1},            // the top entry by the whole key
        {"DRAVIK.TOVRISK.UNIX.TOPMSG", 0},     // leaf of the top directory
        {"DRAVIK.TOVRISK.UNIX.PELLAR", 1},
        {"DRAVIK.TOVRISK.UNIX.PELLAR.CODESET_NS", 0},
        {"DRAVIK.TOVRISK.UNIX.PELLAR.DEEP.LEAF", 0},
        {"DRAVIK.TOVRISK.UNIX.PELLAR.NOPE", -1},
        {"TOPMSG", -1},                        // no "." : only the top name is found
        {"PELLAR", -1},
        {"OTHER.TOVRISK.UNIX.PELLAR", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        QovCatalog* cat;
        uint32_t off;
        int size;
        EXPECT_EQ(qov_find_key(c.key, &cat, &off, &size), c.result) << c.key;
        if (c.result < 0) {
            EXPECT_EQ(qov_errno, QOV_ENOTFOUND) << c.key;
        }
    }
}

TEST_F(QovLookup, MessagesRelativeToTheTopDomain) {
    put("msgs/En.8859", kValoLike);
    ASSERT_GE(open_cat(), 0);
    // Both names are given in full; a push does not extend the name below it.
    ASSERT_EQ(qov_push_domain("DRAVIK.TOVRISK.UNIX"), 0);
    ASSERT_EQ(qov_push_domain("DRAVIK.TOVRISK.UNIX.PELLAR"), 0);
    EXPECT_STREQ(qov_get_message("CODESET_NS", "d"), "%1: no table %2\n");
    EXPECT_EQ(qov_errno, 0);
    EXPECT_STREQ(qov_get_message("EMPTY", "d"), "");
    EXPECT_STREQ(qov_get_message("DEEP", "d"), "d");  // a domain, not a message
    EXPECT_EQ(qov_errno, QOV_ENOTFOUND);
    EXPECT_STREQ(qov_get_message("TOPMSG", "d"), "d");  // not in PELLAR
    qov_pop_domain();
    // The same key now gets the prefix of the entry underneath.
    EXPECT_STREQ(qov_get_message("TOPMSG", "d"), "at the top");
    qov_pop_domain();
    qov_pop_domain();  // an empty stack is left alone
    // With the stack empty the key is used as given, and finding it takes two levels of recursion.
    EXPECT_STREQ(qov_get_message("DRAVIK.TOVRISK.UNIX.PELLAR.DEEP.LEAF", "d"), "deep leaf");
}

TEST_F(QovLookup, QualifiedKeyLimitIs254Characters) {
    put("msgs/En.8859", kValoLike);
    ASSERT_GE(open_cat(), 0);
    ASSERT_EQ(qov_push_domain("DRAVIK.TOVRISK.UNIX"), 0);  // 19 characters
    // 19 + 235 = 254 passes the limit and fails only as an unknown key; 19 + 236 = 255 is refused
    // before any lookup.
    std::string fits(254 - 19, 'K'), over(255 - 19, 'K');
    EXPECT_STREQ(qov_get_message(fits.c_str(), "d"), "d");
    EXPECT_EQ(qov_errno, QOV_ENOTFOUND);
    EXPECT_STREQ(qov_get_message(over.c_str(), "d"), "d");
    EXPECT_EQ(qov_errno, QOV_ENOMEM);
}

TEST_F(QovLookup, RootEntryHidesKeysWithoutADot) {
    put("msgs/En.8859", "top SOLO\nK \"x\"\n");
    ASSERT_GE(open_cat(), 0);
    QovCatalog* cat;
    uint32_t off;
    int size;
    EXPECT_EQ(qov_find_key("SOLO", &cat, &off, &size), 1);
    ASSERT_EQ(qov_push_domain(""), 0);
    ASSERT_EQ(qov_push_domain(nullptr), 0);  // null counts as empty
    // The key has no dot, so its empty domain matches the root entry and the search stops before
    // the catalogs.
    EXPECT_EQ(qov_find_key("SOLO", &cat, &off, &size), -1);
    EXPECT_EQ(qov_errno, QOV_ENOTFOUND);
    // Under a root entry keys are taken as they stand.
    EXPECT_STREQ(qov_get_message("SOLO.K", "d"), "x");
}

using QovDomains = CatalogDir;

// Run under the sanitizers these catch a borrowed directory freed early.
TEST_F(QovDomains, SecondPushBorrowsAndPopKeepsTheOwnersDirectory) {
    put("msgs/En.8859", kValoLike);
    ASSERT_GE(open_cat(), 0);
    QovCatalog* cat;
    uint32_t dir_off;
    int dir_size;
    // Asks the library where the directory lies in the file, so that it can be overwritten below.
    ASSERT_EQ(qov_find_key("DRAVIK.TOVRISK.UNIX.PELLAR", &cat, &dir_off, &dir_size), 1);
    ASSERT_EQ(qov_push_domain("DRAVIK.TOVRISK.UNIX.PELLAR"), 0);
    // The second push must not read the directory again: on disk it is gone.
    std::fstream(dir + "/msgs/En.8859", std::ios::in | std::ios::out | std::ios::binary)
        .seekp(dir_off)
        .write(std::string(dir_size, '\0').data(), dir_size);
    // Zeroed bytes read as an entry length of 0, so a fresh read would make the lookup below fail.
    ASSERT_EQ(qov_push_domain("DRAVIK.TOVRISK.UNIX.PELLAR"), 0);
    EXPECT_STREQ(qov_get_message("CODESET_NS", "d"), "%1: no table %2\n");
    qov_pop_domain();
    // The pop freed only the borrower; the first entry still owns the directory.
    EXPECT_STREQ(qov_get_message("CODESET_NS", "d"), "%1: no table %2\n");
}

TEST_F(QovDomains, PushFailuresSayWhy) {
    put("msgs/En.8859", kValoLike);
    // No catalog is open yet, which is reported apart from a missing name.
    EXPECT_EQ(qov_push_domain("DRAVIK.TOVRISK.UNIX"), -1);
    EXPECT_EQ(qov_errno, QOV_ENOCAT);
    ASSERT_GE(open_cat(), 0);
    EXPECT_EQ(qov_push_domain("DRAVIK.TOVRISK.UNIX.TOPMSG"), -1);  // a message
    EXPECT_EQ(qov_errno, QOV_ENOTFOUND);
    EXPECT_EQ(qov_push_domain("DRAVIK.TOVRISK.UNIX.NONE"), -1);
    EXPECT_EQ(qov_errno, QOV_ENOTFOUND);
}

TEST_F(QovDomains, KeptDomainSurvivesPopsAndGoesWithItsCatalog) {
    put("msgs/En.8859", kValoLike);
    int h = open_cat();
    ASSERT_GE(h, 0);
    EXPECT_EQ(qov_keep_domain(""), -1);
    EXPECT_EQ(qov_errno, QOV_ENOTFOUND);
    QovCatalog* cat;
    uint32_t dir_off, off;
    int dir_size, size;
    ASSERT_EQ(qov_find_key("DRAVIK.TOVRISK.UNIX.PELLAR", &cat, &dir_off, &dir_size), 1);
    ASSERT_EQ(qov_keep_domain("DRAVIK.TOVRISK.UNIX.PELLAR"), 0);
    qov_pop_domain();  // the stack is empty; the kept entry was moved off it
    // From here on only the kept copy of the directory names anything.
    std::fstream(dir + "/msgs/En.8859", std::ios::in | std::ios::out | std::ios::binary)
        .seekp(dir_off)
        .write(std::string(dir_size, '\0').data(), dir_size);
    EXPECT_EQ(qov_find_key("DRAVIK.TOVRISK.UNIX.PELLAR.CODESET_NS", &cat, &off, &size), 0);
    ASSERT_EQ(qov_push_domain("DRAVIK.TOVRISK.UNIX.PELLAR"), 0);  // the kept entry itself
    ASSERT_EQ(qov_push_domain("DRAVIK.TOVRISK.UNIX.PELLAR"), 0);  // borrows from it
    EXPECT_STREQ(qov_get_message("EMPTY", "d"), "");
    // Has to drop an entry that is on both lists and a borrower of it; a double free would show
    // under the sanitizers.
    EXPECT_EQ(qov_close(h), 0);
    EXPECT_EQ(qov_close(h), -1);
    EXPECT_EQ(qov_errno, QOV_ENOFILE);
    // The stack entries went with the catalog, so the key is unqualified and the default comes
    // back.
    EXPECT_STREQ(qov_get_message("EMPTY", "d"), "d");
}

TEST_F(QovDomains, NewestCatalogWinsAndCloseFallsBackToTheOlder) {
    put("msgs/En.8859", "top T\nK \"old\"\n");
    put("msgs/De.8859", "top T\nK \"new\"\n");
    // Both catalogs stay open and share the top name T, so only the order of opening decides.
    int old_h = open_cat("En");
    int new_h = open_cat("De");
    ASSERT_GE(old_h, 0);
    ASSERT_GE(new_h, 0);
    EXPECT_STREQ(qov_get_message("T.K", "d"), "new");
    qov_close(new_h);
    EXPECT_STREQ(qov_get_message("T.K", "d"), "old");
}

// Damage to one field of the file and the failure it must give.
struct Damage {
    const char* what;
    // Changes the bytes in place; dir is the offset of the top directory, and so of its first
    // entry.
    void (*apply)(std::vector<uint8_t>& b, size_t dir);
    int expect_errno;
};

// Lets gtest print a case by its description instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Damage& d) { return os << d.what; }

// Little-endian, two's complement: -2 is stored as fe ff, 3000 as b8 0b.
void set16(std::vector<uint8_t>& b, size_t at, int v) {
    b[at] = v & 0xff;
    b[at + 1] = (v >> 8) & 0xff;
}

// Offsets from d follow the entry layout: length at 0, text size at 2, text offset from 4 to 7,
// key K at 8 and its NUL at 9. Indexes 34 and 39 are header bytes, the start of the directory size
// and the top byte of its offset.
const Damage kDamages[] = {
    {"entry length 0", [](auto& b, size_t d) { b[d] = 0; }, QOV_ENOTFOUND},
    {"entry length negative", [](auto& b, size_t d) { b[d] = 0x80; }, QOV_ENOTFOUND},
    {"entry length below its header", [](auto& b, size_t d) { b[d] = 5; }, QOV_EBADFILE},
    {"entry past its directory", [](auto& b, size_t d) { b[d] = 100; }, QOV_EBADFILE},
    {"key without NUL", [](auto& b, size_t d) { b[d + 9] = 'x'; }, QOV_EBADFILE},
    {"text past the end", [](auto& b, size_t d) { set16(b, d + 2, 3000); }, QOV_EBADFILE},
    {"text size negative", [](auto& b, size_t d) { set16(b, d + 2, -2); }, QOV_EBADFILE},
    {"text offset past the end", [](auto& b, size_t d) { b[d + 7] = 0x7f; }, QOV_EBADFILE},
    {"top directory past the end", [](auto& b, size_t) { b[39] = 0x40; }, QOV_EBADFILE},
    {"top directory size negative", [](auto& b, size_t) { set16(b, 34, -1); }, QOV_EBADFILE},
};

// Joins the directory fixture with the parameter interface, as TestWithParam would bring in a
// second Test base.
class QovDamage : public CatalogDir, public ::testing::WithParamInterface<Damage> {};

TEST_P(QovDamage, GivesItsFailure) {
    std::vector<uint8_t> b = build("top T\nK \"text\"\n");
    size_t dir = le32(&b[36]);
    // Stops the test if the first entry is not where the damage functions expect it.
    ASSERT_EQ(b[dir + 8], 'K');
    GetParam().apply(b, dir);
    put("msgs/En.8859", b);
    // Opening does not check the directory's offset or size, so each damaged file still opens and
    // the failure must come from the lookup.
    ASSERT_GE(open_cat(), 0);
    EXPECT_STREQ(qov_get_message("T.K", "dflt"), "dflt");
    EXPECT_EQ(qov_errno, GetParam().expect_errno);
}

INSTANTIATE_TEST_SUITE_P(Catalogs, QovDamage, ::testing::ValuesIn(kDamages),
                         [](const auto& info) {
                             // gtest allows no spaces in such names: "entry length 0" becomes
                             // "entry_length_0".
                             std::string n = info.param.what;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST_F(QovDamage, FileCutAtEveryLengthNeverReadsPastIt) {
    std::vector<uint8_t> b = build(kValoLike);
    for (size_t n = 0; n < b.size(); n++) {
        put("msgs/En.8859", std::vector<uint8_t>(b.begin(), b.begin() + n));
        int h = open_cat();
        // Cuts below 40 bytes have no whole header and are refused by the open; longer ones go on
        // to the lookup.
        if (h < 0) continue;
        qov_push_domain("DRAVIK.TOVRISK.UNIX");
        qov_push_domain("DRAVIK.TOVRISK.UNIX.PELLAR");
        // Directories follow their texts, so any cut loses the lookup.
        EXPECT_STREQ(qov_get_message("CODESET_NS", "d"), "d") << "cut at " << n;
        // Lets the next length start with no catalog and no domains.
        qov_reset();
    }
}

}  // namespace

namespace {

using QovOpenEnv = CatalogDir;

// The environment's language and template are tried before the caller's.
TEST_F(QovOpenEnv, TriesEnvironmentPairsFirst) {
    put("env/De.8859", "top ENVDE\nK \"x\"\n");
    put("given/De.8859", "top GIVENDE\nK \"x\"\n");
    put("given/En.8859", "top GIVENEN\nK \"x\"\n");
    std::string env_tmpl = dir + "/env/%L.%C", given = dir + "/given/%L.%C";
    struct Case {
        const char* lang;  // null: unset
        bool set_nlspath;
        const char* top;
    };
    // For the Fr row the tries are (Fr, env), (Fr, given), (En, env) and (En, given); only the
    // last finds a file.
    const Case cases[] = {
        {"De", true, "ENVDE"},      // (env language, env template)
        {"De", false, "GIVENDE"},   // (env language, given template)
        {nullptr, true, "GIVENEN"},  // En is in neither env folder: the given pair
        {"Fr", true, "GIVENEN"},
    };
    for (const Case& c : cases) {
        if (c.lang) setenv("LANG", c.lang, 1);
        else unsetenv("LANG");
        if (c.set_nlspath) setenv("NLSPATH", env_tmpl.c_str(), 1);
        else unsetenv("NLSPATH");
        int h = qov_open_env("x", "En", given.c_str());
        ASSERT_GE(h, 0) << c.top;
        QovCatalog* cat;
        uint32_t off;
        int size;
        EXPECT_EQ(qov_find_key(c.top, &cat, &off, &size), 1) << c.top;
        qov_close(h);
    }
    // The environment belongs to the process and would reach later tests.
    unsetenv("LANG");
    unsetenv("NLSPATH");
    // With both variables unset only the caller's pair is left, and there is no file for It.
    EXPECT_EQ(qov_open_env("x", "It", given.c_str()), -1);
}

TEST_F(QovOpenEnv, DupMessageIsTheCallersCopy) {
    put("msgs/En.8859", "top T\nK \"text\"\n");
    ASSERT_GE(open_cat(), 0);
    char* a = qov_dup_message("T.K", "d");
    // The key is missing, so the copy is made of the default.
    char* b = qov_dup_message("T.NONE", "d");
    qov_get_message("T.K", "other");  // reuses the scratch buffer
    EXPECT_STREQ(a, "text");
    EXPECT_STREQ(b, "d");
    std::free(a);
    std::free(b);
}

}  // namespace

// The largest text the format holds is written and read back whole; one
// byte more is refused by the writer (its table of refused sources).
TEST_F(QovLookup, TextOfExactlyTheLargestSizeReadsBackWhole) {
    // 32767 is the largest value of the signed 16-bit size field.
    std::string text(kQovMaxData, 'x');
    // A different last byte shows that the end of the text was read too.
    text.back() = 'y';
    put("msgs/En.8859", "top T\nBIG \"" + text + "\"\n");
    ASSERT_GE(open_cat(), 0);
    ASSERT_EQ(qov_push_domain("T"), 0);
    const char* got = qov_get_message("BIG", "d");
    ASSERT_NE(got, nullptr);
    // With its terminator this text needs a scratch buffer of 32768 bytes, 64 steps of 512.
    EXPECT_EQ(std::strlen(got), 32767u);
    EXPECT_EQ(got[32766], 'y');
}
