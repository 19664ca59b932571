// tamble: a full-screen binary file editor.
#include <curses.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "editor.h"

namespace {

constexpr size_t kNameMax = 199;
constexpr uint64_t kDeviceSize = 0x7fffffff;

// Only a flag: curses calls are unsafe here. Installed without SA_RESTART
// so the waiting key read returns and the main path sees the flag.
void on_term(int) { tamble::terminate_requested = 1; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::printf("tamble 2.0 (binary file editor), patch level %d\n", 2);
        std::printf("Usage: %s filename\n", argv[0]);
        return 0;
    }
    struct sigaction sa = {};
    sa.sa_handler = on_term;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);

    static tamble::Editor ed;
    tamble::Editor* e = &ed;
    e->name = std::string(argv[1]).substr(0, kNameMax);
    initscr();
    struct stat st;
    if (stat(argv[1], &st) != 0)
        tamble::fatal(e, "stat() failure");
    e->size = S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) ? static_cast<uint64_t>(st.st_size)
                                                         : kDeviceSize;
    if (e->size < 1) {
        tamble::restore_terminal(e);
        std::fprintf(stderr, "file %s is zero-length!\n", argv[1]);
        return 1;
    }
    e->fd = open(argv[1], O_RDWR);
    e->writable = e->fd >= 0;
    if (!e->writable)
        e->fd = open(argv[1], O_RDONLY);
    if (e->fd < 0)
        tamble::fatal(e, "file is unavailable");
    clear();
    raw();  // control-C and friends reach the key table, not a signal
    nonl();
    noecho();
    keypad(stdscr, TRUE);
    tamble::run_editor(e);
}
