// quibrel's popups: the message window, prompts, topic lists, the help-file
// chooser and the about box, with the one callback their buttons share.
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/AsciiText.h>
#include <X11/Xaw/Box.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/Label.h>
#include <X11/Xaw/Viewport.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "ScrolledList.h"
#include "browser.h"
#include "dirmgr.h"

namespace quibrel {

namespace {

// The chooser's names and the topic lines; the list widgets copy them.
std::vector<std::string> listing;
// The lists are given pointers into these strings, so the vector must be filled before pointers()
// runs and left alone until the widget has made its copies.
std::vector<std::string> topic_lines;

// Builds the null-ended array that the list widgets accept. The entries point into `v` itself, so
// `v` must outlive them and must not be changed meanwhile. An empty string still gives a valid
// pointer, to its terminator.
std::vector<String> pointers(std::vector<std::string>& v) {
    std::vector<String> p;
    for (std::string& s : v) p.push_back(&s[0]);
    p.push_back(nullptr);
    return p;
}

// The name is more than a label: popup_button reads it back to decide what "ok" means.
Widget transient(const char* name) {
    return XtVaCreatePopupShell(name, transientShellWidgetClass, g.top, XtNtransientFor, g.top,
                                nullptr);
}

// Puts a realized popup's top left corner at (x, y) of `ref`.
void place(Widget popup, Widget ref, int x, int y) {
    Position rx = 0, ry = 0;
    // A shell is positioned in root window coordinates, so the offset within `ref` is translated
    // first.
    XtTranslateCoords(ref, static_cast<Position>(x), static_cast<Position>(y), &rx, &ry);
    XtVaSetValues(popup, XtNx, rx, XtNy, ry, nullptr);
}

Dimension width_of(Widget w) {
    Dimension d = 0;
    XtVaGetValues(w, XtNwidth, &d, nullptr);
    return d;
}
Dimension height_of(Widget w) {
    Dimension d = 0;
    XtVaGetValues(w, XtNheight, &d, nullptr);
    return d;
}

// Reads a text field found by name below the popup. A missing field and an empty one both give an
// empty string, so callers cannot tell them apart.
std::string field(Widget popup, const char* name) {
    Widget f = XtNameToWidget(popup, name);
    String s = nullptr;
    if (f) XtVaGetValues(f, XtNstring, &s, nullptr);
    return s ? s : "";
}

// When this is called from a callback, the Intrinsics put off freeing the widgets until the event
// has been dispatched, so the button whose callback is running stays valid until then.
void destroy_popup(Widget popup) {
    XtPopdown(popup);
    XtDestroyWidget(popup);
}

void add_topic(Widget popup) {
    HelpTable& t = g.store.table;
    if (t.count >= kMaxTopics) {
        show_message("Quibrel: a help file holds at most 50 topics");
        return;
    }
    // Claims the next slot. It may still hold an earlier topic's contents, for example after a
    // deletion, so the text, id and title are all assigned anew.
    int index = t.count++;
    Topic& p = t.topics[index];
    p.text = "<Enter Text Here>";
    p.text_length = static_cast<int>(p.text.size());
    std::string id = field(popup, "*id");
    p.id = id.empty() ? NewTopicId() : typed_topic_id(id);
    // A title is one line of at most 81 bytes, or the file would not read.
    std::string title = field(popup, "*value");
    // find gives npos when there is no newline, and min then falls back to the length limit.
    // "Intro\nmore" has its newline at 5 and becomes "Intro".
    p.title = title.substr(0, std::min(title.find('\n'), kMaxTitle));
    g.store.current = index;
    show_topic(index);
}

void new_file(Widget popup) {
    HelpBrowser& b = g.store;
    // Saves the text on screen and marks no topic as shown. Without it, the show_topic(0) below
    // would write the old file's text over the fresh topic.
    show_topic(-1);
    b.table.count = 1;
    b.current = 0;
    b.table.topics[0] = fresh_topic();
    b.file_name = field(popup, "*value");
    b.loaded_name = b.file_name;
    XtVaSetValues(g.top, XtNtitle, ("QUIBREL: " + b.file_name).c_str(), nullptr);
    show_topic(0);
    // The Save entry exists only in edit mode.
    if (g.save) XtSetSensitive(g.save, True);
}

// Changes the title and shows the topic again. show_topic first stores the edited text from the
// screen, so the redisplay loses no typing.
void retitle(Widget popup) {
    HelpBrowser& b = g.store;
    if (b.current < 0 || b.current >= b.table.count) return;
    std::string title = field(popup, "*value");
    b.table.topics[b.current].title = title.substr(0, std::min(title.find('\n'), kMaxTitle));
    show_topic(b.current);
}

// Every "ok" and "cancel": what happens depends on the button and on the
// popup, which is named after the widget that opened it.
void popup_button(Widget w, XtPointer client, XtPointer) {
    Widget popup = static_cast<Widget>(client);
    // Copied into strings because `name` is still needed after the popup has been destroyed.
    std::string button = XtName(w), name = XtName(popup);
    if (button == "ok") {
        // The quit prompt saves just as the save prompt does. Popups whose names match none of
        // these cases, such as msgPopup and aboutPopup, simply close.
        if (name == "save" || name == "QUIT") SaveHelp(g.store, field(popup, "*value"));
        else if (name == "add") add_topic(popup);
        else if (name == "new") new_file(popup);
        else if (name == "titleLabel") retitle(popup);
    }
    destroy_popup(popup);
    // Reached from both buttons: "cancel" in the quit prompt skips the save but still destroys the
    // top-level widget.
    if (name == "QUIT") {
        std::fputs("End Quibrel.\n", stderr);
        XtDestroyWidget(g.top);
    }
}

// ---- actions of the prompt dialogs ----

void pressed_return(Widget w, XEvent*, String*, Cardinal*) {
    // The field sits in valueBox, inside promptDialog, so two steps up reach the form that also
    // contains the buttons. Running the callbacks of "ok" then has the effect of clicking it.
    Widget form = XtParent(XtParent(w));
    if (Widget ok = XtNameToWidget(form, "*ok")) XtCallCallbacks(ok, XtNcallback, nullptr);
}

// Makes the named field of the two-field prompt the active one. Only the first letter of the
// argument counts, in either case, so "id" and "I" mean the same.
void text_set_field(Widget w, XEvent*, String* params, Cardinal* n) {
    if (*n != 1) {
        std::fputs("*** Error: SetField Action must have exactly one argument. ***\n", stderr);
        return;
    }
    // tolower is defined only for unsigned char values and EOF, so a plain char that may be
    // negative is converted first.
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(params[0][0])));
    if (c != 'v' && c != 'i') {
        std::fputs("*** Error: SetField Action's first Argument must be either 'value' or 'id'. ***\n",
                   stderr);
        return;
    }
    Widget box = XtParent(w);
    Widget a = XtNameToWidget(box, c == 'v' ? "value" : "id");
    Widget b = XtNameToWidget(box, c == 'v' ? "id" : "value");
    if (!a || !b) return;
    if (!XtIsSensitive(a)) {
        XBell(XtDisplay(a), 0);
        return;
    }
    // The border colour marks the active field: an inactive one has a border in its background
    // colour, so it cannot be seen. If `a` is white with a white border and `b` has a black
    // border, the swap below leaves `b` with white and `a` with black.
    Pixel a_bg, a_border, b_border;
    XtVaGetValues(a, XtNbackground, &a_bg, XtNborderColor, &a_border, nullptr);
    if (a_border != a_bg) return;  // already the active one
    XtVaGetValues(b, XtNborderColor, &b_border, nullptr);
    XtVaSetValues(b, XtNborderColor, a_bg, XtNdisplayCaret, False, nullptr);
    XtVaSetValues(a, XtNborderColor, b_border, XtNdisplayCaret, True, nullptr);
    // Keyboard focus is set on the shell, so keys typed anywhere in the popup go to the chosen
    // field. open_prompt sets the first field in the same way.
    Widget shell = a;
    while (shell && !XtIsShell(shell)) shell = XtParent(shell);
    XtSetKeyboardFocus(shell, a);
}

