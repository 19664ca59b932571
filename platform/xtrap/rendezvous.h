// Where a display's trapd listens: a socket named by the display number in
// a directory only its user may enter.
#pragma once

#include <string>

// $XDG_RUNTIME_DIR/trapd, else /tmp/.trapd-<uid>.
std::string xtrap_dir();
// The display number of a name such as ":1", "unix:1.0" or "host:12";
// -1 when there is none.
int xtrap_display_number(const char* display_name);
// Whether `dir` is a directory (not a link) of ours, closed to others. With
// `create`, a missing one is made with mode 0700 (its parent too, if it is
// the runtime directory's own). `why` names the fault.
bool xtrap_dir_ok(const std::string& dir, bool create, std::string* why);
std::string xtrap_socket_path(const std::string& dir, int display_number);
