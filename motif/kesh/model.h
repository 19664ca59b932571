// kesh's model of an X resource file: one record per physical line, kept in
// file order for saving; resource lines classified by name rules, the type
// file's rules and the look of the value. No widgets here.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace classicre {
struct Regex;
}

namespace kesh {

enum ResourceType {
    DELETED = -2,
    DONT_SHOW = -1,
    MISC = 0,
    COLOR = 1,
    FONT = 2,
    BOOLEAN = 3,
    FILE_NAME = 4,  // the type file's keyword is "FILE"
    TRANSLATION = 5,
    ENUMERATED = 6,
};

// Visibility bits of the list's mask.
enum : unsigned {
    kShowColor = 1,
    kShowFont = 2,
    kShowBoolean = 4,
    kShowFile = 8,
    kShowTranslation = 16,
    kShowMisc = 32,  // MISC and ENUMERATED
    kShowAll = 63,
};

struct ResourceLine {
    int line = 0;  // ordinal when read or added: the file order
    int cont = 0;  // 0 for a logical line's first physical line
    int head = 0;  // the first line's number
    std::string text;
    int type = DONT_SHOW;
    int enumeration = 0;
    int list_pos = 0;  // 1-based position in the shown list, 0 when hidden
};

struct RegexFree {
    void operator()(classicre::Regex* re) const;
};
using RegexPtr = std::unique_ptr<classicre::Regex, RegexFree>;

struct TypeRule {
    int type = MISC;
    int enumeration = 0;
    std::string expr;
    RegexPtr re;  // null when the expression does not compile: never matches
};

struct Enumeration {
    std::string name;
    std::string values;  // "a;b;c" or a range "low-high"
};

enum : size_t { kMaxRules = 100, kMaxEnumerations = 100 };

// Receives a message name (a literal of the UID hierarchy) and its argument.
using MessageHook = std::function<void(const std::string& name, const std::string& arg)>;

struct Model {
    std::vector<ResourceLine> lines;
    int next_line = 1;
    std::vector<TypeRule> rules;
    std::vector<Enumeration> enums;
    MessageHook message;
};

// Equal (0) when the texts agree, case ignored, over the shorter one's
// length; an empty text equals only an empty one. Otherwise the difference of
// the first differing characters in upper case.
int word_compare(const std::string& a, const std::string& b);

bool is_resource(const std::string& text);
// Where the name part starts: after the last '.' or '*' before the first ':'.
size_t name_start(const std::string& text);
// The name part, up to (not including) the first ':'.
std::string name_part(const std::string& text);
// The text after the first ':' with white space skipped; false without ':'.
bool value_part(const std::string& text, std::string* value);

// A type code; *enumeration set for ENUMERATED. A text that is not a
// resource line is DONT_SHOW.
int classify(const Model& m, const std::string& text, int* enumeration);

void read(Model& m, std::istream& in);
// In line-number order, DELETED records left out; false on a write fault.
bool write(Model& m, std::ostream& out);

bool visible(int type, unsigned mask);
// Renumbers list positions; the items of the visible first lines.
std::vector<std::string> fill_list(Model& m, unsigned mask);
// Orders 0..6; logical lines move as units. Returns the refilled list.
std::vector<std::string> sort(Model& m, int order, unsigned mask);

void add(Model& m, const std::string& text, int position);
void remove(Model& m, int position);
// False when no first line has that number.
bool replace_value(Model& m, int line, const std::string& value);
int position_of(const Model& m, int line);  // 0 when none
int line_at(const Model& m, int position);  // 0 when none
// The values text of the line's enumeration; empty when it has none.
std::string enumeration_values(const Model& m, int line);
void clear(Model& m);
void dump(Model& m, std::ostream& out);

// Replaces the rules and enumerations with those of the file at `path`.
void load_type_file(Model& m, const std::string& path);
// The same from text already read.
void load_types(Model& m, std::istream& in);

}  // namespace kesh
