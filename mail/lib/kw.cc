/*
 * Looks up a word without regard to case and returns its entry's value, 0 for an unknown word, or
 * -1 with EINVAL when fewer values were given than the entry needs.
 */
#include "skerry/kw.h"

#include <cerrno>

#include "skerry/text.h"

namespace {
int take(const KwEntry *e, int values) {
    if (e->min > values) {
        errno = EINVAL;
        return -1;
    }
    return e->value;
}
} // namespace

// The table must end with a null name.
int kw_find(const char *word, int values, const KwEntry *table) {
    for (const KwEntry *e = table; e->name; e++)
        if (ci_same(e->name, word))
            return take(e, values);
    return 0;
}

// Needs rows sorted by ci_order, and n without the null row.
int kw_bfind(const char *word, int values, const KwEntry *table, int n) {
    int lo = 0, hi = n - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int c = ci_order(word, table[mid].name);
        if (c == 0)
            return take(&table[mid], values);
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return 0;
}
