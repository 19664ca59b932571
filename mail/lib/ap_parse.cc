// The address parser: one address at a time into a chain of nodes.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ap_internal.h"
#include "skerry/ap.h"
#include "skerry/log.h"

// Reads address text token by token and builds a linked chain of typed nodes, one address per
// call. ap_str2parts sets the text, runs the state machine in ap_parse1 and has ap_t2parts pick
// out the nodes where the parts begin. The angle and group depths are globals that outlive a call,
// so the members of one group can be read by successive calls. A further "@" after a domain is
// noted during the scan, and ap_733fix reorders the chain just before the address is returned. The
// caller frees the chain, also after a failed parse.
int ap_outtype = AP_822;
// Mode 2 is the strict one: it refuses nested angle brackets, nested groups and directives with a
// leading colon.
int ap_inmode = 1;

namespace {

struct Parse {
    ApNode first;
    ApNode cur;
    ApNode phrase;   // where the phrase of this part starts
    ApNode first_at; // the node at which the first "@" was met
    ApNode dom_at;   // the first domain followed by a further "@"
    // True from a leading "@" or a "<" until the colon that ends a source route. While it is set,
    // a comma after a domain separates hops instead of ending the address, and the text may not
    // end after a domain.
    bool in_route;
    bool failed; // out of memory
    // The word being grown at cur: a run of words is joined here and stored
    // once, so a long phrase costs linear time, not a copy per word.
    std::string word;
    // While true, word is ahead of the value stored in cur, so flush_word must run before cur
    // moves on.
    bool growing;
};

// Stores the grown word into cur.
void flush_word(Parse *p) {
    if (!p->growing)
        return;
    p->growing = false;
    ap_fllnode(p->cur, APV_WORD, p->word.c_str());
    if (!p->cur->ap_obvalue)
        p->failed = true;
    p->word.clear();
}

// Fills the current node when it is empty, else appends one after it.
void put(Parse *p, int kind, const char *value) {
    if (p->cur->ap_obtype == APV_EMPTY) {
        ap_fllnode(p->cur, kind, value);
        return;
    }
    ApNode n = ap_append(p->cur, kind, value);
    if (n)
        p->cur = n;
    else
        p->failed = true;
}

// Makes sure cur is an unused node, so that the next item gets a node of its own. Calling it twice
// in a row adds nothing.
void new_empty(Parse *p) {
    if (p->cur->ap_obtype == APV_EMPTY)
        return;
    ApNode n = ap_append(p->cur, APV_EMPTY, nullptr);
    if (n)
        p->cur = n;
    else
        p->failed = true;
}

// Swaps the contents of two nodes, leaving the links where they are.
void swap_contents(ApNode a, ApNode b) {
    std::swap(a->ap_obtype, b->ap_obtype);
    std::swap(a->ap_obvalue, b->ap_obvalue);
}

ApNode last_of(ApNode n) {
    while (n->ap_next)
        n = n->ap_next;
    return n;
}

// local@d1@d2@d3 reads as local <@d3,@d2:local@d1>.
void ap_733fix(Parse *p) {
    lg_log(logptr, LLOG_FTR, "733 ref");
    std::string keep;
    bool kept = false;
    // Without a display name the chain starts with the local part itself. Its text is saved to
    // become the name later, and the chain gets a closing route mark as if "<...>" had been
    // written.
    if (p->first->ap_obtype == APV_LOCAL && p->first_at && p->first_at->ap_obvalue) {
        keep = p->first_at->ap_obvalue;
        kept = true;
        ApNode end = last_of(p->first);
        if (end->ap_obtype == APV_EMPTY)
            end->ap_obtype = APV_ROUTE_END;
        else if (!ap_append(end, APV_ROUTE_END, nullptr))
            p->failed = true;
    }
    // Detach the domains after dom_at with the comments among them.
    std::vector<std::vector<ApNode>> groups;
    ApNode d = p->dom_at;
    while (d->ap_next &&
           (d->ap_next->ap_obtype == APV_DOMAIN || d->ap_next->ap_obtype == APV_COMMENT)) {
        ApNode n = d->ap_next;
        d->ap_next = n->ap_next;
        n->ap_next = nullptr;
        // A group is a domain with the comments that follow it, so reversing the groups keeps a
        // comment behind its domain: d2 (x) d3 becomes d3 d2 (x). A comment met before any domain
        // opens a group by itself.
        if (n->ap_obtype == APV_DOMAIN || groups.empty()) {
            lg_log(logptr, LLOG_FTR, "val='%s'", n->ap_obvalue ? n->ap_obvalue : "");
            groups.push_back({n});
        } else {
            lg_log(logptr, LLOG_FTR, "comment appended'%s'", n->ap_obvalue ? n->ap_obvalue : "");
            groups.back().push_back(n);
        }
    }
    if (!d->ap_next)
        d->ap_ptrtype = APP_LAST;
    if (groups.empty())
        return;
    // One chain, last domain first.
    ApNode head = nullptr, tail = nullptr;
    for (auto g = groups.rbegin(); g != groups.rend(); ++g)
        for (ApNode n : *g) {
            n->ap_ptrtype = APP_SAME;
            if (tail)
                tail->ap_next = n;
            else
                head = n;
            tail = n;
        }
    tail->ap_ptrtype = APP_LAST;
    if (p->first_at->ap_obtype == APV_DOMAIN) {
        // After the last domain of the source route.
        ApNode last = p->first_at;
        // The walk stops at the local part, so domains after it are not taken for hops. For N
        // <@a:u@c@d> the last hop is a, and inserting d behind it gives N <@a,@d:u@c>.
        for (ApNode n = p->first_at; n && n->ap_obtype != APV_LOCAL && n->ap_obtype != APV_WORD;
             n = n->ap_next)
            if (n->ap_obtype == APV_DOMAIN)
                last = n;
        ap_insert(last, APP_SAME, head);
    } else {
        // The node of the first "@" takes the first domain; its local part
        // moves behind the collected route.
        ApNode at = p->first_at;
        // For u@d1@d2@d3 the collected chain is d3, d2. The swap puts d3 in the node that held u;
        // inserting d2 and then u behind it gives d3, d2, u, d1.
        ApNode rest = head->ap_next;
        head->ap_next = nullptr;
        swap_contents(at, head); // at: the domain; head: the local part
        head->ap_ptrtype = APP_LAST;
        ApNode local = head;
        if (rest) {
            // Found before rest is linked in, since afterwards last_of would run on to the end of
            // the whole tree.
            ApNode rest_last = last_of(rest);
            ap_insert(at, APP_SAME, rest);
            ap_insert(rest_last, APP_SAME, local);
        } else {
            ap_insert(at, APP_SAME, local);
        }
    }
    if (kept) {
        // The local part becomes the display name, before everything else.
        ApNode n = ap_append(p->first, p->first->ap_obtype, nullptr);
        if (!n) {
            p->failed = true;
            return;
        }
        swap_contents(p->first, n);
        ap_fllnode(p->first, APV_PHRASE_START, keep.c_str());
    }
}

// Clears the depths because they are globals: a "<" left open in a broken address would otherwise
// upset the next parse.
int fail(Parse *) {
    ap_angle_depth = ap_group_depth = 0;
    return -1;
}

bool open_angle() {
    if (ap_inmode == 2 && ap_angle_depth > 0)
        return false;
    ap_angle_depth++;
    return true;
}

} // namespace

