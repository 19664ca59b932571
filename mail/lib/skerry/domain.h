// Domain lookups: official names and routes from the domain tables.
#pragma once

#include "skerry/settings.h"

constexpr int kDmRouteFields = 16;
constexpr int kDmTextSize = 256; // the official-name buffers of the callers

struct DmRoute {
    int dm_argc;
    char *dm_argv[kDmRouteFields]; // point into dm_buf; 0 is the official name
    char dm_buf[kDmTextSize];
};

// Position in the domain list; set to null before the first call.
using DmCursor = DmTable **;

DmTable *dm_nm2struct(const char *domain, DmCursor *cursor);
int dm_k2val(DmTable *dm, char *key, char *official, DmRoute *route);
DmTable *dm_s2dom(char *name, char *official, char *value);
DmTable *dm_sd2route(char *host, char *official, DmRoute *route);
// The domain table that knows host, filling official and route; sk_notfound
// or sk_tryagain.
DmTable *dm_v2route(const char *host, char *official, DmRoute *route);
