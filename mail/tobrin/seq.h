// Message lists typed after a command: "1-5,7-@", "3-", ". $" and so on.
#pragma once

#include <string>
#include <vector>

struct SeqResult {
    std::vector<int> numbers; // in the order typed, each at most once
    std::string error;        // the message to print; empty when the list is good
    std::string notes;        // warnings printed on the way ("... 10 is last message")
};

// Reads a list for a mailbox of count messages with the given current and
// mark numbers (0 = none).
SeqResult seq_list(const std::string &text, int count, int current, int mark);
