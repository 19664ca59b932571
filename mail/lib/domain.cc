/*
 * Turns a host name into its official name and a route by asking the domain tables. dm_v2route
 * splits the name at every possible point and has dm_k2val look up the front part in the tables of
 * the domain that matches the rest; if none answers, dm_sd2route tries the name and its suffixes
 * as short domain names through dm_s2dom. Routes are text in dm_buf, split in place, so dm_argv
 * points into the same struct. The table pointers returned also carry the outcome, read with
 * sk_code: 0 for a hit, -1 for not found, -2 for a temporary failure.
 */
#include "skerry/domain.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "skerry/fields.h"
#include "skerry/log.h"
#include "skerry/table.h"
#include "skerry/text.h"

namespace {

// Formats into a buffer of kDmTextSize bytes, cutting what does not fit.
__attribute__((format(printf, 2, 3))) int put(char *out, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    // Returns the length the whole text would need, which is how lookup_key notices a key that was
    // cut.
    int n = std::vsnprintf(out, kDmTextSize, format, ap);
    va_end(ap);
    return n;
}

// Going through "%s" keeps any '%' in the text literal. The two buffers must not overlap.
void set_text(char *out, const char *text) {
    put(out, "%s", text);
}

// Splits the route's own text into its fields; official = field 0.
void split_route(DmRoute *route, char *official) {
    char *fields[kDmRouteFields + 1];
    int n = str2fields(route->dm_buf, kDmRouteFields, fields, nullptr);
    // Text that cannot be split, for instance with too many fields, becomes a route with no
    // fields.
    if (n < 0)
        n = 0;
    route->dm_argc = n;
    for (int i = 0; i < n; i++)
        route->dm_argv[i] = fields[i];
    if (n < kDmRouteFields)
        route->dm_argv[n] = nullptr;
    if (official)
        set_text(official, n > 0 ? fields[0] : "");
}

// TB_SRC masks a field of the flags that holds the kind of source, so the result is compared and
// not just tested for being nonzero.
bool is_ns(const Table *t) {
    return (t->tb_flags & TB_SRC) == TB_NS;
}

// key, or key "." domain for a name-service table with a domain; false when
// it does not fit.
bool lookup_key(const DmTable *dm, const char *key, char *out) {
    int n;
    if (is_ns(dm->dm_table) && *dm->dm_domain)
        n = put(out, "%s.%s", key, dm->dm_domain);
    else
        n = put(out, "%s", key);
    // A length equal to kDmTextSize is already too long, because the closing null needs a byte.
    return n >= 0 && n < kDmTextSize;
}

// count labels joined by dots into out (kDmTextSize bytes).
void join_labels(char **labels, int count, char *out) {
    // A count of 0 leaves an empty string, which dm_v2route uses as the suffix when the whole name
    // is the key. A label that does not fit ends the joining with the text cut there.
    size_t at = 0;
    out[0] = 0;
    for (int k = 0; k < count; k++) {
        int w = std::snprintf(out + at, kDmTextSize - at, k ? ".%s" : "%s", labels[k]);
        if (w < 0 || static_cast<size_t>(w) >= kDmTextSize - at)
            return;
        at += static_cast<size_t>(w);
    }
}

} // namespace

DmTable *dm_nm2struct(const char *domain, DmCursor *cursor) {
    lg_log(logptr, LLOG_BTR, "dm_nm2struct (%s)", domain);
    // A null cursor starts at the head of dm_list. After a hit it stands just past the table, so
    // repeated calls walk through all tables of the same domain; after a miss it rests on the
    // closing null.
    DmTable **p = *cursor ? *cursor : dm_list;
    for (; *p; p++) {
        if (!ci_same((*p)->dm_domain, domain))
            continue;
        lg_log(logptr, LLOG_BTR, "hit");
        *cursor = p + 1;
        return *p;
    }
    *cursor = p;
    return sk_notfound<DmTable>();
}

