/*
 * Loads the tailoring text and turns its entries into settings, list records and log changes.
 * skerry_init reads the whole file and hands it to tai_read, which cuts it into entries in place;
 * each is split into fields and offered to tai_hook, m_tai and dial_tai until one returns
 * non-zero. m_tai looks up the keyword, and main_setting stores the value or calls the handler for
 * that record. Text settings point into the loaded text, so it stays allocated. Values that depend
 * on several settings are worked out after the last entry.
 */
#include "skerry/tailor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "skerry/fields.h"
#include "skerry/kw.h"
#include "skerry/log.h"
#include "skerry/reply.h"
#include "skerry/settings.h"
#include "skerry/text.h"
#include "tailor_util.h"

const char *const kTailorFile = "/usr/norvane/skerry/skerrytailor";
int (*tai_hook)(int argc, char **argv) = nullptr;

namespace {

constexpr int kMaxFields = 100;

// Numbering starts at 1 because m_tai takes a key of 0 or less as an unknown keyword.
enum MKey {
    M_ALIAS = 1,
    M_AUTHLOG,
    M_AUTHREQUEST,
    M_MADDID,
    M_MADDRQ,
    M_MCHANLOG,
    M_MCHN,
    M_MCHNDIR,
    M_MCMDDIR,
    M_MDBM,
    M_MDELIVER,
    M_MDFLCHAN,
    M_MDLV,
    M_MDLVRDIR,
    M_MDMN,
    M_MFAILTIME,
    M_MLCKDIR,
    M_MLDOMAIN,
    M_MLISTSIZE,
    M_MLNAME,
    M_MLOCMACHINE,
    M_MLOGDIR,
    M_MLOGIN,
    M_MMAILID,
    M_MMAXHOPS,
    M_MMAXSORT,
    M_MMBXNAME,
    M_MMBXPREF,
    M_MMBXPROT,
    M_MMBXSUFF,
    M_MMSGLOG,
    M_MMSGQ,
    M_MPHSDIR,
    M_MPKUP,
    M_MQUEDIR,
    M_MQUEPROT,
    M_MSIG,
    M_MSLEEP,
    M_MSUBMIT,
    M_MSUPPORT,
    M_MTBL,
    M_MTBLDIR,
    M_MTMPT,
    M_MV6MAIL,
    M_MWARNTIME,
    M_NIQUEDIR,
    M_UUNAME,
    M_UUXSTR,
};

// Sorted by upper-case name; the empty first entry lets an empty word be found.
const KwEntry kMainKeys[] = {
    {"", 0, 0},
    {"alias", M_ALIAS, 1},
    {"authlog", M_AUTHLOG, 1},
    {"authrequest", M_AUTHREQUEST, 1},
    {"maddid", M_MADDID, 1},
    {"maddrq", M_MADDRQ, 1},
    {"mchanlog", M_MCHANLOG, 1},
    {"mchn", M_MCHN, 1},
    {"mchndir", M_MCHNDIR, 1},
    {"mcmddir", M_MCMDDIR, 1},
    {"mdbm", M_MDBM, 1},
    {"mdeliver", M_MDELIVER, 1},
    {"mdflchan", M_MDFLCHAN, 1},
    {"mdlv", M_MDLV, 1},
    {"mdlvrdir", M_MDLVRDIR, 1},
    {"mdmn", M_MDMN, 1},
    {"mfailtime", M_MFAILTIME, 1},
    {"mlckdir", M_MLCKDIR, 1},
    {"mldomain", M_MLDOMAIN, 1},
    {"mlistsize", M_MLISTSIZE, 1},
    {"mlname", M_MLNAME, 1},
    {"mlochost", M_MLNAME, 1},
    {"mlocmachine", M_MLOCMACHINE, 1},
    {"mlogdir", M_MLOGDIR, 1},
    {"mlogin", M_MLOGIN, 1},
    {"mmailid", M_MMAILID, 1},
    {"mmaxhops", M_MMAXHOPS, 1},
    {"mmaxsort", M_MMAXSORT, 1},
    {"mmbxname", M_MMBXNAME, 1},
    {"mmbxpref", M_MMBXPREF, 1},
    {"mmbxprot", M_MMBXPROT, 1},
    {"mmbxsuff", M_MMBXSUFF, 1},
    {"mmsglog", M_MMSGLOG, 1},
    {"mmsgq", M_MMSGQ, 1},
    {"mphsdir", M_MPHSDIR, 1},
    {"mpkup", M_MPKUP, 1},
    {"mquedir", M_MQUEDIR, 1},
    {"mqueprot", M_MQUEPROT, 1},
    {"msig", M_MSIG, 1},
    {"msleep", M_MSLEEP, 1},
    {"msubmit", M_MSUBMIT, 1},
    {"msupport", M_MSUPPORT, 1},
    {"mtbl", M_MTBL, 1},
    {"mtbldir", M_MTBLDIR, 1},
    {"mtempt", M_MTMPT, 1},
    {"mtmpt", M_MTMPT, 1},
    {"mv6mail", M_MV6MAIL, 1},
    {"mwarntime", M_MWARNTIME, 1},
    {"niquedir", M_NIQUEDIR, 1},
    {"uuname", M_UUNAME, 1},
    {"uuxstr", M_UUXSTR, 1},
    {nullptr, 0, 0},
};
constexpr int kMainKeyCount = sizeof kMainKeys / sizeof kMainKeys[0] - 1;

// Links a key to the pointer that main_setting redirects to the entry's first value; no text is
// copied.
struct TextKey {
    int key;
    const char **setting;
};
const TextKey kTextKeys[] = {
    {M_AUTHREQUEST, &authrequest},
    {M_MADDRQ, &maddrq},
    {M_MCHNDIR, &mchndir},
    {M_MCMDDIR, &mcmddir},
    {M_MDBM, &mdbm},
    {M_MDFLCHAN, &mdflchan},
    {M_MDLV, &mdlv},
    {M_MDLVRDIR, &mdlvrdir},
    {M_MLCKDIR, &mlckdir},
    {M_MLDOMAIN, &mldomain},
    {M_MLNAME, &mlname},
    {M_MLOCMACHINE, &mlocmachine},
    {M_MLOGDIR, &mlogdir},
    {M_MLOGIN, &mlogin},
    {M_MMBXNAME, &mmbxname},
    {M_MMBXPREF, &mmbxpref},
    {M_MMBXSUFF, &mmbxsuff},
    {M_MMSGQ, &mmsgq},
    {M_MPHSDIR, &mphsdir},
    {M_MQUEDIR, &mquedir},
    {M_MSIG, &msig},
    {M_MSUPPORT, &msupport},
    {M_MTBLDIR, &mtbldir},
    {M_MTMPT, &mtmpt},
    {M_NIQUEDIR, &niquedir},
    {M_UUNAME, &uuname},
    {M_UUXSTR, &uuxstr},
};
// Settings with base 8 are read as octal, so 600 is stored as 384. The others go through atoi,
// which gives 0 for a text that does not start with a number.
struct NumberKey {
    int key;
    int *setting;
    int base;
};
const NumberKey kNumberKeys[] = {
    {M_MADDID, &maddid, 10},    {M_MFAILTIME, &mfailtime, 10}, {M_MLISTSIZE, &mlistsize, 10},
    {M_MMAILID, &mmailid, 10},  {M_MMAXHOPS, &mmaxhops, 10},   {M_MMAXSORT, &mmaxsort, 10},
    {M_MSLEEP, &msleep, 10},    {M_MWARNTIME, &mwarntime, 10}, {M_MMBXPROT, &mmbxprot, 8},
    {M_MQUEPROT, &mqueprot, 8},
};
struct ProgramKey {
    int key;
    SkProgram *setting;
};
const ProgramKey kProgramKeys[] = {
    {M_MDELIVER, &mdeliver}, {M_MPKUP, &mpkup}, {M_MSUBMIT, &msubmit}, {M_MV6MAIL, &mv6mail}};

const KwEntry kProgramParts[] = {{"name", 1, 1}, {"path", 2, 1}, {nullptr, 0, 0}};

// A bare value sets both parts and a marked triple just one, the last setting winning. The values
// deliver, =, path, bin/deliver leave name as deliver and path as bin/deliver; with the bare value
// last, it would overwrite both. Parts set before an error stay set.
int program_tai(int argc, char **argv, SkProgram *prog) {
    for (int i = 0; i < argc; i++) {
        if (!is_marker(argv[i])) {
            prog->name = prog->path = argv[i];
            continue;
        }
        // A marker needs a key and a value after it; without this check the lines below would read
        // beyond the given values.
        if (i + 2 >= argc) {
            tai_error("missing program value", argv[i]);
            errno = EFAULT;
            return -1;
        }
        int which = kw_find(argv[i + 1], 1, kProgramParts);
        if (which == 1)
            prog->name = argv[i + 2];
        else if (which == 2)
            prog->path = argv[i + 2];
        else {
            tai_error("unknown program parm", argv[i + 1]);
            errno = EINVAL;
            return -1;
        }
        i += 2;
    }
    return 1;
}

// Tries the three pointer tables before the keys that need a handler. argv[0] is read without a
// look at argc, so the caller must pass at least one value; text and number settings ignore
// further values.
int main_setting(int key, int argc, char **argv) {
    for (const TextKey &t : kTextKeys)
        if (t.key == key) {
            *t.setting = argv[0];
            return 1;
        }
    for (const NumberKey &n : kNumberKeys)
        if (n.key == key) {
            *n.setting = n.base == 8 ? static_cast<int>(std::strtol(argv[0], nullptr, 8))
                                     : std::atoi(argv[0]);
            return 1;
        }
    for (const ProgramKey &p : kProgramKeys)
        if (p.key == key)
            return program_tai(argc, argv, p.setting);
    LogRecord *rec = nullptr;
    switch (key) {
    case M_ALIAS:
        return al_tai(argc, argv);
    case M_MCHN:
        return ch_tai(argc, argv);
    case M_MDMN:
        return dm_tai(argc, argv);
    case M_MTBL:
        return tb_tai(argc, argv);
    case M_AUTHLOG:
        rec = &authlog;
        break;
    case M_MCHANLOG:
        rec = &chanlog;
        break;
    case M_MMSGLOG:
        rec = &msglog;
        break;
    default:
        return 0;
    }
    if (lg_tai(argc, argv, rec) < 0) {
        tai_error("bad log settings", argv[0]);
        return -1;
    }
    return 1;
}

} // namespace

