// quenfold: a digital clock, one Quenfold widget in a top-level shell.
#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Quenfold.h"

namespace {

// "-miltime" sets militaryTime, as its usage line promises.
XrmOptionDescRec options[] = {
    {(char*)"-date", (char*)"*Quenfold.date", XrmoptionSepArg, nullptr},
    {(char*)"-seconds", (char*)"*Quenfold.seconds", XrmoptionNoArg, (XPointer) "TRUE"},
    {(char*)"-miltime", (char*)"*Quenfold.militaryTime", XrmoptionNoArg, (XPointer) "TRUE"},
    {(char*)"-bell", (char*)"*Quenfold.bell", XrmoptionNoArg, (XPointer) "TRUE"},
    {(char*)"-scroll", (char*)"*Quenfold.scroll", XrmoptionNoArg, (XPointer) "TRUE"},
    {(char*)"-noscroll", (char*)"*Quenfold.scroll", XrmoptionNoArg, (XPointer) "FALSE"},
    {(char*)"-alarm", (char*)"*Quenfold.alarm", XrmoptionNoArg, (XPointer) "TRUE"},
    {(char*)"-noalarm", (char*)"*Quenfold.alarm", XrmoptionNoArg, (XPointer) "FALSE"},
    {(char*)"-alarmTime", (char*)"*Quenfold.alarmTime", XrmoptionSepArg, nullptr},
    {(char*)"-tails", (char*)"*Quenfold.tails", XrmoptionNoArg, (XPointer) "TRUE"},
    {(char*)"-fade", (char*)"*Quenfold.fade", XrmoptionNoArg, (XPointer) "TRUE"},
    {(char*)"-fadeRate", (char*)"*Quenfold.fadeRate", XrmoptionSepArg, nullptr},
};

// usage() adds the newline, so an entry carries none. The usage test in x_test.cc compares this
// text byte for byte, tabs included; a changed entry needs the same change there.
const char* const kUsage[] = {
    "where options include:",
    "    -bg color\t\t\tbackground color",
    "    -fg color\t\t\tforeground color",
    "    -fn font\t\t\tfont name",
    "    -geometry geom\t\tsize of mailbox",
    "    -display host:dpy\t\tX server to contact",
    "    -seconds [on/off]\t\tdisplay seconds",
    "    -miltime [on/off]\t\tdisplay time in 24 hour format",
    "    -bell [on/off]\t\tring bell each half hour",
    "    -scroll [on/off]\t\tturn on/off scrolling of numbers",
    "    -date \"date format\"\tshow the date in specified format",
    "    -alarm [on/off]\t\tturn on/off alarm",
    "    -alarmTime hh:mm\t\tTime alarm goes off",
    "    -tails\t\t\tput tails on 6 and 9",
    "    -fade\t\t\tfade numbers",
    "    -fadeRate\t\t\twait between fade steps (in msec)",
};

// argv holds what Xt left after taking out the options it knows, and argv[0] is skipped. With
// `-seconds stray "two words"` it prints "stray" and "two words", each in quotes so that an
// argument with a space still reads as one.
[[noreturn]] void usage(const char* prog, int argc, char** argv) {
    std::fputs("Invalid Args:", stderr);
    for (int i = 1; i < argc; ++i) std::fprintf(stderr, " \"%s\"", argv[i]);
    std::fprintf(stderr, "\nusage: %s [-options ...]\n", prog);
    for (const char* line : kUsage) std::fprintf(stderr, "%s\n", line);
    std::exit(1);
}

// Ends the process at once with status 0, without destroying the widgets; the server frees their
// windows when the connection closes.
void Quit(Widget, XEvent*, String*, Cardinal*) { std::exit(0); }

XtActionsRec app_actions[] = {{(String) "quit", Quit}};

}  // namespace

int main(int argc, char** argv) {
    // The name without its directory also becomes the widget's instance name, so a link called
    // wallclock is configured with wallclock.wallclock.width. Without a slash argv[0] is taken
    // whole.
    const char* slash = std::strrchr(argv[0], '/');
    const char* name = slash ? slash + 1 : argv[0];
    XtAppContext app;
    // Xt moves the options it recognises into the resource database and shrinks argc and argv to
    // the rest.
    Widget top = XtAppInitialize(&app, "QuenFold", options, XtNumber(options), &argc, argv,
                                 nullptr, nullptr, 0);
    // One argument left is the program name alone; anything more was not understood.
    if (argc != 1) usage(name, argc, argv);
    // Registered before the widget is realized, when Xt binds the action names in its translations
    // to procedures.
    XtAppAddActions(app, app_actions, XtNumber(app_actions));
    Widget clock = XtCreateManagedWidget(name, quenfoldWidgetClass, top, nullptr, 0);
    // Overriding adds this key and keeps the widget's own bindings for the others.
    XtOverrideTranslations(clock, XtParseTranslationTable("<Key>q: quit()"));
    XtRealizeWidget(top);
    XtAppMainLoop(app);
    return 0;
}
