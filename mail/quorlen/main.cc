// quorlen: looks at and changes the mailing lists of the mail system.
// Installed set-user-id to the mail account, so it can write member files.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "member_file.h"
#include "members.h"
#include "skerry/ml.h"
#include "skerry/mm.h"
#include "skerry/reply.h"
#include "skerry/settings.h"
#include "skerry/table.h"
#include "skerry/tailor.h"
#include "skerry/text.h"

namespace {
const char kUsage[] = "usage is: quorlen [-ch] [-f file] [arg ....]\n";

// Who runs the program. identify fills it in before any list is handled; handle_list and self_mode
// decide by it.
struct User {
    bool super = false;
    std::string mailid;
};
User user;
std::string help_file;
bool help_given; // -f: opened with the real user's rights

// A line from the standard input without its line feed; false at the end.
bool read_line(std::string *line) {
    // Prompts often end without a line feed, so they are flushed before the program waits for
    // input.
    std::fflush(stdout);
    return static_cast<bool>(std::getline(std::cin, *line));
}

void say(const char *text) {
    std::fputs(text, stdout);
}

// End of input answers no: a question must never loop or agree by itself.
bool confirm(const char *question) {
    say(question);
    for (;;) {
        say(" [Confirm] ");
        std::string a;
        if (!read_line(&a)) {
            say("no\r\n");
            return false;
        }
        // An empty line takes the default, yes. A leading carriage return counts as an empty line.
        if (a.empty() || a[0] == '\r' || a == "Y" || a == "y") {
            say("yes\r\n");
            return true;
        }
        if (a == "N" || a == "n") {
            say("no\r\n");
            return false;
        }
        say("Type yes or no.  <CR> defaults to yes\n");
    }
}

// Copies the help file to the standard output. An interrupt is ignored meanwhile, and the earlier
// handling is put back at the end.
void show_help() {
    struct sigaction ign = {}, saved;
    ign.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ign, &saved);
    // A file named by the user is opened with the user's own rights, not
    // the mail account's.
    uid_t euid = geteuid();
    gid_t egid = getegid();
    if (help_given) {
        (void)!setegid(getgid());
        (void)!seteuid(getuid());
    }
    FILE *fp = std::fopen(help_file.c_str(), "r");
    // Permission is checked when a file is opened, so the ids can change back at once and the copy
    // loop still reads. The user id returns first, in the reverse of the order above.
    if (help_given) {
        (void)!seteuid(euid);
        (void)!setegid(egid);
    }
    if (!fp) {
        std::printf("can't open helpfile '%s'\n", help_file.c_str());
    } else {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0)
            std::fwrite(buf, 1, n, stdout);
        std::fclose(fp);
    }
    sigaction(SIGINT, &saved, nullptr);
}

// Leaves through std::exit, so that close_submit, registered in main, still runs.
[[noreturn]] void end_of_input() {
    if (ml_phase() >= 2)
        ml_finish(-1); // a half-written request is never submitted
    std::fflush(stdout);
    std::exit(0);
}

// A prompt and its answer; the end of input ends the program.
std::string ask(const char *prompt) {
    say(prompt);
    std::string a;
    if (!read_line(&a))
        end_of_input();
    return a;
}

// The message is opened before the questions are asked. If input ends during them, ask goes to
// end_of_input, which cancels the open message. The text is sent in one piece once the answers are
// complete, and only a zero from ml_finish counts as sent.
void creation_request() {
    if (ml_sendone(1, 0, nullptr, "Mailing list creation request", msupport) != 0) {
        say("\nproblem processing rquest.  Try again later\n");
        return;
    }
    std::string name = ask("Give name of list: ");
    std::string function = ask("Give a one line description of the list\n: ");
    std::string from = ask("Where is the list currently distributed from?\n: ");
    say("Who will be responible for the list?\n");
    say("You can give multiple addresses, but one must be a local ");
    std::string maintainers = ask("login\n: ");
    ml_string(creation_body(name, function, from, maintainers).c_str());
    say("processing message....\n");
    if (ml_finish(0) != 0) {
        say("\nproblem processing rquest.  Try again later\n");
        return;
    }
    say("Your request has been passed to an administrator\n");
    say("You will be notified in a short time when the list has been created\n");
    say("You can then use this program to enter names into the list\n\n");
}

