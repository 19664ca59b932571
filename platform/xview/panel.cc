/*
 * Builds panels, their items and popup menus from Motif widgets, and loads and measures X fonts.
 * An item is an XvObject whose widget is a child of the panel's bulletin board; the object itself
 * is the callback closure, so a click leads straight from the widget to the stored notify
 * function. The font belongs to the panel and is applied to items as they are created, so it has
 * to be given when the panel is made. Menus are plain lists of entries until they are first shown,
 * when their widgets are built.
 */
#include <Xm/BulletinB.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <cstdio>

#include "impl.h"

namespace {

// A frame keeps its children in its bulletin board, not in its shell widget, so a panel made in a
// frame has to go there.
Widget holder_of(Xv_object parent) {
    return parent->kind == Kind::Frame ? parent->area : parent->widget;
}

XvObject* panel_of(XvObject* o) {
    while (o && o->kind != Kind::Panel) o = o->parent;
    return o;
}

// Gives null when the panel has no font, and callers then leave the widget's own default. A list
// that is returned belongs to the caller, who frees it after setting it, as Motif widgets keep
// their own copy.
XmFontList font_list(XvObject* panel) {
    XFontStruct* fs = panel && panel->font ? panel->font->xfont : nullptr;
    return fs ? XmFontListCreate(fs, const_cast<char*>(XmSTRING_DEFAULT_CHARSET)) : nullptr;
}

// Items take the panel's font and colours, and no margins of their own.
void item_style(XvObject* item) {
    XvObject* p = panel_of(item);
    XmFontList fl = font_list(p);
    if (fl) {
        XtVaSetValues(item->widget, XmNfontList, fl, nullptr);
        XmFontListFree(fl);
    }
}

void activate(Widget, XtPointer closure, XtPointer) {
    XvObject* item = static_cast<XvObject*>(closure);
    if (item->notify) item->notify(item);
}

void set_label(Widget w, const std::string& text) {
    XmString s = XmStringCreateLocalized(const_cast<char*>(text.c_str()));
    // The type is set along with the text, because a label of pixmap type would not show its
    // string.
    XtVaSetValues(w, XmNlabelType, XmSTRING, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

}  // namespace

Panel xv_panel_create(Xv_object parent, Xv_Font font) {
    XvObject* p = xv_new(Kind::Panel, parent);
    p->font = font;
    // Starts at 1 by 1 and grows around its items as they are added or moved; XmRESIZE_GROW does
    // not let it shrink again.
    p->widget = XtVaCreateManagedWidget("panel", xmBulletinBoardWidgetClass, holder_of(parent),
                                        XmNmarginWidth, 0, XmNmarginHeight, 0, XmNresizePolicy,
                                        XmRESIZE_GROW, XmNwidth, 1, XmNheight, 1,
                                        XmNshadowThickness, 0, nullptr);
    Pixel fg, bg;
    // Read back the toolkit's choice, so that panel_foreground and panel_background have an answer
    // before panel_set_colors is called.
    XtVaGetValues(p->widget, XmNforeground, &fg, XmNbackground, &bg, nullptr);
    p->fg = fg;
    p->bg = bg;
    return p;
}

// With no font a text height of 13 is assumed, which gives 13 + 12 = 25; a font of ascent 10 and
// descent 3 gives the same.
int panel_row_height(Panel p) {
    XFontStruct* fs = p->font ? p->font->xfont : nullptr;
    // Room for a button's shadow and highlight around a line of text.
    return (fs ? fs->ascent + fs->descent : 13) + 12;
}

void panel_set_colors(Panel p, unsigned long fg, unsigned long bg) {
    p->fg = fg;
    p->bg = bg;
    XtVaSetValues(p->widget, XmNforeground, fg, XmNbackground, bg, nullptr);
}
unsigned long panel_foreground(Panel p) { return p->fg; }
unsigned long panel_background(Panel p) { return p->bg; }

Panel_item xv_panel_button_create(Panel p, const std::string& label,
                                  std::function<void(Panel_item)> notify) {
    XvObject* item = xv_new(Kind::Item, p);
    item->label = label;
    item->notify = std::move(notify);
    item->widget = XtVaCreateManagedWidget("button", xmPushButtonWidgetClass, p->widget, nullptr);
    set_label(item->widget, label);
    // Needs item->widget and the parent link to the panel, so it comes after both are set.
    item_style(item);
    XtAddCallback(item->widget, XmNactivateCallback, activate, item);
    return item;
}

Panel_item xv_panel_message_create(Panel p, const std::string& text) {
    XvObject* item = xv_new(Kind::Item, p);
    item->label = text;
    item->widget = XtVaCreateManagedWidget("message", xmLabelWidgetClass, p->widget,
                                           XmNmarginWidth, 0, XmNmarginHeight, 0, nullptr);
    set_label(item->widget, text);
    item_style(item);
    return item;
}

void panel_set_label_image(Panel_item item, Server_image image) {
    // Compared before the field is overwritten, or the answer would be true on each call. The text
    // in item->label is left alone, so panel_get_label still returns it.
    bool same = item->image == image;
    item->image = image;
    XtVaSetValues(item->widget, XmNlabelType, XmPIXMAP, XmNlabelPixmap, image->pixmap, nullptr);
    // An unchanged pixmap resource draws nothing new: ask for the redraw.
    if (same && XtIsRealized(item->widget))
        XClearArea(XtDisplay(item->widget), XtWindow(item->widget), 0, 0, 0, 0, True);
}

std::string panel_get_label(Panel_item item) { return item->label; }

Panel_item xv_panel_choice_create(Panel p, const std::vector<std::string>& labels,
                                  bool exclusive) {
    XvObject* item = xv_new(Kind::Item, p);
    item->exclusive = exclusive;
    item->widget = XtVaCreateManagedWidget(
        "choice", xmRowColumnWidgetClass, p->widget, XmNorientation, XmHORIZONTAL,
        XmNradioBehavior, exclusive, XmNradioAlwaysOne, exclusive, XmNpacking, XmPACK_TIGHT,
        XmNmarginWidth, 0, XmNmarginHeight, 0, nullptr);
    for (const std::string& l : labels) {
        Widget t = XtVaCreateManagedWidget("toggle", xmToggleButtonWidgetClass, item->widget,
                                           XmNindicatorType, exclusive ? XmONE_OF_MANY : XmN_OF_MANY,
                                           nullptr);
        set_label(t, l);
        XmFontList fl = font_list(p);
        if (fl) {
            XtVaSetValues(t, XmNfontList, fl, nullptr);
            XmFontListFree(fl);
        }
        item->toggles.push_back(t);
    }
    // An exclusive choice starts with its first button set, so that panel_get_value and the screen
    // agree from the start.
    if (exclusive && !item->toggles.empty()) XmToggleButtonSetState(item->toggles[0], True, True);
    return item;
}

void panel_set_value(Panel_item item, int value) {
    for (size_t i = 0; i < item->toggles.size(); i++) {
        // An exclusive value is a button index, any other a bit mask. With three buttons, 2 sets
        // just the third of an exclusive choice, while 5 sets the first and third of a
        // non-exclusive one.
        bool on = item->exclusive ? static_cast<int>(i) == value : (value >> i & 1);
        XmToggleButtonSetState(item->toggles[i], on, False);
    }
}

// The reverse of panel_set_value. A result of 0 means the first button or none in an exclusive
// choice, and no buttons set in a non-exclusive one.
int panel_get_value(Panel_item item) {
    int v = 0;
    for (size_t i = 0; i < item->toggles.size(); i++) {
        if (!XmToggleButtonGetState(item->toggles[i])) continue;
        if (item->exclusive) return static_cast<int>(i);
        v |= 1 << i;
    }
    return v;
}

// ---- fonts -----------------------------------------------------------------

static Xv_Font make_font(XFontStruct* fs) {
    // Xlib gives null for a name the server cannot match; that is passed on without making an
    // object, so callers can test for it.
    if (!fs) return nullptr;
    XvObject* f = xv_new(Kind::Font, nullptr);
    f->xfont = fs;
    return f;
}

Xv_Font xv_font_find_family(const std::string& family, int size) {
    char name[256];
    // The size is in points and the name wants tenths of a point: size 12 is written as 120, for
    // 75 dpi fonts.
    snprintf(name, sizeof name, "-*-%s-medium-r-normal-sans-*-%d-75-75-*-*-iso8859-1",
             family.c_str(), size * 10);
    return make_font(XLoadQueryFont(xv().dpy, name));
}

Xv_Font xv_font_find_name(const std::string& name) {
    return make_font(XLoadQueryFont(xv().dpy, name.c_str()));
}

XFontStruct* xv_font_info(Xv_Font font) { return font ? font->xfont : nullptr; }

int xv_string_width(Xv_Font font, const std::string& s) {
    XFontStruct* fs = xv_font_info(font);
    return fs ? XTextWidth(fs, s.data(), static_cast<int>(s.size())) : 0;
}

int xv_string_height(Xv_Font font, const std::string& s) {
    XFontStruct* fs = xv_font_info(font);
    if (!fs) return 0;
    int dir, asc, desc;
    XCharStruct all;
    XTextExtents(fs, s.data(), static_cast<int>(s.size()), &dir, &asc, &desc, &all);
    // This is the height of the glyphs in the string, not of a text line: "a" is lower than "f" in
    // most fonts. Use panel_row_height for spacing rows.
    return all.ascent + all.descent;
}

// ---- menus -----------------------------------------------------------------

Menu xv_menu_create(const std::string& title) {
    XvObject* m = xv_new(Kind::Menu, nullptr);
    m->title = title;
    return m;
}

Menu_item xv_menu_add_item(Menu menu, const std::string& label,
                           std::function<void(Menu_item)> notify) {
    XvObject* item = xv_new(Kind::MenuItem, menu);
    item->label = label;
    item->notify = notify;
    // The function is copied into the item first and moved into the entry last; the other way
    // round the item would be left without one. menu_show builds its widgets from the entries.
    menu->entries.push_back({label, std::move(notify)});
    return item;
}

static void menu_pick(Widget, XtPointer closure, XtPointer) {
    XvObject* item = static_cast<XvObject*>(closure);
    if (item->notify) item->notify(item);
}

void menu_show(Menu menu, Xv_Window on, int root_x, int root_y) {
    // The widgets are built on the first show, under the window given then, and reused later.
    // Further shows just move the menu and pop it up.
    if (!menu->widget) {
        menu->widget = XmCreatePopupMenu(on->widget, const_cast<char*>("menu"), nullptr, 0);
        Widget title = XtVaCreateManagedWidget("title", xmLabelWidgetClass, menu->widget, nullptr);
        set_label(title, menu->title);
        XtVaCreateManagedWidget("sep", xmSeparatorWidgetClass, menu->widget, nullptr);
        for (auto& e : menu->entries) {
            // Each entry gets an item object for its widget here, and this is the object its
            // notify function receives.
            XvObject* item = xv_new(Kind::MenuItem, menu);
            item->label = e.first;
            item->notify = e.second;
            item->widget =
                XtVaCreateManagedWidget("item", xmPushButtonWidgetClass, menu->widget, nullptr);
            set_label(item->widget, e.first);
            XtAddCallback(item->widget, XmNactivateCallback, menu_pick, item);
        }
    }
    // Motif places a menu from a button event, but the caller has just a position, so an event is
    // made up with the root coordinates filled in. Placing comes before managing, since managing a
    // popup menu is what puts it on the screen.
    XButtonPressedEvent ev = {};
    ev.type = ButtonPress;
    ev.x_root = root_x;
    ev.y_root = root_y;
    ev.button = Button3;
    XmMenuPosition(menu->widget, &ev);
    XtManageChild(menu->widget);
}