// The edit type has to be given because an AsciiText widget is read-only by default. A null
// neighbour leaves the field unattached on that side.
Widget text_field(const char* name, Widget box, Widget left, Widget above, bool caret) {
    return XtVaCreateManagedWidget(name, asciiTextWidgetClass, box, XtNfromHoriz, left,
                                   XtNfromVert, above, XtNdisplayCaret, caret, XtNeditType,
                                   XawtextEdit, nullptr);
}

}  // namespace

// Called for each prompt as well; registering again installs the same procedures under the same
// names.
void register_prompt_actions() {
    static XtActionsRec actions[] = {
        {const_cast<char*>("pressedReturn"), pressed_return},
        {const_cast<char*>("textSetField"), text_set_field},
    };
    XtAppAddActions(g.app, actions, XtNumber(actions));
}

void show_message(const std::string& text) {
    std::fprintf(stderr, "Quibrel: Message=%s\n", text.c_str());
    // Before the main window is up there is nothing to place a popup on, so the message goes to
    // stderr alone.
    if (!g.top || !XtIsRealized(g.top)) return;
    Widget popup = transient("msgPopup");
    Widget form = XtCreateManagedWidget("msgForm", formWidgetClass, popup, nullptr, 0);
    Widget icon = XtVaCreateManagedWidget("msgIcon", labelWidgetClass, form, XtNbitmap, g.msg_icon,
                                          XtNborderWidth, 2, nullptr);
    XtVaCreateManagedWidget("msgLabel", labelWidgetClass, form, XtNlabel, text.c_str(),
                            XtNborderWidth, 0, XtNfromHoriz, icon, nullptr);
    Widget ok = XtVaCreateManagedWidget("ok", commandWidgetClass, form, XtNwidth, 83,
                                        XtNborderWidth, 2, XtNfromVert, icon, nullptr);
    XtAddCallback(ok, XtNcallback, popup_button, popup);
    XtRealizeWidget(popup);
    // Centres the popup, which has to be realized first so that its size is known. The widths
    // become int before the subtraction, so a popup of 800 over a window of 600 gives -100 and is
    // still centred.
    place(popup, g.top, (width_of(g.top) - width_of(popup)) / 2,
          (height_of(g.top) - height_of(popup)) / 2);
    XtPopup(popup, XtGrabExclusive);
}

