/*
 * Answers table lookups from the name server: the addresses of a domain's mail exchangers, or the
 * name that a CNAME record gives for a host. ns_fetch is the way in for tables. It looks in a
 * cache, asks ns_getmx or ns_getcn on a miss, and stores the outcome. Queries and host lookups go
 * through a replaceable pair of functions, and answers are parsed by a bounded reader. Results are
 * 0 for success, -1 for failure and -2 for trouble that may pass. Exchanger addresses are kept in
 * shared state, so a walk must start with a first call and finish before another begins.
 */
#include "skerry/ns.h"

#include <arpa/nameser.h>
#include <netdb.h>
#include <resolv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "skerry/log.h"
#include "skerry/text.h"

namespace {

constexpr int kQuerySize = 512;
constexpr int kAnswerSize = 2048;
// CNAME answers to an MX query are followed at most this many times.
constexpr int kMaxCnameHops = 8;
constexpr int kCacheChains = 101;

// ---- the system resolver behind the seam

void resolver_ready() {
    if (!(_res.options & RES_INIT))
        res_init();
}

// Tells a query that could not be built, -1, from one that got no answer, -2. Callers pass both on
// unchanged, so -2 reaches the user of ns_fetch as a temporary failure.
int system_query(const char *name, int type, unsigned char *answer, int anslen) {
    unsigned char query[kQuerySize];
    int n = res_mkquery(QUERY, name, C_IN, type, nullptr, 0, nullptr, query, sizeof query);
    if (n < 0) {
        lg_log(logptr, LLOG_BTR, "res_mkquery: n=%d, errno=%d, h_errno=%d", n, errno, h_errno);
        return -1;
    }
    n = res_send(query, n, answer, anslen);
    if (n < 0)
        return -2;
    return n;
}

// Takes IPv4 addresses only, at most max of them. A result of 0 with temporary set means that the
// lookup may succeed later.
int system_hosts(const char *name, struct in_addr *out, int max, bool *temporary) {
    *temporary = false;
    struct hostent *h = gethostbyname(name);
    if (!h || h->h_addrtype != AF_INET || h->h_length != 4) {
        *temporary = h_errno == TRY_AGAIN;
        return 0;
    }
    int n = 0;
    for (; n < max && h->h_addr_list[n]; n++)
        std::memcpy(&out[n], h->h_addr_list[n], 4);
    return n;
}

NsResolver resolver = {system_query, system_hosts};

int ask(const char *name, int type, unsigned char *answer, int anslen, const char *who) {
    resolver_ready();
    // Names are asked for exactly as given, with no local domain added and no search list. The
    // bits are cleared for each query because ns_timeo may bring back a saved state that still has
    // them.
    _res.options &= ~(RES_DEFNAMES | RES_DNSRCH);
    int n = resolver.query(name, type, answer, anslen);
    if (n == -2)
        lg_log(logptr, LLOG_BTR, "%s: bad return from res_send, n=%d, errno=%d, h_errno=%d", who, n,
               errno, h_errno);
    // An answer shorter than its header is no answer.
    if (n >= 0 && n < static_cast<int>(HFIXEDSZ))
        return -2;
    // The resolver can report the full size of an answer that did not fit. Parsing up to that size
    // would run past the buffer.
    if (n > anslen)
        return -2;
    return n;
}

// ---- reading an answer, never past its end

struct Reader {
    const unsigned char *msg;
    const unsigned char *end;
    const unsigned char *p;
};

bool skip_name(Reader *r) {
    char name[MAXDNAME];
    int n = dn_expand(r->msg, r->end, r->p, name, sizeof name);
    if (n < 0)
        return false;
    r->p += n;
    return r->p <= r->end;
}

// Expands into a full-size buffer first, so p moves on correctly even when out is too small and
// the copy is cut.
bool read_name(Reader *r, char *out, int outlen) {
    char name[MAXDNAME];
    int n = dn_expand(r->msg, r->end, r->p, name, sizeof name);
    if (n < 0)
        return false;
    r->p += n;
    std::snprintf(out, static_cast<size_t>(outlen), "%s", name);
    return r->p <= r->end;
}

// The high byte comes first: bytes 1 and 4 give 260.
bool read_short(Reader *r, int *v) {
    if (r->end - r->p < 2)
        return false;
    *v = (r->p[0] << 8) | r->p[1];
    r->p += 2;
    return true;
}

bool skip_questions(Reader *r, int count) {
    for (int i = 0; i < count; i++) {
        if (!skip_name(r) || r->end - r->p < QFIXEDSZ)
            return false;
        r->p += QFIXEDSZ;
    }
    return true;
}

// Owner name, type, class, time to live, data length; leaves p at the data.
bool read_rr_head(Reader *r, int *type, int *dlen) {
    int cls;
    if (!skip_name(r) || !read_short(r, type) || !read_short(r, &cls))
        return false;
    if (r->end - r->p < 4)
        return false;
    r->p += 4;
    if (!read_short(r, dlen))
        return false;
    return r->end - r->p >= *dlen;
}

const HEADER *header(const unsigned char *a) {
    return reinterpret_cast<const HEADER *>(a);
}

// ---- the cache

struct CacheEntry {
    int code;
    int count;
    char *key;
    struct in_addr *addrs;
    char *cname;
    CacheEntry *next;
};
CacheEntry *mx_cache[kCacheChains];
CacheEntry *cn_cache[kCacheChains];

// Letters are folded to upper case, so "ab" and "AB" land in the same chain. Each byte is weighted
// by its position and the first counts for nothing: both give 66 * 1 = 66.
unsigned hash_key(const char *key) {
    unsigned sum = 0;
    for (unsigned i = 0; key[i]; i++) {
        unsigned c = static_cast<unsigned char>(key[i]) & 0x7F;
        if (c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
        sum += c * i;
    }
    return sum % kCacheChains;
}

CacheEntry *cache_find(CacheEntry **table, const char *key) {
    for (CacheEntry *e = table[hash_key(key)]; e; e = e->next)
        if (ci_same(e->key, key)) {
            lg_log(logptr, LLOG_BTR, "ns: cache hit, key %s", key);
            return e;
        }
    return nullptr;
}

// The new entry goes to the head of its chain with count 0 and null pointers, and the caller fills
// in the rest. When memory runs out the result is null and the lookup simply stays uncached.
// Entries have no expiry and last until ns_cache_clear.
CacheEntry *cache_add(CacheEntry **table, const char *key, int code) {
    CacheEntry *e = static_cast<CacheEntry *>(std::calloc(1, sizeof(CacheEntry)));
    if (!e)
        return nullptr;
    e->key = strdup(key);
    if (!e->key) {
        std::free(e);
        return nullptr;
    }
    e->code = code;
    unsigned h = hash_key(key);
    e->next = table[h];
    table[h] = e;
    return e;
}

// ---- mail-exchanger state handed out by ns_fetch

struct in_addr mx_addrs[kNsMaxAddrs];
int mx_count = 0;
int mx_cursor = 0;
char cn_text[kNsNameSize];

} // namespace

// Null puts the system functions back. The old pair is returned so that the caller can restore it.
// Cached answers survive the change, so ns_cache_clear is needed to have names asked again.
NsResolver ns_set_resolver(const NsResolver *r) {
    NsResolver old = resolver;
    resolver = r ? *r : NsResolver{system_query, system_hosts};
    return old;
}

void ns_cache_clear() {
    for (CacheEntry **table : {mx_cache, cn_cache})
        for (int i = 0; i < kCacheChains; i++) {
            for (CacheEntry *e = table[i]; e;) {
                // Saved before the entry holding it is freed.
                CacheEntry *next = e->next;
                std::free(e->key);
                std::free(e->addrs);
                std::free(e->cname);
                std::free(e);
                e = next;
            }
            table[i] = nullptr;
        }
}

// Only SERVFAIL counts as temporary. Other codes, such as an unknown name, are final.
int ns_error(const unsigned char *answer) {
    int rcode = header(answer)->rcode;
    lg_log(logptr, LLOG_BTR, "ns_error: server returned code %d", rcode);
    return rcode == SERVFAIL ? -2 : -1;
}

// A host without a CNAME is no error: its own name is copied to out and the result is 0. Only the
// first CNAME is taken, and its target is not looked up in turn.
int ns_getcn(const char *name, char *out, int outlen) {
    unsigned char answer[kAnswerSize];
    int n = ask(name, T_CNAME, answer, sizeof answer, "ns_getcn");
    if (n < 0)
        return n;
    const HEADER *hp = header(answer);
    if (hp->rcode != NOERROR)
        return ns_error(answer);
    int ancount = ntohs(hp->ancount);
    if (ancount == 0) {
        std::snprintf(out, static_cast<size_t>(outlen), "%s", name);
        return 0;
    }
    Reader r{answer, answer + n, answer + HFIXEDSZ};
    if (!skip_questions(&r, ntohs(hp->qdcount)))
        return -2;
    while (ancount-- > 0 && r.p < r.end) {
        int type, dlen;
        if (!read_rr_head(&r, &type, &dlen))
            return -2;
        if (type == T_CNAME) {
            if (!read_name(&r, out, outlen))
                return -2;
            lg_log(logptr, LLOG_BTR, "ns_getcn: %s -> %s", name, out);
            return 0;
        }
        r.p += dlen;
    }
    std::snprintf(out, static_cast<size_t>(outlen), "%s", name);
    return 0;
}

namespace {

struct Exchanger {
    int pref;
    char name[MAXDNAME];
};

// The hosts are kept in rising order of preference value, best first. Once this host has been seen
// at local_pref, hosts of that value or above are kept out.
struct MxList {
    Exchanger hosts[kNsMaxAddrs];
    int n = 0;
    int local_pref = -1; // none
};

const char *local_name() {
    return (mlocfullname && *mlocfullname) ? mlocfullname : (mlfullname ? mlfullname : "");
}

// Mail must move to hosts better than this one, or it could loop. With hosts at 10, 20 and 30,
// finding this host at 20 leaves only the one at 10, and a later host at 25 is refused.
void add_exchanger(MxList *l, int pref, const char *name) {
    // If this host is listed again with a worse value, the test fails and the next check drops it,
    // so it does not enter the list.
    if (ci_same(name, local_name()) && (l->local_pref < 0 || pref < l->local_pref)) {
        l->local_pref = pref;
        while (l->n > 0 && l->hosts[l->n - 1].pref >= pref)
            l->n--;
        return;
    }
    if (l->local_pref >= 0 && pref >= l->local_pref)
        return;
    int at = l->n;
    // The strict comparison puts a host after those of equal value, so ties keep the order of the
    // answer.
    while (at > 0 && l->hosts[at - 1].pref > pref)
        at--;
    if (at >= kNsMaxAddrs)
        return; // it would come eleventh
    // In a full list the last host is overwritten by the shift. With ten held and at = 4, entries
    // 4 to 8 move to 5 to 9 and the old ninth index is lost.
    int last = l->n < kNsMaxAddrs ? l->n : kNsMaxAddrs - 1;
    for (int i = last; i > at; i--)
        l->hosts[i] = l->hosts[i - 1];
    l->hosts[at].pref = pref;
    std::snprintf(l->hosts[at].name, sizeof l->hosts[at].name, "%s", name);
    if (l->n < kNsMaxAddrs)
        l->n++;
}

enum Parse { P_OK, P_RESTART, P_FAIL };

// Collects the exchangers of an answer; P_RESTART with the CNAME target in
// name.
Parse collect(const unsigned char *answer, int n, MxList *l, char *name) {
    const HEADER *hp = header(answer);
    Reader r{answer, answer + n, answer + HFIXEDSZ};
    if (!skip_questions(&r, ntohs(hp->qdcount)))
        return P_FAIL;
    int ancount = ntohs(hp->ancount);
    lg_log(logptr, LLOG_BTR, "ns_getmx: %d answers to query", ancount);
    while (ancount-- > 0 && r.p < r.end) {
        int type, dlen;
        if (!read_rr_head(&r, &type, &dlen))
            return P_FAIL;
        // Worked out from the record's length, so the loop resumes at the right place whatever was
        // read of the data.
        const unsigned char *next = r.p + dlen;
        if (type == T_CNAME) {
            lg_log(logptr, LLOG_TMP, "ns_getmx: CNAME answer to MX query");
            char target[MAXDNAME];
            // A second reader leaves r in place. If the target cannot be read, the record is
            // skipped and the loop goes on.
            Reader d{answer, answer + n, r.p};
            if (read_name(&d, target, sizeof target)) {
                lg_log(logptr, LLOG_BTR, "ns_getmx: %s -> %s (new query)", name, target);
                std::snprintf(name, MAXDNAME, "%s", target);
                return P_RESTART;
            }
        } else if (type != T_MX) {
            lg_log(logptr, LLOG_TMP, "ns_getmx: RR of type %d in response", type);
        } else {
            // Ends with this record, so the preference has to lie inside its data.
            Reader d{answer, next, r.p};
            int pref;
            char host[MAXDNAME];
            if (!read_short(&d, &pref))
                return P_FAIL;
            // The exchanger's name may point anywhere in the message.
            d.end = answer + n;
            if (!read_name(&d, host, sizeof host))
                return P_FAIL;
            add_exchanger(l, pref, host);
        }
        r.p = next;
    }
    return P_OK;
}

} // namespace

// Fills addresses in order of preference and sets count. The result is 0 when at least one address
// was found, even if other exchangers failed.
int ns_getmx(const char *query_name, int *count, struct in_addr *addresses, int max) {
    char name[MAXDNAME];
    std::snprintf(name, sizeof name, "%s", query_name);
    MxList l;
    bool answered = false;
    *count = 0;
    for (int hop = 0;; hop++) {
        // Exchangers gathered before a CNAME belong to the old name, so each round starts with an
        // empty list.
        l = MxList();
        answered = false;
        unsigned char answer[kAnswerSize];
        lg_log(logptr, LLOG_BTR, "ns_getmx: sending ns query (%d bytes)", kQuerySize);
        int n = ask(name, T_MX, answer, sizeof answer, "ns_getmx");
        if (n < 0)
            return n;
        int rcode = header(answer)->rcode;
        if (rcode != NOERROR && rcode != FORMERR)
            return ns_error(answer);
        // A domain without exchangers takes its mail itself, so the name becomes the only host at
        // preference 0. A format error from the server is treated alike.
        if (header(answer)->ancount == 0 || rcode == FORMERR) {
            l.hosts[0].pref = 0;
            std::snprintf(l.hosts[0].name, sizeof l.hosts[0].name, "%s", name);
            l.n = 1;
            break;
        }
        answered = true;
        Parse p = collect(answer, n, &l, name);
        if (p == P_FAIL) {
            lg_log(logptr, LLOG_BTR, "ns_getmx: problems parsing response to query");
            return -2;
        }
        if (p == P_OK)
            break;
        // hop counts from 0, so the eighth CNAME answer in a row gives up. This also ends a loop
        // of names that point at each other.
        if (hop + 1 >= kMaxCnameHops) {
            lg_log(logptr, LLOG_TMP, "ns_getmx: too many CNAME answers for %s", query_name);
            return -1;
        }
    }
    lg_log(logptr, LLOG_BTR, "ns_getmx: using %d mx hosts", l.n);
    int held = 0, temporary = 0;
    for (int i = 0; i < l.n && held < max; i++) {
        struct in_addr found[2];
        bool temp = false;
        // One exchanger gives at most two addresses, so it cannot fill the array alone. With max
        // 10 and 9 held, only one is asked for.
        int want = max - held < 2 ? max - held : 2;
        int got = resolver.hosts(l.hosts[i].name, found, want, &temp);
        if (got <= 0) {
            lg_log(logptr, LLOG_BTR, "ns_getmx: no addresses for %s", l.hosts[i].name);
            if (temp)
                temporary++;
            // Here the only host is the domain itself, so having no address is final. With real
            // exchangers the next one is tried.
            if (!answered && !temp)
                return -1;
            continue;
        }
        for (int k = 0; k < got; k++)
            addresses[held++] = found[k];
        lg_log(logptr, LLOG_BTR, "ns_getmx: %d addresses saved for %s", got, l.hosts[i].name);
    }
    *count = held;
    if (held > 0)
        return 0;
    if (temporary == 0)
        return -1;
    // Reports temporary failure only if every host failed that way: three of three give -2, two of
    // three give -1. A list emptied because this host is the best exchanger has already left with
    // -1 above.
    return temporary == l.n ? -2 : -1;
}

void ns_timeo(int timeout) {
    static bool saved = false;
    static struct __res_state state;
    resolver_ready();
    // The first call keeps a copy of the resolver state, and later calls start from it again, so
    // settings changed in between are undone.
    if (!saved) {
        state = _res;
        saved = true;
    } else {
        _res = state;
    }
    // The resolver doubles its wait with each retry, so the first one is made small: a timeout of
    // 60 with retry 2 gives 60 >> 2 = 15.
    _res.retrans = timeout >> _res.retry;
    lg_log(logptr, LLOG_BTR, "ns_timeo: servers(%d), retrans(%d), retry(%d)", _res.nscount,
           _res.retrans, _res.retry);
}

// A nonzero first looks the key up and gives the first value. For a channel table, calls with
// first 0 then give one more address each until -1. Other tables have a single value, so such a
// call fails at once. value needs kNsNameSize bytes.
int ns_fetch(Table *table, const char *key, char *value, int first) {
    resolver_ready();
    lg_log(logptr, LLOG_BTR, "ns_fetch (%s, %s, %d): timeout %d, retry %d, servers %d",
           table->tb_name, key, first, _res.retrans, _res.retry, _res.nscount);
    if (!value) {
        lg_log(logptr, LLOG_FAT, "null buffer passed to ns_fetch()");
        return -1;
    }
    *value = 0;
    int kind = table->tb_flags & (TB_DOMAIN | TB_CHANNEL);
    bool mx = kind == TB_CHANNEL;
    if (first) {
        // Emptied before the lookup, so that after a failure later calls find no addresses left
        // from an earlier key.
        mx_cursor = mx_count = 0;
        int code = -1;
        CacheEntry *hit = nullptr;
        if (kind == TB_CHANNEL)
            hit = cache_find(mx_cache, key);
        else if (kind == TB_DOMAIN)
            hit = cache_find(cn_cache, key);
        else
            lg_log(logptr, LLOG_BTR, "ns: no cache!");
        if (hit) {
            code = hit->code;
            if (code == 0 && mx) {
                mx_count = hit->count;
                std::memcpy(mx_addrs, hit->addrs, sizeof(struct in_addr) * mx_count);
            } else if (code == 0) {
                std::snprintf(cn_text, sizeof cn_text, "%s", hit->count ? hit->cname : key);
            }
        } else if (mx) {
            code = ns_getmx(key, &mx_count, mx_addrs, kNsMaxAddrs);
            if (code != 0)
                mx_count = 0;
            // The result is stored whatever it is, so a failed lookup is answered from the cache
            // as well.
            CacheEntry *e = cache_add(mx_cache, key, code);
            if (e && mx_count > 0) {
                e->addrs =
                    static_cast<struct in_addr *>(std::malloc(sizeof(struct in_addr) * mx_count));
                if (e->addrs) {
                    std::memcpy(e->addrs, mx_addrs, sizeof(struct in_addr) * mx_count);
                    e->count = mx_count;
                }
            }
        } else {
            code = ns_getcn(key, cn_text, sizeof cn_text);
            CacheEntry *e = cache_add(cn_cache, key, code);
            // A name that is its own answer is stored without cname. A hit with count 0 then
            // copies the key instead.
            if (e && code == 0 && !ci_same(cn_text, key)) {
                e->cname = strdup(cn_text);
                e->count = e->cname ? 1 : 0;
            }
        }
        if (code != 0) {
            lg_log(logptr, LLOG_BTR,
                   code == -2 ? "nameserver query timed out" : "nameserver query failed");
            return code;
        }
    } else if (!mx) {
        return -1;
    }
    if (mx) {
        if (mx_count <= 0 || mx_cursor >= mx_count)
            return -1;
        // The address is in network order, so its bytes in memory are already the four numbers
        // from left to right. The cursor moves on here for the next call.
        const unsigned char *b = reinterpret_cast<const unsigned char *>(&mx_addrs[mx_cursor++]);
        std::snprintf(value, kNsNameSize, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    } else {
        std::snprintf(value, kNsNameSize, "%s", cn_text);
    }
    lg_log(logptr, LLOG_BTR, "NS returns '%s'", value);
    return 0;
}
