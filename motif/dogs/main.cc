// dogs: three Dog widgets in Square boards, laid out by dogs.uid.
#include <Mrm/MrmPublic.h>
#include <Xm/MessageB.h>
#include <Xm/Scale.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Dog.h"
#include "Square.h"
#include "uil.h"

namespace {

// Filled by create_cb. An entry stays null until its widget is created, and the callbacks that use
// it test for that.
struct State {
    Widget dogs[3] = {};
    Widget help = nullptr;
} g;

// The dog of a tag 1..3, or null (with a warning) for any other.
Widget dog_of(Widget w, XtPointer tag) {
    int t = mc::uil_int_tag(tag);
    if (t < 1 || t > 3) {
        XtAppWarning(XtWidgetToApplicationContext(w), "dogs: dog tag out of range, ignored");
        return nullptr;
    }
    return g.dogs[t - 1];
}

// Tags 1 to 3 store a dog in g.dogs[0] to g.dogs[2], the same mapping dog_of uses to find it
// again. Tag 4 must be a message box, as its Cancel and Help buttons are taken away.
void create_cb(Widget w, XtPointer tag, XtPointer) {
    int t = mc::uil_int_tag(tag);
    if (t >= 1 && t <= 3) {
        g.dogs[t - 1] = w;
    } else if (t == 4) {
        g.help = w;
        XtUnmanageChild(XmMessageBoxGetChild(w, XmDIALOG_CANCEL_BUTTON));
        XtUnmanageChild(XmMessageBoxGetChild(w, XmDIALOG_HELP_BUTTON));
    } else {
        XtAppWarning(XtWidgetToApplicationContext(w), "dogs: create tag out of range, ignored");
    }
}

// XBell takes -100..100; anything else is a fatal protocol error.
void bark_cb(Widget w, XtPointer tag, XtPointer) {
    // The value is relative to the server's base volume: with a base of 50, a tag of 50 rings at
    // 50 - 25 + 50 = 75 percent.
    XBell(XtDisplay(w), std::clamp(mc::uil_int_tag(tag), -100, 100));
}

// makeSquare is a constraint resource, so it is set on the dog although the Square parent defines
// it and does the resizing.
void tb_cb(Widget w, XtPointer tag, XtPointer call) {
    if (Widget d = dog_of(w, tag))
        XtVaSetValues(d, SquareNmakeSquare, static_cast<XmToggleButtonCallbackStruct*>(call)->set,
                      nullptr);
}

void scale_cb(Widget w, XtPointer tag, XtPointer call) {
    if (Widget d = dog_of(w, tag))
        XtVaSetValues(d, DogNwagTime, static_cast<XmScaleCallbackStruct*>(call)->value, nullptr);
}

// The tag is the help text as a compound string. It is set before the box is managed, so the box
// appears with the new text.
void help_cb(Widget, XtPointer tag, XtPointer) {
    if (!tag || !g.help) return;
    XtVaSetValues(g.help, XmNmessageString, static_cast<XmString>(tag), nullptr);
    XtManageChild(g.help);
}

void exit_cb(Widget, XtPointer, XtPointer) { exit(0); }

void quiet(String) {}

// MRM's table holds XtPointer values. The cast relies on function and data pointers having the
// same size, as on POSIX systems.
template <typename F>
XtPointer proc(F f) {
    return reinterpret_cast<XtPointer>(f);
}

}  // namespace

int main(int argc, char** argv) {
    // Keeps the part after the last slash: /usr/bin/dogs gives dogs, used as the application and
    // shell name.
    const char* slash = strrchr(argv[0], '/');
    const char* name = slash ? slash + 1 : argv[0];
    MrmInitialize();
    // MRM can create only widget classes it knows, so both are registered before anything is
    // fetched.
    mc::register_class("Square", "SquareCreate", SquareCreate, squareWidgetClass);
    mc::register_class("Dog", "DogCreate", DogCreate, dogWidgetClass);

    XtToolkitInitialize();
    XtAppContext app = XtCreateApplicationContext();
    Display* dpy = XtOpenDisplay(app, nullptr, name, "Dogs", nullptr, 0, &argc, argv);
    if (!dpy) {
        fprintf(stderr, "%s:  Can't open display\n", argv[0]);
        return 1;
    }
    // allowShellResize lets the window follow when its contents ask for another size.
    Widget shell = XtVaAppCreateShell(name, "Dogs", applicationShellWidgetClass, dpy,
                                      XmNallowShellResize, True, XmNminWidth, 620,
                                      XmNminHeight, 370, nullptr);
    MrmHierarchy h;
    char file[] = "dogs.uid";
    char* files[] = {file};
    // A missing file ends the program without a word, the run time's too.
    XtErrorHandler warn = XtAppSetWarningHandler(app, quiet);
    // Warnings are muted for this call alone; the former handler returns afterwards so that the
    // tag warnings above are shown.
    if (MrmOpenHierarchy(1, files, nullptr, &h) != MrmSUCCESS) return 0;
    XtAppSetWarningHandler(app, warn);

    MrmRegisterArg names[] = {
        {const_cast<char*>("create_cb"), proc(create_cb)},
        {const_cast<char*>("bark_cb"), proc(bark_cb)},
        {const_cast<char*>("tb_cb"), proc(tb_cb)},
        {const_cast<char*>("scale_cb"), proc(scale_cb)},
        {const_cast<char*>("help_cb"), proc(help_cb)},
        {const_cast<char*>("exit_cb"), proc(exit_cb)},
    };
    // Must come before the fetch, which looks up the callback names used in the UID file.
    MrmRegisterNames(names, XtNumber(names));
    Widget main_w = nullptr;
    MrmType cls;
    if (MrmFetchWidget(h, const_cast<char*>("app_main"), shell, &main_w, &cls) != MrmSUCCESS) {
        fprintf(stderr, "%s: can't fetch app_main\n", name);
        return 1;
    }
    // MRM returns the fetched top widget unmanaged. Managing it before realizing lets the shell
    // take its size from it.
    XtManageChild(main_w);
    XtRealizeWidget(shell);
    XtAppMainLoop(app);
    return 0;
}