void open_prompt(Widget opener) {
    // Naming the popup after its opener links this prompt to popup_button: "add", "new", "save",
    // "QUIT" and "titleLabel" each select an action there.
    std::string name = XtName(opener);
    Widget popup = transient(name.c_str());
    Widget form = XtCreateManagedWidget("promptDialog", formWidgetClass, popup, nullptr, 0);
    Widget label = XtCreateManagedWidget("label", labelWidgetClass, form, nullptr, 0);
    Widget box = XtVaCreateManagedWidget("valueBox", formWidgetClass, form, XtNfromVert, label,
                                         nullptr);
    bool is_file = name == "save" || name == "QUIT" || name == "new";
    Widget vlabel = XtVaCreateManagedWidget("valueLabel", labelWidgetClass, box, XtNwidth, 97,
                                            XtNlabel, is_file ? "Filename:" : "Topic Header:",
                                            nullptr);
    Widget value = text_field("value", box, vlabel, nullptr, true);
    XtVaSetValues(value, XtNwidth, 290, nullptr);
    // Saving starts from the current path, ready to be accepted or edited, while "new" asks for a
    // filename with an empty field.
    if (name == "save" || name == "QUIT") {
        std::string path = g.store.directory + "/" + g.store.file_name;
        XtVaSetValues(value, XtNstring, path.c_str(), nullptr);
    }
    register_prompt_actions();
    // With two fields, Return and Tab move between them instead of confirming, so this prompt is
    // finished with its buttons.
    if (name == "add") {
        Widget ilabel = XtVaCreateManagedWidget("idLabel", labelWidgetClass, box, XtNlabel,
                                                "ID (13 chars):", XtNwidth, 97, XtNfromVert,
                                                vlabel, nullptr);
        Widget id = text_field("id", box, ilabel, vlabel, false);
        XtOverrideTranslations(value, XtParseTranslationTable(
                                          "<Key>Return: textSetField(id)\n"
                                          "<Btn1Down>: textSetField(value)\n"
                                          "<Key>Tab: textSetField(id)"));
        XtOverrideTranslations(id, XtParseTranslationTable("<Key>Return: textSetField(value)\n"
                                                           "<Btn1Down>: textSetField(id)\n"
                                                           "<Key>Tab: textSetField(value)"));
    } else {
        // The text widget normally inserts a line break for these keys. Binding them to
        // pressedReturn keeps the value on one line and confirms the prompt.
        XtOverrideTranslations(value, XtParseTranslationTable("Ctrl<Key>J: pressedReturn()\n"
                                                              "Ctrl<Key>O: pressedReturn()\n"
                                                              "Ctrl<Key>M: pressedReturn()\n"
                                                              "<Key>Return: pressedReturn()"));
    }
    XtSetKeyboardFocus(popup, value);
    Widget controls = XtVaCreateManagedWidget("dialogControls", boxWidgetClass, form,
                                              XtNfromHoriz, box, XtNfromVert, label, nullptr);
    for (const char* b : {"ok", "cancel"}) {
        Widget c = XtVaCreateManagedWidget(b, commandWidgetClass, controls, XtNwidth, 77, nullptr);
        XtAddCallback(c, XtNcallback, popup_button, popup);
    }
    XtRealizeWidget(popup);
    // Drops the prompt 10 pixels below the opener, starting at the middle of its width.
    place(popup, opener, width_of(opener) / 2, height_of(opener) + 10);
    XtPopup(popup, XtGrabExclusive);
}

