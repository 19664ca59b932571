// Any literal with any arguments: a bounded text, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "logic.h"

// Takes the literal from the bytes before the first newline and cuts the rest into pieces of
// seven, used in turn as text and as the number of their first byte. Without a newline there are
// no arguments. A result over kMaxMessage traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string s(reinterpret_cast<const char*>(data), size);
    size_t cut = s.find('\n');
    std::string literal = s.substr(0, cut);
    std::vector<kesh::MsgArg> args;
    if (cut != std::string::npos) {
        std::string rest = s.substr(cut + 1);
        for (size_t i = 0; i < rest.size(); i += 7)
            args.push_back(i % 2 ? kesh::MsgArg(static_cast<int>(rest[i])) : kesh::MsgArg(rest.substr(i, 7)));
    }
    std::string out = kesh::format_message(literal, args);
    if (out.size() > kesh::kMaxMessage) __builtin_trap();
    return 0;
}
