// MultiList: a grid of strings with multiple highlights.
#include <X11/IntrinsicP.h>
#include <X11/StringDefs.h>
#include <X11/Xmu/Drawing.h>

#include <algorithm>
#include <cstring>

#include "MultiListP.h"

namespace {

using quibrel::Grid;
using quibrel::GridInput;

// Offsets are taken from the whole MultiListRec, so one table can reach the core and simple parts
// as well as multi_list.
#define OFF(field) XtOffsetOf(MultiListRec, field)

// Xt fills these fields before Initialize runs. Several zero defaults mean that the value is
// worked out later: width and height let the layout choose a size, longest is measured in
// copy_list, and numberStrings is counted from a null-terminated list. columnWidth and rowHeight
// are listed so that clients can read them; relayout writes them and SetValues undoes a client's
// change.
XtResource resources[] = {
    {const_cast<char*>(XtNwidth), const_cast<char*>(XtCWidth), const_cast<char*>(XtRDimension),
     sizeof(Dimension), OFF(core.width), const_cast<char*>(XtRImmediate), (XtPointer)0},
    {const_cast<char*>(XtNheight), const_cast<char*>(XtCHeight), const_cast<char*>(XtRDimension),
     sizeof(Dimension), OFF(core.height), const_cast<char*>(XtRImmediate), (XtPointer)0},
    {const_cast<char*>(XtNbackground), const_cast<char*>(XtCBackground), const_cast<char*>(XtRPixel),
     sizeof(Pixel), OFF(core.background_pixel), const_cast<char*>(XtRString),
     (XtPointer) "XtDefaultBackground"},
    {const_cast<char*>(XtNcursor), const_cast<char*>(XtCCursor), const_cast<char*>(XtRCursor),
     sizeof(Cursor), OFF(simple.cursor), const_cast<char*>(XtRString), (XtPointer) "left_ptr"},
    {const_cast<char*>(XtNforeground), const_cast<char*>(XtCForeground), const_cast<char*>(XtRPixel),
     sizeof(Pixel), OFF(multi_list.foreground), const_cast<char*>(XtRString),
     (XtPointer) "XtDefaultForeground"},
    {const_cast<char*>(XtNhighlightForeground), const_cast<char*>(XtCHForeground),
     const_cast<char*>(XtRPixel), sizeof(Pixel), OFF(multi_list.highlight_fg),
     const_cast<char*>(XtRString), (XtPointer) "XtDefaultBackground"},
    {const_cast<char*>(XtNhighlightBackground), const_cast<char*>(XtCHBackground),
     const_cast<char*>(XtRPixel), sizeof(Pixel), OFF(multi_list.highlight_bg),
     const_cast<char*>(XtRString), (XtPointer) "XtDefaultForeground"},
    {const_cast<char*>(XtNcolumnSpacing), const_cast<char*>(XtCSpacing),
     const_cast<char*>(XtRDimension), sizeof(Dimension), OFF(multi_list.column_space),
     const_cast<char*>(XtRImmediate), (XtPointer)8},
    {const_cast<char*>(XtNrowSpacing), const_cast<char*>(XtCSpacing), const_cast<char*>(XtRDimension),
     sizeof(Dimension), OFF(multi_list.row_space), const_cast<char*>(XtRImmediate), (XtPointer)0},
    {const_cast<char*>(XtNdefaultColumns), const_cast<char*>(XtCColumns), const_cast<char*>(XtRInt),
     sizeof(int), OFF(multi_list.default_cols), const_cast<char*>(XtRImmediate), (XtPointer)1},
    {const_cast<char*>(XtNforceColumns), const_cast<char*>(XtCColumns),
     const_cast<char*>(XtRBoolean), sizeof(Boolean), OFF(multi_list.force_cols),
     const_cast<char*>(XtRImmediate), (XtPointer)False},
    {const_cast<char*>(XtNpasteBuffer), const_cast<char*>(XtCBoolean),
     const_cast<char*>(XtRBoolean), sizeof(Boolean), OFF(multi_list.paste),
     const_cast<char*>(XtRImmediate), (XtPointer)False},
    {const_cast<char*>(XtNverticalList), const_cast<char*>(XtCBoolean),
     const_cast<char*>(XtRBoolean), sizeof(Boolean), OFF(multi_list.row_major),
     const_cast<char*>(XtRImmediate), (XtPointer)False},
    {const_cast<char*>(XtNlongest), const_cast<char*>(XtCLongest), const_cast<char*>(XtRInt),
     sizeof(int), OFF(multi_list.longest), const_cast<char*>(XtRImmediate), (XtPointer)0},
    {const_cast<char*>(XtNnumberStrings), const_cast<char*>(XtCNumberStrings),
     const_cast<char*>(XtRInt), sizeof(int), OFF(multi_list.nitems),
     const_cast<char*>(XtRImmediate), (XtPointer)0},
    {const_cast<char*>(XtNfont), const_cast<char*>(XtCFont), const_cast<char*>(XtRFontStruct),
     sizeof(XFontStruct*), OFF(multi_list.font), const_cast<char*>(XtRString),
     (XtPointer) "XtDefaultFont"},
    {const_cast<char*>(XtNlist), const_cast<char*>(XtCList), const_cast<char*>(XtRPointer),
     sizeof(String*), OFF(multi_list.list), const_cast<char*>(XtRImmediate), (XtPointer) nullptr},
    {const_cast<char*>(XtNsensitiveArray), const_cast<char*>(XtCList),
     const_cast<char*>(XtRPointer), sizeof(Boolean*), OFF(multi_list.sensitive_array),
     const_cast<char*>(XtRImmediate), (XtPointer) nullptr},
    {const_cast<char*>(XtNcallback), const_cast<char*>(XtCCallback),
     const_cast<char*>(XtRCallback), sizeof(XtCallbackList), OFF(multi_list.callback),
     const_cast<char*>(XtRCallback), (XtPointer) nullptr},
    {const_cast<char*>(XtNmaxSelectable), const_cast<char*>(XtCValue), const_cast<char*>(XtRInt),
     sizeof(int), OFF(multi_list.max_selectable), const_cast<char*>(XtRImmediate), (XtPointer)1},
    {const_cast<char*>(XtNnotifyHighlights), const_cast<char*>(XtCBoolean),
     const_cast<char*>(XtRBoolean), sizeof(Boolean), OFF(multi_list.notify_highlights),
     const_cast<char*>(XtRImmediate), (XtPointer)True},
    {const_cast<char*>(XtNnotifyUnhighlights), const_cast<char*>(XtCBoolean),
     const_cast<char*>(XtRBoolean), sizeof(Boolean), OFF(multi_list.notify_unhighlights),
     const_cast<char*>(XtRImmediate), (XtPointer)True},
    {const_cast<char*>(XtNnotifyOpens), const_cast<char*>(XtCBoolean),
     const_cast<char*>(XtRBoolean), sizeof(Boolean), OFF(multi_list.notify_opens),
     const_cast<char*>(XtRImmediate), (XtPointer)True},
    {const_cast<char*>(XtNcolumnWidth), const_cast<char*>(XtCValue),
     const_cast<char*>(XtRDimension), sizeof(Dimension), OFF(multi_list.col_width),
     const_cast<char*>(XtRImmediate), (XtPointer)0},
    {const_cast<char*>(XtNrowHeight), const_cast<char*>(XtCValue), const_cast<char*>(XtRDimension),
     sizeof(Dimension), OFF(multi_list.row_height), const_cast<char*>(XtRImmediate), (XtPointer)0},
};

#undef OFF

// The cast is unchecked, so w must be a MultiList widget; the public calls at the end rely on this
// too.
MultiListPart& ml(Widget w) { return reinterpret_cast<MultiListWidget>(w)->multi_list; }

// Negative items are ordinary input here: event_item returns -1 for an event type it has no
// position for.
bool valid(Widget w, int item) { return item >= 0 && item < ml(w).nitems; }

// Uses the font's maximum bounds, so the height is the same whatever text a row holds.
int font_height(XFontStruct* f) { return f->max_bounds.ascent + f->max_bounds.descent; }

// ---- strings, selection and graphics contexts ----

void copy_list(Widget w) {
    // Overwrites item_array and sel_array without freeing them, so a widget that already has
    // arrays must go through free_list first. The font has to be set, because strings are measured
    // here.
    MultiListPart& m = ml(w);
    // A count of zero or less asks for counting up to the null entry: {"a", "b", nullptr} gives 2.
    // With a positive count no terminator is needed, but the list must hold that many entries.
    if (m.nitems <= 0) {
        m.nitems = 0;
        if (m.list)
            while (m.list[m.nitems]) ++m.nitems;
    }
    // A positive count without a list would make the loop below index a null pointer.
    if (!m.list) m.nitems = 0;
    m.item_array = m.nitems ? new MultiListItem[m.nitems] : nullptr;
    bool widget_sensitive = XtIsSensitive(w);
    int widest = 0;
    for (int i = 0; i < m.nitems; ++i) {
        MultiListItem& it = m.item_array[i];
        // A null entry inside a counted list becomes an empty string, so the drawing code can call
        // strlen on each item's string.
        const char* s = m.list[i] ? m.list[i] : "";
        it.string = XtNewString(s);
        it.highlighted = False;
        // An insensitive widget or ancestor makes each item insensitive, whatever the array says.
        // When an array is given it needs nitems entries.
        it.sensitive = widget_sensitive && (!m.sensitive_array || m.sensitive_array[i]);
        widest = std::max(widest, XTextWidth(m.font, s, static_cast<int>(std::strlen(s))));
    }
    // A positive longest is taken as given, in pixels. Otherwise it is the widest string plus one:
    // a widest of 52 gives 53, and an empty list gives 1.
    if (m.longest <= 0) m.longest = widest + 1;
    // A negative limit becomes 0, and 0 leaves sel_array null. The highlight calls therefore test
    // the limit before they touch that array.
    m.max_selectable = std::max(0, m.max_selectable);
    m.sel_array = m.max_selectable ? new int[m.max_selectable] : nullptr;
    m.num_selected = 0;
    // Old indexes mean nothing in a new list. With -1 here, a button release that follows a
    // replacement can't match an earlier press.
    m.most_recent_item = -1;
    // The copies are ours; the caller's arrays are not kept.
    m.list = nullptr;
    m.sensitive_array = nullptr;
}

// Leaves nitems as it was while item_array becomes null, so valid() would still accept items;
// copy_list has to run before anything else looks at the list. On entry nitems must be the count
// the array was made with.
void free_list(Widget w) {
    MultiListPart& m = ml(w);
    for (int i = 0; i < m.nitems; ++i) XtFree(m.item_array[i].string);
    delete[] m.item_array;
    delete[] m.sel_array;
    m.item_array = nullptr;
    m.sel_array = nullptr;
    m.num_selected = 0;
}

// XtGetGC hands out shared, read-only GCs, so a new colour or font means releasing these and
// getting others, as SetValues does, not altering them in place. v is reused from step to step;
// the mask tells which of its fields count each time.
void create_gcs(Widget w) {
    MultiListPart& m = ml(w);
    XGCValues v;
    XtGCMask fontmask = GCFont;
    v.font = m.font->fid;
    v.foreground = w->core.background_pixel;
    m.erase_gc = XtGetGC(w, GCForeground | fontmask, &v);
    v.foreground = m.foreground;
    v.background = w->core.background_pixel;
    m.draw_gc = XtGetGC(w, GCForeground | GCBackground | fontmask, &v);
    v.foreground = m.highlight_bg;
    m.highlight_bg_gc = XtGetGC(w, GCForeground | fontmask, &v);
    v.foreground = m.highlight_fg;
    v.background = m.highlight_bg;
    m.highlight_fg_gc = XtGetGC(w, GCForeground | GCBackground | fontmask, &v);
    // The pixmap mixes foreground and background pixels. With FillTiled, text drawn through
    // gray_gc takes its pixels from this tile, which dims insensitive items. The tile must exist
    // before gray_gc is requested.
    m.gray_tile = XmuCreateStippledPixmap(XtScreen(w), m.foreground, w->core.background_pixel,
                                          w->core.depth);
    v.foreground = m.foreground;
    v.background = w->core.background_pixel;
    v.tile = m.gray_tile;
    v.fill_style = FillTiled;
    m.gray_gc = XtGetGC(w, GCForeground | GCBackground | GCTile | GCFillStyle | fontmask, &v);
}

void destroy_gcs(Widget w) {
    MultiListPart& m = ml(w);
    // Must stay in step with create_gcs: one release for each GC taken there, and one for the
    // pixmap.
    for (GC gc : {m.erase_gc, m.draw_gc, m.highlight_bg_gc, m.highlight_fg_gc, m.gray_gc})
        XtReleaseGC(w, gc);
    XmuReleaseStippledPixmap(XtScreen(w), m.gray_tile);
}

// ---- layout and geometry ----

bool layout(Widget w, bool wf, bool hf, Dimension* width, Dimension* height, Grid* g) {
    // Only reads the widget; the result goes to g and to the two dimensions. That lets
    // QueryGeometry try a size on a scratch grid without disturbing the one used for drawing.
    const MultiListPart& m = ml(w);
    GridInput in;
    in.items = m.nitems;
    in.longest = m.longest;
    in.column_spacing = m.column_space;
    in.row_spacing = m.row_space;
    in.font_height = font_height(m.font);
    in.default_columns = m.default_cols;
    // The layout works in int, and its results are clamped to 1..32767 before they are narrowed to
    // Dimension. So 0 becomes 1, as X refuses a window with a zero side, and 40000 becomes 32767.
    int wi = *width, hi = *height;
    bool proposes = quibrel::multilist_layout(in, wf, hf, &wi, &hi, g);
    *width = static_cast<Dimension>(std::clamp(wi, 1, 32767));
    *height = static_cast<Dimension>(std::clamp(hi, 1, 32767));
    return proposes;
}

// Lays the widget out and keeps the grid and its read-only resources.
bool relayout(Widget w, bool wf, bool hf, Dimension* width, Dimension* height) {
    // wf and hf say which axes the layout is free to choose. The resulting size comes back through
    // width and height, and the caller decides whether core takes it; m.grid changes either way.
    MultiListPart& m = ml(w);
    bool proposes = layout(w, wf, hf, width, height, &m.grid);
    m.col_width = static_cast<Dimension>(m.grid.column_width);
    m.row_height = static_cast<Dimension>(m.grid.row_height);
    return proposes;
}

void Resize(Widget w);

// Asks the parent for the size a layout proposed, giving in to at most
// two compromises; then lays out for the size the widget got.
void request_size(Widget w, Dimension width, Dimension height) {
    // The destructor runs on each return and after the loop. By then m.grid may describe a size
    // the parent refused, and Xt does not call a widget's resize method for its own granted
    // request, so Resize is needed to fit the grid to the real core size.
    struct Finally {
        Widget w;
        ~Finally() { Resize(w); }
    } done{w};
    for (int tries = 0; tries < 3; ++tries) {
        XtWidgetGeometry req, reply;
        req.request_mode = CWWidth | CWHeight;
        req.width = width;
        req.height = height;
        switch (XtMakeGeometryRequest(w, &req, &reply)) {
            case XtGeometryYes:
            case XtGeometryNo:
            case XtGeometryDone:
                return;
            case XtGeometryAlmost:
                if (tries == 0) {
                    // An axis the parent left alone stays free, and one it changed is held. Asking
                    // for 200x300 and being offered 200x150 gives wf true and hf false, so the
                    // layout may pick a new width to suit the height of 150.
                    bool wf = reply.width == req.width, hf = reply.height == req.height;
                    width = reply.width;
                    height = reply.height;
                    relayout(w, wf, hf, &width, &height);
                } else if (tries == 1) {
                    // A second compromise holds both axes at the parent's offer before the last
                    // request is made.
                    width = reply.width;
                    height = reply.height;
                    relayout(w, false, false, &width, &height);
                }
                // Goes round again with the adjusted size. If the third request also gets a
                // compromise, the loop ends and the widget stays at the size it has.
                break;
            default:
                XtAppWarning(XtWidgetToApplicationContext(w),
                             "MultiList Widget: Unknown geometry return.");
                return;
        }
    }
}

// ---- drawing ----

void draw_cell(Widget w, int row, int column) {
    // Without a window there is nothing to paint. Highlight changes made before realization still
    // update the item flags, and the first expose shows them.
    if (!XtIsRealized(w)) return;
    const MultiListPart& m = ml(w);
    Display* dpy = XtDisplay(w);
    Window win = XtWindow(w);
    int x = column * m.grid.column_width, y = row * m.grid.row_height;
    int item = quibrel::grid_item(m.grid, m.nitems, m.row_major, row, column);
    // The grid can have more cells than items; a spare cell is painted with the background.
    if (item < 0) {
        XFillRectangle(dpy, win, m.erase_gc, x, y, m.grid.column_width, m.grid.row_height);
        return;
    }
    const MultiListItem& it = m.item_array[item];
    GC fill = m.erase_gc, text = m.draw_gc;
    // Insensitivity is tested first, so such an item gets gray text on the plain background even
    // if its highlighted flag were set.
    if (!it.sensitive) {
        text = m.gray_gc;
    } else if (it.highlighted) {
        fill = m.highlight_bg_gc;
        text = m.highlight_fg_gc;
    }
    // Filling the whole cell before the text wipes the previous highlight and string, so a cell
    // can be redrawn at any time without clearing it first.
    XFillRectangle(dpy, win, fill, x, y, m.grid.column_width, m.grid.row_height);
    int fh = font_height(m.font);
    int rh = m.grid.row_height;
    // Spare row height is split above and below the text, and min() keeps the shift from going
    // negative. With ascent 10, font height 13, no row spacing and a row height of 25, the shift
    // is (25 - 15) / 2 = 5 and the baseline is y + 15; with a row height of 13 it is y + 10.
    int baseline = y + m.font->max_bounds.ascent + (rh - std::min(rh, fh + m.row_space + 2)) / 2;
    // Half the column spacing goes to the left of the text, 4 pixels with the default of 8.
    XDrawString(dpy, win, text, x + m.column_space / 2, baseline, it.string,
                static_cast<int>(std::strlen(it.string)));
}

void draw_item(Widget w, int item) {
    // The item is turned into a cell here and draw_cell looks the item up again from that cell, so
    // grid, nitems and row_major must agree when this is called.
    if (!valid(w, item)) return;
    int row, column;
    quibrel::grid_cell(ml(w).grid, ml(w).row_major, item, &row, &column);
    draw_cell(w, row, column);
}

void Redisplay(Widget w, XEvent* event, Region) {
    if (!XtIsRealized(w)) return;
    const MultiListPart& m = ml(w);
    // A null event is the internal request for a full repaint, used by MultiListSetHighlightAll
    // and MultiListReplaceData after they change many items at once.
    if (!event) {
        XClearWindow(XtDisplay(w), XtWindow(w));
        for (int i = 0; i < m.nitems; ++i) draw_item(w, i);
        return;
    }
    const XExposeEvent& e = event->xexpose;
    // Clears the exposed area first, including any part that lies outside the grid and that no
    // cell will paint.
    XFillRectangle(XtDisplay(w), XtWindow(w), m.erase_gc, e.x, e.y, e.width, e.height);
    // Finds the cells the rectangle touches. The - 1 makes the far edge inclusive: with x 30,
    // width 50 and columns 40 wide, the last pixel is 79, so columns 0 to 1 are drawn; without it,
    // an area ending exactly on a cell border would draw one column too many.
    int c0 = e.x / m.grid.column_width, r0 = e.y / m.grid.row_height;
    int c1 = std::min((e.x + e.width - 1) / m.grid.column_width, m.grid.columns - 1);
    int r1 = std::min((e.y + e.height - 1) / m.grid.row_height, m.grid.rows - 1);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) draw_cell(w, r, c);
}

