// Typing, list lines, output to files and pipes, answering, forwarding,
// resending and the children the reader starts.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "skerry/lock.h"
#include "skerry/settings.h"
#include "skerry/text.h"
#include "tobrin.h"

namespace {

constexpr size_t kSubjectMax = 520;
constexpr const char *kResend = "/usr/norvane/skerry/bin/resend";

struct sigaction g_start_int, g_start_quit; // as the program found them
bool g_start_saved = false;
std::string g_fwd_tmp;
std::string g_to, g_cc, g_subject;
std::vector<int> g_moved; // moved, to be marked deleted once the output is closed

// Only the first call records. It must come before child sets SIGINT to be ignored, because an
// ignored signal stays ignored across exec and the started program would inherit that.
void save_start_dispositions() {
    if (g_start_saved)
        return;
    sigaction(SIGINT, nullptr, &g_start_int);
    sigaction(SIGQUIT, nullptr, &g_start_quit);
    g_start_saved = true;
}

bool stripped_header(const std::string &line) {
    for (const std::string &k : S.opt.strips)
        if (line.size() >= k.size() &&
            ci_prefix(line.c_str(), k.c_str(), static_cast<int>(k.size())))
            return true;
    return false;
}

// Bell, backspace, tab, newline and return pass unchanged, as do bytes from 0x80 up. The other
// characters below 32 become a caret and the character 64 higher, so escape, 27, shows as ^[ with
// code 91.
std::string filtered(const std::string &line) {
    if (!S.opt.ctrlfil)
        return line;
    std::string out;
    for (char c : line) {
        unsigned char u = static_cast<unsigned char>(c);
        bool shown = (u < 0x20 && u != 7 && u != 8 && u != 9 && u != 10 && u != 13) || u == 0x7f;
        if (shown) {
            out += '^';
            out += static_cast<char>(u + 64);
        } else {
            out += c;
        }
    }
    return out;
}

// Asks in raw mode while typing runs in normal mode.
bool page_question(const char *text) {
    rawmode();
    bool yes = confirm(text, true);
    cookedmode();
    // A no leaves through cmd_abort, which ends the typing. For a yes the result tells whether the
    // key was a newline, which line_out takes as a wish for one more line.
    if (!yes)
        cmd_abort("");
    return S.last_key == '\n';
}

void header_line(FILE *fp, int n, const Record &r) {
    std::fprintf(fp, "(Message # %d: %ld bytes", n, static_cast<long>(r.length));
    flag_words(fp, r);
    std::fprintf(fp, ")\n");
}

// An argument that came out of a message must never read as an option.
std::string not_option(const std::string &a) {
    return !a.empty() && a[0] == '-' ? " " + a : a;
}

void add_address(std::string *list, const std::string &a) {
    if (a.empty())
        return;
    if (!list->empty())
        *list += ',';
    *list += a;
}

std::string strip_re(std::string s) {
    for (;;) {
        if (ci_prefix(s.c_str(), "re:", 3))
            s.erase(0, 3);
        else if (ci_prefix(s.c_str(), "reply to:", 9))
            s.erase(0, 9);
        else
            break;
        s.erase(0, s.find_first_not_of(" \t"));
        break;
    }
    return s;
}

// Adds a further piece to a subject without passing its limit.
void add_subject_piece(std::string *subject, const std::string &piece, size_t room_needed) {
    // The arithmetic is signed because the first piece is not limited and may exceed kSubjectMax.
    // With 500 characters used room is 21: a piece of 15 leaves 6, not more than a room_needed of
    // 9, so only the dots are added. Once room is 7 or less even those are left out.
    long room = static_cast<long>(kSubjectMax + 1) - static_cast<long>(subject->size());
    if (room - static_cast<long>(piece.size()) > static_cast<long>(room_needed))
        *subject += piece;
    else if (room > 7)
        *subject += "\n...";
}

// Collects children until wait reports none left, so none stays a zombie, and keeps the status of
// pid alone. A signal that interrupts wait only repeats it; 0 comes back if pid was never seen.
int wait_all(pid_t pid) {
    int status = 0, got = 0;
    for (;;) {
        pid_t w = wait(&got);
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            break;
        if (w == pid)
            status = got;
    }
    return status;
}

// Runs program (found along PATH) with args, args[0] being its name.
[[noreturn]] void exec_child(const std::string &program, const std::vector<std::string> &args) {
    // Runs in the child after fork. The saved dispositions replace those set since, so SIGINT
    // being ignored in child does not pass on to the new program.
    sigaction(SIGINT, &g_start_int, nullptr);
    sigaction(SIGQUIT, &g_start_quit, nullptr);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGTSTP, SIG_DFL);
    // Descriptors 3 to 59 are closed so that the program does not keep the reader's files and
    // pipes open; 0, 1 and 2 stay.
    for (int fd = 3; fd < 60; fd++)
        close(fd);
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execvp(program.c_str(), argv.data());
    std::fprintf(stderr, "Can't execute %s\r\n", program.c_str());
    // _exit skips the flushing of stdio buffers copied by fork, which could print the reader's
    // pending text twice.
    _exit(255);
}

