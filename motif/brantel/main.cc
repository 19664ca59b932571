// brantel: a one-file text editor. Saving goes through a temporary file and
// cp, printing through lp, both children started with an argument vector.
#include <Xm/CascadeB.h>
#include <Xm/CutPaste.h>
#include <Xm/FileSB.h>
#include <Xm/Label.h>
#include <Xm/MainW.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/SelectioB.h>
#include <Xm/Text.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "children.h"
#include "exit_signals.h"
#include "file_text.h"
#include "xmtext.h"

namespace {

// Buffer size when fstat fails; load then reads at most this many bytes.
constexpr off_t kUnknownSize = 1000000;
constexpr int kClipboardTries = 200;  // 10 ms apart: two seconds of locks

// The warning picture, 32 x 32, least significant bit first.
unsigned char warning_bits[] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0xc0, 0x03, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0xc0, 0x03,
    0x00, 0x00, 0xc0, 0x03, 0x00, 0x00, 0xe0, 0x07, 0x00, 0x00, 0x60, 0x06, 0x00, 0x00, 0x70,
    0x0e, 0x00, 0x00, 0x30, 0x0c, 0x00, 0x00, 0xb8, 0x1d, 0x00, 0x00, 0x98, 0x19, 0x00, 0x00,
    0x9c, 0x39, 0x00, 0x00, 0x8c, 0x31, 0x00, 0x00, 0x8e, 0x71, 0x00, 0x00, 0x86, 0x61, 0x00,
    0x00, 0x87, 0xe1, 0x00, 0x00, 0x83, 0xc1, 0x00, 0x80, 0x83, 0xc1, 0x01, 0x80, 0x81, 0x81,
    0x01, 0xc0, 0x81, 0x81, 0x03, 0xc0, 0x80, 0x01, 0x03, 0xe0, 0x80, 0x01, 0x07, 0x60, 0x00,
    0x00, 0x06, 0x70, 0x00, 0x00, 0x0e, 0x30, 0x80, 0x01, 0x0c, 0x38, 0x80, 0x01, 0x1c, 0x18,
    0x80, 0x01, 0x18, 0x1c, 0x00, 0x00, 0x38, 0xfc, 0xff, 0xff, 0x3f, 0xfe, 0xff, 0xff, 0x7f,
    0xfe, 0xff, 0xff, 0x7f, 0x00, 0x00, 0x00, 0x00};

XImage warning_image;  // installed in Motif's image cache, kept for its lifetime

// The dialog to open once the save warning is settled. A plain Close leaves kNothing, so nothing
// follows it.
enum Pending { kNothing, kOpen, kNew };
// These values index Editor::warnings and also travel as the callbacks' client data, so the array
// needs one slot for each.
enum Warning { kSaveWarning, kExitWarning, kPrintWarning };

// path counts only while have_path is true. on_modify clears saved; load, save and close_file set
// it again.
struct Editor {
    XtAppContext app;
    Widget top, main, text;
    Widget cut, copy, paste, clear;
    Widget open_box = nullptr, new_box = nullptr, save_box = nullptr;
    Widget warnings[3] = {};
    std::string path;
    bool have_path = false;
    bool saved = true;
    bool zero_inside = false;  // the file holds zero bytes: not saved over
    Pending pending = kNothing;
    Atom kill_selection;
};
Editor e;  // the toolkit's callbacks reach the editor here

// Paste is left out because it depends on the clipboard, not on a file being open; copy_selection
// enables it.
void set_editing(bool on) {
    for (Widget w : {e.text, e.cut, e.copy, e.clear}) XtSetSensitive(w, on);
}

std::string dialog_value(XtPointer call) {
    // Also used for the file selection box, whose callback structure begins with the same fields
    // up to value.
    XmString v = static_cast<XmSelectionBoxCallbackStruct*>(call)->value;
    return mc::xmstring_first(v);
}

