// The program's one text screen and the glue between the updater, the
// readers and the DOS widget.
#pragma once

#include "updater.h"

// The updater state that the widget draws from.
TextScreen& text_screen();

// Start-up (after the widget is realized).
void init_screen();
// The loop's cursor steps: show before polling, hide when an update comes.
void loop_cursor_show();
void loop_cursor_hide();
// Writes the message of `key` on the standard output, the text position kept.
void show_no_graphics(const char* key);
