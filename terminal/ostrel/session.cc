/*
 * Opens, writes, checks and closes the archive behind a run, whatever its kind, and talks to the
 * operator when a volume ends or fails. The buffer hands full pieces to a writer callback:
 * outflush gives them to a child process, while volume_flush treats each as a whole disk. Both end
 * in write_all on dev_, the device shared by these methods. A writer still running has to be
 * collected by outwait before the device is closed or another piece is started. Time spent at
 * prompts is added to waited.
 */
#include "session.h"

#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace ostrel {

// A single quote can't appear inside single quotes, so it closes them, adds an escaped quote and
// reopens them: it's becomes 'it'\''s'. An empty word becomes '' so that it still counts as an
// argument.
std::string shell_quote(const std::string& w) {
    if (!w.empty() && w.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                           "0123456789_./:=@%+,-") == std::string::npos)
        return w;
    std::string out = "'";
    for (char c : w) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The order of tests matters: a leading ! wins over a colon, so a command may contain colons. In
// box=/opt/x:dev the host is box, the program to run there is /opt/x and the path is dev; without
// the = part the program is prog.
ArchiveName classify_archive(const std::string& name, const std::string& prog, bool writing,
                             uint64_t block, uint64_t count) {
    ArchiveName a;
    a.path = name;
    if (name == "-") {
        a.kind = A_STDIO;
    } else if (name[0] == '!') {
        a.kind = A_COMMAND;
        a.command = name.substr(1);
    } else if (size_t colon = name.find(':'); colon != std::string::npos) {
        a.kind = A_REMOTE;
        std::string host = name.substr(0, colon), program = prog;
        if (size_t eq = host.find('='); eq != std::string::npos) {
            program = host.substr(eq + 1);
            host = host.substr(0, eq);
        }
        // rsh joins these words into one line for the remote shell, which is why the program and
        // path are quoted. The far side does the opposite half of the transfer, taking raw bytes
        // with -O when this side writes and sending them with -I when it reads.
        a.argv = {"rsh", host, shell_quote(program), writing ? "-O" : "-I", "-b",
                  std::to_string(block), "-c", std::to_string(count),
                  shell_quote(name.substr(colon + 1))};
    }
    return a;
}

Session::Session(Settings& s, Messages& msg, mode_t mask, bool writing, bool tty_allowed)
    : kids(msg), s_(s), msg_(msg), mask_(mask), writing_(writing), tty_allowed_(tty_allowed) {
    kids.mask = mask;
}

bool Session::try_open() {
    int fd = -1;
    switch (name.kind) {
    case A_STDIO: fd = writing_ ? 1 : 0; break;
    case A_FILE:
        // The creation mode has the saved mask applied by hand: a mask of 022 gives 0644.
        fd = writing_ ? ::open(name.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666 & ~mask_)
                      : ::open(name.path.c_str(), O_RDONLY);
        break;
    case A_COMMAND:
    case A_REMOTE: {
        int p[2];
        // When writing, the child reads p[0] and this process keeps p[1]; when reading, the roles
        // change over. Each side closes the end it doesn't use, since a leftover write end would
        // keep the reader from seeing end of file. Close-on-exec doesn't carry over to the dup2
        // copies, so the command keeps its standard streams.
        if (pipe2(p, O_CLOEXEC) != 0) msg_.fatal(name.path, sys_text(errno));
        pid_t pid = kids.start("pipeopen()", false);
        if (pid == 0) {
            if (tty_ >= 0) ::close(tty_);
            int nul = ::open("/dev/null", O_RDWR);
            dup2(writing_ ? p[0] : p[1], writing_ ? 0 : 1);
            dup2(nul, writing_ ? 1 : 0);
            ::close(p[0]), ::close(p[1]), ::close(nul);
            if (name.kind == A_COMMAND) {
                const char* sh = std::getenv("SHELL");
                if (!sh || !*sh) sh = "/bin/sh";
                execl(sh, sh, "-c", name.command.c_str(), static_cast<char*>(nullptr));
                msg_.error(sh, sys_text(errno));
            } else {
                std::vector<char*> argv;
                for (auto& a : name.argv) argv.push_back(const_cast<char*>(a.c_str()));
                argv.push_back(nullptr);
                execvp("rsh", argv.data());
                msg_.error("rsh", sys_text(errno));
            }
            // Reached when exec failed. The child must not return into the parent's code; its
            // status 1 is noticed when close() waits for it.
            _exit(1);
        }
        ::close(writing_ ? p[0] : p[1]);
        fd = writing_ ? p[1] : p[0];
        child_ = pid;
        break;
    }
    }
    if (fd < 0) return false;
    dev_ = FdDevice(fd);
    if (buf) buf->set_device(&dev_);
    return true;
}

