// menuproto: seven buttons that add numbered entries to the Motif window
// manager's menu of this window, and activate or deactivate their messages.
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <Xm/Xm.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Button presses rewrite the shell's window-menu text and its set of message numbers, and a chosen
// menu entry comes back as a protocol message whose callback prints the number. Each button
// carries a pointer to its table row; on_button finds the shell above the pressed widget and runs
// the row's operation over its number range. main interns both atoms and registers the message
// protocol before it creates the buttons, since on_button relies on them.
enum Op { kAdd = 0, kRemoveCallbacks = 1, kActivate = 2, kDeactivate = 3, kRemoveProtocols = 4 };

struct Row {
    const char* label;
    int first, last;
    Op op;
};

const Row kRows[] = {
    {"add 0-4", 0, 4, kAdd},
    {"add 1-3", 1, 3, kAdd},
    {"add 2-2", 2, 2, kAdd},
    {"activate 0-2", 0, 2, kActivate},
    {"deactivate 0-2", 0, 2, kDeactivate},
    {"activate 2-4", 2, 4, kActivate},
    {"deactivate 2-4", 2, 4, kDeactivate},
};

Atom g_motif_messages = None;
Atom g_delete_window = None;
std::string g_menu;  // the shell keeps a pointer to it

// _exit may be called inside a signal handler, while exit, which runs atexit and stdio work, may
// not. Nothing is flushed here, so on_message flushes its own line.
void on_sigint(int) { _exit(0); }

void on_delete(Widget, XtPointer, XtPointer) { exit(0); }

void on_message(Widget, XtPointer n, XtPointer) {
    printf("entry %d selected\n", static_cast<int>(reinterpret_cast<intptr_t>(n)));
    fflush(stdout);
}

Widget shell_of(Widget w) {
    while (w && !XtIsShell(w)) w = XtParent(w);
    return w;
}

// mwm reads the window menu when it starts to manage a window, so a new menu shows only after an
// unmap and a map. Before realization there is no window to remap, and the first map will do.
void remap(Widget shell) {
    if (!XtWindow(shell)) return;
    XtUnmapWidget(shell);
    XtMapWidget(shell);
}

// The window-menu text of entries first..last, without its final newline.
std::string menu_text(int first, int last) {
    if (first == 0 && last == 0) return "";
    std::string s;
    char line[64];
    for (int i = first; i <= last; i++) {
        // The range 1 to 3 gives three lines, the first being " entry_1 f.send_msg 1 ".
        snprintf(line, sizeof line, " entry_%d f.send_msg %d \n", i, i);
        s += line;
    }
    if (!s.empty()) s.pop_back();
    return s;
}

void on_button(Widget w, XtPointer row_ptr, XtPointer) {
    const Row& r = *static_cast<const Row*>(row_ptr);
    Widget shell = shell_of(w);
    switch (r.op) {
    case kAdd:
        g_menu = menu_text(r.first, r.last);
        XtVaSetValues(shell, XmNmwmMenu, g_menu.c_str(), nullptr);
        // Callbacks of earlier presses stay: after add 0-4 and then add 1-3 the menu lists 1 to 3,
        // yet a message 0 still reaches on_message.
        for (int i = r.first; i <= r.last; i++)
            XmAddProtocolCallback(shell, g_motif_messages, i, on_message,
                                  reinterpret_cast<XtPointer>(static_cast<intptr_t>(i)));
        remap(shell);
        break;
    case kRemoveCallbacks:
        for (int i = r.first; i <= r.last; i++)
            XmRemoveProtocolCallback(shell, g_motif_messages, i, on_message,
                                     reinterpret_cast<XtPointer>(static_cast<intptr_t>(i)));
        break;
    case kActivate:
    case kDeactivate:
        // Deactivating takes a number out of the advertised messages but keeps its callbacks, so
        // activating it again restores it. After add 0-4, deactivate 0-2 leaves 3 and 4.
        for (int i = r.first; i <= r.last; i++) {
            if (r.op == kActivate) XmActivateProtocol(shell, g_motif_messages, i);
            else XmDeactivateProtocol(shell, g_motif_messages, i);
        }
        break;
    case kRemoveProtocols:
        for (int i = r.first; i <= r.last; i++) {
            Atom a = i;
            XmRemoveProtocols(shell, g_motif_messages, &a, 1);
        }
        remap(shell);
        break;
    }
}

