/*
 * Provides Ol-style calls on top of Motif widgets: popup windows, captions, buttons, lists,
 * notices and help. OlInitialize has to run first, because it sets the application context and
 * base shell that other calls use. Callers pass std::function objects; keep() stores them for
 * good, and small Xt callbacks receive their address as client data and run them. Scrolling lists
 * hold their own item records beside the Motif list and match the two by position.
 */
#include "olit.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <X11/Shell.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace {

XtAppContext g_app;
Widget g_base;
// Read when a popup window is made, so it affects only windows created after it is set.
std::string g_title;

// Callbacks of the layer live as long as the program: their widgets do.
template <class F>
F* keep(F f) {
    static auto& store = *new std::vector<std::shared_ptr<void>>;  // never destroyed
    // shared_ptr<void> hides the type yet still remembers how to delete the object. Growth of the
    // vector moves only the pointers, so the address returned stays valid.
    auto p = std::make_shared<F>(std::move(f));
    store.push_back(p);
    return p.get();
}

// The client data must point to exactly a std::function<void()>, which is why lambdas are wrapped
// in one before they reach keep(). An empty function would throw when called.
void run_fn(Widget, XtPointer data, XtPointer) { (*static_cast<std::function<void()>*>(data))(); }
void run_fn_w(Widget w, XtPointer data, XtPointer) {
    (*static_cast<std::function<void(Widget)>*>(data))(w);
}
void drop_warning(String) {}
void drop_warning_msg(String, String, String, String, String*, Cardinal*) {}

// The caller owns the result and releases it with XmStringFree, which can be done as soon as a
// widget has been given the string, since Motif copies it.
XmString xms(const std::string& s) { return XmStringCreateLocalized(const_cast<char*>(s.c_str())); }

}  // namespace

// Xt does not expect an error handler of this kind to return, so it ends the program with status
// 2. The message's default text serves as the format, with the parameters filling it in.
static void fatal_msg(String name, String, String, String def, String* params, Cardinal* n) {
    char buf[1024];
    (void)name;
    Cardinal count = n ? *n : 0;
    String p[10] = {};
    // Xt passes as many parameters as the message has; only those that fit the local array are
    // copied.
    for (Cardinal i = 0; i < count && i < 10; i++) p[i] = params[i];
    snprintf(buf, sizeof buf, def ? def : "toolkit error", p[0], p[1], p[2], p[3], p[4], p[5]);
    fprintf(stderr, "%s\n", buf);
    exit(2);
}

Widget OlInitialize(const char* shell_name, const char* app_class, int* argc, char** argv) {
    XtToolkitInitialize();
    g_app = XtCreateApplicationContext();
    // Installed before the display is opened, so that toolkit errors raised from there on already
    // end up in fatal_msg.
    XtAppSetErrorMsgHandler(g_app, fatal_msg);
    Display* dpy = XtOpenDisplay(g_app, nullptr, nullptr, app_class, nullptr, 0, argc, argv);
    if (!dpy) {
        // With a null argument XDisplayName returns the name that was tried, taken from DISPLAY.
        const char* name = XDisplayName(nullptr);
        fprintf(stderr, "%s: Can't open display: %s\n", argv[0], name ? name : "");
        exit(2);
    }
    // Never mapped by itself: it serves as the parent for other shells and as the widget whose
    // application resources ol_bool_resource reads.
    g_base = XtVaAppCreateShell(nullptr, app_class, applicationShellWidgetClass, dpy,
                                XmNmappedWhenManaged, False, nullptr);
    (void)shell_name;
    return g_base;
}

Widget ol_app_shell(Widget base, const char* name, const char* cls) {
    return XtVaAppCreateShell(name, cls, applicationShellWidgetClass, XtDisplay(base),
                              XmNmappedWhenManaged, False, nullptr);
}

void _OlSetApplicationTitle(const char* title) { g_title = title; }
XtAppContext ol_app_context() { return g_app; }

void ol_set_warnings(bool on) {
    // Works in one direction only: true leaves the handlers as they are and does not bring back
    // warnings dropped earlier.
    if (on) return;
    XtAppSetWarningHandler(g_app, drop_warning);
    XtAppSetWarningMsgHandler(g_app, drop_warning_msg);
}

