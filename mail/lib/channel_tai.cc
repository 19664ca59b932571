// The channel entry handler.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "skerry/kw.h"
#include "skerry/log.h"
#include "skerry/settings.h"
#include "skerry/tailor.h"
#include "skerry/text.h"
#include "tailor_util.h"

namespace {

// Each value is a set of bits that channel_key ORs into ch_access. "reg" carries 0, so it adds
// nothing and clears nothing that an earlier word has set.
const KwEntry kAccessWords[] = {
    {"reg", 0, 0},        {"bak", CH_BAK, 0},   {"psv", CH_PSV, 0},   {"imm", CH_IMM, 0},
    {"pick", CH_PICK, 0}, {"send", CH_SEND, 0}, {"host", CH_HOST, 0}, {nullptr, 0, 0},
};
// Values with the 0x100 bit replace the style; the others add to it.
constexpr int kSetStyle = 0x100;
// "jnt" is 9, the same bits as "733" (1) with "big" (0x08) added.
const KwEntry kStyleWords[] = {
    {"same", kSetStyle | 0, 0}, {"733", kSetStyle | 1, 0}, {"822", kSetStyle | 2, 0},
    {"jnt", kSetStyle | 9, 0},  {"big", 0x08, 0},          {"nodots", 0x04, 0},
    {"try", 0x10, 0},           {nullptr, 0, 0},
};
// The eight words use all eight bits of the unsigned char that channel_key casts the result to, so
// a ninth flag would need a wider field.
const KwEntry kAuthWords[] = {
    {"inlog", 0x01, 0},  {"inwarn", 0x02, 0},  {"inblock", 0x04, 0},
    {"outlog", 0x08, 0}, {"outwarn", 0x10, 0}, {"outblock", 0x20, 0},
    {"hau", 0x40, 0},    {"dho", 0x80, 0},     {nullptr, 0, 0},
};

// Counting starts at 1 because kw_bfind answers 0 for an unknown key. A constant added here also
// needs a row in kChannelKeys and a case in channel_key.
enum ChKey {
    C_AP = 1,
    C_AUTH,
    C_BASE,
    C_CONFSTR,
    C_HOST,
    C_INDEST,
    C_INSRC,
    C_KNOWN,
    C_LDOMAIN,
    C_LEVEL,
    C_LNAME,
    C_LOG,
    C_MOD,
    C_NAME,
    C_OUTDEST,
    C_OUTSRC,
    C_PGM,
    C_POLL,
    C_QUE,
    C_SCR,
    C_SHOW,
    C_TBL,
    C_TRN,
    C_TTL,
    C_USER,
};
// Rows must stay in the order ci_order gives, since ch_tai searches them by halves and a misplaced
// key could be missed. The minimum of 0 is enough because ch_tai checks for the value itself.
const KwEntry kChannelKeys[] = {
    {"", 0, 0},
    {"ap", C_AP, 0},
    {"auth", C_AUTH, 0},
    {"base", C_BASE, 0},
    {"confstr", C_CONFSTR, 0},
    {"host", C_HOST, 0},
    {"indest", C_INDEST, 0},
    {"insrc", C_INSRC, 0},
    {"known", C_KNOWN, 0},
    {"ldomain", C_LDOMAIN, 0},
    {"level", C_LEVEL, 0},
    {"lname", C_LNAME, 0},
    {"log", C_LOG, 0},
    {"mod", C_MOD, 0},
    {"name", C_NAME, 0},
    {"outdest", C_OUTDEST, 0},
    {"outsrc", C_OUTSRC, 0},
    {"pgm", C_PGM, 0},
    {"poll", C_POLL, 0},
    {"que", C_QUE, 0},
    {"scr", C_SCR, 0},
    {"show", C_SHOW, 0},
    {"tbl", C_TBL, 0},
    {"trn", C_TRN, 0},
    {"ttl", C_TTL, 0},
    {"user", C_USER, 0},
    {nullptr, 0, 0},
};
// The closing null row is left out of the count; the binary search would otherwise hand its null
// name to ci_order.
constexpr int kChannelKeyCount = sizeof kChannelKeys / sizeof kChannelKeys[0] - 1;

// calloc leaves whatever is not set here null or zero, which the log lines in ch_tai test for, and
// it pairs with the std::free in settle_channel. The ttl is in seconds: 7200 is the same as a
// "ttl" value of 120 minutes. The log file and level are those chanlog has at this moment, so a
// later change to chanlog does not reach this channel.
Channel *new_channel() {
    Channel *c = static_cast<Channel *>(std::calloc(1, sizeof(Channel)));
    if (!c)
        return nullptr;
    c->ch_name = "nochanname";
    c->ch_lname = mlname;
    c->ch_ldomain = mldomain;
    c->ch_poll = 8;
    c->ch_ttl = 7200;
    c->ch_logfile = chanlog.file;
    c->ch_loglevel = chanlog.level;
    return c;
}

// Finds a table without making one. An error code and a plain null both end in the message and
// nullptr, so a bad name also clears a table that an earlier key had set.
Table *existing_table(const char *name, const char *unknown) {
    Table *t = tb_nm2struct(name);
    if (sk_code(t) == 0 && t)
        return t;
    tai_error(unknown, name);
    return nullptr;
}

// Holds the values whose defaults depend on the final channel name. They are applied once all keys
// are read, because a "name" key may come after them.
struct Pending {
    const char *show = nullptr;
    const char *tbl = nullptr;
};

// Stores one key's value in the channel. Strings are kept as pointers into the argument list, so
// that text must live as long as the channel. A repeated key overwrites the earlier value, except
// for "mod", "auth" and the adding "ap" words, which accumulate.
void channel_key(Channel *c, int key, char *value, Pending *p) {
    int v;
    switch (key) {
    case C_BASE:
        // One word fills three fields; a later "name", "que" or "pgm" changes its own field, while
        // a later "base" resets all three.
        c->ch_name = c->ch_queue = c->ch_progtype = value;
        break;
    case C_NAME:
        c->ch_name = value;
        break;
    case C_SHOW:
        p->show = value;
        break;
    case C_TBL:
        p->tbl = value;
        break;
    case C_QUE:
        c->ch_queue = value;
        break;
    case C_PGM:
        c->ch_progtype = value;
        break;
    case C_LNAME:
        c->ch_lname = value;
        break;
    case C_LDOMAIN:
        c->ch_ldomain = value;
        break;
    case C_HOST:
        c->ch_host = value;
        break;
    case C_USER:
        c->ch_login = value;
        break;
    case C_POLL:
        c->ch_poll = static_cast<unsigned char>(std::atoi(value));
        break;
    case C_TRN:
        c->ch_trans = value;
        break;
    case C_SCR:
        c->ch_script = value;
        break;
    case C_CONFSTR:
        c->ch_confstr = value;
        break;
    case C_TTL: {
        // Minutes to seconds; a count of minutes too large for int seconds
        // is held at the limit instead of overflowing.
        long long seconds = static_cast<long long>(std::atoi(value)) * 60;
        // 35791394 minutes give 2147483640 seconds and still fit; one minute more is held at
        // INT_MAX.
        if (seconds > INT_MAX)
            seconds = INT_MAX;
        if (seconds < INT_MIN)
            seconds = INT_MIN;
        c->ch_ttl = static_cast<int>(seconds);
        break;
    }
    case C_LOG:
        c->ch_logfile = value;
        break;
    case C_MOD:
        if (word_value(kAccessWords, value, &v))
            c->ch_access = static_cast<unsigned char>(c->ch_access | v);
        else
            tai_error("unknown access parm", value);
        break;
    // Order matters: "822" then "big" gives 2 | 8 = 10, while "big" then "822" gives 2, because a
    // style word discards the bits added before it.
    case C_AP:
        if (!word_value(kStyleWords, value, &v))
            tai_error("unknown address style", value);
        else if (v & kSetStyle)
            c->ch_apout = v & ~kSetStyle;
        else
            c->ch_apout |= v;
        break;
    case C_AUTH:
        if (word_value(kAuthWords, value, &v))
            c->ch_auth = static_cast<unsigned char>(c->ch_auth | v);
        break;
    case C_INSRC:
        c->ch_insrc = existing_table(value, "unknown source table");
        break;
    case C_OUTSRC:
        c->ch_outsrc = existing_table(value, "unknown source table");
        break;
    case C_INDEST:
        c->ch_indest = existing_table(value, "unknown dest table");
        break;
    case C_OUTDEST:
        c->ch_outdest = existing_table(value, "unknown dest table");
        break;
    case C_KNOWN:
        c->ch_known = existing_table(value, "unknown known table");
        break;
    case C_LEVEL: {
        int level = tai_llev(value);
        // An answer of -1 falls back to the level chanlog has now, undoing a level set by an
        // earlier key.
        c->ch_loglevel = level == -1 ? chanlog.level : level;
        break;
    }
    }
}

// Replaces earlier channels of the same name by the last one; keeps the
// active list.
void settle_channel(int slot) {
    Channel *c = ch_list[slot];
    for (int i = 0; i < slot; i++) {
        if (!ci_same(ch_list[i]->ch_name, c->ch_name))
            continue;
        lg_log(logptr, LLOG_FTR, "Replacing channel");
        Channel *old = ch_list[i];
        // The new channel takes the old one's place, so the order of the list is kept. Slot is the
        // last entry, so clearing it just shortens the list: with a, b, c and a new b in slot 3,
        // entry 1 becomes the new b and entry 3 the end.
        ch_list[i] = c;
        ch_list[slot] = nullptr;
        // ch_active may still point at the old channel, so it is freed only when no active entry
        // refers to it.
        bool active = false;
        for (Channel **a = ch_active; *a; a++)
            active = active || *a == old;
        if (!active)
            std::free(old);
        break;
    }
    if (c->ch_access & CH_PSV)
        return;
    int n = 0;
    // A name that is already active keeps its entry. After a replacement that entry is still the
    // older struct, which is why it was not freed above.
    for (; ch_active[n]; n++)
        if (ci_same(ch_active[n]->ch_name, c->ch_name))
            return;
    if (n < kMaxChannels) {
        ch_active[n] = c;
        ch_active[n + 1] = nullptr;
    }
}

} // namespace

