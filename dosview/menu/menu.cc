/*
 * Builds the DOS window's popup menu, its warning and quit dialogs, and the notices drawn over it,
 * all hung from dos_widget. menu_setup has to run first: it decides whether zooming is possible
 * and fills the argument lists that build_menu later hands to the buttons. popup_menu rebuilds the
 * menu from valoState, with menu_items choosing the entries. The bits of valoState tie the parts
 * together: the dialogs take the pointer back according to FOCUS, and a notice is taken down if
 * its own bit is set.
 */
#include "menu.h"

#include <X11/cursorfont.h>
#include <Xm/BulletinB.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "adapters.h"
#include "dos_widget.h"
#include "hotkey.h"
#include "menu_model.h"
#include "mouse.h"
#include "rondel.h"
#include "text_draw.h"
#include "trace.h"
#include "valo.h"

Widget dos_menu = nullptr;
int zoomable = 0;
char zoom_error_text[256];
// The first entry points at the buffer itself, so filling zoom_error_text changes what the warning
// says; the closing null is what stops warning_text.
const char* zoom_error_lines[] = {zoom_error_text, "Zoom cannot continue.", nullptr};
const char* console_name = "/dev/console";
int zoom_vt = 0;

namespace {

// One argument list per item kind; menu_setup dims some of them.
Arg zoom_args[2], focus_args[2], color_args[2], plain_args[2];
Cursor menu_cursor = None;
// Each holds the bulletin board inside a dialog shell and is null while that dialog is down.
// Closing one destroys its parent, the shell, which takes the board with it.
Widget warning_dialog, confirm_dialog;
// Made on first use by notice and later unmapped, not destroyed, so the same windows serve again.
Window zoom_window, graphics_window;
int graphics_w, graphics_h;

Display* dpy() { return XtDisplay(dos_widget); }

// Both entries must be filled, because button passes two arguments whatever list it is given.
void init_args(Arg* a) {
    XtSetArg(a[0], XmNwidth, 80);
    XtSetArg(a[1], XmNsensitive, True);
}

Widget button(Widget parent, const char* name, Arg* args, XtCallbackProc cb) {
    Widget b = XmCreatePushButton(parent, const_cast<char*>(name), args, 2);
    XtAddCallback(b, XmNactivateCallback, cb, nullptr);
    XtManageChild(b);
    return b;
}

void grab_on_dos_window() { grab_dos_pointer(ButtonPressMask); }

// Shows the arrow while the pointer is in the menu. A leave with NotifyInferior has gone into a
// child window, such as a button, so it still counts as inside. On a real leave a focused,
// unzoomed session grabs the pointer again unless regrab_pending is set; in the other cases the
// DOS window gets its own cursor back.
void menu_crossing(Widget w, XtPointer, XEvent* ev, Boolean*) {
    const XCrossingEvent& c = ev->xcrossing;
    TRACE(T_GENERAL, "PopDown event:type:detail:mode:root:%x:%x:%x:%x\n", c.type, c.detail, c.mode,
          static_cast<unsigned>(c.root));
    if (c.type == EnterNotify || c.detail == NotifyInferior) {
        XDefineCursor(dpy(), XtWindow(w), menu_cursor);
    } else if (!regrab_pending && (valoState & FOCUS) && !(valoState & ZOOMED)) {
        grab_on_dos_window();
    } else {
        XDefineCursor(dpy(), XtWindow(dos_widget), dos_part(dos_widget).pointer);
    }
}

void dialog_crossing(Widget w, XtPointer, XEvent* ev, Boolean*) {
    const XCrossingEvent& c = ev->xcrossing;
    if (c.type == EnterNotify || c.detail == NotifyInferior) XDefineCursor(dpy(), XtWindow(w), menu_cursor);
    else XDefineCursor(dpy(), XtWindow(dos_widget), dos_part(dos_widget).pointer);
}

// Replaces the last menu with one for the current state. The label and the separator come first,
// so the first push button is the third child.
void build_menu() {
    if (dos_menu) XtDestroyWidget(dos_menu);
    dos_menu = XmCreatePopupMenu(dos_widget, const_cast<char*>("dosMenu"), nullptr, 0);
    XtManageChild(XtCreateWidget("Dos Menu", xmLabelWidgetClass, dos_menu, nullptr, 0));
    XtManageChild(XtCreateWidget("separator", xmSeparatorWidgetClass, dos_menu, nullptr, 0));
    bool focused = valoState & FOCUS;
    // Keeps menu_crossing from grabbing the pointer as it leaves the new menu, for as long as the
    // flag stays set.
    if (focused && !(valoState & ZOOMED)) regrab_pending = 1;
    for (MenuItem item : menu_items(valoState & ZOOMED, focused, app_res.refreshbutton, valoState & DOSCMAP)) {
        const char* name = menu_item_name(item);
        switch (item) {
        case MI_UNZOOM: button(dos_menu, name, plain_args, unzoom_func); break;
        case MI_ZOOM: button(dos_menu, name, zoom_args, zoom_func); break;
        case MI_UNFOCUS: button(dos_menu, name, plain_args, unfocus_func); break;
        case MI_FOCUS: button(dos_menu, name, focus_args, focus_func); break;
        case MI_REFRESH: button(dos_menu, name, plain_args, refresh_func); break;
        case MI_XCOLORS: button(dos_menu, name, color_args, defcolor_func); break;
        case MI_DOSCOLORS: button(dos_menu, name, color_args, doscolor_func); break;
        case MI_QUIT: button(dos_menu, name, plain_args, quit_func); break;
        }
    }
    XtAddEventHandler(dos_menu, EnterWindowMask | LeaveWindowMask, False, menu_crossing, nullptr);
}

// FOCUS may be set here although the pointer is free, because show_warning puts the bit back after
// unfocusing. That is the cue to grab and focus again. The bit is read a second time in case the
// grab changed it.
void dismiss_warning(Widget, XtPointer, XtPointer) {
    if (valoState & FOCUS) {
        grab_on_dos_window();
        if (valoState & FOCUS) focus_func(dos_widget, nullptr, nullptr);
    }
    if (warning_dialog) XtDestroyWidget(XtParent(warning_dialog));
    warning_dialog = nullptr;
}

// A dialog's text, at its top left.
void dialog_label(Widget box, const char* name, const char* text) {
    // The LtoR form turns the line feeds in the text into line breaks, which the multi-line text
    // from warning_text relies on.
    XmString s = XmStringCreateLtoR(const_cast<char*>(text), const_cast<char*>(""));
    Arg l[4];
    XtSetArg(l[0], XmNx, 10);
    XtSetArg(l[1], XmNy, 10);
    XtSetArg(l[2], XmNlabelType, XmSTRING);
    XtSetArg(l[3], XmNlabelString, s);
    XtManageChild(XmCreateLabel(box, const_cast<char*>(name), l, 4));
    // The label keeps its own copy of the compound string, so this one is released here.
    XmStringFree(s);
}

void dialog_button(Widget box, const char* name, int x, int y, XtCallbackProc cb) {
    Arg p[2];
    XtSetArg(p[0], XmNx, x);
    XtSetArg(p[1], XmNy, y);
    button(box, name, p, cb);
}

// Returns the dialog unmanaged; show_warning puts it on the screen and keeps the pointer to it.
Widget create_warning(const char** lines) {
    Arg a[3];
    XtSetArg(a[0], XmNdialogStyle, 0);
    XtSetArg(a[1], XmNwidth, 300);
    XtSetArg(a[2], XmNheight, 200);
    Widget box = XmCreateBulletinBoardDialog(dos_widget, const_cast<char*>("dosWarning"), a, 3);
    dialog_label(box, "error label", warning_text(lines).c_str());
    dialog_button(box, "continue", 90, 100, dismiss_warning);
    XtAddEventHandler(box, EnterWindowMask | LeaveWindowMask, False, dialog_crossing, nullptr);
    return box;
}

// Depends on FOCUS at the moment of the call. Xt removes a handler by matching its procedure, so
// quit_func must ask while FOCUS still agrees with the handler installed.
XtEventHandler normal_button_handler() { return (valoState & FOCUS) ? mouseEventHandler : DOSButton; }

void end_confirm() {
    if (confirm_dialog) XtDestroyWidget(XtParent(confirm_dialog));
    confirm_dialog = nullptr;
}

void confirmEventHandle(Widget, XtPointer, XEvent*, Boolean*);

void restore_button_handler() {
    XtRemoveEventHandler(dos_widget, ButtonPressMask | ButtonReleaseMask, False, confirmEventHandle, nullptr);
    XtAddEventHandler(dos_widget, ButtonPressMask | ButtonReleaseMask, False, normal_button_handler(), nullptr);
}

// A button event on the DOS window while the question is up counts as a refusal: the usual handler
// returns, the dialog goes and the session carries on.
void confirmEventHandle(Widget, XtPointer, XEvent*, Boolean*) {
    TRACE(T_GENERAL, "In confirmEventHandle.\n");
    restore_button_handler();
    end_confirm();
}

void confirm_yes(Widget, XtPointer, XtPointer) {
    end_confirm();
    valoexit();
}

// popup_menu released the pointer of a focused session, so it is grabbed again here. Focusing
// comes before restore_button_handler, which picks its handler from the resulting FOCUS bit.
void confirm_no(Widget, XtPointer, XtPointer) {
    if (valoState & FOCUS) {
        grab_on_dos_window();
        focus_func(dos_widget, nullptr, nullptr);
    }
    restore_button_handler();
    end_confirm();
}

// A notice window of the DOS window: made once, then moved and mapped.
Window notice(Window* win, int width, int height) {
    Display* d = dpy();
    DOSPart& p = dos_part(dos_widget);
    // Centres the notice: a 400 pixel notice in a 640 pixel window starts at 120. The arithmetic
    // is signed, so a notice larger than the window gets a negative offset and stays centred.
    int x = (static_cast<int>(dos_widget->core.width) - width) / 2;
    int y = (static_cast<int>(dos_widget->core.height) - height) / 2;
    int scr = DefaultScreen(d);
    if (!*win)
        *win = XCreateSimpleWindow(d, XtWindow(dos_widget), x, y, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 2, BlackPixel(d, scr), WhitePixel(d, scr));
    // Repeated on each call, since the DOS window or the text may have changed size since the
    // notice window was made.
    XMoveResizeWindow(d, *win, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XMapRaised(d, *win);
    // Wipes the previous text; the caller draws afterwards.
    XClearWindow(d, *win);
    (void)p;
    return *win;
}

// Made at the first draw and shared by both notices, so normal_font must be loaded by then.
GC notice_gc() {
    static GC gc;
    if (!gc) {
        Display* d = dpy();
        XGCValues v;
        v.foreground = BlackPixel(d, DefaultScreen(d));
        v.background = WhitePixel(d, DefaultScreen(d));
        v.font = dos_part(dos_widget).normal_font->fid;
        gc = XCreateGC(d, XtWindow(dos_widget), GCForeground | GCBackground | GCFont, &v);
    }
    return gc;
}

// The y given is the text's baseline, not its top.
void draw_line(Window w, int x, int y, const std::string& s) {
    TRACE(T_GENERAL, "\tMSG(%d,%d):%s\n", x, y, s.c_str());
    XDrawString(dpy(), w, notice_gc(), x, y, s.c_str(), static_cast<int>(s.size()));
}

}  // namespace

// Stops at the first match. Names are compared by content, so two copies of the same resource name
// still match.
int SetArgValue(Arg* args, const char* name, XtArgVal value, int count) {
    for (int i = 0; i < count; i++) {
        TRACE(T_GENERAL, "SetArgValue: name is %s\n", args[i].name);
        if (std::strcmp(args[i].name, name) == 0) {
            args[i].value = value;
            return 0;
        }
    }
    return 1;
}

// Leaves zoomable at 0 unless every test passes: the display is on this machine, the console opens
// and reports a known display type, and the table allows the session's adapter on it.
void init_zoomable() {
    zoomable = 0;
    TRACE(T_GENERAL, "----------init_zoomable-----------\n");
    const char* env = std::getenv("XCONSOLENAME");
    console_name = env ? env : "/dev/console";
    TRACE(T_GENERAL, "consoleName: %s", console_name);
    struct utsname u;
    std::string node = uname(&u) == 0 ? u.nodename : "";
    TRACE(T_GENERAL, "uname: local name is %s\n", node.c_str());
    std::string host;
    bool local = display_is_local(DisplayString(dpy()), node, &host);
    TRACE(T_GENERAL, "Server hostname is %s\n", host.c_str());
    if (!local) {
        TRACE(T_GENERAL, "Cannot zoom: not local\n");
        TRACE(T_GENERAL, "client hostname: %s, server hostname: %s\n", node.c_str(), host.c_str());
        return;
    }
    // O_NOCTTY keeps the console from becoming the controlling terminal.
    int fd = rdl_open(console_name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        TRACE(T_GENERAL, "Cannot zoom: cannot open console\n");
        return;
    }
    int32_t disptype = 0;
    int r = rdl_ioctl(fd, KDDISPTYPE, &disptype);
    // Closed before the result is looked at, so the failing path does not leak it.
    close(fd);
    if (r < 0) {
        TRACE(T_GENERAL, "Cannot zoom: KDDISPTYPE failed\n");
        return;
    }
    // zoom_allowed answers -1 outside this range, which would read as true in zoomable. The row
    // test below guards against the same thing for the adapter.
    if (disptype < 1 || disptype > 5) {
        TRACE(T_GENERAL, "Cannot zoom: unknown KDDISPTYPE %d\n", static_cast<int>(disptype));
        return;
    }
    int row = zoom_table_row(adapter);
    if (row < 0) {
        TRACE(T_GENERAL, "Cannot zoom: unknown image type %d\n", adapter);
        return;
    }
    zoomable = zoom_allowed(adapter, disptype);
    // Traces the table's zero-based indices: a VGA session on an EGA console gives "4 on 3".
    if (!zoomable) TRACE(T_GENERAL, "Cannot zoom: not allowed %d on %d\n", row, static_cast<int>(disptype) - 1);
}

// Needs dos_widget to exist, since the display is taken from it. The lists are reset to sensitive
// first and then dimmed, so the order matters; build_menu reads them at each build.
void menu_setup() {
    init_args(zoom_args);
    init_args(focus_args);
    init_args(color_args);
    init_args(plain_args);
    init_zoomable();
    if (!zoomable) SetArgValue(zoom_args, XmNsensitive, False, 2);
    if (no_mouse) SetArgValue(focus_args, XmNsensitive, False, 2);
    if (!dos_cmap_possible) SetArgValue(color_args, XmNsensitive, False, 2);
    menu_cursor = XCreateFontCursor(dpy(), XC_left_ptr);
}

void fast_menu() {
    build_menu();
    XtDestroyWidget(dos_menu);
    // Without this the next build_menu would destroy the same widget again.
    dos_menu = nullptr;
}

// Clears regrab_pending before build_menu, which sets it again for a focused, unzoomed session.
// The grab is then released so that the pointer is free for the menu.
void popup_menu() {
    regrab_pending = 0;
    build_menu();
    if (valoState & FOCUS) XUngrabPointer(dpy(), CurrentTime);
    Window root, child;
    int rx = 0, ry = 0, wx, wy;
    unsigned mask;
    XQueryPointer(dpy(), XtWindow(toplevel), &root, &child, &rx, &ry, &wx, &wy, &mask);
    int x, y;
    menu_position(rx, ry, &x, &y);
    XtVaSetValues(dos_menu, XmNx, x, XmNy, y, nullptr);
    XtManageChild(dos_menu);
}

// Takes the menu off the screen but keeps the widget, which the next build_menu destroys.
void popdown_menu() {
    if (dos_menu) XtUnmanageChild(dos_menu);
}

void show_warning(const char** lines, int release) {
    if (warning_dialog) XtDestroyWidget(XtParent(warning_dialog));
    warning_dialog = create_warning(lines);
    TRACE(T_GENERAL, "Created error widget \n");
    XtManageChild(warning_dialog);
    TRACE(T_GENERAL, "realized error widget \n");
    TRACE(T_GENERAL, "translated coordinates for error widget \n");
    Dimension w = 0, h = 0;
    XtVaGetValues(warning_dialog, XmNwidth, &w, XmNheight, &h, nullptr);
    TRACE(T_GENERAL, "errorBox width is %d\n", w);
    TRACE(T_GENERAL, "errorBox height is %d\n", h);
    if (release && (valoState & FOCUS)) {
        unfocus_func(dos_widget, nullptr, nullptr);
        // unfocus_func lets the pointer go, and the bit is set again by hand so that
        // dismiss_warning knows to restore the focus.
        valoState |= FOCUS;
    }
}

void quit_func(Widget, XtPointer, XtPointer) {
    popdown_menu();
    // A second request while the question is up changes nothing; going on would lose the first
    // dialog and swap the handlers twice.
    if (confirm_dialog) return;
    Arg a[1];
    XtSetArg(a[0], XmNdialogStyle, 0);
    confirm_dialog = XmCreateBulletinBoardDialog(dos_widget, const_cast<char*>("dosConfirm"), a, 1);
    dialog_label(confirm_dialog, "confirm label", "Quit DOS? \n");
    dialog_button(confirm_dialog, " Yes ", 10, 40, confirm_yes);
    dialog_button(confirm_dialog, " No ", 60, 40, confirm_no);
    XtRemoveEventHandler(dos_widget, ButtonPressMask | ButtonReleaseMask, False, normal_button_handler(), nullptr);
    XtAddEventHandler(dos_widget, ButtonPressMask | ButtonReleaseMask, False, confirmEventHandle, nullptr);
    XtManageChild(confirm_dialog);
}

void show_zoom_notice() {
    if (!(valoState & ZOOMED)) {
        TRACE(T_GENERAL, "Not creating zoomed message\n");
        return;
    }
    valoState |= ZOOMNOTICE;
    TRACE(T_GENERAL, "Creating zoomed message\n");
    XFontStruct* f = dos_part(dos_widget).normal_font;
    int w = f->max_bounds.width, a = f->max_bounds.ascent, d = f->max_bounds.descent;
    char text[160];
    std::snprintf(text, sizeof text, "%s is zoomed onto screen vt%02d.", app_res.name ? app_res.name : "", zoom_vt);
    int tw = XTextWidth(f, text, static_cast<int>(std::strlen(text)));
    // Leaves five character widths on either side and puts the baseline two line heights down.
    // With a width of 6 and a line height of 13 the text starts at (30, 26) in a window 39 pixels
    // plus one descent high.
    Window win = notice(&zoom_window, tw + 10 * w, 3 * (a + d) + d);
    draw_line(win, 5 * w, 2 * (a + d), text);
}

void hide_zoom_notice() {
    if (!(valoState & ZOOMNOTICE)) return;
    valoState &= ~ZOOMNOTICE;
    TRACE(T_GENERAL, "Remove zoomed message\n");
    if (zoom_window) XUnmapWindow(dpy(), zoom_window);
}

void createGraphicsMessage() {
    valoState |= GRNOTICE;
    TRACE(T_GENERAL, "createGraphicsMessage\n");
    std::string lines[3] = {"EGA/VGA graphics are not available in a window."};
    int n = 2;
    if (zoomable) {
        lines[1] = "Click on Zoom in the dos menu to run graphics.";
        lines[2] = std::string("Press ") + seqCopy + " to bring up the dos menu.";
        n = 3;
    } else {
        lines[1] = "Quit the dos window, and restart dos.";
    }
    XFontStruct* f = dos_part(dos_widget).normal_font;
    int w = f->max_bounds.width, a = f->max_bounds.ascent, d = f->max_bounds.descent;
    // Measured on the first call and kept. With a line height of 13, three lines need 65 pixels
    // plus one descent, and their baselines fall at 26, 39 and 52.
    if (!graphics_w) {
        int widest = 0;
        for (int i = 0; i < n; i++)
            widest = std::max(widest, XTextWidth(f, lines[i].c_str(), static_cast<int>(lines[i].size())));
        graphics_w = widest + 10 * w;
        graphics_h = (n + 2) * (a + d) + d;
    }
    Window win = notice(&graphics_window, graphics_w, graphics_h);
    for (int i = 0; i < n; i++) draw_line(win, 5 * w, (2 + i) * (a + d), lines[i]);
}

void remove_graphics_notice() {
    if (!(valoState & GRNOTICE)) return;
    valoState &= ~GRNOTICE;
    TRACE(T_GENERAL, "Remove graphics message\n");
    if (graphics_window) XUnmapWindow(dpy(), graphics_window);
}