// ---- class methods ----

void Initialize(Widget, Widget w, ArgList, Cardinal*) {
    MultiListPart& m = ml(w);
    create_gcs(w);
    m.item_array = nullptr;
    m.sel_array = nullptr;
    // Has to come before relayout, which needs the item count and longest that are settled here.
    copy_list(w);
    m.most_recent_act = MULTILIST_ACTION_HIGHLIGHT;
    Dimension width = w->core.width, height = w->core.height;
    // A dimension still at 0 was not set by the client, so the layout may choose it; a given one
    // is passed as fixed.
    relayout(w, width == 0, height == 0, &width, &height);
    // Before the widget is managed a size request is granted as asked.
    w->core.width = width;
    w->core.height = height;
}

void Destroy(Widget w) {
    free_list(w);
    destroy_gcs(w);
}

// Both axes are fixed and the local width and height are dropped, so this fits the grid to the
// size the widget has and never changes core.
void Resize(Widget w) {
    Dimension width = w->core.width, height = w->core.height;
    relayout(w, false, false, &width, &height);
}

// Answers what size the widget would like without changing it. An axis the parent did not mention
// starts from the current size and is left free; a mentioned one is fixed. Proposals about
// position, border or stacking alone are accepted at once.
XtGeometryResult QueryGeometry(Widget w, XtWidgetGeometry* intended, XtWidgetGeometry* preferred) {
    if (!(intended->request_mode & (CWWidth | CWHeight))) return XtGeometryYes;
    bool has_w = intended->request_mode & CWWidth, has_h = intended->request_mode & CWHeight;
    Dimension width = has_w ? intended->width : w->core.width;
    Dimension height = has_h ? intended->height : w->core.height;
    Grid scratch;
    bool proposes = layout(w, !has_w, !has_h, &width, &height, &scratch);
    preferred->request_mode = CWWidth | CWHeight;
    preferred->width = width;
    preferred->height = height;
    return proposes ? XtGeometryAlmost : XtGeometryYes;
}

