// kesh's logic that needs no display: message texts, Boolean partners,
// typed commands and the safe save.
#pragma once

#include <string>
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

}  // namespace kesh
