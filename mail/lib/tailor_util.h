// Shared insides of the tailoring handlers.
#pragma once

#include "skerry/settings.h"

// The entry being read, for error lines; null outside skerry_init.
extern char **tai_entry;

bool is_marker(const char *field);
// Logs "message (field) in 'entry'" at level -1.
void tai_error(const char *message, const char *field);
Table *new_table(const char *name, const char *show, const char *file, int flags);
// Appends to the table list; false when it is full.
bool add_table(Table *t);
// The table of that name, created with flags 0 when missing; null when the
// list is full (message logged).
Table *find_or_make_table(const char *name, const char *show, const char *unknown_fmt,
                          const char *full_msg);
// The value of a word in a {name, value} table; false when absent.
struct KwEntry;
bool word_value(const KwEntry *table, const char *word, int *value);
