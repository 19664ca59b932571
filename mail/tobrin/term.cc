// The terminal: raw and normal modes, keys, typed lines, yes/no questions,
// the signal handlers and the way back to the prompt.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tobrin.h"

// The handlers do nothing but set these, and check_signals does the work later, outside the
// handler, where printing and throwing are allowed.
volatile sig_atomic_t g_intr, g_hup, g_pipe, g_tstp;
int g_erase = 0x7f;
// Tells a real end of input from a typed Ctrl-D, since read_key returns 4 for both; confirm needs
// the difference.
bool g_eof = false;

namespace {

// The terminal's modes as read_modes found them: rawmode changes a copy, and cookedmode puts these
// back.
struct termios g_read_modes;

void on_intr(int) {
    g_intr = 1;
}
void on_hup(int) {
    g_hup = 1;
}
void on_pipe(int) {
    g_pipe = 1;
}
void on_tstp(int) {
    g_tstp = 1;
}

// True when SIGTSTP had its default action at the start. Otherwise the signal is ignored, so a
// parent that switched job control off gets its way.
bool g_tstp_handled = false;

void set(int sig, void (*fn)(int)) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // no restart: a blocked read returns so the flag is seen
    sigaction(sig, &sa, nullptr);
}

// The statuses are saved and the program ends; nothing is asked.
[[noreturn]] void hangup() {
    g_hup = 0;
    // Further signals are ignored from here on, so they can't break into the saving below.
    signal(SIGHUP, SIG_IGN);
    signal(SIGINT, SIG_IGN);
    signal(SIGTSTP, SIG_IGN);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        // Text still in the buffer must go to the old output before descriptors 1 and 2 are
        // pointed at /dev/null.
        std::fflush(stdout);
        dup2(null, 1);
        dup2(null, 2);
    }
    S.opt.bprint = S.opt.mdots = S.opt.bdots = false;
    if (S.loaded) {
        try {
            binwrite();
        } catch (const Abort &) {
        }
    }
    mbox_exit(0);
}

// Saves if the option asks for it, gives the terminal back, and sleeps inside raise until the
// program is continued. It doesn't return to its caller: cmd_abort throws back to the prompt.
void stop() {
    g_tstp = 0;
    if (S.opt.zbinsave && S.loaded) {
        try {
            binwrite();
        } catch (const Abort &) {
        }
    }
    cookedmode();
    // With on_tstp still in place, raise would only set the flag again and the program would not
    // stop.
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    set(SIGTSTP, on_tstp);
    rawmode();
    cmd_abort("\r\n");
}

} // namespace

void install_signals() {
    set(SIGHUP, on_hup);
    // Until arm_interrupt is called, Ctrl-C simply ends the program.
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_IGN);
    set(SIGPIPE, on_pipe);
    // Job control is judged once, from what the program was started with.
    static bool decided = false;
    // The old action must be read before the first set below; on a later call the answer would be
    // on_tstp or SIG_IGN, not what the program was started with.
    if (!decided) {
        struct sigaction old;
        sigaction(SIGTSTP, nullptr, &old);
        g_tstp_handled = old.sa_handler == SIG_DFL;
        decided = true;
    }
    if (g_tstp_handled)
        set(SIGTSTP, on_tstp);
    else
        signal(SIGTSTP, SIG_IGN);
}

void arm_interrupt() {
    set(SIGINT, on_intr);
}

// Holds don't nest: one call with false releases the signals however many calls with true came
// before.
void hold_signals(bool hold) {
    sigset_t s;
    sigemptyset(&s);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTSTP})
        sigaddset(&s, sig);
    // What arrived meanwhile only set its flag; the next key read acts on it.
    sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &s, nullptr);
}

// Acts on a signal that arrived: called where work may stop safely.
void check_signals() {
    // This comes first because hangup never returns, which makes the other flags pointless.
    if (g_hup)
        hangup();
    if (g_intr) {
        // Each flag is cleared before cmd_abort, which may read keys through skip_line and so come
        // back here; a flag still set would abort again and again.
        g_intr = 0;
        cmd_abort("\r\n");
    }
    if (g_pipe) {
        g_pipe = 0;
        S.out = nullptr; // the output descriptor is forgotten
        cmd_abort(" tobrin: Broken pipe\r\n");
    }
    if (g_tstp)
        stop();
}

void read_modes() {
    // This fails when input is not a terminal; rawmode and cookedmode then leave the modes alone.
    S.modes_read = tcgetattr(0, &g_read_modes) == 0;
    if (S.modes_read)
        g_erase = g_read_modes.c_cc[VERASE];
}

void rawmode() {
    if (!S.long_form || !S.modes_read)
        return;
    struct termios t = g_read_modes;
    // Return and newline must reach read_key as typed. With OPOST off as well, "\n" no longer
    // moves to the left edge, hence the "\r\n" in the messages. ISIG is left as it was, so Ctrl-C
    // can still raise SIGINT.
    t.c_iflag &= ~static_cast<tcflag_t>(ISTRIP | INLCR | IGNCR | ICRNL);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(0, TCSADRAIN, &t) != 0) {
        std::printf("problem setting raw terminal modes: %s\r\n", std::strerror(errno));
        // Without raw modes the program goes on reading whole lines, as if started in the short
        // form.
        S.long_form = false;
    }
}