std::string composer() {
    return S.opt.sendprog;
}

// The program and arguments of a child kind.
std::vector<std::string> child_args(char kind, const std::string &arg) {
    // Only the default kind reads arg, and gives it to the shell as one command. The others build
    // a list with one entry per argument, so blanks or quotes in an address or subject split
    // nothing.
    switch (kind) {
    case 'a':
        return {composer(), not_option(g_to), "-c", g_cc, "-s", g_subject};
    case 'A':
        return {composer(), not_option(g_to), "-c", g_cc, "-s", g_subject,
                "-f",       S.draft_work,     "-n"};
    case 'f':
        if (g_subject.empty())
            return {composer(), "-f", g_fwd_tmp, "-c", g_subject};
        return {composer(), "-f", g_fwd_tmp, "-c", "-s", g_subject};
    case 'S':
        return {composer()};
    case 'e':
        return {S.editor, S.draft_orig, S.draft_work};
    case 'd':
        return {"date"};
    case 'j':
        return {S.shell, "-t"};
    case 's':
        return {S.shell};
    default:
        return {S.shell, "-c", arg};
    }
}

bool close_output() {
    bool ok = true;
    if (S.out) {
        if (S.out_pipe) {
            // pclose waits for the command to end. Only a failed pclose counts as failure here,
            // not the command's exit status.
            ok = pclose(S.out) != -1;
        } else {
            // A file's copy is on disk before its messages count as saved;
            // a terminal or device has nothing to sync.
            struct stat st;
            bool regular = fstat(fileno(S.out), &st) == 0 && S_ISREG(st.st_mode);
            // The order matters: the flush hands stdio's data to the system, and fsync then puts
            // it on disk. The close runs even when either failed, since it is the left operand,
            // and ok keeps the earlier failure.
            ok = std::fflush(S.out) == 0 && (!regular || fsync(fileno(S.out)) == 0);
            ok = lk_fclose(S.out, S.out_name.c_str(), nullptr, nullptr) == 0 && ok;
        }
    }
    S.out = nullptr;
    arm_interrupt();
    return ok;
}

void write_text(FILE *fp, const std::string &text) {
    if (std::fwrite(text.data(), 1, text.size(), fp) != text.size())
        write_failed();
}

} // namespace

void flag_words(FILE *fp, const Record &r) {
    static const struct {
        int flag;
        const char *word;
    } kWords[] = {{F_DELETED, ", Deleted"},   {F_PUT, ", Put"},
                  {F_NEW, ", New"},           {F_KEEP, ", KEEP"},
                  {F_ANSWERED, ", Answered"}, {F_FORWARDED, ", Forwarded"}};
    for (const auto &w : kWords)
        if (r.flags & w.flag)
            std::fputs(w.word, fp);
}

void line_out(FILE *fp, const std::string &line) {
    check_signals();
    if (S.opt.paging && fp == stdout) {
        if (S.opt.controll && line.find('\f') != std::string::npos) {
            page_question("Formfeed. Continue?");
            S.page_lines = 0;
        }
        // A line counts by its bytes: 200 bytes at 80 columns give 200 / 80 + 1 = 3 screen lines.
        // The lower bound of 1 keeps a line length of zero from dividing by zero.
        S.page_lines += static_cast<int>(line.size()) / std::max(1, S.opt.linelength) + 1;
        // The question comes before the line that reaches the limit, with a page of 24 at a count
        // of 22. A newline sets the count to 21, so the next line asks again.
        if (S.page_lines >= S.opt.pagesize - 2) {
            // A newline goes on line by line; another yes starts a new page.
            S.page_lines = page_question("Continue?") ? S.opt.pagesize - 3 : 0;
        }
    }
    std::string out = filtered(line);
    if (std::fwrite(out.data(), 1, out.size(), fp) != out.size())
        write_failed();
}

