// The archive of a run: a file or device, the standard input or output, a
// command's pipe ("!cmd") or a remote archive through rsh; the terminal
// for prompts and the change from one volume to the next.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "buffer.h"
#include "child.h"
#include "msg.h"
#include "options.h"

namespace ostrel {

enum ArchiveKind { A_FILE, A_STDIO, A_COMMAND, A_REMOTE };

// How an archive name is to be opened. For a remote archive `argv` is the
// rsh command; for a command archive `command` the shell's text.
struct ArchiveName {
    ArchiveKind kind = A_FILE;
    std::string path;
    std::string command;
    std::vector<std::string> argv;
};

ArchiveName classify_archive(const std::string& name, const std::string& prog, bool writing,
                             uint64_t block, uint64_t count);

// A word as the remote shell reads it: quoted unless plainly safe.
std::string shell_quote(const std::string& word);

class Session {
  public:
    Session(Settings& s, Messages& msg, mode_t mask, bool writing, bool tty_allowed);

    void open();          // fatal on failure
    bool try_open();      // false with errno on failure
    void close();         // waits for a command's child
    void next_volume(const char* reason);
    // The answer to a prompt, blanks and tabs dropped, at most 19 kept.
    std::string ask(const std::string& prompt);

    ArchiveName name;
    Device* device() { return &dev_; }
    bool stdio() const { return name.kind == A_STDIO; }
    // -f: the buffer in shared memory of two halves, each full one written
    // by a child of its own while the next is filled.
    void use_writer_child(ArcBuf& b);
    // -F: each full buffer is one volume, opened afresh, written whole and,
    // with -K, read back and compared; failures go to the failure menu.
    void use_volume_mode(ArcBuf& b);
    void outwait();
    int64_t waited = 0;
    ArcBuf* buf = nullptr;
    Children kids;

  private:
    Settings& s_;
    Messages& msg_;
    mode_t mask_;
    bool writing_, tty_allowed_;
    int tty_ = -2;  // -2: not opened yet
    pid_t child_ = 0;
    pid_t writer_ = 0;
    void outflush(const uint8_t* data, size_t n, bool final);
    void volume_flush(const uint8_t* data, size_t n, bool final);
    bool write_volume(const uint8_t* data, size_t n);
    bool verify(const uint8_t* data, size_t n);
    void failure_menu(const char* what, const uint8_t* data, size_t n);
    bool volume_mode_ = false;
    bool write_all(const uint8_t* data, size_t n, bool in_child);
    FdDevice dev_{-1};
};

}  // namespace ostrel
