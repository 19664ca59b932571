// Entry points of valo's other parts that the screen calls, as those parts
// declare them.
#pragma once

#include <X11/Intrinsic.h>

#include <cstdio>

#include "parts.h"  // set_mouse_area, dos_menu

// Keyboard and mouse.
void DOSKey(Widget w, XtPointer closure, XEvent* event, Boolean* cont);
int button_dispatch(Widget w, XEvent* event, XtPointer closure);
void request_resync();

// Settings and messages: the session's current code page, and the one
// message routine.
extern unsigned short CodePage;
void show_message(const char* key, int status, FILE* stream, const char* format, ...);

// The DOS menu's notices. Until the menu is linked there are none to show.
void createGraphicsMessage() __attribute__((weak));
void show_zoom_notice() __attribute__((weak));

// The graphics image.
void GX_init(unsigned char* base);
void BG_process(unsigned dirty);
void Scrn_put(Widget w, int x, int y, int width, int height);
void SetCGAColors(Widget w);
