/*
 * Builds a private directory for each test, holding a mail system tree, a lists directory and a
 * set-user-id copy of the program, then assembles and runs command lines against them. The
 * constructor does the whole setup, so a test can run at once; calls to aliases, member and script
 * before run change what the program finds. The tree is bound at a fixed path for the run, and the
 * log path handed over in the environment is the one transcript reads back, with steady making
 * that text comparable between runs.
 */
#include "quorlen_run.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>

namespace {
const char kTailoring[] = "mlname gull\n"
                          "mldomain shore.example\n"
                          "mlogin mail\n"
                          "msupport list-support\n"
                          "mtbl aliases flags=dbm\n"
                          "alias table=aliases\n";

// Falls back to 8 when the password database has no mail entry. Callers use the result as the
// group id too.
uid_t mail_uid() {
    struct passwd *pw = getpwnam("mail");
    return pw ? pw->pw_uid : 8;
}

} // namespace

QuorlenRig::QuorlenRig() {
    // The mail account and the ordinary user both work in here.
    chmod(dir.path().c_str(), 0777);
    tree_ = dir.file("skerry");
    // The empty string makes the tree's root, which has to come first because mkdir creates no
    // parents.
    for (const char *d : {"", "/sbin", "/table", "/log"})
        mkdir((tree_ + d).c_str(), 0755);
    std::ofstream(tree_ + "/skerrytailor") << kTailoring;
    std::ofstream(tree_ + "/sbin/quorlen.help") << "Lists here:\n  staff  the staff list\n";
    (void)!symlink(SUITE_BUILD_DIR "/tests/skerry-submit", (tree_ + "/sbin/submit").c_str());
    mkdir(lists().c_str(), 0755);
    (void)!chown(lists().c_str(), mail_uid(), mail_uid());
    // The set-user-id copy, as an installation makes it.
    std::string copy = dir.file("quorlen");
    std::ifstream in(SUITE_BIN_DIR "/quorlen", std::ios::binary);
    std::ofstream(copy, std::ios::binary) << in.rdbuf();
    (void)!chown(copy.c_str(), mail_uid(), mail_uid());
    // Comes after the chown, since a change of owner can clear the set-user-id bit.
    chmod(copy.c_str(), 04755);
    aliases({});
    script("");
}

void QuorlenRig::aliases(const std::vector<DbmEntry> &entries) {
    std::string why;
    std::vector<DbmEntry> all = entries;
    // Added on each call, so even aliases({}) builds a database with one entry.
    all.push_back({"postmaster", "aliases", "root"});
    dbm_build(tree_ + "/table/skerrydbm", all, &why);
}

std::string QuorlenRig::member(const std::string &name, const std::string &text, int mode) {
    std::string path = lists() + "/" + name;
    dir.write("lists/" + name, text);
    (void)!chown(path.c_str(), mail_uid(), mail_uid());
    // Set after the write, so the umask has no say in the mode a test asked for.
    chmod(path.c_str(), static_cast<mode_t>(mode));
    return path;
}

std::string QuorlenRig::transcript() const {
    return TempDir::read(dir.file("submit.log"));
}

std::vector<std::string> QuorlenRig::command(const std::vector<std::string> &args,
                                             const std::string &user) const {
    // The environment is emptied and rebuilt here, so the caller's settings can't leak in;
    // steady's date pattern depends on TZ=UTC.
    std::vector<std::string> cmd = {SUITE_SOURCE_DIR "/testing/nsrun/nsrun",
                                    "--bind",
                                    tree_,
                                    "/usr/norvane/skerry",
                                    "--",
                                    "/usr/bin/env",
                                    "-i",
                                    "HOME=" + dir.path(),
                                    "PATH=/usr/bin:/bin",
                                    "TZ=UTC",
                                    "TERM=xterm",
                                    "SUBMIT_LOG=" + dir.file("submit.log"),
                                    "SUBMIT_SCRIPT=" + dir.file("script")};
    // Root runs the built binary itself; a named user goes through setpriv to the set-user-id
    // copy, with no supplementary groups.
    if (user.empty()) {
        cmd.push_back(SUITE_BIN_DIR "/quorlen");
    } else {
        for (const char *a : {"/usr/bin/setpriv", "--reuid", user.c_str(), "--regid", "nogroup",
                              "--clear-groups", "--"})
            cmd.push_back(a);
        cmd.push_back(dir.file("quorlen"));
    }
    cmd.insert(cmd.end(), args.begin(), args.end());
    return cmd;
}

RunResult QuorlenRig::run(const std::vector<std::string> &args, const std::string &input,
                          const std::string &user) const {
    std::string in_path = dir.write(".input", input);
    std::vector<std::string> cmd = command(args, user);
    return run_with_input(cmd, in_path);
}

// "text 412" becomes "text N", for example, so a changed body length doesn't fail a comparison.
std::string steady(const std::string &transcript) {
    std::string t = std::regex_replace(
        transcript,
        std::regex("Date:     [A-Z][a-z]{2}, \\d+ [A-Z][a-z]{2} \\d\\d \\d+:\\d\\d:\\d\\d UTC"),
        "Date:     D");
    return std::regex_replace(t, std::regex("text \\d+\n"), "text N\n");
}
