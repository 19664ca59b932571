// The list object: a doubly linked list of entries kept in step with a
// list widget through its item procedures. No X here; the window supplies
// the procedures.
#pragma once
#include <string>
#include <vector>

namespace marnholt {

// The list widget's item procedures. Items are the widget's tokens.
struct ItemProcs {
    virtual ~ItemProcs() = default;
    // In front of `before`, or at the end when it is null.
    virtual void* add_item(void* before, const std::string& label, void* user_data) = 0;
    virtual void delete_item(void* item) = 0;
    virtual void touch_item(void* item) = 0;
    virtual void update_view(bool on) = 0;
    virtual void view_item(void* item) = 0;
    virtual std::string& label(void* item) = 0;
    virtual void set_mark(void* item, bool current) = 0;
};

struct PfslNode {
    void* item;
    PfslNode* next;
    PfslNode* prev;
};

struct Pfsl {
    ItemProcs* procs = nullptr;
    PfslNode* head = nullptr;
    PfslNode* last = nullptr;
    int count = 0;
    PfslNode* current = nullptr;
};

// Behind `after`, or at the head when it is null.
PfslNode* pfsl_add(Pfsl* l, PfslNode* after, const std::string& text);
void pfsl_remove(Pfsl* l, PfslNode* n);
void pfsl_clear(Pfsl* l);
void pfsl_load(Pfsl* l, const std::vector<std::string>& entries);
// Moves the current mark; false when `n` was current already.
bool pfsl_make_current(Pfsl* l, PfslNode* n);
std::string& pfsl_text(Pfsl* l, PfslNode* n);
std::vector<std::string> pfsl_entries(Pfsl* l);

// The edit actions on the current item.
enum class Where { Before, After };
PfslNode* pfsl_insert(Pfsl* l, Where where);
// Removes the current item; the next (or else the previous) becomes current.
void pfsl_delete_current(Pfsl* l);
// Drops the nodes whose text is empty.
void pfsl_drop_empty(Pfsl* l);

}  // namespace marnholt
