// Entry points of valo's parts that the spine calls, by the names those
// parts give them.
#pragma once

#include <X11/Intrinsic.h>

// Settings, code pages and messages.
void init_code_page();

// The DOS widget, the state-record readers and the text screen.
extern WidgetClass dosWidgetClass;
void init_screen();
int vmono_update(unsigned char* base);
int vcga_update(unsigned char* base);
int vega_update(unsigned char* base);
int vvga_update(unsigned char* base);
int vherc_update(unsigned char* base);
void loop_cursor_show();
void loop_cursor_hide();
void GX_init(unsigned char* base);

// Keyboard and mouse.
void set_mouse_area(int width, int height);
void init_key_xlate(Display* dpy);
void init_modifiers(Display* dpy);
void focus_func(Widget w, XtPointer client, XtPointer call);
void vkbdwrite();
extern Cursor focus_cursor;

// The hot-key sequence.
int parseSequence(const char* text);

// The spine's menu callback: redraw everything now.
void refresh_func(Widget w, XtPointer client, XtPointer call);

// The DOS menu and its notices.
extern Widget dos_menu;
void menu_setup();
void fast_menu();
void hide_zoom_notice();
