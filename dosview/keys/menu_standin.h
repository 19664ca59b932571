// The DOS menu's entry points that the keyboard and mouse call. Until the
// menu exists they are stand-ins (menu_standin.cc) that do the least.
#pragma once

// Pops the DOS menu up at the pointer.
void popup_menu();
// Takes the DOS menu down if it is up.
void popdown_menu();
// Shows the NULL-ended lines in the warning dialog; with `release` set, the
// pointer is let go while the dialog is up.
void show_warning(const char** lines, int release);
