// The DOS menu and its notices, as the rest of valo calls them. The menu is
// not built yet: menu.cc gives each entry point the least behaviour.
#pragma once

#include <X11/Intrinsic.h>

extern Widget dos_menu;  // null: no menu is ever posted
void menu_setup();
void fast_menu();
void hide_zoom_notice();
void show_zoom_notice();
void createGraphicsMessage();
// Pops the DOS menu up at the pointer.
void popup_menu();
// Takes the DOS menu down if it is up.
void popdown_menu();
// Shows the NULL-ended lines in the warning dialog; with `release` set, the
// pointer is let go while the dialog is up.
void show_warning(const char** lines, int release);
