/*
 * Builds the administration windows and carries out their actions. An AdminWindow joins three
 * things: the Pfsl list with its current entry, the text fields that show that entry, and the
 * ListState that tells whether there are unsaved changes and whether the file can be written.
 * Edits go from the fields through validation into the list, and reach the file only through
 * save(). Dismissing a window leads to count_off(), directly or by way of the notice, and the
 * program ends when the last window is counted off.
 */
#include "windows.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace marnholt {

static void exit_program(int status) { exit(status); }
// A pointer so that the ending can be replaced. A replacement may return, unlike exit().
void (*end_program)(int) = exit_program;
const char* program_name = "marnholt";
// Windows built and not yet counted off. build_window raises it and count_off lowers it.
static int g_windows;
int window_count() { return g_windows; }

// Item procedures of the layer's scrolling list.
struct WidgetProcs : ItemProcs {
    OlScrollingList* l;
    explicit WidgetProcs(OlScrollingList* list) : l(list) {}
    void* add_item(void* before, const std::string& label, void* data) override {
        return ol_list_add(l, static_cast<OlListToken>(before), label, data);
    }
    void delete_item(void* i) override { ol_list_delete(l, static_cast<OlListToken>(i)); }
    void touch_item(void* i) override { ol_list_touch(l, static_cast<OlListToken>(i)); }
    void update_view(bool on) override { ol_list_view(l, on); }
    void view_item(void* i) override { ol_list_view_item(l, static_cast<OlListToken>(i)); }
    std::string& label(void* i) override { return ol_item_label(static_cast<OlListToken>(i)); }
    void set_mark(void* i, bool on) override { ol_item_current(static_cast<OlListToken>(i)) = on; }
};

static void die(const Fatal& f) {
    fprintf(stderr, "%s\n", fatal_line(program_name, f).c_str());
    end_program(2);
}

static void clear_footer(AdminWindow* w) {
    w->footer_text = " ";
    ol_static_text_set(w->footer, " ");
}

static void show_footer(AdminWindow* w, const std::string& msg) {
    // An empty message means nothing to report, so callers pass results on unchecked. The footer
    // then keeps its text and no beep sounds.
    if (msg.empty()) return;
    w->footer_text = msg.substr(0, 4095);
    ol_static_text_set(w->footer, w->footer_text.c_str());
    _OlBeepDisplay(w->footer, 0);
}

static void set_writable(AdminWindow* w, bool on) {
    w->st.writable = on;
    // Apply is left out on purpose of this list: only the buttons that edit entries follow the
    // flag.
    for (Widget b : {w->insert, w->del, w->apply_edit}) ol_set_sensitive(b, on);
}

static void show_fields(AdminWindow* w) {
    std::vector<std::string> words;
    if (w->list.current) {
        const std::string& e = pfsl_text(&w->list, w->list.current);
        // A display entry is one padded string, split here into its words for the three fields; a
        // host entry fills the single field whole.
        if (w->kind == ListKind::Displays) words = split_words(e);
        else if (!e.empty()) words.push_back(e);
    }
    for (int i = 0; i < w->nfields; i++)
        ol_text_field_set(w->fields[i], i < int(words.size()) ? words[i] : "");
}

static void make_current(AdminWindow* w, PfslNode* n) {
    // The fields are refilled only on a true result; otherwise text typed but not yet applied
    // stays.
    if (pfsl_make_current(&w->list, n)) show_fields(w);
}

static void load(AdminWindow* w) {
    Fatal f;
    LoadResult r = load_list(w->path, w->kind, &f);
    if (f.set) die(f);
    show_footer(w, r.footer);
    pfsl_load(&w->list, r.entries);
    show_fields(w);
    // Touches the buttons only when the flag differs from the one already held.
    if (r.writable != w->st.writable) set_writable(w, r.writable);
}

void do_insert(AdminWindow* w, Where where) {
    clear_footer(w);
    // The new entry is empty and becomes current. This does not count as a change yet:
    // do_apply_edit sets the flag once the entry gets text.
    pfsl_insert(&w->list, where);
    show_fields(w);
}

