// Until the DOS menu is built: there is no menu to post and no notice is
// ever up; the calls leave a trace line, so the hot key, the menu button
// and the graphics notice are seen to arrive.
#include "menu.h"

#include "trace.h"

Widget dos_menu = nullptr;

void menu_setup() {}
void fast_menu() {}
void hide_zoom_notice() {}
void show_zoom_notice() {}
void createGraphicsMessage() { TRACE(T_GENERAL, "createGraphicsMessage: no notice yet\n"); }

void popup_menu() { TRACE(T_GENERAL, "popup_menu: no menu yet\n"); }

void popdown_menu() {}

void show_warning(const char** lines, int) {
    for (; lines && *lines; lines++) TRACE(T_GENERAL, "warning: %s\n", *lines);
}
