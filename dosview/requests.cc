#include "requests.h"

#include <cstdio>

void request_name(Display* dpy, int major, char* out, int size) {
    // Extension requests (128 and up) are named by extension, not by number.
    if (major < 0 || major > 127) {
        std::snprintf(out, static_cast<size_t>(size), "?");
        return;
    }
    char number[16];
    std::snprintf(number, sizeof number, "%d", major);
    XGetErrorDatabaseText(dpy, "XRequest", number, "?", out, size);
}
