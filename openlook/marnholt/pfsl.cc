/*
 * Keeps a linked list of nodes and the items of a list widget in the same order. A node holds its
 * item's token, while the text lives in the widget's label and is reached through pfsl_text.
 * Insertions and removals all pass through pfsl_add and pfsl_remove, which change both sides
 * together, and the mark follows l->current.
 */
#include "pfsl.h"

namespace marnholt {

PfslNode* pfsl_add(Pfsl* l, PfslNode* after, const std::string& text) {
    PfslNode* next = after ? after->next : l->head;
    auto* n = new PfslNode{nullptr, next, after};
    // The widget inserts in front of an item, so the new node's successor is passed; a null one
    // means the end.
    n->item = l->procs->add_item(next ? next->item : nullptr, text, n);
    if (after) after->next = n;
    else l->head = n;
    if (next) next->prev = n;
    else l->last = n;
    l->count++;
    return n;
}

void pfsl_remove(Pfsl* l, PfslNode* n) {
    if (n->prev) n->prev->next = n->next;
    else l->head = n->next;
    if (n->next) n->next->prev = n->prev;
    else l->last = n->prev;
    // Leaves no dangling pointer; choosing a new current node is up to the caller.
    if (l->current == n) l->current = nullptr;
    l->procs->delete_item(n->item);
    l->count--;
    delete n;
}

void pfsl_clear(Pfsl* l) {
    l->procs->update_view(false);
    while (l->head) pfsl_remove(l, l->head);
    l->procs->update_view(true);
}

bool pfsl_make_current(Pfsl* l, PfslNode* n) {
    if (l->current == n) return false;
    if (l->current) {
        l->procs->set_mark(l->current->item, false);
        l->procs->touch_item(l->current->item);
    }
    l->current = n;
    if (n) {
        l->procs->set_mark(n->item, true);
        l->procs->touch_item(n->item);
        l->procs->view_item(n->item);
    }
    return true;
}

void pfsl_load(Pfsl* l, const std::vector<std::string>& entries) {
    l->procs->update_view(false);
    // Entries go behind whatever the list already holds, so a reload has to call pfsl_clear first.
    for (const std::string& e : entries) pfsl_add(l, l->last, e);
    if (l->head) {
        l->current = l->head;
        l->procs->set_mark(l->head->item, true);
    }
    l->procs->update_view(true);
}

std::string& pfsl_text(Pfsl* l, PfslNode* n) { return l->procs->label(n->item); }

std::vector<std::string> pfsl_entries(Pfsl* l) {
    std::vector<std::string> out;
    for (PfslNode* n = l->head; n; n = n->next) out.push_back(pfsl_text(l, n));
    return out;
}

PfslNode* pfsl_insert(Pfsl* l, Where where) {
    PfslNode* after = nullptr;
    // Before the first node prev is null, which makes pfsl_add insert at the head. An empty
    // selection ends there too.
    if (l->current) after = where == Where::After ? l->current : l->current->prev;
    PfslNode* n = pfsl_add(l, after, "");
    pfsl_make_current(l, n);
    return n;
}

void pfsl_delete_current(Pfsl* l) {
    PfslNode* n = l->current;
    if (!n) return;
    // Picked before the removal, which frees n. It is null when n was the sole node, and then
    // nothing is current.
    PfslNode* next = n->next ? n->next : n->prev;
    pfsl_remove(l, n);
    pfsl_make_current(l, next);
}

void pfsl_drop_empty(Pfsl* l) {
    for (PfslNode* n = l->head; n;) {
        PfslNode* next = n->next;
        if (pfsl_text(l, n).empty()) {
            // The next node may be empty as well; the mark then moves on again in the following
            // round.
            if (l->current == n) pfsl_make_current(l, next ? next : n->prev);
            pfsl_remove(l, n);
        }
        n = next;
    }
}

}  // namespace marnholt