// Passes on the values alone. "mlname=cs" arrives as =, mlname, cs and leaves one value; "mtbl
// users" arrives as two fields and also leaves one.
int m_tai(int argc, char **argv) {
    if (argc < 1)
        return 0;
    // key=value arrives as the marker, the key and the value.
    bool marked = is_marker(argv[0]) && argc >= 3;
    char *keyword = marked ? argv[1] : argv[0];
    int nvalues = argc - (marked ? 2 : 1);
    char **values = argv + (marked ? 2 : 1);
    lg_log(logptr, LLOG_BTR, "m_tai (%s: %d)", keyword, argc);
    int key = kw_bfind(keyword, nvalues, kMainKeys, kMainKeyCount);
    int ret = key > 0 ? main_setting(key, nvalues, values) : 0;
    lg_log(logptr, LLOG_BTR, "m_tai (ret=%d)", ret);
    return ret;
}

int tai_llev(const char *value) {
    int level = LLOG_FST;
    lg_log(logptr, LLOG_FTR, "tai_llev (%s : %d)", value, level);
    lg_log(logptr, LLOG_FTR, "tai_llev before (%d)", level);
    if (!lg_level_word(value, &level)) {
        tai_error("bad log level", value);
        return -1;
    }
    lg_log(logptr, LLOG_FTR, "tai_llev after (%d)", level);
    return level;
}

