// recorder: a stand-in for the outside programs the Motif clients start
// (mail, lp, pict, xterm, emacs, vi). Run under any of those names it keeps
// a transcript of how it was called, so a test can check it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kHelp[] =
    "usage: <name> [args...]   (recorder installed as mail, lp, pict, xterm, emacs, vi)\n"
    "\n"
    "Writes a transcript to $REC_DIR/<name>.<n>, <n> the first free number from 1:\n"
    "its arguments one per line (argv[0] first), then everything read from its\n"
    "standard input when that is a pipe or a file. xterm, emacs and vi never\n"
    "read their input, as the real ones take a terminal.\n"
    "\n"
    "  REC_DIR    where transcripts go (default: the working directory)\n"
    "  REC_SLEEP  seconds to wait after writing (default 0)\n"
    "  REC_RC     exit status (default 0)\n"
    "\n"
    "As xterm, after the wait it runs the command that follows -e and waits\n"
    "for it; the exit status is still REC_RC.\n";

std::string base_name(const char* path) {
    const char* s = strrchr(path, '/');
    return s ? s + 1 : path;
}

// write may take only part of the data, so this goes on from where it stopped and retries after a
// signal. False means an error, or a write that took nothing.
bool write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// A transcript file of our own: parallel recorders never share a number.
int open_transcript(const std::string& dir, const std::string& name) {
    // O_EXCL makes testing for a number and taking it one step. Only EEXIST moves on to the next
    // number; another error returns -1 at once, with errno set for main's message.
    for (int n = 1; n < 100000; n++) {
        std::string path = dir + "/" + name + "." + std::to_string(n);
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// A terminal or /dev/null is neither a pipe nor a regular file, so it isn't read and the recorder
// can't hang waiting for someone to type.
bool input_is_fed() {
    struct stat st;
    return fstat(0, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode));
}

int env_int(const char* name, int dflt) {
    const char* v = getenv(name);
    // A variable that is set but empty counts as unset.
    return v && *v ? atoi(v) : dflt;
}

}  // namespace

int main(int argc, char** argv) {
    std::string name = base_name(argv[0]);
    // Answered only under the program's own name; called as mail or lp, --help is an argument to
    // record like the others.
    if (argc > 1 && strcmp(argv[1], "--help") == 0 && name == "recorder") {
        fputs(kHelp, stdout);
        return 0;
    }
    const char* dir = getenv("REC_DIR");
    int fd = open_transcript(dir && *dir ? dir : ".", name);
    if (fd < 0) {
        fprintf(stderr, "%s (recorder): cannot write a transcript: %s\n", name.c_str(),
                strerror(errno));
        // Doesn't depend on REC_RC, so a missing transcript isn't taken for the status a test
        // asked for.
        return 99;
    }
    for (int i = 0; i < argc; i++) {
        write_all(fd, argv[i], strlen(argv[i]));
        write_all(fd, "\n", 1);
    }
    bool editor = name == "xterm" || name == "emacs" || name == "vi";
    if (!editor && input_is_fed()) {
        char buf[8192];
        ssize_t n;
        while ((n = read(0, buf, sizeof buf)) != 0) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            write_all(fd, buf, static_cast<size_t>(n));
        }
    }
    // Closed before the wait, so a test can read the full transcript while the recorder is still
    // running.
    close(fd);
    if (int s = env_int("REC_SLEEP", 0); s > 0) sleep(static_cast<unsigned>(s));
    if (name == "xterm") {
        // The bound ignores an -e with nothing after it. For "xterm -e vi f", i is 1 and the child
        // gets "vi f", ended by argv's own null pointer.
        for (int i = 1; i + 1 < argc; i++) {
            if (strcmp(argv[i], "-e") != 0) continue;
            pid_t pid = fork();
            if (pid == 0) {
                execvp(argv[i + 1], argv + i + 1);
                fprintf(stderr, "xterm (recorder): cannot run %s\n", argv[i + 1]);
                // _exit keeps the child from flushing stdio buffers copied from the parent.
                _exit(127);
            }
            int st;
            if (pid > 0)
                while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
                }
            break;
        }
    }
    return env_int("REC_RC", 0);
}
