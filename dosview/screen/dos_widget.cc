/*
 * Implements the Xt widget that owns the session's window. Xt runs DOSInitialize, which makes the
 * text and reader state and registers the event handlers, and later DOSRealize, which loads fonts,
 * sizes the shell, creates the window and then builds colours and graphics contexts, each step
 * using results of earlier ones. From then on, exposure and visibility events lead to redraws, and
 * cursor_shown is cleared where a redraw may have painted over the cursor. A new code page passes
 * through check_codepage to change_font, which puts the new fonts into the existing contexts.
 * Several functions use the global dos_widget, so it must be set before the widget is realized.
 */
#include "dos_widget.h"

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xmu/CurUtil.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

#include "graphics.h"
#include "keyhandler.h"
#include "menu.h"
#include "mouse.h"
#include "msg.h"
#include "text_screen.h"
#include "text_draw.h"
#include "trace.h"
#include "valo.h"
#include "widget_util.h"


XFontStruct* server_default_font = nullptr;
const char* font_name = "";
// Set to 1 when change_font is left with the server's default font. make_gc then leaves the font
// out, so new contexts keep the default they start with.
int server_font = 0;
// Starting as FocusOut makes a button press that comes before any focus event ask for the input
// focus.
int last_focus = FocusOut;

namespace {

#define DOS_OFFSET(field) XtOffsetOf(DOSRec, field)
// Xt writes these values into the widget record before DOSInitialize runs. The background goes
// into the core part, the others into the DOS part. The geometry and bold font default to null, so
// code that reads them must allow for that.
XtResource kResources[] = {
    {const_cast<char*>("font"), const_cast<char*>("Font"), const_cast<char*>(XtRString), sizeof(String),
     DOS_OFFSET(dos.font), const_cast<char*>(XtRString), const_cast<char*>("6x13pc")},
    {const_cast<char*>("boldfont"), const_cast<char*>("Font"), const_cast<char*>(XtRString), sizeof(String),
     DOS_OFFSET(dos.boldfont), const_cast<char*>(XtRString), nullptr},
    {const_cast<char*>("background"), const_cast<char*>("Background"), const_cast<char*>(XtRPixel),
     sizeof(Pixel), DOS_OFFSET(core.background_pixel), const_cast<char*>(XtRString),
     const_cast<char*>("black")},
    {const_cast<char*>("foreground"), const_cast<char*>("Foreground"), const_cast<char*>(XtRPixel),
     sizeof(Pixel), DOS_OFFSET(dos.foreground), const_cast<char*>(XtRString), const_cast<char*>("white")},
    {const_cast<char*>("geometry"), const_cast<char*>("Geometry"), const_cast<char*>(XtRString),
     sizeof(String), DOS_OFFSET(dos.geometry), const_cast<char*>(XtRString), nullptr},
    {const_cast<char*>("internalBorder"), const_cast<char*>("BorderWidth"), const_cast<char*>(XtRInt),
     sizeof(int), DOS_OFFSET(dos.internal_border), const_cast<char*>(XtRString), const_cast<char*>("2")},
    {const_cast<char*>("pointerColor"), const_cast<char*>("Foreground"), const_cast<char*>(XtRPixel),
     sizeof(Pixel), DOS_OFFSET(dos.pointer_color), const_cast<char*>(XtRString), const_cast<char*>("white")},
    {const_cast<char*>("pointerShape"), const_cast<char*>("Cursor"), const_cast<char*>(XtRString),
     sizeof(String), DOS_OFFSET(dos.pointer_shape), const_cast<char*>(XtRString), const_cast<char*>("xterm")},
};

// A size change by itself redraws nothing; areas that newly come into view arrive as Expose
// events.
void DOSResize(Widget) {}


void focus_handler(Widget, XtPointer, XEvent* ev, Boolean*) {
    TRACE(T_GENERAL, "doskeyboardfocus %s\n", ev->type == FocusIn ? "IN" : "OUT");
    last_focus = ev->type;
    request_resync();
}

// Makes a context that reports graphics exposures when used for copies. The reverse contexts come
// from the same function with the two pixels swapped by the caller.
GC make_gc(DOSPart& d, Window win, Pixel fg, Pixel bg, XFontStruct* font) {
    XGCValues v;
    unsigned long mask = GCFunction | GCGraphicsExposures | GCForeground | GCBackground;
    v.function = GXcopy;
    v.graphics_exposures = True;
    v.foreground = fg;
    v.background = bg;
    if (!server_font && font) {
        v.font = font->fid;
        mask |= GCFont;
    }
    return XCreateGC(d.display, win, mask, &v);
}

// A null or empty name gives null without asking the server, so an unset bold font needs no test
// in the caller.
XFontStruct* load_font(Display* dpy, const char* name) {
    return name && *name ? XLoadQueryFont(dpy, name) : nullptr;
}

// During the first change_font call there are no contexts yet, and this returns at once;
// DOSRealize hands the fonts to make_gc instead. The server's default font can be chosen only on
// that first call, so its structure never reaches XSetFont here.
void give_fonts_to_gcs(Widget w) {
    DOSPart& d = dos_part(w);
    if (!d.text_gc) return;
    if (w->core.depth >= 2) {
        TRACE(T_DETAIL, "About to associate font\n");
        XSetFont(d.display, d.text_gc, d.normal_font->fid);
        return;
    }
    TRACE(T_DETAIL, "About to associate fonts\n");
    XSetFont(d.display, d.normal_gc, d.normal_font->fid);
    XSetFont(d.display, d.reverse_gc, d.normal_font->fid);
    if (!d.same_font) {
        XSetFont(d.display, d.bold_gc, d.bold_font->fid);
        XSetFont(d.display, d.reverse_bold_gc, d.bold_font->fid);
    }
}

}  // namespace

