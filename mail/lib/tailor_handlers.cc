// Handlers of the table, domain, alias and channel entries.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "skerry/kw.h"
#include "skerry/log.h"
#include "skerry/settings.h"
#include "skerry/tailor.h"
#include "skerry/text.h"
#include "tailor_util.h"

// The field vector of the entry in hand, set by process_entry while the handlers run and null
// otherwise; tai_error takes the text it reports from here.
char **tai_entry = nullptr;

bool is_marker(const char *field) {
    return field && field[0] == '=' && field[1] == 0;
}

void tai_error(const char *message, const char *field) {
    char text[kFieldsTextSize];
    text[0] = 0;
    if (tai_entry)
        fields2str(0, tai_entry, text);
    lg_log(logptr, LLOG_FAT, "%s (%s) in '%s'", message, field ? field : "", text);
}

Table *new_table(const char *name, const char *show, const char *file, int flags) {
    Table *t = static_cast<Table *>(std::calloc(1, sizeof(Table)));
    if (!t)
        return nullptr;
    t->tb_name = name;
    t->tb_show = show;
    t->tb_file = file;
    t->tb_flags = flags;
    return t;
}

// Returns false for a full list or a null record, and t then still belongs to the caller. The
// thirtieth record goes into slot 29 and the null end into slot 30, the last one.
bool add_table(Table *t) {
    int n = 0;
    while (tb_list[n])
        n++;
    if (n >= kMaxTables || !t)
        return false;
    tb_list[n] = t;
    tb_list[n + 1] = nullptr;
    return true;
}

// Lets an entry name a table that has no mtbl entry before it: a record is made whose file is the
// name itself. unknown_fmt must take exactly one string. Returns null, with the error already
// logged, when the record cannot be added.
Table *find_or_make_table(const char *name, const char *show, const char *unknown_fmt,
                          const char *full_msg) {
    Table *t = tb_nm2struct(name);
    // A miss comes back as the non-null sk_notfound pointer, so sk_code has to be asked before the
    // record is used.
    if (sk_code(t) == 0 && t)
        return t;
    lg_log(logptr, LLOG_BTR, unknown_fmt, name);
    t = new_table(name, show ? show : name, name, 0);
    if (!add_table(t)) {
        // t is null here if new_table failed, which free accepts; running out of memory is thus
        // reported with the same message as a full list.
        std::free(t);
        tai_error(full_msg, name);
        return nullptr;
    }
    return t;
}

bool word_value(const KwEntry *table, const char *word, int *value) {
    for (const KwEntry *k = table; k->name; k++)
        if (ci_same(k->name, word)) {
            *value = k->value;
            return true;
        }
    return false;
}

namespace {

// One key=value of an entry, or a bare value.
struct Item {
    const char *key; // null for a bare value
    char *value;
};

// Walks values: bare ones and "=" key value triples. False at the end.
bool next_item(int argc, char **argv, int *i, Item *item) {
    if (*i >= argc)
        return false;
    // The values users, =, file, u give a bare users and then the key file with u, moving i from 0
    // to 1 to 4. A marker with fewer than two fields after it is taken as a bare value, so argv is
    // not read past its end.
    if (is_marker(argv[*i]) && *i + 2 < argc) {
        item->key = argv[*i + 1];
        item->value = argv[*i + 2];
        *i += 3;
    } else {
        item->key = nullptr;
        item->value = argv[*i];
        *i += 1;
    }
    return true;
}

// file and dbm are 0, so they add nothing and cannot take back an earlier ns. Flags are gathered
// by OR: ns and domain give 0x09.
const KwEntry kTableFlags[] = {
    {"file", TB_FILE, 0},     {"dbm", TB_FILE, 0},        {"ns", TB_NS, 0},
    {"domain", TB_DOMAIN, 0}, {"channel", TB_CHANNEL, 0}, {"partial", TB_PARTIAL, 0},
    {"abort", TB_ABORT, 0},   {"route", TB_ROUTE, 0},     {nullptr, 0, 0},
};

int count_tables() {
    int n = 0;
    while (tb_list[n])
        n++;
    return n;
}

void log_old_tables() {
    int n = count_tables();
    lg_log(logptr, LLOG_FTR, "old tables (%d)", n);
    for (int i = 0; i < n; i++)
        lg_log(logptr, LLOG_FTR, "tb(%d) '%s'", i, tb_list[i]->tb_name);
}

} // namespace