// Returns 0 for an address, 1 when the text ends where a part could still begin, and -1 on a
// syntax error or lack of memory. The root goes into *tree before any token is read, so a partly
// built chain can be freed whatever the result.
int ap_parse1(ApNode *tree) {
    ApNode first = ap_alloc();
    *tree = first;
    if (!first)
        return -1;
    Parse p{first, first, first, nullptr, nullptr, false, false, std::string(), false};
    ap_restart();
    std::string text;
    int state = 1;
    for (;;) {
        // The node helpers report lack of memory through failed, not through a result, so it is
        // tested before each step.
        if (p.failed)
            return fail(&p);
        int t;
        switch (state) {
        case 0:
            new_empty(&p);
            state = 1;
            break;
        case 1:
            // Only the token after the words tells whether they were a local part, a phrase or a
            // group name. ap_retype then relabels the nodes from here to cur.
            p.phrase = p.cur;
            t = ap_token(&text);
            switch (t) {
            case APT_END:
                if (ap_angle_depth || ap_group_depth)
                    return fail(&p);
                state = 3;
                break;
            // Empty members are skipped, so "a, , b" yields a and then b.
            case APT_COMMA:
                break;
            case APT_AT:
                if (!p.first_at)
                    p.first_at = p.cur;
                p.in_route = true;
                state = 12;
                break;
            case APT_COLON:
                state = 10;
                break;
            // Closes a group without members, as in "list:;", or one whose list ends in a comma.
            case APT_SEMI:
                state = 9;
                break;
            case APT_COMMENT:
                put(&p, APV_COMMENT, text.c_str());
                state = 0;
                break;
            case APT_LANGLE:
            case APT_INCLUDE:
                if (ap_inmode == 2)
                    return fail(&p);
                put(&p, APV_DIRECTIVE, "Include");
                state = 0;
                break;
            case APT_RANGLE:
                state = 8;
                break;
            case APT_WORD:
                put(&p, APV_WORD, text.c_str());
                state = 6;
                break;
            default:
                return fail(&p);
            }
            break;
        case 6:
            t = ap_token(&text);
            // Any token but another word ends the run, and its text must reach cur before put
            // appends a node and moves cur on.
            if (t != APT_WORD)
                flush_word(&p);
            switch (t) {
            case APT_END:
            case APT_COMMA:
                ap_retype(p.phrase, p.cur, APV_LOCAL);
                state = 4;
                break;
            case APT_AT:
                if (!p.first_at)
                    p.first_at = p.cur;
                ap_retype(p.phrase, p.cur, APV_LOCAL);
                new_empty(&p);
                state = 12;
                break;
            case APT_COLON:
                if (ap_inmode == 2 && ap_group_depth > 0)
                    return fail(&p);
                // The depth stays raised when this call returns at a comma, so the ";" may arrive
                // in a later call.
                ap_group_depth++;
                // The whole run is marked first and its first node then singled out, since
                // ap_t2parts looks for the start kind alone.
                ap_retype(p.phrase, p.cur, APV_GROUP_PHRASE);
                p.phrase->ap_obtype = APV_GROUP_START;
                state = 0;
                break;
            case APT_SEMI:
                ap_retype(p.phrase, p.cur, APV_LOCAL);
                state = 9;
                break;
            case APT_COMMENT:
                put(&p, APV_COMMENT, text.c_str());
                break;
            case APT_LANGLE:
                state = 7;
                break;
            case APT_RANGLE:
                state = 8;
                break;
            case APT_WORD:
                // put stored the first word directly; it is copied into the buffer only when a
                // second one arrives, so "John Smith" ends as one node. After a comment a new node
                // is started.
                if (p.cur->ap_obtype == APV_WORD) {
                    if (!p.growing) {
                        p.word = p.cur->ap_obvalue ? p.cur->ap_obvalue : "";
                        p.growing = true;
                    }
                    p.word += ' ';
                    p.word += text;
                } else {
                    put(&p, APV_WORD, text.c_str());
                }
                break;
            default:
                return fail(&p);
            }
            break;
        case 7:
            if (!open_angle())
                return fail(&p);
            p.in_route = true;
            ap_retype(p.phrase, p.cur, APV_PHRASE);
            p.phrase->ap_obtype = APV_PHRASE_START;
            state = 0;
            break;
        case 8:
            if (ap_angle_depth <= 0)
                return fail(&p);
            ap_angle_depth--;
            put(&p, APV_ROUTE_END, nullptr);
            new_empty(&p);
            state = 2;
            break;
        case 9:
            if (ap_group_depth <= 0)
                return fail(&p);
            ap_group_depth--;
            put(&p, APV_GROUP_END, nullptr);
            state = 2;
            break;
        case 2:
            t = ap_token(&text);
            if (t == APT_END || t == APT_COMMA) {
                state = 4;
            } else if (t == APT_SEMI) {
                // The ";" that closes a group whose last member is "<...>".
                state = 9;
            } else if (t == APT_COMMENT) {
                if (p.cur->ap_obtype == APV_COMMENT || p.cur->ap_obtype == APV_EMPTY)
                    ap_fllnode(p.cur, APV_COMMENT, text.c_str());
                else
                    put(&p, APV_COMMENT, text.c_str());
            } else {
                return fail(&p);
            }
            break;
        case 10:
            if (ap_inmode == 2)
                return fail(&p);
            if (ap_token(&text) != APT_WORD)
                return fail(&p);
            put(&p, APV_DIRECTIVE, text.c_str());
            state = 11;
            break;
        case 11:
            if (ap_token(&text) != APT_COLON)
                return fail(&p);
            state = 0;
            break;
        case 12:
            t = ap_token(&text);
            if (t == APT_WORD) {
                put(&p, APV_DOMAIN, text.c_str());
                state = 13;
            } else if (t == APT_COMMENT) {
                put(&p, APV_COMMENT, text.c_str());
            } else {
                return fail(&p);
            }
            break;
        case 13:
            t = ap_token(&text);
            switch (t) {
            case APT_END:
                if (p.in_route || ap_angle_depth || ap_group_depth)
                    return fail(&p);
                state = 4;
                break;
            case APT_COMMA:
                state = p.in_route ? 0 : 4;
                break;
            case APT_AT:
                // Only the first such place matters: that domain stays with the local part, while
                // ap_733fix turns the later ones into a route.
                if (!p.dom_at)
                    p.dom_at = p.cur;
                new_empty(&p);
                state = 12;
                break;
            case APT_COLON:
                if (!p.in_route)
                    return fail(&p);
                p.in_route = false;
                state = 0;
                break;
            case APT_SEMI:
                state = 9;
                break;
            case APT_COMMENT:
                put(&p, APV_COMMENT, text.c_str());
                break;
            case APT_RANGLE:
                state = 8;
                break;
            default:
                return fail(&p);
            }
            break;
        case 3:
        case 4:
            if (p.dom_at && p.first_at)
                ap_733fix(&p);
            if (p.failed)
                return fail(&p);
            return state == 3 ? 1 : 0;
        }
    }
}

