/*
 * Checks the list model behind the windows without any X server. FakeList stands in for the list
 * widget through ItemProcs: the pfsl functions call it to add, delete, label and mark rows, and
 * shown() turns the result into one string to compare. Each test sets procs before its first pfsl
 * call, and looks at the fake's rows as well as the model's own pointers, count or entries, so the
 * two are caught if they drift apart.
 */
#include "pfsl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace marnholt;

namespace {

// A list widget as a vector of labels with one current mark.
struct FakeList : ItemProcs {
    struct Item {
        std::string label;
        bool mark = false;
    };
    std::vector<Item*> items;
    // Owns each row ever added, deleted ones included, so the pointers handed out stay valid until
    // the fake itself is destroyed.
    std::vector<std::unique_ptr<Item>> owned;
    void* add_item(void* before, const std::string& label, void*) override {
        owned.push_back(std::make_unique<Item>(Item{label}));
        // A null `before` means append; otherwise the new row goes in front of that one.
        auto it = before ? std::find(items.begin(), items.end(), before) : items.end();
        items.insert(it, owned.back().get());
        return owned.back().get();
    }
    void delete_item(void* i) override {
        // Takes the row out of the visible order only; `owned` still holds the object.
        items.erase(std::find(items.begin(), items.end(), i));
    }
    void touch_item(void*) override {}
    void update_view(bool) override {}
    void view_item(void*) override {}
    std::string& label(void* i) override { return static_cast<Item*>(i)->label; }
    void set_mark(void* i, bool on) override { static_cast<Item*>(i)->mark = on; }
    // "a [b] c": the widget's rows, the marked one in brackets.
    std::string shown() const {
        std::string s;
        for (Item* i : items) {
            if (!s.empty()) s += " ";
            s += i->mark ? "[" + i->label + "]" : i->label;
        }
        return s;
    }
};

// Loads "a b c", makes item `cur` current, inserts "" and names it "n".
std::string insert_at(int cur, Where w) {
    // Declared before the list so that it is destroyed after it, as the list holds a pointer to
    // it.
    FakeList f;
    Pfsl l;
    l.procs = &f;
    pfsl_load(&l, {"a", "b", "c"});
    PfslNode* n = l.head;
    for (int i = 0; i < cur; i++) n = n->next;
    pfsl_make_current(&l, n);
    PfslNode* added = pfsl_insert(&l, w);
    // Writes through the returned reference. The new text turns up in shown() without any further
    // call, so the label of the row is the entry's text.
    pfsl_text(&l, added) = "n";
    EXPECT_EQ(pfsl_entries(&l).size(), 4u);
    std::string s = f.shown();
    pfsl_clear(&l);
    return s;
}

}  // namespace

TEST(MarnholtPfsl, InsertAtEachPosition) {
    // After item 0 and before item 1 give the same row order, as do after 1 and before 2; the
    // brackets show that the new entry becomes current in each case.
    struct Row {
        int cur;
        Where w;
        const char* want;
    } rows[] = {
        {0, Where::Before, "[n] a b c"}, {0, Where::After, "a [n] b c"},
        {1, Where::Before, "a [n] b c"}, {1, Where::After, "a b [n] c"},
        {2, Where::Before, "a b [n] c"}, {2, Where::After, "a b c [n]"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(insert_at(r.cur, r.w), r.want) << r.cur << (r.w == Where::After ? " after" : " before");
}

TEST(MarnholtPfsl, InsertIntoEmpty) {
    for (Where w : {Where::Before, Where::After}) {
        FakeList f;
        Pfsl l;
        l.procs = &f;
        PfslNode* n = pfsl_insert(&l, w);
        EXPECT_EQ(l.current, n);
        EXPECT_EQ(l.head, n);
        EXPECT_EQ(l.last, n);
        // One marked row with an empty label, as opposed to "", which means no rows at all.
        EXPECT_EQ(f.shown(), "[]");
        pfsl_clear(&l);
    }
}

TEST(MarnholtPfsl, DeleteLastOfThreeAndOnly) {
    FakeList f;
    Pfsl l;
    l.procs = &f;
    pfsl_load(&l, {"a", "b", "c"});
    EXPECT_EQ(f.shown(), "[a] b c");
    pfsl_make_current(&l, l.last);
    // With no successor the mark falls back to the previous entry, so "a b [c]" becomes "a [b]".
    pfsl_delete_current(&l);
    EXPECT_EQ(f.shown(), "a [b]");
    pfsl_make_current(&l, l.head);
    // Deleting the head passes the mark to the next entry, and head must move along with it.
    pfsl_delete_current(&l);
    EXPECT_EQ(f.shown(), "[b]");
    pfsl_delete_current(&l);
    EXPECT_EQ(f.shown(), "");
    EXPECT_EQ(l.current, nullptr);
    EXPECT_EQ(l.head, nullptr);
    EXPECT_EQ(l.last, nullptr);
    EXPECT_EQ(l.count, 0);
    pfsl_delete_current(&l);  // nothing current: no change
    EXPECT_EQ(l.count, 0);
}

TEST(MarnholtPfsl, DropEmptyKeepsOrder) {
    FakeList f;
    Pfsl l;
    l.procs = &f;
    // Empty entries at the start, in the middle and at the end. The first is also the current one,
    // so dropping it must move the mark on to "a".
    pfsl_load(&l, {"", "a", "", "b", ""});
    pfsl_drop_empty(&l);
    EXPECT_EQ(pfsl_entries(&l), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(f.shown(), "[a] b");
    EXPECT_EQ(l.count, 2);
    pfsl_clear(&l);
}