// Mails the wanted changes to the address in request: the list's -request alias, or msupport when
// there is none. Names are gathered up to a line with a single dot and then passed on together
// with the answer about confirmation.
void change_request(const std::string &list, const std::string &request) {
    if (ml_sendone(1, 0, nullptr, "List change request", request.c_str()) != 0) {
        say("problem sending request\n");
        return;
    }
    say("You may ask for confirmation of any changes requested.\n");
    say("Answering no to the next question will save the list ");
    say("administrator's time.\n");
    bool confirmation = confirm("Do you require confirmation");
    std::printf("sending request to list manager (%s)\n", request.c_str());
    std::printf("specify names to be added or removed from list '%s'\n", list.c_str());
    say("end with .<CR> on a newline\n");
    std::vector<std::string> names;
    std::string line;
    while (read_line(&line) && line != ".")
        names.push_back(line);
    ml_string(change_body(list, confirmation, names).c_str());
    say("Processing message....\n");
    if (ml_finish(0) != 0) {
        say("problem sending request\n");
        return;
    }
    say("Your request has been sent\n");
    say("It will be processed in the next few days\n");
}

// The address checker: one submit child for the whole of manager mode.
void checker_start() {
    char buf[kMmRecordMax + 1];
    int len;
    // The order matters: set up, start the child, open the exchange, then read its first reply.
    // The chain stops at the first step that fails.
    if (mm_init() != RP_OK || mm_sbinit() != RP_OK ||
        mm_winit(nullptr, "vm", "skerry") != RP_OK || mm_rrply(buf, &len) != RP_OK) {
        say("Cannot initialize address checking\n");
        mm_end(-1);
        std::exit(8);
    }
    // The first byte of a reply is its code and the text follows from buf + 1. The cast keeps
    // codes above 127 from turning negative.
    if (rp_isbad(static_cast<unsigned char>(buf[0]))) {
        std::printf("verify: %s\n", buf + 1);
        mm_end(-1);
        std::exit(9);
    }
}

// The ways out of manager_mode come through here, except that mail_problem ends the exchange
// itself.
void checker_stop() {
    mm_end(-1);
}

[[noreturn]] void mail_problem(int status) {
    say("Mail system problem\n");
    mm_end(-1);
    std::exit(status);
}

// Sends one address to the checker and prints its verdict on the same line. True means accepted; a
// refusal prints the checker's own text.
bool check_address(const std::string &address) {
    std::printf("%s: ", address.c_str());
    char buf[kMmRecordMax + 1];
    int len;
    if (mm_wadr(nullptr, address.c_str()) != RP_OK) {
        // After a failed write the checker may still have a reply that gives the reason. If that
        // cannot be read either, the program ends.
        if (mm_rrply(buf, &len) != RP_OK)
            mail_problem(8);
        std::printf("%s\n", buf + 1);
        return false;
    }
    if (mm_rrply(buf, &len) != RP_OK)
        mail_problem(7);
    if (!rp_isbad(static_cast<unsigned char>(buf[0]))) {
        say("OK\n");
        return true;
    }
    std::printf("%s\n", buf + 1);
    return false;
}

// Checks the addresses in turn and offers to remove the refused ones. kept is the number of
// leading lines already dealt with, so it is also the index of the next one.
void verify_list(const std::string &path, int mode) {
    std::string text;
    if (!member_read(path, &text))
        return;
    std::vector<std::string> lines = member_lines(text);
    size_t kept = 0;
    while (kept < lines.size()) {
        const std::string address = lines[kept];
        // An empty line is not an address; the checker would wait for one.
        if (address.empty() || check_address(address)) {
            kept++;
            continue;
        }
        // A very long address is cut in the question only; the removal below uses all of it.
        char q[512];
        std::snprintf(q, sizeof q, "Remove user '%s'", address.c_str());
        if (!confirm(q)) {
            kept++;
            continue;
        }
        if (!member_remove(path, address, mode) || !member_read(path, &text))
            return;
        // The lines are read again after a removal while kept stays as it is. With a, b, c and b
        // removed at index 1, the new lines are a, c and index 1 is now c.
        lines = member_lines(text);
    }
}