void cookedmode() {
    // The flush stands before the early return so that waiting output appears in both forms.
    std::fflush(stdout);
    if (!S.long_form || !S.modes_read)
        return;
    if (tcsetattr(0, TCSADRAIN, &g_read_modes) != 0)
        std::printf("problem resetting normal terminal modes: %s\n", std::strerror(errno));
}

// Every key goes through here, which keeps S.last_key right for skip_line and confirm. Return
// becomes '\n', and other bytes lose their top bit: 0xE1 reads as 'a'.
int read_key() {
    std::fflush(stdout);
    for (;;) {
        check_signals();
        unsigned char c;
        ssize_t n = read(0, &c, 1);
        if (n == 1) {
            int k = c == '\r' ? '\n' : (c & 0x7f);
            S.last_key = k;
            return k;
        }
        // A signal broke the read; going round again lets check_signals act on its flag.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            cookedmode();
            mbox_exit(255);
        }
        g_eof = true;
        S.last_key = 4; // end of input reads as Ctrl-D
        return 4;
    }
}

int read_key_skip_blanks() {
    int k;
    do
        k = read_key();
    while (k == ' ' || k == '\t' || (k == g_erase && k != '\n'));
    return k;
}

void echo(const char *text) {
    // In the short form nothing is echoed, since the program has not taken echoing away from the
    // terminal.
    if (S.long_form)
        std::fputs(text, stdout);
}

void echo_key(int k) {
    if (!S.long_form)
        return;
    if (k == '\n')
        std::fputs("\r\n", stdout);
    else
        std::putchar(k);
}

// Starts with a key the caller has already read and returns the line without its line end. Ctrl-C,
// Ctrl-D and a line that is too long throw Abort, so a returned line was always finished by the
// user.
std::string read_line_raw(int first, size_t maximum) {
    std::string line;
    int k = first;
    for (;;) {
        if (k == '\n' || k == '\r')
            break;
        if (k == 3) {
            std::printf(" ^C\r\n");
            throw Abort();
        }
        if (k == 4) {
            std::printf(" ^D\r\n");
            throw Abort();
        }
        if (k == g_erase) {
            if (!line.empty()) {
                line.pop_back();
                echo("\b \b");
            }
        } else {
            // One place is kept free: with a maximum of 78, 77 characters fit and the next one
            // aborts.
            if (line.size() + 1 >= maximum) {
                std::printf(" Line too long\r\n");
                throw Abort();
            }
            line += static_cast<char>(k);
            echo_key(k);
        }
        k = read_key();
    }
    echo("\r\n");
    return line;
}

// Goes by the last key read: if that was the line end, nothing is read, as otherwise the next line
// would be lost.
void skip_line() {
    if (S.long_form)
        return;
    while (S.last_key != '\n' && S.last_key != 4)
        read_key();
}

bool confirm(const char *text, bool clear) {
    for (;;) {
        if (text)
            std::printf("%s (y) ", text);
        else
            std::printf(" [Confirm] (y) ");
        // What is left of the command's own line must not count as the answer. After the answer
        // the same is done, so only its first character matters: "yes" is taken as 'y'.
        if (!S.long_form && S.last_key != '\n')
            skip_line();
        int k = read_key();
        if (!S.long_form && k != '\n')
            skip_line();
        switch (k) {
        case 3:
        case 7:
        case '/':
        case 'N':
        case 'n':
            echo("no\r\n");
            return false;
        case 4:
            // The end of input never agrees to anything destructive.
            if (g_eof) {
                echo("no\r\n");
                return false;
            }
            // A Ctrl-D typed by hand counts as yes.
            [[fallthrough]];
        case '\n':
        case ' ':
        case 'Y':
        case 'y':
            if (clear)
                echo("\r                               \r");
            else
                echo("yes\r\n");
            return true;
        default:
            std::printf(S.long_form ? "\r\nY, SPACE, or RETURN to confirm, N to abort\r\n"
                                    : "\r\nY<CR> or just <CR> to confirm, N<CR> to abort\r\n");
        }
    }
}

void write_failed() {
    check_signals(); // a closed pipe says so itself
    cmd_abort("error writing to file\r\n");
}

// Closes any output in progress, prints the message and throws, so it never returns. S.out is
// cleared before skip_line, which can lead back here through check_signals; the stream would
// otherwise be closed twice.
void cmd_abort(const char *message) {
    if (S.out) {
        if (S.out_pipe)
            pclose(S.out);
        else
            std::fclose(S.out);
    }
    S.out = nullptr;
    std::fputs(message, stdout);
    rawmode();
    if (!S.long_form && S.last_key != '\n')
        skip_line();
    throw Abort();
}
