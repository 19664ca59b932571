// The DOS widget: the session's window, its fonts, graphics contexts,
// colours and text position.
#pragma once

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <X11/Xlib.h>

extern WidgetClass dosWidgetClass;

struct TextScreen;
struct ReaderState;

struct DOSPart {
    Display* display;
    Window window;
    int internal_border;
    XFontStruct* normal_font;
    XFontStruct* bold_font;
    int same_font;
    int char_width, char_height;
    int text_col, text_row;
    int cursor_shown;
    int copies_pending;       // scroll copies whose last exposure event has not come yet
    int copies_exposable;     // of those, made while the window was not wholly visible
    int unobscured;           // the last visibility event: nothing covers the window
    GC copy_gc, quiet_copy_gc;  // scroll copies with and without exposure events
    unsigned long value;      // drawing value of the next run
    int last_col, last_row;
    int scroll_top, scroll_bottom;
    unsigned mode;            // graphics mode in force
    unsigned colsel;          // CGA colour select in force
    Cursor pointer;
    Pixel foreground, pointer_color;
    Pixel dos_pixels[16];
    GC normal_gc, graphics_gc, text_gc, bold_gc, reverse_gc, reverse_bold_gc;
    Colormap colormap;
    String geometry, font, boldfont, pointer_shape;
    TextScreen* text;         // the updater's state, made with the widget
    ReaderState* reader;      // the readers' state
};

struct DOSRec {
    CorePart core;
    DOSPart dos;
};
typedef DOSRec* DOSWidget;

struct DOSClassPart {
    int unused;
};
struct DOSClassRec {
    CoreClassPart core_class;
    DOSClassPart dos_class;
};
extern DOSClassRec dosClassRec;

inline DOSPart& dos_part(Widget w) { return reinterpret_cast<DOSWidget>(w)->dos; }

// Program-wide font state.
extern XFontStruct* server_default_font;
extern const char* font_name;
extern int server_font;
extern int last_focus;

void DOSInitialize(Widget request, Widget w, ArgList args, Cardinal* nargs);
void DOSDestroy(Widget w);
void DOSRealize(Widget w, XtValueMask* mask, XSetWindowAttributes* attrs);
void DOSExpose(Widget w, XEvent* event, Region region);
void DOSNonMaskableEvent(Widget w, XtPointer closure, XEvent* event, Boolean* cont);
void DOSButton(Widget w, XtPointer closure, XEvent* event, Boolean* cont);

int change_font(int first);
void check_codepage(unsigned codepage);
Cursor make_cursor(const char* name, Pixel fg, Pixel bg);
