/*
 * Allocates the class colours, fills the colour list and runs the dialog that picks a pixel for
 * one resource. build_colour_dialog copies colour_list into the list widget, so build_colour_list
 * must run first and the order must not change afterwards: list position n stands for entry n - 1.
 * open_colour_dialog stores the resource's index in editing, and a double click or a button press
 * later hands the chosen pixel to set_pixel for that index. The scale's value is itself a pixel
 * number, from 0 to 100, or 0 to 1 in mono.
 */
#include "colours.h"

#include <Xm/BulletinB.h>
#include <Xm/DialogS.h>
#include <Xm/Frame.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/Scale.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "colour_names.h"
#include "resedit.h"
#include "tavolin.h"
#include "xmtext.h"

namespace tv {

std::vector<ColourEntry> colour_list;

// The first is where the database traditionally lives; Debian keeps it in
// the second.
const char* const kRgbPaths[] = {"/usr/lib/X11/rgb.txt", "/usr/share/X11/rgb.txt", nullptr};

namespace {

// Null until build_colour_dialog sets them; hide_colour_dialog relies on that when it tests list.
Widget dialog, list, scale, preview;
size_t editing = 0;  // the resource whose pixel editor opened the dialog

// An empty file that opens still returns true, which ends the path search in build_colour_list.
bool read_file(const char* path, std::string* text) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    *text = s.str();
    return true;
}

void show_pixel(Pixel p) {
    // Foreground equals background, so the button's label disappears and the whole button is a
    // plain swatch.
    XtVaSetValues(preview, XmNbackground, p, XmNforeground, p, nullptr);
}

// Selects every entry with pixel `p` and scrolls the last one into view.
void select_pixel(Pixel p) {
    XmListDeselectAllItems(list);
    // Under the single policy, selecting a position drops the one selected before. Several names
    // may share a pixel, so the policy is multiple while they are marked and goes back to single
    // for the user's clicks.
    XtVaSetValues(list, XmNselectionPolicy, XmMULTIPLE_SELECT, nullptr);
    int last = 0;
    for (size_t i = 0; i < colour_list.size(); i++) {
        if (colour_list[i].pixel != p) continue;
        // List positions start at 1, so index 4 becomes position 5 and 0 is left to mean that
        // nothing matched.
        last = static_cast<int>(i) + 1;
        // False keeps the list from calling on_single, which would move the scale while the user
        // drags it.
        XmListSelectPos(list, last, False);
    }
    XtVaSetValues(list, XmNselectionPolicy, XmSINGLE_SELECT, nullptr);
    if (last) XmListSetBottomPos(list, last);
}

void on_single(Widget, XtPointer, XtPointer call) {
    int pos = static_cast<XmListCallbackStruct*>(call)->item_position;
    // The position is counted from 1; both bounds are tested before it becomes an index into
    // colour_list.
    if (pos < 1 || static_cast<size_t>(pos) > colour_list.size()) return;
    Pixel p = colour_list[static_cast<size_t>(pos) - 1].pixel;
    show_pixel(p);
    // The slider stops at its maximum: pixel 250 shows as 100, or as 1 in mono. The swatch still
    // has the real pixel.
    XmScaleSetValue(scale, static_cast<int>(p) <= (g.mono ? 1 : 100) ? static_cast<int>(p)
                                                                      : (g.mono ? 1 : 100));
}

void on_double(Widget, XtPointer, XtPointer call) {
    int pos = static_cast<XmListCallbackStruct*>(call)->item_position;
    // The dialog can outlast the resource list, since tear_down sets g.list to null without
    // closing it.
    if (!g.list || pos < 1 || static_cast<size_t>(pos) > colour_list.size()) return;
    const ColourEntry& c = colour_list[static_cast<size_t>(pos) - 1];
    // The pixel comes from the entry and not from the scale, which cannot hold large pixel
    // numbers.
    set_pixel(g.list, editing, c.pixel, c.name);
    hide_colour_dialog();
}

void on_drag(Widget, XtPointer, XtPointer call) {
    Pixel p = static_cast<Pixel>(static_cast<XmScaleCallbackStruct*>(call)->value);
    select_pixel(p);
    show_pixel(p);
}

void on_confirm(Widget, XtPointer, XtPointer) {
    if (!g.list) return;
    int v = 0;
    XmScaleGetValue(scale, &v);
    Pixel p = static_cast<Pixel>(v);
    // Confirming takes the scale's value, not the list's selection. Pixels without an entry get
    // the placeholder name from colour_name.
    set_pixel(g.list, editing, p, colour_name(p));
}

// Each button made here runs on_confirm, so pressing the swatch confirms just as the labelled
// button does.
Widget button(Widget parent, const char* label, int x, int y, int w, int h) {
    XmString s = mc::xmstring_make(label);
    Widget b = XtVaCreateManagedWidget(label, xmPushButtonWidgetClass, parent, XmNlabelString, s,
                                       XmNx, x, XmNy, y, XmNwidth, w, XmNheight, h, nullptr);
    XmStringFree(s);
    XtAddCallback(b, XmNactivateCallback, on_confirm, nullptr);
    return b;
}

}  // namespace

