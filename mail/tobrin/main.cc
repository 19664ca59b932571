// tobrin [mailbox [savefile]]: the one-key mail reader.
#include <pwd.h>
#include <sys/stat.h>
#include <term.h>
#include <unistd.h>
#include <utmp.h>

#include <cstdlib>
#include <cstring>

#include "skerry/settings.h"
#include "skerry/tailor.h"
#include "tobrin.h"

Session S;

namespace {

// setvbuf leaves stdout using this memory until the program exits, so it must not be a local of
// main.
char g_stdout_buf[BUFSIZ];

void user_and_home() {
    // getlogin can give null, for instance without a terminal, so the password entry comes next.
    // With neither HOME nor an entry S.home stays as it was.
    const char *login = getlogin();
    struct passwd *pw = getpwuid(getuid());
    if (login && *login)
        S.login = login;
    else if (pw)
        S.login = pw->pw_name;
    else
        S.login = "UnknownUsername";
    const char *home = std::getenv("HOME");
    if (home && *home)
        S.home = home;
    else if (pw)
        S.home = pw->pw_dir;
}

// The terminal's size from the termcap database, when TERM names a known one.
void terminal_size() {
    const char *term = std::getenv("TERM");
    if (!term || !*term)
        return;
    S.term = term;
    static char entry[4096];
    if (tgetent(entry, term) != 1)
        return;
    // tgetnum gives -1 for a missing capability, and the value already in S.opt then stays.
    int li = tgetnum(const_cast<char *>("li")), co = tgetnum(const_cast<char *>("co"));
    if (li > 0)
        S.opt.pagesize = li;
    if (co > 0)
        S.opt.linelength = co;
}

// An absolute path is kept; a relative one is put under S.home.
std::string below_home(const std::string &p) {
    return !p.empty() && p[0] == '/' ? p : S.home + "/" + p;
}

} // namespace

int main(int argc, char **argv) {
    setvbuf(stdout, g_stdout_buf, _IOFBF, sizeof g_stdout_buf);
    install_signals();
    std::printf("TOBRIN (%s)  Type ? for help.\r\n", kVersion);
    skerry_init("tobrin");
    user_and_home();
    const char *dir = (mdlvrdir && *mdlvrdir) ? mdlvrdir : S.home.c_str();
    const char *name = (mmbxname && *mmbxname) ? mmbxname : S.login.c_str();
    S.mailbox = std::string(dir) + "/" + name;
    if (const char *sh = std::getenv("SHELL"); sh && *sh)
        S.shell = sh;
    if (const char *ed = std::getenv("EDITOR"); ed && *ed)
        S.editor = ed;
    // Runs before profile, so what profile sets in S.opt is not overwritten by the terminal's
    // size.
    terminal_size();
    std::string rc = S.home + "/.tobrinrc";
    if (FILE *fp = std::fopen(rc.c_str(), "r")) {
        profile(fp);
        std::fclose(fp);
    }
    S.savebox = S.save_default = S.opt.savebox.empty() ? S.home + "/mbox" : S.opt.savebox;
    std::string drafts = S.opt.draftdir.empty() ? S.home : below_home(S.opt.draftdir);
    S.draft_orig = drafts + "/" + S.opt.draftorig;
    S.draft_work = drafts + "/draft_work";
    S.opt.sendprog = below_home(S.opt.sendprog);
    // The arguments are applied last and so win over the settings and the profile; naming a save
    // file also turns move_flag on.
    if (argc > 1)
        S.mailbox = argv[1];
    if (argc > 2) {
        S.savebox = S.save_default = argv[2];
        S.move_flag = true;
    }
    read_modes();
    const char *prog = std::strrchr(argv[0], '/');
    prog = prog ? prog + 1 : argv[0];
    // A program name that begins with r, or input that is no terminal, turns the long form off.
    S.long_form = S.opt.verbose && prog[0] != 'r' && isatty(0) && S.modes_read;
    arm_interrupt();
    // An Abort from this first load comes before command_loop is running, so it must be caught
    // here or it would end the program uncaught.
    try {
        mbox_load(1);
    } catch (const Abort &) {
        // The first mailbox could not be read: nothing to work on.
        cookedmode();
        std::fflush(stdout);
        mbox_exit(1);
    }
    rawmode();
    command_loop();
}