// In edit mode with at least one topic, quitting goes through a save prompt, and popup_button
// finishes the job. Otherwise the top-level widget is destroyed at once.
void quit_pressed() {
    if (g.store.mode == Mode::Edit && g.store.table.count >= 1) {
        open_prompt(g.quit);
        return;
    }
    std::fputs("End Quibrel.\n", stderr);
    XtDestroyWidget(g.top);
}

// ---- topic lists ----

namespace {

// Index and Ids both just go to the chosen topic and differ only in the lines they display; Delete
// removes it first.
enum class ListMode { Index, Delete, Ids };

// Allocated for each popup and freed by the popup's destroy callback, so it lasts as long as the
// list that uses it.
struct TopicListData {
    Widget popup;
    ListMode mode;
};

void delete_topic(int index) {
    HelpTable& t = g.store.table;
    // Stores the screen text and marks nothing as shown before the topics move. Otherwise the next
    // show_topic would save that text into the topic that slid into the freed slot.
    show_topic(-1);
    if (t.count >= 2) {
        // Closes the gap by moving later topics down. Deleting index 1 of 4 moves 2 to 1 and 3 to
        // 2 and leaves a count of 3.
        for (int i = index; i < t.count - 1; ++i) t.topics[i] = std::move(t.topics[i + 1]);
        --t.count;
    } else {
        // The last remaining topic is replaced rather than removed, so deleting never empties the
        // table.
        t.topics[0] = fresh_topic();
    }
    g.store.current = 0;
}

void topic_chosen(Widget, XtPointer client, XtPointer call) {
    auto* d = static_cast<TopicListData*>(client);
    int index = static_cast<ScrolledListCallData*>(call)->index;
    // A notification without an item carries -1 and leaves the popup open.
    if (index < 0) return;
    g.store.current = index;
    if (d->mode == ListMode::Delete) delete_topic(index);
    // Reads current again instead of using `index`, because a deletion has reset it to the first
    // topic.
    show_topic(g.store.current);
    // Comes last because destroying the popup also frees `d`.
    destroy_popup(d->popup);
}

void free_list_data(Widget, XtPointer client, XtPointer) { delete static_cast<TopicListData*>(client); }

}  // namespace