// A file that cannot be read counts as not holding the address.
bool is_member(const std::string &path, const std::string &address) {
    std::string text;
    return member_read(path, &text) && member_has(text, address);
}

// The command loop for those who may change any name. It keeps one checker running from start to
// end, so a new way out must stop it too.
void manager_mode(const std::string &path, int mode) {
    checker_start();
    say("You are in list manager mode\n");
    for (;;) {
        say("print list (p), verify list (v), add user (a), remove ");
        say("user (r), quit (q)?\n");
        say("default is assumed to be user name to be added\n\n>>> ");
        std::string a;
        if (!read_line(&a)) {
            checker_stop();
            end_of_input();
        }
        a = collapse(a);
        if (a.empty())
            continue;
        // Only a single character can be a command, in either case. Longer input leaves c at 0 and
        // falls through to the end of the loop as a name to add.
        char c = a.size() == 1 ? static_cast<char>(std::tolower(static_cast<unsigned char>(a[0]))) : 0;
        if (c == 'q') {
            checker_stop();
            return;
        }
        if (c == 'p') {
            if (!member_print(path)) {
                checker_stop();
                return;
            }
            continue;
        }
        if (c == 'v') {
            verify_list(path, mode);
            continue;
        }
        if (c == 'r') {
            std::string name;
            say("give username to be removed: ");
            if (!read_line(&name)) {
                checker_stop();
                end_of_input();
            }
            name = collapse(name);
            // Membership is tested first so that a missing name gets its own message and the file
            // is not touched.
            if (!is_member(path, name))
                std::printf("User '%s' not in list\n", name.c_str());
            else
                member_remove(path, name, mode);
            continue;
        }
        // This only asks for the name. The adding itself is done below, in the code shared with
        // names typed straight at the main prompt.
        if (c == 'a') {
            say("give username to be added: ");
            if (!read_line(&a)) {
                checker_stop();
                end_of_input();
            }
            a = collapse(a);
        }
        // Known members are sorted out first, so the checker is asked only about new names.
        if (is_member(path, a))
            std::printf("User '%s' already in list\n", a.c_str());
        else if (check_address(a))
            member_add(path, a);
        else
            std::printf("Illegal address '%s'\n", a.c_str());
    }
}

// True when the user asks to send a change request instead.
bool self_mode(const std::string &path, int mode) {
    // Declining the listing carries on with the questions; a listing that fails ends the mode.
    if (confirm("would you like a listing of this list") && !member_print(path))
        return false;
    if (!confirm("Do you want to add or remove your name")) {
        if (confirm("Do you want to send a request to the list maintainer\n"))
            return true;
        say("sorry, no other options for mortals\n");
        return false;
    }
    const char *id = user.mailid.c_str();
    // Only the user's own mail id is added or removed here, and it is never asked for. That is
    // what keeps this mode narrower than manager_mode.
    if (is_member(path, user.mailid)) {
        std::printf("You (%s) are already in this list\n", id);
        if (confirm("do you wish to be removed? "))
            member_remove(path, user.mailid, mode);
    } else {
        std::printf("You (%s) are not in this list\n", id);
        if (confirm("do you wish to be added? "))
            member_add(path, user.mailid);
    }
    return false;
}

// 0 found, with its value; the key is not changed.
int alias(const std::string &name, std::string *value) {
    char key[kTbValueSize];
    char buf[kTbValueSize];
    // Works on a local copy of the name, cut to kTbValueSize - 1 characters.
    std::snprintf(key, sizeof key, "%s", name.c_str());
    if (al_lookup(1, key, buf, nullptr) != 0)
        return -1;
    *value = buf;
    return 0;
}

