/*
 * Answers lookups from one dbm database, or from the name service for tables whose source is
 * TB_NS. A database record belongs to a key and lists pairs of table name and value, so tb_fetch
 * reads and splits it once, and tb_k2val and h2chan then search the pairs for a table. The pairs
 * point into one static buffer and tb_k2val keeps a cursor between calls, so a run of first and
 * next calls must end before another key is fetched.
 */
#include "skerry/table.h"

#include <cstdio>
#include <cstring>

#include "dbm_glue.h"
#include "skerry/log.h"
#include "skerry/ns.h"
#include "skerry/reply.h"
#include "skerry/text.h"

namespace {

constexpr char kEntrySep = '\034';
bool db_open = false;
char fetch_area[kTbValueSize];

// Called on the first fetch and not at start-up, so that mdbm and mtbldir can come from the
// tailoring.
void open_database() {
    char path[kPathMax];
    if (*mdbm == '/')
        std::snprintf(path, sizeof path, "%s", mdbm);
    else
        std::snprintf(path, sizeof path, "%s/%s", mtbldir, mdbm);
    if (sk_dbm_open(path) < 0)
        abend(RP_FIO, "Error opening database '%s'", path);
    db_open = true;
}

void lower(char *s) {
    for (; *s; s++)
        if (*s >= 'A' && *s <= 'Z')
            *s = static_cast<char>(*s - 'A' + 'a');
}

void copy_value(char *out, const char *value) {
    std::snprintf(out, kTbValueSize, "%s", value ? value : "");
}

int fail(char *value) {
    lg_log(logptr, LLOG_BTR, "tb_k2val failed");
    std::strcpy(value, "(ERROR)");
    return -1;
}

} // namespace

int tb_fetch(char *key, TbEntry *entries) {
    if (!db_open)
        open_database();
    lower(key);
    const char *data = nullptr;
    int size = 0;
    // The key length counts the terminating NUL.
    if (!sk_dbm_fetch(key, static_cast<int>(std::strlen(key)) + 1, &data, &size)) {
        lg_log(logptr, LLOG_BTR, "fetch of '%s' failed", key);
        entries[0] = TbEntry{nullptr, nullptr};
        return 0;
    }
    // Values past the static area are cut; the database builder keeps them short.
    size_t n = size > 0 ? static_cast<size_t>(size) : 0;
    if (n > sizeof fetch_area - 1)
        n = sizeof fetch_area - 1;
    std::memcpy(fetch_area, data, n);
    fetch_area[n] = 0;
    char *p = fetch_area;
    // The end is measured with strlen, so a NUL byte inside the record ends the parsing there.
    char *end = fetch_area + std::strlen(fetch_area);
    int i = 0;
    // With the separator written as |, the record "users ann|local" gives users with ann and local
    // with no value. A blank directly before the separator also gives no value. Only the first
    // blank splits a pair, so values may contain blanks.
    while (i < kTbEntries && p < end) {
        char *name = p;
        while (p < end && *p != ' ' && *p != kEntrySep)
            p++;
        char *value = nullptr;
        if (p < end && *p == ' ') {
            *p++ = 0;
            if (p < end && *p != kEntrySep)
                value = p;
            while (p < end && *p != kEntrySep)
                p++;
        }
        if (p < end)
            *p++ = 0;
        entries[i++] = TbEntry{name, value};
        lg_log(logptr, LLOG_FTR, "fetch val(%d)='%s/%s'", i - 1, name, value ? value : "<NULL>");
    }
    for (; i <= kTbEntries; i++)
        entries[i] = TbEntry{nullptr, nullptr};
    return 1;
}

namespace {
TbEntry k2v_entries[kTbEntries + 1];
int k2v_cursor = -1; // the pair of the last hit; -1: nothing to continue
} // namespace

int tb_k2val(Table *table, int first, char *key, char *value) {
    if ((table->tb_flags & TB_SRC) == TB_NS) {
        int r = ns_fetch(table, key, value, first);
        if (r != -1)
            return r;
        return fail(value);
    }
    int from;
    if (first) {
        k2v_cursor = tb_fetch(key, k2v_entries) ? 0 : -1;
        if (k2v_cursor == 0)
            lg_log(logptr, LLOG_BTR, "hit");
        from = k2v_cursor;
    } else {
        // After a miss the cursor is -1, and asking for more keeps failing until a lookup with
        // first = 1.
        from = k2v_cursor < 0 ? -1 : k2v_cursor + 1;
    }
    // A first call starts at pair 0 and a next call just after the last hit, so a table listed
    // twice in the record gives its values in turn.
    if (from >= 0) {
        for (int i = from; i < kTbEntries && k2v_entries[i].tb_name; i++) {
            if (!str_same(k2v_entries[i].tb_name, table->tb_name))
                continue;
            lg_log(logptr, LLOG_BTR, "table(%s)", table->tb_name);
            copy_value(value, k2v_entries[i].tb_value);
            k2v_cursor = i;
            return 0;
        }
    }
    k2v_cursor = -1;
    return fail(value);
}

// Counts matching channels in ch_list order. If the tables of the first and third channel hold the
// host, nth 1 gives the first and nth 2 the third.
Channel *h2chan(char *host, int nth) {
    // Each source is asked at most once: the database record names all the tables that hold the
    // host, and the answer for the first ns table is used for the later ones.
    bool ns_asked = false, ns_found = false;
    bool db_asked = false, db_found = false;
    TbEntry entries[kTbEntries + 1];
    int counted = 0;
    for (Channel **cp = ch_list; *cp; cp++) {
        Channel *c = *cp;
        Table *t = c->ch_table;
        lg_log(logptr, LLOG_BTR, "h2chan table '%s'", t ? t->tb_name : "");
        if (!t)
            continue;
        bool holds = false;
        if ((t->tb_flags & TB_SRC) == TB_NS) {
            if (!ns_asked) {
                char buf[kNsNameSize];
                int r = ns_fetch(t, host, buf, 1);
                // Without an answer the count would be uncertain, so the search ends here and
                // later channels are not tried.
                if (r == -2)
                    return sk_tryagain<Channel>();
                ns_asked = true;
                ns_found = r == 0;
            }
            holds = ns_found;
        } else {
            if (!db_asked) {
                db_found = tb_fetch(host, entries) == 1;
                db_asked = true;
            }
            for (int i = 0; db_found && i < kTbEntries && entries[i].tb_name && !holds; i++)
                holds = ci_same(entries[i].tb_name, t->tb_name);
        }
        if (holds && ++counted == nth)
            return ci_same(c->ch_name, "local") ? nullptr : c;
    }
    return sk_notfound<Channel>();
}