void alloc_class_colours() {
    static const char* const kColour[] = {"cyan", "yellow", "red", "green"};
    static const char* const kMono[] = {"black"};
    const char* const* names = g.mono ? kMono : kColour;
    // Must equal the length of the array chosen above, because the loop indexes it without a
    // terminator.
    int count = g.mono ? 1 : 4;
    g.class_colour_count = count;
    for (int i = 0; i < count; i++) {
        XColor c;
        if (!XParseColor(g.dpy, g.cmap, names[i], &c)) {
            printf("color name not in database\n");
            break;
        }
        // XParseColor has filled in just the red, green and blue values; this call supplies the
        // pixel.
        if (!XAllocColor(g.dpy, g.cmap, &c)) {
            printf("cannot allocate color\n");
            break;
        }
        g.class_colours[i] = c.pixel;
    }
}

void build_colour_list() {
    colour_list.clear();
    if (g.mono) {
        colour_list = {{"black", BlackPixel(g.dpy, g.screen)},
                       {"white", WhitePixel(g.dpy, g.screen)}};
        return;
    }
    std::string text;
    bool opened = false;
    // Stops at the first file that opens, so the second path is a fallback and the two are not
    // merged.
    for (const char* const* p = kRgbPaths; *p && !opened; p++) opened = read_file(*p, &text);
    if (!opened) {
        printf("can not open %s\n", kRgbPaths[0]);
        return;
    }
    ColourNames names = read_colour_names(text);
    if (names.limit_reached) printf("number of available colors exceeded\n");
    // One round trip a name; only a failure asks again which way it failed.
    for (const std::string& name : names.names) {
        XColor c, exact;
        if (XAllocNamedColor(g.dpy, g.cmap, name.c_str(), &c, &exact)) {
            colour_list.push_back({name, c.pixel});
        } else if (!XParseColor(g.dpy, g.cmap, name.c_str(), &exact)) {
            // Printed just for a name the server does not know. A known name that could not be
            // allocated is left out of the list without a message.
            printf("color %s not in database\n", name.c_str());
        }
    }
}

// The pointer leads into colour_list and goes stale when build_colour_list refills it. If two
// names share a pixel, the earlier one in the database answers.
const ColourEntry* colour_by_pixel(Pixel p) {
    for (const ColourEntry& c : colour_list)
        if (c.pixel == p) return &c;
    return nullptr;
}

std::string colour_name(Pixel p) {
    const ColourEntry* c = colour_by_pixel(p);
    return c ? c->name : "<No Color Name>";
}

