// Until the keyboard and mouse part is linked: no key reaches DOS.
#include "parts.h"
#include "valo.h"

Cursor focus_cursor = None;

void set_mouse_area(int, int) {}
void init_key_xlate(Display*) {}
void init_modifiers(Display*) {}
void focus_func(Widget, XtPointer, XtPointer) {}
int parseSequence(const char* text) { return text && *text ? 0 : -1; }

// Nothing is ever queued: stop asking for output at once.
void vkbdwrite() { poll_fds[1].events &= ~POLLOUT; }