void list_line(FILE *fp, bool terminal) {
    const Record &r = cur();
    char date[10];
    std::memcpy(date, r.datestr, 9);
    date[9] = 0;
    auto f = [&](int flag, char c) { return (r.flags & flag) ? c : ' '; };
    char buf[256];
    std::snprintf(buf, sizeof buf, "%4d%c%c%c%c%c%c%5ld: %-9.9s %-15.15s %.30s%s\n", S.hdr.current,
                  f(F_NEW, 'N'), f(F_DELETED, 'D'), f(F_KEEP, 'K'), f(F_ANSWERED, 'A'),
                  f(F_FORWARDED, 'F'), f(F_PUT, 'P'), static_cast<long>(r.length), date, r.from,
                  r.subject, terminal ? "\r" : "");
    line_out(fp, buf);
}

void type_one() {
    cookedmode();
    Record &r = cur();
    std::printf("(Message # %d: %ld bytes", S.hdr.current, static_cast<long>(r.length));
    flag_words(stdout, r);
    std::printf(")\n");
    // Cleared at this point, the flag goes even if typing is broken off; otherwise it goes at the
    // end, which an abort in line_out does not reach. The words above are printed first and still
    // show New.
    if (S.opt.quicknflag)
        r.flags &= ~F_NEW;
    std::string text = message_text(r);
    bool header = true, stripping = false;
    for (size_t pos = 0; pos < text.size();) {
        std::string_view piece = next_piece(text, static_cast<int64_t>(pos));
        std::string line(piece);
        pos += piece.size();
        if (header) {
            if (line == "\n") {
                header = false;
            } else if (S.opt.strip) {
                // A line that starts with a blank or tab continues the header above and shares its
                // fate, so stripping keeps its value. The first empty line ends the header, and
                // nothing is stripped after it.
                bool cont = line[0] == ' ' || line[0] == '\t';
                if (!cont)
                    stripping = stripped_header(line);
                if (stripping)
                    continue;
            }
        }
        line_out(stdout, line);
    }
    std::fflush(stdout);
    rawmode();
    r.flags &= ~F_NEW;
}

std::string ask_output(const char *question, const std::string &dflt) {
    // The answer is typed in normal mode, so each way out below, by throw or by return, must first
    // go back to raw mode.
    cookedmode();
    std::printf("%s", question);
    std::string line;
    for (;;) {
        int k = read_key();
        if (k == '\n' || (k == 4 && g_eof))
            break;
        if (line.size() >= 255) {
            rawmode();
            cmd_abort(" Line too long\r\n");
        }
        line += static_cast<char>(k);
    }
    line.erase(0, line.find_first_not_of(" \t"));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    if (!line.empty() && line[0] == '~') {
        // In ~bob/x the slash is at 4 and substr(1, 3) gives bob. ~/x gives an empty user, which
        // means the reader's own entry; ~bob without a slash takes the whole rest as the name.
        size_t slash = line.find('/');
        std::string user =
            line.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
        struct passwd *pw = user.empty() ? getpwuid(getuid()) : getpwnam(user.c_str());
        if (!pw) {
            rawmode();
            std::printf("~%s not found\r\n", user.c_str());
            throw Abort();
        }
        line = std::string(pw->pw_dir) + (slash == std::string::npos ? "" : line.substr(slash));
    }
    if (line.empty()) {
        if (dflt.empty()) {
            rawmode();
            cmd_abort("no filename specified\r\n");
        }
        line = dflt;
        std::printf("%s...\r\n", line.c_str());
    }
    rawmode();
    return line;
}

void op_put() {
    putmsg(S.out);
}

// Only the number is noted; output_run marks the message deleted after the output is closed, so a
// failed write leaves it in the mailbox.
void op_move() {
    putmsg(S.out);
    g_moved.push_back(S.hdr.current);
}

