// prossel: a list of 17 Motif dialog and box kinds; a work area sets the
// style a new instance gets, and four buttons create, destroy, manage and
// unmanage one instance of the chosen kind.
#include <Xm/CascadeB.h>
#include <Xm/Command.h>
#include <Xm/FileSB.h>
#include <Xm/Form.h>
#include <Xm/BulletinB.h>
#include <Xm/Frame.h>
#include <Xm/List.h>
#include <Xm/MainW.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/SelectioB.h>
#include <Xm/ToggleBG.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "xmtext.h"

namespace {

using Maker = Widget (*)(Widget, String, ArgList, Cardinal);

// The chosen list row picks a kind, and the buttons act on the single instance that g.slot keeps
// for it. One index ties this together: the row of kKinds, the list position less one, the slot,
// and the client data of the destroy callback. choose sets the toggles to suit the kind,
// make_instance reads them when it builds a widget, and work_area_cb stores the result, while
// slot_gone_cb clears a slot whose widget dies. main builds the widgets first and then feeds
// list_cb a made-up selection of the first row, because choose needs the toggles to exist.
struct Kind {
    const char* name;
    Maker dialog;              // null: a box kind, shown in a shell of its own
    // A pointer to the class variable, whose address is a constant the table can hold; the class
    // itself is read only when a box is created.
    WidgetClass* box_class;    // box kinds
    int dialog_type;           // box kinds: -1 for none
};

// For example, "command" has index 2, list position 3 and slot 2. The list items, the slots and
// kKindCount are all sized from this table, so reordering or adding rows keeps them in step.
const Kind kKinds[] = {
    {"bulletin board", nullptr, &xmBulletinBoardWidgetClass, -1},
    {"bulletin board dialog", XmCreateBulletinBoardDialog, nullptr, -1},
    {"command", nullptr, &xmCommandWidgetClass, XmDIALOG_COMMAND},
    {"error dialog", XmCreateErrorDialog, nullptr, -1},
    {"file selection box", nullptr, &xmFileSelectionBoxWidgetClass, XmDIALOG_FILE_SELECTION},
    {"file selection dialog", XmCreateFileSelectionDialog, nullptr, -1},
    {"form", nullptr, &xmFormWidgetClass, -1},
    {"form dialog", XmCreateFormDialog, nullptr, -1},
    {"information dialog", XmCreateInformationDialog, nullptr, -1},
    {"message box", nullptr, &xmMessageBoxWidgetClass, XmDIALOG_INFORMATION},
    {"message dialog", XmCreateMessageDialog, nullptr, -1},
    {"prompt dialog", XmCreatePromptDialog, nullptr, -1},
    {"question dialog", XmCreateQuestionDialog, nullptr, -1},
    {"selection box", nullptr, &xmSelectionBoxWidgetClass, XmDIALOG_SELECTION},
    {"selection dialog", XmCreateSelectionDialog, nullptr, -1},
    {"warning dialog", XmCreateWarningDialog, nullptr, -1},
    {"working dialog", XmCreateWorkingDialog, nullptr, -1},
};
constexpr int kKindCount = sizeof kKinds / sizeof kKinds[0];

enum MenuTag { kExit = 0, kHelp = 1 };
enum WorkTag { kCreate = 0, kDestroy = 1, kManage = 2, kUnmanage = 3 };

struct State {
    int kind = 0;
    // Starts out opposite to kind 0, which is a box, so the first choose(0) sees a change and sets
    // the toggles and buttons.
    bool is_dialog = true;
    // Must agree with the entry the option menu shows at start, "any", which also carries 2.
    int resize_policy = 2;
    Widget slot[kKindCount] = {};
    Widget list = nullptr;
    Widget work_area = nullptr, modeless = nullptr, app_modal = nullptr, sys_modal = nullptr;
    Widget auto_unmanage = nullptr, default_position = nullptr;
    Widget manage = nullptr, unmanage = nullptr;
} g;

// XtSetArg names its index twice, so the count moves here.
void add_arg(Arg* a, Cardinal& n, String name, XtArgVal value) {
    // There is no bounds check: the caller's array must have room for every call made on it.
    XtSetArg(a[n], name, value);
    n++;
}
template <typename T>
void add_arg(Arg* a, Cardinal& n, String name, T value) {
    // The cast makes the value an exact XtArgVal, for which the plain overload above wins over
    // this template, so the call does not recurse.
    add_arg(a, n, name, (XtArgVal)value);
}

XtPointer tag(long n) { return reinterpret_cast<XtPointer>(n); }
long untag(XtPointer p) { return reinterpret_cast<long>(p); }

void menu_cb(Widget, XtPointer t, XtPointer) {
    switch (untag(t)) {
    case kExit:
        printf("prossel: exiting...\n");
        exit(0);
    case kHelp:
        printf("prossel: help reqested\n");
        break;
    default:
        printf("prossel: unexpected tag in menu callback\n");
    }
    fflush(stdout);
}

// The value is only stored: make_instance passes it to the next widget, and existing ones keep
// theirs.
void policy_cb(Widget, XtPointer t, XtPointer) { g.resize_policy = static_cast<int>(untag(t)); }

// The slot must never keep a widget that is gone, whoever destroyed it (a
// window manager's close destroys a box's shell).
void slot_gone_cb(Widget w, XtPointer k, XtPointer) {
    Widget& s = g.slot[untag(k)];
    // When create replaces an instance, Xt puts off the old one's destroy callbacks until the
    // button callback has returned, and by then the slot holds the new widget. The comparison
    // keeps that one from being cleared.
    if (s == w) s = nullptr;
}

void set_toggle(Widget t, bool on, bool sensitive) {
    XmToggleButtonGadgetSetState(t, on, True);
    XtSetSensitive(t, sensitive);
}

void choose(int kind) {
    if (kind < 0 || kind >= kKindCount) return;
    g.kind = kind;
    bool dialog = kKinds[kind].dialog != nullptr;
    // Moving between two kinds of the same sort leaves the user's toggle settings alone.
    if (dialog == g.is_dialog) return;
    g.is_dialog = dialog;
    set_toggle(g.work_area, !dialog, !dialog);
    set_toggle(g.modeless, dialog, dialog);
    set_toggle(g.app_modal, false, dialog);
    set_toggle(g.sys_modal, false, dialog);
    set_toggle(g.auto_unmanage, dialog, dialog);
    set_toggle(g.default_position, dialog, dialog);
    // A box is managed and popped up as it is created, so only dialogs get these two buttons.
    XtSetSensitive(g.manage, dialog);
    XtSetSensitive(g.unmanage, dialog);
}

void list_cb(Widget, XtPointer, XtPointer call) {
    // Motif counts list positions from 1, so "command" at position 3 gives index 2; a position of
    // 0 becomes -1, which choose ignores.
    choose(static_cast<XmListCallbackStruct*>(call)->item_position - 1);
}

Widget create_dialog_box(int kind, ArgList args, Cardinal n) {
    const Kind& k = kKinds[kind];
    if (!k.box_class) {
        printf("prossel: unexpected tag in CreateDialogBox");
        fflush(stdout);
        return nullptr;
    }
    Widget shell = XtVaCreatePopupShell(k.name, topLevelShellWidgetClass, g.list,
                                        XmNallowShellResize, True, nullptr);
    // The caller's array is already full with five entries, so they are copied to one with room
    // for the dialog type as a sixth.
    Arg all[8];
    for (Cardinal i = 0; i < n; i++) all[i] = args[i];
    if (k.dialog_type >= 0) add_arg(all, n, XmNdialogType, k.dialog_type);
    Widget box = XtCreateWidget(k.name, *k.box_class, shell, all, n);
    // The box is managed before its shell is realized so that the shell takes its size from the
    // box. XtGrabNone leaves the main window usable.
    XtManageChild(box);
    XtRealizeWidget(shell);
    XtPopup(shell, XtGrabNone);
    return box;
}

Widget make_instance(int kind) {
    // The first modal toggle found on wins; "work area" has no test of its own and ends as
    // modeless, just like "modeless".
    unsigned char style = XmToggleButtonGadgetGetState(g.app_modal)   ? XmDIALOG_PRIMARY_APPLICATION_MODAL
                          : XmToggleButtonGadgetGetState(g.sys_modal) ? XmDIALOG_SYSTEM_MODAL
                                                                      : XmDIALOG_MODELESS;
    XmString title = mc::xmstring_make(kKinds[kind].name);
    Arg args[5];
    Cardinal n = 0;
    add_arg(args, n, XmNdialogStyle, style);
    add_arg(args, n, XmNautoUnmanage, XmToggleButtonGadgetGetState(g.auto_unmanage));
    add_arg(args, n, XmNdefaultPosition, XmToggleButtonGadgetGetState(g.default_position));
    add_arg(args, n, XmNdialogTitle, title);
    add_arg(args, n, XmNresizePolicy, g.resize_policy);
    // A dialog maker returns the widget inside a new dialog shell, still unmanaged, so it shows
    // only after "manage"; a box kind is on screen at once.
    Widget w = kKinds[kind].dialog
                   ? kKinds[kind].dialog(g.list, const_cast<char*>(kKinds[kind].name), args, n)
                   : create_dialog_box(kind, args, n);
    XmStringFree(title);
    if (w) XtAddCallback(w, XmNdestroyCallback, slot_gone_cb, tag(kind));
    return w;
}

void destroy_with_shell(Widget w) {
    // Each instance sits in a shell made for it, and destroying only the widget would leave that
    // shell behind empty. Destroying the shell takes the widget with it.
    Widget p = XtParent(w);
    XtDestroyWidget(p && XtIsShell(p) ? p : w);
}

void work_area_cb(Widget, XtPointer t, XtPointer) {
    Widget& s = g.slot[g.kind];
    switch (untag(t)) {
    case kCreate:
        if (s) destroy_with_shell(s);
        s = make_instance(g.kind);
        break;
    case kDestroy:
        if (s) {
            XtUnmanageChild(s);
            destroy_with_shell(s);
            // Cleared at once, because the destroy callback may run only after this callback has
            // returned.
            s = nullptr;
        }
        break;
    case kManage:
        // Manage works without a prior create, and does nothing more if the creation fails.
        if (!s) s = make_instance(g.kind);
        if (s) XtManageChild(s);
        break;
    case kUnmanage:
        if (s) XtUnmanageChild(s);
        break;
    default:
        printf("prossel: unexpected tag in WorkAreaCB\n");
        fflush(stdout);
    }
}

Widget push(Widget parent, const char* name, WidgetClass cls, XtCallbackProc cb, long t) {
    Widget b = XtVaCreateManagedWidget(name, cls, parent, nullptr);
    XtAddCallback(b, XmNactivateCallback, cb, tag(t));
    return b;
}

Widget toggle(Widget parent, const char* name, bool set) {
    return XtVaCreateManagedWidget(name, xmToggleButtonGadgetClass, parent, XmNset, set,
                                   XmNshadowThickness, 0, nullptr);
}

void build_menu_bar(Widget main_w) {
    Widget bar = XmCreateMenuBar(main_w, const_cast<char*>("menu_bar"), nullptr, 0);
    Widget pane = XmCreatePulldownMenu(bar, const_cast<char*>("menu_pane"), nullptr, 0);
    push(pane, "Exit", xmPushButtonWidgetClass, menu_cb, kExit);
    XtVaCreateManagedWidget("Actions", xmCascadeButtonWidgetClass, bar, XmNsubMenuId, pane,
                            nullptr);
    // With no submenu, this cascade button calls menu_cb directly when clicked. XmNmenuHelpWidget
    // moves it to the far end of the bar.
    Widget help = push(bar, "Help", xmCascadeButtonWidgetClass, menu_cb, kHelp);
    XtVaSetValues(bar, XmNmenuHelpWidget, help, nullptr);
    XtManageChild(bar);
}

Widget frame(Widget form, const char* name, Widget above, bool last) {
    Arg a[8];
    Cardinal n = 0;
    add_arg(a, n, XmNshadowType, XmSHADOW_ETCHED_IN);
    add_arg(a, n, XmNleftAttachment, XmATTACH_FORM);
    add_arg(a, n, XmNrightAttachment, XmATTACH_FORM);
    // The frames form a column: the first hangs from the form's top, later ones sit 10 units below
    // the one above, and the last is also tied to the bottom so that it takes up the spare height.
    if (above) {
        add_arg(a, n, XmNtopAttachment, XmATTACH_WIDGET);
        add_arg(a, n, XmNtopWidget, above);
        add_arg(a, n, XmNtopOffset, 10);
    } else {
        add_arg(a, n, XmNtopAttachment, XmATTACH_FORM);
    }
    if (last) add_arg(a, n, XmNbottomAttachment, XmATTACH_FORM);
    return XtCreateManagedWidget(name, xmFrameWidgetClass, form, a, n);
}

void build_work_area(Widget box) {
    Widget form = XtVaCreateManagedWidget("work_area", xmFormWidgetClass, box, nullptr);

    Widget f1 = frame(form, "frame", nullptr, false);
    Widget pane = XmCreatePulldownMenu(f1, const_cast<char*>("menu_pane"), nullptr, 0);
    Widget any = push(pane, "any", xmPushButtonWidgetClass, policy_cb, 2);
    push(pane, "grow", xmPushButtonWidgetClass, policy_cb, 1);
    push(pane, "none", xmPushButtonWidgetClass, policy_cb, 0);
    XmString label = mc::xmstring_make("resize policy");
    Arg a[3];
    XtSetArg(a[0], XmNlabelString, label);
    XtSetArg(a[1], XmNsubMenuId, pane);
    XtSetArg(a[2], XmNmenuHistory, any);
    XtManageChild(XmCreateOptionMenu(f1, const_cast<char*>("row_column1"), a, 3));
    XmStringFree(label);

    Widget f2 = frame(form, "frame", f1, false);
    Widget radio = XmCreateRadioBox(f2, const_cast<char*>("row_column1"), nullptr, 0);
    g.work_area = toggle(radio, "work area", true);
    g.modeless = toggle(radio, "modeless", false);
    g.app_modal = toggle(radio, "application modal", false);
    g.sys_modal = toggle(radio, "system modal", false);
    XtManageChild(radio);

    Widget f3 = frame(form, "frame", f2, false);
    Widget rc2 = XtVaCreateManagedWidget("row_column2", xmRowColumnWidgetClass, f3, nullptr);
    g.auto_unmanage = toggle(rc2, "auto unmanage", true);
    g.default_position = toggle(rc2, "default position", true);

    Widget f4 = frame(form, "work_area", f3, true);
    // Two columns filled downwards: create and destroy on the left, manage and unmanage on the
    // right.
    Widget rc3 = XtVaCreateManagedWidget("row_column3", xmRowColumnWidgetClass, f4, XmNpacking,
                                         XmPACK_COLUMN, XmNnumColumns, 2, nullptr);
    push(rc3, "create", xmPushButtonGadgetClass, work_area_cb, kCreate);
    push(rc3, "destroy", xmPushButtonGadgetClass, work_area_cb, kDestroy);
    g.manage = push(rc3, "manage", xmPushButtonGadgetClass, work_area_cb, kManage);
    g.unmanage = push(rc3, "unmanage", xmPushButtonGadgetClass, work_area_cb, kUnmanage);
}

Widget build_selection_box(Widget main_w) {
    XmString items[kKindCount];
    for (int i = 0; i < kKindCount; i++) items[i] = mc::xmstring_make(kKinds[i].name);
    XmString list_label = mc::xmstring_make("Motif Dialog Widgets");
    XmString sel_label = mc::xmstring_make("Active Dialog");
    Arg a[8];
    Cardinal n = 0;
    add_arg(a, n, XmNshadowThickness, 1);
    add_arg(a, n, XmNshadowType, XmSHADOW_OUT);
    add_arg(a, n, XmNtextString, items[0]);
    add_arg(a, n, XmNlistItems, items);
    add_arg(a, n, XmNlistItemCount, kKindCount);
    add_arg(a, n, XmNlistLabelString, list_label);
    add_arg(a, n, XmNselectionLabelString, sel_label);
    Widget box = XmCreateSelectionBox(main_w, const_cast<char*>("selection_box"), a, n);
    for (XmString s : items) XmStringFree(s);
    XmStringFree(list_label);
    XmStringFree(sel_label);

    // The selection box serves only as a list with a text field, so its own buttons and separator
    // are hidden.
    for (unsigned char child : {XmDIALOG_SEPARATOR, XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON,
                                XmDIALOG_APPLY_BUTTON, XmDIALOG_HELP_BUTTON})
        XtUnmanageChild(XmSelectionBoxGetChild(box, child));
    g.list = XmSelectionBoxGetChild(box, XmDIALOG_LIST);
    XtAddCallback(g.list, XmNbrowseSelectionCallback, list_cb, nullptr);
    XtAddCallback(g.list, XmNdefaultActionCallback, list_cb, nullptr);

    Screen* scr = XtScreen(box);
    // On a one-bit screen there are no shades to derive, so the default colours stay. Otherwise
    // the select colour computed from the box's background goes to the list, the text field and
    // whichever scroll bars exist.
    if (DefaultDepthOfScreen(scr) > 1) {
        Pixel bg, fg, top, bottom, select;
        Colormap cmap;
        XtVaGetValues(box, XmNbackground, &bg, XmNcolormap, &cmap, nullptr);
        XmGetColors(scr, cmap, bg, &fg, &top, &bottom, &select);
        Widget sw = XtParent(g.list);
        Widget vsb = nullptr, hsb = nullptr;
        XtVaGetValues(sw, XmNverticalScrollBar, &vsb, XmNhorizontalScrollBar, &hsb, nullptr);
        for (Widget w : {g.list, XmSelectionBoxGetChild(box, XmDIALOG_TEXT), vsb, hsb})
            if (w) XtVaSetValues(w, XmNbackground, select, nullptr);
    }
    // XmSelectionBox accepts an extra child as its work area and lays it out with its own parts.
    build_work_area(box);
    XtManageChild(box);
    return box;
}

}  // namespace

