// The DOS menu and its notices are not built yet: there is no menu to post,
// and no notice is ever up.
#include "parts.h"

Widget dos_menu = nullptr;

void menu_setup() {}
void fast_menu() {}
void hide_zoom_notice() {}
