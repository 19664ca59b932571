/*
 * Turns chunks of the command stream into calls. The first token picks a registered command, the
 * following ones set its fields, and one beginning with ";" runs its proc. The command being
 * filled is kept in the Parser, so it may go on in the next chunk; an error drops it together with
 * the rest of the chunk.
 */
#include "protocol.h"

#include <cstdlib>

const Field* Command::field(const std::string& n) const {
    for (const Field& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

// The parser keeps the pointer, so the command must outlive its use there. Searching from the
// front lets a later command hide an earlier one of the same name.
void register_command(Parser* p, Command* c) { p->commands.insert(p->commands.begin(), c); }

namespace {

Command* find_command(Parser* p, std::string_view name) {
    for (Command* c : p->commands)
        if (c->name == name) return c;
    return nullptr;
}

// name=value into the first field whose name begins with `name`.
bool set_field(Command* c, std::string_view token) {
    size_t eq = token.find('=');
    if (eq == std::string_view::npos) return false;
    std::string_view name = token.substr(0, eq);
    std::string value(token.substr(eq + 1));
    for (Field& f : c->fields) {
        // The token's name need only be a prefix: "MOUSE" sets MOUSE_X if that field comes first,
        // and an empty name sets the first field of all.
        if (f.name.compare(0, name.size(), name) != 0) continue;
        char* end = nullptr;
        switch (f.kind) {
        case FIELD_INT: {
            long v = strtol(value.c_str(), &end, 10);
            // Only a value with no leading number fails: "6px" gives 6, "abc" abandons the
            // command.
            if (end == value.c_str()) return false;
            f.i = v;
            return true;
        }
        case FIELD_REAL: {
            float v = static_cast<float>(strtod(value.c_str(), &end));
            if (end == value.c_str()) return false;
            f.r = v;
            return true;
        }
        case FIELD_STRING:
            f.s = value;
            f.has_s = true;
            return true;
        }
    }
    return false;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

void parse_chunk(Parser* p, std::string_view chunk) {
    size_t at = 0;
    for (;;) {
        while (at < chunk.size() && is_blank(chunk[at])) at++;
        if (at >= chunk.size()) return;
        size_t end = at;
        while (end < chunk.size() && !is_blank(chunk[end])) end++;
        std::string_view token = chunk.substr(at, end - at);
        at = end;
        if (!p->filling) {
            p->filling = find_command(p, token);
            if (!p->filling) return;  // unknown: the rest of the chunk goes
        } else if (token[0] == ';') {
            Command* c = p->filling;
            // Cleared before the call, so that a parse_chunk entered from within the proc starts
            // with a new command name.
            p->filling = nullptr;
            if (c->proc) c->proc(*c);
        } else if (!set_field(p->filling, token)) {
            // Fields set before the bad token keep their new values for the next use of the
            // command.
            p->filling = nullptr;
            return;
        }
    }
}
