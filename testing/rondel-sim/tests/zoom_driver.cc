// Stands in for valo under rondel-sim in the zoom tests: hands the test the
// display, keyboard and mouse descriptors it was started with, then writes
// one "Z" to the test for each zoom signal, until SIGTERM.
// Arguments: SOCKET SCREEN KBD MOUSE.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rondel.h"

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, RONDEL_ZOOM_SIGNAL);
    sigaddset(&mask, SIGTERM);
    sigprocmask(SIG_BLOCK, &mask, nullptr);
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un sa = {};
    sa.sun_family = AF_UNIX;
    std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", argv[1]);
    if (connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return 3;
    int fds[3] = {std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])};
    char byte = 'F';
    iovec iov = {&byte, 1};
    alignas(cmsghdr) char ctl[CMSG_SPACE(sizeof fds)] = {};
    msghdr m = {};
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = ctl;
    m.msg_controllen = sizeof ctl;
    cmsghdr* c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof fds);
    std::memcpy(CMSG_DATA(c), fds, sizeof fds);
    if (sendmsg(s, &m, 0) != 1) return 4;
    for (;;) {
        int sig = 0;
        if (sigwait(&mask, &sig) != 0 || sig == SIGTERM) return 0;
        if (write(s, "Z", 1) != 1) return 0;
    }
}
