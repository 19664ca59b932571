// picksel: a file selection box for GIF pictures; OK starts the outside
// viewer pict on the chosen file, in the background.
#include <Xm/CascadeB.h>
#include <Xm/BulletinB.h>
#include <Xm/DialogS.h>
#include <Xm/FileSB.h>
#include <Xm/MainW.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "children.h"
#include "exit_signals.h"
#include "xmtext.h"

namespace {

// The main window only offers two menus, while the selection dialog is built at start-up and stays
// hidden until show_cb manages it. The box hands the chosen name to ok_cb, which starts the viewer
// and goes back to the event loop without waiting for it. g carries the two dialog widgets from
// main to show_cb, so main fills it before the loop runs.
struct State {
    Widget dialog = nullptr, box = nullptr;
} g;

void quit_cb(Widget, XtPointer, XtPointer) { exit(0); }

// Nothing is created here, so the same box comes back each time. Managing a child of an
// XmDialogShell is what pops the dialog up.
void show_cb(Widget, XtPointer, XtPointer) {
    XtManageChild(g.dialog);
    XtManageChild(g.box);
}

void ok_cb(Widget, XtPointer, XtPointer call) {
    std::string file = mc::xmstring_first(static_cast<XmFileSelectionBoxCallbackStruct*>(call)->value);
    // The name is an argument of its own, so "a b.gif" reaches pict whole, space included.
    mc::start_child({"pict", "-nsc", file}, false);
}

Widget pulldown(Widget bar, const char* name, const char* label, char mnemonic,
                const char* item, XtCallbackProc cb) {
    Widget pane = XmCreatePulldownMenu(bar, const_cast<char*>(name), nullptr, 0);
    // The button gets no label resource, so Motif shows its widget name, which makes item the
    // visible text.
    Widget b = XtVaCreateManagedWidget(item, xmPushButtonWidgetClass, pane, XmNmnemonic, '1',
                                       nullptr);
    XtAddCallback(b, XmNactivateCallback, cb, nullptr);
    XmString s = mc::xmstring_make(label);
    Widget c = XtVaCreateManagedWidget("cascade", xmCascadeButtonWidgetClass, bar, XmNlabelString,
                                       s, XmNmnemonic, mnemonic, XmNsubMenuId, pane, nullptr);
    XmStringFree(s);
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    mc::catch_exit_signals();
    const char* slash = strrchr(argv[0], '/');
    const char* name = slash ? slash + 1 : argv[0];
    // Read before XtOpenDisplay, which takes the options it knows out of argv. With no argument
    // the null leaves the choice of name to Xt.
    const char* app_name = argc > 1 ? argv[1] : nullptr;

    XtToolkitInitialize();
    XtAppContext app = XtCreateApplicationContext();
    Display* dpy = XtOpenDisplay(app, nullptr, app_name, "Saltherk", nullptr, 0, &argc, argv);
    if (!dpy) {
        fprintf(stderr, "\n%s:  Can't open display\n", name);
        return 1;
    }
    printf("filename = %s.c\n", name);
    fflush(stdout);
    mc::reap_in_loop(app);

    Widget shell = XtVaAppCreateShell(name, "Saltherk", applicationShellWidgetClass, dpy,
                                      XmNwidth, 200, XmNheight, 200, XmNallowShellResize, True,
                                      nullptr);
    Widget main_w = XtVaCreateManagedWidget("MainWindow", xmMainWindowWidgetClass, shell, nullptr);
    Widget text = XtVaCreateManagedWidget("s_text", xmBulletinBoardWidgetClass, main_w, nullptr);
    Widget bar = XmCreateMenuBar(main_w, const_cast<char*>("MenuBar"), nullptr, 0);
    if (!bar) {
        printf("null menu bar\n\r");
        return 0;
    }
    pulldown(bar, "File", "File", 'F', "Quit", quit_cb);
    pulldown(bar, "Show", "Show", 'S', "Show Files", show_cb);
    XtManageChild(bar);
    XmMainWindowSetAreas(main_w, bar, nullptr, nullptr, nullptr, text);

    g.dialog = XtVaCreatePopupShell("Picture Selection Window", xmDialogShellWidgetClass, shell,
                                    XmNwidth, 400, XmNheight, 400, XmNx, 300, XmNy, 300, nullptr);
    XmString mask = mc::xmstring_make("*.gif");
    // XmNdefaultPosition is off so that Motif does not centre the dialog over its parent. The box
    // keeps its own copy of the mask, so main may free it next.
    g.box = XtVaCreateWidget("Select File", xmFileSelectionBoxWidgetClass, g.dialog, XmNdirMask,
                             mask, XmNdefaultPosition, False, XmNwidth, 450, XmNheight, 450,
                             nullptr);
    XmStringFree(mask);
    XtAddCallback(g.box, XmNokCallback, ok_cb, nullptr);

    XtRealizeWidget(shell);
    XtAppMainLoop(app);
    return 0;
}