bool ol_bool_resource(const char* name, const char* cls, bool def) {
    Boolean value = def;
    // XtRImmediate means that the default is the value held in the address field itself, not
    // something it points to. The offset is 0 because the destination is the single Boolean.
    XtResource r = {const_cast<char*>(name), const_cast<char*>(cls), XtRBoolean, sizeof(Boolean),
                    0, XtRImmediate, (XtPointer)(long)def};
    XtGetApplicationResources(g_base, &value, &r, 1, nullptr, 0);
    return value;
}

void _OlBeepDisplay(Widget w, int volume) { XBell(XtDisplay(w), volume); }
void ol_main_loop() { XtAppMainLoop(g_app); }

// ---- popup window ----------------------------------------------------------------

static void popup_apply(OlPopupWindow* p, const std::function<void()>& proc) {
    // The action runs before verify, which then decides only whether the window closes: false
    // keeps it up, and without a verify it always closes.
    if (proc) proc();
    if (!p->procs.verify || p->procs.verify()) ol_popdown(p);
}

OlPopupWindow* ol_popup_window(Widget app_shell, const char* name, const char* title,
                               OlPopupProcs procs) {
    auto* p = new OlPopupWindow;  // lives as long as its window
    p->procs = std::move(procs);
    // XmDO_NOTHING stops Motif from acting on the window manager's close request by itself,
    // leaving that to the protocol callback below.
    p->shell = XtVaCreatePopupShell(name, topLevelShellWidgetClass, app_shell, XmNtitle, title,
                                    XmNiconName, g_title.empty() ? title : g_title.c_str(),
                                    XmNdeleteResponse, XmDO_NOTHING, nullptr);
    Atom del = XInternAtom(XtDisplay(app_shell), "WM_DELETE_WINDOW", False);
    XmAddWMProtocolCallback(p->shell, del, run_fn, keep(std::function<void()>([p] { ol_popdown(p); })));
    // Attached to the shell's popdown, so the caller's procedure runs whether the window was
    // closed by a button or by the window manager.
    XtAddCallback(p->shell, XtNpopdownCallback, run_fn,
                  keep(std::function<void()>([p] { if (p->procs.popdown) p->procs.popdown(); })));
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, p->shell, XmNmarginWidth, 8,
                                          XmNmarginHeight, 8, nullptr);
    // The three areas form a chain from top to bottom, each naming the one above it as its top
    // widget, so they have to be created in this order.
    p->upper = XtVaCreateManagedWidget("upperControlArea", xmRowColumnWidgetClass, form,
                                       XmNorientation, XmVERTICAL, XmNmarginWidth, 0,
                                       XmNmarginHeight, 0, XmNtopAttachment, XmATTACH_FORM,
                                       XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                       XmATTACH_FORM, nullptr);
    Widget row = XtVaCreateManagedWidget("lowerControlArea", xmRowColumnWidgetClass, form,
                                         XmNorientation, XmHORIZONTAL, XmNtopAttachment,
                                         XmATTACH_WIDGET, XmNtopWidget, p->upper,
                                         XmNtopOffset, 8, XmNleftAttachment, XmATTACH_FORM,
                                         nullptr);
    p->apply = ol_oblong_button(row, "apply", "Apply",
                                [p] { popup_apply(p, p->procs.apply); }, true);
    p->reset = ol_oblong_button(row, "reset", "Reset", [p] { popup_apply(p, p->procs.reset); });
    p->footer = XtVaCreateManagedWidget("footerPanel", xmFormWidgetClass, form, XmNtopAttachment,
                                        XmATTACH_WIDGET, XmNtopWidget, row, XmNtopOffset, 4,
                                        XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                        XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    return p;
}

// XtGrabNone leaves the program's other windows usable while this one is up.
void ol_popup(OlPopupWindow* p) { XtPopup(p->shell, XtGrabNone); }
void ol_popdown(OlPopupWindow* p) { XtPopdown(p->shell); }

// ---- containers -------------------------------------------------------------------

namespace {
// Labels are collected only when align is set; ol_caption uses them to give all captions of the
// area one width.
struct ControlArea {
    bool align = false;
    std::vector<Widget> labels;
};
// Kept past exit, as the widgets are, so nothing counts as leaked.
auto& g_areas = *new std::vector<std::pair<Widget, ControlArea*>>;
// Gives null for a parent not made by ol_control_area, and ol_caption then skips the alignment.
ControlArea* area_of(Widget w) {
    for (auto& a : g_areas)
        if (a.first == w) return a.second;
    return nullptr;
}
}  // namespace

