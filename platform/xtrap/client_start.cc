/*
 * Opens the display through Xt, prints the banner, then makes the trap context or exits.
 */
#include "client_start.h"

#include <X11/Intrinsic.h>
#include <X11/Shell.h>

#include <cstdio>
#include <cstdlib>

XETC* trap_client_start(int* argc, char** argv, const char* banner, Display** dpy) {
    XtAppContext app;
    // Xt takes the options it knows out of argc and argv, leaving the client's own.
    Widget top = XtOpenApplication(&app, "XTrap", nullptr, 0, argc, argv, nullptr,
                                   applicationShellWidgetClass, nullptr, 0);
    *dpy = XtDisplay(top);
    printf(banner, DisplayString(*dpy));
    fflush(stdout);
    XETC* tc = XECreateTC(*dpy, 0, nullptr);
    if (!tc) {
        fprintf(stderr, "%s: could not initialize extension\n", argv[0]);
        exit(1);
    }
    return tc;
}
