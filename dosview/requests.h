// Names of the core X requests, for X error reports, from the X library's
// own error database.
#pragma once

#include <X11/Xlib.h>

// The request's name by major opcode into out (size bytes): "?" for opcodes
// without one and for every extension opcode (128 and above).
void request_name(Display* dpy, int major, char* out, int size);
