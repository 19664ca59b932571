// kesh's font dialog: toggles build a name mask, the server lists what
// matches, and a chosen font is shown alone or every listed font in a row
// of its own.
#include <Xm/List.h>
#include <Xm/SelectioB.h>
#include <Xm/ToggleB.h>
#include <stdint.h>
#include <string.h>

#include "app.h"
#include "xmtext.h"

namespace {

// One mask for all dialogs: a toggle set in any of them changes it, and the next dialog opens with
// what was left. Text typed into a mask field is not copied back here, so the next toggle
// overwrites it.
kesh::FontMask mask;
// The newest font dialog, and the one whose fonts the all-fonts window
// shows; each is forgotten when destroyed. Several dialogs may be open: a
// callback works on the dialog it comes from.
Widget newest = nullptr, fonts_owner = nullptr;
// one_font is fetched once and used again, while fonts_pane belongs to a window built anew for
// each listing. kill_global clears them when their widgets are destroyed.
Widget one_font = nullptr, fonts_pane = nullptr;
// A toggle's user data is an index into this list. It is read again for each new dialog.
std::vector<std::string> components;  // the "spec_components" literal

// Destroy callback of every font dialog. The comparisons matter, since an older dialog may die
// while a newer one is still remembered.
void forget(Widget w, XtPointer, XtPointer) {
    if (w == newest) newest = nullptr;
    if (w == fonts_owner) fonts_owner = nullptr;
}

// The form dialog holding `w`, by its name.
Widget enclosing(Widget w, const char* name) {
    while (w && strcmp(XtName(w), name) != 0) w = XtParent(w);
    // Null when no ancestor has the name, and also when `w` is null, so callers may pass
    // fonts_pane without testing it.
    return w;
}

// The dialog a callback belongs to: its own, or for the font windows the
// one they show fonts of.
Widget dialog_of(Widget w) {
    // A widget inside a dialog is settled here, whichever dialog is newest. The result as a whole
    // can be null, for example after the dialog that owned the all-fonts window was destroyed.
    if (Widget d = enclosing(w, "font_dialog")) return d;
    return enclosing(w, "multiple_fonts_shell") ? fonts_owner : newest;
}
// This helper and the two below pass a null on, so calls such as selection_text(dialog_of(w)) can
// be chained and tested once at the end.
Widget mask_field(Widget d) { return d ? XtNameToWidget(d, "font_spec_mask") : nullptr; }
Widget selection_box(Widget d) { return d ? XtNameToWidget(d, "font_selection_box") : nullptr; }
Widget selection_text(Widget d) {
    Widget b = selection_box(d);
    return b ? XmSelectionBoxGetChild(b, XmDIALOG_TEXT) : nullptr;
}

// The server's fonts matching `pattern`, in its order, at most `max`.
std::vector<std::string> list_fonts(const std::string& pattern, int max) {
    std::vector<std::string> out;
    int n = 0;
    char** names = XListFonts(XtDisplay(kesh_ui::app_shell()), pattern.c_str(), max, &n);
    for (int i = 0; i < n; ++i) out.push_back(names[i]);
    if (names) XFreeFontNames(names);
    return out;
}

// The widget keeps its own copy of the items, so the strings are freed right after the call. An
// empty vector clears the list.
void show_list(Widget box, const std::vector<std::string>& fonts) {
    if (!box) return;
    std::vector<XmString> items;
    for (const std::string& f : fonts) items.push_back(mc::xmstring_make(f));
    XtVaSetValues(box, XmNlistItems, items.data(), XmNlistItemCount,
                  static_cast<int>(items.size()), nullptr);
    for (XmString s : items) XmStringFree(s);
}

// On failure the components stay empty. set_field_toggle then finds no toggle to set, but the
// dialog still opens.
bool fetch_components() {
    components.clear();
    char** table = nullptr;
    MrmCode type = 0;
    if (MrmFetchLiteral(kesh_ui::app_hierarchy(), const_cast<char*>("spec_components"),
                        XtDisplay(kesh_ui::app_shell()), reinterpret_cast<XtPointer*>(&table),
                        &type) != MrmSUCCESS ||
        !table || type != MrmRtypeChar8Vector)
        return false;
    for (char** p = table; *p; ++p) components.push_back(*p);
    return true;
}

// User data holds a small integer stored in the pointer itself: a mask field on a child of the
// toggle box, a component index on a toggle, a line number on the dialog.
intptr_t user_data(Widget w) {
    XtPointer data = nullptr;
    XtVaGetValues(w, XmNuserData, &data, nullptr);
    return reinterpret_cast<intptr_t>(data);
}

// The returned array is the widget's own. It must not be freed, nor kept while children are added
// or removed.
WidgetList children(Widget w, Cardinal* n) {
    WidgetList kids = nullptr;
    *n = 0;
    XtVaGetValues(w, XmNchildren, &kids, XmNnumChildren, n, nullptr);
    return kids;
}

// Sets on, with notification, the toggle offering `value` for mask field
// `field`: the toggle box's child for the field names the radio box.
void set_field_toggle(Widget dialog, size_t field, const std::string& value) {
    Widget box = XtNameToWidget(dialog, "font_toggle_box");
    if (!box) return;
    Cardinal n = 0;
    WidgetList kids = children(box, &n);
    for (Cardinal i = 0; i < n; ++i) {
        const char* name = XtName(kids[i]);
        // The length test protects name[2] in the next line. There the third character picks the
        // radio box, so a child with '4' in that place leads to "font_rb4".
        if (user_data(kids[i]) != static_cast<intptr_t>(field) || strlen(name) < 3) continue;
        Widget rb = XtNameToWidget(kids[i], (std::string("font_rb") + name[2]).c_str());
        if (!rb) return;
        Cardinal m = 0;
        WidgetList toggles = children(rb, &m);
        for (Cardinal j = 0; j < m; ++j) {
            intptr_t k = user_data(toggles[j]);
            // Rejects user data that is negative or past the end before it is used as an index.
            if (k >= 0 && static_cast<size_t>(k) < components.size() &&
                kesh::word_compare(components[k], value) == 0) {
                // The last argument runs the toggle's callbacks as a click would.
                XmToggleButtonSetState(toggles[j], True, True);
                return;
            }
        }
        return;
    }
}

// The list is made from the mask as it stood, and only afterwards is the mask narrowed to the
// fields of `value`. The list therefore keeps showing up to 50 fonts of the wider mask. When
// nothing matches, the mask is left alone.
void fill(Widget dialog, const std::string& value) {
    kesh_ui::set_text(mask_field(dialog), mask.text);
    std::vector<std::string> fonts = list_fonts(mask.text, 50);
    show_list(selection_box(dialog), fonts);
    kesh_ui::set_text(selection_text(dialog), value);
    if (fonts.empty()) return;
    for (const auto& [field, v] : kesh::font_name_fields(value)) {
        // Set here and not left to the toggle, because a value that no toggle offers must still
        // reach the mask.
        mask.set(field, v);
        kesh_ui::set_text(mask_field(dialog), mask.text);
        set_field_toggle(dialog, field, v);
    }
}

// In a radio box the toggle going off reports too, and only the one going on carries the new
// value. This changes the mask text alone; the list follows in font_refilter.
void restrict_field(Widget w, XtPointer tag, XtPointer call, size_t field) {
    Widget spec = mask_field(dialog_of(w));
    if (!static_cast<XmToggleButtonCallbackStruct*>(call)->set || !spec) return;
    mask.set(field, kesh_ui::tag_text(tag));
    kesh_ui::set_text(spec, mask.text);
}

// Where a font window goes: at the font dialog's right edge, `down` below
// its top.
void place_beside(Widget dialog, Widget w, int down) {
    if (!dialog) return;
    // The dialog is a form inside its own shell, and the shell's edge is what counts. With the
    // shell at 200,150 and 400 wide, `down` = 100 puts the window at 600,250.
    Widget shell = XtParent(dialog);
    Dimension width = 0;
    XtVaGetValues(shell, XmNwidth, &width, nullptr);
    Position x = 0, y = 0;
    XtTranslateCoords(shell, static_cast<Position>(width), static_cast<Position>(down), &x, &y);
    XtVaSetValues(w, XmNx, x, XmNy, y, nullptr);
}

// The caller frees the result with XmFontListFree once a widget has taken its copy.
XmFontList font_list_of(XFontStruct* f) {
    return XmFontListCreate(f, const_cast<char*>(XmSTRING_DEFAULT_CHARSET));
}

// Only hides the windows, so the single-font window can be shown again without another fetch.
void hide_font_windows() {
    if (one_font) XtUnmanageChild(one_font);
    if (Widget mf = enclosing(fonts_pane, "multiple_fonts_shell")) XtUnmanageChild(mf);
}

// The arguments override those of the compiled description while the widget is created. It comes
// back unmanaged, so the caller decides when it appears.
Widget fetch_under(const char* name, Widget parent, ArgList args = nullptr, Cardinal n = 0) {
    Widget w = nullptr;
    MrmType cls;
    if (MrmFetchWidgetOverride(kesh_ui::app_hierarchy(), const_cast<char*>(name), parent, nullptr,
                               args, n, &w, &cls) != MrmSUCCESS)
        return nullptr;
    return w;
}

}  // namespace

