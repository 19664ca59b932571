// A small Athena program for the kit's own tests: a label and a button in a
// box. Each press of the button shows "pressed N" in the label.
#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/Box.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Label.h>

#include <cstdio>
#include <cstring>

static Widget label;

static void pressed(Widget, XtPointer, XtPointer) {
    static int n = 0;
    char text[32];
    std::snprintf(text, sizeof text, "pressed %d", ++n);
    XtVaSetValues(label, XtNlabel, text, nullptr);
    std::printf("%s\n", text);
    std::fflush(stdout);
}

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::puts("xaw_sample [toolkit options]: a box with the label \"hello world\" and the\n"
                  "button \"Press me\"; each press shows and prints \"pressed N\".");
        return 0;
    }
    XtAppContext app;
    Widget top = XtAppInitialize(&app, "XawSample", nullptr, 0, &argc, argv, nullptr, nullptr, 0);
    Widget box = XtCreateManagedWidget("box", boxWidgetClass, top, nullptr, 0);
    label = XtVaCreateManagedWidget("label", labelWidgetClass, box, XtNlabel, "hello world",
                                    nullptr);
    Widget button = XtVaCreateManagedWidget("button", commandWidgetClass, box, XtNlabel,
                                            "Press me", nullptr);
    XtAddCallback(button, XtNcallback, pressed, nullptr);
    XtRealizeWidget(top);
    XtAppMainLoop(app);
}
