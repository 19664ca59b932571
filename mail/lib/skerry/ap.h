// The mail-address parser: RFC 822 with the RFC 733 extensions, into a
// chain of typed nodes; the parts of an address; printing in a style.
#pragma once

#include <cstddef>
#include <cstdio>

// Node kinds.
enum {
    APV_EMPTY = 0,
    APV_LOCAL = 2,
    APV_DOMAIN = 3,
    APV_DIRECTIVE = 4,
    APV_COMMENT = 5,
    APV_WORD = 6,
    APV_PHRASE = 7,
    APV_PHRASE_START = 8,
    APV_ROUTE_END = 9,
    APV_GROUP_PHRASE = 10,
    APV_GROUP_START = 11,
    APV_GROUP_END = 12,
    APV_DLIT = 13,
};
// Link kinds: last node, same address, the next node starts another address.
constexpr unsigned char APP_LAST = 0, APP_SAME = 1, APP_NEXT = 2;

struct ap_node {
    unsigned char ap_obtype;
    unsigned char ap_ptrtype;
    char *ap_obvalue; // owned by the node; may be none
    ap_node *ap_next;
};
using ApNode = ap_node *;

// Print style bits; AP_822 is set at start.
constexpr int AP_822 = 2;
constexpr int AP_NODOTS = 4;
constexpr int AP_BIG = 8;
extern int ap_outtype;
// Input mode: 1 by default; 2 makes nested groups, nested "<" and
// directives errors.
extern int ap_inmode;

// Parses the next address of text (up to a NUL or the first line feed).
// Returns -1 on a syntax error (the partly built tree is the caller's to
// free), 1 when text holds no further address, 0 when an address was
// parsed: *rest is then the position after it, or null when the text is
// used up. The part pointers (each may be null) are set as by ap_t2parts.
int ap_str2parts(const char *text, const char **rest, ApNode *tree, ApNode *group, ApNode *name,
                 ApNode *local, ApNode *domain, ApNode *route);
// One address from the current input source; -1, 0 or 1 as above.
int ap_parse1(ApNode *tree);
// The first node of each part of the address at tree; returns the first
// node of the next address, or null.
ApNode ap_t2parts(ApNode tree, ApNode *group, ApNode *name, ApNode *local, ApNode *domain,
                  ApNode *route);
// Prints the given parts as one new text (malloc) into *out in the current
// style. 0; -1 when memory runs out; -2 when a domain lookup met a temporary
// name-service failure.
int ap_p2s(ApNode group, ApNode name, ApNode local, ApNode domain, ApNode route, char **out);
// One node value, quoted and escaped by kind, into out (size bytes). The
// length written, or -1 when it did not fit (out then holds a cut copy).
int val2str(char *out, size_t size, const char *value, int kind);
// A new text with the dot-separated labels of domain in reverse order.
char *dm_flip(const char *domain);

// Tree primitives.
ApNode ap_alloc();                                           // a new empty node
void ap_ninit(ApNode node);                                  // empty it (value freed)
void ap_fllnode(ApNode node, int kind, const char *value);   // fill with a copy of value
void ap_free(ApNode node);                                   // the node and its value
void ap_freetree(ApNode tree);                               // the whole chain
ApNode ap_append(ApNode after, int kind, const char *value); // new node after another
void ap_insert(ApNode after, int link, ApNode chain);        // splice a chain after a node
void ap_move(ApNode to, ApNode from);                        // the successor of from goes after to
void ap_retype(ApNode from, ApNode to, int kind);            // every non-comment node, from..to
void ap_delete(ApNode from, ApNode to);                      // remove the nodes after from up to to
void ap_sqdelete(ApNode from);                               // remove the rest of an address
ApNode ap_collect(ApNode tree, int kind);                    // a new chain of copies of one kind

// Input sources: the file source reads each line feed as ",". push saves
// the current source with its push-back character and both depths.
int ap_fpush(const char *path); // 0, or -1 when the file cannot be opened
void ap_fpop();