int main(int argc, char** argv) {
    const char* slash = strrchr(argv[0], '/');
    const char* name = slash ? slash + 1 : argv[0];
    XtToolkitInitialize();
    XtAppContext app = XtCreateApplicationContext();
    Display* dpy = XtOpenDisplay(app, nullptr, name, "Brevmoss", nullptr, 0, &argc, argv);
    if (!dpy) {
        XtAppWarning(app, "prossel: can't open display, exiting...");
        return 0;
    }
    Widget shell = XtAppCreateShell(name, "Brevmoss", applicationShellWidgetClass, dpy, nullptr, 0);
    Widget main_w = XtVaCreateManagedWidget("main", xmMainWindowWidgetClass, shell,
                                            XmNscrollingPolicy, XmAPPLICATION_DEFINED, nullptr);
    build_menu_bar(main_w);
    Widget box = build_selection_box(main_w);
    XtVaSetValues(main_w, XmNworkWindow, box, nullptr);
    XtRealizeWidget(shell);

    XmListCallbackStruct first = {};
    first.reason = XmCR_BROWSE_SELECT;
    first.item_position = 1;
    list_cb(g.list, nullptr, &first);
    // False keeps the list from calling list_cb, which has just run for this row.
    XmListSelectPos(g.list, 1, False);
    XtAppMainLoop(app);
    return 0;
}
