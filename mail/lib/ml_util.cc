// The user's mail id, alias lookups and the date texts of messages.
#include <cstdio>
#include <cstring>

#include "skerry/log.h"
#include "skerry/ml.h"
#include "skerry/settings.h"
#include "skerry/table.h"

// The result points to a static buffer that the next call overwrites, and holds at most 64 bytes
// of the id. When mmailid is set, the user must be found in the "users" table, or the result is
// null.
const char *getmailid(const char *user) {
    static char id[65];
    if (!user)
        return nullptr;
    if (mmailid) {
        Table *users = tb_nm2struct("users");
        if (sk_code(users) != 0 || !users)
            return nullptr;
        char key[kTbValueSize];
        // Static because user points at it after this block has ended.
        static char value[kTbValueSize];
        std::snprintf(key, sizeof key, "%s", user);
        if (tb_k2val(users, 1, key, value) != 0)
            return nullptr;
        user = value;
    }
    size_t n = strnlen(user, sizeof id - 1);
    std::memcpy(id, user, n);
    id[n] = '\0';
    lg_log(logptr, LLOG_BTR, "getmailid returns '%s'", id);
    return id;
}

// Stops at the first table that gives 0. Otherwise the last result other than -1 is returned, so
// results of -1, -2 and -1 give -2. After a match, flags holds those of the alias that matched.
int al_lookup(int first, char *key, char *value, int *flags) {
    int kept = -1;
    for (Alias *a = al_list; a; a = a->al_next) {
        if (flags)
            *flags = a->al_flags;
        if (!a->al_table)
            continue;
        int r = tb_k2val(a->al_table, first, key, value);
        if (r == 0)
            return 0;
        if (r != -1)
            kept = r;
    }
    return kept;
}

// The buffer must hold 64 bytes, the limit given to each snprintf below, and it is also the return
// value.
char *mk_date_at(int kind, time_t when, char *buffer) {
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char *const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    struct tm t;
    localtime_r(&when, &t);
    char zone[16];
    std::strftime(zone, sizeof zone, "%Z", &t);
    // tm_year counts from 1900, so 2005 is 105 and leaves 5, printed as "05".
    int year = t.tm_year % 100;
    const char *month = kMonths[t.tm_mon];
    switch (kind) {
    // All digits, with no separators: 7 March 2005 at 09:04 gives "0503070904".
    case 1:
        std::snprintf(buffer, 64, "%02d%02d%02d%02d%02d", year, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                      t.tm_min);
        break;
    case 2:
        std::snprintf(buffer, 64, "%d %s %02d %d:%02d:%02d", t.tm_mday, month, year, t.tm_hour,
                      t.tm_min, t.tm_sec);
        break;
    case 4:
        std::snprintf(buffer, 64, "%d %s %02d %d:%02d %s", t.tm_mday, month, year, t.tm_hour,
                      t.tm_min, zone);
        break;
    // Kind 3, which ml_begin uses for the Date line, ends up here, as does any unlisted kind.
    default:
        std::snprintf(buffer, 64, "%s, %d %s %02d %d:%02d:%02d %s", kDays[t.tm_wday], t.tm_mday,
                      month, year, t.tm_hour, t.tm_min, t.tm_sec, zone);
        break;
    }
    return buffer;
}

char *mk_date(int kind, char *buffer) {
    return mk_date_at(kind, time(nullptr), buffer);
}
