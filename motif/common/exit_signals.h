// The Motif clients' way out on SIGHUP, SIGINT and SIGQUIT: "exiting...\n\r"
// on the standard output, then status 0.
#pragma once

namespace mc {

// Installs the handler for the three signals. It uses only write(2) and
// _exit(2), which are safe inside a signal handler.
void catch_exit_signals();

}  // namespace mc
