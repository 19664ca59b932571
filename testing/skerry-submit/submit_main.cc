// skerry-submit: a stand-in for the mail system's submit program. It reads
// the request records on its standard input, answers on its standard error
// stream from a script, and appends what it was asked to a transcript.
#include <fnmatch.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
const char kHelp[] =
    "usage: skerry-submit [--help]\n"
    "Stand-in for the mail system's submit program, for tests.\n"
    "\n"
    "Reads request records on standard input (a record is its bytes and a line\n"
    "feed; a lone NUL is the empty record), answers each on standard error with a\n"
    "reply record (a code byte, text, line feed).\n"
    "  The first record of a message holds the options. Options with a 'v' start\n"
    "  address checking: a sender record follows, one reply answers both, then\n"
    "  every record is an address answered on its own. Other options start a\n"
    "  message: its text runs up to a NUL, then one reply; another message may\n"
    "  follow.\n"
    "\n"
    "Environment:\n"
    "  SUBMIT_LOG     transcript, appended to (default: none)\n"
    "  SUBMIT_SCRIPT  script file (default: accept everything)\n"
    "\n"
    "Script lines (codes in octal, e.g. 011 OK, 0311 NO; first match wins):\n"
    "  options CODE TEXT           reply to the options (default 011 options ok)\n"
    "  address PATTERN CODE TEXT   reply to addresses matching the glob PATTERN\n"
    "                              (default 011 ok)\n"
    "  message CODE TEXT           reply to a message's text (default 011 submitted)\n"
    "  die-after N                 exit with status 3 after N requests\n"
    "  silent-after N              after N requests answer nothing, exit at end of input\n"
    "\n"
    "Transcript lines: 'argv ARGS', 'options \"X\"', 'sender \"X\"', 'address \"X\"',\n"
    "'text N' followed by the N bytes of text and a line feed, 'reply CODE \"TEXT\"',\n"
    "'empty record', 'died', 'eof'.\n";

// An empty pattern matches any subject, which is how options and message rules apply without one.
struct Rule {
    std::string kind, pattern, text;
    int code = 011;
};

std::vector<Rule> rules;
// A negative limit is switched off. requests starts at 0 and grows only in counted, so both limits
// use the same count.
long die_after = -1, silent_after = -1, requests;
FILE *log_fp;

void load_script(const char *path) {
    FILE *fp = std::fopen(path, "r");
    if (!fp) {
        std::perror(path);
        std::exit(2);
    }
    char line[1024];
    while (std::fgets(line, sizeof line, fp)) {
        line[std::strcspn(line, "\n")] = '\0';
        char kind[32] = "", pat[512] = "";
        int used = 0;
        // Blank lines yield no word and are skipped like comments. %n records where the word
        // ended, so the rest can be parsed from there.
        if (std::sscanf(line, "%31s%n", kind, &used) != 1 || kind[0] == '#')
            continue;
        const char *rest = line + used;
        Rule r;
        r.kind = kind;
        // Limits are settings, not rules: a later line replaces an earlier one, whereas among
        // rules the first match wins.
        if (r.kind == "die-after" || r.kind == "silent-after") {
            (r.kind == "die-after" ? die_after : silent_after) = std::atol(rest);
            continue;
        }
        if (r.kind == "address") {
            // used now counts from rest. For "address bob* 0311 no" it is 7 after the kind and 5
            // after the pattern, which leaves " 0311 no" for the code and text.
            if (std::sscanf(rest, "%511s%n", pat, &used) != 1)
                continue;
            r.pattern = pat;
            rest += used;
        }
        char *end;
        // Base 8 applies with or without a leading zero: 0311 and 311 both give 201. strtol leaves
        // end just behind the digits, where the text begins after any spaces.
        r.code = static_cast<int>(std::strtol(rest, &end, 8));
        while (*end == ' ')
            end++;
        r.text = end;
        rules.push_back(r);
    }
    std::fclose(fp);
}

// Writes one transcript line whatever the value holds, by escaping quotes, backslashes and control
// characters. Newline is tested first because it would otherwise come out as \012.
void note(const char *what, const std::string &value) {
    if (!log_fp)
        return;
    std::fprintf(log_fp, "%s \"", what);
    for (char c : value) {
        if (c == '\n')
            std::fputs("\\n", log_fp);
        else if (c == '"' || c == '\\')
            std::fprintf(log_fp, "\\%c", c);
        else if (static_cast<unsigned char>(c) < 040)
            std::fprintf(log_fp, "\\%03o", static_cast<unsigned char>(c));
        else
            std::fputc(c, log_fp);
    }
    std::fputs("\"\n", log_fp);
    // Flushed line by line, so the transcript is current for a reader while the program still runs
    // or if it is killed.
    std::fflush(log_fp);
}

