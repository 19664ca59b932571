// Canonical-name and mail-exchanger queries through the system resolver,
// with a per-process cache of every answer.
#pragma once

#include <netinet/in.h>

#include "skerry/settings.h"

constexpr int kNsMaxAddrs = 10;
constexpr int kNsNameSize = 256;

// The name-service form of tb_k2val: value (kNsNameSize bytes) receives a
// canonical name, or for "channel" tables one dotted address per call.
int ns_fetch(Table *table, const char *key, char *value, int first);
int ns_getcn(const char *name, char *out, int outlen);
int ns_getmx(const char *name, int *count, struct in_addr *addresses, int max);
// -2 for a server failure in the answer's header, else -1.
int ns_error(const unsigned char *answer);
void ns_timeo(int timeout);

// The resolver seam. query builds and sends one question (class IN) and
// returns the answer's length, -1 when the question could not be built or
// -2 when sending failed. hosts looks up a host's IPv4 addresses: their
// number (at most max), 0 with *temporary set when the failure may pass.
struct NsResolver {
    int (*query)(const char *name, int type, unsigned char *answer, int anslen);
    int (*hosts)(const char *name, struct in_addr *out, int max, bool *temporary);
};
// Replaces the resolver (null: the system's); returns the previous one.
NsResolver ns_set_resolver(const NsResolver *resolver);
// Forgets every cached answer.
void ns_cache_clear();