// The realize method is not inherited, so DOSRealize has to create the window itself. With
// exposure compression off, DOSExpose is called for each exposed rectangle rather than once for a
// merged area.
DOSClassRec dosClassRec = {
    {
        reinterpret_cast<WidgetClass>(&widgetClassRec),  // superclass
        const_cast<char*>("DOS"),                          // class_name
        sizeof(DOSRec),                                    // widget_size
        nullptr,                                           // class_initialize
        nullptr,                                           // class_part_initialize
        False,                                             // class_inited
        DOSInitialize,                                     // initialize
        nullptr,                                           // initialize_hook
        DOSRealize,                                        // realize
        nullptr,                                           // actions
        0,                                                 // num_actions
        kResources,                                        // resources
        XtNumber(kResources),                              // num_resources
        NULLQUARK,                                         // xrm_class
        True,                                              // compress_motion
        XtExposeNoCompress,                                // compress_exposure
        True,                                              // compress_enterleave
        False,                                             // visible_interest
        DOSDestroy,                                        // destroy
        DOSResize,                                         // resize
        DOSExpose,                                         // expose
        nullptr,                                           // set_values
        nullptr,                                           // set_values_hook
        XtInheritSetValuesAlmost,                          // set_values_almost
        nullptr,                                           // get_values_hook
        nullptr,                                           // accept_focus
        XtVersion,                                         // version
        nullptr,                                           // callback_private
        nullptr,                                           // tm_table
        XtInheritQueryGeometry,                            // query_geometry
        XtInheritDisplayAccelerator,                       // display_accelerator
        nullptr,                                           // extension
    },
    {0},
};
// The cast works because the record begins with the core class part, as Xt expects of every widget
// class.
WidgetClass dosWidgetClass = reinterpret_cast<WidgetClass>(&dosClassRec);