// A new member file, its mode chosen by the manager; -1 on failure.
int create_member_file(const std::string &path) {
    say("Manager creation of list file\n");
    int mode;
    // The permission bits double as the list's policy, which handle_list reads back later. 0666
    // gives everyone manager_mode, 0744 lets users change their own name through self_mode, 0644
    // lets them only see the list, and 0600 not even that.
    if (confirm("Do you want any other users to be able to add / remove\ntheir own names"))
        mode = confirm("And anyone else's name") ? 0666 : 0744;
    else
        mode = confirm("Do you want other users to be able to see who is on the list") ? 0644
                                                                                       : 0600;
    std::printf("Creating file '%s'\n", path.c_str());
    // O_EXCL makes the call fail if the path has come into being since handle_list looked, so an
    // existing file is not taken over.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    // Made by root, the file would be closed to the mail account that the
    // set-user-id program runs as; it is given to that account.
    struct passwd *mail = mlogin ? getpwnam(mlogin) : nullptr;
    if (fd >= 0 && geteuid() == 0 && mail)
        (void)!fchown(fd, mail->pw_uid, mail->pw_gid);
    // A failed open skips the close, and an error from close counts as a failure too.
    if (fd < 0 || close(fd) != 0) {
        std::printf("Unable to create filename '%s'\n", path.c_str());
        return -1;
    }
    return mode;
}

// Works from the name to a member file in steps that may each end the matter: is the user a
// manager, is there an alias, does it include a file, is that file on this machine, does it exist,
// and what does its mode allow. What remains goes to self_mode or manager_mode.
void handle_list(const std::string &name) {
    bool manager = user.super;
    std::string request, value;
    if (alias(name + "-request", &request) == 0) {
        if (!manager)
            for (int n = manager_count(request, user.mailid); n > 0; n--) {
                std::printf("You are a manager of list '%s'\n", name.c_str());
                manager = true;
            }
    } else {
        // Without a -request alias, requests go to the support address.
        request = msupport;
    }
    std::string found = name + "-outbound";
    // For "gulls" this tries "gulls-outbound" and then "gulls". The assignment inside the
    // condition leaves in found the alias that matched, for use in the messages below.
    if (alias(found, &value) != 0 && alias(found = name, &value) != 0) {
        std::printf("list '%s' does not exist\n", name.c_str());
        return;
    }
    std::string path, host;
    if (!include_path(value, &path, &host) || path.empty()) {
        std::printf("alias '%s' is managed centrally\n", found.c_str());
        if (confirm("do you wish to mail a request to change the list"))
            change_request(name, request);
        return;
    }
    if (!host.empty()) {
        std::vector<char> h(host.begin(), host.end());
        h.push_back('\0');
        // h2chan gets a writable, null-ended copy of the host name. A result other than null means
        // that another machine expands the list; with null the file is handled here.
        if (h2chan(h.data(), 1) != nullptr) {
            std::printf("Alias '%s' is expanded on machine '%s'\n", found.c_str(), host.c_str());
            // A manager of the list can do the work on the other machine and is sent there.
            // Others, the mail super-user included, may mail a request.
            if (manager && !user.super) {
                std::printf("Log in to '%s' and try again\n", host.c_str());
                return;
            }
            if (confirm("do you wish to mail a request to change the list"))
                change_request(name, request);
            return;
        }
    }
    struct stat st;
    int mode;
    if (stat(path.c_str(), &st) != 0) {
        if (!manager) {
            std::printf("File for list '%s' can only be created by manager\n", name.c_str());
            if (confirm("Do you want to send a message to the list manager"))
                change_request(name, request);
            return;
        }
        // The mode chosen at creation takes the place of the one that stat would have given.
        if ((mode = create_member_file(path)) < 0)
            return;
    } else {
        mode = static_cast<int>(st.st_mode & 0777);
        // The file is opened and closed only to learn early that it can be written; nothing is
        // changed here. Modes 0744 and 0666 let in users who are not managers.
        if (manager || mode == 0744 || mode == 0666) {
            int fd = open(path.c_str(), O_RDWR);
            if (fd < 0) {
                std::printf("Can't open file '%s'\n", path.c_str());
                return;
            }
            close(fd);
        } else {
            std::printf("list '%s' can only be updated by its manager\n", name.c_str());
            // Mode 0600 means that the members are not shown to others, so no listing is offered.
            if (mode != 0600 && confirm("do you want to see who is on the list"))
                member_print(path);
            if (confirm("do you wish to mail a request to be added"))
                change_request(name, request);
            return;
        }
    }
    std::printf("Adjusting list '%s'\n", name.c_str());
    // Someone who is not a manager gets here only with mode 0744 or 0666, so self_mode serves
    // 0744. Mode 0666 gives the full manager mode to anyone.
    if (!manager && mode != 0666) {
        if (self_mode(path, mode))
            change_request(name, request);
        return;
    }
    manager_mode(path, mode);
}

