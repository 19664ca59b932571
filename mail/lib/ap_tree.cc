// Nodes of the address tree.
#include <cstdlib>
#include <cstring>

#include "skerry/ap.h"

// Creates, links, edits and frees the nodes of an address chain. Nodes are singly linked, and
// ap_ptrtype tells whether the link leads on within the address, to the next address or nowhere,
// so it has to change together with ap_next. With no link back, the functions that insert, move or
// delete work on what follows a given node.
ApNode ap_alloc() {
    return static_cast<ApNode>(std::calloc(1, sizeof(ap_node)));
}

void ap_ninit(ApNode node) {
    std::free(node->ap_obvalue);
    node->ap_obvalue = nullptr;
    node->ap_obtype = APV_EMPTY;
}

// Copies before freeing, so value may be the node's own text. If the copy fails, the value is null
// although the kind is set.
void ap_fllnode(ApNode node, int kind, const char *value) {
    char *copy = value ? strdup(value) : nullptr;
    std::free(node->ap_obvalue);
    node->ap_obvalue = copy;
    node->ap_obtype = static_cast<unsigned char>(kind);
}

void ap_free(ApNode node) {
    if (!node)
        return;
    std::free(node->ap_obvalue);
    std::free(node);
}

void ap_freetree(ApNode tree) {
    while (tree) {
        ApNode next = tree->ap_next;
        ap_free(tree);
        tree = next;
    }
}

ApNode ap_append(ApNode after, int kind, const char *value) {
    ApNode n = ap_alloc();
    if (!n)
        return nullptr;
    ap_fllnode(n, kind, value);
    n->ap_next = after->ap_next;
    n->ap_ptrtype = after->ap_next ? APP_SAME : APP_LAST;
    after->ap_next = n;
    if (after->ap_ptrtype == APP_LAST)
        after->ap_ptrtype = APP_SAME;
    return n;
}

// The chain's last node takes over the link type of after, so a border to the next address moves
// to the end of the inserted nodes.
void ap_insert(ApNode after, int link, ApNode chain) {
    if (!chain)
        return;
    ApNode last = chain;
    while (last->ap_next)
        last = last->ap_next;
    last->ap_next = after->ap_next;
    last->ap_ptrtype = after->ap_next ? after->ap_ptrtype : APP_LAST;
    after->ap_next = chain;
    after->ap_ptrtype = static_cast<unsigned char>(link);
}

void ap_move(ApNode to, ApNode from) {
    ApNode moving = from->ap_next;
    if (!moving || moving == to)
        return;
    from->ap_next = moving->ap_next;
    from->ap_ptrtype = moving->ap_next ? moving->ap_ptrtype : APP_LAST;
    moving->ap_next = nullptr;
    moving->ap_ptrtype = APP_LAST;
    ap_insert(to, APP_SAME, moving);
}

// Relabels from through to, both included, but leaves comments alone. If to is not reached, the
// rest of the chain is relabelled.
void ap_retype(ApNode from, ApNode to, int kind) {
    for (ApNode n = from; n; n = n->ap_next) {
        if (n->ap_obtype != APV_COMMENT)
            n->ap_obtype = static_cast<unsigned char>(kind);
        if (n == to)
            break;
    }
}

// from survives while to is deleted as well; when to is not found, everything after from goes.
void ap_delete(ApNode from, ApNode to) {
    while (from->ap_next) {
        ApNode n = from->ap_next;
        from->ap_next = n->ap_next;
        from->ap_ptrtype = n->ap_next ? n->ap_ptrtype : APP_LAST;
        bool last = n == to;
        ap_free(n);
        if (last)
            break;
    }
}

void ap_sqdelete(ApNode from) {
    // from takes over the link type of each deleted node, so the loop sees the border to the next
    // address and stops there.
    while (from->ap_next && from->ap_ptrtype != APP_NEXT) {
        ApNode n = from->ap_next;
        from->ap_next = n->ap_next;
        from->ap_ptrtype = n->ap_next ? n->ap_ptrtype : APP_LAST;
        ap_free(n);
    }
}

ApNode ap_collect(ApNode tree, int kind) {
    ApNode head = nullptr, tail = nullptr;
    for (ApNode n = tree; n; n = n->ap_next) {
        if (n->ap_obtype != kind)
            continue;
        if (!tail) {
            head = tail = ap_alloc();
            if (!head)
                return nullptr;
            ap_fllnode(head, kind, n->ap_obvalue);
        } else {
            tail = ap_append(tail, kind, n->ap_obvalue);
            if (!tail)
                break;
        }
    }
    return head;
}