void counted() {
    requests++;
    // Callers count a request before answering it, so with die-after 2 the second request is
    // logged but gets no reply.
    if (die_after >= 0 && requests >= die_after) {
        if (log_fp) {
            std::fputs("died\n", log_fp);
            std::fflush(log_fp);
        }
        std::exit(3);
    }
}

void answer(const char *kind, const std::string &subject, int code, const char *text) {
    // The caller's code and text are the defaults and stand when no rule matches. text may then
    // point into a rule, which holds because the rules do not change after loading.
    for (const Rule &r : rules)
        if (r.kind == kind &&
            (r.pattern.empty() || fnmatch(r.pattern.c_str(), subject.c_str(), 0) == 0)) {
            code = r.code;
            text = r.text.c_str();
            break;
        }
    // Compared with > because the current request is already counted: silent-after 2 still answers
    // the second and drops the third. A dropped reply is not logged either.
    if (silent_after >= 0 && requests > silent_after)
        return;
    char what[16];
    std::snprintf(what, sizeof what, "reply %03o", code);
    note(what, text);
    // The code travels as one raw byte, 0311 as 0xc9, and the record is handed over in a single
    // write.
    std::string rec(1, static_cast<char>(code));
    rec += text;
    rec += '\n';
    (void)!write(2, rec.data(), rec.size());
}

// One record; false at end of input. empty is set for the lone NUL.
bool read_record(std::string *rec, bool *empty) {
    rec->clear();
    *empty = false;
    int c;
    while ((c = std::getchar()) != EOF) {
        if (c == '\n')
            return true;
        // NUL is special only as the first byte; later in a record it is kept as data. A bare line
        // feed gives an empty record with the flag left false.
        if (c == '\0' && rec->empty()) {
            *empty = true;
            return true;
        }
        *rec += static_cast<char>(c);
    }
    // A last record without its line feed still counts, and the following call then reports the
    // end.
    return !rec->empty();
}

// Line feeds are part of the text here. At end of input the result is false, but what was read so
// far stays in text for the log.
bool read_text(std::string *text) {
    text->clear();
    int c;
    while ((c = std::getchar()) != EOF) {
        if (c == '\0')
            return true;
        *text += static_cast<char>(c);
    }
    return false;
}

void check_addresses() {
    std::string rec;
    bool empty;
    while (read_record(&rec, &empty)) {
        if (empty) {
            if (log_fp)
                std::fputs("empty record\n", log_fp);
            // Neither counted nor answered, so it does not move the limits.
            continue;
        }
        note("address", rec);
        counted();
        answer("address", rec, 011, "ok");
    }
}
} // namespace

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    // If the log cannot be opened, log_fp stays null and the run goes on without a transcript.
    if (const char *s = std::getenv("SUBMIT_LOG"))
        log_fp = std::fopen(s, "a");
    if (const char *s = std::getenv("SUBMIT_SCRIPT"))
        load_script(s);
    if (log_fp) {
        std::fputs("argv", log_fp);
        for (int i = 0; i < argc; i++)
            std::fprintf(log_fp, " %s", argv[i]);
        std::fputc('\n', log_fp);
        std::fflush(log_fp);
    }
    std::string rec;
    bool empty;
    // Each turn handles one message: options, then text. A lone NUL counts here as options with
    // nothing in them.
    while (read_record(&rec, &empty)) {
        note("options", rec);
        counted();
        if (rec.find('v') != std::string::npos) {
            // The options wait for the sender record, since one reply covers both; they count as
            // one request. Input ending here gets no reply.
            if (!read_record(&rec, &empty))
                break;
            note("sender", rec);
            answer("options", rec, 011, "options ok");
            check_addresses();
            // check_addresses returns only at end of input, so nothing is left for another turn.
            break;
        }
        std::string text;
        bool ended = read_text(&text);
        if (log_fp) {
            // The length goes first because the text is written raw and may hold line feeds; a
            // reader takes exactly that many bytes.
            std::fprintf(log_fp, "text %zu\n", text.size());
            std::fwrite(text.data(), 1, text.size(), log_fp);
            std::fputc('\n', log_fp);
        }
        // Text cut off before its NUL is logged but neither counted nor answered.
        if (!ended)
            break;
        // The text is a request of its own after the options, so the first message brings the
        // count to 2.
        counted();
        answer("message", text, 011, "submitted");
    }
    // Flushed here: a sanitizer's exit checks may end the process without
    // the usual flush.
    if (log_fp) {
        std::fputs("eof\n", log_fp);
        std::fflush(log_fp);
    }
    return 0;
}