// Returns 0 for a hit, -1 for a miss and -2 for a temporary failure. The key must be writable: a
// hit on a suffix cuts it at the dot.
int dm_k2val(DmTable *dm, char *key, char *official, DmRoute *route) {
    Table *t = dm->dm_table;
    if (!t)
        return -1;
    char lkey[kDmTextSize];
    if (!lookup_key(dm, key, lkey))
        return -1;
    // A dbm lookup lowers the case of its key in place, the caller's included.
    char *k = std::strcmp(lkey, key) == 0 ? key : lkey;
    int r = tb_k2val(t, 1, k, route->dm_buf);
    if (r == -2)
        return -2;
    if (r == 0) {
        lg_log(logptr, LLOG_BTR, "dm_k2val: hit with '%s'", k);
        split_route(route, official);
        return 0;
    }
    // Tables without TB_ROUTE answer for exact keys alone.
    if (!(t->tb_flags & TB_ROUTE))
        return -1;
    // Tries ever shorter suffixes. With key "x.y.z", domain "d" and an entry "y.z" of value "hub",
    // the key is cut to "x", official becomes "x.y.z.d" and the route has the fields "x.y.z.d" and
    // "hub".
    for (char *dot = std::strchr(key, '.'); dot; dot = std::strchr(dot + 1, '.')) {
        char skey[kDmTextSize], value[kTbValueSize];
        if (!lookup_key(dm, dot + 1, skey))
            continue;
        r = tb_k2val(t, 1, skey, value);
        if (r == -2)
            return -2;
        if (r != 0)
            continue;
        const char *suffix = dot + 1;
        char s[kDmTextSize];
        set_text(s, suffix);
        *dot = 0;
        char full[kDmTextSize];
        if (*dm->dm_domain)
            put(full, "%s.%s.%s", key, s, dm->dm_domain);
        else if (*s)
            put(full, "%s.%s", key, s);
        else
            set_text(full, key);
        set_text(official, full);
        put(route->dm_buf, "%s %s", full, value);
        split_route(route, nullptr);
        lg_log(logptr, LLOG_BTR, "dm_k2val: hit with '%s' for '%s.%s'", s, key, s);
        return 0;
    }
    return -1;
}

// Finds the domain that a short name stands for, among tables that allow partial names and have a
// domain. The order of dm_list decides which table wins. On a miss official receives the name
// itself and value is left alone.
DmTable *dm_s2dom(char *name, char *official, char *value) {
    bool fetched = false, found = false;
    TbEntry entries[kTbEntries + 1];
    for (DmTable **p = dm_list; *p; p++) {
        DmTable *dm = *p;
        Table *t = dm->dm_table;
        if (!t || !(t->tb_flags & TB_PARTIAL) || !*dm->dm_domain)
            continue;
        if (is_ns(t)) {
            char key[kDmTextSize];
            if (!lookup_key(dm, name, key))
                continue;
            int r = tb_k2val(t, 1, key, official);
            if (r == -2)
                return sk_tryagain<DmTable>();
            if (r == 0) {
                set_text(value, official);
                return dm;
            }
            continue;
        }
        // One fetch serves all the tables that are not name-service ones; the entries it returns
        // are told apart by table name.
        if (!fetched) {
            found = tb_fetch(name, entries) == 1;
            fetched = true;
        }
        for (int i = 0; found && i < kTbEntries && entries[i].tb_name; i++) {
            lg_log(logptr, LLOG_BTR, "dm_s2dom: consider ('%s')", entries[i].tb_name);
            if (!ci_same(entries[i].tb_name, t->tb_name))
                continue;
            if (!entries[i].tb_value) {
                *official = *value = 0;
            } else {
                set_text(value, entries[i].tb_value);
                DmRoute r;
                // Splitting writes nulls into the text, so a copy is split and value stays whole
                // for dm_sd2route to build on.
                set_text(r.dm_buf, value);
                split_route(&r, official);
            }
            return dm;
        }
    }
    set_text(official, name);
    return sk_notfound<DmTable>();
}