namespace {

// The tailoring text, kept for the life of the process: settings point into it.
char *tailor_text = nullptr;

// The current log's name as given, and its resolved form.
char resolved_log[kPathMax];

// Points the current log at its path under mlogdir. given must not be resolved_log itself, because
// path_join would then read the buffer it is writing. A null or empty name leaves the log as it
// is.
void resolve_log(const char *given) {
    if (!given || !*given)
        return;
    path_join(given, mlogdir, resolved_log, sizeof resolved_log);
    logptr->file = resolved_log;
}

// Reads the whole file; the text is kept for the life of the process.
char *read_tailoring(size_t *size) {
    int fd = open(kTailorFile, O_RDONLY);
    if (fd < 0)
        return nullptr;
    struct stat st;
    char *text = nullptr;
    if (fstat(fd, &st) == 0 && st.st_size >= 0 && S_ISREG(st.st_mode)) {
        size_t n = static_cast<size_t>(st.st_size);
        // The extra byte holds the NUL that tai_read requires after the text.
        text = static_cast<char *>(std::malloc(n + 1));
        size_t got = 0;
        while (text && got < n) {
            ssize_t r = read(fd, text + got, n - got);
            if (r <= 0)
                break;
            got += static_cast<size_t>(r);
        }
        // A failed read or a file that ends early gives up the whole text, so a partly read file
        // is not applied.
        if (text && got != n) {
            std::free(text);
            text = nullptr;
            errno = EIO;
        }
        if (text) {
            text[n] = 0;
            *size = n;
        }
    }
    // close may change errno, so the cause of a failure is kept across it.
    int e = errno;
    close(fd);
    errno = e;
    return text;
}

// Cuts the entry at *pos: up to a newline not followed by a blank or tab.
// Inner newlines become blanks. Returns null at the end of the text.
char *next_entry(char **pos, char *end) {
    // For "mtbl users\n file=u\nmsleep 5\n" the first call returns "mtbl users  file=u" and the
    // second "msleep 5".
    char *p = *pos;
    if (p >= end)
        return nullptr;
    char *start = p;
    for (; p < end; p++) {
        if (*p != '\n')
            continue;
        if (p + 1 < end && (p[1] == ' ' || p[1] == '\t')) {
            *p = ' ';
            continue;
        }
        *p++ = 0;
        break;
    }
    *pos = p;
    // An entry that reaches the end without a newline is closed by the NUL that follows the text.
    return start;
}

// False when the entry cannot be split (too many fields).
bool process_entry(char *entry) {
    char *argv[kMaxFields + 1];
    int argc = str2fields(entry, kMaxFields, argv, nullptr);
    if (argc == 0)
        return true;
    if (argc < 0)
        return false;
    lg_log(logptr, LLOG_BTR, "argc = %d", argc);
    for (int i = 0; i < argc; i++)
        lg_log(logptr, LLOG_FTR, "(%d) '%s'", i, argv[i]);
    if (!*argv[0])
        return true;
    // tai_error prints the entry through this pointer. It is cleared below because argv lives in
    // this stack frame.
    tai_entry = argv;
    int r = 0;
    if (tai_hook)
        r = tai_hook(argc - 1, argv + 1);
    // Only 0 passes the entry on. A handler's -1 counts as dealt with, so a bad entry is not
    // logged again as unprocessed and reading goes on with the next one.
    if (r == 0)
        r = m_tai(argc, argv);
    if (r == 0)
        r = dial_tai(argc, argv);
    if (r == 0) {
        char text[kFieldsTextSize];
        lg_log(logptr, LLOG_GEN, "Unprocessed tailor entry '%s'", fields2str(0, argv, text));
    }
    tai_entry = nullptr;
    return true;
}

char *dotted(const char *a, const char *b, const char *c) {
    return c ? str_join(a, ".", b, ".", c, nullptr) : str_join(a, ".", b, nullptr);
}

} // namespace

