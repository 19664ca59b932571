// Message sequences: the letters and lists typed after a command key.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "seq.h"
#include "skerry/text.h"
#include "tobrin.h"

// Throwing Abort ends the whole command, so code after a call to this runs only when the mailbox
// may be changed.
void refuse_readonly(const char *text) {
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

// The result is 0 only for an empty mailbox with no current message. Call require_messages first
// when the number goes on to rec, which can't take 0.
int current_or_first() {
    return S.hdr.current ? S.hdr.current : (S.hdr.count ? 1 : 0);
}

// Messages count from 1 and the vector from 0, so message 1 is recs[0]. Nothing is checked here: n
// must lie in 1..count, and 0 would wrap to a huge index.
Record &rec(int n) {
    return S.recs[static_cast<size_t>(n - 1)];
}

// The numbers come out in ascending order, which seq_read relies on when it reverses a list for
// "inverse".
std::vector<int> select_where(bool (*pred)(const Record &)) {
    std::vector<int> out;
    for (int n = 1; n <= S.hdr.count; n++)
        if (pred(rec(n)))
            out.push_back(n);
    return out;
}

void confirm_or_abort(const char *text) {
    if (!confirm(text, false))
        throw Abort();
}

namespace {

bool contains_ci(const char *text, const std::string &needle) {
    return ci_index(needle.c_str(), text) >= 0;
}

// A typed text after a sequence letter's prompt.
std::string typed(const char *prompt) {
    echo(prompt);
    // read_line_raw expects its first key to be read already, hence the read_key in the call. With
    // 79 as the maximum, 78 characters fit and one more aborts.
    return read_line_raw(read_key(), 79);
}

// Messages with a line that contains text, letter case ignored.
std::vector<int> select_expression(const std::string &text) {
    std::vector<int> out;
    for (int n = 1; n <= S.hdr.count; n++) {
        std::string body = message_text(rec(n));
        // The search works on a C string, which ends at the first NUL. Replacing NULs keeps the
        // rest of such a message searchable.
        std::replace(body.begin(), body.end(), '\0', '@');
        if (ci_index(text.c_str(), body.c_str()) >= 0)
            out.push_back(n);
    }
    return out;
}

// Turns the first key k into message numbers, reading more keys where the letter needs them. An
// empty result is left for seq_read to report; other failures print their own text and throw
// Abort. The inverse flag is only ever set here, so the caller must clear it.
std::vector<int> seq_letters(int command, int k, bool *inverse) {
    // For these commands a bare Return echoes just a line end; the others also show the number and
    // sender of the message chosen.
    bool long_echo = std::strchr("afhtyz", command) != nullptr;
    switch (k) {
    case '\n': {
        int n = current_or_first();
        // A bare Return after 'g' prefers the mark: with current 4 and mark 9 the answer is 9.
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
        // A typed start of the user's own login, such as "bo" for "bob", also finds messages whose
        // from column begins with "To:". The scanner puts that there for mail the user sent.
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
            // The letter after 'i' goes through the same switch, so "ia" gives all messages, last
            // first. It is lowered here because seq_read lowered only the first key, and a second
            // 'i' changes nothing.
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
        // The mark is held against the present count, because the number returned is used as an
        // index by rec.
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
        // Both letters share this loop; k picks the prompt and the column that is searched.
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
    // No letter matched, so k is already the first character of a typed list: for "1-5" it is '1',
    // and the rest is read here.
    std::string text = read_line_raw(k, 78);
    SeqResult r = seq_list(text, S.hdr.count, S.hdr.current, S.hdr.mark);
    // Warnings go out even when the list turns out bad, and before its error.
    std::printf("%s", r.notes.c_str());
    if (!r.error.empty()) {
        std::printf("%s", r.error.c_str());
        throw Abort();
    }
    // Messages are handled in mailbox order whatever was typed: "7,1-3" becomes 1, 2, 3, 7.
    std::sort(r.numbers.begin(), r.numbers.end());
    return r.numbers;
}

} // namespace

// Old selections are cleared before any key is read, so an abort while the list is typed leaves no
// message selected. The flags and S.inverse are set only once the list is known to hold something.
std::vector<int> seq_read(int command) {
    require_messages();
    S.inverse = false;
    for (Record &r : S.recs)
        r.flags &= ~F_SELECTED;
    int k = read_key_skip_blanks();
    if (k < 128 && std::isupper(k))
        k = std::tolower(k);
    // 'g' refuses the letters that search or may give many messages; Return, numbers and the signs
    // for current, mark and last still pass.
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
    // When input comes by whole lines, the rest of this one is dropped so that it isn't taken for
    // the next command.
    skip_line();
    return sel;
}

// op takes no argument and finds its message through S.hdr.current, so the last message handled
// stays current. Signals are looked at between messages: an interrupt leaves the finished ones
// done and the others untouched.
void seq_apply(const std::vector<int> &sel, void (*op)()) {
    for (int n : sel) {
        S.hdr.current = n;
        op();
        check_signals();
    }
    // An abort inside the loop skips this line, but cmd_abort sets the raw modes itself.
    rawmode();
}
