/*
 * Draws the DOS text screen into an X window and switches that window between text and graphics
 * sizes. CursorSet fixes a cell position in the widget's DOSPart, which the drawing, clearing and
 * cursor functions turn into pixels. Scrolls copy pixels inside the window and count the copies
 * whose exposure events are still due; settle_copies takes those events and has HandleExpose
 * repaint the damage. Colour values pass through dos_pixels, which color_setup must fill before
 * anything is drawn in colour.
 */
#include "text_draw.h"

#include <X11/Xutil.h>

#include <algorithm>

#include "dos_widget.h"
#include "graphics.h"
#include "menu.h"
#include "mouse.h"
#include "msg.h"
#include "readers.h"
#include "text_screen.h"
#include "trace.h"
#include "valo.h"
#include "widget_util.h"

Colormap dos_colormap = None;
Colormap default_colormap = None;
// Cleared by map_entries when the DOS colormap cannot be used, so that color_setup does not try it
// again.
unsigned char dos_cmap_possible = 1;
// Set by map_entries. Until then SetColormap does nothing; afterwards color_setup keeps the
// existing pixel mapping.
int colors_ready = 0;
int resolution_changed = 0;

// Indexed by DOS colour. The slots are a permutation of 0-15, so colour number and pixel differ:
// colour 1 is in slot 5 and colour 7 in slot 1.
const DosColor kDosColors[16] = {
    {0, 0x0000, 0x0000, 0x0000},  {5, 0x0000, 0x0000, 0x8000},  {6, 0x0000, 0x8000, 0x0000},
    {2, 0x0000, 0x8000, 0x8000},  {7, 0x8000, 0x0000, 0x0000},  {8, 0x8000, 0x0000, 0x8000},
    {9, 0x8000, 0x4000, 0x0000},  {1, 0xA000, 0xA000, 0xA000},  {4, 0x4000, 0x4000, 0x4000},
    {10, 0x4000, 0x4000, 0xC000}, {11, 0x4000, 0xC000, 0x4000}, {3, 0x4000, 0xC000, 0xC000},
    {12, 0xC000, 0x4000, 0x4000}, {13, 0xC000, 0x4000, 0xC000}, {14, 0xC000, 0xC000, 0x4000},
    {15, 0xC000, 0xC000, 0xC000},
};

namespace {

// Meaning of the value's bits on a one-bit display, where it holds no colour nibbles.
enum { V_REVERSE = 1, V_BOLD = 2, V_UNDERLINE = 4, V_INVISIBLE = 8 };

// Shell size to restore on return to text; zero means none has been saved.
int saved_text_width = 0, saved_text_height = 0;

// Upper left pixel of the current cell: column 3 with width 6 and border 2 starts at x=20.
int text_x(const DOSPart& d) { return d.text_col * d.char_width + d.internal_border; }
int text_y(const DOSPart& d) { return d.text_row * d.char_height + d.internal_border; }

// Predicate for XIfEvent, which calls it while searching the queue, so it must not call Xlib
// itself. The window sits in a different member for each event type.
Bool is_exposure(Display*, XEvent* ev, XPointer arg) {
    Window win = *reinterpret_cast<Window*>(arg);
    switch (ev->type) {
    case Expose: return ev->xexpose.window == win;
    case GraphicsExpose: return ev->xgraphicsexpose.drawable == win;
    case NoExpose: return ev->xnoexpose.drawable == win;
    default: return False;
    }
}

}  // namespace

void CursorSet(Widget w, int row, int col, int flags) {
    DOSPart& d = dos_part(w);
    TRACE(T_XLATE, "set cursor row=%d col=%d flags=%02x\n", row, col, flags);
    int limit = d.last_row;
    // With this bit the row counts from the top of the scroll band: row 2 with scroll_top 5
    // becomes row 7, cut at scroll_bottom instead of the last row.
    if (flags & 8) {
        row += d.scroll_top;
        limit = d.scroll_bottom;
    }
    if (col >= reader_state(w).columns) TRACE(T_GENERAL, "ERROR in CursorSet row=%d col=%d\n", row, col);
    d.text_col = std::min(col, d.last_col);
    d.text_row = std::min(row, limit);
}