void Session::open() {
    if (!try_open()) msg_.fatal(name.path, sys_text(errno));
}

// The writer child is collected first because it still uses the device. dev_ is then reset, so a
// second close returns early. The descriptor must be closed before waiting for a command, which
// may otherwise go on waiting for the end of its input.
void Session::close() {
    outwait();
    int fd = dev_.fd();
    if (fd < 0) return;
    dev_ = FdDevice(-1);
    if (name.kind == A_STDIO) return;
    if (::close(fd) != 0 && name.kind == A_FILE) msg_.error(name.path, sys_text(errno));
    if (child_) {
        pid_t c = child_;
        child_ = 0;
        if (kids.wait(c, "pipewait()") != 0) msg_.fatal(name.path, "Pipeline error");
    }
}

std::string Session::ask(const std::string& prompt) {
    // The terminal is opened at the first question and the result is kept: -1 means it can't be
    // used, and later calls don't try again.
    if (tty_ == -2) {
        tty_ = tty_allowed_ ? ::open("/dev/tty", O_RDWR) : -1;
        if (tty_allowed_ && tty_ < 0) msg_.error("/dev/tty", sys_text(errno));
        else if (tty_ >= 0 && !isatty(tty_)) msg_.error("/dev/tty", "Is not a tty");
    }
    if (tty_ < 0) msg_.fatal("/dev/tty", "Unavailable");
    if (write(tty_, prompt.data(), prompt.size()) < 0) msg_.fatal("/dev/tty", sys_text(errno));
    std::string answer;
    for (;;) {
        char c;
        ssize_t n = read(tty_, &c, 1);
        if (n < 0 && errno == EINTR) {
            if (buf && buf->poll) buf->poll();
            continue;
        }
        if (n < 0) msg_.fatal("/dev/tty", sys_text(errno));
        if (n == 0 || c == '\n' || c == 4) break;
        // Characters beyond the limit are dropped but still read, so the rest of a long line
        // doesn't become the next answer.
        if (c != ' ' && c != '\t' && answer.size() < 19) answer += c;
    }
    return answer;
}

// Ends the current volume and asks for the next until it can be opened. The standard streams can't
// be changed for another volume, so there the run ends with status 1. The volume number goes up
// before the prompt is built, so that the prompt names the disk to insert.
void Session::next_volume(const char* reason) {
    time_t began = std::time(nullptr);
    outwait();
    close();
    msg_.offset(buf ? buf->count() : 0, reason);
    if (name.kind == A_STDIO) throw Exit{1};
    msg_.volume++;
    const char* p = msg_.prog.c_str();
    char prompt[2048];
    std::snprintf(prompt, sizeof prompt,
                  "%s: Ready for disk %u on \"%s\" (remove the disk when the light goes out)\n"
                  "%s: Type \"go\" (or \"GO\") when ready to proceed %s: \a",
                  p, msg_.volume, name.path.c_str(), p, s_.q ? "" : "(or \"quit\" to abort )");
    for (;;) {
        std::string a = ask(prompt);
        if (a == "quit") msg_.fatal(name.path, "Aborted");
        if (a != "go" && a != "GO") continue;
        // With -F the new volume isn't opened here, because volume_flush opens one for each buffer
        // it gets.
        if (s_.F && writing_) break;
        if (try_open()) break;
        msg_.offset(buf ? buf->count() : 0, sys_text(errno));
    }
    msg_.offset(buf ? buf->count() : 0, "Continuing");
    waited += std::time(nullptr) - began;
}

}  // namespace ostrel

