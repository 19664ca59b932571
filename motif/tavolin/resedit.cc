/*
 * Builds a scrolled region with a label and an editor for the resources of a widget, and carries
 * edits back to that widget. build_list gathers the names from the class chain, reads the values
 * and creates the editors. editor_handler then finds the row in g.list and changes its value,
 * while saved keeps what cancel_changes returns to. Edits wait in the list until apply_changes
 * sends them to g.active. Strings and tables made here are marked owned and, once replaced, stay
 * in the retired list until destroy_list. g.list and g.active must belong together, since the
 * callbacks work through both.
 */
#include "resedit.h"

#include <X11/IntrinsicP.h>
#include <Xm/BulletinB.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/Scale.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "colours.h"
#include "registry.h"
#include "tavolin.h"
#include "xmtext.h"

namespace tv {

namespace {

void editor_handler(Widget w, XtPointer, XtPointer call);

Widget make_label(Widget parent, const char* text, int x, int y) {
    XmString s = mc::xmstring_make(text);
    Arg a[6];
    int n = 0;
    XtSetArg(a[n], XmNlabelString, s); n++;
    XtSetArg(a[n], XmNx, x); n++;
    XtSetArg(a[n], XmNy, y); n++;
    XtSetArg(a[n], XmNborderWidth, 2); n++;
    XtSetArg(a[n], XmNrecomputeSize, True); n++;
    Widget w = XmCreateLabel(parent, const_cast<char*>(text), a, n);
    // The label keeps its own copy of the compound string, so ours is released once the widget
    // exists.
    XmStringFree(s);
    XtManageChild(w);
    return w;
}

void set_label(Widget w, const char* text) {
    XmString s = mc::xmstring_make(text);
    XtVaSetValues(w, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

// The scale shows the value inside its range; the toolkit refuses a span
// above INT_MAX / 2 (a text's maxLength is INT_MAX), so the value itself
// stays in the list and only what the scale shows is held in.
constexpr long kScaleSpan = INT_MAX / 2;

void scale_show(Widget scale, long v) {
    int lo = 0, hi = 0;
    XtVaGetValues(scale, XmNminimum, &lo, XmNmaximum, &hi, nullptr);
    // Clamps to the limits the scale has now: 1000 on a scale of 0 to 100 shows 100. The caller's
    // value is not changed.
    XmScaleSetValue(scale, static_cast<int>(v < lo ? lo : v > hi ? hi : v));
}

bool is_table(const ResourceEntry& r) { return r.type == "XmStringTable"; }

// Frees a value the list made; values read from the widget are left alone.
void free_value(const Value& v, int group, bool table) {
    // The group and table flag must be those the value was made under, because they choose between
    // XtFree, free_table and XmStringFree.
    if (!v.owned || !v.v) return;
    if (group == kString) XtFree(reinterpret_cast<char*>(v.v));
    else if (table) free_table(reinterpret_cast<XmString*>(v.v), v.count);
    else XmStringFree(reinterpret_cast<XmString>(v.v));
}

// Puts an owned value aside instead of freeing it, as apply_changes may already have handed its
// pointer to the widget. The group and table flag are stored with it so that destroy_list can pick
// the right way to free it. Null values and values read from the widget are ignored.
void retire(ResourceList* l, const ResourceEntry& r, const Value& v) {
    if (!v.owned || !v.v) return;
    l->retired.push_back({v, r.group, is_table(r)});
}

// The text a compound-string editor shows for `v`.
std::string compound_text(const ResourceEntry& r, const Value& v) {
    if (!v.v) return "";
    if (!is_table(r)) return mc::xmstring_first(reinterpret_cast<XmString>(v.v));
    XmString* t = reinterpret_cast<XmString*>(v.v);
    std::string out;
    for (long i = 0; i < v.count; i++) {
        // Items are joined without escaping, so "a" and "b" show as "a,b", and a comma inside an
        // item looks the same as a separator.
        if (i) out += ",";
        out += mc::xmstring_first(t[i]);
    }
    return out;
}

// A value made from `text` for resource r: the whole list for a table,
// else the first compound string.
Value compound_value(const ResourceEntry& r, const std::string& text) {
    int count = 0;
    XmString* t = parse_compound_text(text, &count);
    Value v;
    v.count = count;
    v.owned = t != nullptr;
    if (is_table(r)) {
        v.v = reinterpret_cast<XtArgVal>(t);
    } else {
        // A single string keeps the first item and releases the other items and the array that
        // held them. Empty text gives no items, hence a null value that is not owned. v.count
        // still holds the number of items parsed, not the number kept.
        v.v = count > 0 ? reinterpret_cast<XtArgVal>(t[0]) : 0;
        for (int i = 1; i < count; i++) XmStringFree(t[i]);
        XtFree(reinterpret_cast<char*>(t));
        v.owned = v.v != 0;
    }
    return v;
}

// The text field's text replaced without running its callbacks.
void set_field(Widget w, const std::string& text) {
    // XmTextSetString runs the valueChanged callbacks. With editor_handler still attached, loading
    // a text would be taken for a user's edit and would replace r.value in the middle of
    // set_editor. The removal clears the entire list, so a further callback on this field would
    // have to be added again here.
    XtRemoveAllCallbacks(w, XmNvalueChangedCallback);
    XmTextSetString(w, const_cast<char*>(text.c_str()));
    XtAddCallback(w, XmNvalueChangedCallback, editor_handler, nullptr);
}

void set_colours(Widget w, Pixel p) {
    // Foreground and background match, so the button shows as a plain patch of the colour.
    XtVaSetValues(w, XmNbackground, p, XmNforeground, p, nullptr);
}

// Takes the registry's callback off the active widget's list, leaving the
// toolkit's own entries.
void remove_ours(const ResourceEntry& r) {
    // Xt removes an entry only when both procedure and client data match, and the data is compared
    // as a pointer. It therefore has to be the same r.name buffer that was given to XtAddCallback.
    XtRemoveCallback(g.active, const_cast<char*>(r.name.c_str()), registry_callback,
                     const_cast<char*>(r.name.c_str()));
}

// The number of items of the table resource that `count` counts, or -1.
long table_count(const ResourceList* l, const char* table) {
    // A null table counts as 0 items, while -1 means that the widget has no such table.
    // apply_changes limits the count in the first case and leaves it alone in the second.
    for (const ResourceEntry& r : l->e)
        if (r.name == table && is_table(r)) return r.value.v ? r.value.count : 0;
    return -1;
}

const char* counted_table(const std::string& count_name) {
    for (size_t i = 0; i < kCountedTablesSize; i++)
        if (count_name == kCountedTables[i].count) return kCountedTables[i].table;
    return nullptr;
}

const char* count_of_table(const std::string& table_name) {
    for (size_t i = 0; i < kCountedTablesSize; i++)
        if (table_name == kCountedTables[i].table) return kCountedTables[i].count;
    return nullptr;
}

// Creates the editor for row i and brings r.value into the form that editor works with, such as a
// ranged number or a plain true or false. build_list must therefore copy value to saved after this
// call, not before. The 50 pixel step matches the row labels made there: row 3 sits at y = 150 in
// both.
Widget create_editor(ResourceList* l, size_t i) {
    ResourceEntry& r = l->e[i];
    Widget parent = l->region;
    int y = static_cast<int>(50 * i);
    r.editable = group_editable(r.group);
    // From here the group alone decides: kReadOnly reaches the default case, which shows the
    // number in a label without callbacks.
    if (!r.editable) r.group = kReadOnly;
    Arg a[12];
    int n = 0;
    XtSetArg(a[n], XmNx, 300); n++;
    XtSetArg(a[n], XmNy, y); n++;
    Widget w = nullptr;
    switch (r.group) {
    case kNumeric: {
        NumericRange nr = numeric_range(r.type, r.value.v);
        r.value.v = nr.value;
        // Shortens a range the scale would refuse: with minimum 0 and maximum 2147483647, top
        // becomes 1073741823. Only the displayed position is held to top; r.value.v keeps the full
        // number.
        long top = nr.maximum - nr.minimum > kScaleSpan ? nr.minimum + kScaleSpan : nr.maximum;
        XtSetArg(a[n], XmNvalue, nr.value < top ? nr.value : top); n++;
        XtSetArg(a[n], XmNminimum, nr.minimum); n++;
        XtSetArg(a[n], XmNmaximum, top); n++;
        XtSetArg(a[n], XmNshowValue, True); n++;
        XtSetArg(a[n], XmNorientation, 2); n++;
        XtSetArg(a[n], XmNprocessingDirection, 3); n++;
        w = XmCreateScale(parent, const_cast<char*>("Scale"), a, n);
        // Both callbacks lead to the same handler, so the value follows the slider during a drag
        // as well as at its end.
        XtAddCallback(w, XmNdragCallback, editor_handler, nullptr);
        XtAddCallback(w, XmNvalueChangedCallback, editor_handler, nullptr);
        break;
    }
    case kBoolean: {
        r.value.v = boolean_value(r.value.v);
        XmString s = mc::xmstring_make(r.value.v ? "True" : "False");
        XtSetArg(a[n], XmNlabelString, s); n++;
        w = XmCreatePushButton(parent, const_cast<char*>(r.value.v ? "True" : "False"), a, n);
        XmStringFree(s);
        XtAddCallback(w, XmNactivateCallback, editor_handler, nullptr);
        break;
    }
    case kCompound:
    case kString: {
        std::string text;
        bool none = !r.value.v;
        // The null test comes first because a std::string cannot be built from a null pointer. The
        // field then stays empty, while value_text says "Null_String" to tell null from an empty
        // string.
        if (r.group == kString) text = none ? "" : reinterpret_cast<char*>(r.value.v);
        else text = compound_text(r, r.value);
        r.has_value_text = true;
        r.value_text.text = none ? "Null_String" : text;
        // The number kept beside the text depends on the kind: the pointer for a plain string, the
        // item count for a table, and 0 or 1 for a single compound string.
        r.value_text.number = r.group == kString ? static_cast<long>(r.value.v)
                              : is_table(r)      ? r.value.count
                                                 : (none ? 0 : 1);
        // This limits what can be typed; Motif does not apply it to text set through XmNvalue or
        // XmTextSetString, so longer values still show in full.
        XtSetArg(a[n], XmNmaxLength, 50); n++;
        XtSetArg(a[n], XmNeditMode, 1); n++;
        XtSetArg(a[n], XmNcolumns, 25); n++;
        XtSetArg(a[n], XmNvalue, text.c_str()); n++;
        w = XmCreateText(parent, const_cast<char*>("s_text"), a, n);
        XtAddCallback(w, XmNvalueChangedCallback, editor_handler, nullptr);
        break;
    }
    case kCallback: {
        // The callback list read from the widget is dropped. From now on the value is a switch,
        // either 0 or the address of registry_callback, and the editor starts at OFF whatever the
        // widget's list holds.
        r.value.v = 0;
        XmString s = mc::xmstring_make(" OFF ");
        XtSetArg(a[n], XmNlabelString, s); n++;
        w = XmCreatePushButton(parent, const_cast<char*>("callback"), a, n);
        XmStringFree(s);
        XtAddCallback(w, XmNactivateCallback, editor_handler, nullptr);
        break;
    }
    case kPixel: {
        Pixel p = static_cast<Pixel>(r.value.v);
        XmString s = mc::xmstring_make("          ");
        XtSetArg(a[n], XmNlabelString, s); n++;
        XtSetArg(a[n], XmNbackground, p); n++;
        XtSetArg(a[n], XmNforeground, p); n++;
        w = XmCreatePushButton(parent, const_cast<char*>("pixel"), a, n);
        XmStringFree(s);
        r.has_value_text = true;
        r.value_text.text = colour_name(p);
        r.value_text.number = static_cast<long>(p);
        XtAddCallback(w, XmNactivateCallback, editor_handler, nullptr);
        break;
    }
    default: {
        char text[32];
        snprintf(text, sizeof text, "%ld", static_cast<long>(r.value.v));
        XmString s = mc::xmstring_make(text);
        XtSetArg(a[n], XmNlabelString, s); n++;
        w = XmCreateLabel(parent, const_cast<char*>("value"), a, n);
        XmStringFree(s);
        break;
    }
    }
    XtManageChild(w);
    return w;
}

int find_editor(ResourceList* l, Widget w) {
    for (size_t i = 0; i < l->e.size(); i++)
        if (l->e[i].editor == w) return static_cast<int>(i);
    return -1;
}

void edit_compound(ResourceList* l, size_t i, Widget w) {
    ResourceEntry& r = l->e[i];
    char* raw = XmTextGetString(w);
    std::string text = raw ? raw : "";
    // The text was copied into a std::string, so Motif's buffer can go. edit_string differs: it
    // keeps that buffer as the value.
    XtFree(raw);
    printf("normstring = %s, %d\n", text.c_str(), static_cast<int>(text.size()));
    r.value_text.text = text;
    printf("i = %d, free value %ld\n", static_cast<int>(i), static_cast<long>(r.value.v));
    // Must come before the assignment below, which overwrites the only record of the old pointer
    // and its owner flag.
    retire(l, r, r.value);
    r.value = compound_value(r, text);
    if (is_table(r)) {
        printf("we have a list of strings\n");
        printf("count = %d\n", static_cast<int>(r.value.count));
        XmString* t = reinterpret_cast<XmString*>(r.value.v);
        for (long k = 0; k < r.value.count; k++)
            printf("i = %d, new string alloc = %ld\n", static_cast<int>(k),
                   reinterpret_cast<long>(t[k]));
    }
    r.value_text.number = r.value.count;
}

void edit_string(ResourceList* l, size_t i, Widget w) {
    ResourceEntry& r = l->e[i];
    char* raw = XmTextGetString(w);
    retire(l, r, r.value);
    // The buffer from XmTextGetString becomes the value itself and is owned by the list. It has to
    // be released with XtFree, which is what free_value does for this group.
    r.value.v = reinterpret_cast<XtArgVal>(raw);
    r.value.owned = raw != nullptr;
    r.value_text.text = raw ? raw : "";
    r.value_text.number = static_cast<long>(r.value.v);
}

// Flips only the recorded switch. The widget's callback list changes when apply_changes or
// set_editor runs.
void edit_callback(ResourceEntry& r, Widget w) {
    if (r.value.v) {
        r.value.v = 0;
        set_label(w, " OFF ");
        printf("unsetting callback value = %ld\n", static_cast<long>(r.value.v));
    } else {
        r.value.v = reinterpret_cast<XtArgVal>(registry_callback);
        set_label(w, " ON  ");
        printf("setting callback value = %ld\n", static_cast<long>(r.value.v));
    }
}

void editor_handler(Widget w, XtPointer, XtPointer call) {
    ResourceList* l = g.list;
    // Rows are found by widget, so an editor that fires while g.list is null or holds another list
    // ends in the message below.
    int i = l ? find_editor(l, w) : -1;
    if (i < 0) {
        show_message("error in get position.");
        return;
    }
    ResourceEntry& r = l->e[static_cast<size_t>(i)];
    switch (r.group) {
    case kNumeric:
        r.value.v = static_cast<XmScaleCallbackStruct*>(call)->value;
        break;
    case kBoolean:
        // The negation yields exactly 0 or 1, which set_editor relies on when it compares with 1.
        r.value.v = !r.value.v;
        set_label(w, r.value.v ? "True" : "False");
        break;
    case kCompound:
        edit_compound(l, static_cast<size_t>(i), w);
        break;
    case kString:
        edit_string(l, static_cast<size_t>(i), w);
        break;
    case kCallback:
        edit_callback(r, w);
        break;
    case kPixel:
        // The value does not change here; set_pixel is what records a new colour for the row.
        open_colour_dialog(static_cast<size_t>(i));
        break;
    default:
        break;
    }
    fflush(stdout);
}

// Fills the names, types, defining classes and row colours from the class
// chain; returns the chain, the widget's own class first.
std::vector<WidgetClass> list_resources(ResourceList* l, Widget w) {
    std::vector<WidgetClass> chain;
    WidgetClass cls = XtClass(w);
    XtResourceList res;
    Cardinal num;
    XtGetResourceList(cls, &res, &num);
    // The cap keeps the vector within the space build_list reserved, so entries are not moved
    // while the list grows.
    for (Cardinal i = 0; i < num && l->e.size() < kMaxResources; i++) {
        ResourceEntry r;
        r.name = res[i].resource_name;
        r.type = res[i].resource_type;
        r.size = res[i].resource_size;
        r.defining_class = cls->core_class.class_name;
        r.row_colour = g.class_colours[0];
        r.group = type_group(r.type);
        l->e.push_back(r);
    }
    XtFree(reinterpret_cast<char*>(res));
    chain.push_back(cls);
    int level = 1;
    // Works upwards from the widget's class, retagging the leading rows at each step, so the most
    // basic class that has a resource ends up named. If the class has 100 resources, its
    // superclass 60 and Core 40, rows 0 to 39 finish as Core, 40 to 59 as the superclass, and 60
    // to 99 keep the widget's class. This depends on a superclass's resources coming first and in
    // the same order. Xt has classes above Core, but the walk ends there, so their resources are
    // credited to Core.
    for (WidgetClass c = cls; strcmp(c->core_class.class_name, "Core") != 0;) {
        c = c->core_class.superclass;
        if (!c) break;
        chain.push_back(c);
        XtGetResourceList(c, &res, &num);
        for (Cardinal j = 0; j < num && j < l->e.size(); j++) {
            l->e[j].defining_class = c->core_class.class_name;
            l->e[j].row_colour = g.class_colours[level % g.class_colour_count];
        }
        // XtGetResourceList allocates a new array on each call, and the caller has to free it.
        XtFree(reinterpret_cast<char*>(res));
        level++;
    }
    return chain;
}

void show_hierarchy(ResourceList* l, const std::vector<WidgetClass>& chain) {
    // At most ten labels fit the row. A chain of 12 shows levels 11 down to 2.
    size_t shown = chain.size() < 10 ? chain.size() : 10;
    for (size_t k = 0; k < shown; k++) {
        size_t level = chain.size() - 1 - k;  // the most basic class first
        Widget lab = make_label(g.work, chain[level]->core_class.class_name,
                                static_cast<int>(100 * k), 550);
        // level is the index into chain, which equals the level list_resources used for
        // row_colour, so a class label and its rows share a colour. The modulo reuses colours when
        // there are more classes than colours.
        XtVaSetValues(lab, XmNforeground,
                      g.class_colours[level % static_cast<size_t>(g.class_colour_count)],
                      nullptr);
        l->hierarchy.push_back(lab);
    }
    std::string text = "ACTIVE WIDGET: " + g.active_label;
    l->active_label = make_label(g.work, text.c_str(), 350, 35);
    XtVaSetValues(l->active_label, XmNforeground, g.class_colours[0], nullptr);
}

void read_values(ResourceList* l, Widget w) {
    // XtGetValues writes each resource at its own size, perhaps a single byte, into a zeroed long.
    // widen then reads that many bytes back and extends the sign where the type has one. Both
    // vectors get their full size first because the arguments hold the addresses of the slots.
    std::vector<long> slots(l->e.size(), 0);
    std::vector<Arg> args(l->e.size());
    for (size_t i = 0; i < l->e.size(); i++)
        XtSetArg(args[i], const_cast<char*>(l->e[i].name.c_str()), &slots[i]);
    XtGetValues(w, args.data(), static_cast<Cardinal>(args.size()));
    for (size_t i = 0; i < l->e.size(); i++) {
        ResourceEntry& r = l->e[i];
        size_t size = r.size <= sizeof(long) ? r.size : sizeof(long);
        r.value.v = widen(&slots[i], size, type_is_signed(r.type));
    }
    // A table read from the widget is as long as its count resource says.
    for (ResourceEntry& r : l->e) {
        const char* count = is_table(r) ? count_of_table(r.name) : nullptr;
        if (!count) continue;
        // Needs a second pass over the list, since a count resource may stand after its table. A
        // null table gets 0 items whatever the count says, so loops over it do nothing.
        for (const ResourceEntry& c : l->e)
            if (c.name == count) r.value.count = r.value.v ? c.value.v : 0;
    }
}

}  // namespace

// Returns an array the caller owns and releases with free_table, using the same count. Without
// items the result is nullptr and the count 0.
XmString* parse_compound_text(const std::string& text, int* count) {
    bool comma = false;
    std::vector<std::string> items = split_compound_text(text, &comma);
    *count = static_cast<int>(items.size());
    if (items.empty()) return nullptr;
    XmString* t = reinterpret_cast<XmString*>(XtMalloc(sizeof(XmString) * items.size()));
    for (size_t i = 0; i < items.size(); i++) {
        t[i] = mc::xmstring_make(items[i]);
        if (comma) printf("arry [%d] = %s\n", static_cast<int>(i), items[i].c_str());
    }
    if (comma) printf("list found....str = %s\n", text.c_str());
    else printf("no list....normal packing, str = %s\n", text.c_str());
    return t;
}

// Count must be the number of strings in the array; too small a number would leave the rest
// allocated, and too large a one would read past the end.
void free_table(XmString* t, long count) {
    if (!t) return;
    for (long i = 0; i < count; i++) XmStringFree(t[i]);
    XtFree(reinterpret_cast<char*>(t));
}

ResourceList* build_list(Widget w) {
    auto* l = new ResourceList;
    // Argument lists and callback client data point at the names inside these entries, so they
    // must not move once in use.
    l->e.reserve(kMaxResources);
    Widget vbar = nullptr;
    XtVaGetValues(g.scroller, XmNverticalScrollBar, &vbar, nullptr);
    if (vbar) XtUnmanageChild(vbar);
    Arg a[8];
    int n = 0;
    XtSetArg(a[n], XmNx, 0); n++;
    XtSetArg(a[n], XmNy, 0); n++;
    XtSetArg(a[n], XmNheight, 1500); n++;
    XtSetArg(a[n], XmNwidth, 850); n++;
    XtSetArg(a[n], XmNshadowThickness, 0); n++;
    XtSetArg(a[n], XmNresizePolicy, 2); n++;
    l->region = XmCreateBulletinBoard(g.scroller, const_cast<char*>("Form"), a, n);
    XtVaSetValues(g.scroller, XmNworkWindow, l->region, nullptr);
    l->class_name = XtClass(w)->core_class.class_name;
    // list_resources has to run first, as it fills the rows that the labels, read_values and
    // create_editor work on. show_hierarchy also reads g.active_label, which the caller must have
    // set by now.
    show_hierarchy(l, list_resources(l, w));
    for (size_t i = 0; i < l->e.size(); i++) {
        char text[64];
        snprintf(text, sizeof text, "%-20s%-20s", l->e[i].name.c_str(), l->e[i].type.c_str());
        Widget row = make_label(l->region, text, 0, static_cast<int>(50 * i));
        XtVaSetValues(row, XmNbackground, l->e[i].row_colour, nullptr);
    }
    read_values(l, w);
    for (size_t i = 0; i < l->e.size(); i++) {
        l->e[i].editor = create_editor(l, i);
        l->e[i].saved = l->e[i].value;
        l->e[i].saved.owned = false;  // one owner: the value
    }
    XtManageChild(l->region);
    // The region does not grow by itself inside the scrolled window; without
    // this the rows past its first 1500 pixels could never be reached.
    Dimension need = static_cast<Dimension>(50 * l->e.size() + 50);
    // Reached from the 30th row on: 29 rows need exactly 1500, 30 need 1550.
    if (need > 1500) XtVaSetValues(l->region, XmNheight, need, nullptr);
    if (vbar) XtManageChild(vbar);
    return l;
}

// Null is accepted. Passing false for free_values leaves owned strings and tables allocated.
// g.list is not cleared here, so a caller that destroys the current list has to reset it.
void destroy_list(ResourceList* l, bool free_values) {
    if (!l) return;
    if (l->region) XtDestroyWidget(l->region);
    if (l->active_label) XtDestroyWidget(l->active_label);
    // These labels are children of g.work, so destroying the region does not take them along as it
    // does the rows and editors.
    for (Widget h : l->hierarchy) XtDestroyWidget(h);
    if (free_values) {
        for (const ResourceEntry& r : l->e) {
            free_value(r.value, r.group, is_table(r));
            // When value and saved share a pointer it must be freed once only.
            if (r.saved.v != r.value.v) free_value(r.saved, r.group, is_table(r));
        }
        for (const ResourceList::Retired& r : l->retired) free_value(r.value, r.group, r.table);
    }
    delete l;
}

// Loads v into the editor and makes it both the current and the saved value. cancel_changes passes
// the row's own saved, so v may be r.saved itself and has to be read before r.saved is replaced.
void set_editor(ResourceList* l, size_t i, const Value& v) {
    ResourceEntry& r = l->e[i];
    switch (r.group) {
    case kNumeric:
        scale_show(r.editor, v.v);
        break;
    case kBoolean:
        set_label(r.editor, v.v == 1 ? "True" : "False");
        break;
    case kCompound: {
        std::string text = compound_text(r, v);
        set_field(r.editor, text);
        r.value_text.text = v.v ? text : "Null_String";
        retire(l, r, r.value);
        // A pointer shared by both must enter the retired list once, or destroy_list would free it
        // twice.
        if (r.saved.v != r.value.v) retire(l, r, r.saved);
        // Two separate copies are made, so that value and saved each own their string and a later
        // edit can retire one without touching the other.
        r.value = compound_value(r, text);
        r.saved = compound_value(r, text);
        r.value_text.number = r.value.count;
        if (is_table(r)) {
            printf("we have a list of strings in auto...\n");
            XmString* t = reinterpret_cast<XmString*>(r.value.v);
            for (long k = 0; k < r.value.count; k++) {
                printf("count = %d, i = %d\n", static_cast<int>(r.value.count),
                       static_cast<int>(k));
                printf("name = %s\n", mc::xmstring_first(t[k]).c_str());
            }
        }
        return;
    }
    case kString: {
        // Copied out before saved is overwritten below, because v may refer to it.
        std::string text = v.v ? reinterpret_cast<char*>(v.v) : "";
        bool none = !v.v;
        set_field(r.editor, text);
        retire(l, r, r.value);
        if (r.saved.v != r.value.v) retire(l, r, r.saved);
        r.value = Value{none ? 0 : reinterpret_cast<XtArgVal>(XtNewString(text.c_str())), !none, 0};
        r.saved = Value{none ? 0 : reinterpret_cast<XtArgVal>(XtNewString(text.c_str())), !none, 0};
        r.value_text.text = none ? "Null_String" : text;
        r.value_text.number = static_cast<long>(r.value.v);
        return;
    }
    case kCallback:
        // Removing first keeps our callback from being registered twice. Unlike the other kinds,
        // this one changes the active widget at once.
        remove_ours(r);
        if (v.v) {
            set_label(r.editor, " ON  ");
            XtAddCallback(g.active, const_cast<char*>(r.name.c_str()),
                          reinterpret_cast<XtCallbackProc>(v.v),
                          const_cast<char*>(r.name.c_str()));
        } else {
            set_label(r.editor, " OFF ");
        }
        break;
    case kPixel:
        set_colours(r.editor, static_cast<Pixel>(v.v));
        break;
    default:
        return;
    }
    // These kinds hold plain numbers, so nothing is owned and both fields can carry the same
    // value.
    r.value = Value{v.v, false, 0};
    r.saved = r.value;
}

// Leaves saved alone, so cancel_changes can still bring back the earlier colour; the widget itself
// changes at the next apply.
void set_pixel(ResourceList* l, size_t i, Pixel p, const std::string& name) {
    ResourceEntry& r = l->e[i];
    r.value.v = static_cast<XtArgVal>(p);
    set_colours(r.editor, p);
    r.value_text.text = name;
    r.value_text.number = static_cast<long>(p);
}

void apply_changes(Widget, XtPointer, XtPointer) {
    ResourceList* l = g.list;
    if (!g.active || !l) {
        show_message("no active widget selected.");
        return;
    }
    // The widget is taken out of its parent's layout while its resources change and is managed
    // again after the update.
    XtUnmanageChild(g.active);
    std::vector<Arg> args;
    for (ResourceEntry& r : l->e) {
        // Callback lists are left to the widget: the toolkit keeps its own
        // entries there (a drop site's clean-up on destroyCallback), and
        // emptying them crashes it later. Ours are added below.
        if (!r.editable || r.group == kCallback) continue;
        XtArgVal v = r.value.v;
        // A count above its table's items would make the widget read past them.
        if (const char* table = counted_table(r.name)) {
            long items = table_count(l, table);
            // A count of 5 over a table of 3 items becomes 3, in the row, on the scale and in the
            // argument sent. A negative result means there is no such table, and the count goes
            // out as it is.
            if (items >= 0 && v > items) {
                v = r.value.v = items;
                scale_show(r.editor, items);
            }
        }
        if (is_table(r)) {
            printf("IN APPLY name [%d] = %s, value = %ld\n", static_cast<int>(&r - &l->e[0]),
                   r.name.c_str(), static_cast<long>(r.value.v));
            XmString* t = reinterpret_cast<XmString*>(r.value.v);
            for (long k = 0; t && k < r.value.count; k++)
                printf("string [%d] = %s\n", static_cast<int>(k),
                       mc::xmstring_first(t[k]).c_str());
        }
        Arg a;
        XtSetArg(a, const_cast<char*>(r.name.c_str()), v);
        // Every editable row outside the callback group is sent, changed or not, in one
        // XtSetValues call.
        args.push_back(a);
    }
    XtSetValues(g.active, args.data(), static_cast<Cardinal>(args.size()));
    XtManageChild(g.active);
    for (ResourceEntry& r : l->e) {
        if (r.group != kCallback) continue;
        // Done even when the switch is off, which is how turning it off takes effect. When it is
        // on, this keeps repeated applies from stacking up entries.
        remove_ours(r);
        if (!r.value.v) continue;
        XtAddCallback(g.active, const_cast<char*>(r.name.c_str()), registry_callback,
                      const_cast<char*>(r.name.c_str()));
        printf("in call, %s, %ld\n", r.name.c_str(), static_cast<long>(r.value.v));
    }
    fflush(stdout);
}

void cancel_changes(Widget w, XtPointer, XtPointer) {
    ResourceList* l = g.list;
    if (!g.active || !l) {
        show_message("no active widget selected.");
        return;
    }
    // apply_changes does not update saved, so cancelling after an apply still goes back to the
    // values from build_list or the last set_editor. The apply that follows sends them to the
    // widget.
    for (size_t i = 0; i < l->e.size(); i++) set_editor(l, i, l->e[i].saved);
    apply_changes(w, nullptr, nullptr);
}

}  // namespace tv
