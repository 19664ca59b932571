// kesh's logic that needs no display: message texts, Boolean partners,
// typed commands and the safe save.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model.h"

namespace kesh {

// One argument of a message: a text for %s, a number for %d.
struct MsgArg {
    bool is_int = false;
    std::string s;
    long n = 0;
    MsgArg(const std::string& t) : s(t) {}  // NOLINT: implicit by design
    MsgArg(const char* t) : s(t ? t : "") {}
    MsgArg(int v) : is_int(true), n(v) {}
};

enum : size_t { kMaxMessage = 999 };

// Fills the literal's %s and %d, in order, with the arguments given; "%%"
// is one '%'; any other directive, or one without an argument of its kind
// left, stands as written. At most kMaxMessage characters.
std::string format_message(const std::string& literal, const std::vector<MsgArg>& args);

// The partner of a Boolean word (Yes -> No); the value itself otherwise.
std::string boolean_partner(const std::string& value);

// A typed command, already understood.
struct Command {
    enum Kind { NONE, SORT, EXIT, SAVE, SAVE_AS, HELP, ERROR, UNRECOGNIZED } kind = NONE;
    int order = 0;       // SORT: a sort order of the model
    std::string text;    // SAVE_AS: the name as typed; HELP: the topic
};
Command parse_command(const std::string& typed);

// The sort order of a view_sort client data ("S1", "V0", ...).
int sort_order(const std::string& tag);

// Writes the records to `path` without ever losing it: a new file beside
// the target (through a symlink, beside its target), every write and the
// close checked, then renamed over it, keeping its mode. False when
// anything failed; the file is then as it was.
bool save_file(Model& m, const std::string& path);

// The colour names of an rgb.txt text: on each line (longer lines are read
// in pieces of kRgbLine) three words are skipped and the rest up to a TAB
// or newline is the name, blanks kept. Lines without a name, and comment
// lines ("!" first), give none; at most kMaxRgbNames.
enum : size_t { kRgbLine = 159, kMaxRgbNames = 300 };
std::vector<std::string> rgb_names(const std::string& text);

// A slider (0 to 100) and its 16-bit colour component: 655 a step, so the
// top is 65500, not 65535.
unsigned slider_component(int value);
int component_slider(unsigned component);
// "%4.4x" of a component.
std::string component_text(unsigned component);
// The colour text after a slider moved: "#" and the three component texts.
std::string slider_colour_text(unsigned red, unsigned green, unsigned blue);
// A given colour text as the form keeps it.
enum : size_t { kMaxColourText = 39 };
std::string colour_text(const std::string& given);

// The font name mask: nine fields, each followed by "-", then "*". Its text
// stays empty until a field is first set.
struct FontMask {
    enum : size_t { kFields = 9, kMaxField = 29, kMaxText = 151 };
    std::string field[kFields] = {"*", "*", "Times", "*", "*", "*", "*", "12", "*"};
    std::string text;
    void set(size_t n, const std::string& value);  // rebuilds the text
};

// The fields a font name gives the mask, in the order they are taken
// (slant, weight, family, size): field n is the text after the n-th "-" up
// to the next. None unless the name begins with "-"; a field the name lacks
// is skipped.
std::vector<std::pair<size_t, std::string>> font_name_fields(const std::string& name);

}  // namespace kesh
