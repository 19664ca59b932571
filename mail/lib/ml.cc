// The message composer over the submit program.
#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>

#include "skerry/log.h"
#include "skerry/ml.h"
#include "skerry/mm.h"
#include "skerry/reply.h"
#include "skerry/settings.h"

namespace {
// 0 means no child is running, 1 a child with no message open, 2 that header lines are taken, 3
// that body text is taken. The writing functions below compare it first and send nothing in the
// wrong phase.
int phase;
const char *rcpt_header = "To:";
std::string home;
std::string mailid;
bool identified;

// The nonzero argument makes mm_end kill the child instead of letting it finish. Phase 0 then
// makes the next ml_begin start a new one. The fixed result of -1 lets a caller fail with a plain
// return of this call.
int abandon() {
    mm_end(-1);
    phase = 0;
    return -1;
}

int write_text(const std::string &text) {
    if (mm_wtxt(text.data(), static_cast<int>(text.size())) != RP_OK)
        return abandon();
    return 0;
}

// The first line of ~/.signature, when there is one and it is not empty.
std::string signature() {
    std::string path = home + "/.signature";
    FILE *fp = std::fopen(path.c_str(), "r");
    if (!fp)
        return std::string();
    char buf[257];
    // Reading stops at 256 bytes to leave room for the terminator that strcspn needs, so a longer
    // first line is cut there.
    size_t n = std::fread(buf, 1, 256, fp);
    std::fclose(fp);
    buf[n] = '\0';
    return std::string(buf, std::strcspn(buf, "\n"));
}

// A null display falls back to the signature, while an empty string is kept and gives the bare
// address without angle brackets. The host setting is lowered in place, so other users of
// mlocfullname see the lower-case form too.
std::string user_address(const char *display) {
    std::string name = display ? display : signature();
    for (char *p = mlocfullname; p && *p; p++)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    std::string host = mlocfullname ? mlocfullname : "";
    if (name.empty())
        return mailid + "@" + host;
    return name + " <" + mailid + "@" + host + ">";
}
} // namespace

// The name is padded to ten columns, so "To:" is followed by seven spaces. CR and LF in the value
// turn into spaces, because a line break there would start a header line of its own.
std::string ml_header_line(const char *name, const char *value) {
    char head[64];
    std::snprintf(head, sizeof head, "%-10s", name ? name : "");
    std::string line = head;
    for (const char *p = value ? value : ""; *p; p++)
        line += (*p == '\r' || *p == '\n') ? ' ' : *p;
    return line + "\n";
}

int ml_phase() {
    return phase;
}

int ml_begin(int mode, int sender_given, const char *from, const char *subject) {
    if (!identified) {
        struct passwd *pw = getpwuid(geteuid());
        if (!pw)
            return -1;
        home = pw->pw_dir;
        const char *id = getmailid(pw->pw_name);
        if (!id)
            return -1;
        mailid = id;
        // Set only after both lookups have succeeded, so a failed one is tried again on the next
        // call.
        identified = true;
    }
    // A message still open in phase 2 or 3 is dropped together with its child. A finished one left
    // phase 1, and its child is used again.
    if (phase >= 2)
        abandon();
    if (phase == 0) {
        if (mm_init() != RP_OK || mm_sbinit() != RP_OK)
            return abandon();
        phase = 1;
    }
    std::string flags = mode == 0 ? "rmxto,cc*q" : "rmxto,cc*";
    if (mm_winit(nullptr, flags.c_str(), nullptr) != RP_OK)
        return abandon();
    phase = 2;
    rcpt_header = "To:";
    char date[64];
    if (ml_hdr("Date:", mk_date(3, date)) != 0)
        return -1;
    int r;
    // Without from, the user's address carries the signature as its name. With sender_given, from
    // is written as it stands and the user goes into a Sender line. Otherwise from is only the
    // display name before the user's own address.
    if (!from)
        r = ml_fromhdr("From:", nullptr);
    else if (sender_given)
        r = ml_hdr("From:", from) == 0 ? ml_fromhdr("Sender:", nullptr) : -1;
    else
        r = ml_fromhdr("From:", from);
    if (r == 0 && subject)
        r = ml_hdr("Subject:", subject);
    return r;
}

int ml_setto() {
    rcpt_header = "To:";
    return 0;
}

int ml_setcc() {
    rcpt_header = "Cc:";
    return 0;
}

// Outside phase 2 nothing is written and the result is still 0.
int ml_hdr(const char *name, const char *value) {
    if (phase != 2)
        return 0;
    return write_text(ml_header_line(name, value));
}

int ml_rcpt(const char *address) {
    return ml_hdr(rcpt_header, address);
}

int ml_fromhdr(const char *name, const char *display) {
    if (phase != 2)
        return 0;
    return ml_hdr(name, user_address(display).c_str());
}

// The empty line separates headers from body. The phase stays 2 until ml_starttext moves it on.
int ml_endaddr() {
    if (phase != 2)
        return 0;
    return write_text("\n");
}

int ml_starttext() {
    if (phase == 2)
        phase = 3;
    return 0;
}

int ml_string(const char *text) {
    if (phase != 3 || !text)
        return 0;
    return write_text(text);
}

// Reads from the stream's current position to its end and leaves closing it to the caller.
int ml_file(FILE *stream) {
    if (phase != 3)
        return 0;
    char buf[1024];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, stream)) > 0) {
        if (mm_wtxt(buf, static_cast<int>(n)) != RP_OK) {
            lg_log(logptr, LLOG_FAT, "ml_file() mm_wtxt error");
            return abandon();
        }
    }
    if (std::ferror(stream)) {
        lg_log(logptr, LLOG_FAT, "ml_file() Error on file");
        return abandon();
    }
    return 0;
}

// Success needs the end mark sent, a reply read and a reply code that is not bad. Anything else, a
// nonzero how included, kills the child.
int ml_finish(int how) {
    if (how != 0 || phase != 3)
        return abandon();
    char buf[kMmRecordMax + 1];
    int len = 0;
    if (mm_textend() == RP_OK && mm_rrply(buf, &len) == RP_OK &&
        !rp_isbad(static_cast<unsigned char>(buf[0]))) {
        phase = 1;
        return 0;
    }
    return abandon();
}

// On success the message is left in phase 3, ready for ml_string or ml_file and then ml_finish.
int ml_sendone(int mode, int sender_given, const char *from, const char *subject,
               const char *to) {
    if (ml_begin(mode, sender_given, from, subject) != 0 || ml_rcpt(to) != 0 ||
        ml_endaddr() != 0 || ml_starttext() != 0)
        return -1;
    return 0;
}