static void list_common(bool body) {
    // The list of all selected messages goes out once, before the first text. list_line works on
    // cur(), so the loop moves S.hdr.current and has to put it back.
    if (S.opt.numberedlist && !body && !S.list_first_done) {
        int keep = S.hdr.current;
        for (int n = 1; n <= S.hdr.count; n++)
            if (S.recs[static_cast<size_t>(n - 1)].flags & F_SELECTED) {
                S.hdr.current = n;
                list_line(S.out, false);
            }
        S.hdr.current = keep;
    }
    // Formfeeds go between messages, and also before the first when the numbered list stands above
    // it: list, feed, first, feed, second. With body set there is no list, and the first message
    // starts without a feed.
    bool first = !S.list_first_done;
    if (S.list_separate && (!first || (S.opt.numberedlist && !body)))
        write_text(S.out, "\f\n");
    // Neither this function nor output_run sets it back to false, so that must be done before a
    // new run, or the numbered list is left out.
    S.list_first_done = true;
    if (S.opt.numberedlist && !body)
        header_line(S.out, S.hdr.current, cur());
    if (body)
        body_copy(S.out);
    else
        text_copy(S.out);
    cur().flags &= ~F_NEW;
}

void op_list() {
    list_common(false);
}

void op_body() {
    list_common(true);
}

void output_run(const std::string &name, void (*op)(), bool once, void (*finish)(),
                const std::vector<int> &sel, bool ask_create) {
    S.out_name = name;
    S.out_pipe = false;
    // A run that ended in Abort may have left numbers here, and they would be marked deleted after
    // this one.
    g_moved.clear();
    if (name[0] == '|') {
        cookedmode();
        S.out = popen(name.c_str() + 1, "w");
        if (!S.out) {
            rawmode();
            cmd_abort("problem starting pipe command\r\n");
        }
        S.out_pipe = true;
    } else {
        int fd = lk_open(name.c_str(), O_WRONLY, nullptr, nullptr, 0);
        if (fd < 0 && errno == ENOENT) {
            if (ask_create) {
                char q[300];
                std::snprintf(q, sizeof q, "Create '%s'", name.c_str());
                if (!confirm(q, false))
                    throw Abort();
            }
            // O_EXCL makes this fail if another process created the file in the meantime. The new
            // file is closed and opened again through lk_open, the same way as one that already
            // existed.
            int c = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, mmbxprot);
            if (c < 0) {
                std::printf("can't create '%s'\r\n", name.c_str());
                throw Abort();
            }
            close(c);
            fd = lk_open(name.c_str(), O_WRONLY, nullptr, nullptr, 0);
            if (fd < 0) {
                std::printf("can't open '%s'\r\n", name.c_str());
                throw Abort();
            }
        }
        if (fd < 0) {
            if (errno == ETXTBSY)
                std::printf("'%s' is busy; try later\r\n", name.c_str());
            else
                std::printf("%s: %s\r\n", name.c_str(), std::strerror(errno));
            throw Abort();
        }
        lseek(fd, 0, SEEK_END);
        S.out = fdopen(fd, "a");
        if (!S.out) {
            close(fd);
            cmd_abort("can't fdopen outfile\n");
        }
    }
    cookedmode();
    if (once) {
        op();
    } else {
        for (int n : sel) {
            S.hdr.current = n;
            op();
        }
    }
    if (finish)
        finish();
    // The closing must come before the marks below, and they rely on write_failed not returning:
    // otherwise messages would be marked deleted without a complete copy.
    bool ok = close_output();
    rawmode();
    if (!ok)
        write_failed();
    // Moved messages leave the mailbox only once their copy is safe.
    for (int n : g_moved) {
        Record &r = S.recs[static_cast<size_t>(n - 1)];
        r.flags = (r.flags | F_DELETED) & ~F_KEEP;
    }
    g_moved.clear();
}

int child(char kind, const std::string &arg) {
    save_start_dispositions();
    std::vector<std::string> args = child_args(kind, arg);
    if (kind == 'j' && S.long_form)
        std::printf("jump into lower shell running: %s\r\n", S.shell.c_str());
    cookedmode();
    // An interrupt typed at the terminal reaches the whole foreground group. Ignoring it here
    // keeps the reader alive while the program deals with it; install_signals and arm_interrupt
    // follow once the program has ended.
    signal(SIGINT, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGTSTP, SIG_DFL);
    // Flushed before the fork so that the reader's pending text appears ahead of the program's
    // output.
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        std::string program = args[0];
        if (kind == 'e') {
            // With twowinfil set that program runs instead, but args[0] still names the editor, so
            // the choice of editor reaches it.
            program = S.opt.twowinfil.empty() ? S.editor : S.opt.twowinfil;
            args[0] = S.editor;
        }
        exec_child(program, args);
    }
    int status = pid > 0 ? wait_all(pid) : -1;
    install_signals();
    arm_interrupt();
    read_modes();
    rawmode();
    return status;
}

