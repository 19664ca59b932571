// Keyword tables: {name, value, minimum number of values}, ended by an entry
// without a name. Tables for kw_bfind are sorted by the upper-case form of
// their names and begin with an entry whose name is empty.
#pragma once

struct KwEntry {
    const char *name;
    int value;
    int min;
};

// Linear search. The entry's value; 0 when the word is not in the table;
// -1 with errno EINVAL when fewer than the entry's minimum values follow.
int kw_find(const char *word, int values, const KwEntry *table);
// Binary search over entries 0 to n-1; results as kw_find.
int kw_bfind(const char *word, int values, const KwEntry *table, int n);
