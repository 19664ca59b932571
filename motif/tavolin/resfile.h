// tavolin's files as text: the ".res" widget description, the resource
// listing, and the generated C and UIL. No X header: the resource list is
// handed over as plain rows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "restypes.h"

namespace tv {

struct ResRow {
    std::string name, type, defining_class;
    TypeGroup group = kReadOnly;
    bool editable = false;
    long value = 0;          // numbers, Booleans, pixels; callbacks: 0 off
    bool changed = false;    // the value differs from the saved value
    bool has_value = false;  // compound strings and strings: not null
    std::string text;        // their value text; a pixel's colour name
    bool loaded = false;     // set by merge_description
};

constexpr const char kNoColourName[] = "<No Color Name>";

// "WIDGET NAME: Push_Button" and one TAB-separated line per editable row.
std::string description_text(const std::string& label, const std::vector<ResRow>& rows);
std::string listing_text(const std::string& label, const std::vector<ResRow>& rows);

struct DescLine {
    std::string name, type, value;
};
// The label (blanks restored) and the resource lines that end in a newline.
// False when the text has no "WIDGET NAME:" with a label, or a line is
// malformed (under three fields, a name over 50 or a type over 48
// characters): the format error.
bool parse_description(const std::string& text, std::string* label, std::vector<DescLine>* lines);

struct Converted {
    bool ok = false;
    long number = 0;
    bool has_value = false;
    std::string text;
};
// A value field read back by the group of its type. Not ok: a group
// without a reading, or a numeric -1.
Converted convert_field(const std::string& type, const std::string& field,
                        const std::function<bool(const std::string&, long*)>& pixel_by_name);

// Applies the lines in file order to the first row of each name that is
// editable (others are skipped), setting value, has_value and text. False
// on a value that does not convert: the format error.
bool merge_description(const std::vector<DescLine>& lines, std::vector<ResRow>& rows,
                       const std::function<bool(const std::string&, long*)>& pixel_by_name);

// Generated C: the template, then GenericRoutine creating `label` with
// `create_fn` and setting every changed row.
std::string generate_c(const std::string& tmpl, const std::string& label, const std::string& create_fn,
                       const std::vector<ResRow>& rows);
// Generated UIL; `message` and `text_tmpl` null without a message.
std::string generate_uil(const std::string& tmpl, const std::string& label, const std::string& uil_class,
                         const std::vector<ResRow>& rows, const std::string* message,
                         const std::string* text_tmpl);

// The message as a UIL string literal, continued before every 80th
// character, ending in a semicolon.
std::string uil_quote_message(const std::string& message);
// `s` escaped for inside a C or a UIL double-quoted literal.
std::string c_escape(const std::string& s);
std::string uil_escape(const std::string& s);

std::string blanks_to_underscores(std::string s);

}  // namespace tv