void copy_draft(const std::vector<int> &sel) {
    int fd = open(S.draft_orig.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mmbxprot);
    if (fd < 0) {
        std::printf("%s: %s\r\n", S.draft_orig.c_str(), std::strerror(errno));
        return;
    }
    FILE *fp = fdopen(fd, "w");
    if (!fp) {
        close(fd);
        std::printf("%s: %s\r\n", S.draft_orig.c_str(), std::strerror(errno));
        return;
    }
    int keep = S.hdr.current;
    bool first = true;
    for (int n : sel) {
        S.hdr.current = n;
        if (!first)
            std::fputs("\f\n", fp);
        first = false;
        if (S.opt.numberedlist)
            header_line(fp, n, cur());
        text_copy(fp);
    }
    S.hdr.current = keep;
    std::fclose(fp);
}

void answer(const std::vector<int> &sel, bool two_window) {
    g_to.clear();
    g_cc.clear();
    g_subject.clear();
    int keep = S.hdr.current;
    for (int n : sel) {
        S.hdr.current = n;
        list_line(stdout, true);
    }
    S.hdr.current = keep;
    bool with_to = false, with_cc = false;
    for (;;) {
        std::printf("copies to which original addresses: ");
        // One key decides, and the rest of its word is echoed for the user; only ? asks again, and
        // an unknown key aborts. The sender is answered whatever the choice.
        int k = read_key();
        if (k == '\n' || k == 'f') {
            echo(k == '\n' ? "from\r\n" : "rom\r\n");
        } else if (k == 'c') {
            echo("c'd\r\n");
            with_cc = true;
        } else if (k == 't') {
            echo("o\r\n");
            with_to = true;
        } else if (k == 'a') {
            echo("ll\r\n");
            with_to = with_cc = true;
        } else if (k == '?') {
            echo("\r\n");
            std::printf("all\r\ncc'd\r\nfrom [default]\r\nto\r\n");
            continue;
        } else {
            std::printf(" ?\r\n");
            throw Abort();
        }
        break;
    }
    skip_line();
    for (int n : sel) {
        S.hdr.current = n;
        Headers h;
        hdr_fetch_current(H_REPLY_TO | H_FROM | H_TO | H_CC | H_SUBJECT, &h);
        // A Reply-To field takes the place of From for that message. Original To and Cc addresses,
        // when chosen, both go to g_cc.
        add_address(&g_to, h.has_reply_to ? h.reply_to : h.from);
        if (with_to)
            add_address(&g_cc, h.to);
        if (with_cc)
            add_address(&g_cc, h.cc);
        if (h.has_subject) {
            std::string s = strip_re(h.subject);
            // The first subject gets the Re:, and later ones follow on lines of their own. The
            // five blanks make each a continuation line, so the header stays one field.
            if (g_subject.empty())
                g_subject = "Re:  " + s;
            else
                add_subject_piece(&g_subject, "\n     " + s, 9);
        }
    }
    // Tested before g_to, which is empty in this case too, so that the user is told the real
    // reason.
    if (sel.empty()) {
        std::printf("no messages to answer\r\n");
        throw Abort();
    }
    if (g_to.empty()) {
        std::printf("no From field in header\r\n");
        throw Abort();
    }
    if (two_window) {
        // The reply starts as an empty file. child 'e' opens it in the editor beside the originals
        // from copy_draft, and child 'A' then passes it to the composer. Each call waits for its
        // program, so the steps cannot overlap.
        int fd = open(S.draft_work.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mmbxprot);
        if (fd < 0) {
            std::printf("%s: %s\r\n", S.draft_work.c_str(), std::strerror(errno));
        } else {
            close(fd);
        }
        copy_draft(sel);
        child('e');
        child('A');
    } else {
        child('a');
    }
    for (int n : sel)
        S.recs[static_cast<size_t>(n - 1)].flags |= F_ANSWERED;
    if (two_window)
        unlink(S.draft_orig.c_str());
}

