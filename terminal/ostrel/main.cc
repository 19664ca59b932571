// ostrel: writes, reads and lists cpio archives.
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <ctime>

#include "buffer.h"
#include "members.h"
#include "msg.h"
#include "options.h"
#include "session.h"

using namespace ostrel;

namespace {

// Set by the handler and read by ordinary code, hence volatile and the one integer type that C
// lets a handler write without tearing.
volatile sig_atomic_t g_interrupted = 0;

void on_sigint(int) { g_interrupted = 1; }

// Throws from ordinary code rather than from the handler, so destructors run and main can still
// write the status file. An interrupt therefore takes effect at the next poll.
void poll_interrupt() {
    if (g_interrupted) throw Exit{2};
}

// A run in the background has SIGINT ignored, and no terminal to prompt on.
bool sigint_was_default() {
    struct sigaction old;
    return sigaction(SIGINT, nullptr, &old) == 0 && old.sa_handler != SIG_IGN;
}

void finish(Messages& msg, const Settings& s, uint64_t bytes, int64_t secs, int64_t waited,
            const char* word, bool to_stderr);
int pass_mode(Run& r, uid_t uid, Messages& msg, Settings& s);

// Checks the options, builds the session and its buffer, runs the mode's function, then closes and
// prints statistics. Early exits return a status or throw Exit, which main turns into one.
int run(int argc, char** argv, Messages& msg, Settings& s) {
    const char* slash = std::strrchr(argv[0], '/');
    msg.prog = slash ? slash + 1 : argv[0];
    // The mask can only be read by setting it. The old value goes to Session, and from here on new
    // files get the mode bits asked for.
    mode_t mask = umask(0);
    uid_t uid = getuid();
    // A write to a closed pipe then fails with EPIPE instead of killing the process before
    // anything can be reported.
    signal(SIGPIPE, SIG_IGN);

    OptError oe = parse_options(argc, argv, uid == 0, s);
    if (oe.kind == OptError::VERSION) {
        std::printf("%s: Version %s dated %s\n", msg.prog.c_str(), "2.3", "25 Sep 91");
        return 0;
    }
    // The status file is not open yet, so option errors reach the standard error stream alone.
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
    // With -F one buffer holds a whole volume; otherwise it is count blocks, by default 1 * 5120
    // bytes.
    uint64_t bufsize = s.F ? s.volsize : s.count * s.block;
    if (s.volsize && s.volsize < s.block) {
        std::fprintf(stderr, "Media size %llu is less than buffer size %llu\n",
                     static_cast<unsigned long long>(s.volsize),
                     static_cast<unsigned long long>(s.block));
        return usage();
    }
    // Filled in after parsing, when the block size is final. An explicit -e 0 ends up here too.
    if (!s.unit) s.unit = s.block;
    if (s.words.empty()) return usage();
    bool writing = s.mode == 'o' || s.mode == 'O';
    if (s.mode == 'p') {
        // Run holds a reference to a buffer, so it gets one with no device and zero size.
        ArcBuf none(nullptr, msg, s.block, 0);  // -p has no archive
        Run r(s, msg, none);
        return pass_mode(r, uid, msg, s);
    }
    if (s.words.size() > 1) msg.fatal(s.words[1], "Extraneous argument");
    msg.archive = s.words[0];
    const std::string& name = msg.archive;
    // sigint_was_default must be asked before the handler is installed below; afterwards it would
    // answer yes even for a background run.
    Session ses(s, msg, mask, writing, s.F || sigint_was_default());
    ses.name = classify_archive(name, msg.prog, writing, s.block, s.count);
    // With -g the run changes directory between files, after which a relative archive name would
    // point somewhere else.
    if (s.g && name[0] != '/' && name[0] != '!') msg.fatal(name, "Relative pathname");

    struct sigaction sa {};
    sa.sa_handler = on_sigint;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);  // no SA_RESTART: a blocked read returns

    // Writing volumes with -F is the session's: the buffer is one volume.
    bool volumes = s.F && writing;
    ArcBuf buf(ses.device(), msg, s.block, bufsize, volumes ? 0 : s.volsize);
    ses.buf = &buf;
    if (s.f && writing) ses.use_writer_child(buf);
    if (volumes) ses.use_volume_mode(buf);
    else ses.open();
    buf.poll = poll_interrupt;
    buf.next_volume = [&](const char* reason) { ses.next_volume(reason); };
    buf.stop_at_end = s.mode == 'I';
    Run r(s, msg, buf);
    r.start = std::time(nullptr);
    r.uid = uid;
    r.poll = poll_interrupt;
    r.kids = &ses.kids;
    switch (s.mode) {
    case 'o': write_archive(r); break;
    case 'i': extract_archive(r); break;
    case 't': list_archive(r); break;
    case 'I': copy_in_raw(r); break;
    case 'O': copy_out_raw(r); break;
    }
    // What remains are files whose link count promised more names than the run met. Reporting them
    // leaves the exit status alone.
    if (s.u)
        for (const LinkEntry* e : r.links.unseen()) msg.error(e->names[0], "Unseen link(s)");
    // Closing comes before the success lines, so an Exit thrown there leaves no claim of success
    // behind. Time spent waiting is taken out of the seconds reported.
    ses.close();
    finish(msg, s, buf.count(), std::time(nullptr) - r.start - ses.waited, ses.waited,
           writing ? "written" : "read",
           // -I's copy is on the standard output: the line must not join it.
           s.mode == 't' || s.mode == 'I' || (writing && ses.stdio()));
    return 0;
}

// The statistics line (-z) and the status file's success line (-L).
void finish(Messages& msg, const Settings& s, uint64_t bytes, int64_t secs, int64_t waited,
            const char* word, bool to_stderr) {
    if (s.z) {
        FILE* to = to_stderr ? stderr : stdout;
        std::fprintf(to, "%s: %s bytes %s in %lld seconds. The backup was successfull!\n",
                     msg.prog.c_str(), size_text(bytes).c_str(), word,
                     static_cast<long long>(secs));
    }
    if (msg.status)
        std::fprintf(msg.status,
                     "%s: Successfully backed up %s bytes %s in %lld seconds (+waited %d seconds "
                     "for disk swapping (%u disks)) finished at %s",
                     msg.prog.c_str(), size_text(bytes).c_str(), word,
                     static_cast<long long>(secs), static_cast<int>(waited), msg.volume,
                     ctime_text(std::time(nullptr)).c_str());
}

int pass_mode(Run& r, uid_t uid, Messages& msg, Settings& s) {
    r.start = std::time(nullptr);
    r.uid = uid;
    pass_files(r, s.words);
    // The byte count comes from r.passed, since the buffer made for -p carries no data.
    finish(msg, s, r.passed, std::time(nullptr) - r.start, 0, "transferred", false);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Both are declared outside the try so that the status file can still be reached after an
    // Exit.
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