// current is Xt's copy of the widget before the change, so it still holds the old GCs, the old
// arrays and the nitems that matches them. That is why releases go through current and new
// resources are made on w.
Boolean SetValues(Widget current, Widget, Widget w, ArgList, Cardinal*) {
    MultiListPart &c = ml(current), &m = ml(w);
    bool redraw = false, relay = false;
    if (m.foreground != c.foreground || w->core.background_pixel != current->core.background_pixel ||
        m.highlight_fg != c.highlight_fg || m.highlight_bg != c.highlight_bg || m.font != c.font) {
        destroy_gcs(current);
        create_gcs(w);
        redraw = true;
    }
    if (m.list != c.list || m.sensitive_array != c.sensitive_array ||
        w->core.sensitive != current->core.sensitive ||
        w->core.ancestor_sensitive != current->core.ancestor_sensitive || m.nitems != c.nitems ||
        m.max_selectable != c.max_selectable) {
        free_list(current);
        m.item_array = nullptr;
        m.sel_array = nullptr;
        copy_list(w);
        relay = redraw = true;
    }
    if (w->core.width != current->core.width || w->core.height != current->core.height ||
        m.column_space != c.column_space || m.row_space != c.row_space ||
        m.default_cols != c.default_cols || m.row_major != c.row_major || m.font != c.font ||
        m.longest != c.longest)
        relay = redraw = true;
    // These checks must come before the relayout below, which stores new values in the same
    // fields; afterwards the widget's own results would look like a client's change and set off
    // the warning.
    if (m.col_width != c.col_width) {
        XtAppWarning(XtWidgetToApplicationContext(w), "columnWidth Resource Is Read-Only");
        m.col_width = c.col_width;
    }
    if (m.row_height != c.row_height) {
        XtAppWarning(XtWidgetToApplicationContext(w), "rowHeight Resource Is Read-Only");
        m.row_height = c.row_height;
    }
    if (relay) {
        Dimension width = w->core.width, height = w->core.height;
        // A client that sets width or height to 0 asks for that axis to be chosen again. Otherwise
        // the present size is passed as fixed. Xt compares core with the old values afterwards and
        // makes any geometry request itself.
        relayout(w, width == 0, height == 0, &width, &height);
        w->core.width = width;
        w->core.height = height;
    }
    // Returning True makes Xt clear the window and send an expose, so nothing is drawn here
    // directly.
    return redraw && XtIsRealized(w);
}

