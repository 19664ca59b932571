// The reader's session: one mailbox, its index and the user's options.
// Shared by the program's files; the pure pieces (index_file, scan, date,
// seq) know nothing of it.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "index_file.h"
#include "scan.h"

constexpr const char *kVersion = "14 Jun 1992 Update #43";
constexpr int kMaxStrip = 40;

// Thrown to get back to the command prompt; the message is printed first.
struct Abort {};

struct Profile {
    bool numberedlist = true, quicknflag = false, quickexit = true, controll = false;
    bool zbinsave = true, writemsg = false, ctrlfil = true, mdots = true, bdots = true;
    bool bprint = true, paging = false, verbose = true, strip = true;
    std::vector<std::string> strips = {"via",  "message", "remailed-date", "remailed-to", "sender",
                                       "mail", "article", "origin",        "received"};
    bool strips_given = false;
    std::string twowinfil, savebox, draftdir, draftorig = "draft_original";
    std::string sendprog = "/usr/norvane/skerry/bin/send";
    int pagesize = 22, linelength = 80;
};

struct Session {
    std::string login, home, shell = "sh", editor = "vi", term;
    std::string mailbox, index, savebox, save_default;
    std::string draft_orig, draft_work;
    bool move_flag = false;
    bool readonly = false;
    bool overflow = false;
    bool long_form = true;   // raw terminal, echoes
    bool modes_read = false; // the terminal's modes could be read
    bool loaded = false;
    bool rebuild = false; // an old-format index is written anew
    Profile opt;

    IndexHeader hdr;
    std::vector<Record> recs; // message n is recs[n - 1]
    int box_fd = -1;          // the mailbox, read-only
    FILE *idx = nullptr;      // the index, read-write and locked
    // What the last read saw of the mailbox, for noticing new mail.
    off_t seen_size = 0;
    struct timespec seen_mtime = {0, 0};

    int last_key = 0;
    bool inverse = false; // the selection runs from the last to the first
    int page_lines = 0;   // lines counted since the prompt

    // Output of the put, move and list commands.
    FILE *out = nullptr;
    bool out_pipe = false;
    pid_t out_pid = -1;
    std::string out_name;
    bool list_separate = false, list_first_done = false;
};

extern Session S;
extern volatile sig_atomic_t g_intr, g_hup, g_pipe, g_tstp;

Record &cur(); // the current record (S.hdr.current)
ScanOptions scan_options();

// box.cc
void mbox_load(int mode);
void mbox_check();
void mbox_undigest();
void mbox_overwrite();
void binwrite();
void binupdate(int n);
void binheader();
void putmsg(FILE *fp);
void text_copy(FILE *fp);
void body_copy(FILE *fp);
std::string message_text(const Record &r);
void hdr_fetch_current(unsigned want, Headers *h);
[[noreturn]] void mbox_exit(int status);
bool mailbox_changed();
void release_index();

// term.cc
void read_modes();
void rawmode();
void cookedmode();
int read_key();
int read_key_skip_blanks();
std::string read_line_raw(int first, size_t maximum);
bool confirm(const char *text, bool clear);
[[noreturn]] void cmd_abort(const char *message);
[[noreturn]] void write_failed(); // a short write to the output
void skip_line();
void install_signals();
void check_signals();
void echo(const char *text);
void hold_signals(bool hold);
extern int g_erase;
extern bool g_eof; // the input has ended
void arm_interrupt();

// commands.cc, xtra.cc
void command_loop();
void cmd_xtra();

// sequence.cc
std::vector<int> seq_read(int command);
void seq_apply(const std::vector<int> &sel, void (*op)());
void refuse_readonly(const char *text = "in READONLY mode - ignored\r\n");
void require_messages();
int current_or_first(); // the current message, or 1 when none
Record &rec(int n);
std::vector<int> select_where(bool (*pred)(const Record &));
void confirm_or_abort(const char *text = nullptr);

// output.cc
void op_put();
void op_move();
void op_list();
void op_body();
void type_one();
void list_line(FILE *fp, bool terminal);
void line_out(FILE *fp, const std::string &line);
std::string ask_output(const char *question, const std::string &dflt);
void output_run(const std::string &name, void (*op)(), bool once, void (*finish)(),
                const std::vector<int> &sel, bool ask_create = true);
void answer(const std::vector<int> &sel, bool two_window);
void forward(const std::vector<int> &sel);
void resend(const std::vector<int> &sel, const std::string &address);
void copy_draft(const std::vector<int> &sel);
int child(char kind, const std::string &arg = "");
void status();
void flag_words(FILE *fp, const Record &r);

// profile.cc
void profile(FILE *fp);
