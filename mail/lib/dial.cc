// The dial-out entries of the tailoring file.
#include "skerry/dial.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "skerry/kw.h"
#include "skerry/log.h"
#include "skerry/tailor.h"
#include "skerry/text.h"
#include "tailor_util.h"

// Both lists end with a null entry, which is what the extra element is for; append keeps that
// ending.
DialPort *dial_ports[kMaxDialPorts + 1];
DialLine *dial_lines[kMaxDialLines + 1];
const char *dial_acct = "/usr/norvane/skerry/log/dial_log";
const char *dial_deftran = "ph.trn";
// The two maps start out equal. "dbadin" and "dbadout" replace one each, "dbad" both.
unsigned short dial_badin[8] = {0xffff, 0xffff, 0x0008, 0x0000, 0x0001, 0x1000, 0x0000, 0x8000};
unsigned short dial_badout[8] = {0xffff, 0xffff, 0x0008, 0x0000, 0x0001, 0x1000, 0x0000, 0x8000};

namespace {

// Starts at 1 because dial_tai takes 0 and below from kw_bfind as no key of this table.
enum { D_PORT = 1, D_LINE, D_ACCT, D_BADIN, D_BADOUT, D_BAD, D_DEFTRAN, D_PHLOG };

// Sorted by upper-case name ("D_LINE" after "DPRT", since "_" follows the capitals).
const KwEntry kDialKeys[] = {
    {"", 0, 0},
    {"acct", D_ACCT, 1},
    {"daccount", D_ACCT, 1},
    {"dacct", D_ACCT, 1},
    {"dbad", D_BAD, 8},
    {"dbadin", D_BADIN, 8},
    {"dbadout", D_BADOUT, 8},
    {"deftran", D_DEFTRAN, 1},
    {"dlin", D_LINE, 4},
    {"dline", D_LINE, 4},
    {"dport", D_PORT, 4},
    {"dprt", D_PORT, 4},
    {"d_line", D_LINE, 4},
    {"d_port", D_PORT, 4},
    {"line", D_LINE, 4},
    {"phlog", D_PHLOG, 1},
    {"port", D_PORT, 4},
    {nullptr, 0, 0},
};
// Leaves out the null row, which the binary search must not reach.
constexpr int kDialKeyCount = sizeof kDialKeys / sizeof kDialKeys[0] - 1;

// Several names may share one code, as "134" and "134.5" do with 4.
struct Speed {
    const char *name;
    int code;
};
const Speed kSpeeds[] = {
    {"0", 0},      {"50", 1},    {"75", 2},    {"110", 3},    {"134.5", 4}, {"134", 4},
    {"150", 5},    {"200", 6},   {"300", 7},   {"600", 8},    {"1200", 9},  {"1800", 10},
    {"2400", 11},  {"4800", 12}, {"9600", 13}, {"19200", 14}, {"EXTA", 14}, {"exta", 14},
    {"38400", 15}, {"EXTB", 15}, {"extb", 15},
};

// Sets errno after tai_error has run, so the report cannot disturb the value the caller sees.
int fail(const char *message, const char *field, int err) {
    tai_error(message, field);
    errno = err;
    return -1;
}

// N is taken from the array itself and includes the place for the null, so an array of 4 holds 3
// items. On false the list is unchanged and the caller still owns the item.
template <class T, int N> bool append(T *(&list)[N], T *item) {
    int n = 0;
    while (list[n])
        n++;
    if (n >= N - 1)
        return false;
    list[n] = item;
    list[n + 1] = nullptr;
    return true;
}

// Options from index i on: "=" key value triples from the given keys.
bool options(int argc, char **argv, int i, const char *const *keys, const char **slots[]) {
    while (i < argc) {
        if (!is_marker(argv[i]) || i + 2 >= argc)
            return false;
        // The index found in keys also picks the slot, so both arrays must list the options in the
        // same order. Slots filled before a bad option stay filled; the callers then free the
        // whole struct.
        int k = 0;
        for (; keys[k]; k++)
            if (ci_same(keys[k], argv[i + 1]))
                break;
        if (!keys[k])
            return false;
        *slots[k] = argv[i + 2];
        i += 3;
    }
    return true;
}

// Reads v[0] to v[3] unchecked, relying on the minimum of 4 in kDialKeys. The strings stay in the
// argument list and must outlive the port; just the struct is allocated, so freeing it is the
// whole cleanup.
int port_entry(int argc, char **v) {
    DialPort *p = static_cast<DialPort *>(std::calloc(1, sizeof(DialPort)));
    if (!p)
        return -1;
    p->dp_name = v[0];
    p->dp_dev = v[1];
    p->dp_type = v[2];
    // The mode is read as octal: "666" becomes 438.
    p->dp_mode = static_cast<int>(std::strtol(v[3], nullptr, 8));
    int i = 4;
    // A fifth value that is not a marker is the optional extra; the options start after it.
    if (i < argc && !is_marker(v[i]))
        p->dp_extra = v[i++];
    static const char *const kKeys[] = {"pref", "suff", "access", nullptr};
    const char **slots[] = {&p->dp_pref, &p->dp_suff, &p->dp_access};
    if (!options(argc, v, i, kKeys, slots)) {
        std::free(p);
        return fail("bad port option", v[0], EINVAL);
    }
    if (!append(dial_ports, p)) {
        std::free(p);
        return fail("too many ports", v[0], ENFILE);
    }
    return 1;
}

int line_entry(int argc, char **v) {
    // The speed is checked before anything is allocated, so this failure has nothing to free.
    int speed = dial_speed(v[3]);
    if (speed < 0)
        return fail("bad line speed", v[3], EINVAL);
    DialLine *l = static_cast<DialLine *>(std::calloc(1, sizeof(DialLine)));
    if (!l)
        return -1;
    l->dl_name = v[0];
    l->dl_dev = v[1];
    l->dl_type = v[2];
    l->dl_speed = speed;
    static const char *const kKeys[] = {"access", nullptr};
    const char **slots[] = {&l->dl_access};
    if (!options(argc, v, 4, kKeys, slots)) {
        std::free(l);
        return fail("bad line option", v[0], EINVAL);
    }
    if (!append(dial_lines, l)) {
        std::free(l);
        return fail("too many lines", v[0], ENFILE);
    }
    return 1;
}

// Reads exactly eight octal values, so "177777" gives 0xffff; the minimum of 8 in kDialKeys
// guarantees they are there.
void read_map(char **v, unsigned short *map) {
    for (int i = 0; i < 8; i++)
        map[i] = static_cast<unsigned short>(std::strtol(v[i], nullptr, 8));
}

} // namespace

