// re_comp/re_exec: search anywhere, match at the start, basic syntax, every
// byte a character, errors as numbers.
#include <gtest/gtest.h>
#include <regex.h>

#include "re.h"

namespace classicre {
namespace {

// Each row runs one expression through both functions, since they differ when a match lies further
// in: "ground$" is found in "background" but does not start it. Rows such as "a?" on "b" pin down
// that the character is plain, because an optional "a" would match there.
TEST(ClassicRe, SearchAndMatchAtStart) {
    struct Case {
        const char* re;
        const char* text;
        bool search, start;
    } cases[] = {
        {"ground$", "background", true, false},
        {"ground$", "background ", false, false},
        {"a+b", "a+b", true, true},
        {"a+b", "aab", false, false},
        {"x[ab].*$", "xa.hlp", true, true},
        {"x[ab].*$", "yxa", true, false},
        {"^fg", "xfg", false, false},
        {"a?", "b", false, false},
        {"a|b", "a|b", true, true},
        {"a\\{2\\}", "baa", true, false},
        {"\\(ab\\)\\1", "abab", true, true},
        {".$", "na\xe9", true, false},
        {"^n.me$", "n\xe9me", true, true},
        {"[^a]", "\xff", true, true},
    };
    for (const Case& c : cases) {
        Regex* re = nullptr;
        ASSERT_EQ(re_compile(c.re, &re), 0) << c.re;
        EXPECT_EQ(re_search(re, c.text), c.search) << c.re << " on " << c.text;
        EXPECT_EQ(re_match_start(re, c.text), c.start) << c.re << " on " << c.text;
        re_free(re);
    }
}

// Checks that regcomp's own numbers come through unchanged and that each has a text.
TEST(ClassicRe, CompileErrorsAreRegcompNumbers) {
    struct Case {
        const char* re;
        int error;
    } cases[] = {{"[", REG_BADPAT} /* glibc reports an open bracket so */, {"a\\(b", REG_EPAREN}, {"a\\{1", REG_EBRACE}, {"\\(a\\)\\2", REG_ESUBREG}};
    for (const Case& c : cases) {
        // Starts as a non-null dummy, so the null check below proves that a failed re_compile
        // cleared it.
        Regex* re = reinterpret_cast<Regex*>(1);
        EXPECT_EQ(re_compile(c.re, &re), c.error) << c.re;
        EXPECT_EQ(re, nullptr);
        EXPECT_FALSE(re_error_text(c.error).empty());
    }
}

}  // namespace
}  // namespace classicre
