// The DOS menu, the warning and quit dialogs, and the two notices drawn in
// the DOS window.
#pragma once

#include <X11/Intrinsic.h>

extern Widget dos_menu;  // the menu built last, null before the first
extern int zoomable;     // decided once by menu_setup
extern char zoom_error_text[256];   // filled by the zoom before its warning
extern const char* zoom_error_lines[];
extern const char* console_name;
extern int zoom_vt;      // the virtual terminal the session is zoomed onto

void menu_setup();
void init_zoomable();
void fast_menu();
void hide_zoom_notice();
void show_zoom_notice();
void createGraphicsMessage();
void remove_graphics_notice();
// Pops the DOS menu up at the pointer.
void popup_menu();
// Takes the DOS menu down if it is up.
void popdown_menu();
// Shows the NULL-ended lines in the warning dialog; with `release` set, the
// pointer is let go while the dialog is up.
void show_warning(const char** lines, int release);
void quit_func(Widget w, XtPointer client, XtPointer call);
// Sets the value of the argument named `name`: 0 when found, 1 otherwise.
int SetArgValue(Arg* args, const char* name, XtArgVal value, int count);

// Menu callbacks defined with what they do.
void refresh_func(Widget w, XtPointer client, XtPointer call);
void zoom_func(Widget w, XtPointer client, XtPointer call);
void unzoom_func(Widget w, XtPointer client, XtPointer call);