void do_delete(AdminWindow* w) {
    clear_footer(w);
    if (!w->list.current) return show_footer(w, "Select an item first.");
    // Removing an empty entry changes nothing in the file, as save() would have dropped it anyway.
    // Insert followed by Delete thus leaves the flag as it was.
    if (!pfsl_text(&w->list, w->list.current).empty()) w->st.changed = true;
    pfsl_delete_current(&w->list);
    show_fields(w);
}

static const char* illegal_of(AdminWindow* w, int field) {
    // The first field of a display entry has its own set of refused characters; the other fields
    // and the host name share one.
    return w->kind == ListKind::Displays && field == 0 ? kDisplayIllegal : kOtherIllegal;
}

void do_apply_edit(AdminWindow* w) {
    clear_footer(w);
    if (!w->list.current) return show_footer(w, "Select or insert an entry first.");
    std::string v[3];
    for (int i = 0; i < w->nfields; i++) {
        v[i] = ol_text_field_get(w->fields[i]);
        std::string msg = validate_entry(v[i], illegal_of(w, i));
        // Returns before anything is stored, so one bad field leaves the whole entry and the
        // change flag untouched.
        if (!msg.empty()) return show_footer(w, msg);
    }
    std::string entry = w->kind == ListKind::Displays ? format_display(v[0], v[1], v[2]) : v[0];
    // Measured on the finished entry, so for displays the padding between the columns counts too.
    if (entry.size() >= kLineMax) return show_footer(w, "Entry is too long.");
    pfsl_text(&w->list, w->list.current) = entry;
    // The text was changed in place through a reference, which the widget cannot notice by itself.
    ol_list_touch(w->slist, static_cast<OlListToken>(w->list.current->item));
    w->st.changed = true;
}

// True when saved (or nothing to save).
static bool save(AdminWindow* w) {
    clear_footer(w);
    // Must come before the entries are collected, so that rows inserted but never filled in do not
    // get into the file.
    pfsl_drop_empty(&w->list);
    std::vector<std::string> entries = pfsl_entries(&w->list);
    Fatal f;
    // Read before apply_list, which clears the flag when the save succeeds.
    bool was_changed = w->st.changed;
    std::string msg = apply_list(&w->st, w->path, &entries, &f);
    if (f.set) die(f);
    // A failed write can withdraw the permission to edit. It is only ever switched off here;
    // load() can switch it on again.
    if (!w->st.writable) set_writable(w, false);
    show_footer(w, msg);
    // False only if there were changes and they are still pending. For example, changed before and
    // cleared after gives true, as does a window that had no changes.
    return !was_changed || !w->st.changed;
}

void do_apply(AdminWindow* w) { save(w); }

void do_reset(AdminWindow* w) {
    clear_footer(w);
    std::string msg;
    if (!reset_list(&w->st, &msg)) return show_footer(w, msg);
    pfsl_clear(&w->list);
    load(w);
}

static void count_off(AdminWindow* w) {
    // Dismissal and both answers of the notice end here, and a window may be dismissed again
    // later; the flag makes each window count once.
    if (w->counted) return;
    w->counted = true;
    if (--g_windows == 0) end_program(0);
}

static void dismissed(AdminWindow* w) {
    // The popup is already down at this point. With unsaved changes the count is left alone until
    // the notice is answered.
    if (w->st.changed) ol_notice_popup(w->notice);
    else count_off(w);
}

static void notice_yes(AdminWindow* w) {
    // Counted off only once the changes are safe; otherwise the window
    // comes back with the reason in its footer.
    if (save(w)) return count_off(w);
    ol_popup(w->popup);
}

static void field_verify(AdminWindow* w, int field) {
    std::string msg = validate_entry(ol_text_field_get(w->fields[field]), illegal_of(w, field));
    // Only reports: a refused value stays in the field, and a good one does not clear an earlier
    // message.
    show_footer(w, msg);
}