int tai_read(char *text, size_t size) {
    char *pos = text;
    char *end = text + size;
    while (char *entry = next_entry(&pos, end))
        if (!process_entry(entry))
            return -1;
    return 0;
}

void skerry_init(const char *name) {
    if (!name)
        name = "???";
    lg_log(logptr, LLOG_PTR, "skerry_init (%s)", name);
    // Kept because resolve_log replaces logptr->file, and the name is resolved again at the end,
    // when mlogdir may have changed. A log named a.log with mlogdir tailored to /x ends up as
    // /x/a.log, unless an entry renamed the log.
    const char *given = logptr->file;
    lg_tag(logptr, name);
    resolve_log(given);

    size_t size = 0;
    char *text = read_tailoring(&size);
    tailor_text = text;
    if (!text)
        abend(RP_FIO, "Can't access tailoring file '%s'", kTailorFile);
    if (tai_read(text, size) < 0)
        abend(RP_MECH, "Error processing tailoring file '%s'", kTailorFile);

    // Derived after the whole text is read, since the parts may come in any order. With
    // mlocmachine vax, mlname cs and mldomain edu the results are cs.edu and vax.cs.edu. Without
    // mlocmachine the second is a copy of the first, which therefore has to be made first.
    if (!mlfullname || !*mlfullname)
        mlfullname = dotted(mlname, mldomain, nullptr);
    if (!mlocfullname || !*mlocfullname)
        mlocfullname = (mlocmachine && *mlocmachine) ? dotted(mlocmachine, mlname, mldomain)
                                                     : strdup(mlfullname);
    if (mmailid) {
        int n = 0;
        while (tb_list[n])
            n++;
        // Both tables must fit: 28 records leave room for two, 29 do not. The list has one slot
        // more than kMaxTables for its null end.
        if (kMaxTables - n < 2)
            abend(RP_MECH, "No space in tb_list for tb_users/mailids");
        tb_list[n++] = new_table("users", "Username to Mail-ID Mappings", "users", 0);
        tb_list[n++] = new_table("mailids", "Mail-ID to Username Mappings", "mailids", 0);
        tb_list[n] = nullptr;
    }
    // A name the tailoring gave the current log replaces the built-in one.
    resolve_log(logptr->file != resolved_log ? logptr->file : given);
}
