// Printing address parts in the current style.
#include <cstdlib>
#include <cstring>
#include <string>

#include "skerry/ap.h"
#include "skerry/domain.h"
#include "skerry/fields.h"
#include "skerry/log.h"
#include "skerry/text.h"

namespace {

// Turns address parts back into text. ap_p2s takes the group, name, route, local and domain in
// that order, and its walks stop at the first node of a foreign kind, so all parts can lie in one
// chain. print_value adds the quotes and backslashes a value needs, and domain_rule may replace a
// domain by its official name before it is joined on. The global ap_outtype selects the style and
// has to be set before the call.
bool is_phrase_kind(int kind) {
    return kind == APV_PHRASE || kind == APV_PHRASE_START || kind == APV_GROUP_PHRASE ||
           kind == APV_GROUP_START;
}

// Judges only text outside quotes, so a value that already carries its own quotes around "J. Q.
// Public" is not quoted again. An unclosed quote also returns true.
bool needs_quotes(const char *v, int kind) {
    bool quoted = false;
    for (const char *p = v; *p; p++) {
        if (*p == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (std::strchr("\t\n\r(),:;<>@[\\]", *p))
            return true;
        if (*p == ' ') {
            if (kind == APV_LOCAL || kind == APV_DOMAIN)
                return true;
            // Outside local parts and domains a blank is harmless except around the word "at",
            // which RFC 733 reads like "@"; the phrase joe at home is therefore quoted.
            if ((p[1] == 'a' || p[1] == 'A') && (p[2] == 't' || p[2] == 'T') && p[3] == ' ')
                return true;
        }
        if (*p == '.' && is_phrase_kind(kind))
            return true;
    }
    return quoted;
}

void print_value(std::string &out, const char *v, int kind) {
    if (!v)
        v = "";
    lg_log(logptr, LLOG_FTR, "val2str ('%s', %d)", v, kind);
    if (kind == APV_COMMENT) {
        for (const char *p = v; *p; p++) {
            if (std::strchr("()\\\n\r", *p))
                out += '\\';
            out += *p;
        }
        return;
    }
    if (kind == APV_DLIT) {
        size_t n = std::strlen(v);
        // The brackets at both ends are the literal's own and pass unescaped. One further in gets
        // a backslash, so [a]b] prints as [a\]b].
        for (size_t i = 0; i < n; i++) {
            char c = v[i];
            if (c == '\\' || c == '\n' || c == '\r' || (c == '[' && i > 0) ||
                (c == ']' && i + 1 < n))
                out += '\\';
            out += c;
        }
        return;
    }
    if (!needs_quotes(v, kind)) {
        out += v;
        return;
    }
    out += '"';
    for (const char *p = v; *p; p++) {
        if (*p == '\r' || *p == '\n' || *p == '"' || *p == '\\')
            out += '\\';
        out += *p;
    }
    out += '"';
}

struct Printer {
    std::string out;
    // Hops of a route in the percent style, built back to front and printed after the domain.
    std::string percent;
    bool comments; // comments are printed only when a name part is given
    int result = 0;
};

void comment(Printer *pr, ApNode n) {
    if (!pr->comments)
        return;
    if (!pr->out.empty())
        pr->out += ' ';
    pr->out += '(';
    print_value(pr->out, n->ap_obvalue, APV_COMMENT);
    pr->out += ')';
}

// The domain rule: an official name from the domain tables. false on -2.
bool domain_rule(std::string &text, bool first) {
    // Dots are cut only from the domain nearest the front: the first hop, or the address's own
    // domain when there is no route.
    bool nodots = (ap_outtype & AP_NODOTS) && first;
    if (!(ap_outtype & AP_BIG) && !nodots)
        return true;
    char official[kDmTextSize];
    DmRoute route;
    DmTable *dm = dm_v2route(text.c_str(), official, &route);
    if (sk_code(dm) == -2)
        return false;
    // With -1 the name stays as given and counts as success, unlike -2, which makes ap_p2s give
    // up.
    if (sk_code(dm) == -1)
        return true;
    if (nodots) {
        const char *dot = std::strchr(official, '.');
        text.assign(official, dot ? static_cast<size_t>(dot - official) : std::strlen(official));
    } else if (ap_outtype & AP_BIG) {
        char *flipped = dm_flip(official);
        if (flipped) {
            text = flipped;
            std::free(flipped);
        }
    }
    return true;
}

std::string printed(ApNode n) {
    std::string s;
    print_value(s, n->ap_obvalue, n->ap_obtype);
    return s;
}

} // namespace

// Returns the length written, or -1 when the text was cut. The result is terminated whenever size
// is not 0: with size 4, abc fits and returns 3, while abcd leaves abc and returns -1.
int val2str(char *out, size_t size, const char *value, int kind) {
    std::string s;
    print_value(s, value, kind);
    if (size == 0)
        return -1;
    size_t n = s.size() < size ? s.size() : size - 1;
    std::memcpy(out, s.data(), n);
    out[n] = 0;
    return n == s.size() ? static_cast<int>(n) : -1;
}

// Returns 0 with a string in *out that the caller frees, -1 when the final copy fails, and -2 when
// domain_rule fails, in which case *out is not written. A null part is left out.
int ap_p2s(ApNode group, ApNode name, ApNode local, ApNode domain, ApNode route, char **out) {
    lg_log(logptr, LLOG_FTR, "ap_p2s()");
    if (ap_outtype & AP_822)
        lg_log(logptr, LLOG_FTR, "AP_822 on");
    lg_log(logptr, LLOG_FTR, (ap_outtype & AP_BIG) ? "AP_BIG on" : "AP_LITTLE on");
    if (ap_outtype & AP_NODOTS)
        lg_log(logptr, LLOG_FTR, "AP_NODOTS on");
    Printer pr;
    pr.comments = name != nullptr;
    bool group_start = false, phrase_start = false;

    for (ApNode n = group; n; n = n->ap_next) {
        int k = n->ap_obtype;
        if (k == APV_COMMENT) {
            comment(&pr, n);
        } else if (k == APV_GROUP_START || k == APV_GROUP_PHRASE) {
            // Words kept apart by a comment stay apart.
            if (k == APV_GROUP_PHRASE && !pr.out.empty() && pr.out.back() != ' ')
                pr.out += ' ';
            pr.out += printed(n);
            group_start = group_start || k == APV_GROUP_START;
        } else {
            break;
        }
    }
    if (group)
        lg_log(logptr, LLOG_FTR, "ap_p2s:  group is '%s'", pr.out.c_str());
    // An address with a group node prints the whole frame, closing ";" included: the first member
    // of "list: a@b, c@d;" prints as "list: a@b;".
    if (group_start)
        pr.out += ": ";

    for (ApNode n = name; n; n = n->ap_next) {
        int k = n->ap_obtype;
        if (k == APV_COMMENT) {
            comment(&pr, n);
        } else if (k == APV_PHRASE_START || k == APV_PHRASE) {
            if (k == APV_PHRASE && !pr.out.empty() && pr.out.back() != ' ')
                pr.out += ' ';
            pr.out += printed(n);
            phrase_start = phrase_start || k == APV_PHRASE_START;
        } else {
            break;
        }
    }
    if (name)
        lg_log(logptr, LLOG_FTR, "ap_p2s:  name is '%s'", pr.out.c_str());
    if (phrase_start)
        pr.out += " <";

    bool hop = false;
    for (ApNode n = route; n; n = n->ap_next) {
        int k = n->ap_obtype;
        if (k == APV_COMMENT) {
            comment(&pr, n);
        } else if (k == APV_ROUTE_END) {
            continue;
        } else if (k == APV_DOMAIN || k == APV_DLIT) {
            std::string text = printed(n);
            if (!domain_rule(text, n == route))
                return -2;
            // In 822 style the hops print in order as @r1,@r2 with a colon after them. Otherwise
            // each new hop goes in front of the earlier ones: r1 gives @r1, r2 then gives %r2@r1,
            // and with local u and domain f the result is u%f%r2@r1.
            if (ap_outtype & AP_822)
                pr.out += (hop ? ",@" : "@") + text;
            else
                pr.percent = pr.percent.empty() ? "@" + text : "%" + text + pr.percent;
            hop = true;
        } else {
            break;
        }
    }
    if (route)
        lg_log(logptr, LLOG_FTR, "ap_p2s:  route is '%s'", pr.out.c_str());
    if (route && (ap_outtype & AP_822))
        pr.out += ':';

    for (ApNode n = local; n; n = n->ap_next) {
        int k = n->ap_obtype;
        if (k == APV_COMMENT) {
            comment(&pr, n);
        } else if (k == APV_LOCAL || k == APV_WORD) {
            const char *v = n->ap_obvalue ? n->ap_obvalue : "";
            // The colons of this prefix would force quotes, so such a value bypasses print_value.
            if (ci_prefix(v, ":Include:", 9))
                pr.out += v;
            else
                print_value(pr.out, v, APV_LOCAL);
        } else {
            break;
        }
    }
    if (local)
        lg_log(logptr, LLOG_FTR, "ap_p2s:  local is '%s'", pr.out.c_str());

    if (domain) {
        std::string text = printed(domain);
        if (!domain_rule(text, route == nullptr))
            return -2;
        // A filled percent already contains the "@" of the first hop, so the domain is then joined
        // with "%".
        bool at = (ap_outtype & AP_822) || pr.percent.empty();
        pr.out += (at ? "@" : "%") + text + pr.percent;
        lg_log(logptr, LLOG_FTR, "ap_p2s:  domain is '%s'", pr.out.c_str());
    }
    if (phrase_start)
        pr.out += '>';
    if (group_start)
        pr.out += ';';
    *out = strdup(pr.out.c_str());
    return *out ? 0 : -1;
}

// Reverses the labels, so host.shore.example becomes example.shore.host. Quoted names and
// bracketed literals come back unchanged. The result is the caller's to free, and null means that
// memory ran out.
char *dm_flip(const char *domain) {
    lg_log(logptr, LLOG_FTR, "Flipping domain '%s'", domain);
    char *copy = strdup(domain);
    if (!copy) {
        lg_log(logptr, LLOG_TMP, "dm_flip - malloc failure");
        return nullptr;
    }
    if (*domain == '"' || *domain == '[')
        return copy;
    char *labels[kDmRouteFields + 1];
    int n = Cstr2arg(copy, kDmRouteFields, labels, '.');
    if (n < 0) {
        // More labels than the split holds: the name stays as it is.
        std::free(copy);
        return strdup(domain);
    }
    std::string flipped;
    for (int i = n - 1; i >= 0; i--)
        flipped += std::string(labels[i]) + (i ? "." : "");
    std::free(copy);
    char *result = strdup(flipped.c_str());
    if (!result)
        lg_log(logptr, LLOG_TMP, "dm_flip - malloc failure");
    else
        lg_log(logptr, LLOG_FTR, "Flipped domain is '%s'", result);
    return result;
}
