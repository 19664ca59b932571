// Text drawing on the DOS widget: the text position, runs of one attribute,
// the cursor cell, clearing, band scrolls, exposes, the window's text and
// graphics sizes, and the mapping of the sixteen DOS colours to pixels.
#pragma once

#include <X11/Intrinsic.h>

extern Colormap dos_colormap;
extern Colormap default_colormap;
extern unsigned char dos_cmap_possible;
extern int colors_ready;
extern int resolution_changed;

// The DOS colour table: colormap slot and 16-bit red, green, blue.
struct DosColor {
    int slot;
    unsigned short red, green, blue;
};
extern const DosColor kDosColors[16];

void CursorSet(Widget w, int row, int col, int flags);
void DrawImageString(Widget w, const char* chars, int count, unsigned long value);
void draw_run(Widget w, const char* chars, int count, unsigned long value);
void cursor_toggle(Widget w, int show);
void clear_to_eol(Widget w);
void clear_window(Widget w);
void Scroll(Widget w, int amount);
void ReScroll(Widget w, int amount);
// A scroll's copy is not waited for when it is made. When the window is not
// wholly visible, its exposure events (NoExpose, or GraphicsExposes of what
// it could not copy) are taken before the next copy and before the next
// snapshot, so the window gets the same picture as if each copy had been
// waited for; within a wholly visible window a copy exposes nothing and is
// never waited for. copy_event counts one off for an event that ends a
// copy's exposures, however it arrived.
void settle_copies(Widget w);
void copy_event(Widget w, const XEvent* ev);
int HandleExpose(Widget w, XEvent* event);
void ResizeScreen(Widget w, int width, int height, int textmode);
void enter_graphic();
void re_enter_text();
void mark_resolution_changed();
void color_setup(Widget w);
void map_entries(Widget w);
void map_pixels(Widget w, int use_dos_colormap);
void SetColormap(Widget w, int use_dos_colormap);
void defcolor_func(Widget w, XtPointer client, XtPointer call);
void doscolor_func(Widget w, XtPointer client, XtPointer call);