// ---- actions ----

int event_item(Widget w, XEvent* e) {
    int x, y;
    // The position sits in a different member of the event union for each kind of event, so x and
    // y are set only in the cases listed; other types return before they are read.
    switch (e->type) {
        case ButtonPress:
        case ButtonRelease: x = e->xbutton.x; y = e->xbutton.y; break;
        case MotionNotify: x = e->xmotion.x; y = e->xmotion.y; break;
        case KeyPress:
        case KeyRelease: x = e->xkey.x; y = e->xkey.y; break;
        default: return -1;
    }
    const MultiListPart& m = ml(w);
    return quibrel::grid_item_at(m.grid, m.nitems, m.row_major, x, y);
}

// The call data lives on the stack, and its string and selected_items point into the widget's own
// arrays. A callback must copy what it wants to keep, and must not free them. An item of -1 is
// passed with a null string.
void callback(Widget w, int action, int item) {
    MultiListPart& m = ml(w);
    MultiListCallData d;
    d.action = action;
    d.item = item;
    d.string = valid(w, item) ? m.item_array[item].string : nullptr;
    d.num_selected = m.num_selected;
    d.selected_items = m.sel_array;
    XtCallCallbacks(w, XtNcallback, &d);
}

// Starts a press that Notify finishes on release. The item is recorded here as well because
// MultiListSetHighlight returns early when max_selectable is 0; clicks are then still reported,
// with num_selected 0.
void Set(Widget w, XEvent* e, String*, Cardinal*) {
    int item = event_item(w, e);
    MultiListClearHighlightAll(w);
    MultiListSetHighlight(w, item);
    ml(w).most_recent_item = item;
    ml(w).most_recent_act = MULTILIST_ACTION_HIGHLIGHT;
}

