// kesh's widget-hierarchy window, a button for every widget of the program,
// and the property window listing one widget's resources.
#include <X11/IntrinsicP.h>
#include <Xm/BulletinB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/ScrolledW.h>
#include <Xm/TextF.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <functional>

#include "app.h"
#include "xmtext.h"

namespace {

// XtParent of this form is its dialog shell, which show_hierarchy destroys and is_own_window
// compares. It is null while no such window exists.
Widget hierarchy = nullptr;             // the form of the newest hierarchy window
Widget propsheet = nullptr;             // the property window's form, made once
Widget shown = nullptr;                 // the widget it shows
Widget prop_label = nullptr, prop_arg = nullptr, prop_val = nullptr;

// Destroy callback of both the hierarchy form and the shown widget. The comparisons matter: a
// destroy asked for inside a callback is carried out after that callback returns, so the old form
// can report here when hierarchy already names its successor, which must stay.
void forget(Widget w, XtPointer, XtPointer) {
    if (w == hierarchy) hierarchy = nullptr;
    if (w == shown) shown = nullptr;
}

// Depth first, popups before normal children, each list last to first;
// `visit` false leaves out the widget's own children.
void walk(Widget w, int depth, const std::function<bool(Widget, int)>& visit) {
    if (!visit(w, depth)) return;
    // Gadgets are objects without a popup list.
    if (XtIsWidget(w))
        for (Cardinal i = w->core.num_popups; i-- > 0;) walk(w->core.popup_list[i], depth + 1, visit);
    if (!XtIsComposite(w)) return;
    auto* c = reinterpret_cast<CompositeWidget>(w);
    // Cardinal is unsigned, so the index is tested before it is lowered: with 3 children it runs
    // 2, 1, 0, and with none the body is skipped.
    for (Cardinal i = c->composite.num_children; i-- > 0;) walk(c->composite.children[i], depth + 1, visit);
}

// XmCreateFormDialog wraps each form in a shell of its own, and that shell is what a walk from the
// application shell meets first, hence the comparison with the parent.
bool is_own_window(Widget w) {
    return (hierarchy && w == XtParent(hierarchy)) || (propsheet && w == XtParent(propsheet));
}

// A listed widget may have been destroyed since: it is shown only while the
// program still has it.
bool still_there(Widget target) {
    // target is compared and not dereferenced, since it may point at freed memory. The search goes
    // through the living tree from the application shell, and after a hit the remaining calls
    // return at their first test.
    bool found = false;
    Widget root = kesh_ui::app_shell();
    std::function<void(Widget)> look = [&](Widget w) {
        if (found || w == target) {
            found = true;
            return;
        }
        if (XtIsWidget(w))
            for (Cardinal i = 0; i < w->core.num_popups; ++i) look(w->core.popup_list[i]);
        if (!XtIsComposite(w)) return;
        auto* c = reinterpret_cast<CompositeWidget>(w);
        for (Cardinal i = 0; i < c->composite.num_children; ++i) look(c->composite.children[i]);
    };
    look(root);
    return found;
}

bool starts(const char* s, const char* prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

// One resource's line: its name, class, type and value.
std::string resource_line(Widget w, const XtResource& r) {
    std::string line = std::string(r.resource_name) + " " + r.resource_class + " " + r.resource_type + " ";
    // XtGetValues writes resource_size bytes at the address in the Arg. The union gives it room
    // for up to 32 and lets the value be read back at its own width, whatever the byte order.
    union {
        char c;
        short s;
        int i;
        long l;
        void* p;
        char bytes[32];
    } v;
    memset(&v, 0, sizeof v);
    // A larger resource would be written past the end of v, so it is listed with a question mark
    // and not fetched.
    if (r.resource_size > sizeof v) return line + "?";
    Arg a;
    XtSetArg(a, r.resource_name, &v);
    XtGetValues(w, &a, 1);
    // The unsigned casts stop sign extension: a one-byte 0xff becomes 255. A size other than 1, 2
    // or 4 is read as a long.
    unsigned long raw = r.resource_size == 1   ? static_cast<unsigned char>(v.c)
                        : r.resource_size == 2 ? static_cast<unsigned short>(v.s)
                        : r.resource_size == 4 ? static_cast<unsigned int>(v.i)
                                               : static_cast<unsigned long>(v.l);
    const char* type = r.resource_type;
    char buf[64];
    // Only a plain String or XmString is read as text: a table of them
    // ("StringTable", "XmStringTable") is a pointer to pointers.
    if (starts(type, "StringDir")) {
        snprintf(buf, sizeof buf, "%d", static_cast<int>(raw));
        return line + buf;
    }
    if (strcmp(type, "String") == 0) {
        const char* s = static_cast<const char*>(v.p);
        return line + (s ? std::string(s).substr(0, 40) : "NIL");
    }
    if (strcmp(type, "Boolean") == 0) return line + (raw ? "ON" : "OFF");
    if (strcmp(type, "XmString") == 0) {
        std::string t = v.p ? mc::xmstring_first(static_cast<XmString>(v.p)) : "";
        return line + (t.empty() ? "NIL" : t.substr(0, 40));
    }
    if (strcmp(type, "Position") == 0) {
        // Positions are signed, so this reads v.s: -5 prints as -5, where raw holds 65531.
        snprintf(buf, sizeof buf, "%d", static_cast<int>(v.s));
        return line + buf;
    }
    if (strcmp(type, "Dimension") == 0 || strcmp(type, "Integer") == 0) {
        // A two-byte value prints unsigned, so 65535 stays 65535. A four-byte one passes through
        // unsigned and back to int, which gives a negative its sign again.
        snprintf(buf, sizeof buf, "%d", static_cast<int>(r.resource_size == 2 ? raw : static_cast<unsigned>(v.i)));
        return line + buf;
    }
    snprintf(buf, sizeof buf, "0x%lx", raw);
    return line + buf;
}

void show_properties(Widget w) {
    XtResourceList list = nullptr;
    Cardinal n = 0;
    XtGetResourceList(XtClass(w), &list, &n);
    std::string text = "Resources\n";
    for (Cardinal i = 0; i < n && i < 70; ++i) text += resource_line(w, list[i]) + "\n";
    XtFree(reinterpret_cast<char*>(list));
    XmString s = mc::xmstring_make(text);
    XtVaSetValues(prop_label, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

// Numbers, Booleans and pixels only: any other resource given a number
// would be taken as a pointer.
bool settable(const char* type) {
    static const char* const kTypes[] = {"Position", "Dimension", "HorizontalPosition",
                                         "VerticalPosition", "HorizontalDimension",
                                         "VerticalDimension", "Int", "Integer", "Short",
                                         "Cardinal", "Boolean", "Bool", "Pixel"};
    for (const char* t : kTypes)
        if (strcmp(type, t) == 0) return true;
    return false;
}

// The name typed must be a resource of the shown widget's class and of a settable type before the
// value is touched; otherwise one message covers both cases. shown is null if the widget was
// destroyed while the window stayed up.
void prop_ok(Widget, XtPointer, XtPointer) {
    if (!shown) return;
    std::string name = kesh_ui::text_of(prop_arg), val = kesh_ui::text_of(prop_val);
    XtResourceList list = nullptr;
    Cardinal n = 0;
    XtGetResourceList(XtClass(shown), &list, &n);
    bool ok = false;
    for (Cardinal i = 0; i < n && !ok; ++i)
        ok = name == list[i].resource_name && settable(list[i].resource_type);
    XtFree(reinterpret_cast<char*>(list));
    if (!ok) return kesh_ui::post_message("fail_resource_type", {name});
    // Base 0 takes decimal, 0x and leading-zero octal: 0x10 is 16 and 010 is 8. Text that is not a
    // number gives 0, so a Boolean is typed as 1 or 0.
    XtVaSetValues(shown, name.c_str(), static_cast<XtArgVal>(strtol(val.c_str(), nullptr, 0)), nullptr);
    show_properties(shown);
}

void make_propsheet() {
    Arg a[] = {{const_cast<char*>(XmNwidth), 300}, {const_cast<char*>(XmNheight), 300},
               {const_cast<char*>(XmNautoUnmanage), False}};
    propsheet = XmCreateFormDialog(kesh_ui::app_shell(), const_cast<char*>("propsheet"), a, XtNumber(a));
    Widget ok = XtVaCreateManagedWidget("ok", xmPushButtonWidgetClass, propsheet, XmNtopAttachment,
                                        XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
    XtAddCallback(ok, XmNactivateCallback, prop_ok, nullptr);
    prop_arg = XtVaCreateManagedWidget("arg", xmTextFieldWidgetClass, propsheet, XmNcolumns, 12,
                                       XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
                                       XmATTACH_WIDGET, XmNleftWidget, ok, nullptr);
    prop_val = XtVaCreateManagedWidget("val", xmTextFieldWidgetClass, propsheet, XmNcolumns, 8,
                                       XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
                                       XmATTACH_WIDGET, XmNleftWidget, prop_arg, XmNrightAttachment,
                                       XmATTACH_FORM, nullptr);
    Widget sw = XtVaCreateManagedWidget(
        "sw", xmScrolledWindowWidgetClass, propsheet, XmNscrollingPolicy, XmAUTOMATIC,
        XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, prop_arg, XmNleftAttachment, XmATTACH_FORM,
        XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    prop_label = XtVaCreateManagedWidget("label", xmLabelWidgetClass, sw, XmNalignment,
                                         XmALIGNMENT_BEGINNING, nullptr);
}

void open_properties(Widget, XtPointer data, XtPointer) {
    Widget w = static_cast<Widget>(data);
    if (!still_there(w)) return;
    if (!propsheet) make_propsheet();
    // The callback moves with shown, so a widget looked at and left does not keep it, and opening
    // the same widget twice leaves one registration.
    if (shown) XtRemoveCallback(shown, XtNdestroyCallback, forget, nullptr);
    shown = w;
    XtAddCallback(w, XtNdestroyCallback, forget, nullptr);
    show_properties(w);
    XtManageChild(propsheet);
}

}  // namespace

namespace kesh_ui {

void show_hierarchy(Widget root) {
    if (hierarchy) XtDestroyWidget(XtParent(hierarchy));
    Arg a[] = {{const_cast<char*>(XmNwidth), 300}, {const_cast<char*>(XmNheight), 300},
               {const_cast<char*>(XmNautoUnmanage), False}};
    hierarchy = XmCreateFormDialog(app_shell(), const_cast<char*>("hierarchy"), a, XtNumber(a));
    XtVaSetValues(XtParent(hierarchy), XmNallowShellResize, True, nullptr);
    XtAddCallback(hierarchy, XmNdestroyCallback, forget, nullptr);
    Widget sw = XtVaCreateManagedWidget(
        "sw", xmScrolledWindowWidgetClass, hierarchy, XmNscrollingPolicy, XmAUTOMATIC,
        XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
        XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    Widget nesting = XtVaCreateManagedWidget("nesting", xmBulletinBoardWidgetClass, sw, nullptr);
    std::vector<Widget> buttons;
    Position column = 0, y = 5;
    walk(root, 0, [&](Widget w, int depth) {
        // The form under construction must not list its own growing buttons, and a predecessor
        // destroyed above can still hang in the tree until its destruction is carried out.
        if (is_own_window(w) || w->core.being_destroyed) return false;
        // Once y passes 600 the buttons go on at the top of a new column. With the indent of 5 a
        // level, a depth of 3 in the second column gives x = 125 + 15 = 140.
        if (y > 600) column += 125, y = 5;
        Widget b = XtVaCreateWidget(XtName(w), xmPushButtonGadgetClass, nesting, XmNx,
                                    static_cast<Position>(column + 5 * depth), XmNy, y, nullptr);
        // The listed widget itself is the client data. It may be gone by the time of the press,
        // which open_properties checks first.
        XtAddCallback(b, XmNactivateCallback, open_properties, w);
        Dimension h = 0;
        XtVaGetValues(b, XmNheight, &h, nullptr);
        y = static_cast<Position>(y + (h ? h : 20));
        buttons.push_back(b);
        return true;
    });
    XtManageChildren(buttons.data(), static_cast<Cardinal>(buttons.size()));
    XtManageChild(hierarchy);
}

}  // namespace kesh_ui
