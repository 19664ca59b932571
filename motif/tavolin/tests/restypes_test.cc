// Type groups, numeric ranges, widening of values read from a widget and
// the compound-text forms.
#include "restypes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace tv;

// Names are matched by exact spelling and case: "Boolean" is editable while "boolean" falls to
// kReadOnly, as do "END" and the empty name. "XmFontList" has a group of its own and still can't
// be edited, so group and editability are checked apart.
TEST(TypeGroup, EachTypeFindsItsEditor) {
    struct {
        const char* type;
        TypeGroup group;
        bool editable;
    } cases[] = {
        {"Position", kNumeric, true},          {"HorizontalPosition", kNumeric, true},
        {"VerticalPosition", kNumeric, true},  {"Dimension", kNumeric, true},
        {"HorizontalDimension", kNumeric, true}, {"VerticalDimension", kNumeric, true},
        {"Int", kNumeric, true},               {"Short", kNumeric, true},
        {"Boolean", kBoolean, true},           {"XmString", kCompound, true},
        {"XmStringTable", kCompound, true},    {"String", kString, true},
        {"Callback", kCallback, true},         {"XtCallbackList", kCallback, true},
        {"Pixel", kPixel, true},               {"XmFontList", kFontList, false},
        {"FontList", kReadOnly, false},        {"UnitType", kReadOnly, false},
        {"boolean", kReadOnly, false},         {"END", kReadOnly, false},
        {"", kReadOnly, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(type_group(c.type), c.group) << c.type;
        EXPECT_EQ(group_editable(type_group(c.type)), c.editable) << c.type;
    }
}

// The value has to end up inside minimum..maximum, and the two ends give way differently. Int 150
// stretches -20..100 to -20..150 and keeps the value, while Int -21 leaves the range alone and
// becomes -20.
TEST(NumericRange, ValuesOutsideTheRangeMoveTheRangeOrTheValue) {
    struct {
        const char* type;
        long in, value, minimum, maximum;
    } cases[] = {
        {"Int", 150, 150, -20, 150},     // the maximum follows a larger value
        {"Int", 100, 100, -20, 100},
        {"Int", -21, -20, -20, 100},
        {"Position", -5, 0, 0, 250},     // raised to the minimum
        {"Position", 250, 250, 0, 250},
        {"Dimension", 251, 251, 0, 251},
        {"Short", -20, -20, -20, 50},
        {"Short", 51, 51, -20, 51},
    };
    for (const auto& c : cases) {
        NumericRange r = numeric_range(c.type, c.in);
        EXPECT_EQ(r.value, c.value) << c.type << " " << c.in;
        EXPECT_EQ(r.minimum, c.minimum) << c.type << " " << c.in;
        EXPECT_EQ(r.maximum, c.maximum) << c.type << " " << c.in;
    }
    // 2 checks that a nonzero value other than 1 is folded to 1.
    EXPECT_EQ(boolean_value(2), 1);
    EXPECT_EQ(boolean_value(0), 0);
}

// The size says how many bytes count and type_is_signed() how to extend them. Four 0xff bytes give
// -1 as Int but 4294967295 as Cardinal, which needs a 64-bit long.
TEST(Widen, ValuesKeepTheirSignBySize) {
    struct {
        const char* type;
        size_t size;
        long stored;  // what the toolkit wrote, in the slot's low bytes
        long want;
    } cases[] = {
        {"Position", 2, -5, -5},            // not 65531
        {"Dimension", 2, 65535, 65535},
        {"Short", 2, -20, -20},
        {"Int", 4, -1, -1},
        {"Int", 4, 150, 150},
        {"Boolean", 1, 2, 2},
        {"UnitType", 1, 255, 255},
        {"Pixel", 8, 0x1234567890L, 0x1234567890L},
        {"Cardinal", 4, 0xffffffffL, 0xffffffffL},
    };
    for (const auto& c : cases) {
        // Zeroed bytes above the stored ones make widen() do the extension itself: Position -5
        // leaves fb ff followed by six zeros.
        unsigned char slot[8] = {};
        memcpy(slot, &c.stored, c.size);  // little-endian: the low bytes first
        EXPECT_EQ(widen(slot, c.size, type_is_signed(c.type)), c.want) << c.type;
    }
}

// Empty pieces are dropped, so the item count can't tell whether a comma was typed: "a" and "a,"
// both hold one item. The flag carries that difference.
TEST(CompoundText, SplitsAtCommasAndJoinsForUil) {
    struct {
        const char* text;
        std::vector<std::string> items;
        bool comma;
    } cases[] = {
        {"one,,two,three", {"one", "two", "three"}, true},
        {"one two", {"one two"}, false},
        {"", {}, false},
        {",", {}, true},
        {"a,", {"a"}, true},
        {",b", {"b"}, true},
    };
    for (const auto& c : cases) {
        // Starting from the opposite of the expected answer makes the check fail if the flag is
        // left unwritten.
        bool comma = !c.comma;
        EXPECT_EQ(split_compound_text(c.text, &comma), c.items) << c.text;
        EXPECT_EQ(comma, c.comma) << c.text;
    }
    // Quotes go round each item and commas between them; no items give an empty text, not a pair
    // of quotes.
    EXPECT_EQ(join_for_uil({"one", "two", "three"}), "\"one\",\"two\",\"three\"");
    EXPECT_EQ(join_for_uil({"one"}), "\"one\"");
    EXPECT_EQ(join_for_uil({}), "");
}

// Of 150 items i0 to i99 stay and the rest are dropped. The second half feeds exactly 100, without
// a trailing comma, to check the limit itself.
TEST(CompoundText, KeepsAtMostAHundredItems) {
    std::string text;
    for (int i = 0; i < 150; i++) text += "i" + std::to_string(i) + ",";
    std::vector<std::string> items = split_compound_text(text);
    ASSERT_EQ(items.size(), kMaxItems);
    EXPECT_EQ(items.front(), "i0");
    EXPECT_EQ(items.back(), "i99");
    text.clear();
    for (int i = 0; i < 100; i++) text += "i" + std::to_string(i) + (i < 99 ? "," : "");
    EXPECT_EQ(split_compound_text(text).size(), 100u);
}

}  // namespace
