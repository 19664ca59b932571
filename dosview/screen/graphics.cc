// Until the graphics image is built: graphics modes leave the window blank
// at its graphics size, so no stale text stays on it.
#include "graphics.h"

#include "dos_widget.h"
#include "trace.h"
#include "valo.h"

void GX_init(unsigned char*) { TRACE(T_GENERAL, "GX_init: no graphics image yet\n"); }

void BG_process(unsigned dirty) {
    if (dirty == 0 && dos_widget && XtWindow(dos_widget)) XClearWindow(XtDisplay(dos_widget), XtWindow(dos_widget));
}

void Scrn_put(Widget w, int x, int y, int width, int height) {
    if (width < 1 || height < 1 || !XtWindow(w)) return;
    XClearArea(XtDisplay(w), XtWindow(w), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), False);
}

void SetCGAColors(Widget) { TRACE(T_GENERAL, "SetCGAColors: no graphics image yet\n"); }
