/*
 * Sorts a resource's type name into an editor group and derives the range, widening and text forms
 * that go with it. The range rows are tried first, then the type lists, and a name found in
 * neither is read-only. The functions work only from their arguments and constant tables, so calls
 * need no particular order.
 */
#include "restypes.h"

#include <cstring>

namespace tv {

// A row here also makes its type numeric. The "END" row must stay last, because find_range stops
// only there.
const RangeEntry kRanges[] = {
    {"Position", 0, 0, 250},
    {"HorizontalPosition", 0, 0, 250},
    {"VerticalPosition", 0, 0, 250},
    {"Dimension", 0, 0, 250},
    {"HorizontalDimension", 0, 0, 250},
    {"VerticalDimension", 0, 0, 250},
    {"Int", 0, -20, 100},
    {"Short", 0, -20, 50},
    {"END", 0, 0, 0},
};

namespace {

struct TypeList {
    TypeGroup group;
    // Places left unfilled are null, and type_group skips them before comparing.
    const char* types[3];
};
// Searched in this order after the ranges.
const TypeList kTypeLists[] = {
    {kBoolean, {"Boolean"}},
    {kCompound, {"XmString", "XmStringTable"}},
    {kString, {"String"}},
    {kCallback, {"XtCallbackList", "Callback"}},
    {kFontList, {"XmFontList"}},
    {kPixel, {"Pixel"}},
};

const RangeEntry* find_range(const std::string& type) {
    for (const RangeEntry* r = kRanges; strcmp(r->type, "END") != 0; r++)
        if (type == r->type) return r;
    return nullptr;
}

}  // namespace

TypeGroup type_group(const std::string& type) {
    if (find_range(type)) return kNumeric;
    for (const TypeList& l : kTypeLists)
        for (const char* t : l.types)
            if (t && type == t) return l.group;
    return kReadOnly;
}

bool group_editable(TypeGroup g) {
    return g == kNumeric || g == kBoolean || g == kCompound || g == kString ||
           g == kCallback || g == kPixel;
}

NumericRange numeric_range(const std::string& type, long value) {
    // A type with no row gets 0 to 0: 7 then shows as 7 with maximum 7, and -7 shows as 0. A
    // "Position" of 300 raises the maximum from 250 to 300.
    const RangeEntry* r = find_range(type);
    NumericRange n = {value, r ? r->minimum : 0, r ? r->maximum : 0};
    if (n.value > n.maximum) n.maximum = n.value;
    if (n.value < n.minimum) n.value = n.minimum;
    return n;
}

bool type_is_signed(const std::string& type) {
    return type == "Position" || type == "HorizontalPosition" || type == "VerticalPosition" ||
           type == "Int" || type == "Short";
}

long widen(const void* slot, size_t size, bool is_signed) {
    const unsigned char* p = static_cast<const unsigned char*>(slot);
    switch (size) {
    case 1: {
        uint8_t v;
        memcpy(&v, p, 1);
        return is_signed ? static_cast<int8_t>(v) : v;
    }
    // The two bytes of 0xFFFB become -5 when signed and 65531 when not.
    case 2: {
        uint16_t v;
        memcpy(&v, p, 2);
        return is_signed ? static_cast<int16_t>(v) : v;
    }
    case 4: {
        uint32_t v;
        memcpy(&v, p, 4);
        return is_signed ? static_cast<int32_t>(v) : static_cast<long>(v);
    }
    // Any other size reads a whole long, so the slot must hold that many bytes.
    default: {
        long v;
        memcpy(&v, p, sizeof v);
        return v;
    }
    }
}

std::vector<std::string> split_compound_text(const std::string& text, bool* had_comma) {
    std::vector<std::string> items;
    bool comma = text.find(',') != std::string::npos;
    if (had_comma) *had_comma = comma;
    if (text.empty()) return items;
    if (!comma) {
        items.push_back(text);
        return items;
    }
    size_t start = 0;
    // Only kept items count towards the limit. "a,,b" gives "a" and "b", and "," gives nothing.
    while (start <= text.size() && items.size() < kMaxItems) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) items.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

std::string join_for_uil(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); i++) {
        if (i) out += ",";
        out += "\"" + items[i] + "\"";
    }
    return out;
}

const CountedTable kCountedTables[] = {
    {"itemCount", "items"},
    {"selectedItemCount", "selectedItems"},
    {"listItemCount", "listItems"},
    {"historyItemCount", "historyItems"},
};
// The header declares the array without a bound, so its size can be taken only here.
const size_t kCountedTablesSize = sizeof kCountedTables / sizeof kCountedTables[0];

}  // namespace tv
