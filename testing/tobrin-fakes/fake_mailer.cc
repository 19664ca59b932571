// tobrin-fake: stands in for the composer "send", the two-window editor and
// "resend". It appends a transcript of its argument vector and standard input
// to $FAKE_LOG and exits with $FAKE_STATUS (default 0).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
const char *const kHelp =
    "usage: tobrin-fake [args...]\n"
    "Appends to $FAKE_LOG:\n"
    "  argc N\n"
    "  argv[i] <argument>        one line each; newlines inside shown as \\n\n"
    "  stdin <bytes>             only when $FAKE_STDIN is set: the input, escaped\n"
    "  end\n"
    "With $FAKE_APPEND=TEXT, also appends TEXT to the last argument's file\n"
    "(the editor's draft work). Exits with $FAKE_STATUS (default 0).\n";

// Each newline becomes a backslash and an n, so an argument or a whole input takes one log line:
// the three bytes a, newline, b are logged as four characters.
std::string escaped(const std::string &s) {
    std::string out;
    for (char c : s)
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}
} // namespace

int main(int argc, char **argv) {
    // Help is given only when --help is the sole argument; beside others it is logged like them.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    std::string log = "argc " + std::to_string(argc) + "\n";
    for (int i = 0; i < argc; i++)
        log += "argv[" + std::to_string(i) + "] " + escaped(argv[i]) + "\n";
    // Reading runs to end of input, which would block on a terminal or an open pipe, so it happens
    // only on request.
    if (std::getenv("FAKE_STDIN")) {
        std::string in;
        char buf[4096];
        ssize_t n;
        while ((n = read(0, buf, sizeof buf)) > 0)
            in.append(buf, static_cast<size_t>(n));
        log += "stdin " + escaped(in) + "\n";
    }
    log += "end\n";
    if (const char *path = std::getenv("FAKE_LOG")) {
        if (FILE *f = std::fopen(path, "a")) {
            std::fputs(log.c_str(), f);
            std::fclose(f);
        }
    }
    // Without arguments the last one would be argv[0], the program's own path, hence the argc
    // test.
    if (const char *add = std::getenv("FAKE_APPEND"); add && argc > 1) {
        if (FILE *f = std::fopen(argv[argc - 1], "a")) {
            std::fputs(add, f);
            std::fclose(f);
        }
    }
    const char *st = std::getenv("FAKE_STATUS");
    // atoi turns text without a leading number into 0.
    return st ? std::atoi(st) : 0;
}
