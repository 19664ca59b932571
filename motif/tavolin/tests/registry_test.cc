// The registry with its default contents, driven without a display.
#include <gtest/gtest.h>

#include "registry.h"

namespace tv {
namespace {

// Returns what one run prints, and its result through rc. The test library allows one stdout
// capture at a time, so the caller must have ended its own before calling this.
std::string run_out(Registry& r, const char* callback, int* rc) {
    testing::internal::CaptureStdout();
    *rc = registry_run(r, nullptr, callback);
    return testing::internal::GetCapturedStdout();
}

TEST(Registry, DefaultContentsRunInOrder) {
    Registry r;
    testing::internal::CaptureStdout();
    registry_set_up(r);
    // One line is printed for each binding: PUSH gets one method, ACTIVATE and RELEASE two each.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "adding to name PUSH...\nadding to name ACTIVATE...\nadding to name ACTIVATE...\n"
              "adding to name RELEASE...\nadding to name RELEASE...\n");
    int rc;
    // Only function 0 of a method prints the action, callback and method names. Later functions
    // print these blanks in their place.
    const std::string pad = "                            ";
    EXPECT_EQ(run_out(r, "activateCallback", &rc),
              "callback activated, client data = activateCallback\n"
              "in process sequence = activateCallback\n"
              "handle = DEFAULT, action = PUSH\n"
              "in callback print_something = [action = PUSH] [activateCallback] [method = MOVE] [function [0] = "
              "print_something]\n"
              "in callback change_position = " + pad + "[function [1] = change_position]\n"
              "in callback print_something = " + pad + "[function [2] = print_something]\n"
              "in callback print_something = " + pad + "[function [3] = print_something]\n");
    EXPECT_EQ(rc, 0);
    // ACTIVATE has two methods bound, run in the order they were bound: RESIZE, then MOVE. The
    // function index starts again from 0 for each method, and the handle line is printed once.
    EXPECT_EQ(run_out(r, "armCallback", &rc),
              "callback activated, client data = armCallback\n"
              "in process sequence = armCallback\n"
              "handle = DEFAULT, action = ACTIVATE\n"
              "in callback print_something = [action = ACTIVATE] [armCallback] [method = RESIZE] [function [0] = "
              "print_something]\n"
              "in callback print_something = " + pad + "[function [1] = print_something]\n"
              "in callback print_something = [action = ACTIVATE] [armCallback] [method = MOVE] [function [0] = "
              "print_something]\n"
              "in callback change_position = " + pad + "[function [1] = change_position]\n"
              "in callback print_something = " + pad + "[function [2] = print_something]\n"
              "in callback print_something = " + pad + "[function [3] = print_something]\n");
    // No action answers to this callback, so only the two opening lines appear and the result is
    // -1.
    EXPECT_EQ(run_out(r, "valueChangedCallback", &rc),
              "callback activated, client data = valueChangedCallback\n"
              "in process sequence = valueChangedCallback\n");
    EXPECT_EQ(rc, -1);
    // A registry that was never set up behaves just as one with no matching action.
    Registry empty;
    EXPECT_EQ(run_out(empty, "activateCallback", &rc),
              "callback activated, client data = activateCallback\nin process sequence = activateCallback\n");
    EXPECT_EQ(rc, -1);
}

TEST(Registry, RefusalsEmptyActionsAndEmptyMethods) {
    Registry r;
    testing::internal::CaptureStdout();
    registry_set_up(r);
    // Set-up has already bound MOVE to PUSH, so this second binding is refused. Its "adding to
    // name" line is printed all the same, which is why the expected text ends with PUSH again.
    EXPECT_EQ(bind(r, "DEFAULT", "PUSH", "MOVE"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(
        "adding to name PUSH...\nadding to name ACTIVATE...\nadding to name ACTIVATE...\n"
        "adding to name RELEASE...\nadding to name RELEASE...\nadding to name PUSH...\n"));
    RegistryAction* push = find_action(find_handle(r, "DEFAULT"), "PUSH");
    // The next lines follow the pointer, so the test has to stop here if the action is not found.
    ASSERT_NE(push, nullptr);
    EXPECT_EQ(push->bound.size(), 1u);
    // The refused binding leaves one entry in the list but still raises the count: one accepted
    // and one refused make 2.
    EXPECT_EQ(push->bind_count, 2);
    // The refusals that follow cover names already present, a handle or action that does not
    // exist, an empty action name and a method name of 52 characters.
    EXPECT_EQ(add_handle(r, "DEFAULT"), nullptr);
    EXPECT_EQ(add_action(r, "DEFAULT", "PUSH", "x"), nullptr);
    EXPECT_EQ(add_action(r, "NONE", "A", "x"), nullptr);
    EXPECT_EQ(add_action(r, "DEFAULT", "", "x"), nullptr);
    EXPECT_EQ(add_method(r, "MOVE"), nullptr);
    EXPECT_EQ(add_method(r, std::string(52, 'm')), nullptr);
    EXPECT_EQ(set_routines(r, "NONE", {}), -1);
    EXPECT_EQ(bind(r, "DEFAULT", "NONE", "MOVE"), nullptr);

    std::vector<std::string> messages;
    // The text is copied into a string, so the pointer is not needed after the call.
    r.message = [&](const char* m) { messages.push_back(m); };
    // This action never gets a method. The run still prints its handle line, then reports the
    // empty list through the message hook and not on stdout.
    ASSERT_NE(add_action(r, "DEFAULT", "EMPTY", "helpCallback"), nullptr);
    int rc;
    EXPECT_EQ(run_out(r, "helpCallback", &rc),
              "callback activated, client data = helpCallback\nin process sequence = helpCallback\n"
              "handle = DEFAULT, action = EMPTY\n");
    EXPECT_EQ(messages, std::vector<std::string>{"No items in method list."});
    // Takes in the line that bind prints, and is ended before run_out starts a capture of its own.
    testing::internal::CaptureStdout();
    ASSERT_NE(add_action(r, "DEFAULT", "B", "focusCallback"), nullptr);
    // BORDER is a method without functions, as the dump in the next test shows.
    ASSERT_NE(bind(r, "DEFAULT", "B", "BORDER"), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(run_out(r, "focusCallback", &rc),
              "callback activated, client data = focusCallback\nin process sequence = focusCallback\n"
              "handle = DEFAULT, action = B\n");
    // Still the one message from EMPTY: a bound method with no functions runs without output or
    // complaint.
    EXPECT_EQ(messages.size(), 1u);
}

TEST(Registry, Dumps) {
    Registry r;
    testing::internal::CaptureStdout();
    registry_set_up(r);
    // Ends the first capture and drops the set-up lines, so that the next one holds the dump
    // alone.
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    std::vector<std::string> actions = dump_actions(r);
    std::string out = testing::internal::GetCapturedStdout();
    // RELEASE comes before ACTIVATE here although set-up binds ACTIVATE first, so actions are not
    // listed in binding order. Methods within an action are: RESIZE before MOVE under ACTIVATE.
    const std::vector<std::string> want = {
        "WIDGET = DEFAULT",
        "    ACTION = PUSH",
        "        METHOD = MOVE",
        "            FUNCTION = print_something",
        "            FUNCTION = change_position",
        "            FUNCTION = print_something",
        "            FUNCTION = print_something",
        "    ACTION = RELEASE",
        "        METHOD = COLOR",
        "            FUNCTION = print_something",
        "            FUNCTION = print_something",
        "            FUNCTION = print_something",
        "        METHOD = RESIZE",
        "            FUNCTION = print_something",
        "            FUNCTION = print_something",
        "    ACTION = ACTIVATE",
        "        METHOD = RESIZE",
        "            FUNCTION = print_something",
        "            FUNCTION = print_something",
        "        METHOD = MOVE",
        "            FUNCTION = print_something",
        "            FUNCTION = change_position",
        "            FUNCTION = print_something",
        "            FUNCTION = print_something",
    };
    EXPECT_EQ(actions, want);
    // The printed dump has to match the returned lines one for one, each ended by a newline.
    std::string joined;
    for (const std::string& s : want) joined += s + "\n";
    EXPECT_EQ(out, joined);

    testing::internal::CaptureStdout();
    std::vector<std::string> methods = dump_methods(r);
    out = testing::internal::GetCapturedStdout();
    // BORDER has no functions and still gets its line.
    EXPECT_EQ(methods, (std::vector<std::string>{"METHOD = MOVE", "    FUNCTION = print_something",
                                                 "    FUNCTION = change_position", "    FUNCTION = print_something",
                                                 "    FUNCTION = print_something", "METHOD = RESIZE",
                                                 "    FUNCTION = print_something", "    FUNCTION = print_something",
                                                 "METHOD = COLOR", "    FUNCTION = print_something",
                                                 "    FUNCTION = print_something", "    FUNCTION = print_something",
                                                 "METHOD = BORDER"}));
    // The printed form opens with a plain list of the method names. Its four lines take 14 + 16 +
    // 15 + 16 = 61 characters.
    EXPECT_EQ(out.substr(0, 61), "method = MOVE\nmethod = RESIZE\nmethod = COLOR\nmethod = BORDER\n");
    // After that list each function is printed twice and without indent, so here, unlike in
    // dump_actions, the output is not the returned lines joined.
    EXPECT_NE(out.find("METHOD = MOVE\nmethod function= print_something\nFUNCTION = print_something\n"),
              std::string::npos);

    // A registry larger than the dialog's table is cut at its size.
    Registry big;
    // Handles alone, with no actions under them, are enough to pass the limit.
    for (int i = 0; i < 600; ++i) add_handle(big, "H" + std::to_string(i));
    // Keeps the long dump out of the test's own output.
    testing::internal::CaptureStdout();
    EXPECT_EQ(dump_actions(big).size(), kMaxActionItems);
    testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace tv