// A first bare value or a base sets name, show and file together, so order matters: "users file=u"
// gives name users and file u, but a base after file=u replaces u again. Unknown fields are logged
// and the record is still added.
int tb_tai(int argc, char **argv) {
    lg_log(logptr, LLOG_BTR, "tb_tai (%s: %d)", argc ? argv[0] : "", argc);
    log_old_tables();
    // Checked before the allocation, so add_table at the end finds a free slot.
    if (count_tables() >= kMaxTables) {
        tai_error("exceed table size", argc ? argv[0] : "");
        return -1;
    }
    Table *t = new_table("notablename", "", "", 0);
    if (!t)
        return -1;
    int i = 0;
    Item it;
    bool first = true;
    while (next_item(argc, argv, &i, &it)) {
        if (!it.key) {
            if (first) {
                lg_log(logptr, LLOG_BTR, "defaulting base '%s'", it.value);
                t->tb_name = t->tb_show = t->tb_file = it.value;
            } else {
                tai_error("unassignable, bare data field", it.value);
            }
        } else if (ci_same(it.key, "base")) {
            t->tb_name = t->tb_show = t->tb_file = it.value;
        } else if (ci_same(it.key, "name")) {
            t->tb_name = it.value;
        } else if (ci_same(it.key, "file")) {
            t->tb_file = it.value;
        } else if (ci_same(it.key, "show")) {
            t->tb_show = it.value;
        } else if (ci_same(it.key, "flags")) {
            int v;
            if (word_value(kTableFlags, it.value, &v))
                t->tb_flags |= v;
            else
                tai_error("unknown table flag", it.value);
        } else {
            tai_error("unknown table parm", it.key);
        }
        first = false;
    }
    add_table(t);
    lg_log(logptr, LLOG_FTR, "name=%s, ref=%s, file=%s, flags=%0o", t->tb_name, t->tb_show,
           t->tb_file, static_cast<unsigned>(t->tb_flags));
    lg_log(logptr, LLOG_BTR, "tb_tai (ret=YES)");
    return 1;
}

int dm_tai(int argc, char **argv) {
    lg_log(logptr, LLOG_BTR, "dm_tai (%s: %d)", argc ? argv[0] : "", argc);
    int n = 0;
    while (dm_list[n])
        n++;
    lg_log(logptr, LLOG_FTR, "old domains (%d)", n);
    for (int k = 0; k < n; k++)
        lg_log(logptr, LLOG_FTR, "dm(%d) '%s'", k, dm_list[k]->dm_name);
    if (n >= kMaxDomains) {
        tai_error("exceed domain table size", argc ? argv[0] : "");
        return -1;
    }
    DmTable *d = static_cast<DmTable *>(std::calloc(1, sizeof(DmTable)));
    if (!d)
        return -1;
    lg_log(logptr, LLOG_BTR, "allocating dm_table addr (%o)", static_cast<unsigned>(n));
    d->dm_name = d->dm_domain = "";
    // Held back until all fields are read, because both default to dm_name, which a later name or
    // base may still change.
    const char *show = nullptr;
    const char *table = nullptr;
    int i = 0;
    Item it;
    bool first = true;
    while (next_item(argc, argv, &i, &it)) {
        if (!it.key) {
            if (first) {
                lg_log(logptr, LLOG_BTR, "defaulting base '%s'", it.value);
                d->dm_name = d->dm_domain = it.value;
            } else {
                tai_error("unassignable, bare data field", it.value);
            }
        } else if (ci_same(it.key, "base")) {
            d->dm_name = d->dm_domain = it.value;
        } else if (ci_same(it.key, "name")) {
            d->dm_name = it.value;
        } else if (ci_same(it.key, "dmn")) {
            d->dm_domain = it.value;
        } else if (ci_same(it.key, "show")) {
            show = it.value;
        } else if (ci_same(it.key, "table")) {
            table = it.value;
        } else {
            tai_error("unknown domain parm", it.key);
        }
        first = false;
    }
    // The result is null when tb_list is full; the domain is then still added, without a table.
    // show also becomes the show text of a table made here.
    d->dm_table = find_or_make_table(table ? table : d->dm_name, show, "'%s' unknown domain table",
                                     "exceed tb_list table size");
    d->dm_show = show ? show : d->dm_name;
    dm_list[n] = d;
    dm_list[n + 1] = nullptr;
    lg_log(logptr, LLOG_BTR, "dm_table addr (%o)", static_cast<unsigned>(n));
    lg_log(logptr, LLOG_FTR, "domain '%s'('%s'), table='%s'(%s)", d->dm_name, d->dm_domain,
           d->dm_table ? d->dm_table->tb_name : "", d->dm_show);
    lg_log(logptr, LLOG_BTR, "dm_tai (ret=YES)");
    return 1;
}

// Unlike in table and domain entries, bare fields are flag words here and may stand in any
// position: "trusted public" gives 1 | 4 = 5. The records are chained, so their number has no
// fixed limit.
int al_tai(int argc, char **argv) {
    lg_log(logptr, LLOG_BTR, "al_tai (%s: %d)", argc ? argv[0] : "", argc);
    Alias *a = static_cast<Alias *>(std::calloc(1, sizeof(Alias)));
    if (!a)
        return -1;
    static const KwEntry kAliasWords[] = {{"trusted", AL_TRUSTED, 0},
                                          {"nobypass", AL_NOBYPASS, 0},
                                          {"public", AL_PUBLIC, 0},
                                          {nullptr, 0, 0}};
    int i = 0;
    Item it;
    while (next_item(argc, argv, &i, &it)) {
        int v;
        if (!it.key) {
            if (word_value(kAliasWords, it.value, &v))
                a->al_flags |= v;
            else
                tai_error("unassignable, alias field", it.value);
        } else if (ci_same(it.key, "table")) {
            a->al_table = find_or_make_table(it.value, nullptr, "'%s' unknown alias table",
                                             "exceed tb_list table size");
        } else {
            tai_error("unknown alias parm", it.key);
            break;
        }
    }
    // Walks to the last link so that the aliases keep the order of the tailoring text; the new
    // record's al_next is already null from calloc.
    Alias **tail = &al_list;
    while (*tail)
        tail = &(*tail)->al_next;
    *tail = a;
    lg_log(logptr, LLOG_BTR, "al_tai (ret=YES)");
    return 1;
}
