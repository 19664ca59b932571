// ostrel: writes, reads and lists cpio archives.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <memory>

#include "buffer.h"
#include "members.h"
#include "msg.h"
#include "options.h"

using namespace ostrel;

namespace {

volatile sig_atomic_t g_interrupted = 0;

void on_sigint(int) { g_interrupted = 1; }

void poll_interrupt() {
    if (g_interrupted) throw Exit{2};
}

struct Archive {
    int fd = -1;
    bool stdio = false;
};

int open_archive(const Settings& s, const std::string& name, bool writing, mode_t mask,
                 Archive& a) {
    if (name == "-") {
        a.fd = writing ? 1 : 0;
        a.stdio = true;
        return 0;
    }
    a.fd = writing ? open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666 & ~mask)
                   : open(name.c_str(), O_RDONLY);
    (void)s;
    return a.fd < 0 ? -1 : 0;
}

int run(int argc, char** argv, Messages& msg, Settings& s) {
    const char* slash = std::strrchr(argv[0], '/');
    msg.prog = slash ? slash + 1 : argv[0];
    mode_t mask = umask(0);
    uid_t uid = getuid();
    signal(SIGPIPE, SIG_IGN);

    OptError oe = parse_options(argc, argv, uid == 0, s);
    if (oe.kind == OptError::VERSION) {
        std::printf("%s: Version %s dated %s\n", msg.prog.c_str(), "2.3", "25 Sep 91");
        return 0;
    }
    if (oe.kind == OptError::FATAL) msg.fatal(oe.object, oe.text);
    auto usage = [&]() -> int {
        std::fputs(usage_text(msg.prog).c_str(), stderr);
        throw Exit{1};
    };
    if (oe.kind == OptError::USAGE || !s.mode) return usage();
    if (!s.status_file.empty()) {
        msg.status = std::fopen(s.status_file.c_str(), "a");
        if (!msg.status) {
            std::fprintf(stderr, "Can't open %s to append, get help\n", s.status_file.c_str());
            return 1;
        }
    }
    if (s.F && !s.volsize) return usage();
    uint64_t bufsize = s.F ? s.volsize : s.count * s.block;
    if (s.volsize && s.volsize < s.block) {
        std::fprintf(stderr, "Media size %llu is less than buffer size %llu\n",
                     static_cast<unsigned long long>(s.volsize),
                     static_cast<unsigned long long>(s.block));
        return usage();
    }
    if (!s.unit) s.unit = s.block;
    if (s.words.empty()) return usage();
    if (s.mode == 'p' || s.mode == 'I' || s.mode == 'O' || s.f || s.F || s.Z)
        msg.fatal(std::string("-") + (s.f ? 'f' : s.F ? 'F' : s.Z ? 'Z' : s.mode),
                  "Not supported in this version");
    if (s.words.size() > 1) msg.fatal(s.words[1], "Extraneous argument");
    msg.archive = s.words[0];
    const std::string& name = msg.archive;
    if (name[0] == '!' || name.find(':') != std::string::npos)
        msg.fatal(name, "Command and remote archives are not supported in this version");
    if (s.g && name[0] != '/' && name[0] != '!') msg.fatal(name, "Relative pathname");

    struct sigaction sa {};
    sa.sa_handler = on_sigint;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);  // no SA_RESTART: a blocked read returns

    bool writing = s.mode == 'o' || s.mode == 'O';
    Archive a;
    if (open_archive(s, name, writing, mask, a) != 0) msg.fatal(name, sys_text(errno));
    FdDevice dev(a.fd);
    ArcBuf buf(&dev, msg, s.block, bufsize, s.volsize);
    buf.poll = poll_interrupt;
    buf.next_volume = [&](const char* reason) {
        msg.offset(buf.count(), reason);
        throw Exit{1};
    };
    Run r(s, msg, buf);
    r.start = std::time(nullptr);
    r.uid = uid;
    r.poll = poll_interrupt;
    switch (s.mode) {
    case 'o': write_archive(r); break;
    case 'i': extract_archive(r); break;
    case 't': list_archive(r); break;
    }
    if (s.u)
        for (const LinkEntry* e : r.links.unseen()) msg.error(e->names[0], "Unseen link(s)");
    int64_t secs = std::time(nullptr) - r.start;
    const char* word = writing ? "written" : "read";
    if (s.z) {
        FILE* to = s.mode == 't' || (writing && a.stdio) ? stderr : stdout;
        std::fprintf(to, "%s: %s bytes %s in %lld seconds. The backup was successfull!\n",
                     msg.prog.c_str(), size_text(buf.count()).c_str(), word,
                     static_cast<long long>(secs));
    }
    if (msg.status)
        std::fprintf(msg.status,
                     "%s: Successfully backed up %s bytes %s in %lld seconds (+waited %d seconds "
                     "for disk swapping (%u disks)) finished at %s",
                     msg.prog.c_str(), size_text(buf.count()).c_str(), word,
                     static_cast<long long>(secs), 0, msg.volume,
                     ctime_text(std::time(nullptr)).c_str());
    if (!a.stdio && close(a.fd) != 0) msg.fatal(name, sys_text(errno));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Messages msg;
    Settings s;
    int status;
    try {
        status = run(argc, argv, msg, s);
    } catch (const Exit& e) {
        status = e.status;
    }
    std::fflush(stdout);
    if (status != 0 && msg.status)
        std::fprintf(msg.status, "%s: the backup has failed (status %d), died at %s",
                     msg.prog.c_str(), status, ctime_text(std::time(nullptr)).c_str());
    if (msg.status) std::fclose(msg.status);
    return status;
}
