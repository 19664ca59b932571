/*
 * Feeds arbitrary bytes to parse_chunk in pieces of 1023, the most one read in main takes. Both
 * commands have procs that do nothing, so the parsing alone is exercised, with a new Parser and
 * new field values for every input.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Parser p;
    Command help{"SHOWHELP", [](const Command&) {},
                 {{"SCREEN_NO", FIELD_INT}, {"MOUSE_X", FIELD_INT}, {"MOUSE_Y", FIELD_INT},
                  {"HELPKEY", FIELD_STRING}}};
    Command props{"SHOWPROPS", [](const Command&) {}, {{"SCREEN_NO", FIELD_INT}}};
    register_command(&p, &help);
    register_command(&p, &props);
    std::string_view all(reinterpret_cast<const char*>(data), size);
    // Chunks as the reads would cut them.
    for (size_t at = 0; at < all.size(); at += 1023) parse_chunk(&p, all.substr(at, 1023));
    return 0;
}
