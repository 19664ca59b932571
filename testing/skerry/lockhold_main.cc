// skerry-lockhold FILE [r|w]: takes an fcntl lock on FILE, prints "locked",
// and keeps it until its standard input ends.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fputs("usage: skerry-lockhold FILE [r|w]\n", stderr);
        return 2;
    }
    bool write = argc < 3 || std::strcmp(argv[2], "r") != 0;
    int fd = open(argv[1], (write ? O_RDWR : O_RDONLY) | O_CREAT, 0600);
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = write ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    if (fd < 0 || fcntl(fd, F_SETLK, &fl) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::puts("locked");
    std::fflush(stdout);
    char c;
    while (read(0, &c, 1) > 0) {
    }
    return 0;
}
