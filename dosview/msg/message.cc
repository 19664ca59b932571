/*
 * Turns a key and printf-style arguments into catalog text, writes it to a stream, the trace and a
 * copy file, and ends the process when the status is not zero. The catalog and the settings are
 * opened on first need, and flags shared by the functions remember this for the rest of the run.
 * Arguments are first collected into a typed list, because catalog texts refer to them by number.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "msg.h"
#include "private_file.h"
#include "qov.h"
#include "trace.h"
#include "valo.h"
#include "zeb.h"

namespace {

constexpr int kArgWords = 16;  // the argument block's 32-bit words

int catalog_handle = -1;
bool copy_used = false;       // the copy file was looked at in this run
bool catalog_failed = false;  // open_messages has reported a failure in this run

// The conversion list of one message as the caller's arguments fill it.
struct Scanned {
    // Can be shorter than items, which also counts conversions that took no argument.
    std::vector<QovArg> args;
    int items = 0;
};

// A string that would garble the terminal is shown as "<>".
const char* checked_string(const char* s) {
    // Returns s itself or a literal, not a copy, so the caller's string must outlive the
    // formatting. One byte outside 32 to 127, even a tab or newline, replaces the whole string.
    if (!s) return "<NIL>";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; p++)
        if (*p < 32 || *p >= 128) return "<>";
    return s;
}

void write_copy_line(const char* text) {
    if (FILE* copy = open_copy_file()) {
        std::fputs(text, copy);
        std::fclose(copy);
    }
}

// The message goes to its stream, to the trace when that is another stream
// and to the copy file when one is open.
void deliver(const char* text, FILE* stream, FILE* copy) {
    if (!text) return;
    if (stream) {
        std::fputs(text, stream);
        std::fflush(stream);
    }
    // The text goes through "%s" so that a percent sign in it is not taken for a conversion.
    if (debug_mask && log_fp && log_fp != stream) trace_printf("%s", text);
    if (copy) std::fputs(text, copy);
}

// Uses the caller's open copy file and goes to stderr, whatever stream the message itself is meant
// for.
void show_invalid(char conv, FILE* copy) {
    const char* text = qov_get_message("EINVAL", "Invalid argument '%1'\n");
    QovArg arg = qov_int(static_cast<unsigned char>(conv));
    deliver(qov_format(nullptr, 0, text, "%c", &arg, 1), stderr, copy);
}

// Cuts the format at its percent signs, so "%s%d" is read as "%s" and "%d", and takes one argument
// of the matching type for each valid piece.
Scanned scan_arguments(const char* format, va_list ap, FILE* copy) {
    Scanned sc;
    int words = 0;
    for (const char* p = std::strchr(format, '%'); p && words < kArgWords;) {
        const char* q = std::strchr(p + 1, '%');
        size_t len = q ? static_cast<size_t>(q - p) : std::strlen(p);
        QovArgKind kind = qov_conversion_kind(p, len);
        int need = (kind == QOV_ARG_DOUBLE || kind == QOV_ARG_LLONG) ? 2 : kind == QOV_ARG_NONE ? 0 : 1;
        // A conversion that would pass the limit ends the scan, and the rest are left out: after
        // fifteen ints a double would make 17 words.
        if (words + need > kArgWords) break;
        switch (kind) {
        case QOV_ARG_INT: sc.args.push_back(qov_int(va_arg(ap, int))); break;
        case QOV_ARG_LONG: sc.args.push_back(qov_long(va_arg(ap, long))); break;
        case QOV_ARG_LLONG: sc.args.push_back(qov_llong(va_arg(ap, long long))); break;
        case QOV_ARG_DOUBLE: sc.args.push_back(qov_double(va_arg(ap, double))); break;
        case QOV_ARG_STRING: sc.args.push_back(qov_str(checked_string(va_arg(ap, const char*)))); break;
        default: show_invalid(len > 1 ? p[len - 1] : '%', copy); break;
        }
        words += need;
        sc.items++;
        p = q;
    }
    return sc;
}

// The program name goes in front as %1, so the caller's first argument is %2 in the catalog text.
// The conversion list gets a matching "%s": "%s%d" becomes "%s%s%d".
const char* format_found(const char* text, const char* format, const Scanned& sc) {
    std::vector<QovArg> args{qov_str(kMsgProgram)};
    args.insert(args.end(), sc.args.begin(), sc.args.end());
    std::string conv = std::string("%s") + format;
    return qov_format(nullptr, 0, text, conv.c_str(), args.data(), static_cast<int>(args.size()));
}

// A message missing from the catalog still shows its key and arguments.
const char* format_missing(const char* key, const char* format, const Scanned& sc) {
    TRACE(T_GENERAL, "Cannot find message '%s'\n", key);
    std::string text = "%1: ERROR %2:";
    // Numbers start at 3 because %1 is the program and %2 the key; two items give "%1: ERROR %2:
    // %3 %4".
    for (int i = 0; i < sc.items; i++) text += " %" + std::to_string(i + 3);
    text += "\n";
    std::vector<QovArg> args{qov_str(kMsgProgram), qov_str(checked_string(key))};
    args.insert(args.end(), sc.args.begin(), sc.args.end());
    std::string conv = std::string("%s%s") + format;
    TRACE(T_GENERAL, "Use items=%d format='%s' message='%s'\n", sc.items, format, text.c_str());
    return qov_format(nullptr, 0, text.c_str(), conv.c_str(), args.data(),
                      static_cast<int>(args.size()));
}

}  // namespace

void show_message(const char* key, int status, FILE* stream, const char* format, ...) {
    if (!key) key = "";
    // Comes before the copy file is opened here, since a catalog failure writes its own lines to
    // that file through write_copy_line.
    open_messages();
    FILE* copy = open_copy_file();
    bool pushed = qov_push_domain(kProgramDomain) == 0;

    const char* result;
    if (!format) {
        const char* text = qov_get_message(key, "%1: ERROR\n");
        QovArg prog = qov_str(kMsgProgram);
        result = qov_format(nullptr, 0, text, "%s", &prog, 1);
    } else {
        va_list ap;
        va_start(ap, format);
        Scanned sc = scan_arguments(format, ap, copy);
        va_end(ap);
        // "X" serves as the mark for a missing key. The lookup follows the scan, which may itself
        // look up and format the EINVAL text.
        const char* text = qov_get_message(key, "X");
        result = std::strcmp(text, "X") != 0 ? format_found(text, format, sc)
                                             : format_missing(key, format, sc);
    }
    deliver(result, stream, copy);
    if (copy) std::fclose(copy);

    if (status == 0) {
        // Only our own push comes off: a failed push must not take the
        // catalog's domain with it.
        if (pushed) qov_pop_domain();
        return;
    }
    // A nonzero status does not return; load_code_sets relies on this after a failed zeb_open.
    pellar_done();
    std::exit(status == 1 ? 10 : status);
}

int open_catalog(const char* lang) {
    // Once a catalog is open, lang is ignored.
    if (catalog_handle >= 1) return 1;
    if (!settings_read) read_settings();
    int h = qov_open(kCatalogName, lang, msg_template);
    if (h < 1) {
        // Handles count as open from 1 up; a 0 is closed again and treated as a failure.
        if (h >= 0) qov_close(h);
        return 0;
    }
    catalog_handle = h;
    // A failed push is only a warning: the handle is already stored and the catalog stays in use.
    if (qov_push_domain(kCatalogDomain) != 0) {
        char line[160];
        std::snprintf(line, sizeof line, "WARNING: Can't push domain %s, qov_errno %d\n",
                      kCatalogDomain, qov_errno);
        std::fputs(line, stderr);
        write_copy_line(line);
    }
    return 1;
}

int open_messages() {
    if (catalog_handle >= 1) return 1;
    if (!settings_read) read_settings();
    if (open_catalog(msg_lang)) return 1;
    // Later calls try both languages again, but the failure is written only once in a run.
    bool first = !catalog_failed;
    catalog_failed = true;
    char line[160];
    if (first) {
        std::snprintf(line, sizeof line, "dos: ERROR: 1: Cannot get message files for LANG '%s'\n",
                      msg_lang);
        write_copy_line(line);
    }
    char user_lang[kLangSize];
    std::memcpy(user_lang, msg_lang, sizeof user_lang);
    std::snprintf(msg_lang, sizeof msg_lang, "%s", "En");
    int ok = open_catalog(msg_lang);
    if (first) {
        if (ok)
            std::snprintf(line, sizeof line, "Using default LANG '%s' messages.\n", msg_lang);
        else
            std::snprintf(line, sizeof line,
                          "dos: ERROR: 2: Cannot get message files for default LANG '%s'\n",
                          msg_lang);
        write_copy_line(line);
    }
    // Restored after the lines above have named "En", so that load_code_sets still finds the
    // user's code set after the dot.
    std::memcpy(msg_lang, user_lang, sizeof user_lang);
    return ok;
}

// The copy is started afresh at the first use of each run, then appended to.
FILE* open_copy_file() {
    bool first = !copy_used;
    copy_used = true;
    return open_private_file(kCopyFile, first);
}

const char* find_text(const char* needle, const char* hay) {
    // strstr would match an empty needle at the start of hay, so empty strings are turned away
    // first.
    if (!needle || !hay || !*needle || !*hay) return nullptr;
    return std::strstr(hay, needle);
}

// Only the program name is supplied, so this suits texts that use no number above %1.
const char* get_message_text(const char* key) {
    open_messages();
    bool pushed = qov_push_domain(kProgramDomain) == 0;
    const char* text = qov_get_message(key, "%1: ERROR: message not found\n");
    QovArg prog = qov_str(kMsgProgram);
    const char* result = qov_format(nullptr, 0, text, "%s", &prog, 1);
    if (pushed) qov_pop_domain();
    return result;
}

void msg_reset() {
    qov_reset();
    if (codeset_table) zeb_close(codeset_table);
    if (codepage_table) zeb_close(codepage_table);
    // Cleared so that a second reset does not close the same tables again.
    codeset_table = codepage_table = nullptr;
    CodePage = 850;
    catalog_handle = -1;
    copy_used = false;
    catalog_failed = false;
    settings_read = 0;
}
