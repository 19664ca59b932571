// The Xtra commands after "x", and re-ordering.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "skerry/text.h"
#include "tobrin.h"

namespace {

// Printed by the ? key, each entry on its own line; the empty first entry moves the output off the
// prompt's line.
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

// Sorts S.recs in place by the key typed after the prompt. Message n is recs[n - 1], so the order
// of the vector is the numbering itself. The sorts are stable: messages with equal keys keep the
// order they had.
void cmd_reorder() {
    echo("re-order key: ");
    require_messages();
    int k = std::tolower(read_key_skip_blanks());
    // Drops every leading "re:" with the blanks after it, so "re: re: lunch" and "lunch" both give
    // "lunch". A blank before the first "re:" is not skipped and would keep it in the key.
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
            // Replies share the subject of their original, so the date decides among them.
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
            // Subjects that agree in their first 40 characters, letter case aside, count as one.
            std::string key = subj(r).substr(0, 40);
            for (char &c : key)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // keys runs parallel to out, so both insertions use the same place. The search goes
            // backwards to find the last message with this key; without a match, at stays at the
            // end. With A, B, re: A by date, the third matches at i = 0, goes in at 1, and gives
            // A, re: A, B.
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
    // Control-D leaves the order as it was, as does an unknown key.
    case 4:
        std::printf(" ^D\r\n");
        return;
    default:
        return;
    }
}

// Flips the flag before printing, so the text tells the new state.
void toggle(bool *flag, const char *on, const char *off) {
    *flag = !*flag;
    std::printf("%s", *flag ? on : off);
}

} // namespace

void cmd_xtra() {
    echo("Xtra command: ");
    int k = read_key_skip_blanks();
    // Folds capitals, so B and b are one command; keys from 128 up pass unchanged and are not
    // given to isupper.
    k = k < 128 && std::isupper(k) ? std::tolower(k) : k;
    switch (k) {
    case 'b':
        echo("binary file write");
        // Both steps stand before binwrite and nothing here tests a result, so a refusal has to
        // leave this command by itself.
        refuse_readonly(" in READONLY mode - ignored\r\n");
        confirm_or_abort();
        binwrite();
        break;
    case 'c':
        toggle(&S.opt.ctrlfil, "Ctrl char filter on\r\n", "Ctrl char filter off\r\n");
        break;
    case 'd':
        echo("debug\r\n");
        // current_or_first gives 1 when no message is current, so an empty mailbox has to be
        // turned away first.
        if (S.hdr.count == 0) {
            std::printf("No message read in...");
            break;
        }
        {
            const Record &r = rec(current_or_first());
            time_t t = r.date;
            char buf[32];
            // ctime_r ends its text with a newline, so only the carriage return is added. The
            // precisions below bound how much of each field is read and shown.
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
        // This way out does not go through mbox_exit. The terminal gets its normal modes back
        // before the process ends.
        cookedmode();
        std::fflush(stdout);
        std::exit(0);
    case 'l': {
        echo("list body ");
        std::vector<int> sel = seq_read('l');
        std::string name = ask_output("to file/pipe: ", "/dev/tty");
        // The question is put only for two or more messages. list_first_done starts false for each
        // listing, before output_run applies op_body to the selection.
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
        // The new name replaces both the current output mailbox and the default offered later.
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
        for (const char *l : kXtraSummary)
            std::printf("%s\r\n", l);
        break;
    default:
        std::printf(" ...not a command( type ? for help )\r\n");
    }
}
