// The command loop and the one-key command table.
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

// The array is taken by reference so its length N comes from the type, and lines can be added to
// the summary without a count to maintain.
template <size_t N> void print_lines(const char *const (&lines)[N]) {
    for (const char *l : lines)
        std::printf("%s\r\n", l);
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
// Deleted and keep exclude each other: setting either clears the other, and undelete clears both.
void op_delete() {
    cur().flags = (cur().flags | F_DELETED) & ~F_KEEP;
}
void op_keep() {
    cur().flags = (cur().flags | F_KEEP) & ~F_DELETED;
}
void op_undelete() {
    cur().flags &= ~(F_DELETED | F_KEEP);
}
// The operations work on cur(), so seq_apply has to select each message before calling them; going
// to a message needs nothing beyond that.
void op_goto() {}

void cmd_seq(const char *echo_text, int key, void (*op)()) {
    echo(echo_text);
    std::vector<int> sel = seq_read(key);
    seq_apply(sel, op);
}

// Serves three keys: undo picks undelete, otherwise 'k' picks keep and anything else delete. The
// read-only test comes before the message numbers are read, so the user isn't asked for a list
// that can't be used.
void cmd_delete(int key, bool undo) {
    echo(undo ? "undelete " : (key == 'k' ? "keep " : "delete "));
    refuse_readonly();
    std::vector<int> sel = seq_read(key);
    seq_apply(sel, undo ? op_undelete : (key == 'k' ? op_keep : op_delete));
    // The total appears only for two or more messages, and keep never reports one.
    if (key != 'k' && sel.size() > 1)
        std::printf(undo ? "%d messages undeleted\r\n" : "%d messages deleted\r\n",
                    static_cast<int>(sel.size()));
}

void cmd_exit() {
    std::string text = "exit and update " + S.mailbox;
    if (S.move_flag)
        text += " into " + S.savebox;
    echo((text + "\r\n").c_str());
    if (S.readonly)
        echo(" quit - READONLY mode");
    confirm_or_abort();
    // A read-only session leaves here, before the steps that move messages or rewrite files.
    if (S.readonly) {
        cookedmode();
        mbox_exit(0);
    }
    // New mail is read in and the command given up, so the user sees it before the mailbox is
    // rewritten and has to ask for the exit again.
    if (mailbox_changed()) {
        std::printf("'%s' updated since last read ...\r\n", S.mailbox.c_str());
        mbox_check();
        throw Abort();
    }
    if (S.move_flag) {
        // Picks messages with none of the three flags: deleted ones are not worth moving, and kept
        // or new ones stay in the mailbox.
        std::vector<int> sel = select_where(
            [](const Record &r) { return (r.flags & (F_DELETED | F_KEEP | F_NEW)) == 0; });
        if (!sel.empty()) {
            std::printf("Moving %d undeleted messages to %s\r\n", static_cast<int>(sel.size()),
                        S.savebox.c_str());
            output_run(S.savebox, op_move, false, nullptr, sel);
        }
    }
    // Comes after the move, which still needs the messages where the current records place them.
    // The index is written last, to match the mailbox as it then stands.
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
        // The question is put only when several messages are listed; for a single one the && skips
        // it and the setting becomes false.
        S.list_separate = sel.size() > 1 && confirm("Separate messages", false);
        S.list_first_done = false;
    }
    output_run(name, key == 'm' ? op_move : (key == 'p' ? op_put : op_list), false, nullptr, sel);
}

void cmd_bang() {
    echo("!");
    int k = read_key_skip_blanks();
    if (k == '\n') {
        child('s');
    } else {
        // The key already read is handed on as the first character of the line, so "!ls" still
        // runs with its "l".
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
        // Covers 0 as well as 1, so an empty mailbox never reaches cur() with an invalid number.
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
        // At end of input no one is left to answer, so the question is skipped.
        if (!g_eof)
            confirm_or_abort();
        cookedmode();
        // Saves the flags in the index without touching the mailbox. No break follows because
        // mbox_exit ends the process.
        binwrite();
        mbox_exit(0);
    case 'r': {
        echo("read ");
        // Saves the present mailbox's flags first, since loading another one clears the records.
        binwrite();
        std::string name = ask_output("new file: ", "");
        std::string old = S.mailbox;
        S.mailbox = name;
        try {
            mbox_load(1);
        } catch (const Abort &) {
            // A mailbox that can't be loaded sends the session back to the old one, which is
            // loaded from scratch because the failed attempt may have closed it. The Abort then
            // goes on to the command loop.
            S.mailbox = old;
            mbox_load(1);
            throw;
        }
        break;
    }
    case 's':
        echo("send ");
        confirm_or_abort();
        // With no current message there is nothing to quote, so the draft is left alone.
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
        // Lists the chosen headers before the address is asked for, so the user can check the
        // selection; an empty address cancels.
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
        // Shows up to five messages on either side, clipped to the mailbox: at message 8 of 10 the
        // range is 3 to 10. In an empty mailbox it is 1 to 0, and the loop doesn't run.
        int from = std::max(1, S.hdr.current - 5), to = std::min(S.hdr.count, S.hdr.current + 5);
        int keep = S.hdr.current;
        for (int n = from; n <= to; n++) {
            S.hdr.current = n;
            list_line(stdout, true);
        }
        // list_line works on the current message, so the loop had to move it; this puts the user's
        // place back.
        S.hdr.current = keep;
        break;
    }
    case '/':
        echo("delete current\r\n");
        refuse_readonly();
        require_messages();
        // The mailbox has messages at this point but perhaps none selected, and op_delete needs a
        // valid current number.
        if (!S.hdr.current)
            S.hdr.current = 1;
        op_delete();
        // The last message is still deleted; only the step to the next one is left out, and
        // current stays on it.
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
            // Set for each message because mbox_undigest splits the current one and leaves current
            // on the last part it inserted.
            S.hdr.current = *it;
            mbox_undigest();
        }
        std::printf("\r\n");
        break;
    }
    case 0:
        echo("mark set\r\n");
        // Only the session's header changes here; the mark reaches the file with a later header or
        // index write.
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

// Runs until a command exits the process. Each round looks for new mail, prompts and runs one key;
// an Abort thrown anywhere in the round only ends that command.
void command_loop() {
    for (;;) {
        try {
            // A full record table has no room for more messages, so new mail isn't looked for
            // until the overflow is cleared.
            if (!S.overflow)
                mbox_check();
            std::printf("<- ");
            // Selection belongs to one command, so marks left by the previous one are cleared
            // before the next is read.
            for (Record &r : S.recs)
                r.flags &= ~F_SELECTED;
            S.page_lines = 0;
            int key;
            // These two control codes are read past without a new prompt or an error message.
            do
                key = read_key();
            while (key == 0x11 || key == 0x13);
            // isupper is defined only for unsigned char values and EOF, so larger key codes are
            // kept away from it.
            if (key < 128 && std::isupper(key))
                key = std::tolower(key);
            // Only a line typed in the short form has a rest to skip; a
            // switch out of the long form must not eat the next line.
            bool short_form = !S.long_form;
            run_command(key);
            if (short_form && !S.long_form && S.last_key != '\n')
                skip_line();
        } catch (const Abort &) {
            // An aborted command may leave part of its line unread, which would otherwise be taken
            // as further commands. When the last key was a newline the line is already used up,
            // and skipping would swallow the next one.
            if (!S.long_form && S.last_key != '\n')
                skip_line();
        }
    }
}
