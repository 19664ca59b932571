// clearwick: returns a display's trap extension to its start state.
#include "client_start.h"

int main(int argc, char** argv) {
    Display* dpy;
    XETC* tc = trap_client_start(&argc, argv, "Resetting Display:  %s \n", &dpy);
    XEResetRequest(tc);
    XEFreeTC(tc);
    return XCloseDisplay(dpy);
}
