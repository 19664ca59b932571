/*
 * Looks an event code up in a table indexed by the code itself, with fallbacks for codes outside
 * it.
 */
#include "event_names.h"

// Position is the code: KeyPress must stay at 2 and GenericEvent at 35, so an entry added or
// dropped renames those after it.
static const char* const kEventNames[] = {
    "Error",         "Reply",           "KeyPress",         "KeyRelease",      "ButtonPress",
    "ButtonRelease", "MotionNotify",    "EnterNotify",      "LeaveNotify",     "FocusIn",
    "FocusOut",      "KeymapNotify",    "Expose",           "GraphicsExpose",  "NoExpose",
    "VisibilityNotify", "CreateNotify", "DestroyNotify",    "UnmapNotify",     "MapNotify",
    "MapRequest",    "ReparentNotify",  "ConfigureNotify",  "ConfigureRequest", "GravityNotify",
    "ResizeRequest", "CirculateNotify", "CirculateRequest", "PropertyNotify",  "SelectionClear",
    "SelectionRequest", "SelectionNotify", "ColormapNotify", "ClientMessage",  "MappingNotify",
    "GenericEvent"};

const char* xtrap_event_name(int code) {
    if (code >= 0 && code < static_cast<int>(sizeof kEventNames / sizeof *kEventNames))
        return kEventNames[code];
    // Negative codes, 36 to 63 and those from 128 up are unknown.
    return code >= 64 && code < 128 ? "ExtensionEvent" : "unknown";
}