// Draws at the current position without moving it, which cursor_toggle relies on; draw_run does
// the advancing.
void DrawImageString(Widget w, const char* chars, int count, unsigned long value) {
    DOSPart& d = dos_part(w);
    int x = text_x(d), y = text_y(d);
    GC gc = d.text_gc;
    bool one_bit = w->core.depth == 1;
    if (!one_bit) {
        XGCValues v;
        v.foreground = d.dos_pixels[value & 15];
        // Only three bits select the background, so 0x9E draws colour 14 on colour 1, just as 0x1E
        // does.
        v.background = d.dos_pixels[(value & 0x70) >> 4];
        v.function = GXcopy;
        v.plane_mask = AllPlanes;
        XChangeGC(d.display, gc, GCForeground | GCBackground | GCFunction | GCPlaneMask, &v);
    } else {
        if (value & V_INVISIBLE) return;
        bool rev = value & V_REVERSE, bold = value & V_BOLD;
        gc = rev ? (bold ? d.reverse_bold_gc : d.reverse_gc) : (bold ? d.bold_gc : d.normal_gc);
    }
    // Cut at the last column: at column 78 with last_col 79, a count of 5 becomes 2.
    count = std::min(count, d.last_col - d.text_col + 1);
    if (count <= 0) return;
    if (count > 1) TRACE(T_DETAIL, "DrawImageString: %d '%.*s'\n", count, count, chars);
    // X places text by its baseline, not its top, hence the ascent.
    int base = y + d.normal_font->max_bounds.ascent;
    XDrawImageString(d.display, d.window, gc, x, base, chars, count);
    // When the bold font is the same as the normal one, boldness comes from a second pass one
    // pixel to the right. XDrawString paints no background, so the first pass stays visible.
    if (one_bit && (value & V_BOLD) && d.same_font) XDrawString(d.display, d.window, gc, x + 1, base, chars, count);
    if (one_bit && (value & V_UNDERLINE))
        XDrawLine(d.display, d.window, gc, x, base + 1, x + count * d.char_width, base + 1);
}

void draw_run(Widget w, const char* chars, int count, unsigned long value) {
    DOSPart& d = dos_part(w);
    DrawImageString(w, chars, count, value);
    // The position stops on the last column: 10 characters from column 70 end at 79, not 80.
    d.text_col = std::min(d.text_col + count, d.last_col);
}

// Repaints the cell under the text position from the screen's current contents, so hiding the
// cursor is simply drawing the cell with its plain value. The low byte of the cell is the
// character, the high byte the attribute.
void cursor_toggle(Widget w, int show) {
    DOSPart& d = dos_part(w);
    TextScreen& s = text_screen(w);
    uint16_t cell = current_cell(s, d.text_row, d.text_col);
    unsigned long value = attr_mode(s, cell >> 8);
    if (show) value = cursor_value(value, w->core.depth == 1);
    TRACE(T_UPDATE, "cursor togg:row=%d col=%d char=%02x\n", d.text_row, d.text_col, cell & 0xFF);
    char ch = shown_char(cell);
    DrawImageString(w, &ch, 1, value);
}

void clear_to_eol(Widget w) {
    DOSPart& d = dos_part(w);
    int width = static_cast<int>(w->core.width) - d.text_col * d.char_width;
    // The width must be positive: XClearArea reads 0 as "to the edge", and a negative number would
    // turn into a huge unsigned one.
    if (width <= 0) return;
    XClearArea(d.display, d.window, text_x(d), text_y(d), static_cast<unsigned>(width),
               static_cast<unsigned>(d.char_height), False);
}

void clear_window(Widget w) {
    DOSPart& d = dos_part(w);
    if (d.window) XClearWindow(d.display, d.window);
}