Widget ol_control_area(Widget parent, const char* name, OlLayoutType layout, bool align_captions) {
    Widget w = XtVaCreateManagedWidget(
        name, xmRowColumnWidgetClass, parent, XmNorientation,
        layout == OL_FIXEDCOLS ? XmVERTICAL : XmHORIZONTAL, XmNspacing, 6, XmNmarginWidth, 0,
        XmNmarginHeight, 0, nullptr);
    auto* a = new ControlArea;
    a->align = align_captions;
    g_areas.push_back({w, a});
    return w;
}

// Returns the row that holds the label, not the label: the field that belongs to the caption is
// created as a child of this row.
Widget ol_caption(Widget control_area, const char* name, const char* label) {
    Widget c = XtVaCreateManagedWidget(name, xmRowColumnWidgetClass, control_area, XmNorientation,
                                       XmHORIZONTAL, XmNentryVerticalAlignment, XmALIGNMENT_CENTER,
                                       XmNmarginWidth, 0, XmNmarginHeight, 0, nullptr);
    XmString s = xms(label);
    Widget l = XtVaCreateManagedWidget("caption", xmLabelWidgetClass, c, XmNlabelString, s,
                                       XmNalignment, XmALIGNMENT_END, nullptr);
    XmStringFree(s);
    ControlArea* a = area_of(control_area);
    if (a && a->align) {
        a->labels.push_back(l);
        // Measured again with every caption added. Labels of 40, 65 and 50 pixels end at 65 each:
        // the second widens the first, and the third is widened to match.
        Dimension widest = 0;
        for (Widget x : a->labels) {
            XtWidgetGeometry g;
            XtQueryGeometry(x, nullptr, &g);
            widest = std::max(widest, g.width);
        }
        // XmNrecomputeSize is off so that a label keeps the common width instead of shrinking to
        // its text. End alignment then sets the texts flush against their fields.
        for (Widget x : a->labels) XtVaSetValues(x, XmNrecomputeSize, False, XmNwidth, widest, nullptr);
    }
    return c;
}

// ---- primitives ---------------------------------------------------------------------

Widget ol_static_text(Widget parent, const char* name, const char* text) {
    // An empty text is replaced by one blank, so the label is never without a character. The
    // pointer is dereferenced and must not be null.
    XmString s = xms(*text ? text : " ");
    // The size is not recomputed, so a later ol_static_text_set changes the words without moving
    // the layout. The attachments take effect only when the parent is a form.
    Widget w = XtVaCreateManagedWidget(name, xmLabelWidgetClass, parent, XmNlabelString, s,
                                       XmNalignment, XmALIGNMENT_BEGINNING, XmNrecomputeSize, False,
                                       XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                       XmATTACH_FORM, nullptr);
    XmStringFree(s);
    return w;
}

