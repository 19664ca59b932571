/*
 * Feeds chunks to a parser with two commands and compares the calls they lead to, written as text
 * such as "help 0 310 200 xview:textsw". A table covers the ways a command can end, be split or be
 * dropped, and a second test checks that field values last between commands.
 */
#include <gtest/gtest.h>

#include "protocol.h"

namespace {

// SHOWHELP and SHOWPROPS, each call written down as text.
struct Rig {
    Parser p;
    Command help{"SHOWHELP", nullptr,
                 {{"SCREEN_NO", FIELD_INT}, {"MOUSE_X", FIELD_INT}, {"MOUSE_Y", FIELD_INT},
                  {"HELPKEY", FIELD_STRING}}};
    Command props{"SHOWPROPS", nullptr, {{"SCREEN_NO", FIELD_INT}}};
    std::vector<std::string> calls;
    Rig() {
        // The procs hold the Rig's address and the parser those of its commands, so a Rig is used
        // where it was built and never copied.
        help.proc = [this](const Command& c) {
            // The fields go by position, in the order listed above; "-" stands for a string never
            // given, which differs from an empty one.
            calls.push_back("help " + std::to_string(c.fields[0].i) + " " +
                            std::to_string(c.fields[1].i) + " " + std::to_string(c.fields[2].i) +
                            " " + (c.fields[3].has_s ? c.fields[3].s : "-"));
        };
        props.proc = [this](const Command& c) {
            calls.push_back("props " + std::to_string(c.fields[0].i));
        };
        register_command(&p, &help);
        register_command(&p, &props);
    }
};

TEST(Protocol, ChunksAndTheCallsTheyMake) {
    // In the split token case "SCREEN_" has no "=", so the command is dropped, and "NO=5" is then
    // taken for an unknown command. In the prefix case "MOUSE" sets MOUSE_X and the empty name
    // sets SCREEN_NO, hence "help 7 5 0".
    struct {
        const char* what;
        std::vector<const char*> chunks;
        std::vector<std::string> calls;
    } cases[] = {
        {"whole command", {"SHOWHELP SCREEN_NO=0 MOUSE_X=310 MOUSE_Y=200 HELPKEY=xview:textsw ;\n"},
         {"help 0 310 200 xview:textsw"}},
        {"two in one chunk", {"SHOWPROPS SCREEN_NO=1 ; SHOWHELP S=2 HELPKEY=a:b ;"},
         {"props 1", "help 2 0 0 a:b"}},
        {"attached ; does not end it", {"SHOWPROPS SCREEN_NO=1; ;"}, {"props 1"}},
        {"a token starting with ; ends it", {"SHOWPROPS SCREEN_NO=3 ;junk"}, {"props 3"}},
        {"command split over two reads", {"SHOWPROPS ", "SCREEN_NO=4 ;"}, {"props 4"}},
        {"token split over two reads is dropped", {"SHOWPROPS SCREEN_", "NO=5 ;"}, {}},
        {"prefix and empty names", {"SHOWHELP MOUSE=5 =7 HELPKEY=k:e ;"}, {"help 7 5 0 k:e"}},
        {"bad number abandons", {"SHOWHELP MOUSE_Y=abc ; SHOWPROPS ;"}, {}},
        {"trailing characters after a number", {"SHOWPROPS SCREEN_NO=6px ;"}, {"props 6"}},
        {"unknown command drops the chunk", {"SHOWNOTHING ; SHOWPROPS ;", "SHOWPROPS ;"},
         {"props 0"}},
        {"no field of that name abandons", {"SHOWPROPS COLOUR=1 ;", "SHOWPROPS ;"}, {"props 0"}},
        {"a token without = abandons", {"SHOWPROPS junk ;"}, {}},
    };
    for (const auto& c : cases) {
        // A new Rig for each case, so that no field value or half-filled command reaches the next
        // one.
        Rig r;
        for (const char* chunk : c.chunks) parse_chunk(&r.p, chunk);
        EXPECT_EQ(r.calls, c.calls) << c.what;
    }
}

TEST(Protocol, FieldValuesStayFromOneCommandToTheNext) {
    Rig r;
    parse_chunk(&r.p, "SHOWHELP SCREEN_NO=1 MOUSE_X=2 MOUSE_Y=3 HELPKEY=a:b ;");
    // Only MOUSE_X is given, so the other three must come from the first command.
    parse_chunk(&r.p, "SHOWHELP MOUSE_X=9 ;");
    EXPECT_EQ(r.calls, (std::vector<std::string>{"help 1 2 3 a:b", "help 1 9 3 a:b"}));
}

}  // namespace