static void visibility_handler(Widget w, XtPointer, XEvent* ev, Boolean*) {
    if (ev->type != VisibilityNotify) return;
    DOSPart& d = dos_part(w);
    // The old state is read before it is overwritten, since only the step from wholly visible to
    // covered calls for a repaint.
    bool was = d.unobscured;
    d.unobscured = ev->xvisibility.state == VisibilityUnobscured;
    // Copies made while the window seemed wholly visible asked for no
    // exposures; one the cover got to first left stale cells. Draw the text
    // again once: covers come and go far less often than scrolls.
    if (was && !d.unobscured && d.copy_gc && !reader_state(w).graphics_mode) {
        // This repaint draws text, so graphics mode is excluded above. The cursor is marked as not
        // shown because the redrawn cells replace it.
        TextScreen& s = text_screen(w);
        repaint_all(s);
        run_flush(s);
        d.cursor_shown = 0;
    }
}

// Frees the two objects that DOSInitialize allocated, once the widget itself is going away.
void DOSDestroy(Widget w) {
    DOSPart& d = dos_part(w);
    delete d.text;
    delete d.reader;
    d.text = nullptr;
    d.reader = nullptr;
}

void DOSInitialize(Widget, Widget w, ArgList, Cardinal*) {
    TRACE(T_GENERAL, "DOSInitialize\n");
    DOSPart& d = dos_part(w);
    // Xt has already stored the resources in this part, and the memset would erase them. They are
    // copied out and put back one by one, so a resource field added to DOSPart must be added to
    // this list too.
    DOSPart keep = d;
    std::memset(&d, 0, sizeof d);
    d.internal_border = keep.internal_border;
    d.foreground = keep.foreground;
    d.pointer_color = keep.pointer_color;
    d.geometry = keep.geometry;
    d.font = keep.font;
    d.boldfont = keep.boldfont;
    d.pointer_shape = keep.pointer_shape;
    d.display = DisplayOfScreen(XtScreen(w));
    d.text = new TextScreen;
    d.reader = new ReaderState;
    // These limits are zero-based: 79 and 59 stand for 80 columns and 60 rows.
    d.last_col = 79;
    d.last_row = 59;
    d.scroll_bottom = 59;
    // Xt will not realize a shell of zero size, so a placeholder is set until DOSRealize knows the
    // font.
    w->core.width = 1;
    w->core.height = 1;
    XtAddEventHandler(w, KeyPressMask | KeyReleaseMask, False, DOSKey, nullptr);
    XtAddEventHandler(w, ButtonPressMask | ButtonReleaseMask, False, DOSButton, nullptr);
    XtAddEventHandler(w, FocusChangeMask, False, focus_handler, nullptr);
    // GraphicsExpose and NoExpose cannot be selected by an event mask; they are delivered through
    // the nonmaskable flag.
    XtAddEventHandler(w, NoEventMask, True, DOSNonMaskableEvent, nullptr);
    XtAddEventHandler(w, VisibilityChangeMask, False, visibility_handler, nullptr);
}