static void scroll_band(Widget w, int amount, bool up) {
    DOSPart& d = dos_part(w);
    int top = d.scroll_top, bot = d.scroll_bottom;
    // An amount as large as the band or larger leaves nothing to copy, and the whole band is just
    // cleared.
    int n = std::min(amount, bot - top + 1);
    TRACE(T_XLATE, up ? "Scroll: amount=%d, top=%d, bot=%d\n" : "ReScroll: amount=%d, top=%d, bot=%d\n",
          amount, top, bot);
    int b = d.internal_border, ch = d.char_height;
    // The comparison keeps the unsigned subtraction from wrapping in a window narrower than its
    // two borders.
    unsigned width = w->core.width > static_cast<unsigned>(2 * b) ? w->core.width - 2 * b : 1;
    int moved = bot - top + 1 - n;
    if (moved > 0) {
        // Damage from an earlier copy must be repaired first, or this copy would carry the damaged
        // pixels to rows that the pending events do not name.
        settle_copies(w);
        if (!d.copy_gc) {
            XGCValues v;
            v.graphics_exposures = True;
            d.copy_gc = XCreateGC(d.display, d.window, GCGraphicsExposures, &v);
            v.graphics_exposures = False;
            d.quiet_copy_gc = XCreateGC(d.display, d.window, GCGraphicsExposures, &v);
        }
        // Within a wholly visible window a copy leaves nothing to expose:
        // it asks for no exposure events at all.
        GC gc = d.unobscured ? d.quiet_copy_gc : d.copy_gc;
        // With band 0-24 and n=1, scrolling up copies 24 rows from row 1 to row 0, and scrolling
        // down from row 0 to row 1.
        int from = up ? top + n : top, to = up ? top : top + n;
        XCopyArea(d.display, d.window, d.window, gc, b, b + from * ch, width,
                  static_cast<unsigned>(moved * ch), b, b + to * ch);
        if (!d.unobscured) {
            d.copies_pending++;
            d.copies_exposable++;
        }
    }
    int freed = up ? bot - n + 1 : top;
    // Width 0 from x=0 clears to the right edge, borders included. False means the clearing
    // produces no Expose event.
    XClearArea(d.display, d.window, 0, b + freed * ch, 0, static_cast<unsigned>(n * ch), False);
}

void Scroll(Widget w, int amount) { scroll_band(w, amount, true); }
void ReScroll(Widget w, int amount) { scroll_band(w, amount, false); }

// A copy ends with one NoExpose or with the GraphicsExpose whose count is 0. Earlier ones in a
// series change nothing, and an ending event with no copy pending is ignored.
void copy_event(Widget w, const XEvent* ev) {
    DOSPart& d = dos_part(w);
    bool last = ev->type == NoExpose || (ev->type == GraphicsExpose && ev->xgraphicsexpose.count == 0);
    if (!last || d.copies_pending == 0) return;
    d.copies_pending--;
    // Keeps copies_exposable from exceeding copies_pending.
    if (d.copies_exposable > d.copies_pending) d.copies_exposable = d.copies_pending;
}

void settle_copies(Widget w) {
    DOSPart& d = dos_part(w);
    Window win = d.window;
    // A copy within a wholly visible window leaves nothing to expose: its
    // NoExpose is taken whenever it comes.
    while (d.copies_exposable > 0 && d.copies_pending > 0) {
        XEvent ev;
        // Blocks until a matching event arrives; events that do not match stay queued in their
        // order.
        XIfEvent(d.display, &ev, is_exposure, reinterpret_cast<XPointer>(&win));
        // NoExpose carries no rectangle and must not reach HandleExpose. A nonzero result means
        // the cursor's cell was repainted without the cursor, so it is marked as not shown.
        if ((ev.type == Expose || ev.type == GraphicsExpose) && HandleExpose(w, &ev)) d.cursor_shown = 0;
        copy_event(w, &ev);
    }
}

