// The window manager's command stream: commands of name=value fields ended
// by ";", read in chunks that are parsed one at a time. No X here.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum FieldKind { FIELD_INT = 0, FIELD_REAL = 1, FIELD_STRING = 2 };

struct Field {
    Field(std::string n, FieldKind k) : name(std::move(n)), kind(k) {}
    std::string name;
    FieldKind kind;
    long i = 0;
    float r = 0;
    std::string s;
    bool has_s = false;  // a string field holds no string until one is given
};

struct Command {
    std::string name;
    std::function<void(const Command&)> proc;
    std::vector<Field> fields;  // values stay from one command to the next
    const Field* field(const std::string& name) const;
};

struct Parser {
    std::vector<Command*> commands;  // the one registered last first
    Command* filling = nullptr;      // kept across chunks
};

void register_command(Parser* p, Command* c);
// One chunk: a token is never joined across two chunks, so one split by
// the read is dropped (the window manager writes whole tokens).
void parse_chunk(Parser* p, std::string_view chunk);