// Tries the font name derived for the code page, then the plain font resource, then the font in
// use before, and only without one of those 6x13 and the server's default. Returns 0 when a wanted
// font was loaded, 1 when a fallback was needed and 2 when the old fonts were kept. The argument
// is only traced.
int change_font(int first) {
    Widget w = dos_widget;
    DOSPart& d = dos_part(w);
    XFontStruct* old_normal = d.normal_font;
    XFontStruct* old_bold = d.bold_font;
    d.normal_font = d.bold_font = nullptr;
    int result = 0;
    char cp[16], name[64], bold[64];
    std::snprintf(cp, sizeof cp, "%u", static_cast<unsigned>(CodePage));
    codepage_font_name(d.font, CodePage, name, sizeof name);
    TRACE(T_DETAIL, "change_font(%d) to '%s' %s\n", first, cp, name);
    // Static because font_name still points at it after the function returns.
    static char used[64];
    if ((d.normal_font = load_font(d.display, name))) {
        std::snprintf(used, sizeof used, "%s", name);
        font_name = used;
        if (d.boldfont) {
            codepage_font_name(d.boldfont, CodePage, bold, sizeof bold);
            d.bold_font = load_font(d.display, bold);
        }
    } else if (d.font && (d.normal_font = load_font(d.display, d.font))) {
        font_name = d.font;
        d.bold_font = load_font(d.display, d.boldfont);
    }
    // Leaving here skips the code below, so the contexts and same_font still match the restored
    // fonts.
    if (!d.normal_font && old_normal) {
        TRACE(T_DETAIL, "Can't find font for codepage '%s'\n", cp);
        d.normal_font = old_normal;
        d.bold_font = old_bold;
        std::fprintf(stderr, "%s: Couldn't find a font for code page '%s'.\n", progname, cp);
        std::fprintf(stderr, "Not changing fonts.\n");
        return 2;
    }
    if (!d.normal_font) {
        result = 1;
        const char* shown = d.font ? d.font : "";
        // If 6x13 was the font asked for, it has just failed and is not tried a second time.
        if (!d.font || std::strcmp(d.font, "6x13") != 0) {
            std::fprintf(stderr, "%s: can't open '%s' font", progname, shown);
            std::fprintf(stderr, ", trying 6x13 font.\n");
            if ((d.normal_font = load_font(d.display, "6x13"))) font_name = "6x13";
        }
        if (!d.normal_font) {
            std::fprintf(stderr, "%s: can't open '%s' font", progname, shown);
            std::fprintf(stderr, ", using server default.\n");
            d.normal_font = server_default_font;
            font_name = "server default";
            server_font = 1;
        }
    }
    TRACE(T_DETAIL, "Using '%s'\n", font_name);
    TRACE(T_DETAIL, "Bold '%s'\n", d.bold_font ? "yes" : "none");
    // From here on bold_font is never null. When same_font is 1 it is merely another pointer to
    // the normal font.
    d.same_font = 0;
    if (!d.bold_font) {
        d.bold_font = d.normal_font;
        d.same_font = 1;
    }
    give_fonts_to_gcs(w);
    TRACE(T_DETAIL, "change_font ret %d\n", result);
    return result;
}

// Accepts pages 1 to 999 that differ from the current one: going from 437 to 850 changes the font,
// while 0, 1252 or a repeated 850 returns at once. CodePage must be stored before change_font,
// which builds the font name from it.
void check_codepage(unsigned codepage) {
    TRACE(T_DETAIL, "check_codepage(%d) CodePage=%d\n", codepage, CodePage);
    if (codepage < 1 || codepage > 999 || codepage == CodePage) return;
    CodePage = static_cast<unsigned short>(codepage);
    reader_state(dos_widget).force_update = 1;
    change_font(0);
}

// A null or unknown name selects glyph 152 of the cursor font. The result may be None, which the
// caller has to test.
Cursor make_cursor(const char* name, Pixel fg, Pixel bg) {
    Display* dpy = dos_part(dos_widget).display;
    int glyph = name ? XmuCursorNameToIndex(name) : -1;
    if (glyph < 0) glyph = 152;
    Cursor c = XCreateFontCursor(dpy, static_cast<unsigned>(glyph));
    if (!c) return None;
    XColor colors[2];
    colors[0].pixel = fg;
    colors[1].pixel = bg;
    // XRecolorCursor uses the red, green and blue values and ignores the pixel, so these must be
    // looked up first.
    XQueryColors(dpy, DefaultColormapOfScreen(XtScreen(dos_widget)), colors, 2);
    XRecolorCursor(dpy, c, &colors[0], &colors[1]);
    return c;
}

