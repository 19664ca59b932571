// The connection to the submit or pickup program.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "skerry/log.h"
#include "skerry/mm.h"
#include "skerry/reply.h"
#include "skerry/settings.h"
#include "skerry/text.h"

namespace {
// Zero means that no child is running, which lets mm_cend be called when nothing was started.
pid_t child_pid;
FILE *request; // the child's standard input
FILE *reply;
bool text_ended; // mm_rstm: the last chunk ended the text
// A dead child must show as a write error, not end this process.
struct sigaction saved_pipe;

// Bytes come back as 0 to 255, so -1 for the end and -2 for a read error cannot be mistaken for
// data. mm_read_record relies on these two values.
int stream_next(void *fp) {
    int c = getc(static_cast<FILE *>(fp));
    if (c == EOF)
        return ferror(static_cast<FILE *>(fp)) ? -2 : -1;
    return c;
}

// Each call flushes, since the child must have the bytes before this side waits for its reply.
// Empty input only flushes, and without an open request stream the result is RP_LIO.
int put(const std::string &bytes) {
    if (!request)
        return RP_LIO;
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), request);
    if (fflush(request) != 0 || ferror(request)) {
        lg_log(logptr, LLOG_FAT, "write error");
        return RP_LIO;
    }
    return RP_OK;
}

// Printable log text of a record: at most 255 bytes.
std::string shown(const char *text, int length) {
    if (!text || length <= 0)
        return std::string();
    return std::string(text, static_cast<size_t>(length > kMmRecordMax ? kMmRecordMax : length));
}
} // namespace