namespace ostrel {

namespace {

// A segment private to this run: removed at once, so it goes when the
// last process attached to it ends, however the run ends.
uint8_t* shared_buffer(Messages& msg, size_t size) {
    int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) msg.fatal("shmget failed", sys_text(errno));
    void* p = shmat(id, nullptr, 0);
    // The error is saved because shmctl may overwrite errno before the result of shmat is tested.
    int err = errno;
    if (shmctl(id, IPC_RMID, nullptr) != 0) msg.error("shmctl failed (shmemfree)", sys_text(errno));
    if (p == reinterpret_cast<void*>(-1)) msg.fatal("shmat failed", sys_text(err));
    return static_cast<uint8_t*>(p);
}

}  // namespace

// Twice the buffer's size is reserved so that one half can be filled while a child writes the
// other. The vector is static because the buffer goes on using its memory after this call returns.
void Session::use_writer_child(ArcBuf& b) {
    size_t size = 2 * b.memory_size();
    uint8_t* mem;
    if (name.kind == A_COMMAND) {
        static std::vector<uint8_t> own;  // fork copies it for the child
        own.resize(size);
        mem = own.data();
    } else {
        mem = shared_buffer(msg_, size);
    }
    b.use_memory(mem);
    b.writer = [this](const uint8_t* data, size_t n, bool final) { outflush(data, n, final); };
}

// Writes everything in pieces of at most one block: 12000 bytes with a block of 5120 go out as
// 5120, 5120 and 1760. With in_child set a failure is returned to the caller. Otherwise an error
// ends the run, and a write of zero bytes moves to the next volume and continues there with the
// data still left.
bool Session::write_all(const uint8_t* data, size_t n, bool in_child) {
    size_t block = buf ? buf->block() : 5120;
    while (n) {
        ssize_t w = dev_.write(data, std::min(block, n));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            msg_.error(name.path, w < 0 ? sys_text(errno) : "Apparently full");
            if (in_child) return false;
            if (w < 0) throw Exit{1};
            next_volume("Apparently full");
            continue;
        }
        data += w, n -= static_cast<size_t>(w);
    }
    return true;
}

// Waiting for the previous writer first keeps the pieces in order and ensures its half is no
// longer in use when filling resumes. A forked child shares the file offset, so the next writer
// carries on where it stopped. If no child could be started, the data is written here. The final
// flush waits, so the last writer's failure isn't missed.
void Session::outflush(const uint8_t* data, size_t n, bool final) {
    if (volume_mode_) return volume_flush(data, n, final);
    outwait();
    if (n) {
        pid_t pid = kids.start("outflush()", true, s_.F);
        if (pid == 0) {
            // Asks for a higher priority; a refusal is ignored because the write works without it.
            if (nice(-40) == -1) {
            }
            _exit(write_all(data, n, true) ? 0 : 1);
        }
        if (pid < 0) write_all(data, n, false);
        else writer_ = pid;
    }
    if (final) outwait();
}

void Session::outwait() {
    if (!writer_) return;
    pid_t p = writer_;
    // Cleared before the wait, so that a close() after a failure doesn't wait for the same child
    // again. A child's write error shows up here, which may be one buffer after it happened.
    writer_ = 0;
    if (kids.wait(p, "outwait()") != 0) msg_.fatal(name.path, "Child error");
}

// Works in either order with use_writer_child: an existing writer is left in place, and outflush
// checks volume_mode_ and passes its data on to volume_flush.
void Session::use_volume_mode(ArcBuf& b) {
    volume_mode_ = true;
    if (!b.writer) {
        b.writer = [this](const uint8_t* data, size_t n, bool final) {
            volume_flush(data, n, final);
        };
    }
}

// One whole volume, by the writer child with -f.
bool Session::write_volume(const uint8_t* data, size_t n) {
    std::fputs("Writing the disk...\n", stderr);
    // in_child is true even in this process, so that a failure comes back as false and leads to
    // the failure menu instead of ending the run. With -f the child is waited for at once, so its
    // result is known before the volume is verified or closed.
    if (!s_.f) return write_all(data, n, true);
    pid_t pid = kids.start("outflush()", true, true);
    if (pid == 0) {
        if (nice(-40) == -1) {
        }
        _exit(write_all(data, n, true) ? 0 : 1);
    }
    if (pid < 0) return write_all(data, n, true);
    return kids.wait(pid, "outwait()") == 0;
}