// Reads one channel entry: an optional bare base name, then "=", key, value triples. Returns 1
// when the channel is settled and -1 on failure; unknown keys and stray fields are reported and
// skipped without failing the entry.
int ch_tai(int argc, char **argv) {
    lg_log(logptr, LLOG_BTR, "ch_tai (%s: %d)", argc ? argv[0] : "", argc);
    int n = 0;
    while (ch_list[n])
        n++;
    lg_log(logptr, LLOG_FTR, "old channels (%d)", n);
    for (int k = 0; k < n; k++)
        lg_log(logptr, LLOG_FTR, "ch(%d) '%s'", k, ch_list[k]->ch_name);
    // Past this check n is at most kMaxChannels - 1, so the null written at n + 1 lands at index
    // kMaxChannels at the furthest.
    if (n >= kMaxChannels) {
        tai_error("exceed ch table size", argc ? argv[0] : "");
        return -1;
    }
    Channel *c = new_channel();
    if (!c)
        return -1;
    ch_list[n] = c;
    ch_list[n + 1] = nullptr;
    Pending p;
    for (int i = 0; i < argc;) {
        // For "ch1", "=", "poll", "4" the first pass takes "ch1" as the base, and the second finds
        // the marker at 1 with 1 + 2 < 4 and consumes the remaining three.
        if (is_marker(argv[i]) && i + 2 < argc) {
            int key = kw_bfind(argv[i + 1], 1, kChannelKeys, kChannelKeyCount);
            if (key > 0)
                channel_key(c, key, argv[i + 2], &p);
            else
                tai_error("unknown channel parm", argv[i + 1]);
            i += 3;
            continue;
        }
        if (i == 0) {
            lg_log(logptr, LLOG_BTR, "defaulting base '%s'", argv[0]);
            channel_key(c, C_BASE, argv[0], &p);
        } else {
            tai_error("unassignable, bare channel field", argv[i]);
        }
        i++;
    }
    // These defaults wait until the loop is over, so that they follow the final ch_name and a
    // table is looked up or made just once per entry.
    const char *tname = p.tbl ? p.tbl : c->ch_name;
    c->ch_show = p.show ? p.show : c->ch_name;
    c->ch_table = find_or_make_table(tname, nullptr, "'%s' unknown table", "exceed tb table size");
    lg_log(logptr, LLOG_FTR, "nam=%s, tbl=%s, que=%s, acc=0%o, path=%s", c->ch_name,
           c->ch_table ? c->ch_table->tb_name : "", c->ch_queue ? c->ch_queue : "",
           static_cast<unsigned>(c->ch_access), c->ch_progtype ? c->ch_progtype : "");
    lg_log(logptr, LLOG_FTR, "lnam=%s, ldomain=%s, host=%s", c->ch_lname, c->ch_ldomain,
           c->ch_host ? c->ch_host : "");
    lg_log(logptr, LLOG_FTR, "login=%s, pol=%d, script=%s", c->ch_login ? c->ch_login : "",
           c->ch_poll, c->ch_script ? c->ch_script : "");
    lg_log(logptr, LLOG_FTR, "ipcs=%s, ap=%d", c->ch_confstr ? c->ch_confstr : "", c->ch_apout);
    if (!c->ch_table)
        return -1;
    // Needs the final name and access bits, since it matches channels by name and leaves CH_PSV
    // ones out of the active list.
    settle_channel(n);
    lg_log(logptr, LLOG_BTR, "ch_tai (ret=YES)");
    return 1;
}
