/* The classic single-database dbm interface, reached from C: its header
 * declares a function named delete, which C++ cannot parse. */
#include <dbm.h>

#include "dbm_glue.h"

int sk_dbm_open(char *path) { return dbminit(path); }

int sk_dbm_fetch(char *key, int keylen, const char **value, int *valuelen) {
    datum k, v;
    k.dptr = key;
    k.dsize = keylen;
    v = fetch(k);
    if (!v.dptr) return 0;
    *value = v.dptr;
    *valuelen = v.dsize;
    return 1;
}
