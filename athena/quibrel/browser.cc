// The main window: menus, button bar, title button and topic text, and the
// two hooks through which the topic store shows topics and messages.
#include "browser.h"

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/AsciiSrc.h>
#include <X11/Xaw/AsciiText.h>
#include <X11/Xaw/Box.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/Label.h>
#include <X11/Xaw/MenuButton.h>
#include <X11/Xaw/Paned.h>
#include <X11/Xaw/SimpleMenu.h>
#include <X11/Xaw/SmeBSB.h>
#include <X11/Xaw/SmeLine.h>

#include <cstdio>
#include <cstring>

#include "bitmaps/quibrel_backward.xbm"
#include "bitmaps/quibrel_forward.xbm"
#include "bitmaps/quibrel_index.xbm"
#include "bitmaps/quibrel_search.xbm"

namespace quibrel {

// Builds the main window and keeps it in step with the topic store, with the widgets and the store
// held in this one object that the dialogs share. build_main_window needs g.top and the store's
// mode to be set first, and it fills in the other widget fields that it owns. After that,
// callbacks either open a dialog or change the current topic and call show_topic, which saves the
// text on screen before it swaps in another topic.
Browser g;

Topic fresh_topic() {
    Topic t;
    t.title = "None";
    t.id = kNoTopicId;
    t.text = "<Enter Text Here>";
    // text_length has to follow each change of text; the other places that replace a topic's text
    // update it in the same way.
    t.text_length = static_cast<int>(t.text.size());
    return t;
}

namespace {

// Makes a one-bit-deep pixmap on the root window, so g.top must exist but need not be realized.
Pixmap bitmap(const unsigned char* bits, int w, int h) {
    Display* dpy = XtDisplay(g.top);
    return XCreateBitmapFromData(dpy, DefaultRootWindow(dpy), reinterpret_cast<const char*>(bits),
                                 w, h);
}

// Declared early because add_entry registers it, while its body opens the dialogs.
void menu_entry(Widget, XtPointer, XtPointer);

Widget add_entry(Widget menu, const char* name) {
    Widget e = XtCreateManagedWidget(name, smeBSBObjectClass, menu, nullptr, 0);
    XtAddCallback(e, XtNcallback, menu_entry, nullptr);
    return e;
}

// Chooses the dialog by the entry's widget name, so the names listed in build_menus are part of
// this logic. A name that is not tested here gets a prompt, and popup_button later tells those
// prompts apart by the same name.
void menu_entry(Widget w, XtPointer, XtPointer) {
    std::string name = XtName(w);
    if (name == "open") open_chooser(w);
    else if (name == "about") open_about(w);
    else if (name == "delete" || name == "IDs") open_topic_list(w);
    else open_prompt(w);  // new, save, add
}

void quit_cb(Widget, XtPointer, XtPointer) { quit_pressed(); }

void index_cb(Widget w, XtPointer, XtPointer) { open_topic_list(w); }

// A non-null `forward` steps ahead. The step stops at either end: with three topics, current never
// goes past 2, and pressing again just shows that topic once more.
void step_cb(Widget, XtPointer forward, XtPointer) {
    HelpBrowser& b = g.store;
    if (forward && b.current < b.table.count - 1) ++b.current;
    if (!forward && b.current > 0) --b.current;
    show_topic(b.current);
}

void search_cb(Widget, XtPointer, XtPointer) {
    String params[] = {const_cast<char*>("forward")};
    // Runs the text widget's own search action as a key binding would, with "forward" as its one
    // argument.
    XtCallActionProc(g.text, "search", nullptr, params, 1);
}

void title_cb(Widget w, XtPointer, XtPointer) {
    // The prompt takes the name titleLabel from this button, which popup_button treats as a
    // request to retitle.
    if (g.store.mode == Mode::Edit) open_prompt(w);
}

void build_menus(Widget box) {
    // Outside edit mode only the quit button is made, so g.save stays null and must be tested
    // before use.
    if (g.store.mode == Mode::Edit) {
        // The menu button looks its menu up by name, so XtNmenuName and the name of the popup
        // shell below must agree.
        Widget file = XtVaCreateManagedWidget("FILE", menuButtonWidgetClass, box, XtNmenuName,
                                              "fileMenu", nullptr);
        Widget fm = XtCreatePopupShell("fileMenu", simpleMenuWidgetClass, file, nullptr, 0);
        for (const char* n : {"open", "new", "save", "about"}) {
            Widget e = add_entry(fm, n);
            if (std::strcmp(n, "save") == 0) g.save = e;
        }
        Widget edit = XtVaCreateManagedWidget("edit", menuButtonWidgetClass, box, XtNlabel, "EDIT",
                                              XtNmenuName, "editMenu", XtNfromHoriz, file, nullptr);
        Widget em = XtCreatePopupShell("editMenu", simpleMenuWidgetClass, edit, nullptr, 0);
        XtVaCreateManagedWidget("Line", smeLineObjectClass, em, XtNborderWidth, 0, nullptr);
        for (const char* n : {"add", "delete", "IDs"}) add_entry(em, n);
    }
    // The name matters: the prompt opened from this button is also called QUIT, and popup_button
    // ends the program on that name.
    g.quit = XtCreateManagedWidget("QUIT", commandWidgetClass, box, nullptr, 0);
    XtAddCallback(g.quit, XtNcallback, quit_cb, nullptr);
}

void build_button_bar(Widget bar) {
    XtCreateManagedWidget("filler1", labelWidgetClass, bar, nullptr, 0);
    struct Button {
        const char* name;
        const unsigned char* bits;
        int w, h;
        XtCallbackProc cb;
        // Client data for the callback; step_cb reads it as the direction, null for back and 1 for
        // forward.
        XtPointer data;
    } buttons[] = {
        {"indexButton", quibrel_index_bits, quibrel_index_width, quibrel_index_height, index_cb, nullptr},
        {"backwardButton", quibrel_backward_bits, quibrel_backward_width, quibrel_backward_height,
         step_cb, nullptr},
        {"forwardButton", quibrel_forward_bits, quibrel_forward_width, quibrel_forward_height,
         step_cb, reinterpret_cast<XtPointer>(1)},
        {"searchButton", quibrel_search_bits, quibrel_search_width, quibrel_search_height, search_cb,
         nullptr},
    };
    for (const Button& b : buttons) {
        // skipAdjust asks the Paned bar to leave the buttons at their size when it shares out
        // space, so the filler labels on both sides take up the difference.
        Widget c = XtVaCreateManagedWidget(b.name, commandWidgetClass, bar, XtNbitmap,
                                           bitmap(b.bits, b.w, b.h), XtNskipAdjust, True, nullptr);
        XtAddCallback(c, XtNcallback, b.cb, b.data);
    }
    XtCreateManagedWidget("filler2", labelWidgetClass, bar, nullptr, 0);
}

// The fallback "*quit.accelerators" names a widget called "quit"; its
// table goes to the menu box and the button bar, where typing in the
// topic text or a prompt never reaches it.
void install_quit_accelerators() {
    XrmDatabase db = XtDatabase(XtDisplay(g.top));
    char* type = nullptr;
    XrmValue v;
    // The button itself is named QUIT, so its own resource lookup would not match "quit" and the
    // table is read here by hand. The name and the class string must have the same number of
    // components, five each.
    std::string name = std::string(XtName(g.top)) + ".outerForm.menuForm.quit.accelerators";
    if (!XrmGetResource(db, name.c_str(), "Quibrel.Form.Box.Command.Accelerators", &type, &v) ||
        !v.addr)
        return;
    XtAccelerators acc = XtParseAcceleratorTable(static_cast<const char*>(v.addr));
    // Must come before the installs below, which take the table from the source widget, g.quit.
    XtVaSetValues(g.quit, XtNaccelerators, acc, nullptr);
    XtInstallAccelerators(g.menu_box, g.quit);
    XtInstallAccelerators(g.button_bar, g.quit);
}

}  // namespace

// The title button takes its width from the text widget, so the text is created first and is
// attached below the title only at the end. The accelerators come last because they need the menu
// box, the button bar and the quit button.
void build_main_window() {
    Widget outer = XtCreateManagedWidget("outerForm", formWidgetClass, g.top, nullptr, 0);
    g.menu_box = XtCreateManagedWidget("menuForm", boxWidgetClass, outer, nullptr, 0);
    build_menus(g.menu_box);
    g.text = XtVaCreateManagedWidget("textFile", asciiTextWidgetClass, outer, XtNstring, "",
                                     XtNdisplayCaret, g.store.mode == Mode::Edit, nullptr);
    g.button_bar = XtVaCreateManagedWidget("iconForm", panedWidgetClass, outer, XtNorientation,
                                           XtorientHorizontal, XtNfromVert, g.menu_box, nullptr);
    build_button_bar(g.button_bar);
    Dimension tw = 0, tb = 0;
    XtVaGetValues(g.text, XtNwidth, &tw, XtNborderWidth, &tb, nullptr);
    g.title = XtVaCreateManagedWidget("titleLabel", commandWidgetClass, outer, XtNfromVert,
                                      g.button_bar, XtNwidth, tw + tb, XtNborderWidth, 1, nullptr);
    XtAddCallback(g.title, XtNcallback, title_cb, nullptr);
    XtVaSetValues(g.text, XtNfromVert, g.title, nullptr);
    install_quit_accelerators();
}

static void note_destroyed(Widget, XtPointer flag, XtPointer) { *static_cast<bool*>(flag) = true; }

// Accepts a topic index, or -1 to show none. Any other value out of range gives a message and
// returns before the screen or the store has changed.
void show_topic(int index) {
    HelpBrowser& b = g.store;
    if (index != -1 && (index < 0 || index >= b.table.count)) {
        show_message("Invalid topic selected\n");
        return;
    }
    // Saves the text on screen into the topic it belongs to. Code that renumbers or replaces
    // topics must call show_topic(-1) first; otherwise this would write the old text into
    // whichever topic now has that index.
    if (b.shown >= 0 && b.shown < b.table.count) {
        String s = nullptr;
        XtVaGetValues(g.text, XtNstring, &s, nullptr);
        Topic& t = b.table.topics[b.shown];
        t.text = s ? s : "";
        t.text_length = static_cast<int>(t.text.size());
    }
    b.shown = index;
    const Topic* t = index >= 0 ? &b.table.topics[index] : nullptr;
    XtVaSetValues(g.title, XtNlabel, t ? t->title.c_str() : "NONE", nullptr);
    Widget old = XawTextGetSource(g.text);
    Widget src = XtVaCreateWidget("textFile", asciiSrcObjectClass, g.text, XtNtype, XawAsciiString,
                                  XtNstring, t ? t->text.c_str() : "", nullptr);
    // The text widget may destroy a source it no longer shows by itself.
    bool gone = false;
    // The flag records whether XawTextSetSource destroyed the old source, as destroying it a
    // second time would touch freed memory.
    if (old) XtAddCallback(old, XtNdestroyCallback, note_destroyed, &gone);
    XawTextSetSource(g.text, src, 0);
    if (old && !gone) {
        // `gone` is a local variable and the destruction may finish after this function returns,
        // so the callback that points to it has to be removed first.
        XtRemoveCallback(old, XtNdestroyCallback, note_destroyed, &gone);
        XtDestroyWidget(old);
    }
}

}  // namespace quibrel