// Real user 0 or the mail account itself is the mail super-user; a copy
// that runs without set-user-id gives its user no more than that user's name.
bool identify() {
    // The real id tells who started the program; under set-user-id the effective one is the mail
    // account.
    uid_t real = getuid();
    struct passwd *pw = getpwuid(real);
    if (!pw)
        return false;
    // Copied because the getpwnam call below may overwrite the record that pw points to.
    std::string name = pw->pw_name;
    const char *id = getmailid(name.c_str());
    if (!id)
        return false;
    user.mailid = id;
    struct passwd *mail = mlogin ? getpwnam(mlogin) : nullptr;
    user.super = real == 0 || (mail && mail->pw_uid == real);
    return true;
}

[[noreturn]] void leave() {
    say("\nMail list program exiting\n");
    std::exit(0);
}

// Does not return: it ends through std::exit on 'q' or at the end of input.
void menu() {
    say("Welcome to the mailing list program\n");
    for (;;) {
        say("\nType 'h' for list of lists, 'c' to create a list,\n");
        say("'q' to quit, or the name of the list you wish to adjust");
        say("\n\n>> ");
        std::string a;
        if (!read_line(&a))
            end_of_input();
        a = collapse(a);
        if (a.empty())
            continue;
        // The one-letter commands are matched exactly and before list names. A list called "h" can
        // therefore be reached only as an argument of the program.
        if (a == "h")
            show_help();
        else if (a == "q") {
            say("Mail list program exiting\n");
            std::exit(0);
        } else if (a == "c")
            creation_request();
        else
            handle_list(a);
    }
}
} // namespace

// A submit program kept for further requests is told the end by end of
// input, and waited for.
void close_submit() {
    // Runs at exit by way of atexit, also after a return from main. Without a child there is
    // nothing to close.
    if (mm_child())
        mm_sbend();
}

int main(int argc, char **argv) {
    // Must come first: identify needs mlogin, and the help path below needs mcmddir, both of them
    // settings.
    skerry_init("quorlen");
    std::atexit(close_submit);
    // Masks only the set-id and sticky bits, so new member files get the exact mode that was asked
    // for. A common mask of 022 would turn 0666 into 0644 and so change who may edit the list.
    umask(07000);
    if (!identify()) {
        say("Problem identifying user\n");
        return 255;
    }
    if (user.super)
        say("You are a mail super-user\n");
    char path[kPathMax];
    help_file = path_join("quorlen.help", mcmddir, path, sizeof path);
    bool lists = false;
    // Arguments take effect from left to right. "-f file -h" shows the named file, but "-h -f
    // file" shows the default one, because -h leaves the program at once.
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (a[0] == '-') {
            if (a[1] == 'c') {
                creation_request();
                leave();
            } else if (a[1] == 'h') {
                show_help();
                leave();
            } else if (a[1] == 'f' && i + 1 < argc) {
                help_file = argv[++i];
                help_given = true;
            } else {
                say("Invalid argument\n");
                say(kUsage);
                return 255;
            }
        } else {
            lists = true;
            handle_list(a);
        }
    }
    // The menu appears only when no list was named among the arguments.
    if (lists) {
        std::fflush(stdout);
        return 0;
    }
    menu();
}