// Returns nonzero if the repainted cells include the text position; in graphics, or when no cell
// is touched, it returns 0.
int HandleExpose(Widget w, XEvent* ev) {
    DOSPart& d = dos_part(w);
    int x, y, width, height;
    if (ev->type == GraphicsExpose) {
        x = ev->xgraphicsexpose.x, y = ev->xgraphicsexpose.y;
        width = ev->xgraphicsexpose.width, height = ev->xgraphicsexpose.height;
    } else {
        x = ev->xexpose.x, y = ev->xexpose.y, width = ev->xexpose.width, height = ev->xexpose.height;
    }
    if (reader_state(w).graphics_mode) {
        // Applies where enter_graphic makes the window 320 wide: x=10 and width=20 are passed on
        // as 20 and 40.
        if (adapter != ADAPTER_HERC && w->core.depth > 1 && !(d.mode & 0x10)) x *= 2, width *= 2;
        Scrn_put(w, x, y, width, height);
        return 0;
    }
    CellRect r;
    if (!expose_cells(x, y, width, height, d.internal_border, d.char_width, d.char_height, d.last_row,
                      d.last_col, &r))
        return 0;
    TRACE(T_GENERAL, "HandleExpose:row=%d col=%d nrow=%d ncol=%d\n", r.row, r.col, r.nrows, r.ncols);
    redraw_rect(text_screen(w), r.row, r.col, r.nrows, r.ncols);
    return d.text_row >= r.row && d.text_row < r.row + r.nrows && d.text_col >= r.col &&
           d.text_col < r.col + r.ncols;
}

