// The start the three trap clients share: the toolkit opens the display
// with its standard options (class "XTrap"), the banner line names the
// display, and a trap context is made, or the program ends with status 1.
#pragma once

#include <X11/Xlib.h>

#include "XTrap.h"

// `banner` is printed with the display's name, e.g. "Display:  %s \n".
XETC* trap_client_start(int* argc, char** argv, const char* banner, Display** dpy);
