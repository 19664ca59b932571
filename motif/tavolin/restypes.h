// What the resource editor decides from a resource's type alone: its editor
// group, the numeric ranges, how a value read from a widget is widened, and
// the text forms of compound-string tables. No X header: tests drive it
// without a display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tv {

enum TypeGroup : int16_t {
    kNumeric = 0,
    kBoolean = 1,
    kCompound = 4,
    kString = 5,
    kCallback = 6,
    kFontList = 7,  // has no editor: shown read-only
    kPixel = 8,
    kReadOnly = 99,
};

struct RangeEntry {
    const char* type;
    int32_t reserved;
    int32_t minimum, maximum;
};
// Ends with the row "END".
extern const RangeEntry kRanges[];

TypeGroup type_group(const std::string& type);
// Whether resources of the group get an editor that changes the value.
bool group_editable(TypeGroup g);

// A scale's range for a numeric resource and the value it shows: below the
// minimum the value is raised to it; above the maximum the maximum is raised.
struct NumericRange {
    long value, minimum, maximum;
};
NumericRange numeric_range(const std::string& type, long value);

// Types whose value is a signed number (widened with their sign).
bool type_is_signed(const std::string& type);
// The value the toolkit wrote into the first `size` bytes of a zeroed slot,
// widened to a long.
long widen(const void* slot, size_t size, bool is_signed);

// A Boolean as the editor keeps it: 0 or 1.
inline long boolean_value(long v) { return v ? 1 : 0; }

// Items of a compound-string text: split at commas when it has one (empty
// items dropped, at most kMaxItems), else the whole text; nothing for an
// empty text.
constexpr size_t kMaxItems = 100;
std::vector<std::string> split_compound_text(const std::string& text, bool* had_comma = nullptr);
// Each item in double quotes, joined by commas.
std::string join_for_uil(const std::vector<std::string>& items);

// The count resources that must not exceed the table they count, with the
// table's resource name.
struct CountedTable {
    const char* count;
    const char* table;
};
extern const CountedTable kCountedTables[];
extern const size_t kCountedTablesSize;

}  // namespace tv