void DOSRealize(Widget w, XtValueMask* mask, XSetWindowAttributes* attrs) {
    DOSPart& d = dos_part(w);
    Screen* scr = XtScreen(w);
    Widget shell = XtParent(w);
    // The later choices between colour and one-bit drawing read this depth, so it is set before
    // any of them.
    w->core.depth = static_cast<Cardinal>(DefaultDepthOfScreen(scr));
    TRACE(T_GENERAL, "In DOSRealize, depth = %d\n", w->core.depth);
    // This supplies metrics only: the id in the returned structure is that of the graphics
    // context, not of a font, and cannot be given to XSetFont.
    server_default_font = XQueryFont(d.display, XGContextFromGC(DefaultGCOfScreen(scr)));
    // Must come before the cell size, and so the window size, is worked out.
    change_font(1);
    d.char_width = d.normal_font->max_bounds.width;
    d.char_height = d.normal_font->max_bounds.ascent + d.normal_font->max_bounds.descent;
    TRACE(T_GENERAL, "ascent=%d descent=%d width=%d \n", d.normal_font->max_bounds.ascent,
          d.normal_font->max_bounds.descent, d.char_width);
    // A pointer in the background colour could not be seen, so the foreground replaces it.
    Pixel pc = d.pointer_color == w->core.background_pixel ? d.foreground : d.pointer_color;
    d.pointer = make_cursor(d.pointer_shape, pc, w->core.background_pixel);

    int x = 0, y = 0;
    unsigned gw = 0, gh = 0;
    int flags = d.geometry ? XParseGeometry(d.geometry, &x, &y, &gw, &gh) : 0;
    // The size comes from 80 by 25 cells, whatever size the geometry string names. With a 6 by 13
    // cell and a border of 2, this gives 484 by 329.
    Dimension width = static_cast<Dimension>(80 * d.char_width + 2 * d.internal_border);
    Dimension height = static_cast<Dimension>(25 * d.char_height + 2 * d.internal_border);
    d.text_col = d.text_row = 0;
    d.scroll_top = 0;
    d.last_row = 59;
    d.scroll_bottom = 59;
    d.last_col = 79;
    int bw = shell->core.border_width;
    // A negative offset counts from the right edge. On a screen 1024 wide, with a width of 484 and
    // no shell border, "-10" gives -10 + 1024 - 484 = 530.
    if (flags & XNegative) x += WidthOfScreen(scr) - width - 2 * bw;
    if (flags & YNegative) y += HeightOfScreen(scr) - height - 2 * bw;
    bool placed = flags & (XValue | YValue);

    XtMakeResizeRequest(w, width, height, nullptr, nullptr);
    if (placed) XMoveWindow(d.display, XtWindow(shell), x, y);
    XSizeHints hints = {};
    // One given offset is enough to count as the user's placement, which window managers usually
    // respect more than the program's own.
    hints.flags = PSize | PMinSize | PMaxSize | PResizeInc | (placed ? USPosition : PPosition);
    hints.x = x;
    hints.y = y;
    hints.width = hints.max_width = width;
    hints.height = hints.max_height = height;
    hints.width_inc = hints.height_inc = 1;
    XSetWMNormalHints(d.display, XtWindow(shell), &hints);

    Visual* vis = DefaultVisualOfScreen(scr);
    // Only a PseudoColor visual is given a private colormap here. Both settings must be cleared
    // before the colour setup further down tests them.
    if (vis->c_class != PseudoColor) {
        dos_cmap_possible = 0;
        app_res.installcolormap = False;
    }
    TRACE_ANY("Default visual class %d (%s)\n", vis->c_class,
              vis->c_class == PseudoColor ? "PseudoColor" : vis->c_class == TrueColor ? "TrueColor" : "other");

    attrs->background_pixel = w->core.background_pixel;
    // Keeps the window's contents at the top left when its size changes, where the default gravity
    // would discard them.
    attrs->bit_gravity = NorthWestGravity;
    attrs->colormap = DefaultColormapOfScreen(scr);
    *mask |= CWBackPixel | CWBitGravity | CWColormap;
    XtCreateWindow(w, InputOutput, CopyFromParent, *mask, attrs);
    // Stored at once because the contexts below are created on this window.
    d.window = XtWindow(w);

    if (w->core.depth > 3) {
        if (dos_cmap_possible)
            dos_colormap = XCreateColormap(d.display, XtWindow(shell), vis, AllocAll);
        // DOSInitialize left the widget's colormap zero, so this call has to come before the shell
        // is given that colormap.
        color_setup(w);
        if (app_res.installcolormap) valoState |= DOSCMAP;
        XSetWindowColormap(d.display, XtWindow(shell), d.colormap);
    }
    XtVaSetValues(shell, XtNborderColor, d.foreground, nullptr);

    Pixel gfg = adapter == ADAPTER_HERC ? d.foreground : 1;
    Pixel gbg = adapter == ADAPTER_HERC ? w->core.background_pixel : 0;
    d.graphics_gc = make_gc(d, d.window, gfg, gbg, d.normal_font);
    d.text_gc = make_gc(d, d.window, d.foreground, w->core.background_pixel, d.normal_font);
    // One bit per pixel leaves no colours for text attributes, so bold and reverse get contexts of
    // their own. Without a separate bold font the bold entries are the same contexts under a
    // second name, and must not be freed twice.
    if (w->core.depth == 1) {
        d.normal_gc = d.text_gc;
        d.bold_gc = d.same_font ? d.text_gc : make_gc(d, d.window, d.foreground, w->core.background_pixel, d.bold_font);
        d.reverse_gc = make_gc(d, d.window, w->core.background_pixel, d.foreground, d.normal_font);
        d.reverse_bold_gc =
            d.same_font ? d.reverse_gc : make_gc(d, d.window, w->core.background_pixel, d.foreground, d.bold_font);
    }
    if (d.pointer) XDefineCursor(d.display, d.window, d.pointer);
    // This is a setting of the whole server keyboard, not of this window.
    XAutoRepeatOn(d.display);
}