// Splits one address off text. rest, where given, receives the place to continue even when parsing
// fails, but the part pointers are written only on a 0 result. The parts point into *tree and die
// with it.
int ap_str2parts(const char *text, const char **rest, ApNode *tree, ApNode *group, ApNode *name,
                 ApNode *local, ApNode *domain, ApNode *route) {
    ap_use_text(text);
    ApNode t = nullptr;
    int r = ap_parse1(&t);
    *tree = t;
    if (rest)
        *rest = ap_text_position();
    if (r != 0)
        return r;
    ApNode g, n, l, d, ro;
    // Cleared here because ap_t2parts returns without touching its outputs when the tree is empty.
    g = n = l = d = ro = nullptr;
    ap_t2parts(t, &g, &n, &l, &d, &ro);
    if (group)
        *group = g;
    if (name)
        *name = n;
    if (local)
        *local = l;
    if (domain)
        *domain = d;
    if (route)
        *route = ro;
    return 0;
}

// Finds the first node of each part and returns the start of the next address in the chain, or
// null. Unlike in ap_str2parts, all five output pointers must be non-null.
ApNode ap_t2parts(ApNode tree, ApNode *group, ApNode *name, ApNode *local, ApNode *domain,
                  ApNode *route) {
    lg_log(logptr, LLOG_FTR, "ap_t2parts ()");
    if (!tree || tree->ap_obtype == APV_EMPTY)
        return nullptr;
    *group = *name = *local = *domain = *route = nullptr;
    for (ApNode n = tree; n; n = n->ap_next) {
        switch (n->ap_obtype) {
        case APV_LOCAL:
        case APV_WORD:
            if (!*local)
                *local = n;
            break;
        case APV_DOMAIN:
        case APV_DLIT:
            // A domain counts as route until a local part has been seen and as the address's own
            // domain afterwards: in N <@r1,@r2:u@f> route is r1, local is u and domain is f.
            if (*local) {
                if (!*domain)
                    *domain = n;
            } else if (!*route) {
                *route = n;
            }
            break;
        case APV_PHRASE_START:
            if (!*name)
                *name = n;
            break;
        case APV_GROUP_START:
            if (!*group)
                *group = n;
            break;
        }
        // This link type marks the border to a following address, whose parts must not be mixed
        // in.
        if (n->ap_ptrtype == APP_NEXT) {
            ApNode next = n->ap_next;
            return next && next->ap_obtype != APV_EMPTY ? next : nullptr;
        }
    }
    return nullptr;
}
