// The command loop, the one-key and Xtra command tables, and message
// sequences.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "seq.h"
#include "skerry/text.h"
#include "tobrin.h"

namespace {

const char *const kSummary[] = {
    "",
    "Command Summary -- Type only the first letter of a command",
    "",
    "MESSAGE HANDLING:\t\t\t    NAVIGATION:",
    "Answer [message #(s)]\t\t\t    Backup to prev msg & type it",
    "Forward [message #(s)]\t\t\t    Next message & type it",
    "Send (compose) a new message\t\t    Headers of [message #(s)]",
    "Type [message #(s)] onto terminal\t    Go to message #",
    "Delete [message #(s)]\t\t\t    Current message # is typed",
    "Undelete [message #(s)]",
    "Keep [message #(s)]                        /-same as dcn",
    "Y-Resend [message #(s)]",
    "Z-Two window answer",
    "",
    "FILE HANDLING:\t\t\t\t    MISCELLANEOUS:",
    "Exit and update -- normal exit\t\t    Jump into sub-Shell",
    "List [message #(s)] into text file\t    Xtra user options",
    "Overwrite old file\t\t\t    : current date and time",
    "Put [message #(s)] into tobrin file\t    ; ignore rest of line",
    "Quit -- fast exit\t\t\t    @ Undigestify",
    "Read another tobrin file\t\t\t    ! sub-Shell",
    "Move [message #(s)] into tobrin file & mark as deleted",
    "",
    "Examples of message #(s) are:  42  1-4  2,5,7-.  1-5,7-@  c  32-$",
};

const char *const kXtraSummary[] = {
    "",
    "xtra options command summary -- Type only the first letter of a command",
    "",
    "Binary file write",
    "Control char filter (on/off)",
    "Exit without saves",
    "List message body",
    "Mark message",
    "Numbered message lists (on/off)",
    "Output mbox file",
    "Paging (on/off)",
    "Reorder (sort) tobrin file",
    "Strip keywords (on/off)",
    "Verbose (on/off)",
    "Xtra options status",
};

template <size_t N> void print_lines(const char *const (&lines)[N]) {
    for (const char *l : lines)
        std::printf("%s\r\n", l);
}

void refuse_readonly(const char *text = "in READONLY mode - ignored\r\n") {
    if (S.readonly) {
        std::printf("%s", text);
        throw Abort();
    }
}

void require_messages() {
    if (S.hdr.count == 0) {
        std::printf("'%s' is empty\r\n", S.mailbox.c_str());
        throw Abort();
    }
}

int current_or_first() {
    return S.hdr.current ? S.hdr.current : (S.hdr.count ? 1 : 0);
}

Record &rec(int n) {
    return S.recs[static_cast<size_t>(n - 1)];
}

bool contains_ci(const char *text, const std::string &needle) {
    return ci_index(needle.c_str(), text) >= 0;
}

// A typed text after a sequence letter's prompt.
std::string typed(const char *prompt) {
    echo(prompt);
    return read_line_raw(read_key(), 79);
}

std::vector<int> select_where(bool (*pred)(const Record &)) {
    std::vector<int> out;
    for (int n = 1; n <= S.hdr.count; n++)
        if (pred(rec(n)))
            out.push_back(n);
    return out;
}

void confirm_or_abort(const char *text = nullptr) {
    if (!confirm(text, false))
        throw Abort();
}

// Messages with a line that contains text, letter case ignored.
std::vector<int> select_expression(const std::string &text) {
    std::vector<int> out;
    for (int n = 1; n <= S.hdr.count; n++) {
        std::string body = message_text(rec(n));
        std::replace(body.begin(), body.end(), '\0', '@');
        if (ci_index(text.c_str(), body.c_str()) >= 0)
            out.push_back(n);
    }
    return out;
}

std::vector<int> seq_letters(int command, int k, bool *inverse) {
    bool long_echo = std::strchr("afhtyz", command) != nullptr;
    switch (k) {
    case '\n': {
        int n = current_or_first();
        if (command == 'g' && S.hdr.mark)
            n = S.hdr.mark;
        if (S.long_form) {
            if (long_echo)
                std::printf("\r\n");
            else
                std::printf("\r\n # %d  %s\r\n", n, rec(n).from);
        }
        return {n};
    }
    case 'a': {
        echo("all");
        if (command != 'h')
            confirm_or_abort();
        std::vector<int> all;
        for (int n = 1; n <= S.hdr.count; n++)
            all.push_back(n);
        return all;
    }
    case 'c':
        echo("current\r\n");
        return {current_or_first()};
    case 'd': {
        echo("deleted messages\r\n");
        auto v = select_where([](const Record &r) { return (r.flags & F_DELETED) != 0; });
        if (v.empty()) {
            std::printf("no deleted messages\r\n");
            throw Abort();
        }
        return v;
    }
    case 'e':
        return select_expression(typed("expression: "));
    case 'f': {
        std::string t = typed("from: ");
        bool me = !t.empty() && ci_prefix(t.c_str(), S.login.c_str(), static_cast<int>(t.size()));
        std::vector<int> out;
        for (int n = 1; n <= S.hdr.count; n++)
            if (contains_ci(rec(n).from, t) || (me && ci_prefix(rec(n).from, "To:", 3)))
                out.push_back(n);
        return out;
    }
    case 'i':
        echo("inverse ");
        *inverse = true;
        {
            int next = read_key_skip_blanks();
            return seq_letters(command, next < 128 ? std::tolower(next) : next, inverse);
        }
    case 'k':
        echo("kept messages");
        if (command == 'd')
            confirm_or_abort();
        return select_where([](const Record &r) { return (r.flags & F_KEEP) != 0; });
    case 'l':
        echo("leaving");
        if (!S.move_flag) {
            std::printf("\r\nNot main mailbox - no messages will leave\r\n");
            throw Abort();
        }
        if (command == 'd')
            confirm_or_abort();
        return select_where(
            [](const Record &r) { return (r.flags & (F_DELETED | F_NEW | F_KEEP)) == 0; });
    case 'm':
        echo("mark\r\n");
        if (S.hdr.mark < 1 || S.hdr.mark > S.hdr.count) {
            std::printf("no mark set\r\n");
            throw Abort();
        }
        return {S.hdr.mark};
    case 'n':
        echo("new");
        if (command == 'd')
            confirm_or_abort();
        return select_where([](const Record &r) { return (r.flags & F_NEW) != 0; });
    case 's':
    case 't': {
        std::string t = typed(k == 's' ? "subject: " : "to: ");
        std::vector<int> out;
        for (int n = 1; n <= S.hdr.count; n++)
            if (contains_ci(k == 's' ? rec(n).subject : rec(n).to, t))
                out.push_back(n);
        return out;
    }
    case 'u': {
        echo("undeleted messages");
        if (command == 'd')
            confirm_or_abort();
        auto v = select_where([](const Record &r) { return (r.flags & F_DELETED) == 0; });
        if (v.empty()) {
            std::printf("no undeleted messages\r\n");
            throw Abort();
        }
        return v;
    }
    case '?':
        std::printf("\r\na message sequence:\r\n");
        std::printf(" a(ll), c(urrent), d(eleted), e(xpression), f(rom), l(eaving),\r\n");
        std::printf(" k(ept), m(ark), n(new), i(inverse), s(ubject), t(o), u(ndeleted)\r\n");
        std::printf(" or a number or list of numbers of the form\r\n");
        std::printf(" (#  #-#  #,#,#,#  $ .-$)  .=current @=mark $=last\r\n");
        throw Abort();
    case 3:
        std::printf(" ^C\r\n");
        throw Abort();
    case 4:
        std::printf(" ^D\r\n");
        throw Abort();
    }
    std::string text = read_line_raw(k, 78);
    SeqResult r = seq_list(text, S.hdr.count, S.hdr.current, S.hdr.mark);
    std::printf("%s", r.notes.c_str());
    if (!r.error.empty()) {
        std::printf("%s", r.error.c_str());
        throw Abort();
    }
    std::sort(r.numbers.begin(), r.numbers.end());
    return r.numbers;
}

// --- commands -------------------------------------------------------------

void show_or_type(int n, const char *deleted_format) {
    S.hdr.current = n;
    if (cur().flags & F_DELETED)
        std::printf(deleted_format, n);
    else
        type_one();
}

void op_type() {
    type_one();
}
void op_headers() {
    list_line(stdout, true);
}
void op_delete() {
    cur().flags = (cur().flags | F_DELETED) & ~F_KEEP;
}
void op_keep() {
    cur().flags = (cur().flags | F_KEEP) & ~F_DELETED;
}
void op_undelete() {
    cur().flags &= ~(F_DELETED | F_KEEP);
}
void op_goto() {}

void cmd_seq(const char *echo_text, int key, void (*op)()) {
    echo(echo_text);
    std::vector<int> sel = seq_read(key);
    seq_apply(sel, op);
}

void cmd_delete(int key, bool undo) {
    echo(undo ? "undelete " : (key == 'k' ? "keep " : "delete "));
    refuse_readonly();
    std::vector<int> sel = seq_read(key);
    seq_apply(sel, undo ? op_undelete : (key == 'k' ? op_keep : op_delete));
    if (key != 'k' && sel.size() > 1)
        std::printf(undo ? "%d messages undeleted\r\n" : "%d messages deleted\r\n",
                    static_cast<int>(sel.size()));
}

void cmd_exit() {
    if (S.move_flag)
        std::printf("exit and update %s into %s\r\n", S.mailbox.c_str(), S.savebox.c_str());
    else
        std::printf("exit and update %s\r\n", S.mailbox.c_str());
    if (S.readonly)
        echo(" quit - READONLY mode");
    confirm_or_abort();
    if (S.readonly) {
        cookedmode();
        mbox_exit(0);
    }
    if (mailbox_changed()) {
        std::printf("'%s' updated since last read ...\r\n", S.mailbox.c_str());
        mbox_check();
        throw Abort();
    }
    if (S.move_flag) {
        std::vector<int> sel = select_where(
            [](const Record &r) { return (r.flags & (F_DELETED | F_KEEP | F_NEW)) == 0; });
        if (!sel.empty()) {
            std::printf("Moving %d undeleted messages to %s\r\n", static_cast<int>(sel.size()),
                        S.savebox.c_str());
            output_run(S.savebox, op_move, false, nullptr, sel);
        }
    }
    mbox_overwrite();
    binwrite();
    cookedmode();
    mbox_exit(0);
}

void cmd_output(int key) {
    echo(key == 'm' ? "move " : (key == 'p' ? "put " : "list "));
    std::vector<int> sel = seq_read(key);
    std::string name = ask_output("to file/pipe: ", key == 'l' ? "/dev/tty" : S.save_default);
    if (key == 'l') {
        S.list_separate = sel.size() > 1 && confirm("Separate messages", false);
        S.list_first_done = false;
    }
    output_run(name, key == 'm' ? op_move : (key == 'p' ? op_put : op_list), false, nullptr, sel);
}

void cmd_reorder() {
    echo("re-order key: ");
    require_messages();
    int k = std::tolower(read_key_skip_blanks());
    auto subj = [](const Record &r) {
        const char *s = r.subject;
        for (;;) {
            if (ci_prefix(s, "re:", 3)) {
                s += 3;
                while (*s == ' ' || *s == '\t')
                    s++;
            } else {
                return std::string(s);
            }
        }
    };
    auto ci_less = [](const std::string &a, const std::string &b) {
        return ci_order(a.c_str(), b.c_str()) < 0;
    };
    auto &v = S.recs;
    switch (k) {
    case 'd':
        echo("Date\r\n");
        std::stable_sort(v.begin(), v.end(),
                         [](const Record &a, const Record &b) { return a.date < b.date; });
        break;
    case 'f':
        echo("From\r\n");
        std::stable_sort(v.begin(), v.end(),
                         [&](const Record &a, const Record &b) { return ci_less(a.from, b.from); });
        break;
    case 't':
        echo("To\r\n");
        std::stable_sort(v.begin(), v.end(),
                         [&](const Record &a, const Record &b) { return ci_less(a.to, b.to); });
        break;
    case 's':
        echo("Subject\r\n");
        std::stable_sort(v.begin(), v.end(), [&](const Record &a, const Record &b) {
            int c = ci_order(subj(a).c_str(), subj(b).c_str());
            return c != 0 ? c < 0 : a.date < b.date;
        });
        break;
    case 'r': {
        echo("date and subject\r\n");
        std::stable_sort(v.begin(), v.end(),
                         [](const Record &a, const Record &b) { return a.date < b.date; });
        // Each message follows the last one placed of its subject.
        std::vector<Record> out;
        std::vector<std::string> keys;
        for (const Record &r : v) {
            std::string key = subj(r).substr(0, 40);
            for (char &c : key)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            size_t at = out.size();
            for (size_t i = out.size(); i-- > 0;)
                if (keys[i] == key) {
                    at = i + 1;
                    break;
                }
            out.insert(out.begin() + static_cast<long>(at), r);
            keys.insert(keys.begin() + static_cast<long>(at), key);
        }
        v = out;
        break;
    }
    case '?':
        std::printf("\r\nd(ate), f(rom), r( date & subject), s(ubject), t(o)\r\n");
        return;
    case 4:
        std::printf(" ^D\r\n");
        return;
    default:
        return;
    }
}

void toggle(bool *flag, const char *on, const char *off) {
    *flag = !*flag;
    std::printf("%s", *flag ? on : off);
}

void cmd_xtra() {
    echo("Xtra command: ");
    int k = read_key_skip_blanks();
    k = k < 128 && std::isupper(k) ? std::tolower(k) : k;
    switch (k) {
    case 'b':
        echo("binary file write");
        refuse_readonly(" in READONLY mode - ignored\r\n");
        confirm_or_abort();
        binwrite();
        break;
    case 'c':
        toggle(&S.opt.ctrlfil, "Ctrl char filter on\r\n", "Ctrl char filter off\r\n");
        break;
    case 'd':
        echo("debug\r\n");
        if (S.hdr.count == 0) {
            std::printf("No message read in...");
            break;
        }
        {
            const Record &r = rec(current_or_first());
            time_t t = r.date;
            char buf[32];
            std::printf("\r\nDate: %s\r", ctime_r(&t, buf));
            std::printf("Datestr: %.*s\r\n", 9, r.datestr);
            std::printf("From: %.*s\r\n", 30, r.from);
            std::printf("To: %.*s\r\n", 30, r.to);
            std::printf("Subj: %.*s\r\n", 40, r.subject);
        }
        break;
    case 'e':
    case 4:
        echo("exit without saves ");
        confirm_or_abort();
        cookedmode();
        std::fflush(stdout);
        std::exit(0);
    case 'l': {
        echo("list body ");
        std::vector<int> sel = seq_read('l');
        std::string name = ask_output("to file/pipe: ", "/dev/tty");
        S.list_separate = sel.size() > 1 && confirm("Separate messages", false);
        S.list_first_done = false;
        output_run(name, op_body, false, nullptr, sel);
        break;
    }
    case 'm':
    case 0:
        echo("mark set\r\n");
        S.hdr.mark = S.hdr.current;
        break;
    case 'n':
        toggle(&S.opt.numberedlist, "Numbered list on\r\n", "Numbered list off\r\n");
        break;
    case 'o':
        S.savebox = S.save_default = ask_output("output mbox file: ", "");
        S.move_flag = true;
        break;
    case 'p':
        toggle(&S.opt.paging, "Paging on\r\n", "Paging off\r\n");
        break;
    case 'r':
        cmd_reorder();
        break;
    case 's':
        toggle(&S.opt.strip, "Strip on\r\n", "Strip off\r\n");
        break;
    case 'v':
        if (S.long_form) {
            std::printf("Verbose off -- Short form typeout\r\n");
            cookedmode();
            S.long_form = false;
        } else if (!isatty(0) || !S.modes_read) {
            std::printf("input not tty\r\n");
        } else {
            std::printf("Verbose on -- Long form typeout\r\n");
            S.long_form = true;
            rawmode();
        }
        break;
    case 'x':
        status();
        break;
    case '?':
        print_lines(kXtraSummary);
        break;
    default:
        std::printf(" ...not a command( type ? for help )\r\n");
    }
}

void cmd_bang() {
    echo("!");
    int k = read_key_skip_blanks();
    if (k == '\n') {
        child('s');
    } else {
        std::string line = read_line_raw(k, 80);
        child('!', line);
    }
    std::printf("\r\n");
}

// Runs one command key; false for a key that is not a command.
void run_command(int key) {
    switch (key) {
    case 'a': {
        echo("answer message: ");
        std::vector<int> sel = seq_read('a');
        if (S.opt.writemsg)
            copy_draft(sel);
        answer(sel, false);
        break;
    }
    case 'b':
    case 2:
        echo("backup -- previous was:\r\n");
        if (S.hdr.current <= 1) {
            std::printf("no prior message\r\n");
            break;
        }
        show_or_type(S.hdr.current - 1, "# %d deleted\r\n");
        break;
    case 'c':
        echo("current ");
        std::printf("message is %d of %d in %s.  Mark at message %d\r\n", S.hdr.current,
                    S.hdr.count, S.mailbox.c_str(), S.hdr.mark);
        break;
    case 'd':
        cmd_delete('d', false);
        break;
    case 'e':
        cmd_exit();
        break;
    case 'f': {
        echo("forward ");
        forward(seq_read('f'));
        break;
    }
    case 'g':
        cmd_seq("go to message number: ", 'g', op_goto);
        break;
    case 'h':
        cmd_seq("headers ", 'h', op_headers);
        break;
    case 'j':
        child('j');
        break;
    case 'k':
        cmd_delete('k', false);
        break;
    case 'l':
    case 'm':
    case 'p':
        cmd_output(key);
        break;
    case 'n':
    case 14:
        echo("next message is:\r\n");
        if (S.hdr.current >= S.hdr.count) {
            std::printf("no next message\r\n");
            break;
        }
        show_or_type(S.hdr.current + 1, "message %d deleted\r\n");
        break;
    case 'o':
        echo("overwrite old file ");
        echo(S.mailbox.c_str());
        refuse_readonly(" in READONLY mode - ignored\r\n");
        confirm_or_abort();
        mbox_overwrite();
        break;
    case 'q':
    case 4:
        echo("quit");
        if (!g_eof)
            confirm_or_abort();
        cookedmode();
        binwrite();
        mbox_exit(0);
    case 'r': {
        echo("read ");
        binwrite();
        std::string name = ask_output("new file: ", "");
        std::string old = S.mailbox;
        S.mailbox = name;
        try {
            mbox_load(1);
        } catch (const Abort &) {
            S.mailbox = old;
            mbox_load(1);
            throw;
        }
        break;
    }
    case 's':
        echo("send ");
        confirm_or_abort();
        if (S.opt.writemsg && S.hdr.current)
            copy_draft({S.hdr.current});
        child('S');
        break;
    case 't':
        cmd_seq("type ", 't', op_type);
        break;
    case 'u':
        cmd_delete('u', true);
        break;
    case 'x':
        cmd_xtra();
        break;
    case 'y': {
        echo("Resend ");
        std::vector<int> sel = seq_read('y');
        seq_apply(sel, op_headers);
        std::printf("To: ");
        std::string address = read_line_raw(read_key(), 256);
        if (address.empty()) {
            std::printf("Cancelled\r\n");
            break;
        }
        std::printf("Sending ");
        resend(sel, address);
        std::printf(" Done\r\n");
        break;
    }
    case 'z': {
        echo("z = two window mode.  Answer message: ");
        answer(seq_read('z'), true);
        break;
    }
    case '!':
        cmd_bang();
        break;
    case '$':
        echo("$ = Last message:\r\n");
        S.hdr.current = S.hdr.count;
        if (S.hdr.count)
            list_line(stdout, true);
        break;
    case ',': {
        echo(",\r\n");
        int from = std::max(1, S.hdr.current - 5), to = std::min(S.hdr.count, S.hdr.current + 5);
        int keep = S.hdr.current;
        for (int n = from; n <= to; n++) {
            S.hdr.current = n;
            list_line(stdout, true);
        }
        S.hdr.current = keep;
        break;
    }
    case '/':
        echo("delete current\r\n");
        refuse_readonly();
        require_messages();
        if (!S.hdr.current)
            S.hdr.current = 1;
        op_delete();
        if (S.hdr.current >= S.hdr.count) {
            std::printf("no next message\r\n");
            break;
        }
        show_or_type(S.hdr.current + 1, "message %d deleted\r\n");
        break;
    case ':':
        echo(": ");
        child('d');
        break;
    case ';': {
        echo("; ");
        int k;
        do
            k = read_key();
        while (k != '\n' && k != 4);
        break;
    }
    case '?':
        print_lines(kSummary);
        break;
    case '@': {
        echo("@ = Undigestify ");
        std::vector<int> sel = seq_read('@');
        std::printf("Undigestifying ");
        // Splitting inserts records: run from the last so numbers hold.
        for (auto it = sel.rbegin(); it != sel.rend(); ++it) {
            S.hdr.current = *it;
            mbox_undigest();
        }
        std::printf("\r\n");
        break;
    }
    case 0:
        echo("mark set\r\n");
        S.hdr.mark = S.hdr.current;
        break;
    case '\n':
        echo("\r\n");
        break;
    case 0x7f:
        std::printf("use control-D or 'q' to exit\r\n");
        break;
    default:
        std::printf(" ...not a command( type ? for help)\r\n");
    }
}

} // namespace

