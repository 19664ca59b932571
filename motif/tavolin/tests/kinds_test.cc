// The kinds table and the creation switch behind it.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "kinds.h"

namespace {

using namespace tv;

TEST(Kinds, TwentyEightRowsEachReachingTheSwitch) {
    std::set<std::string> labels;
    int rows = 0;
    // The "END" row closes the table and is not counted as a kind.
    for (; strcmp(kWidgetKinds[rows].label, "END") != 0; rows++) {
        const WidgetKind& k = kWidgetKinds[rows];
        // insert reports false for a label already seen. Labels must be unique, or find_kind could
        // not return this row for each of them.
        EXPECT_TRUE(labels.insert(k.label).second) << k.label;
        ASSERT_GE(k.kind, 0) << k.label;
        ASSERT_LT(k.kind, kCreateCases) << k.label;
        EXPECT_EQ(find_kind(k.label), rows) << k.label;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(std::string(k.create_name).rfind("XmCreate", 0), 0u) << k.label;
        EXPECT_TRUE(strcmp(k.uil_class, "NULL") == 0 ||
                    std::string(k.uil_class).rfind("Xm", 0) == 0) << k.label;
    }
    EXPECT_EQ(rows, kWidgetKindCount);
    EXPECT_EQ(find_kind("END"), -1);
    // Lookup is exact: a change of case or a trailing blank finds nothing.
    EXPECT_EQ(find_kind("push button"), -1);
    EXPECT_EQ(find_kind("Push Button "), -1);
    EXPECT_EQ(find_kind(nullptr), -1);
}

TEST(Kinds, InstanceNamesFollowTheSwitchNotTheLabel) {
    struct {
        const char* label;
        const char* instance;
    } cases[] = {
        {"Scrolled Window", "Scrolled Text"},
        {"Label Gadget", "Label"},
        {"Push Button Gadget", "Push Button"},
        {"Separator Gadget", "Separator"},
        {"Toggle Button Gadget", "Toggle Button Gadget"},
        {"File Selection Box", "File Selection Box"},
    };
    for (const auto& c : cases) {
        int row = find_kind(c.label);
        // A missing label gives -1, which must not be used as an index on the next line.
        ASSERT_GE(row, 0) << c.label;
        EXPECT_STREQ(kCreateSwitch[kWidgetKinds[row].kind].instance, c.instance) << c.label;
    }
    EXPECT_STREQ(kCreateSwitch[27].instance, "Popup Menu");  // the pulldown, named so
    // These are the values just below and just past the valid kinds. Both give null even with a
    // null parent.
    EXPECT_EQ(create_kind(-1, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(create_kind(kCreateCases, nullptr, nullptr, 0), nullptr);
}

}  // namespace