// Records the item even if it was not highlighted, so the release on it is still reported as an
// unhighlight.
void Unset(Widget w, XEvent* e, String*, Cardinal*) {
    int item = event_item(w, e);
    MultiListClearHighlight(w, item);
    ml(w).most_recent_item = item;
    ml(w).most_recent_act = MULTILIST_ACTION_UNHIGHLIGHT;
}

// The action isn't known until the flip is done, so its return value is what Notify later reports.
void Toggle(Widget w, XEvent* e, String*, Cardinal*) {
    int item = event_item(w, e);
    ml(w).most_recent_act = MultiListFlipHighlight(w, item);
    ml(w).most_recent_item = item;
}

// Highlights like Set but records an open, so Notify checks notify_opens and does not copy the
// string to the cut buffer.
void Open(Widget w, XEvent* e, String*, Cardinal*) {
    int item = event_item(w, e);
    MultiListClearHighlightAll(w);
    MultiListSetHighlight(w, item);
    ml(w).most_recent_item = item;
    ml(w).most_recent_act = MULTILIST_ACTION_OPEN;
}

// Keeps the other highlights, so the callback gets the whole selection; at the limit,
// MultiListSetHighlight drops the oldest one.
void OpenMany(Widget w, XEvent* e, String*, Cardinal*) {
    int item = event_item(w, e);
    MultiListSetHighlight(w, item);
    ml(w).most_recent_item = item;
    ml(w).most_recent_act = MULTILIST_ACTION_OPEN;
}

