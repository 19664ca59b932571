// Lays out the mail system's tree for a test: the tailoring file at its fixed
// path and the table, log and lock directories with empty log files. Only
// inside a private mount namespace (the suite's nsrun with --dir
// /usr/norvane/skerry), so the real tree is never written.
#pragma once

#include <string>

constexpr const char *kSkerryRoot = "/usr/norvane/skerry";

// True when this process has a mount namespace of its own.
bool in_private_mount_namespace();
// Writes text as the tailoring file and makes the directories; false (with
// a reason in *why) outside a private namespace or on a write failure.
bool tailor_fixture_write(const std::string &text, std::string *why);
// Removes the tailoring file (for the missing-file case).
bool tailor_fixture_remove(std::string *why);
// The text of a file under the tree, e.g. "log/chan.log".
std::string tailor_fixture_read(const std::string &relative);