void open_topic_list(Widget opener) {
    std::string name = XtName(opener);
    // The mode follows from the opener's name; whatever is not "delete" or "IDs", such as the
    // index button, gets the plain index.
    ListMode mode = name == "delete" ? ListMode::Delete : name == "IDs" ? ListMode::Ids : ListMode::Index;
    topic_lines.clear();
    const HelpTable& t = g.store.table;
    for (int i = 0; i < t.count; ++i) {
        // snprintf cuts a longer line to 255 characters. In Ids mode the id is right-aligned in 12
        // columns, so "42" comes after ten spaces and the titles line up.
        char buf[256];
        if (mode == ListMode::Ids)
            std::snprintf(buf, sizeof buf, "%12s  %-30s", t.topics[i].id.c_str(), t.topics[i].title.c_str());
        else
            std::snprintf(buf, sizeof buf, "%-30s", t.topics[i].title.c_str());
        topic_lines.push_back(buf);
    }
    std::vector<String> lines = pointers(topic_lines);
    Widget popup = transient(name.c_str());
    Widget form = XtCreateManagedWidget("topicForm", formWidgetClass, popup, nullptr, 0);
    XtVaCreateManagedWidget("topicLabel", labelWidgetClass, form, XtNborderWidth, 0, nullptr);
    Widget cancel = XtVaCreateManagedWidget("cancel", commandWidgetClass, form, XtNhorizDistance,
                                            355, nullptr);
    XtAddCallback(cancel, XtNcallback, popup_button, popup);
    Widget vp = XtVaCreateManagedWidget("topicViewPort", viewportWidgetClass, form, XtNfromVert,
                                        cancel, nullptr);
    Widget list = XtVaCreateManagedWidget("topicList", scrolledListWidgetClass, vp, XtNlist,
                                          lines.data(), nullptr);
    // Ownership passes to the popup through the destroy callback registered below, so closing it
    // in any way releases the record.
    auto* data = new TopicListData{popup, mode};
    XtAddCallback(list, XtNcallback, topic_chosen, data);
    XtAddCallback(popup, XtNdestroyCallback, free_list_data, data);
    Widget parent = XtParent(opener);
    XtRealizeWidget(popup);
    place(popup, parent, width_of(opener) / 2, height_of(opener) / 2);
    // Takes no grab, so the main window keeps receiving input while the list is open, unlike with
    // the other popups.
    XtPopup(popup, XtGrabNone);
}

// ---- the help-file chooser ----

namespace {

// The subdirectories of `dir` as "name/", then the names matching
// `pattern`; at most 100 in all.
void list_directory(const std::string& dir, const char* pattern) {
    // Cleared before the directory is opened, so a failure shows an empty list instead of the
    // previous directory's names.
    listing.clear();
    DirectoryMgr* dm = DirectoryMgrCreateForPattern(dir, 1, "*");
    if (!dm) {
        std::fprintf(stderr, "Quibrel: Can't open directory mgr for '%s'\n", dir.c_str());
        return;
    }
    while (DirectoryEntry* e = DirectoryMgrNext(dm)) {
        if (listing.size() >= 100) break;
        // The slash is what file_chosen later uses to tell a directory from a file.
        if (e->type == kTypeDirectory) listing.push_back(e->name + "/");
    }
    DirectoryMgrSetPattern(dm, pattern);
    while (DirectoryEntry* e = DirectoryMgrNext(dm)) {
        // Both passes share the limit: 30 directories leave room for 70 matching names.
        if (listing.size() >= 100) break;
        listing.push_back(e->name);
    }
    DirectoryMgrDestroy(dm);
}

void file_chosen(Widget list, XtPointer client, XtPointer call) {
    Widget popup = static_cast<Widget>(client);
    auto* d = static_cast<ScrolledListCallData*>(call);
    if (d->index < 0 || !d->string) return;
    // Copied because the string belongs to the list widget, which is about to be refilled or
    // destroyed.
    std::string item = d->string;
    std::string& cwd = g.store.cwd;
    if (!item.empty() && item.back() == '/') {
        // Names are relative to the process's working directory, so that directory and the cwd
        // string must move together. If chdir fails, neither changes and the list stays as it is.
        if (chdir(item.c_str()) != 0) return;
        // Going up cuts the last component, so "/usr/lib" becomes "/usr" and "/usr" becomes empty.
        // Entering "doc/" from there appends a slash and the name without its own slash, giving
        // "/doc".
        if (item == "../") {
            size_t slash = cwd.rfind('/');
            if (!cwd.empty()) cwd = slash == std::string::npos ? "" : cwd.substr(0, slash);
        } else if (item != "./") {
            cwd += "/" + item.substr(0, item.size() - 1);
        }
        list_directory(cwd, "*.hlp");
        std::vector<String> names = pointers(listing);
        // The count of 0 relies on the null that pointers() adds, and True lets the list ask for a
        // new size to suit the new names.
        ScrolledListReplaceList(list, names.data(), 0, True);
        if (Widget label = XtNameToWidget(popup, "*cwdLabel"))
            XtVaSetValues(label, XtNlabel, cwd.c_str(), nullptr);
        return;
    }
    g.store.file_name = item;
    // The popup can go before the file is opened, since `item` is a copy and `cwd` belongs to the
    // store.
    destroy_popup(popup);
    OpenHelp(g.store, cwd.c_str(), item, kNoTopicId, "");
}

}  // namespace