// Reports a press only when the release lands on the same item. Pressing on item 3 and releasing
// on 5 clears 3 and calls nothing back. A press that hit no item clears the selection and reports
// an unhighlight with item -1.
void Notify(Widget w, XEvent* e, String*, Cardinal*) {
    MultiListPart& m = ml(w);
    int item = event_item(w, e);
    if (item >= 0 && item == m.most_recent_item) {
        int act = m.most_recent_act;
        if (act == MULTILIST_ACTION_HIGHLIGHT && m.paste) {
            const char* s = m.item_array[item].string;
            // XStoreBytes puts the text in cut buffer 0; this happens before the callback and does
            // not depend on notify_highlights.
            XStoreBytes(XtDisplay(w), s, static_cast<int>(std::strlen(s)));
        }
        if ((act == MULTILIST_ACTION_HIGHLIGHT && m.notify_highlights) ||
            (act == MULTILIST_ACTION_UNHIGHLIGHT && m.notify_unhighlights) ||
            (act == MULTILIST_ACTION_OPEN && m.notify_opens))
            callback(w, act, item);
    } else if (m.most_recent_item >= 0) {
        MultiListClearHighlight(w, m.most_recent_item);  // the press is cancelled
    } else {
        MultiListClearHighlightAll(w);
        if (m.notify_unhighlights) callback(w, MULTILIST_ACTION_UNHIGHLIGHT, -1);
    }
}