void forward(const std::vector<int> &sel) {
    for (int n : sel) {
        S.hdr.current = n;
        list_line(stdout, true);
    }
    // mkstemp writes the chosen name over the Xs, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/send.XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd < 0)
        cmd_abort("Unable to create temporary file\r\n");
    g_fwd_tmp = tmpl;
    FILE *fp = fdopen(fd, "w");
    g_subject.clear();
    int i = 0;
    bool ok = fp != nullptr;
    for (int n : sel) {
        S.hdr.current = n;
        if (ok) {
            std::fprintf(fp, "\n----- Forwarded message # %d:\n\n", ++i);
            text_copy(fp);
        }
        cur().flags |= F_FORWARDED;
        Headers h;
        hdr_fetch_current(H_SUBJECT, &h);
        if (h.has_subject) {
            std::string piece = std::string("[") + cur().from + ":  " + h.subject + "]";
            if (g_subject.empty())
                g_subject = piece;
            else
                add_subject_piece(&g_subject, "\n" + piece, 40);
        }
    }
    if (ok) {
        std::fputs("\n----- End of forwarded messages\n", fp);
        // The result of fclose counts because stdio may write the last data only now, so a full
        // disk can show here first.
        ok = std::fclose(fp) == 0;
    }
    if (!ok) {
        unlink(tmpl);
        write_failed();
    }
    child('f');
    // The composer is given the file by name, so it can be removed only after child has waited for
    // the composer to end.
    unlink(tmpl);
}

void resend(const std::vector<int> &sel, const std::string &address) {
    save_start_dispositions();
    int p[2];
    if (pipe(p) != 0)
        cmd_abort("problem starting pipe command\r\n");
    cookedmode();
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        // The program reads the messages from its standard input. The child must close its own
        // copy of the write end, or it would never see the end of that input.
        dup2(p[0], 0);
        close(p[0]);
        close(p[1]);
        exec_child(kResend, {kResend, address});
    }
    close(p[0]);
    S.out = fdopen(p[1], "w");
    S.out_pipe = false;
    if (!S.out) {
        close(p[1]);
        wait_all(pid);
        cmd_abort("problem starting pipe command\r\n");
    }
    for (int n : sel) {
        S.hdr.current = n;
        if (S.long_form)
            std::putchar('.');
        std::fflush(stdout);
        text_copy(S.out);
        cur().flags |= F_FORWARDED;
    }
    // Closing first gives the program its end of input; waiting before that could leave the two
    // waiting for each other.
    std::fclose(S.out);
    S.out = nullptr;
    wait_all(pid);
    rawmode();
}

void status() {
    // Both words are four characters long, so the tab columns after them stay aligned.
    auto on = [](bool b) { return b ? "on. " : "off."; };
    std::printf("\r\nMail file: %s   Binary file: %s\r\n", S.mailbox.c_str(), S.index.c_str());
    std::printf("Save file: %s", S.savebox.c_str());
    std::printf("   Send program: %s\r\n", S.opt.sendprog.c_str());
    std::printf("drafts: %s  %s\r\n", S.draft_orig.c_str(), S.draft_work.c_str());
    std::printf("\nbdots: %s\t\t\t\tmdots: %s", on(S.opt.bdots), on(S.opt.mdots));
    std::printf("\r\nbprint: %s\r\n", on(S.opt.bprint));
    std::printf("\nNumbered message list: %s\r\n", on(S.opt.numberedlist));
    std::printf("Writemsg flag: %s\r\n", on(S.opt.writemsg));
    std::printf("Ctrl-char filter: %s\t\t\t", on(S.opt.ctrlfil));
    std::printf("Ctrl-L: %s\r\n", on(S.opt.controll));
    std::printf("Paging: %s\t\t\t\tPagesize: %d\r\n", on(S.opt.paging), S.opt.pagesize);
    std::printf("Quicknflag: %s\t\t\tLinelength: %d\r\n", on(S.opt.quicknflag), S.opt.linelength);
    std::printf("Strip: %s\t\t\t\tVerbose: %s\r\n", on(S.opt.strip), on(S.long_form));
    std::printf("Strip keywords:\r\n");
    for (const std::string &k : S.opt.strips)
        std::printf("\t%s\r\n", k.c_str());
}