void open_chooser(Widget opener) {
    Widget popup = transient("dirPopup");
    Widget form = XtCreateManagedWidget("dirForm", formWidgetClass, popup, nullptr, 0);
    Widget dl = XtVaCreateManagedWidget("dirLabel", labelWidgetClass, form, XtNborderWidth, 0,
                                        nullptr);
    Widget pl = XtVaCreateManagedWidget("dirpathLabel", labelWidgetClass, form, XtNborderWidth, 0,
                                        XtNfromVert, dl, XtNvertDistance, 50, nullptr);
    Widget cl = XtVaCreateManagedWidget("cwdLabel", labelWidgetClass, form, XtNlabel,
                                        g.store.cwd.c_str(), XtNborderWidth, 1, XtNfromVert, pl,
                                        nullptr);
    // Must run before pointers(), because refilling `listing` would invalidate the addresses it
    // takes.
    list_directory(g.store.cwd, "*.hlp");
    std::vector<String> names = pointers(listing);
    Widget list = XtVaCreateManagedWidget("dirList", scrolledListWidgetClass, form, XtNlist,
                                          names.data(), XtNfromVert, cl, nullptr);
    XtAddCallback(list, XtNcallback, file_chosen, popup);
    Widget cancel = XtVaCreateManagedWidget("cancel", commandWidgetClass, form, XtNfromVert, list,
                                            nullptr);
    XtAddCallback(cancel, XtNcallback, popup_button, popup);
    XtRealizeWidget(popup);
    place(popup, XtParent(opener), width_of(opener) / 2, height_of(opener) / 2);
    XtPopup(popup, XtGrabExclusive);
}

// Only displays information: the popup's name matches no action in popup_button, so "ok" just
// closes it.
void open_about(Widget opener) {
    Widget popup = transient("aboutPopup");
    Widget form = XtCreateManagedWidget("aboutForm", formWidgetClass, popup, nullptr, 0);
    Widget icon = XtVaCreateManagedWidget("aboutIcon", labelWidgetClass, form, XtNbitmap, g.icon,
                                          XtNborderWidth, 2, nullptr);
    XtVaCreateManagedWidget("aboutLabel", labelWidgetClass, form, XtNborderWidth, 0,
                            XtNfromHoriz, icon, nullptr);
    Widget ok = XtVaCreateManagedWidget("ok", commandWidgetClass, form, XtNwidth, 83,
                                        XtNborderWidth, 2, XtNfromVert, icon, nullptr);
    XtAddCallback(ok, XtNcallback, popup_button, popup);
    XtRealizeWidget(popup);
    place(popup, XtParent(opener), width_of(opener) / 2, height_of(opener) / 2);
    XtPopup(popup, XtGrabExclusive);
}

}  // namespace quibrel
