// vyrconfig's curses screen: the frame, key bars, option popups and help
// windows. Popups nest; each one restores what it covered when it closes.
#pragma once

#include "install.h"

void ui_start();
void ui_end();  // safe to call when the screen never started
bool ui_active();

// Shows a key bar text ("!" toggles bold, "\n" starts the second line);
// nullptr clears the bar.
void ui_keybar(const char* text);
// Lets the user choose from the list; false when left with Escape.
bool ui_popup(OptList* l, const char* help, bool escape_ok);
void ui_help(const char* text);

// The form's key loop; returns when F10 is pressed.
struct FormField {
    const char* label;
    int width;
    OptList* list;
    const char* help;
    void (*on_entry)();
    void (*after_choice)();
};
void ui_form(FormField* fields, int n, void (*draw_panel)());