bool Session::verify(const uint8_t* data, size_t n) {
    if (name.kind == A_COMMAND || name.kind == A_REMOTE) {
        msg_.error("Can't verify a piped command", "");
        // A pipe can't be read back, so the volume counts as good after the message.
        return true;
    }
    size_t block = buf ? buf->block() : 5120;
    std::vector<uint8_t> back;
    try {
        back.resize(block);
    } catch (const std::bad_alloc&) {
        msg_.fatal(name.path, "Cannot allocate Verify I/O buffer");
    }
    close();
    bool was = writing_;
    // try_open picks its flags by writing_; left true, it would truncate the volume just written.
    // The old value is restored before the result is looked at, so a failed open can't leave the
    // session in reading mode.
    writing_ = false;
    bool opened = try_open();
    writing_ = was;
    if (!opened) {
        msg_.error(name.path, "re-open for verify failed");
        return false;
    }
    std::fputs("Verifying...\n", stderr);
    bool ok = true;
    for (size_t at = 0; ok && at < n; at += block) {
        size_t want = std::min(block, n - at);
        ssize_t got = dev_.read(back.data(), want);
        // A read shorter than wanted counts as a failure, even if more data might follow. Just the
        // last piece may be smaller than a block, and want already allows for that.
        if (got != static_cast<ssize_t>(want)) {
            msg_.error(name.path, "Read returned short");
            std::fprintf(stderr, "Read %d wanted %d bytes\n", static_cast<int>(got),
                         static_cast<int>(want));
            ok = false;
        } else if (std::memcmp(back.data(), data + at, want) != 0) {
            msg_.error(name.path, "Verify failed");
            ok = false;
        }
    }
    close();
    return ok;
}

// Repeats until the volume has been written and, with -K, verified. Answer 1 retries directly, 3
// retries after a successful format, and 2 formats and asks again. A retry that fails opens a new
// menu by recursion; the time so far is added to waited first, and the inner call counts from its
// own start.
void Session::failure_menu(const char* what, const uint8_t* data, size_t n) {
    time_t began = std::time(nullptr);
    char menu[1024];
    std::snprintf(menu, sizeof menu,
                  "%s: %s of disk %u has FAILED (try option #3 first)!\a\n\tEnter 1 to RETRY this "
                  "disk\n\tEnter 2 to REFORMAT this disk\n\a\tEnter 3 to REFORMAT AND THEN RETRY "
                  "this disk if the format works\n%s",
                  msg_.prog.c_str(), what, msg_.volume,
                  s_.q ? "" : "\tEnter \"quit\" to ABORT the backup\n\a");
    for (;;) {
        std::string a = ask(menu);
        if (a == "quit") msg_.fatal(name.path, "Quiting during a verify");
        if (a == "2" || a == "3") {
            int st = std::system(s_.format_cmd.c_str());
            bool formatted = st == 0;
            std::fputs(formatted ? "Format successful!\n" : "Format failed!\n", stderr);
            if (a == "2" || !formatted) continue;
        } else if (a != "1") {
            continue;
        }
        // A failed write leaves the device open, so it is closed here and the retry starts at the
        // beginning of the volume.
        close();
        if (!try_open()) continue;
        bool ok = write_volume(data, n);
        waited += std::time(nullptr) - began;
        if (!ok) return failure_menu("Writing", data, n);
        if (s_.K && !verify(data, n)) return failure_menu("Verify", data, n);
        return;
    }
}

void Session::volume_flush(const uint8_t* data, size_t n, bool final) {
    if (n == 0 && final) return;  // the last volume was full to its end
    // If the volume can't be opened, the menu does the opening and writing itself, so the same
    // data isn't written again here.
    if (!try_open()) {
        msg_.error(name.path, sys_text(errno));
        failure_menu("Writing", data, n);
        close();
        if (!final) next_volume("Disk's output limit reached (disk one)");
        return;
    }
    if (!write_volume(data, n)) failure_menu("Writing", data, n);
    else if (s_.K && !verify(data, n)) failure_menu("Verify", data, n);
    close();
    // Prompts for the next disk without opening it; the next flush does that.
    if (!final) next_volume("Disk's output limit reached");
}

}  // namespace ostrel