// Replaces the text with the file at `path`; false when it cannot be read.
bool load(const std::string& path) {
    // The descriptor is only read from. Opening for writing first shows whether the file is
    // writable, so that the user can be warned.
    int fd = open(path.c_str(), O_RDWR);
    if (fd < 0) {
        fd = open(path.c_str(), O_RDONLY);
        if (fd < 0) return false;
        fputs("Warning: file opened read only.\n", stderr);
    }
    struct stat st;
    off_t size = fstat(fd, &st) == 0 ? st.st_size : kUnknownSize;
    std::string bytes(size_t(size), '\0');
    size_t got = 0;
    // read may deliver less than asked, so each round continues at got. The final resize drops the
    // part of the buffer that was not filled, as when the file shrank after fstat.
    while (got < bytes.size()) {
        ssize_t n = read(fd, &bytes[got], bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    bytes.resize(got);
    if (close(fd) != 0) fputs("Warning: unable to close file.\n", stderr);
    brantel::Loaded l = brantel::decode_file(bytes);
    e.zero_inside = l.inner_zero;
    if (l.inner_zero) fputs("Warning: file opened read only.\n", stderr);
    XmTextSetString(e.text, const_cast<char*>(l.text.c_str()));
    // Text cut at an inner zero byte is shown but cannot be edited; save refuses it too, since
    // writing it would lose the rest of the file.
    XmTextSetEditable(e.text, !l.inner_zero);
    // Must follow XmTextSetString, which runs on_modify and so marks the fresh text as changed.
    e.saved = true;
    set_editing(true);
    return true;
}

// Writes all n bytes, going on after short writes and interrupts; false means that some bytes were
// not written.
bool write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

void show(Widget dialog) { XtManageChild(dialog); }
void show_save_as();

// Returns true only after cp has succeeded. Without a path it merely opens the Save As dialog and
// returns false; the writing then happens in on_save_ok, so callers must not close or exit on
// false.
bool save() {
    if (!e.have_path) {
        show_save_as();
        return false;
    }
    if (e.zero_inside) {
        fputs("Warning: unable to save file.\n", stderr);
        return false;
    }
    // An array and not a pointer to a literal, because mkstemp writes the chosen name over the
    // X's.
    char tmp[] = "/tmp/brantixXXXXXX";
    int fd = mkstemp(tmp);
    if (fd < 0) {
        fputs("Warning: unable to open temp file, text not saved.\n", stderr);
        return false;
    }
    char* text = XmTextGetString(e.text);
    // The extra byte is the zero that ends the saved format: "abc" is written as four bytes, and
    // decode_file drops the last one on loading.
    if (!write_all(fd, text, strlen(text) + 1)) fputs("Warning: unable to flush file.\n", stderr);
    XtFree(text);
    if (close(fd) != 0) fputs("Warning: unable to close file.\n", stderr);
    struct stat st;
    // Has to be asked before cp runs, since afterwards the file exists in either case. An existing
    // file keeps its own mode because cp writes into it.
    bool is_new = stat(e.path.c_str(), &st) != 0;
    mc::ChildResult r = mc::start_child({"cp", tmp, brantel::path_arg(e.path)}, true);
    unlink(tmp);
    if (!r.started || r.status != 0) {
        fputs("Warning: unable to save file.\n", stderr);
        return false;
    }
    if (is_new) {
        // cp gave the new file the temporary file's 0600.
        mode_t mask = umask(0);
        // The mask can be read only by setting it, so the old value is put back at once.
        umask(mask);
        // Gives the mode an ordinary newly created file would have: with a mask of 022, 0666
        // becomes 0644.
        chmod(e.path.c_str(), 0666 & ~mask);
    }
    e.saved = true;
    return true;
}

// Returns the editor to its state without a file. The flags are set after the text is emptied,
// because that change runs on_modify. Editing is switched back on in case load had turned it off
// for a file with inner zero bytes.
void close_file() {
    XmTextSetString(e.text, (char*)"");
    XmTextSetEditable(e.text, True);
    e.saved = true;
    e.have_path = false;
    e.path.clear();
    e.zero_inside = false;
    XtSetSensitive(e.text, False);
}

// lp gets the file on disk, not the text in the window, which is why the menu asks about saving
// first when there are changes.
void print_file() {
    if (!e.have_path) return;
    mc::ChildResult r = mc::start_child({"lp", brantel::path_arg(e.path)}, true);
    if (!r.started || r.status != 0) fputs("print failed\n", stderr);
}

// Carries on with the Open or New that the save warning held up. pending is cleared first, so the
// request is used once.
void run_pending() {
    Pending p = e.pending;
    e.pending = kNothing;
    if (p == kOpen) show(e.open_box);
    if (p == kNew) show(e.new_box);
}

// The toolkit calls this for changes made by the program as well as for typing.
void on_modify(Widget, XtPointer, XtPointer) { e.saved = false; }

// ---- dialogs ----

void on_open_ok(Widget w, XtPointer, XtPointer call) {
    std::string path = dialog_value(call);
    XtUnmanageChild(w);
    if (!load(path)) {
        // The previous path stays, so a later Save does not write this
        // text over the file that failed to open.
        fputs("Warning: unable to open file\n", stderr);
        return;
    }
    // Recorded only after load succeeds, so path names the file whose text is shown.
    e.path = path;
    e.have_path = true;
}

void on_new_ok(Widget w, XtPointer, XtPointer call) {
    e.path = dialog_value(call);
    e.have_path = true;
    XtUnmanageChild(w);
    // A name that can be opened is loaded as with Open. For a name that does not exist yet, load
    // fails as expected and editing is just enabled; the file itself is created by the first save.
    if (!load(e.path)) set_editing(true);
}

void on_save_ok(Widget w, XtPointer, XtPointer call) {
    e.path = dialog_value(call);
    // Set before save is called, which would otherwise open this dialog again.
    e.have_path = true;
    XtUnmanageChild(w);
    save();
}

// Save button of the three warnings; which tells what was being attempted. The save comes first,
// and a false result stops the close, exit or print, so changed text stays in the editor.
void on_warning_save(Widget, XtPointer which, XtPointer) {
    bool ok = save();
    switch (static_cast<Warning>(reinterpret_cast<intptr_t>(which))) {
    case kSaveWarning:
        if (!ok) fputs("Warning: unable to save file, file not closed", stderr);
        if (!ok) return;
        close_file();
        run_pending();
        return;
    case kExitWarning:
        if (!ok) fputs("Warning: unable to save file, exit aborted", stderr);
        if (!ok) return;
        close_file();
        // exit does not return, so control cannot run on into the print case.
        exit(0);
    case kPrintWarning:
        if (!ok) fputs("Warning: unable to save file, file not printed", stderr);
        if (ok) print_file();
        return;
    }
}

void on_warning_discard(Widget w, XtPointer which, XtPointer) {
    // Motif takes a dialog down by itself after OK or Cancel but not after Apply, the button used
    // for Discard.
    XtUnmanageChild(w);
    switch (static_cast<Warning>(reinterpret_cast<intptr_t>(which))) {
    case kSaveWarning:
        close_file();
        run_pending();
        return;
    case kExitWarning:
        close_file();
        exit(0);
    case kPrintWarning:
        // Printing comes before closing, because close_file clears the path that print_file needs.
        // What is printed is the last saved content.
        print_file();
        close_file();
        return;
    }
}

// Forgets the held-up Open or New, so that it does not start after some later Close.
void on_warning_cancel(Widget, XtPointer, XtPointer) { e.pending = kNothing; }

// Builds a one-line input dialog and leaves it unmanaged until show is called. The label string
// can be freed here because the widget keeps its own copy.
Widget prompt(const char* name, const char* label, XtCallbackProc ok) {
    XmString l = mc::xmstring_make(label);
    Arg a[1];
    XtSetArg(a[0], XmNselectionLabelString, l);
    Widget d = XmCreatePromptDialog(e.main, const_cast<char*>(name), a, 1);
    XmStringFree(l);
    XtUnmanageChild(XmSelectionBoxGetChild(d, XmDIALOG_HELP_BUTTON));
    XtAddCallback(d, XmNokCallback, ok, nullptr);
    return d;
}

// Turns a prompt dialog into a three-button question: the input field and its label are hidden, OK
// becomes Save, and Apply, which a prompt normally hides, is shown as Discard.
Widget warning(const char* name, const char* question, Warning which) {
    Widget d = XmCreatePromptDialog(e.main, const_cast<char*>(name), nullptr, 0);
    XtUnmanageChild(XmSelectionBoxGetChild(d, XmDIALOG_TEXT));
    XtUnmanageChild(XmSelectionBoxGetChild(d, XmDIALOG_SELECTION_LABEL));
    XtManageChild(XmSelectionBoxGetChild(d, XmDIALOG_APPLY_BUTTON));
    XmString save_l = mc::xmstring_make("Save"), discard_l = mc::xmstring_make("Discard");
    XtVaSetValues(d, XmNokLabelString, save_l, XmNapplyLabelString, discard_l, nullptr);
    XmStringFree(save_l);
    XmStringFree(discard_l);
    Widget rc = XtVaCreateManagedWidget("workarea", xmRowColumnWidgetClass, d, XmNorientation,
                                        XmHORIZONTAL, nullptr);
    Pixel fg, bg;
    XtVaGetValues(d, XmNforeground, &fg, XmNbackground, &bg, nullptr);
    // Looks up the picture by name in Motif's image cache, so install_warning_image must have run
    // before. The dialog's own colours are used for it.
    Pixmap pm = XmGetPixmap(XtScreen(d), (char*)"warning_image", fg, bg);
    XtVaCreateManagedWidget("pixmap_label", xmLabelWidgetClass, rc, XmNlabelType, XmPIXMAP,
                            XmNlabelPixmap, pm, nullptr);
    XmString q = mc::xmstring_make(question);
    XtVaCreateManagedWidget("text_label", xmLabelWidgetClass, rc, XmNlabelString, q, nullptr);
    XmStringFree(q);
    // The enum value is carried in the pointer itself; nothing is allocated, and the handlers cast
    // it back.
    XtPointer tag = reinterpret_cast<XtPointer>(intptr_t(which));
    XtAddCallback(d, XmNokCallback, on_warning_save, tag);
    XtAddCallback(d, XmNapplyCallback, on_warning_discard, tag);
    XtAddCallback(d, XmNcancelCallback, on_warning_cancel, tag);
    return d;
}

void show_save_as() {
    // The field starts with the current path, or empty when there is none.
    XmString p = mc::xmstring_make(e.path);
    XtVaSetValues(e.save_box, XmNtextString, p, nullptr);
    XmStringFree(p);
    show(e.save_box);
}

// ---- clipboard ----

Time event_time(XtPointer call) {
    XEvent* ev = static_cast<XmAnyCallbackStruct*>(call)->event;
    // Key and button events have the same layout up to the time field, so xkey.time serves for
    // both. Other events, or none at all, fall back to the last time the toolkit has seen.
    if (ev && (ev->type == KeyPress || ev->type == ButtonPress || ev->type == ButtonRelease ||
               ev->type == KeyRelease))
        return ev->xkey.time;
    return XtLastTimestampProcessed(XtDisplay(e.text));
}

// Repeats a clipboard step while another client holds the lock, a bounded
// number of times.
template <typename F>
int retry_locked(F step) {
    int st = step();
    for (int i = 0; st == XmClipboardLocked && i < kClipboardTries; ++i) {
        usleep(10000);
        st = step();
    }
    return st;
}

void copy_selection(XtPointer call) {
    char* sel = XmTextGetSelection(e.text);
    // Without a selection the clipboard keeps what it had.
    if (!sel) return;
    Display* dpy = XtDisplay(e.text);
    Window win = XtWindow(e.text);
    XmString label = mc::xmstring_make("BRAN_TEL");
    long id = 0;
    Time t = event_time(call);
    // The clipboard takes data in three steps joined by id: start, copy, end. The last two make
    // sense only after a successful start, and each step may meet the lock anew.
    if (retry_locked([&] {
            return XmClipboardStartCopy(dpy, win, label, t, e.text, nullptr, &id);
        }) == XmClipboardSuccess) {
        retry_locked([&] {
            return XmClipboardCopy(dpy, win, id, (char*)"STRING", sel, strlen(sel) + 1, 0,
                                   nullptr);
        });
        retry_locked([&] { return XmClipboardEndCopy(dpy, win, id); });
        // build makes Paste insensitive; the first copy that starts successfully enables it.
        XtSetSensitive(e.paste, True);
    }
    XmStringFree(label);
    XtFree(sel);
}

// Only queues a message to the text's own window. The selection is removed later, when the main
// loop hands the message to on_client_message, so the text is unchanged when this returns.
void clear_selection() {
    XClientMessageEvent m = {};
    m.type = ClientMessage;
    m.display = XtDisplay(e.text);
    m.window = XtWindow(e.text);
    m.message_type = e.kill_selection;
    m.format = 32;
    m.data.l[0] = 1;
    // With an empty event mask the server sends the event to the client that created the window,
    // which is this program.
    XSendEvent(m.display, m.window, True, NoEventMask, reinterpret_cast<XEvent*>(&m));
}

// The text has no handler of its own for the message Clear sends.
void on_client_message(Widget w, XtPointer, XEvent* ev, Boolean*) {
    // Other client messages may reach the same window, so the type is checked before anything is
    // deleted.
    if (ev->type == ClientMessage && ev->xclient.message_type == e.kill_selection)
        XmTextRemove(w);
}

void paste() {
    Display* dpy = XtDisplay(e.text);
    Window win = XtWindow(e.text);
    unsigned long len = 0;
    // The length is asked first to size the buffer for the retrieval below.
    int st = retry_locked(
        [&] { return XmClipboardInquireLength(dpy, win, (char*)"STRING", &len); });
    if (st != XmClipboardSuccess || len == 0) {
        fputs("Warning: paste failed, no items to paste.\n", stderr);
        return;
    }
    std::string buf(len + 1, '\0');
    unsigned long got = 0;
    long priv = 0;
    st = retry_locked([&] {
        return XmClipboardRetrieve(dpy, win, (char*)"STRING", &buf[0], len, &got, &priv);
    });
    if (st != XmClipboardSuccess) {
        fprintf(stderr, "Warning: paste failed, status = %d\n", st);
        return;
    }
    // The clipboard data need not end in a zero byte, while XmTextInsert needs one. The buffer has
    // len + 1 bytes, so index len is still inside it: for five bytes "hello" the zero goes to
    // buf[5]. The minimum holds the index there should got be larger.
    buf[std::min<unsigned long>(got, len)] = '\0';
    XmTextPosition at = 0;
    XtVaGetValues(e.text, XmNcursorPosition, &at, nullptr);
    XmTextInsert(e.text, at, &buf[0]);
}

// ---- menus ----

enum Item { kOpenItem, kNewItem, kCloseItem, kSaveItem, kSaveAsItem, kPrintItem, kExitItem,
            kCutItem, kCopyItem, kPasteItem, kClearItem };

// Opens the box at once when nothing would be lost. Otherwise the request is kept in pending, and
// run_pending opens the box after Save or Discard.
void ask_or(Pending p, Widget box) {
    if (e.saved) {
        show(box);
        return;
    }
    e.pending = p;
    show(e.warnings[kSaveWarning]);
}

// Shared by the Exit item and the window manager's close button, so both ask about unsaved
// changes.
void do_exit() {
    if (e.saved) {
        close_file();
        exit(0);
    }
    show(e.warnings[kExitWarning]);
}

void on_menu(Widget, XtPointer item, XtPointer call) {
    switch (static_cast<Item>(reinterpret_cast<intptr_t>(item))) {
    case kOpenItem: ask_or(kOpen, e.open_box); break;
    case kNewItem: ask_or(kNew, e.new_box); break;
    case kCloseItem:
        if (e.saved)
            close_file();
        else
            show(e.warnings[kSaveWarning]);
        break;
    case kSaveItem: save(); break;
    case kSaveAsItem: show_save_as(); break;
    case kPrintItem:
        if (e.saved)
            print_file();
        else
            show(e.warnings[kPrintWarning]);
        break;
    case kExitItem: do_exit(); break;
    case kCutItem:
        // The copy must come first, since it reads the selection that the clear removes.
        copy_selection(call);
        clear_selection();
        break;
    case kCopyItem: copy_selection(call); break;
    case kPasteItem: paste(); break;
    case kClearItem: clear_selection(); break;
    default: fputs("Warning: in menu callback\n", stderr);
    }
}

void on_wm_delete(Widget, XtPointer, XtPointer) { do_exit(); }

// accel_text is only what the menu shows; accel is the key the toolkit listens for. Either may be
// null.
struct MenuItem {
    const char* name;
    char mnemonic;
    const char* accel_text;
    const char* accel;
    Item item;
};

const MenuItem kFileItems[] = {
    {"Open", 'O', nullptr, nullptr, kOpenItem},   {"New", 'N', nullptr, nullptr, kNewItem},
    {"Close", 'C', nullptr, nullptr, kCloseItem}, {"Save", 'S', nullptr, nullptr, kSaveItem},
    {"Save As...", 'A', nullptr, nullptr, kSaveAsItem},
    {"Print", 'P', nullptr, nullptr, kPrintItem}, {"Exit", 'E', "F3", "<Key>F3", kExitItem},
};
// build takes Cut, Copy, Paste and Clear by position, so this order must match the indices there.
// Clear shows "Del" without binding it as an accelerator.
const MenuItem kEditItems[] = {
    {"Cut", 't', "Shift+Del", "Shift<Key>Delete", kCutItem},
    {"Copy", 'C', "Ctrl+Ins", "Ctrl<Key>Insert", kCopyItem},
    {"Paste", 'P', "Shift+Ins", "Shift<Key>Insert", kPasteItem},
    {"Clear", 'e', "Del", nullptr, kClearItem},
};

Widget menu_button(Widget pane, const MenuItem& m) {
    XmString label = mc::xmstring_make(m.name);
    Widget b = XtVaCreateManagedWidget(m.name, xmPushButtonWidgetClass, pane, XmNlabelString,
                                       label, XmNmnemonic, KeySym(m.mnemonic), nullptr);
    XmStringFree(label);
    if (m.accel_text) {
        XmString t = mc::xmstring_make(m.accel_text);
        XtVaSetValues(b, XmNacceleratorText, t, nullptr);
        XmStringFree(t);
    }
    if (m.accel) XtVaSetValues(b, XmNaccelerator, m.accel, nullptr);
    XtAddCallback(b, XmNactivateCallback, on_menu,
                  reinterpret_cast<XtPointer>(intptr_t(m.item)));
    return b;
}

// N comes from the item table, and made must have room for as many widgets. The pane is created
// first because the cascade button refers to it.
template <size_t N>
Widget pulldown(Widget bar, const char* pane_name, const char* label, char mnemonic,
                const MenuItem (&items)[N], Widget* made) {
    Widget pane = XmCreatePulldownMenu(bar, const_cast<char*>(pane_name), nullptr, 0);
    for (size_t i = 0; i < N; ++i) made[i] = menu_button(pane, items[i]);
    XmString l = mc::xmstring_make(label);
    Widget c = XtVaCreateManagedWidget(label, xmCascadeButtonWidgetClass, bar, XmNsubMenuId,
                                       pane, XmNlabelString, l, XmNmnemonic, KeySym(mnemonic),
                                       nullptr);
    XmStringFree(l);
    return c;
}

void build(Widget top) {
    e.main = XtVaCreateManagedWidget("main", xmMainWindowWidgetClass, top, XmNshadowThickness,
                                     0, nullptr);
    Widget bar = XmCreateMenuBar(e.main, (char*)"menu_bar", nullptr, 0);
    Widget file_items[7], edit_items[4];
    pulldown(bar, "menu_pane1", "File", 'F', kFileItems, file_items);
    pulldown(bar, "menu_pane2", "Edit", 'E', kEditItems, edit_items);
    e.cut = edit_items[0];
    e.copy = edit_items[1];
    e.paste = edit_items[2];
    e.clear = edit_items[3];
    // No file is open yet. set_editing later enables all of these but Paste.
    for (Widget w : edit_items) XtSetSensitive(w, False);
    Widget help = XtCreateManagedWidget("Help", xmCascadeButtonWidgetClass, bar, nullptr, 0);
    XtVaSetValues(bar, XmNmenuHelpWidget, help, nullptr);
    XtManageChild(bar);

    // Room for exactly the seven arguments below; another one needs a larger array.
    Arg a[7];
    int n = 0;
    XtSetArg(a[n], XmNrows, 24), n++;
    XtSetArg(a[n], XmNcolumns, 80), n++;
    XtSetArg(a[n], XmNresizeWidth, False), n++;
    XtSetArg(a[n], XmNresizeHeight, False), n++;
    XtSetArg(a[n], XmNscrollVertical, True), n++;
    XtSetArg(a[n], XmNscrollHorizontal, True), n++;
    XtSetArg(a[n], XmNeditMode, XmMULTI_LINE_EDIT), n++;
    e.text = XmCreateScrolledText(e.main, (char*)"text", a, n);
    XtManageChild(e.text);
    XmAddTabGroup(e.text);
    XtSetSensitive(e.text, False);
    XtAddCallback(e.text, XmNmodifyVerifyCallback, on_modify, nullptr);
    // Client messages have no event mask bit, so the handler is registered with an empty mask and
    // the nonmaskable flag set to True.
    XtAddEventHandler(e.text, NoEventMask, True, on_client_message, nullptr);
    e.kill_selection = XInternAtom(XtDisplay(top), "KILL_SELECTION", False);
    // XmCreateScrolledText returns the text widget; its parent, the scrolled window, is what the
    // main window has to lay out.
    XmMainWindowSetAreas(e.main, bar, nullptr, nullptr, nullptr, XtParent(e.text));

    e.open_box = XmCreateFileSelectionDialog(e.main, (char*)"file selection dialog", nullptr, 0);
    XtAddCallback(e.open_box, XmNokCallback, on_open_ok, nullptr);
    XtUnmanageChild(XmSelectionBoxGetChild(e.open_box, XmDIALOG_HELP_BUTTON));
    e.new_box = prompt("new file dialog", "Enter name of new file.", on_new_ok);
    e.save_box = prompt("save dialog", "Save As...", on_save_ok);
    e.warnings[kSaveWarning] = warning("save_warning", "Save Changes?", kSaveWarning);
    e.warnings[kExitWarning] = warning("exit warning", "Save Changes?", kExitWarning);
    e.warnings[kPrintWarning] =
        warning("print_warning", "Save file before printing?", kPrintWarning);
}

// Describes the bitmap by hand: 32 pixels at one bit each make 4 bytes a line, and 32 lines make
// the 128 bytes of warning_bits. The structure is global because the cache goes on using it after
// this returns.
void install_warning_image() {
    XImage& i = warning_image;
    i.width = 32;
    i.height = 32;
    i.xoffset = 0;
    i.format = XYBitmap;
    i.data = reinterpret_cast<char*>(warning_bits);
    i.byte_order = LSBFirst;
    i.bitmap_unit = 8;
    i.bitmap_bit_order = LSBFirst;
    i.bitmap_pad = 8;
    i.depth = 1;
    i.bytes_per_line = 4;
    XmInstallImage(&i, (char*)"warning_image");
}

}  // namespace

int main(int argc, char** argv) {
    mc::catch_exit_signals();
    XtToolkitInitialize();
    e.app = XtCreateApplicationContext();
    // Takes the name after the last slash, so "/usr/bin/brantel" gives "brantel" for the display
    // and shell.
    const char* slash = strrchr(argv[0], '/');
    const char* name = slash ? slash + 1 : argv[0];
    Display* dpy = XtOpenDisplay(e.app, nullptr, name, "Brevmoss", nullptr, 0, &argc, argv);
    if (!dpy) {
        XtWarning("brantel: can't open display, exiting...");
        return 0;
    }
    // Motif would otherwise destroy the shell on a close request. With XmDO_NOTHING the decision
    // is left to on_wm_delete, which may still ask about saving.
    e.top = XtVaAppCreateShell(name, "Brevmoss", applicationShellWidgetClass, dpy,
                               XmNdeleteResponse, XmDO_NOTHING, nullptr);
    // Has to come before build, whose warning dialogs fetch the picture by name.
    install_warning_image();
    build(e.top);
    Atom del = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XmAddWMProtocolCallback(e.top, del, on_wm_delete, nullptr);
    XtRealizeWidget(e.top);
    // The usual way out is exit in do_exit or in a warning's handler, not a return from this loop.
    XtAppMainLoop(e.app);
    return 0;
}