// Tries the whole host first, then what follows each dot. The host is cut in place when a suffix
// hits, so callers must pass a writable copy.
DmTable *dm_sd2route(char *host, char *official, DmRoute *route) {
    lg_log(logptr, LLOG_BTR, "dm_sd2route (%s)", host ? host : "(null)");
    if (!host)
        return sk_notfound<DmTable>();
    char lofficial[kDmTextSize], lvalue[kDmTextSize];
    DmTable *dm = dm_s2dom(host, lofficial, route->dm_buf);
    if (sk_code(dm) == -2)
        return dm;
    if (sk_code(dm) == 0) {
        set_text(official, lofficial);
        split_route(route, nullptr);
        lg_log(logptr, LLOG_BTR, "dm_sd2route: Domain value '%s' from '%s'", route->dm_buf, host);
        return dm;
    }
    for (char *dot = std::strchr(host, '.'); dot; dot = std::strchr(dot + 1, '.')) {
        dm = dm_s2dom(dot + 1, lofficial, lvalue);
        if (sk_code(dm) == -1)
            continue;
        if (sk_code(dm) == -2)
            return dm;
        *dot = 0;
        // If host is "pc.cs" and "cs" has the value "cs.x.y relay", official becomes "pc.cs.x.y"
        // and the route "pc.cs.x.y", "cs.x.y", "relay".
        put(official, "%s.%s", host, lofficial);
        put(route->dm_buf, "%s %s", official, lvalue);
        split_route(route, nullptr);
        lg_log(logptr, LLOG_BTR, "Domain value '%s' from '%s', o = '%s'", lvalue, host, official);
        return dm;
    }
    lg_log(logptr, LLOG_BTR, "'%s' not found", host);
    return sk_notfound<DmTable>();
}

DmTable *dm_v2route(const char *host, char *official, DmRoute *route) {
    lg_log(logptr, LLOG_BTR, "dm_v2route (%s)", host ? host : "(null)");
    if (!host)
        host = "";
    // Names longer than the local copies are not looked up.
    if (std::strlen(host) >= static_cast<size_t>(kDmTextSize))
        return sk_notfound<DmTable>();
    char copy[kDmTextSize];
    set_text(copy, host);
    char *comps[kDmRouteFields + 1];
    int n = Cstr2arg(copy, kDmRouteFields, comps, '.');
    if (n < 0) {
        lg_log(logptr, LLOG_TMP, "Cstr2arg failed (%s)", host);
        return sk_notfound<DmTable>();
    }
    lg_log(logptr, LLOG_BTR, "%d fields", n);
    // The route starts out as the host alone, before any table is asked.
    set_text(route->dm_buf, host);
    route->dm_argc = 1;
    route->dm_argv[0] = route->dm_buf;
    route->dm_argv[1] = nullptr;
    bool temporary = false;
    // The first i labels are the key and the rest the domain, so the longest domain is tried
    // first: "a.b.c" is looked up as "a" in "b.c", "a.b" in "c", and "a.b.c" in the empty domain.
    for (int i = 1; i <= n; i++) {
        // Key and suffix are built from the split components, so quoted or
        // escaped dots stay inside their label.
        char suffix[kDmTextSize];
        join_labels(comps + i, n - i, suffix);
        DmCursor cursor = nullptr;
        for (DmTable *dm; sk_code(dm = dm_nm2struct(suffix, &cursor)) == 0;) {
            char key[kDmTextSize];
            // Rebuilt for each table, because dm_k2val may have lowered or cut the key during the
            // previous lookup.
            join_labels(comps, i, key);
            int r = dm_k2val(dm, key, official, route);
            if (r == 0)
                return dm;
            if (r == -2) {
                if (dm->dm_table && (dm->dm_table->tb_flags & TB_ABORT))
                    return sk_tryagain<DmTable>();
                // Another table may still answer, so the failure is remembered and reported only
                // if none does; TB_ABORT tables end the search at once.
                temporary = true;
            }
        }
    }
    if (temporary)
        return sk_tryagain<DmTable>();
    char again[kDmTextSize];
    // dm_sd2route cuts its argument, and host is const.
    set_text(again, host);
    return dm_sd2route(again, official, route);
}
