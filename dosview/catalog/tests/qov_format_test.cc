/*
 * Checks qov_format and qov_conversion_kind. A parameterised table runs texts through the
 * library's own buffer, a second table classifies single conversion pieces, and two further tests
 * look at the edges of a caller's buffer and the growth of the library's. No catalog is opened, as
 * formatting works on plain strings.
 */
#include <string>
#include <vector>

#include "qov.h"
#include "gtest/gtest.h"

namespace {

struct FormatCase {
    const char* text;
    const char* conv;
    std::vector<QovArg> args;
    const char* expect;
};

class QovFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(QovFormat, FillsPlaceholders) {
    const FormatCase& c = GetParam();
    // A null buffer selects the library's output, so the size of 0 is not looked at.
    const char* out = qov_format(nullptr, 0, c.text, c.conv, c.args.data(),
                                 static_cast<int>(c.args.size()));
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, c.expect);
}

// The rows with "Invalid" also fix how arguments are used up: in "%*d%d" the refused first piece
// takes none, so the 4 goes to the second.
const FormatCase kFormatCases[] = {
    {"100%%", nullptr, {}, "100%"},
    {"%7", "%d%d", {qov_int(1), qov_int(2)}, "7"},  // beyond the pieces: the digit alone
    {"%1 %2 %3", "%d%s%q", {qov_int(5), qov_str("x"), qov_int(9)}, "5 x Invalid"},
    {"%1%2%3%4%5%6%7%8%9", "%d%d%d%d%d%d%d%d%d%d",
     {qov_int(1), qov_int(2), qov_int(3), qov_int(4), qov_int(5), qov_int(6), qov_int(7),
      qov_int(8), qov_int(9), qov_int(10)},
     "123456789"},
    {"%2-%1", "%s%s", {qov_str("a"), qov_str("b")}, "b-a"},
    {"end%", "%d", {qov_int(1)}, "end"},       // a final "%" vanishes
    {"%x%0", "%d", {qov_int(1)}, "x0"},        // "%" and another character: that character
    {"[%1]", "%5.2f", {qov_double(3.14159)}, "[ 3.14]"},
    {"[%1]", "%-4s", {qov_str("ab")}, "[ab  ]"},
    {"[%1]", "%c", {qov_int('Q')}, "[Q]"},
    {"[%1|%2]", "%lx%llu", {qov_long(255), qov_llong(1ULL << 40)}, "[ff|1099511627776]"},
    {"[%1]", "%s", {qov_str(nullptr)}, "[<NIL>]"},
    {"[%1]", "%d", {qov_str("not a number")}, "[Invalid]"},  // wrong kind is never read
    {"[%1|%2]", "%d%d", {qov_int(4)}, "[4|Invalid]"},          // missing argument
    {"[%1|%2]", "%*d%d", {qov_int(4)}, "[Invalid|4]"},         // "*" would read a hidden word
    {"[%1]", "x%d", {qov_int(6)}, "[6]"},  // text before the first "%" is not a piece
    {"", "%d", {qov_int(1)}, ""},
};

INSTANTIATE_TEST_SUITE_P(Texts, QovFormat, ::testing::ValuesIn(kFormatCases));

// The length modifier decides as much as the letter: %lf is accepted as a double, while %Lf, %ls
// and %zd are refused.
TEST(QovConversionKind, ByConversionCharacterAndLength) {
    struct Case {
        const char* piece;
        QovArgKind kind;
    };
    const Case cases[] = {
        {"%d", QOV_ARG_INT},      {"%i", QOV_ARG_INT},       {"%X", QOV_ARG_INT},
        {"%o", QOV_ARG_INT},      {"%u", QOV_ARG_INT},       {"%c", QOV_ARG_INT},
        {"%hhd", QOV_ARG_INT},    {"%ld", QOV_ARG_LONG},     {"%llx", QOV_ARG_LLONG},
        {"%e", QOV_ARG_DOUBLE},   {"%-08.3G", QOV_ARG_DOUBLE}, {"%lf", QOV_ARG_DOUBLE},
        {"%s", QOV_ARG_STRING},   {"%20.5s", QOV_ARG_STRING},
        {"%q", QOV_ARG_NONE},     {"%p", QOV_ARG_NONE},      {"%n", QOV_ARG_NONE},
        {"%", QOV_ARG_NONE},      {"%Lf", QOV_ARG_NONE},     {"%zd", QOV_ARG_NONE},
        {"%ls", QOV_ARG_NONE},    {"%lc", QOV_ARG_NONE},     {"%1$d", QOV_ARG_NONE},
        {"%.*s", QOV_ARG_NONE},   {"%dabc", QOV_ARG_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qov_conversion_kind(c.piece, std::string(c.piece).size()), c.kind) << c.piece;
}

TEST(QovFormatBuffer, ResultOfSizeLessOneFitsAndOneMoreFails) {
    QovArg a = qov_str("abcd");
    char buf[6];
    // "<abcd>" is 6 characters: one too many for 6 bytes.
    EXPECT_EQ(qov_format(buf, sizeof buf, "<%1>", "%s", &a, 1), nullptr);
    EXPECT_EQ(qov_errno, QOV_ETOOBIG);
    EXPECT_STREQ(buf, "<abcd");  // what fitted, terminated
    // Six characters and the terminator fill exactly 7 bytes.
    char fit[7];
    EXPECT_STREQ(qov_format(fit, sizeof fit, "<%1>", "%s", &a, 1), "<abcd>");
    // With size 0 there is no room even for the NUL, so the call fails without writing to buf.
    EXPECT_EQ(qov_format(buf, 0, "x", nullptr, nullptr, 0), nullptr);
}

TEST(QovFormatBuffer, LibraryBufferGrowsPastItsSteps) {
    // Used twice this gives 3000 characters, which with the NUL need 3001 bytes and round up to a
    // capacity of 3072, six steps of 512.
    std::string big(1500, 'z');
    QovArg a = qov_str(big.c_str());
    const char* out = qov_format(nullptr, 0, "%1%1", "%s", &a, 1);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(out), big + big);
}

}  // namespace