void DOSExpose(Widget w, XEvent* ev, Region) {
    TRACE(T_GENERAL, "DOSExpose\n");
    // The notices below are handled after the redraw, and again on each exposure while their state
    // bits stay set, so both calls must bear repetition.
    if (ev->type == Expose && HandleExpose(w, ev)) dos_part(w).cursor_shown = 0;
    if (valoState & ZOOMNOTICE) show_zoom_notice();
    if (valoState & GRNOTICE) createGraphicsMessage();
}

void DOSNonMaskableEvent(Widget w, XtPointer, XEvent* ev, Boolean*) {
    TRACE(T_GENERAL, "DOSNonMaskableEvent %d\n", ev->type);
    DOSPart& d = dos_part(w);
    // With two copies pending and none exposable, the exposure is unexpected and the whole text is
    // repainted. With one of the two exposable, it is handled as an ordinary exposure by the next
    // branch.
    if (ev->type == GraphicsExpose && d.copies_pending > 0 && d.copies_exposable == 0) {
        // A copy made while the window seemed wholly visible was not: later
        // copies may have moved what it left stale. Draw it all again.
        TextScreen& s = text_screen(w);
        repaint_all(s);
        run_flush(s);
        d.cursor_shown = 0;
    } else if (ev->type == GraphicsExpose && HandleExpose(w, ev)) {
        d.cursor_shown = 0;
    }
    // Called for every event that arrives here, NoExpose included, and only after the pending
    // counts have been tested above.
    copy_event(w, ev);
}

void DOSButton(Widget w, XtPointer, XEvent* ev, Boolean*) {
    TRACE(T_GENERAL, "DOSButton\n");
    if (last_focus == FocusOut) {
        TRACE(T_GENERAL, "Set input focus\n");
        // The focus goes to the shell, the window that the window manager deals with, and the
        // press that caused this is still dispatched below.
        XSetInputFocus(XtDisplay(w), XtWindow(XtParent(w)), RevertToPointerRoot, CurrentTime);
    }
    // The stream number travels inside the pointer argument, so the receiver must convert it back
    // and never dereference it.
    if (button_dispatch(w, ev, reinterpret_cast<XtPointer>(static_cast<intptr_t>(keyb_stream))))
        dos_part(w).cursor_shown = 0;
}