// Accepts a speed name or its code: "9600" and "13" both give 13. The two cannot be confused,
// since the codes end at 15 and the lowest name above "0" is "50". The digit test keeps an unknown
// word, for which atoi gives 0, from matching code 0. Names are compared with their case, hence
// the paired EXTA and exta.
int dial_speed(const char *value) {
    bool numeric = *value >= '0' && *value <= '9';
    int number = std::atoi(value);
    for (const Speed &s : kSpeeds)
        if (std::strcmp(s.name, value) == 0 || (numeric && s.code == number))
            return s.code;
    return -1;
}

// Returns 1 when the entry was taken, 0 when it belongs to no key here, and -1 with an error.
int dial_tai(int argc, char **argv) {
    if (argc < 1)
        return 0;
    // Both "=", key, value and a bare key followed by values are accepted. For "=", "phlog", "x"
    // the keyword is "phlog", n is 1 and v starts at "x".
    bool marked = is_marker(argv[0]) && argc >= 3;
    char *keyword = marked ? argv[1] : argv[0];
    int n = argc - (marked ? 2 : 1);
    char **v = argv + (marked ? 2 : 1);
    // Passing n lets the table's minimum counts guard the handlers, which index v without checks
    // of their own.
    int key = kw_bfind(keyword, n, kDialKeys, kDialKeyCount);
    // A key with fewer values than it needs is no key of this table.
    if (key <= 0)
        return 0;
    switch (key) {
    case D_PORT:
        return port_entry(n, v);
    case D_LINE:
        return line_entry(n, v);
    case D_ACCT:
        dial_acct = v[0];
        return 1;
    case D_DEFTRAN:
        dial_deftran = v[0];
        return 1;
    case D_BADIN:
        read_map(v, dial_badin);
        return 1;
    case D_BADOUT:
        read_map(v, dial_badout);
        return 1;
    case D_BAD:
        read_map(v, dial_badin);
        read_map(v, dial_badout);
        return 1;
    case D_PHLOG:
        // Settings read before a bad one have already been applied to phlog.
        if (lg_tai(n, v, &phlog) < 0)
            return fail("bad log settings", v[0], EINVAL);
        return 1;
    }
    return 0;
}
