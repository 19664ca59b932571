// Linked only into sanitizer builds. The leak checker stops the process
// through ptrace, which a set-user-id process refuses, and the environment
// is not read then; so leaks are checked only when quorlen runs without
// set-user-id.
#include <unistd.h>

extern "C" const char *__lsan_default_options() {
    return getuid() != geteuid() ? "detect_leaks=0" : "";
}