AdminWindow* build_window(Widget base, ListKind kind, const std::string& path,
                          const std::string& help_file) {
    // The callbacks below keep this raw pointer, so it must not be freed while the widgets exist.
    auto* w = new AdminWindow;  // lives until the program ends
    w->kind = kind;
    w->path = path;
    bool displays = kind == ListKind::Displays;
    const char* title = displays ? "Administration: Outgoing Remote Displays"
                                 : "Administration: Accepted Remote Hosts";
    const char* caption = displays ? "Outgoing Remote Displays:" : "Accepted Remote Hosts:";
    Widget shell = ol_app_shell(base, "TopLevelShell", "marnholt");
    OlPopupProcs procs;
    procs.apply = [w] { do_apply(w); };
    procs.reset = [w] { do_reset(w); };
    procs.verify = [w] { return w->st.verify; };
    procs.popdown = [w] { dismissed(w); };
    w->popup = ol_popup_window(shell, "popupWindow", title, procs);
    Widget lists = ol_control_area(w->popup->upper, "listArea", OL_FIXEDCOLS, true);
    Widget buttons = ol_control_area(w->popup->upper, "buttonArea", OL_FIXEDROWS, true);
    w->footer = ol_static_text(w->popup->footer, "footer", " ");

    Widget cap = ol_caption(lists, "listCaption", caption);
    w->slist = ol_scrolling_list(cap, "list", 5, "fixed", [w](OlListToken t) {
        make_current(w, static_cast<PfslNode*>(ol_item_data(t)));
    });
    static WidgetProcs* procs_store[2];
    // Has to be set before the first pfsl call on this list, which comes next.
    w->list.procs = procs_store[displays] = new WidgetProcs(w->slist);
    // A temporary row of blanks, 44 wide for displays and 14 for hosts, is run through the list
    // widget. It is removed before load(), so it never shows up among the entries or in the file.
    PfslNode* sizing = pfsl_add(&w->list, nullptr, std::string(displays ? 44 : 14, ' '));
    ol_list_touch(w->slist, static_cast<OlListToken>(sizing->item));
    pfsl_remove(&w->list, sizing);

    static const char* const kDisplayFields[] = {"Display Name:", "Host Name:", "Netspec:"};
    static const char* const kHostFields[] = {"Host Name:"};
    w->nfields = displays ? 3 : 1;
    for (int i = 0; i < w->nfields; i++) {
        Widget c = ol_caption(lists, "fieldCaption", displays ? kDisplayFields[i] : kHostFields[i]);
        // The index is captured by value, because the callback runs after the loop has ended.
        w->fields[i] = ol_text_field(c, "field", [w, i](Widget) { field_verify(w, i); });
    }
    w->insert = ol_button_stack(buttons, "insert", "Insert");
    w->before = ol_button_stack_item(w->insert, "before", "Before",
                                     [w] { do_insert(w, Where::Before); }, false);
    // The last argument makes After the default, the item that a plain click on Insert runs.
    w->after = ol_button_stack_item(w->insert, "after", "After",
                                    [w] { do_insert(w, Where::After); }, true);
    w->del = ol_oblong_button(buttons, "delete", "Delete", [w] { do_delete(w); });
    w->apply_edit = ol_oblong_button(buttons, "applyEdit", "Apply Edit", [w] { do_apply_edit(w); });
    // Yes tries to save first; No counts the window off directly and leaves the file as it is.
    w->notice = ol_notice(w->popup->shell, "notice",
                          "Administration Manager: File has changed. Apply changes?",
                          [w] { notice_yes(w); }, [w] { count_off(w); });
    OlRegisterHelp(w->popup->shell, caption, help_file.c_str());

    // Loading needs the list, the fields, the footer and the edit buttons, so it follows their
    // creation. The window is counted before it pops up, so a dismissal always finds it in the
    // count.
    load(w);
    g_windows++;
    ol_popup(w->popup);
    return w;
}

}  // namespace marnholt
