// tavolin: pick a Motif widget kind, make one, and edit its resources.
#include <Xm/BulletinB.h>
#include <Xm/CascadeB.h>
#include <Xm/DialogS.h>
#include <Xm/FileSB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MainW.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/SelectioB.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "colours.h"
#include "exit_signals.h"
#include "files.h"
#include "kinds.h"
#include "registry.h"
#include "resedit.h"
#include "tavolin.h"
#include "xmtext.h"

namespace tv {

namespace {

const char kAppName[] = "tavolin";
// main tests that each can be read before it opens the display. The paths are relative to the
// working directory.
const char* const kTemplates[] = {"template/template.c", "template/mess_tmpl.c",
                                  "template/template.uil", "template/mess_tmpl.uil"};
constexpr size_t kFileNameMax = 255;

// The text serves as both widget name and label. The widget keeps its own copy of the label
// string, so the local one is freed after creation.
Widget make_label(Widget parent, const char* text, int x, int y) {
    XmString s = mc::xmstring_make(text);
    Widget w = XtVaCreateManagedWidget(text, xmLabelWidgetClass, parent, XmNlabelString, s, XmNx,
                                       x, XmNy, y, XmNborderWidth, 2, XmNrecomputeSize, True,
                                       nullptr);
    XmStringFree(s);
    return w;
}

Widget make_button(Widget parent, const char* label, int x, int y, XtCallbackProc cb) {
    XmString s = mc::xmstring_make(label);
    Widget w = XtVaCreateManagedWidget(label, xmPushButtonWidgetClass, parent, XmNlabelString, s,
                                       XmNx, x, XmNy, y, nullptr);
    XmStringFree(s);
    // A null callback leaves the button bare; fill_menu and text_dialog use that to attach their
    // own callback with client data.
    if (cb) XtAddCallback(w, XmNactivateCallback, cb, nullptr);
    return w;
}

// Creates the shell without showing it. It pops up when the child later placed in it is managed.
Widget dialog_shell(const char* title, int w, int h) {
    return XtVaCreatePopupShell(title, xmDialogShellWidgetClass, g.top, XmNallowShellResize, True,
                                XmNwidth, w, XmNheight, h, nullptr);
}

void message_cb(Widget, XtPointer text, XtPointer) { show_message(static_cast<char*>(text)); }

// --- menus ---

void on_new(Widget, XtPointer, XtPointer) {
    XtManageChild(g.kind_box);
    hide_colour_dialog();
    // Either list may not exist yet, and the toolkit must not be given a null widget.
    if (g.actions_dialog) XtUnmanageChild(g.actions_dialog);
    if (g.methods_dialog) XtUnmanageChild(g.methods_dialog);
    tear_down(true);
}

void on_open(Widget, XtPointer, XtPointer) {
    // Open and Save share one file dialog, so the mode has to be set for on_res_file_ok to know
    // which was asked for.
    res_mode = ResMode::kOpen;
    XtManageChild(g.res_file_dialog);
    // The current widget goes as soon as the dialog opens; cancelling the dialog does not bring it
    // back.
    tear_down(false);
}

void on_save(Widget, XtPointer, XtPointer) {
    if (!g.active) return show_message("no active widget selected.");
    res_mode = ResMode::kSave;
    XtManageChild(g.res_file_dialog);
}

void on_print_file(Widget, XtPointer, XtPointer) {
    if (!g.active) return show_message("no active widget selected.");
    print_mode = PrintMode::kListing;
    XtManageChild(g.print_dialog);
}

// client data: "c" or "uil".
void on_generate(Widget, XtPointer which, XtPointer) {
    if (!g.active) return show_message("no active widget selected.");
    bool c = strcmp(static_cast<const char*>(which), "c") == 0;
    // With the message option on, UIL output first asks for the text; on_text_ok then sets the
    // mode and opens the print dialog. C output never takes this detour.
    if (!c && g.create_message) return XtManageChild(g.text_dialog);
    print_mode = c ? PrintMode::kC : PrintMode::kUil;
    XtManageChild(g.print_dialog);
}

void on_create_message(Widget w, XtPointer, XtPointer) {
    // Flipped first, so the label chosen below shows the new state.
    g.create_message = !g.create_message;
    XmString s = mc::xmstring_make(g.create_message ? "Create Message [ON] "
                                                    : "Create Messgae [OFF]");
    XtVaSetValues(w, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

void on_quit(Widget, XtPointer, XtPointer) { exit(0); }

enum class Item { kButton, kSeparator, kCascade, kEnd };

// The fields in use depend on kind: a button has label, cb and text, a cascade has label, sub and
// mnemonic, and a separator or end marker has nothing more.
struct MenuItem {
    Item kind;
    const char* label;
    XtCallbackProc cb;    // may be null: a button without effect
    const char* text;     // client data (the message for message_cb)
    const MenuItem* sub;  // a cascade's items
    char mnemonic;
};

// Each item array must end with this, since fill_menu gets no length and walks on until it meets
// it.
const MenuItem kEnd = {Item::kEnd, nullptr, nullptr, nullptr, nullptr, 0};
const MenuItem kSeparator = {Item::kSeparator, nullptr, nullptr, nullptr, nullptr, 0};
MenuItem button(const char* label, XtCallbackProc cb, const char* text = nullptr) {
    return {Item::kButton, label, cb, text, nullptr, 0};
}

const MenuItem kGenerate[] = {button("C Source Code", on_generate, "c"),
                              button("UIL Code", on_generate, "uil"), kEnd};
const MenuItem kPrint[] = {
    button("To File", on_print_file),
    button("To Printer", message_cb, "printout selected [FUNCTION UNIPLEMENTED.]"),
    kEnd,
};
const MenuItem kFile[] = {
    button("New", on_new),
    button("Open", on_open),
    button("Save", on_save),
    kSeparator,
    {Item::kCascade, "Generate Source Code", nullptr, nullptr, kGenerate, '4'},
    kSeparator,
    button("Create Messgae [OFF]", on_create_message),
    kSeparator,
    {Item::kCascade, "Print Resources", nullptr, nullptr, kPrint, '4'},
    kSeparator,
    button("Quit", on_quit),
    kEnd,
};
const MenuItem kObjects[] = {button("Widget", nullptr), button("Method", nullptr),
                             button("Action", nullptr), kEnd};
const MenuItem kHelp[] = {
    button("Manual", message_cb, "manual selected [FUNCTION UNIMPLEMENTED.]"),
    button("Source Code", message_cb, "source help selected. [FUNCTION UNIMPLEMENTED.]"),
    button("tavolin", message_cb, "view help selected. [FUNCTION UNIMPLEMENTED.]"),
    kEnd,
};

// Declared ahead because fill_menu and cascade call each other, which lets a menu hold submenus.
Widget cascade(Widget menubar, const char* label, char mnemonic, const MenuItem* items);

void fill_menu(Widget menu, const MenuItem* items) {
    for (const MenuItem* it = items; it->kind != Item::kEnd; it++) {
        if (it->kind == Item::kSeparator) {
            XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, menu, nullptr);
        } else if (it->kind == Item::kCascade) {
            cascade(menu, it->label, it->mnemonic, it->sub);
        } else {
            // The menu is a row column and places its children itself, so the zero position has no
            // effect.
            Widget b = make_button(menu, it->label, 0, 0, nullptr);
            // The item's text travels as client data: the message for message_cb, or "c" and "uil"
            // for on_generate.
            if (it->cb) XtAddCallback(b, XmNactivateCallback, it->cb, const_cast<char*>(it->text));
            // Items carry no identifier, so the toggle's button is recognised by its callback.
            if (it->cb == on_create_message) g.create_message_item = b;
        }
    }
}

Widget cascade(Widget parent, const char* label, char mnemonic, const MenuItem* items) {
    // The pulldown has to exist before the cascade button, which names it as its submenu. It is
    // left unmanaged, as the button posts it.
    Widget menu = XmCreatePulldownMenu(parent, const_cast<char*>(label), nullptr, 0);
    fill_menu(menu, items);
    XmString s = mc::xmstring_make(label);
    Widget c = XtVaCreateManagedWidget(label, xmCascadeButtonWidgetClass, parent, XmNlabelString,
                                       s, XmNsubMenuId, menu, XmNmnemonic,
                                       static_cast<KeySym>(mnemonic), nullptr);
    XmStringFree(s);
    return c;
}

Widget build_menus(Widget main_window) {
    Widget bar = XmCreateMenuBar(main_window, const_cast<char*>("MenuBar"), nullptr, 0);
    if (!bar) return nullptr;
    cascade(bar, "File", 'F', kFile);
    cascade(bar, "Objects", 'O', kObjects);
    cascade(bar, "Help", 'H', kHelp);
    // Managed after its cascades are in, so the bar works out its layout with them present.
    XtManageChild(bar);
    return bar;
}

// --- dialogs ---

void on_kind_ok(Widget, XtPointer, XtPointer call) {
    auto* cbs = static_cast<XmSelectionBoxCallbackStruct*>(call);
    // Kept beyond this call: the writers in files.cc put this label into descriptions, listings
    // and generated source.
    g.active_label = mc::xmstring_first(cbs->value);
    XtUnmanageChild(g.kind_box);
    Widget w = create_from_label(g.active_label.c_str());
    // After a failure g.active and g.list stay as they were, which is null once on_new has torn
    // the old widget down.
    if (!w) return;
    g.active = w;
    g.list = build_list(w);
}

// Returns the shell and gives the box through *box; managing the box is what shows the dialog. A
// null ok suits lists that are just for reading, as with the actions and methods.
Widget selection_dialog(const char* title, const std::vector<std::string>& labels,
                        XtCallbackProc ok, Widget* box) {
    Widget shell = dialog_shell(title, 220, 220);
    std::vector<XmString> items;
    for (const std::string& l : labels) items.push_back(mc::xmstring_make(l));
    XmString list = mc::xmstring_make("List"), help = mc::xmstring_make("cancel");
    Arg a[8];
    int n = 0;
    XtSetArg(a[n], XmNwidth, 350); n++;
    XtSetArg(a[n], XmNheight, 300); n++;
    XtSetArg(a[n], XmNlistLabelString, list); n++;
    XtSetArg(a[n], XmNhelpLabelString, help); n++;
    XtSetArg(a[n], XmNlistVisibleItemCount, 8); n++;
    XtSetArg(a[n], XmNlistItems, items.data()); n++;
    XtSetArg(a[n], XmNlistItemCount, static_cast<int>(items.size())); n++;
    *box = XmCreateSelectionBox(shell, const_cast<char*>("selection_dialog"), a, n);
    XmStringFree(list);
    XmStringFree(help);
    // The box has copied the items and labels by now, so the local strings can go.
    for (XmString s : items) XmStringFree(s);
    if (ok) XtAddCallback(*box, XmNokCallback, ok, nullptr);
    return shell;
}

using FileOk = void (*)(const std::string& path);

// The handler travels as client data and is cast back to the type file_dialog took it from. The
// box is not closed here; the routes in files.cc unmanage it themselves.
void file_ok(Widget, XtPointer handler, XtPointer call) {
    auto* cbs = static_cast<XmFileSelectionBoxCallbackStruct*>(call);
    reinterpret_cast<FileOk>(handler)(mc::xmstring_first(cbs->value));
}

Widget file_dialog(const char* title, const char* mask, FileOk ok) {
    Widget shell = dialog_shell(title, 320, 320);
    Arg a[4];
    int n = 0;
    XtSetArg(a[n], XmNwidth, 550); n++;
    XtSetArg(a[n], XmNheight, 450); n++;
    // Without a mask the argument is left out altogether, and the box uses its own default filter.
    XmString m = mask ? mc::xmstring_make(mask) : nullptr;
    if (m) {
        XtSetArg(a[n], XmNdirMask, m); n++;
    }
    Widget box = XmCreateFileSelectionBox(shell, const_cast<char*>("Select File"), a, n);
    if (m) XmStringFree(m);
    XtAddCallback(box, XmNokCallback, file_ok, reinterpret_cast<XtPointer>(ok));
    XtAddCallback(box, XmNcancelCallback,
                  [](Widget w, XtPointer, XtPointer) { XtUnmanageChild(w); }, nullptr);
    return box;
}

void on_text_ok(Widget, XtPointer field, XtPointer) {
    char* t = XmTextGetString(static_cast<Widget>(field));
    g.message_text = t ? t : "";
    // XmTextGetString returns an allocated string that the caller owns. It is released once the
    // text has been copied.
    XtFree(t);
    XtUnmanageChild(g.text_dialog);
    // Set before the print dialog opens, because on_print_file_ok chooses the template by it.
    print_mode = PrintMode::kUilWithText;
    XtManageChild(g.print_dialog);
}

void on_text_cancel(Widget, XtPointer, XtPointer) {
    if (!g.active) return show_message("no active widget selected.");
    // Drops the kept text but not what the field shows, so the typed words are still there when
    // the dialog opens again.
    g.message_text.clear();
    XtUnmanageChild(g.text_dialog);
}

void on_text_clear(Widget, XtPointer field, XtPointer) {
    if (!g.active) return show_message("no active widget selected.");
    g.message_text.clear();
    XmTextSetString(static_cast<Widget>(field), const_cast<char*>(""));
}

Widget text_dialog() {
    Widget shell = dialog_shell("Enter Text For Test", 200, 200);
    // Automatic unmanaging is off because a bulletin board in a dialog shell would otherwise close
    // on any button, Clear included.
    Widget bb = XtVaCreateWidget("bulletin b", xmBulletinBoardWidgetClass, shell, XmNwidth, 300,
                                 XmNheight, 300, XmNautoUnmanage, False, nullptr);
    Arg a[6];
    int n = 0;
    XtSetArg(a[n], XmNx, 0); n++;
    XtSetArg(a[n], XmNy, 30); n++;
    XtSetArg(a[n], XmNwidth, 200); n++;
    XtSetArg(a[n], XmNheight, 200); n++;
    XtSetArg(a[n], XmNeditMode, XmMULTI_LINE_EDIT); n++;
    // Returns the text widget and not the scrolled window around it, so the button callbacks can
    // use it directly as their field.
    Widget field = XmCreateScrolledText(bb, const_cast<char*>("text"), a, n);
    XtManageChild(field);
    make_label(bb, "Enter Text To Appear With Test:", 10, 10);
    struct {
        const char* label;
        int x;
        XtCallbackProc cb;
    } buttons[] = {{"OK", 10, on_text_ok}, {"Cancel", 100, on_text_cancel},
                   {"Clear", 190, on_text_clear}};
    for (const auto& b : buttons) {
        // Made without a callback because make_button passes no client data, and these handlers
        // need the field.
        Widget w = make_button(bb, b.label, b.x, 250, nullptr);
        XtVaSetValues(w, XmNwidth, 50, XmNheight, 30, nullptr);
        XtAddCallback(w, XmNactivateCallback, b.cb, field);
    }
    // The board is returned instead of the shell, since managing and unmanaging it opens and
    // closes the dialog.
    return bb;
}

void build_dialogs() {
    std::vector<std::string> labels;
    // Stops short of the "END" row, which is not a kind to offer.
    for (int i = 0; i < kWidgetKindCount; i++) labels.push_back(kWidgetKinds[i].label);
    g.kind_dialog = selection_dialog("List O' Widgets", labels, on_kind_ok, &g.kind_box);
    Widget box;
    selection_dialog("List O' Actions", dump_actions(registry), nullptr, &box);
    // These hold the boxes, not their shells, so on_new can close the dialogs by unmanaging them.
    g.actions_dialog = box;
    selection_dialog("List O' Methods", dump_methods(registry), nullptr, &box);
    g.methods_dialog = box;
    g.res_file_dialog = file_dialog("Resource File Selection", "*.res", on_res_file_ok);
    g.print_dialog = file_dialog("Print Resources to File", nullptr, on_print_file_ok);
    g.text_dialog = text_dialog();
    build_colour_dialog();

    g.error_dialog = XmCreateErrorDialog(g.top, const_cast<char*>("Error !"), nullptr, 0);
    g.question_dialog = XmCreateQuestionDialog(g.top, const_cast<char*>(" "), nullptr, 0);
    // Cancel does the same for each question, so it is attached once; ask_overwrite replaces the
    // OK callback each time.
    XtAddCallback(g.question_dialog, XmNcancelCallback,
                  [](Widget w, XtPointer, XtPointer) {
                      printf("in question cancel\n");
                      fflush(stdout);
                      XtUnmanageChild(w);
                  },
                  nullptr);
}

// --- the main window ---

void build_work_area(Widget work) {
    // New widgets are created in this board by create_from_label, and tear_down compares a
    // widget's parent with it.
    g.display_region = XtVaCreateManagedWidget("Form", xmBulletinBoardWidgetClass, work, XmNx, 0,
                                               XmNy, 60, XmNheight, 400, XmNwidth, 275,
                                               XmNshadowThickness, 2, XmNresizePolicy, 1, nullptr);
    Widget formwin = XtVaCreateManagedWidget("formwin", xmFormWidgetClass, work, XmNx, 350, XmNy,
                                             60, nullptr);
    g.scroller = XtVaCreateManagedWidget("s_text", xmScrolledWindowWidgetClass, formwin, XmNx, 0,
                                         XmNy, 30, XmNheight, 370, XmNwidth, 500,
                                         XmNscrollingPolicy, 0, nullptr);
    make_label(work, "WIDGET DISPLAY REGION", 0, 0);
    make_label(work, "WIDGET HIERARCHY", 0, 520);
    make_label(work, "RESOURCE EDIT WINDOW", 350, 0);
    make_label(formwin, "RESOURCE NAME", 12, 5);
    make_label(formwin, "RESOURCE TYPE", 136, 5);
    make_label(formwin, "VALUE CHANGE FIELD", 302, 5);
    make_button(work, "Apply Resource Changes", 500, 490, apply_changes);
    make_button(work, "Cancel Resource Changes", 500, 520, cancel_changes);
}

// Refuses a bad command line before any window is made; the file name
// is kept for the load.
bool read_command_line(int argc, char** argv, std::string* file) {
    // With no arguments the name stays empty, which tells main to load nothing.
    if (argc < 2) return true;
    if (strcmp(argv[1], "-f") != 0) {
        printf("Only -f option is specified.");
        fflush(stdout);
        exit(0);
    }
    // A name of 255 characters passes and one of 256 ends the program with status 1, as does -f
    // with nothing after it.
    if (argc < 3 || strlen(argv[2]) > kFileNameMax) {
        fprintf(stderr, "%s: -f needs a file name of at most %zu characters\n", kAppName,
                kFileNameMax);
        exit(1);
    }
    *file = argv[2];
    printf("filename = %s\n", file->c_str());
    return true;
}

}  // namespace

// Shared by the kind list and the file loader. It records the table row in g.active_kind, which
// generate_source reads later, but leaves g.active and g.list to the caller. Null means an unknown
// label or a failed creation.
Widget create_from_label(const char* label) {
    if (!label) return nullptr;
    int row = find_kind(label);
    if (row < 0) return nullptr;
    g.active_kind = row;
    Widget w = create_kind(kWidgetKinds[row].kind, g.display_region, nullptr, 0);
    if (w) XtManageChild(w);
    return w;
}

// The list goes first, while its widget still exists. Both pointers are nulled, so a second call
// does nothing, as when on_open has already run before load_description.
void tear_down(bool free_values) {
    if (g.list) {
        destroy_list(g.list, free_values);
        g.list = nullptr;
    }
    if (g.active) {
        // A scrolled list or text lives in a scrolled window of its own.
        Widget w = g.active;
        // A plain text has the display region as parent and is destroyed itself. For a scrolled
        // one the window is destroyed and takes the text with it; removing the text alone would
        // leave an empty window behind.
        if (XtParent(w) != g.display_region) w = XtParent(w);
        XtDestroyWidget(w);
        g.active = nullptr;
    }
}

}  // namespace tv

int main(int argc, char** argv) {
    using namespace tv;
    // Whole lines reach a pipe or file at once, so the signal exit (which
    // cannot flush) loses nothing already printed.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    mc::catch_exit_signals();
    for (const char* t : kTemplates) {
        // Tested before the display is opened, so there is nothing to undo when a template is
        // absent.
        if (access(t, R_OK) != 0) {
            printf("Cannot read or find %s. Please Install.\n", t);
            return 0;
        }
    }
    // The order is fixed: the toolkit, then a context, then a display opened in that context.
    XtToolkitInitialize();
    g.app = XtCreateApplicationContext();
    // Takes the options the toolkit knows, such as -display, out of argv and lowers argc to match.
    g.dpy = XtOpenDisplay(g.app, nullptr, kAppName, "Saltherk", nullptr, 0, &argc, argv);
    if (!g.dpy) {
        fprintf(stderr, "\n%s:  Can't open display\n", kAppName);
        return 1;
    }
    // The colour functions read these four globals, so they are set before alloc_class_colours and
    // build_colour_list run. A depth of one bit means mono.
    g.screen = DefaultScreen(g.dpy);
    g.cmap = DefaultColormap(g.dpy, g.screen);
    g.mono = DefaultDepth(g.dpy, g.screen) == 1;
    std::string file;
    // Comes after the display is open, so argv[1] is the first argument the toolkit did not take:
    // "-display :1 -f a.res" leaves "-f a.res".
    read_command_line(argc, argv, &file);

    g.top = XtVaAppCreateShell(kAppName, "Saltherk", applicationShellWidgetClass, g.dpy,
                               XmNallowShellResize, True, nullptr);
    Widget main_window = XmCreateMainWindow(g.top, const_cast<char*>("MainWindow"), nullptr, 0);
    g.work = XtVaCreateManagedWidget("s_text", xmBulletinBoardWidgetClass, main_window,
                                     XmNresizePolicy, 1, nullptr);
    alloc_class_colours();
    build_colour_list();
    Widget bar = build_menus(main_window);
    if (!bar) {
        show_message("null menu bar");
        return 0;
    }
    XmMainWindowSetAreas(main_window, bar, nullptr, nullptr, nullptr, g.work);
    build_work_area(g.work);
    // The default contents go in before the dialogs list them.
    registry.message = [](const char* text) { show_message(text); };
    registry_set_up(registry);
    // Needs the filled registry for the action and method lists, and colour_list for the colour
    // dialog, which copies its entries.
    build_dialogs();
    XtManageChild(main_window);
    XtRealizeWidget(g.top);
    // Waits for the display region and the dialogs: the loader creates its widget in the one and
    // unmanages one of the others.
    if (!file.empty()) load_description(file);
    // The program normally ends inside this loop, through the exit in on_quit.
    XtAppMainLoop(g.app);
    return 0;
}
