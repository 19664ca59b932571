// Stand-ins for the DOS menu until it is built: they only leave a trace
// line, so the hot key and the menu button are seen to arrive.
#include "menu_standin.h"

#include "trace.h"

void popup_menu() { TRACE(T_GENERAL, "popup_menu: no menu yet\n"); }

void popdown_menu() {}

void show_warning(const char** lines, int) {
    for (; lines && *lines; lines++) TRACE(T_GENERAL, "warning: %s\n", *lines);
}