namespace kesh_ui {

// The stagger values must be registered before the fetch that uses them. The components must be
// read before fill, which compares them with the value's fields. Managing comes last, so the
// dialog appears already filled.
void open_font_dialog(const std::string&, const std::string& value, int line) {
    next_stagger();
    Widget d = fetch("font_dialog");
    if (!d) return;
    newest = d;
    XtAddCallback(d, XmNdestroyCallback, forget, nullptr);
    // Ties the dialog to its resource line, which lets several open dialogs each write back to
    // their own line in font_ok.
    XtVaSetValues(d, XmNuserData, reinterpret_cast<XtPointer>(static_cast<intptr_t>(line)), nullptr);
    if (Widget sb = selection_box(d)) XtUnmanageChild(XmSelectionBoxGetChild(sb, XmDIALOG_APPLY_BUTTON));
    if (!fetch_components()) post_message("fail_cant_find_radiobox", {});
    fill(d, value);
    XtManageChild(d);
}

void font_ok(Widget w) {
    Widget d = enclosing(w, "font_dialog");
    if (!d) return;
    // The value and, below, the line number are read before the dialog is destroyed. Destroying
    // the parent shell takes the dialog with it and triggers forget.
    std::string value = text_of(selection_text(d));
    hide_font_windows();
    set_value(user_line(d), value);
    XtDestroyWidget(XtParent(d));
}

// Takes the dialog down without calling set_value, so the resource keeps its value.
void font_cancel(Widget w) {
    if (Widget d = enclosing(w, "font_dialog")) XtUnmanageChild(d);
    hide_font_windows();
}

void prepare_font_selection_box(Widget w, XtPointer, XtPointer) {
    // The initial fields make the first mask, so the first dialog lists
    // fonts at once.
    if (mask.text.empty()) mask.set(0, mask.field[0]);
    // A single click and a double click both show the font. display_one_font takes the name from
    // the selection text, not from the callback data.
    Widget list = XmSelectionBoxGetChild(w, XmDIALOG_LIST);
    XtAddCallback(list, XmNbrowseSelectionCallback, display_one_font, nullptr);
    XtAddCallback(list, XmNdefaultActionCallback, display_one_font, nullptr);
}

// The last argument is the field's index in the mask, in the same numbering that set_field_toggle
// compares with the toggle box children's user data.
void restrict_family(Widget w, XtPointer tag, XtPointer call) { restrict_field(w, tag, call, 2); }
void restrict_weight(Widget w, XtPointer tag, XtPointer call) { restrict_field(w, tag, call, 3); }
void restrict_slant(Widget w, XtPointer tag, XtPointer call) { restrict_field(w, tag, call, 4); }
void restrict_point_size(Widget w, XtPointer tag, XtPointer call) { restrict_field(w, tag, call, 7); }

void font_refilter(Widget w, XtPointer tag, XtPointer) {
    Widget d = dialog_of(w), spec = mask_field(d), box = selection_box(d);
    // Reads the mask field as it stands, including what was typed by hand. Only without such a
    // field does the tag serve as the pattern.
    std::vector<std::string> fonts = list_fonts(spec ? text_of(spec) : tag_text(tag), 1000);
    show_list(box, fonts);
    // Selects without notification, so a new listing does not pop up the single-font window. That
    // is why the text is set separately below.
    if (!fonts.empty() && box) XmListSelectPos(XmSelectionBoxGetChild(box, XmDIALOG_LIST), 1, False);
    set_text(selection_text(d), fonts.empty() ? " " : fonts[0]);
}

void display_one_font(Widget w, XtPointer, XtPointer) {
    Widget d = dialog_of(w);
    std::string name = text_of(selection_text(d));
    if (name.empty()) return post_message("fail_empty_font_name", {});
    // Asking the server for one match first separates a name that fits nothing from a font that
    // exists but cannot be loaded, and each gets its own message.
    if (list_fonts(name, 1).empty()) return post_message("fail_font_no_match", {name});
    XFontStruct* f = XLoadQueryFont(XtDisplay(app_shell()), name.c_str());
    if (!f) return post_message("fail_font_load", {name});
    // Fetched on first use and again only after kill_global has cleared the pointer.
    if (!one_font && !(one_font = fetch("one_font_shell"))) return;
    place_beside(d, one_font, 0);
    char* text = nullptr;
    MrmCode type = 0;
    // Shown if the literal is missing or is not a plain string.
    std::string sample = "This is the selected font.";
    if (MrmFetchLiteral(app_hierarchy(), const_cast<char*>("one_font_string"), XtDisplay(one_font),
                        reinterpret_cast<XtPointer*>(&text), &type) == MrmSUCCESS &&
        text && type == MrmRtypeChar8)
        sample = text;
    if (Widget t = XtNameToWidget(one_font, "one_font_stextSW.one_font_stext")) {
        XmFontList fl = font_list_of(f);
        XtVaSetValues(t, XmNfontList, fl, nullptr);
        // The text widget has its own copy of the font list by now.
        XmFontListFree(fl);
        set_text(t, sample);
    }
    XtManageChild(one_font);
}

void display_fonts_from_list(Widget w, XtPointer, XtPointer) {
    Widget d = dialog_of(w), box = selection_box(d);
    if (!box) return;
    // One window of them at a time: a new listing replaces the last.
    if (Widget old = enclosing(fonts_pane, "multiple_fonts_shell")) XtDestroyWidget(XtParent(old));
    // Cleared before the fetch, so an early return below cannot leave a pointer to the window just
    // destroyed.
    fonts_pane = nullptr;
    Widget mf = fetch("multiple_fonts_shell");
    if (!mf) return;
    Widget pane = XtNameToWidget(mf, "*mf_paned_window");
    if (!pane) return post_message("fail_paned_window", {});
    fonts_pane = pane;
    // Lets dialog_of lead from a button in this window back to the dialog whose list was shown,
    // even when a newer dialog is open.
    fonts_owner = d;
    place_beside(d, mf, 100);
    Widget list = XmSelectionBoxGetChild(box, XmDIALOG_LIST);
    XmStringTable items = nullptr;
    int count = 0;
    XtVaGetValues(list, XmNitems, &items, XmNitemCount, &count, nullptr);
    std::vector<std::string> names;
    // The items belong to the list widget, so the names are copied and nothing is freed.
    for (int i = 0; i < count; ++i) names.push_back(mc::xmstring_all(items[i]));
    Display* dpy = XtDisplay(mf);
    std::vector<Widget> rows;
    for (int i = count - 1; i >= 0; --i) {
        // A font that does not load gets no row.
        XFontStruct* f = XLoadQueryFont(dpy, names[i].c_str());
        if (!f) continue;
        Widget row = fetch_under("form_template", pane);
        if (!row) {
            // A failed fetch ends the loop but not the function: the rows finished so far are
            // still shown. The incomplete row is never added to `rows`, so it stays unmanaged.
            post_message("fail_form", {});
            break;
        }
        Widget button = fetch_under("button_template", row);
        if (!button) {
            post_message("fail_button", {});
            break;
        }
        XmString label = mc::xmstring_make(names[i]);
        // The name goes to the right of the button, and the sample text further down goes below it
        // at full width. These attachments need the button of this very row, so they are passed at
        // creation and cannot stand in the template.
        Arg la[] = {{const_cast<char*>(XmNlabelString), reinterpret_cast<XtArgVal>(label)},
                    {const_cast<char*>(XmNleftAttachment), XmATTACH_WIDGET},
                    {const_cast<char*>(XmNleftWidget), reinterpret_cast<XtArgVal>(button)}};
        Widget name = fetch_under("name_template", row, la, XtNumber(la));
        XmStringFree(label);
        if (!name) {
            post_message("fail_label", {});
            break;
        }
        XmFontList fl = font_list_of(f);
        Arg ta[] = {{const_cast<char*>(XmNfontList), reinterpret_cast<XtArgVal>(fl)},
                    {const_cast<char*>(XmNvalue), reinterpret_cast<XtArgVal>(sample_text())},
                    {const_cast<char*>(XmNtopAttachment), XmATTACH_WIDGET},
                    {const_cast<char*>(XmNtopWidget), reinterpret_cast<XtArgVal>(button)},
                    {const_cast<char*>(XmNleftAttachment), XmATTACH_FORM},
                    {const_cast<char*>(XmNrightAttachment), XmATTACH_FORM}};
        Widget text = fetch_under("text_template", row, ta, XtNumber(ta));
        XmFontListFree(fl);
        if (!text) {
            post_message("fail_text", {});
            break;
        }
        // The parts are managed before their row, so the row already knows its contents when the
        // pane measures it.
        Widget parts[] = {button, name, text};
        XtManageChildren(parts, 3);
        rows.push_back(row);
    }
    // Managed together: the pane lays its rows out once.
    XtManageChildren(rows.data(), static_cast<Cardinal>(rows.size()));
    // Shown last, with all its rows in place.
    XtManageChild(mf);
}

void font_select_button(Widget w, XtPointer, XtPointer) {
    // The button and the name label are siblings in one row, so the search starts at their common
    // parent. The label carries the full font name.
    Widget name = XtNameToWidget(XtParent(w), "name_template");
    if (!name) return;
    XmString label = nullptr;
    XtVaGetValues(name, XmNlabelString, &label, nullptr);
    // Must come before display_one_font, which reads the name back from this same text field.
    set_text(selection_text(dialog_of(w)), mc::xmstring_all(label));
    // Reading the label string hands out a copy, which is the caller's to free.
    XmStringFree(label);
    display_one_font(w, nullptr, nullptr);
}

// The tag says which remembered pointer to check. Without the reset, hide_font_windows and
// display_one_font would go on using a destroyed widget.
void kill_global(Widget w, XtPointer tag, XtPointer) {
    // A replaced window dies after its successor is made: only the one
    // remembered is forgotten.
    std::string which = tag_text(tag);
    if (which == "mf_paned_window" && w == fonts_pane) fonts_pane = nullptr;
    else if (which == "one_font_shell" && w == one_font) one_font = nullptr;
}

}  // namespace kesh_ui
