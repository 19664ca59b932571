// The program's text screen: the DOS widget's updater and reader state, the
// widget and device operations they drive, and the five readers the loop
// calls after each update message.
#pragma once

#include <X11/Intrinsic.h>

#include "readers.h"
#include "updater.h"

// The widget's updater and reader state (made with the widget).
TextScreen& text_screen(Widget w);
ReaderState& reader_state(Widget w);

int vmono_update(unsigned char* base);
int vcga_update(unsigned char* base);
int vherc_update(unsigned char* base);
int vega_update(unsigned char* base);
int vvga_update(unsigned char* base);

// Start-up (after the widget is realized).
void init_screen();
// The loop's cursor steps: show before polling, hide when an update comes.
void loop_cursor_show();
void loop_cursor_hide();
// Writes the message of `key` on the standard output, the text position kept.
void show_no_graphics(const char* key);
