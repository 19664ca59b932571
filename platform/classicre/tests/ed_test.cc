// Ed-style compile and advance: anchored at the first character, basic
// syntax, every byte a character.
#include <gtest/gtest.h>

#include "ed.h"

namespace classicre {
namespace {

TEST(EdRegex, AdvanceMatchesFromTheFirstCharacterOnly) {
    struct Case {
        const char* re;
        const char* text;
        bool match;
    } cases[] = {
        {".*\\.hlp$", "a.hlp", true},
        {".*\\.hlp$", "a.hlp.old", false},
        {".*\\.hlp$", "axhlp", false},
        {"x[ab].*$", "xa.hlp", true},
        {"x[ab].*$", "yxa", false},  // a match later in the text is no match
        {"a*$", "ba", false},
        {"ground$", "background", false},
        {"a+b", "a+b", true},  // + is a plain character
        {"a\\{2\\}$", "aa", true},
        {"\\(ab\\)\\1$", "abab", true},
        {".$", "\xe9", true},  // a lone high byte is one character
        {"[^a]$", "\xff", true},
        {"ab", "abc", true},
        {"[]a]$", "]", true},
        {"[[:alpha:]]$", "q", true},
    };
    for (const Case& c : cases) {
        EdRegex* re = nullptr;
        ASSERT_EQ(ed_compile(c.re, &re), 0) << c.re;
        EXPECT_EQ(ed_advance(c.text, re), c.match) << c.re << " on " << c.text;
        ed_free(re);
    }
}

TEST(EdRegex, CompileErrorsHaveEdNumbers) {
    struct Case {
        const char* re;
        int error;
    } cases[] = {
        {"[", kEdBracket},   {"x[ab", kEdBracket}, {"[]", kEdBracket}, {"[[:alpha:", kEdBracket},
        {"a\\(b", kEdParen}, {"a\\{1", kEdBrace},
        {"a\\{x\\}", kEdBadBrace}, {"\\(a\\)\\2", kEdSubReg}, {"[z-a]", kEdRange},
    };
    for (const Case& c : cases) {
        EdRegex* re = reinterpret_cast<EdRegex*>(1);
        EXPECT_EQ(ed_compile(c.re, &re), c.error) << c.re;
        EXPECT_EQ(re, nullptr) << c.re;
    }
}

}  // namespace
}  // namespace classicre