void build_colour_dialog() {
    dialog = XtVaCreatePopupShell("List O' Colors", xmDialogShellWidgetClass, g.top,
                                  XmNallowShellResize, True, XmNwidth, 250, XmNheight, 250,
                                  nullptr);
    // Its buttons keep it up (a dialog's board would go at any button).
    Widget form = XtVaCreateWidget("Form", xmBulletinBoardWidgetClass, dialog, XmNx, 0, XmNy, 0,
                                   XmNheight, 400, XmNwidth, 300, XmNshadowThickness, 0,
                                   XmNresizePolicy, 2, XmNautoUnmanage, False, nullptr);
    std::vector<XmString> items;
    for (const ColourEntry& c : colour_list) {
        char text[96];
        snprintf(text, sizeof text, "%s, [Pixel = %d]", c.name.c_str(), static_cast<int>(c.pixel));
        items.push_back(mc::xmstring_make(text));
    }
    XmString label = mc::xmstring_make("Color List");
    Arg a[12];
    int n = 0;
    XtSetArg(a[n], XmNx, 10); n++;
    XtSetArg(a[n], XmNy, 10); n++;
    XtSetArg(a[n], XmNheight, 200); n++;
    XtSetArg(a[n], XmNwidth, 250); n++;
    XtSetArg(a[n], XmNlistLabelString, label); n++;
    XtSetArg(a[n], XmNitems, items.data()); n++;
    XtSetArg(a[n], XmNitemCount, static_cast<int>(items.size())); n++;
    XtSetArg(a[n], XmNvisibleItemCount, 20); n++;
    XtSetArg(a[n], XmNselectionPolicy, XmSINGLE_SELECT); n++;
    // The call returns the list itself, inside a scrolled window it makes around it. The form is
    // therefore two parents up, as open_colour_dialog and hide_colour_dialog count it.
    list = XmCreateScrolledList(form, const_cast<char*>("selection_dialog"), a, n);
    XmStringFree(label);
    // The list took its own copies when it was created, so these are released after that call and
    // not before.
    for (XmString s : items) XmStringFree(s);
    if (!colour_list.empty()) XmListSelectPos(list, 1, False);
    XtAddCallback(list, XmNsingleSelectionCallback, on_single, nullptr);
    XtAddCallback(list, XmNdefaultActionCallback, on_double, nullptr);
    XtManageChild(list);

    // The buttons overlap the frame; the toolkit stacks the children made
    // first on top, so they come before it.
    preview = button(form, "the original", 175, 225, 100, 100);
    button(form, "Press Here to Confirm Color", 0, 350, 250, 50);
    Widget frame = XtVaCreateManagedWidget("Frame", xmFrameWidgetClass, form, XmNx, 0, XmNy, 225,
                                           XmNheight, 200, XmNwidth, 300, XmNshadowType, 8,
                                           nullptr);
    XmString title = mc::xmstring_make("Color Adjustment Scale");
    scale = XtVaCreateManagedWidget(
        "Scale", xmScaleWidgetClass, frame, XmNtitleString, title, XmNwidth, 140,
        XmNborderWidth, 4, XmNvalue, 0, XmNminimum, 0, XmNmaximum, g.mono ? 1 : 100,
        XmNshowValue, True, XmNscaleHeight, 50, XmNorientation, 2, XmNprocessingDirection, 3,
        nullptr);
    XmStringFree(title);
    XtAddCallback(scale, XmNdragCallback, on_drag, nullptr);
    // A click in the trough changes the value without a drag, so both callbacks are needed to keep
    // the swatch and the selection in step.
    XtAddCallback(scale, XmNvalueChangedCallback, on_drag, nullptr);
}

void open_colour_dialog(size_t index) {
    // An index past the last entry is refused here, so editing is set only to an entry that
    // exists.
    if (!g.list || index >= g.list->e.size()) return;
    editing = index;
    Pixel p = static_cast<Pixel>(g.list->e[index].value.v);
    Widget form = XtParent(XtParent(list));
    // Managing the child of a dialog shell is what pops the dialog up.
    XtManageChild(form);
    show_pixel(p);
    int max = g.mono ? 1 : 100;
    XmScaleSetValue(scale, static_cast<int>(p) <= max ? static_cast<int>(p) : max);
    select_pixel(p);
}

void hide_colour_dialog() {
    if (list) XtUnmanageChild(XtParent(XtParent(list)));
}

}  // namespace tv