void ResizeScreen(Widget w, int width, int height, int textmode) {
    DOSPart& d = dos_part(w);
    Widget shell = XtParent(w);
    TRACE(T_GENERAL, "ResizeScreen:W=%d H=%d textmode=%d\n", width, height, textmode);
    set_mouse_area(width, height);
    XSizeHints hints = {};
    long supplied;
    XGetWMNormalHints(d.display, XtWindow(shell), &hints, &supplied);
    hints.flags = PPosition | PSize | PMinSize | PMaxSize | PResizeInc;
    hints.width = width;
    hints.height = height;
    hints.min_width = hints.min_height = 0;
    // Text windows may grow to 80x60 cells, 484 pixels wide with 6-pixel cells and border 2. In
    // graphics the maximum is the size itself.
    if (textmode) {
        hints.max_width = 80 * d.char_width + 2 * d.internal_border;
        hints.max_height = 60 * d.char_height + 2 * d.internal_border;
    } else {
        hints.max_width = width;
        hints.max_height = height;
    }
    hints.width_inc = hints.height_inc = 1;
    long mask = static_cast<long>(XtBuildEventMask(w));
    // The extra events are selected only around the resize; the widget's own mask is put back
    // afterwards.
    XSelectInput(d.display, d.window, mask | VisibilityChangeMask | StructureNotifyMask);
    XSetWMNormalHints(d.display, XtWindow(shell), &hints);
    XResizeWindow(d.display, XtWindow(shell), static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSelectInput(d.display, d.window, mask);
}

void mark_resolution_changed() { resolution_changed = 1; }

void enter_graphic() {
    Widget w = dos_widget;
    DOSPart& d = dos_part(w);
    TRACE_ANY("enter_graphic\n");
    // The flag works once: it keeps the text size saved earlier instead of measuring the window,
    // and is then cleared.
    if (resolution_changed) {
        resolution_changed = 0;
    } else {
        // The server's size of the shell: the widget's own fields lag behind
        // a resize until its ConfigureNotify has been dispatched.
        Window root;
        int x, y;
        unsigned width, height, bw, depth;
        // If the query fails, the previously saved size stays.
        if (XGetGeometry(d.display, XtWindow(XtParent(w)), &root, &x, &y, &width, &height, &bw, &depth)) {
            saved_text_width = static_cast<int>(width);
            saved_text_height = static_cast<int>(height);
        }
    }
    int width = 720;
    if (adapter != ADAPTER_HERC) {
        width = (w->core.depth == 1 || (d.mode & 0x10)) ? 640 : 320;
        SetCGAColors(w);
    }
    ResizeScreen(w, width, adapter == ADAPTER_HERC ? 348 : 200, 0);
}

void re_enter_text() {
    Widget w = dos_widget;
    DOSPart& d = dos_part(w);
    TRACE_ANY("re_enter_text\n");
    // Once colors_ready is set, this just takes foreground and background from dos_pixels again.
    if (adapter == ADAPTER_CGA || adapter == ADAPTER_EGA || adapter == ADAPTER_VGA) color_setup(w);
    // A session that went to graphics without a window size change (a
    // B0000 mode) has no saved size: use the text size itself.
    if (saved_text_width <= 0 || saved_text_height <= 0) {
        // With 6x13 cells and border 2 this gives 484x329.
        saved_text_width = 80 * d.char_width + 2 * d.internal_border;
        saved_text_height = 25 * d.char_height + 2 * d.internal_border;
    }
    ResizeScreen(w, saved_text_width, saved_text_height, 1);
}

void color_setup(Widget w) {
    DOSPart& d = dos_part(w);
    if (!default_colormap) default_colormap = DefaultColormapOfScreen(XtScreen(w));
    if (!colors_ready) {
        // Must come before the choice below, because map_entries may turn installcolormap off.
        if (dos_cmap_possible) map_entries(w);
        bool use = app_res.installcolormap && dos_colormap;
        d.colormap = use ? dos_colormap : default_colormap;
        map_pixels(w, use);
    }
    d.foreground = d.dos_pixels[15];
    w->core.background_pixel = d.dos_pixels[0];
    if (d.window) XSetWindowBackground(d.display, d.window, d.dos_pixels[0]);
}

void map_entries(Widget w) {
    DOSPart& d = dos_part(w);
    Visual* vis = DefaultVisualOfScreen(XtScreen(w));
    TRACE(T_GENERAL, "map_entries %d \n", vis->map_entries);
    // A visual with 256 entries, or a missing DOS colormap, rules out the private colours.
    // colors_ready is set on this path too, since the default colours then serve.
    if (vis->map_entries == 256 || !dos_colormap) {
        app_res.installcolormap = False;
        dos_cmap_possible = 0;
    } else {
        XColor c[16];
        for (int i = 0; i < 16; i++) {
            c[i].pixel = static_cast<unsigned long>(kDosColors[i].slot);
            c[i].red = kDosColors[i].red;
            c[i].green = kDosColors[i].green;
            c[i].blue = kDosColors[i].blue;
            c[i].flags = DoRed | DoGreen | DoBlue;
        }
        XStoreColors(d.display, dos_colormap, c, 16);
    }
    colors_ready = 1;
}

// Changes only the table used by later drawing; text already in the window keeps its old pixels.
void map_pixels(Widget w, int use_dos) {
    DOSPart& d = dos_part(w);
    for (int i = 0; i < 16; i++) {
        if (use_dos) {
            d.dos_pixels[i] = static_cast<Pixel>(kDosColors[i].slot);
            TRACE(T_GENERAL, "Mapping DOS color %d to slot %d\n", i, kDosColors[i].slot);
        } else {
            d.dos_pixels[i] = app_res.dos_color[i];
            TRACE(T_GENERAL, "Map DOS color %d to slot %lx\n", i, app_res.dos_color[i]);
        }
    }
}

void SetColormap(Widget w, int use) {
    DOSPart& d = dos_part(w);
    if (!colors_ready) return;
    TRACE(T_GENERAL, "SetColormap: %d\n", use);
    if (use && dos_colormap) {
        valoState |= DOSCMAP;
        map_pixels(w, 1);
        d.colormap = dos_colormap;
    } else {
        valoState &= ~DOSCMAP;
        map_pixels(w, 0);
        d.colormap = default_colormap;
    }
    // The colormap goes on the shell's window, since window managers install the one named by the
    // top-level window.
    XSetWindowColormap(d.display, XtWindow(XtParent(w)), d.colormap);
}

static void colour_choice(int use_dos) {
    if (dos_menu) XtUnmanageChild(dos_menu);
    SetColormap(dos_widget, use_dos);
    app_res.installcolormap = use_dos ? True : False;
    // The two mappings can give a colour different pixels, so the flag is set before the reader is
    // run at once rather than at its next turn.
    reader_state(dos_widget).force_update = 1;
    if (screen_reader) screen_reader(screen_base);
}

void defcolor_func(Widget, XtPointer, XtPointer) {
    TRACE(T_GENERAL, "defcolor_func\n");
    colour_choice(0);
}

void doscolor_func(Widget, XtPointer, XtPointer) {
    TRACE(T_GENERAL, "doscolor_func\n");
    colour_choice(1);
}
