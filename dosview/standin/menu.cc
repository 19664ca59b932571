// The DOS menu and its notices are not built yet: there is no menu to post,
// and no notice is ever up.
#include "parts.h"
#include "trace.h"

Widget dos_menu = nullptr;

void menu_setup() {}
void fast_menu() {}
void hide_zoom_notice() {}
void show_zoom_notice() {}
void createGraphicsMessage() { TRACE(T_GENERAL, "createGraphicsMessage: no notice yet\n"); }