XtActionsRec actions[] = {
    {const_cast<char*>("Set"), Set},         {const_cast<char*>("Unset"), Unset},
    {const_cast<char*>("Toggle"), Toggle},   {const_cast<char*>("Open"), Open},
    {const_cast<char*>("OpenMany"), OpenMany}, {const_cast<char*>("Notify"), Notify},
};

// The Shift line must stay above the plain Btn1Down line: an event without modifiers in the table
// matches with any modifier held, and the first match wins. Open and OpenMany have no default
// binding, so an application has to bind them in its own translations.
const char translations[] =
    "Shift<Btn1Down>: Toggle()\n"
    "<Btn1Down>: Set()\n"
    "<Btn3Down>: Unset()\n"
    "<Btn1Up>: Notify()\n"
    "<Btn3Up>: Notify()";

}  // namespace

// XtExposeNoCompress delivers each exposed rectangle separately, which suits Redisplay: it works
// from the event's rectangle and ignores the region.
MultiListClassRec multiListClassRec = {
    {
        /* superclass */ reinterpret_cast<WidgetClass>(&simpleClassRec),
        /* class_name */ const_cast<char*>("MultiList"),
        /* widget_size */ sizeof(MultiListRec),
        /* class_initialize */ nullptr,
        /* class_part_initialize */ nullptr,
        /* class_inited */ False,
        /* initialize */ Initialize,
        /* initialize_hook */ nullptr,
        /* realize */ XtInheritRealize,
        /* actions */ actions,
        /* num_actions */ XtNumber(actions),
        /* resources */ resources,
        /* num_resources */ XtNumber(resources),
        /* xrm_class */ NULLQUARK,
        /* compress_motion */ True,
        /* compress_exposure */ XtExposeNoCompress,
        /* compress_enterleave */ True,
        /* visible_interest */ False,
        /* destroy: the copies and selection go with the widget */ Destroy,
        /* resize */ Resize,
        /* expose */ Redisplay,
        /* set_values */ SetValues,
        /* set_values_hook */ nullptr,
        /* set_values_almost */ XtInheritSetValuesAlmost,
        /* get_values_hook */ nullptr,
        /* accept_focus */ nullptr,
        /* version */ XtVersion,
        /* callback_private */ nullptr,
        /* tm_table */ const_cast<char*>(translations),
        /* query_geometry */ QueryGeometry,
        /* display_accelerator */ XtInheritDisplayAccelerator,
        /* extension */ nullptr,
    },
    {
        /* change_sensitive */ XtInheritChangeSensitive,
        /* extension */ nullptr,
    },
    {0},
};

// The class pointer that clients hand to XtCreateWidget and its relatives.
WidgetClass multiListWidgetClass = reinterpret_cast<WidgetClass>(&multiListClassRec);

// ---- public calls ----

void MultiListSetHighlight(Widget w, int item) {
    MultiListPart& m = ml(w);
    // With a limit of 0 there is no sel_array to write to.
    if (m.max_selectable == 0) return;
    if (!valid(w, item)) {
        m.most_recent_item = -1;
        return;
    }
    MultiListItem& it = m.item_array[item];
    // Choosing an insensitive item drops the whole selection instead of adding to it.
    if (!it.sensitive) {
        MultiListClearHighlightAll(w);
        return;
    }
    m.most_recent_item = item;
    if (it.highlighted) return;
    // sel_array is kept in the order of selection, so entry 0 is the oldest. With a limit of 3 and
    // {4, 7, 1} selected, highlighting 9 gives {7, 1, 9}. Without this call the store below would
    // run past the end of the array.
    if (m.num_selected == m.max_selectable) MultiListClearHighlight(w, m.sel_array[0]);
    it.highlighted = True;
    m.sel_array[m.num_selected++] = item;
    draw_item(w, item);
}

