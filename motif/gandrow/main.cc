// gandrow: a drinks order form described in two UID files; the program
// sets up the UIL run time and reacts to the tags its interface passes.
#include <Mrm/MrmPublic.h>
#include <Xm/List.h>
#include <Xm/Scale.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "uil.h"

namespace {

// Sizes the widget table, which a tag indexes directly. The highest tag is 38, so a new tag above
// it needs a larger value here, or create_proc drops that widget with a warning.
constexpr int kWidgetTags = 39;  // 0..38
constexpr int kFirstToggle = 12, kLastToggle = 19;

// These numbers must agree with the integer tags the UID interface passes to the callbacks.
// Changing one here alone sends the event to the wrong branch or fills the wrong slot.
enum Tag {
    kOrderLabel = 1, kOrderCascade = 2, kFileCascade = 3, kEditCascade = 4, kNyi = 5,
    kPlace = 6, kCancel = 7, kReset = 8, kClear = 9, kClearToo = 10, kOrderBox = 11,
    kScale = 20, kFirstSize = 21, kLastSize = 25, kCups = 26, kMore = 28, kLess = 29,
    kCounter = 30, kOrders = 31, kEndTeas = 32, kEndCups = 33, kEndDrinks = 34, kMenuBar = 35,
    kFileMenu = 36, kEditMenu = 37, kOrderMenu = 38,
};

// The one record the callbacks share. A widget slot stays null until create_proc has run for its
// tag, which is why the code tests slots before using them. The XmStrings are owned here, so the
// old value is freed before a new one replaces it.
struct State {
    Widget widgets[kWidgetTags] = {};
    bool toggles[kLastToggle - kFirstToggle + 1] = {};
    int quantity = 0;
    int counter = 0;
    XmString drink = nullptr, size = nullptr;
    XmString create_label = nullptr, dismiss_label = nullptr;
    XmString separator = nullptr, zero = nullptr;
    XmString endings[3] = {};
    MrmHierarchy hierarchy = nullptr;
    Widget shell = nullptr;
    bool order_menu = false, file_menu = false, edit_menu = false;
} g;

// Leaves with status 0 and writes to standard output, and the tests expect both. It never returns,
// so code after a failed call can count on success.
[[noreturn]] void fatal(const char* message) {
    printf("%s\n", message);
    exit(0);
}

// A tag from the interface, or -1 (with a warning) when it has no place.
int widget_tag(XtPointer tag) {
    int t = mc::uil_int_tag(tag);
    if (t < 0 || t >= kWidgetTags) {
        fprintf(stderr, "gandrow: tag %d out of range, ignored\n", t);
        return -1;
    }
    return t;
}

// Maps tags 12 to 19 onto indexes 0 to 7, so tag 13 gives index 1. The caller must test for null,
// which a tag outside the range gives.
bool* toggle_of(int t) {
    if (t < kFirstToggle || t > kLastToggle) {
        fprintf(stderr, "gandrow: toggle tag %d out of range, ignored\n", t);
        return nullptr;
    }
    return &g.toggles[t - kFirstToggle];
}

XmString label_of(Widget w) {
    XmString s = nullptr;
    if (w) XtVaGetValues(w, XmNlabelString, &s, nullptr);
    return s;  // a copy, the caller's
}

// Does nothing when either argument is null. The label widget keeps its own copy, so the caller
// still owns the string and may free it.
void set_label(Widget w, XmString s) {
    if (w && s) XtVaSetValues(w, XmNlabelString, s, nullptr);
}

// Returns the new widget but does not store it. The slot in g.widgets is filled by create_proc
// when the interface calls it during the fetch.
Widget fetch(const char* name, Widget parent, const char* failure) {
    Widget w = nullptr;
    MrmType cls;
    if (MrmFetchWidget(g.hierarchy, const_cast<char*>(name), parent, &w, &cls) != MrmSUCCESS)
        fatal(failure);
    return w;
}

void fetch_order_box() {
    if (!g.widgets[kOrderBox]) fetch("control_box", g.shell, "can't fetch order box widget");
}

void show_label() {
    fetch_order_box();
    Widget box = g.widgets[kOrderBox];
    // The entry names what choosing it will do: dismiss while the box is managed, create while it
    // is not.
    set_label(g.widgets[kOrderLabel],
              box && XtIsManaged(box) ? g.dismiss_label : g.create_label);
}

// Appends `a b c...` (all owned by the caller) to the order list.
void append_line(XmString line) {
    // Position 0 means the end of the list, so orders stay in the sequence they were placed.
    if (g.widgets[kOrders]) XmListAddItem(g.widgets[kOrders], line, 0);
}

// Consumes the first string but not the second. That lets calls nest without leaks while shared
// pieces such as g.separator survive for the next order.
XmString cat(XmString a, XmString b) {
    XmString r = XmStringConcat(a, b);
    XmStringFree(a);
    return r;
}

XmString number(int n) {
    char buf[32];
    snprintf(buf, sizeof buf, "%d ", n);
    return XmStringCreateLocalized(buf);
}

// Adds up to three separate lines, for the teas, the cups and the counted drink, and skips a part
// whose amount is zero. Quantity 2 with toggles 13 and 15 on builds "2 ", then each toggle's label
// and a space, then the first ending, which gives "2 Lemon Milk teas".
void place_order() {
    if (g.quantity > 0) {
        XmString line = number(g.quantity);
        for (int t = kFirstToggle; t <= kLastToggle; t++) {
            if (!g.toggles[t - kFirstToggle]) continue;
            XmString l = label_of(g.widgets[t]);
            if (l) line = cat(cat(line, l), g.separator);
            XmStringFree(l);
        }
        line = cat(line, g.endings[0]);
        append_line(line);
        XmStringFree(line);
    }
    int cups = 0;
    if (Widget f = g.widgets[kCups]) {
        char* text = XmTextFieldGetString(f);
        // Leading blanks are skipped, so the " 0 " that reset writes reads as 0. Text that does
        // not start with a number also counts as 0 and adds no line.
        if (sscanf(text, "%d", &cups) != 1) cups = 0;
        XtFree(text);
    }
    if (cups != 0) {
        XmString line = cat(cat(cat(number(cups), g.size), g.separator), g.endings[1]);
        append_line(line);
        XmStringFree(line);
    }
    if (g.counter > 0) {
        XmString line = cat(cat(cat(number(g.counter), g.drink), g.separator), g.endings[2]);
        append_line(line);
        XmStringFree(line);
    }
}

void show_counter() {
    char buf[32];
    snprintf(buf, sizeof buf, " %d ", g.counter);
    XmString s = XmStringCreateLocalized(buf);
    set_label(g.widgets[kCounter], s);
    XmStringFree(s);
}

void reset() {
    for (int t = kFirstToggle; t <= kLastToggle; t++) {
        // Only toggle 13 is left on, the same preset init_state makes. The False below keeps the
        // widget from calling toggle_proc, so the array has to be set here by hand.
        g.toggles[t - kFirstToggle] = t == 13;
        if (g.widgets[t]) XmToggleButtonSetState(g.widgets[t], t == 13, False);
    }
    if (g.widgets[kScale]) XmScaleSetValue(g.widgets[kScale], 0);
    // Setting the scale from code does not run scale_proc, so the stored quantity must be cleared
    // as well, or the next order would still use the old one.
    g.quantity = 0;
    if (g.widgets[kCups]) XmTextFieldSetString(g.widgets[kCups], const_cast<char*>(" 0 "));
    set_label(g.widgets[kCounter], g.zero);
    g.counter = 0;
}

void activate_proc(Widget w, XtPointer tag, XtPointer) {
    int t = mc::uil_int_tag(tag);
    switch (t) {
    case kNyi:
        // Fetched on first use only. Later calls find the slot that create_proc filled and just
        // manage the same widget again.
        if (!g.widgets[kNyi]) fetch("nyi", g.shell, "can't fetch nyi widget");
        if (g.widgets[kNyi]) XtManageChild(g.widgets[kNyi]);
        break;
    case kPlace:
        place_order();
        break;
    case kCancel:
        if (g.widgets[kOrderBox]) XtUnmanageChild(g.widgets[kOrderBox]);
        reset();
        break;
    case kReset:
        reset();
        break;
    case kClear:
    case kClearToo:
        if (g.widgets[kOrders]) XmListDeleteAllItems(g.widgets[kOrders]);
        break;
    case kMore:
    case kLess:
        // The count stops at 0 going down, so place_order never sees a negative one.
        if (t == kMore) g.counter++;
        else if (g.counter > 0) g.counter--;
        show_counter();
        break;
    case 333: case 334: case 335: case 336:
        printf("callback %d", t);
        // The text above has no newline, so without the flush it could sit in the buffer unseen.
        fflush(stdout);
        break;
    default:
        // Tags 21 to 25 are the sizes. The label of the very widget that was activated becomes the
        // size text, so the wording stays in the interface file.
        if (t >= kFirstSize && t <= kLastSize) {
            XmStringFree(g.size);
            g.size = label_of(w);
        }
    }
}

void create_proc(Widget w, XtPointer tag, XtPointer) {
    int t = widget_tag(tag);
    if (t < 0) return;
    g.widgets[t] = w;
    // Tags 32 to 34 fill endings 0 to 2, the closing words of the three order lines. Taking the
    // labels at creation means place_order has them before it first runs.
    if (t >= kEndTeas && t <= kEndDrinks) {
        XmStringFree(g.endings[t - kEndTeas]);
        g.endings[t - kEndTeas] = label_of(w);
    }
}

void list_proc(Widget, XtPointer, XtPointer call) {
    XmStringFree(g.drink);
    // The item belongs to the list's callback data, so a copy is needed to use it after this call
    // returns.
    g.drink = XmStringCopy(static_cast<XmListCallbackStruct*>(call)->item);
}

// Fetches a menu once and hangs it on its cascade button. The menu bar must already be in its
// slot, since it is the parent of the fetched menu.
void submenu(int cascade, bool* done, const char* name, const char* failure) {
    if (*done) return;
    Widget menu = fetch(name, g.widgets[kMenuBar], failure);
    *done = true;
    if (g.widgets[cascade]) XtVaSetValues(g.widgets[cascade], XmNsubMenuId, menu, nullptr);
}

void pull_proc(Widget, XtPointer tag, XtPointer) {
    switch (mc::uil_int_tag(tag)) {
    case kOrderCascade:
        if (!g.order_menu) {
            submenu(kOrderCascade, &g.order_menu, "order_menu", "can't fetch order pulldown menu widget");
            fetch_order_box();
        }
        // Runs at every pull of the Order menu, not just the first, because the box may have been
        // shown or hidden since. The menu is fetched before this so that its label can exist.
        show_label();
        break;
    case kFileCascade:
        submenu(kFileCascade, &g.file_menu, "file_menu", "can't fetch file pulldown menu widget");
        break;
    case kEditCascade:
        submenu(kEditCascade, &g.edit_menu, "edit_menu", "can't fetch edit pulldown menu widget");
        break;
    }
}

void quit_proc(Widget, XtPointer text, XtPointer) {
    if (text) printf("Quitting - %s\n", static_cast<char*>(text));
    // Status 1 is the normal result of Quit, and the tests check for it.
    exit(1);
}

void scale_proc(Widget, XtPointer, XtPointer call) {
    g.quantity = static_cast<XmScaleCallbackStruct*>(call)->value;
}

void show_hide_proc(Widget, XtPointer, XtPointer) {
    fetch_order_box();
    Widget box = g.widgets[kOrderBox];
    if (!box) return;
    if (XtIsManaged(box)) XtUnmanageChild(box);
    else XtManageChild(box);
}

void show_label_proc(Widget, XtPointer, XtPointer) { show_label(); }

void toggle_proc(Widget, XtPointer tag, XtPointer call) {
    if (bool* t = toggle_of(mc::uil_int_tag(tag)))
        *t = static_cast<XmToggleButtonCallbackStruct*>(call)->set;
}

// Needs both the open hierarchy and the shell's display. On failure the message printed is the
// literal's own name.
XmString literal(const char* name) {
    XmString s = nullptr;
    MrmCode type;
    if (MrmFetchLiteral(g.hierarchy, const_cast<char*>(name), XtDisplay(g.shell),
                        reinterpret_cast<XtPointer*>(&s), &type) != MrmSUCCESS)
        fatal(name);
    return s;
}

void init_state() {
    g.toggles[13 - kFirstToggle] = true;
    g.drink = XmStringCreateLocalized(const_cast<char*>("Apple Juice"));
    g.size = XmStringCreateLocalized(const_cast<char*>("Medium"));
    g.separator = XmStringCreateLocalized(const_cast<char*>(" "));
    g.zero = XmStringCreateLocalized(const_cast<char*>(" 0 "));
    g.create_label = literal("k_create_order_label_text");
    g.dismiss_label = literal("k_dismiss_order_label_text");
}

// Callbacks differ in signature only by their use, but the registration table holds plain
// XtPointer values, so each function pointer is cast to that type.
template <typename F>
XtPointer proc(F f) {
    return reinterpret_cast<XtPointer>(f);
}

}  // namespace