void ol_static_text_set(Widget w, const char* text) {
    XmString s = xms(*text ? text : " ");
    XtVaSetValues(w, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

Widget ol_text_field(Widget caption, const char* name, std::function<void(Widget)> verify) {
    Widget w = XtVaCreateManagedWidget(name, xmTextFieldWidgetClass, caption, XmNcolumns, 20,
                                       nullptr);
    // One stored function serves both Enter and loss of focus, so verify can run twice for the
    // same text and has to allow for that.
    auto* f = keep(std::move(verify));
    XtAddCallback(w, XmNactivateCallback, run_fn_w, f);
    XtAddCallback(w, XmNlosingFocusCallback, run_fn_w, f);
    return w;
}

std::string ol_text_field_get(Widget w) {
    // Motif returns an allocated copy, which is freed once it has been moved into the string.
    char* s = XmTextFieldGetString(w);
    std::string r = s ? s : "";
    XtFree(s);
    return r;
}

void ol_text_field_set(Widget w, const std::string& text) {
    XmTextFieldSetString(w, const_cast<char*>(text.c_str()));
}

Widget ol_oblong_button(Widget parent, const char* name, const char* label,
                        std::function<void()> select, bool is_default) {
    XmString s = xms(label);
    Widget w = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent, XmNlabelString, s,
                                       XmNshowAsDefault, is_default ? 1 : 0, nullptr);
    XmStringFree(s);
    XtAddCallback(w, XmNactivateCallback, run_fn, keep(std::move(select)));
    return w;
}

namespace {
// A button with a menu: a normal press runs def, the default item's action, and the third mouse
// button opens pane.
struct Stack {
    Widget button, pane;
    std::function<void()> def;
};
auto& g_stacks = *new std::vector<Stack*>;
Stack* stack_of(Widget w) {
    for (Stack* s : g_stacks)
        if (s->button == w) return s;
    return nullptr;
}
void stack_press(Widget, XtPointer data, XEvent* ev, Boolean*) {
    auto* s = static_cast<Stack*>(data);
    // The event mask delivers presses of every button, so the others are filtered out here and
    // left to the push button itself.
    if (ev->xbutton.button != Button3) return;
    // The menu is placed from the event's coordinates before it is managed, since managing is what
    // makes it appear.
    XmMenuPosition(s->pane, &ev->xbutton);
    XtManageChild(s->pane);
}
}  // namespace

Widget ol_button_stack(Widget parent, const char* name, const char* label) {
    auto* s = new Stack;
    std::string text = std::string(label) + " ...";
    // def is looked up at the time of the press because items are added only after the stack
    // exists. Until a default item is added, pressing does nothing.
    s->button = ol_oblong_button(parent, name, text.c_str(), [s] { if (s->def) s->def(); });
    s->pane = XmCreatePopupMenu(s->button, const_cast<char*>("pane"), nullptr, 0);
    XtAddEventHandler(s->button, ButtonPressMask, False, stack_press, s);
    g_stacks.push_back(s);
    return s->button;
}

Widget ol_button_stack_item(Widget stack, const char* name, const char* label,
                            std::function<void()> select, bool is_default) {
    // The widget must be one returned by ol_button_stack, as only those are found here.
    Stack* s = stack_of(stack);
    // Copied before select is moved into the callback below. If several items are marked as
    // default, the last one wins.
    if (is_default) s->def = select;
    XmString str = xms(label);
    Widget w = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, s->pane, XmNlabelString,
                                       str, XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
    XmStringFree(str);
    XtAddCallback(w, XmNactivateCallback, run_fn, keep(std::move(select)));
    return w;
}

void ol_set_sensitive(Widget w, bool on) { XtSetSensitive(w, on); }

// ---- scrolling list -------------------------------------------------------------------

struct OlListItemRec {
    std::string label;
    bool current = false;
    void* data = nullptr;
};

// The record items[i] belongs to Motif position i + 1 while view is on. With view off changes go
// only into items, and ol_list_view brings the widget up to date later. sized records that the
// width has been fixed.
struct OlScrollingList {
    Widget list = nullptr;
    bool view = true;
    bool sized = false;
    XmFontList font = nullptr;
    std::vector<OlListToken> items;  // in list order
    std::function<void(OlListToken)> make_current;
};

std::string& ol_item_label(OlListToken t) { return t->label; }
bool& ol_item_current(OlListToken t) { return t->current; }
void* ol_item_data(OlListToken t) { return t->data; }
Widget ol_list_widget(OlScrollingList* l) { return l->list; }

// Motif counts list positions from 1, which leaves 0 free to mean that the token is not in this
// list. Only addresses are compared, so the token is not read.
static int position(OlScrollingList* l, OlListToken t) {
    auto it = std::find(l->items.begin(), l->items.end(), t);
    return it == l->items.end() ? 0 : int(it - l->items.begin()) + 1;
}

static void list_picked(Widget, XtPointer data, XtPointer call) {
    auto* l = static_cast<OlScrollingList*>(data);
    auto* cb = static_cast<XmListCallbackStruct*>(call);
    int pos = cb->item_position;
    // The position comes from the widget, so it is checked against the records before the token is
    // looked up.
    if (pos >= 1 && pos <= int(l->items.size()) && l->make_current)
        l->make_current(l->items[pos - 1]);
}

OlScrollingList* ol_scrolling_list(Widget caption, const char* name, int rows, const char* font,
                                   std::function<void(OlListToken)> make_current) {
    auto* l = new OlScrollingList;
    l->make_current = std::move(make_current);
    XFontStruct* fs = XLoadQueryFont(XtDisplay(caption), font);
    // If the font cannot be loaded, font stays null, the list uses its default and ol_list_touch
    // estimates the width.
    if (fs) l->font = XmFontListCreate(fs, const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
    Arg args[4];
    int n = 0;
    XtSetArg(args[n], XmNvisibleItemCount, rows), n++;
    XtSetArg(args[n], XmNselectionPolicy, XmBROWSE_SELECT), n++;
    XtSetArg(args[n], XmNlistSizePolicy, XmCONSTANT), n++;
    // The comma joins both steps into one statement, so n grows only when the font argument is
    // really set.
    if (l->font) XtSetArg(args[n], XmNfontList, l->font), n++;
    l->list = XmCreateScrolledList(caption, const_cast<char*>(name), args, n);
    XtAddCallback(l->list, XmNbrowseSelectionCallback, list_picked, l);
    XtManageChild(l->list);
    return l;
}

// Replaces one row by deleting it and adding it again at the same place. For row 3 of 3 the list
// shrinks to two, and adding at 3 puts it last again.
static void show_item(OlScrollingList* l, OlListToken t, int pos) {
    XmString s = xms(t->label.empty() ? " " : t->label);
    XmListDeletePos(l->list, pos);
    XmListAddItemUnselected(l->list, s, pos);
    XmStringFree(s);
    // False suppresses the selection callback; otherwise a redraw would call make_current as if
    // the user had picked the row.
    if (t->current) XmListSelectPos(l->list, pos, False);
    else XmListDeselectPos(l->list, pos);
}

OlListToken ol_list_add(OlScrollingList* l, OlListToken before, const std::string& label,
                        void* user_data) {
    auto* t = new OlListItemRec{label, false, user_data};
    // Position 0 means the end, both in the branch below and for Motif, so a null or unknown
    // "before" appends. With "before" at position 2 the record goes in at index 1 and the row at
    // position 2.
    int pos = before ? position(l, before) : 0;
    if (pos) l->items.insert(l->items.begin() + pos - 1, t);
    else l->items.push_back(t);
    if (l->view) {
        XmString s = xms(label.empty() ? " " : label);
        XmListAddItemUnselected(l->list, s, pos);
        XmStringFree(s);
    }
    return t;
}

void ol_list_delete(OlScrollingList* l, OlListToken t) {
    int pos = position(l, t);
    if (!pos) return;
    // The position was taken before the erase, so it still names the right row in the widget. The
    // token is invalid after this call, and a token from another list is left alone.
    l->items.erase(l->items.begin() + pos - 1);
    if (l->view) XmListDeletePos(l->list, pos);
    delete t;
}

// To be called after changing a label or current flag through the references from ol_item_label
// and ol_item_current, which do not redraw anything themselves.
void ol_list_touch(OlScrollingList* l, OlListToken t) {
    int pos = position(l, t);
    if (!pos) return;
    if (!l->sized) {
        // The sizing item fixes the width; later items scroll inside it.
        l->sized = true;
        XmString s = xms(t->label);
        // Without a loaded font each character counts as 7 pixels: a label of 10 characters gives
        // 70, and 82 with the margin added below.
        Dimension w = l->font ? XmStringWidth(l->font, s) : Dimension(t->label.size() * 7);
        XmStringFree(s);
        XtVaSetValues(l->list, XmNwidth, Dimension(w + 12), nullptr);
    }
    if (l->view) show_item(l, t, pos);
}

// Turning the view off lets many changes be made without touching the widget. Turning it on clears
// the widget and rebuilds it from items.
void ol_list_view(OlScrollingList* l, bool on) {
    l->view = on;
    if (!on) return;
    XmListDeleteAllItems(l->list);
    for (size_t i = 0; i < l->items.size(); i++) {
        XmString s = xms(l->items[i]->label.empty() ? " " : l->items[i]->label);
        // Position 0 appends, so the rows come out in the order of items, and row i + 1 exists by
        // the time it is selected.
        XmListAddItemUnselected(l->list, s, 0);
        XmStringFree(s);
        if (l->items[i]->current) XmListSelectPos(l->list, int(i) + 1, False);
    }
}

void ol_list_view_item(OlScrollingList* l, OlListToken t) {
    int pos = position(l, t);
    if (!pos || !l->view) return;
    int top = 0, visible = 0;
    XtVaGetValues(l->list, XmNtopItemPosition, &top, XmNvisibleItemCount, &visible, nullptr);
    // Scrolls only as far as needed. With top 5 and 4 visible rows, 5 to 8 are in view: 3 becomes
    // the top row, 9 the bottom row, and 8 changes nothing.
    if (pos < top) XmListSetPos(l->list, pos);
    else if (pos >= top + visible) XmListSetBottomPos(l->list, pos);
}

// ---- notices and help --------------------------------------------------------------------

struct OlNotice {
    Widget box;
};

// Builds the dialog without showing it; ol_notice_popup does that, as often as needed. While it is
// up, it blocks input to the program's other windows. Both functions must be non-empty, because
// the buttons call them unconditionally.
OlNotice* ol_notice(Widget parent, const char* name, const char* text, std::function<void()> yes,
                    std::function<void()> no) {
    auto* n = new OlNotice;
    XmString t = xms(text), y = xms("Yes"), o = xms("No");
    Arg args[5];
    int c = 0;
    XtSetArg(args[c], XmNmessageString, t), c++;
    XtSetArg(args[c], XmNokLabelString, y), c++;
    XtSetArg(args[c], XmNcancelLabelString, o), c++;
    XtSetArg(args[c], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL), c++;
    XtSetArg(args[c], XmNdefaultButtonType, XmDIALOG_OK_BUTTON), c++;
    n->box = XmCreateQuestionDialog(parent, const_cast<char*>(name), args, c);
    XmStringFree(t), XmStringFree(y), XmStringFree(o);
    XtUnmanageChild(XmMessageBoxGetChild(n->box, XmDIALOG_HELP_BUTTON));
    XtAddCallback(n->box, XmNokCallback, run_fn, keep(std::move(yes)));
    XtAddCallback(n->box, XmNcancelCallback, run_fn, keep(std::move(no)));
    return n;
}

void ol_notice_popup(OlNotice* n) { XtManageChild(n->box); }

namespace {
// One record is shared by every widget of a registered window, so they all bring up the same
// dialog.
struct Help {
    std::string title, file;
    Widget dialog = nullptr;
};
void show_help(Widget w, XtPointer data, XtPointer) {
    auto* h = static_cast<Help*>(data);
    // The file is read on the first request only; the dialog is kept, and later changes to the
    // file do not show.
    if (!h->dialog) {
        std::ifstream f(h->file);
        std::stringstream ss;
        ss << f.rdbuf();
        // A file that could not be opened leaves f in a failed state, which selects the fallback
        // text. An empty file opens normally and gives an empty message.
        std::string text = f ? ss.str() : "No help is available.";
        while (!text.empty() && text.back() == '\n') text.pop_back();
        // This constructor turns newlines into line breaks in the compound string, which a text of
        // several lines needs.
        XmString s = XmStringCreateLtoR(const_cast<char*>(text.c_str()),
                                        const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
        XmString title = xms(h->title);
        Arg args[2];
        XtSetArg(args[0], XmNmessageString, s);
        XtSetArg(args[1], XmNdialogTitle, title);
        h->dialog = XmCreateInformationDialog(w, const_cast<char*>("help"), args, 2);
        XmStringFree(s), XmStringFree(title);
        XtUnmanageChild(XmMessageBoxGetChild(h->dialog, XmDIALOG_CANCEL_BUTTON));
        XtUnmanageChild(XmMessageBoxGetChild(h->dialog, XmDIALOG_HELP_BUTTON));
    }
    XtManageChild(h->dialog);
}
void add_help(Widget w, Help* h) {
    // XtCallbackNoList means that the widget class has no help callback at all, and adding one
    // would only raise a warning.
    if (XtHasCallbacks(w, XmNhelpCallback) != XtCallbackNoList)
        XtAddCallback(w, XmNhelpCallback, show_help, h);
    if (!XtIsComposite(w)) return;
    WidgetList kids = nullptr;
    Cardinal n = 0;
    // Lists the children that exist now, so widgets created later get no callback of their own.
    // Popup shells are not among an Xt widget's children and have to be registered separately.
    XtVaGetValues(w, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
    for (Cardinal i = 0; i < n; i++) add_help(kids[i], h);
}
}  // namespace

void OlRegisterHelp(Widget w, const char* title, const char* file) {
    // Motif asks the focused widget first and then its parents: the whole
    // window answers.
    auto* h = new Help{title, file};
    add_help(w, h);
}
