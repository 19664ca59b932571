// quelvin: prints what the trap extension of a display offers.
#include "client_start.h"

int main(int argc, char** argv) {
    Display* dpy;
    XETC* tc = trap_client_start(&argc, argv, "Display:  %s \n", &dpy);
    XETrapGetAvailRep avail;
    if (XEGetAvailableRequest(tc, &avail)) XEPrintAvail(stdout, &avail);
    XEFreeTC(tc);
    XCloseDisplay(dpy);
    return 0;
}