void MultiListClearHighlight(Widget w, int item) {
    MultiListPart& m = ml(w);
    if (m.max_selectable == 0 || !valid(w, item) || !m.item_array[item].highlighted) return;
    // The flag has to change before draw_item, which chooses its colours from it.
    m.item_array[item].highlighted = False;
    int* end = m.sel_array + m.num_selected;
    int* at = std::find(m.sel_array, end, item);
    if (at != end) {
        // Closes the gap and keeps the order: removing 7 from {4, 7, 1} leaves {4, 1}.
        std::copy(at + 1, end, at);
        --m.num_selected;
    }
    draw_item(w, item);
}

// Repaints just the items that were highlighted, and invokes no callbacks.
void MultiListClearHighlightAll(Widget w) {
    MultiListPart& m = ml(w);
    for (int i = 0; i < m.nitems; ++i)
        if (m.item_array[i].highlighted) {
            m.item_array[i].highlighted = False;
            draw_item(w, i);
        }
    m.num_selected = 0;
}

void MultiListSetHighlightAll(Widget w) {
    MultiListPart& m = ml(w);
    // The flags are reset without drawing, since the full repaint at the end covers each item.
    for (int i = 0; i < m.nitems; ++i) m.item_array[i].highlighted = False;
    m.num_selected = 0;
    // Takes sensitive items from the start of the list until the limit is reached. With a limit of
    // 2 and item 0 insensitive, items 1 and 2 are selected.
    for (int i = 0; i < m.nitems && m.num_selected < m.max_selectable; ++i) {
        if (!m.item_array[i].sensitive) continue;
        m.item_array[i].highlighted = True;
        m.sel_array[m.num_selected++] = i;
    }
    Redisplay(w, nullptr, nullptr);
}

// Returns the action in the form Toggle stores for Notify. With a limit of 0 or an invalid item
// nothing changes and an unhighlight is returned.
int MultiListFlipHighlight(Widget w, int item) {
    if (ml(w).max_selectable == 0 || !valid(w, item)) return MULTILIST_ACTION_UNHIGHLIGHT;
    if (ml(w).item_array[item].highlighted) {
        MultiListClearHighlight(w, item);
        return MULTILIST_ACTION_UNHIGHLIGHT;
    }
    MultiListSetHighlight(w, item);
    return MULTILIST_ACTION_HIGHLIGHT;
}

// The result is one static structure shared by all MultiList widgets, so the next call overwrites
// it. item is the latest selection still highlighted, the last entry of sel_array, or -1 if there
// is none.
MultiListCallData* MultiListHighlightStatus(Widget w) {
    static MultiListCallData status;
    MultiListPart& m = ml(w);
    status.action = MULTILIST_ACTION_STATUS;
    if (m.num_selected > 0) {
        status.item = m.sel_array[m.num_selected - 1];
        status.string = m.item_array[status.item].string;
    } else {
        status.item = -1;
        status.string = nullptr;
    }
    status.num_selected = m.num_selected;
    status.selected_items = m.sel_array;
    return &status;
}

Boolean MultiListItemIsHighlighted(Widget w, int item) {
    return valid(w, item) && ml(w).item_array[item].highlighted;
}

// On False the three outputs are left untouched. The string is the widget's own copy: the caller
// must not free it, and it is gone once the list is replaced or the widget destroyed.
Boolean MultiListItemDetails(Widget w, int item, String* string, Boolean* highlighted,
                             Boolean* sensitive) {
    if (!valid(w, item)) return False;
    const MultiListItem& it = ml(w).item_array[item];
    *string = it.string;
    *highlighted = it.highlighted;
    *sensitive = it.sensitive;
    return True;
}

void MultiListReplaceData(Widget w, String* list, int count, int longest, Boolean resize,
                          Boolean* sensitive_array) {
    MultiListPart& m = ml(w);
    // The old copies are freed before the new list is read, so list must not contain strings
    // obtained from this widget. The selection is lost with them.
    free_list(w);
    m.list = list;
    // A count of 0 makes copy_list count up to the null entry, and a longest of 0 makes it measure
    // the strings.
    m.nitems = std::max(0, count);
    m.longest = std::max(0, longest);
    m.sensitive_array = sensitive_array;
    copy_list(w);
    Dimension width = w->core.width, height = w->core.height;
    // With resize both axes are free and the parent is asked for the proposed size. Without it the
    // new items are laid out in the present size and no request is made.
    if (relayout(w, resize, resize, &width, &height) && resize) request_size(w, width, height);
    if (XtIsRealized(w)) Redisplay(w, nullptr, nullptr);
}