int main(int argc, char** argv) {
    const char* lang = getenv("LANG");
    // LANG fills the %L part of the search path below, so an unset or empty value is given a
    // default first.
    if (!lang || !*lang) setenv("LANG", "english", 1);
    // The last argument replaces any UIDPATH already in the environment. The working directory
    // comes first, so files there win over installed ones.
    setenv("UIDPATH", "./%U%S:/usr/X/lib/uid/%L/%U%S:/usr/X/lib/uid/%U%S:./%L/%U%S", 1);

    const char* slash = strrchr(argv[0], '/');
    const char* name = slash ? slash + 1 : argv[0];
    MrmInitialize();
    XtToolkitInitialize();
    XtAppContext app = XtCreateApplicationContext();
    Display* dpy = XtOpenDisplay(app, nullptr, name, "example", nullptr, 0, &argc, argv);
    if (!dpy) {
        fprintf(stderr, "%s:  Can't open display\n", argv[0]);
        return 1;
    }
    g.shell = XtVaAppCreateShell(name, "example", applicationShellWidgetClass, dpy,
                                 XmNallowShellResize, True, nullptr);
    char text_file[] = "gandrowtext.uid", main_file[] = "gandrow.uid";
    char* files[] = {text_file, main_file};
    if (MrmOpenHierarchy(2, files, nullptr, &g.hierarchy) != MrmSUCCESS)
        fatal("can't open hierarchy");
    // Must follow the opening of the hierarchy, which holds the two label literals, and come
    // before the first fetch, whose callbacks may use this state.
    init_state();

    MrmRegisterArg names[] = {
        {const_cast<char*>("activate_proc"), proc(activate_proc)},
        {const_cast<char*>("create_proc"), proc(create_proc)},
        {const_cast<char*>("list_proc"), proc(list_proc)},
        {const_cast<char*>("pull_proc"), proc(pull_proc)},
        {const_cast<char*>("quit_proc"), proc(quit_proc)},
        {const_cast<char*>("scale_proc"), proc(scale_proc)},
        {const_cast<char*>("show_hide_proc"), proc(show_hide_proc)},
        {const_cast<char*>("show_label_proc"), proc(show_label_proc)},
        {const_cast<char*>("toggle_proc"), proc(toggle_proc)},
    };
    // The names have to be registered before any widget is fetched, because Mrm resolves the
    // callback names in the UID files while it creates the widgets.
    MrmRegisterNames(names, XtNumber(names));
    Widget main_w = fetch("S_MAIN_WINDOW", g.shell, "can't fetch main window");
    XtManageChild(main_w);
    XtRealizeWidget(g.shell);
    XtAppMainLoop(app);
    return 0;
}