// "vr-20", or "fixed" with a warning when the server lacks it: a null font
// list would crash the buttons.
XmFontList button_fonts(Display* dpy, Widget shell) {
    XFontStruct* f = XLoadQueryFont(dpy, "vr-20");
    if (!f) {
        XtAppWarning(XtWidgetToApplicationContext(shell),
                     "menuproto: font vr-20 not found, using fixed");
        f = XLoadQueryFont(dpy, "fixed");
    }
    return f ? XmFontListCreate(f, const_cast<char*>("ISOLatin1")) : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGINT, on_sigint);
    const char* slash = strrchr(argv[0], '/');
    const char* name = slash ? slash + 1 : argv[0];

    XtToolkitInitialize();
    XtAppContext app = XtCreateApplicationContext();
    Display* dpy = XtOpenDisplay(app, nullptr, name, "BrevMoss", nullptr, 0, &argc, argv);
    if (!dpy) {
        printf("Unable to open display\n");
        return 0;
    }
    Widget shell = XtAppCreateShell(name, "BrevMoss", applicationShellWidgetClass, dpy, nullptr, 0);

    g_delete_window = XmInternAtom(dpy, const_cast<char*>("WM_DELETE_WINDOW"), False);
    g_motif_messages = XmInternAtom(dpy, const_cast<char*>("_MOTIF_WM_MESSAGES"), False);
    // With the default response the shell would be destroyed on close; here on_delete alone
    // decides what happens.
    XtVaSetValues(shell, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    XmAddWMProtocolCallback(shell, g_delete_window, on_delete, nullptr);
    // mwm sends f.send_msg messages only to a window whose WM_PROTOCOLS names _MOTIF_WM_MESSAGES.
    XmAddWMProtocols(shell, &g_motif_messages, 1);

    XmFontList fonts = button_fonts(dpy, shell);

    Widget sw = XtVaCreateManagedWidget("ScrolledWindow", xmScrolledWindowWidgetClass, shell,
                                        XmNscrollingPolicy, 0, XmNwidth, 110, XmNheight, 150,
                                        nullptr);
    Widget rc = XtVaCreateManagedWidget("RowCol", xmRowColumnWidgetClass, sw, XmNborderWidth, 2,
                                        XmNshadowThickness, 0, nullptr);
    XtVaSetValues(sw, XmNworkWindow, rc, nullptr);
    // The resource is one byte wide and XtVaGetValues writes that many bytes through the pointer,
    // so the variable must be an unsigned char.
    unsigned char policy = 0;
    XtVaGetValues(sw, XmNscrollingPolicy, &policy, nullptr);
    if (policy == XmAPPLICATION_DEFINED) {
        Widget v = XtVaCreateManagedWidget("vScrollBar", xmScrollBarWidgetClass, sw,
                                           XmNorientation, XmVERTICAL, nullptr);
        Widget h = XtVaCreateManagedWidget("hScrollBar", xmScrollBarWidgetClass, sw,
                                           XmNorientation, XmHORIZONTAL, nullptr);
        XtVaSetValues(sw, XmNverticalScrollBar, v, XmNhorizontalScrollBar, h, nullptr);
    }
    for (const Row& r : kRows) {
        XmString s = XmStringCreate(const_cast<char*>(r.label), const_cast<char*>("ISOLatin1"));
        // Without a font list, the null in place of the resource name ends the argument list
        // early, so XmNfontList is never set to null.
        Widget b = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, rc, XmNlabelString, s,
                                           XmNlabelType, XmSTRING, fonts ? XmNfontList : nullptr,
                                           fonts, nullptr);
        XmStringFree(s);
        // r refers to the element of kRows itself, so the pointer stays valid as long as the
        // callback does; a by-value loop variable would leave it dangling.
        XtAddCallback(b, XmNactivateCallback, on_button, const_cast<Row*>(&r));
    }
    XtRealizeWidget(shell);
    XtAppMainLoop(app);
    return 0;
}
