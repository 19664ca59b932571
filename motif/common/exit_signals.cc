/*
 * Ends the process with status 0 on a hangup, interrupt or quit signal, after a short message on
 * standard output.
 */
#include "exit_signals.h"

#include <unistd.h>

#include <csignal>
#include <initializer_list>

namespace mc {

namespace {

void on_exit_signal(int) {
    static const char kText[] = "exiting...\n\r";
    // sizeof counts the closing zero byte, which is not written.
    ssize_t n = write(1, kText, sizeof kText - 1);
    (void)n;
    _exit(0);
}

}  // namespace

void catch_exit_signals() {
    struct sigaction sa = {};
    sa.sa_handler = on_exit_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT}) sigaction(sig, &sa, nullptr);
}

}  // namespace mc
