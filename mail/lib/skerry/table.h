// Lookups in the tailored tables: the one dbm table database, or the name
// service for tables whose source is "ns". Results: 0 found, -1 not found,
// -2 the name service cannot answer now.
#pragma once

#include "skerry/settings.h"

constexpr int kTbEntries = 40;
constexpr int kTbValueSize = 256; // values, and the callers' value buffers

struct TbEntry {
    char *tb_name;
    char *tb_value; // none when the record has no value for the table
};

// Fetches the database record of key into entries (kTbEntries + 1 slots,
// ended by an empty pair). The texts live in one static area that the next
// fetch overwrites. Lowers the case of key in place. 1 when the key exists.
int tb_fetch(char *key, TbEntry *entries);

// The value of key in table, into value (kTbValueSize bytes). first = 1
// starts a lookup; first = 0 gives the next value of the last one.
int tb_k2val(Table *table, int first, char *key, char *value);

// The nth channel (from 1) whose table holds host: the channel; null when
// that channel is the local one; sk_notfound or sk_tryagain.
Channel *h2chan(char *host, int nth);