// A null argument starts the submit program, any other the pickup program with the argument
// attached to "-c". On return the two streams are open, and mm_cend must release them.
int mm_cinit(const char *argument) {
    lg_log(logptr, LLOG_BTR, "mm_cinit()");
    int req[2], rep[2];
    // Close-on-exec keeps this side's ends out of the child even when they
    // sit above descriptor 15; the child's ends are duplicated into place.
    if (pipe2(req, O_CLOEXEC) != 0)
        abend(RP_LIO, "Unable to pipe() in mm_pkinit()");
    if (pipe2(rep, O_CLOEXEC) != 0)
        abend(RP_LIO, "Unable to pipe() in mm_pkinit()");
    // Slot i names the descriptor that becomes i in the child, and -1 leaves i closed there.
    int map[kNexecMap];
    for (int &m : map)
        m = -1;
    map[0] = req[0];
    char path[kPathMax];
    std::string c_arg;
    struct sigaction ign = {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    // Ignored before the child exists, so that even the first write to a child that died early
    // comes back as an error. mm_cend restores the old action.
    sigaction(SIGPIPE, &ign, &saved_pipe);
    int pid;
    if (!argument) {
        // The submit program keeps this process's standard output and sends its replies over
        // descriptor 2.
        map[1] = 1;
        map[2] = rep[1];
        path_join(msubmit.path, mcmddir, path, sizeof path);
        lg_log(logptr, LLOG_BTR, "Forking %s", path);
        // NEXEC_CSIG makes the submit program ignore hangup, interrupt and quit. The pickup
        // program below is started without it.
        pid = nexecl(1, NEXEC_CSIG, map, path, msubmit.name, static_cast<char *>(nullptr));
    } else {
        // The pickup program replies over its standard output, and its descriptor 2 stays closed.
        map[1] = rep[1];
        path_join(mpkup.path, mcmddir, path, sizeof path);
        c_arg = std::string("-c") + argument;
        lg_log(logptr, LLOG_BTR, "Forking %s (%s)", path, argument);
        pid = nexecl(1, 0, map, path, mpkup.name, "-p", c_arg.c_str(),
                     static_cast<char *>(nullptr));
    }
    if (pid == -1)
        abend(RP_NO, "Unable to nexecl ('%s')", path);
    // This side must give up the child's ends. With rep[1] still open here, the reply stream would
    // not reach its end when the child exits, and with req[0] open, writes to a dead child would
    // not fail.
    close(req[0]);
    close(rep[1]);
    child_pid = pid;
    reply = fdopen(rep[0], "r");
    request = fdopen(req[1], "w");
    text_ended = false;
    return RP_OK;
}

// Returns the child's exit code, or 0 when none is running. A nonzero abort kills the child first,
// otherwise it may finish by itself.
int mm_cend(int abort) {
    lg_log(logptr, LLOG_BTR, "mm_cend (%d)", abort);
    if (child_pid == 0)
        return 0;
    if (abort)
        kill(child_pid, SIGKILL);
    // Closing comes before the wait: a child that reads its input to the end would not exit while
    // this stream is open, and both sides would hang.
    if (request)
        fclose(request);
    if (reply)
        fclose(reply);
    request = reply = nullptr;
    int status = child_wait(child_pid);
    lg_log(logptr, LLOG_BTR, "child = %s", rp_name(status));
    child_pid = 0;
    // Put back only after the streams are closed, since fclose may still write.
    sigaction(SIGPIPE, &saved_pipe, nullptr);
    return status;
}

pid_t mm_child() {
    return child_pid;
}

// Starts nothing. The child is launched by mm_sbinit or mm_pkinit.
int mm_init() {
    lg_log(logptr, LLOG_BTR, "mm_init ()");
    return RP_OK;
}

// Drops the child's exit code, which mm_sbend and mm_pkend return.
int mm_end(int abort) {
    lg_log(logptr, LLOG_BTR, "mm_end ()");
    mm_cend(abort);
    return RP_OK;
}

int mm_sbinit() {
    lg_log(logptr, LLOG_BTR, "mm_sbinit ()");
    return mm_cinit(nullptr);
}

int mm_sbend() {
    lg_log(logptr, LLOG_BTR, "mm_sbend ()");
    return mm_cend(0);
}

int mm_pkinit(const char *argument) {
    lg_log(logptr, LLOG_BTR, "mm_pkinit ()");
    return mm_cinit(argument);
}

int mm_pkend() {
    lg_log(logptr, LLOG_BTR, "mm_pkend ()");
    return mm_cend(0);
}

// A null text or a length of 0 or less sends a lone NUL, the end mark that mm_textend relies on.
int mm_wrec(const char *text, int length) {
    lg_log(logptr, LLOG_BTR, "mm_wrec () (%d)'%s'", length, shown(text, length).c_str());
    return put(mm_encode_record(text, length > 0 ? static_cast<size_t>(length) : 0));
}

// The buffer needs kMmRecordMax + 1 bytes. With no reply stream the length is 0, the result is
// RP_EOF and the buffer is left as it was.
int mm_rrec(char *buffer, int *length) {
    lg_log(logptr, LLOG_BTR, "mm_rrec ()");
    if (!reply) {
        *length = 0;
        return RP_EOF;
    }
    int r = mm_read_record(stream_next, reply, buffer, length);
    if (r == RP_EOF)
        lg_log(logptr, LLOG_BTR, "eof");
    else if (r == RP_LIO)
        lg_log(logptr, LLOG_FAT, "read error");
    else if (r == RP_DONE)
        lg_log(logptr, LLOG_BTR, "DONE");
    else
        lg_log(logptr, LLOG_BTR, "(%d)'%s'", *length, buffer);
    return r;
}

// RP_OK says only that a record arrived. Whether the reply is good must be read from buffer[0], as
// ml_finish does with rp_isbad.
int mm_rrply(char *buffer, int *length) {
    lg_log(logptr, LLOG_BTR, "mm_rrply()");
    int r = mm_rrec(buffer, length);
    if (r != RP_OK)
        return r;
    // Taken before the check, which overwrites an unknown code in the buffer, so that the log
    // shows the one received.
    int code = static_cast<unsigned char>(buffer[0]);
    if (!mm_check_reply(buffer))
        lg_log(logptr, LLOG_TMP, "ILLEGAL REPLY: (%s)", rp_name(code));
    else
        lg_log(logptr, LLOG_BTR, "(%s)'%s'", rp_name(code), buffer + 1);
    return RP_OK;
}

int mm_wrply(int code, const char *text) {
    lg_log(logptr, LLOG_BTR, "mm_wrply() (%s) '%s'", rp_name(code), text ? text : "");
    std::string rec(1, static_cast<char>(code));
    if (text)
        rec += text;
    return mm_wrec(rec.data(), static_cast<int>(rec.size()));
}

// Text goes out without a newline or end mark of its own, so one text may be split over many
// calls. Empty input only flushes, and mm_textend ends the text.
int mm_wstm(const char *text, int length) {
    if (!text || length <= 0) {
        lg_log(logptr, LLOG_BTR, "mm_wstm () [EOF]");
        return put(std::string());
    }
    lg_log(logptr, LLOG_BTR, "mm_wstm () (%d)'%s'", length, shown(text, length).c_str());
    return put(mm_encode_text(text, static_cast<size_t>(length)));
}

// The end is reported one call late: "abc" and a NUL give "abc" with RP_OK, and the next call
// gives RP_DONE. That call also clears text_ended, ready for the next text. Newlines are kept as
// data, unlike in mm_rrec.
int mm_rstm(char *buffer, int *length) {
    lg_log(logptr, LLOG_BTR, "mm_rstm ()");
    *length = 0;
    buffer[0] = '\0';
    if (text_ended) {
        text_ended = false;
        return RP_DONE;
    }
    if (!reply)
        return RP_DONE;
    int n = 0;
    while (n < kMmRecordMax) {
        int c = stream_next(reply);
        if (c == -2) {
            lg_log(logptr, LLOG_FAT, "read error");
            return RP_LIO;
        }
        if (c == -1)
            break;
        if (c == '\0') {
            text_ended = true;
            break;
        }
        buffer[n++] = static_cast<char>(c);
    }
    buffer[n] = '\0';
    *length = n;
    // A NUL as the first byte still returns RP_OK with length 0, and RP_DONE follows on the next
    // call. A stream that ends without any byte gives RP_DONE at once.
    if (n == 0 && !text_ended) {
        lg_log(logptr, LLOG_BTR, "DONE");
        return RP_DONE;
    }
    lg_log(logptr, LLOG_BTR, "(%d)'%s'", n, buffer);
    return RP_OK;
}

// Channel and flags share one record: channel "local" with flags "mr" sends "tilocal*mr". The
// sender, if not null, follows as a second record.
int mm_winit(const char *channel, const char *flags, const char *sender) {
    lg_log(logptr, LLOG_BTR, "mm_winit (%s, %s, %s)", channel ? channel : "", flags ? flags : "",
           sender ? sender : "");
    std::string options;
    if (channel)
        options = std::string("ti") + channel + "*";
    if (flags)
        options += flags;
    int r = mm_wrec(options.data(), static_cast<int>(options.size()));
    // An empty sender goes out as one space, because an empty record would be encoded as the end
    // mark.
    if (sender && r == RP_OK)
        r = *sender ? mm_wrec(sender, static_cast<int>(std::strlen(sender))) : mm_wrec(" ", 1);
    return r;
}

int mm_wadr(const char *host, const char *address) {
    std::string rec = address ? address : "";
    if (host && *host)
        rec += std::string("@") + host;
    return mm_wrec(rec.data(), static_cast<int>(rec.size()));
}

// Success is RP_DONE here, not RP_OK, so callers must compare with that.
int mm_listend() {
    int r = mm_wrec("!", 1);
    return r == RP_OK ? RP_DONE : r;
}

int mm_wtxt(const char *text, int length) {
    return mm_wstm(text, length);
}

int mm_textend() {
    return mm_wrec(nullptr, 0);
}
