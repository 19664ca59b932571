/*
 * Looks each word up with both the binary and the linear search over one table and expects the
 * same answer from the two.
 */
#include "skerry/kw.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Sorted by upper-case names, as the dial table is.
const KwEntry kDial[] = {
    {"", 99, 0},    {"acct", 1, 1},  {"dacct", 3, 1}, {"dprt", 4, 4},  {"d_line", 2, 4},
    {"line", 5, 4}, {"phlog", 6, 1}, {"port", 7, 4},  {nullptr, 0, 0},
};
// The null entry is not counted: kw_find gets no count and needs it as the end, while kw_bfind
// relies on this number and on the sort order.
constexpr int kDialN = 8;

struct FindCase {
    const char *word;
    int values;
    int want;
};

class KwFind : public testing::TestWithParam<FindCase> {};

TEST_P(KwFind, BinaryAndLinearAgree) {
    const FindCase &c = GetParam();
    errno = 0;
    EXPECT_EQ(c.want, kw_bfind(c.word, c.values, kDial, kDialN));
    if (c.want == -1) {
        EXPECT_EQ(EINVAL, errno);
    }
    EXPECT_EQ(c.want, kw_find(c.word, c.values, kDial));
}

// A known word with too few values gives -1 and an unknown word 0: line needs at least 4 values,
// so 3 are refused, while dial is not in the table. The empty word is an ordinary entry, with the
// value 99.
INSTANTIATE_TEST_SUITE_P(Words, KwFind,
                         testing::Values(FindCase{"d_line", 4, 2}, FindCase{"D_LINE", 5, 2},
                                         FindCase{"dprt", 4, 4}, FindCase{"line", 4, 5},
                                         FindCase{"", 0, 99}, FindCase{"Port", 4, 7},
                                         FindCase{"phlog", 0, -1}, FindCase{"line", 3, -1},
                                         FindCase{"dial", 9, 0}, FindCase{"zzz", 1, 0}));

} // namespace
