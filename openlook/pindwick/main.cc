// pindwick: the window manager's help process. Commands come on the
// standard input; end of input ends it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "protocol.h"
#include "windows.h"
#include "xview.h"

namespace {

Parser parser;
// main enters notify_start again until this is set, so a return from the notifier alone does not
// end the process.
bool end_of_input = false;

// A new-handler that returned would make operator new try again, so this one must end the process.
void out_of_memory() {
    fputs("pindwick: Fatal Error: Memory allocation failure.\n", stderr);
    _exit(255);
}

Notify_value read_commands(int fd) {
    char buf[1024];
    ssize_t n = read(fd, buf, sizeof buf - 1);
    if (n < 0) {
        perror("pindwick: read");
        exit(255);
    }
    if (n == 0) {
        // The descriptor stays readable at end of input, so the handler is taken off before the
        // notifier is stopped.
        notify_set_input_func(fd, nullptr);
        end_of_input = true;
        notify_stop();
        return NOTIFY_DONE;
    }
    parse_chunk(&parser, std::string_view(buf, static_cast<size_t>(n)));
    return NOTIFY_DONE;
}

}  // namespace

int main(int argc, char** argv) {
    std::set_new_handler(out_of_memory);
    xv_init(&argc, argv);
    windows_init(&parser);
    notify_set_input_func(0, read_commands);
    while (!end_of_input) notify_start();
    return 0;
}
