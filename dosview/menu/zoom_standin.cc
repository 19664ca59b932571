// Until the zoom onto a virtual terminal is built: "zoom" (offered where the
// console's display type allows it) explains itself in the warning dialog,
// and nothing is ever zoomed.
#include <cstdio>

#include "menu.h"
#include "trace.h"

void zoom_func(Widget, XtPointer, XtPointer) {
    popdown_menu();
    std::snprintf(zoom_error_text, sizeof zoom_error_text, "Zooming onto a virtual terminal is not built yet.");
    show_warning(zoom_error_lines, 1);
}

void unzoom_func(Widget, XtPointer, XtPointer) { TRACE(T_GENERAL, "unzoom_func: never zoomed\n"); }