std::vector<int> seq_read(int command) {
    require_messages();
    S.inverse = false;
    for (Record &r : S.recs)
        r.flags &= ~F_SELECTED;
    int k = read_key_skip_blanks();
    if (k < 128 && std::isupper(k))
        k = std::tolower(k);
    if (command == 'g' && std::isalpha(k) && k != 'c' && k != 'm') {
        std::printf("...not legal for this command\r\n");
        throw Abort();
    }
    bool inverse = false;
    std::vector<int> sel = seq_letters(command, k, &inverse);
    if (sel.empty()) {
        std::printf(" no such messages\r\n");
        throw Abort();
    }
    if (inverse)
        std::reverse(sel.begin(), sel.end());
    S.inverse = inverse;
    for (int n : sel)
        rec(n).flags |= F_SELECTED;
    skip_line();
    return sel;
}

void seq_apply(const std::vector<int> &sel, void (*op)()) {
    for (int n : sel) {
        S.hdr.current = n;
        op();
        check_signals();
    }
    rawmode();
}

void command_loop() {
    for (;;) {
        try {
            if (!S.overflow)
                mbox_check();
            std::printf("<- ");
            for (Record &r : S.recs)
                r.flags &= ~F_SELECTED;
            S.page_lines = 0;
            int key;
            do
                key = read_key();
            while (key == 0x11 || key == 0x13);
            if (key < 128 && std::isupper(key))
                key = std::tolower(key);
            run_command(key);
            if (!S.long_form && key != '\n')
                skip_line();
        } catch (const Abort &) {
            if (!S.long_form && S.last_key != '\n')
                skip_line();
        }
    }
}
