// An object toolkit for the desktop clock and the window manager's help
// process: frames, canvases, panels, menus, icons, fonts, server images and
// raster operations, a text subwindow, notices and a notifier, over Xt,
// Motif and Xlib. One typed call per facility; objects are made with their
// windows, so X ids can be read at once.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <vector>

struct XvObject;  // every object of the layer
using Xv_object = XvObject*;
using Xv_Server = Xv_object;
using Xv_Screen = Xv_object;
using Xv_Window = Xv_object;  // a root window, paint window or panel
using Frame = Xv_object;
using Canvas = Xv_object;
using Panel = Xv_object;
using Panel_item = Xv_object;
using Menu = Xv_object;
using Menu_item = Xv_object;
using Icon = Xv_object;
using Xv_Font = Xv_object;
using Server_image = Xv_object;
using Textsw = Xv_object;

// ---- init, server, screens ------------------------------------------------
// Takes the toolkit's standard options and "-Ws"/"-size" w h out of argv
// (the size goes to the first base frame); other arguments stay. Exits
// with the toolkit's message when the display cannot be opened.
Xv_Server xv_init(int* argc, char** argv);
extern int _xv_use_locale;  // always 0: texts are ISO 8859-1 bytes
Display* xv_display(Xv_Server server);
const char* xv_display_name(Xv_Server server);
int xv_screen_count(Xv_Server server);
Xv_Screen xv_nth_screen(Xv_Server server, int n);
int xv_screen_number(Xv_Screen screen);
Xv_Window xv_screen_root(Xv_Screen screen);
// The X window of a window object (root, frame, paint window, panel, icon).
Window xv_xid(Xv_object obj);
Xv_Screen xv_screen_of(Xv_object obj);

// ---- key and help data ------------------------------------------------------
int xv_unique_key();
void xv_set_key_data(Xv_object obj, int key, void* data);
void* xv_get_key_data(Xv_object obj, int key);
void xv_set_help_data(Xv_object obj, const std::string& key);
const std::string& xv_get_help_data(Xv_object obj);

// ---- notifier ----------------------------------------------------------------
enum Notify_value { NOTIFY_DONE = 0, NOTIFY_IGNORED = 1 };
using Notify_input_func = std::function<Notify_value(int fd)>;
// Input on a descriptor; an empty function removes it.
void notify_set_input_func(int fd, Notify_input_func func);
using Notify_timer_func = std::function<void()>;
// The client's one interval timer: first expiry after `first` seconds, then
// every `interval` seconds on a fixed schedule; (0, 0) stops it, and a
// first delay of 0 with an interval fires at the next pass.
void notify_set_itimer_func(Xv_object client, Notify_timer_func func, int first, int interval);
// Runs until notify_stop(); may be run again.
void notify_start();
void notify_stop();
// Runs until `frame` is destroyed.
void xv_main_loop(Frame frame);

// The next expiry of a timer armed at `armed_ms` (first, interval in
// seconds), strictly after `now_ms`; -1 when the timer does not fire again.
// Expiries lie on armed + first + k * interval, so ticks never drift.
long xv_timer_next(long armed_ms, int first, int interval, long now_ms);

// ---- event and destroy interposition --------------------------------------
enum XvEventKind { XV_EV_OPEN, XV_EV_CLOSE, XV_EV_REPAINT, XV_EV_RESIZE, XV_EV_MENU };
struct XvEvent {
    XvEventKind kind;
    int x = 0, y = 0;  // pointer, for XV_EV_MENU
};
using Notify_event_func = std::function<void(Xv_object obj, const XvEvent& ev)>;
// Called after the layer's own handling: OPEN and CLOSE on a base frame,
// REPAINT (once per expose series), RESIZE and MENU (menu-button press) on
// a paint window, REPAINT on an icon.
void notify_interpose_event_func(Xv_object obj, Notify_event_func func);
enum Destroy_status { DESTROY_CHECKING, DESTROY_CLEANUP };
// Returns false to refuse a "checking" call.
using Notify_destroy_func = std::function<bool(Xv_object obj, Destroy_status status)>;
// A window-manager close runs the chain with DESTROY_CHECKING, then
// DESTROY_CLEANUP; the frame then goes. Later interposers run first.
void notify_interpose_destroy_func(Xv_object obj, Notify_destroy_func func);
// Destroys the frame through the same chain (without the checking call).
void xv_destroy(Xv_object obj);

// ---- frames -----------------------------------------------------------------
enum FrameKind { FRAME_BASE, FRAME_CMD, FRAME_HELP };
// `owner`: a screen's root window object (the frame goes on that screen) or
// none (the default screen). Made hidden, realized, at (x, y).
Frame xv_frame_create(FrameKind kind, Xv_Window owner, int x = 0, int y = 0);
void frame_set_label(Frame frame, const std::string& label);
std::string frame_get_label(Frame frame);
void frame_set_icon(Frame frame, Icon icon);
// Also called on the Props key (L3) in the frame.
void frame_set_props_proc(Frame frame, std::function<void(Frame)> proc);
bool frame_closed(Frame frame);  // iconic
void frame_set_pinned(Frame frame, bool pinned);
bool frame_pinned(Frame frame);
// The frame's area sized to rows x columns of `font`'s cells.
void frame_set_rows_columns(Frame frame, int rows, int columns, Xv_Font font);

// ---- any window object --------------------------------------------------------
void xv_set_show(Xv_object obj, bool show);
bool xv_get_show(Xv_object obj);
void win_front(Xv_object obj);
void xv_set_xy(Xv_object obj, int x, int y);
void xv_set_size(Xv_object obj, int width, int height);
int xv_get_x(Xv_object obj);
int xv_get_y(Xv_object obj);
int xv_get_width(Xv_object obj);
int xv_get_height(Xv_object obj);
// Puts `obj` just below `other` in their parent (y = other's bottom).
void win_below(Xv_object obj, Xv_object other);
// Sizes a frame or panel to hold its children.
void window_fit(Xv_object obj);
void window_fit_height(Xv_object obj);
void window_fit_width(Xv_object obj);

// ---- canvas -----------------------------------------------------------------
Canvas xv_canvas_create(Frame frame);
Xv_Window canvas_paint_window(Canvas canvas);
void canvas_set_resize_proc(Canvas canvas, std::function<void(Canvas, int w, int h)> proc);
// The paint window's window menu, shown on the menu button.
void window_set_menu(Xv_Window paint, Menu menu);

// ---- panels and items -------------------------------------------------------
Panel xv_panel_create(Xv_object parent, Xv_Font font = nullptr);
int panel_row_height(Panel panel);
void panel_set_colors(Panel panel, unsigned long fg, unsigned long bg);
unsigned long panel_foreground(Panel panel);
unsigned long panel_background(Panel panel);
Panel_item xv_panel_button_create(Panel panel, const std::string& label,
                                  std::function<void(Panel_item)> notify);
Panel_item xv_panel_message_create(Panel panel, const std::string& text);
// Shows the image instead of text; the same image again redraws it.
void panel_set_label_image(Panel_item item, Server_image image);
std::string panel_get_label(Panel_item item);
// Exclusive: one of the labels is chosen (the value is its index). Not
// exclusive: a toggle per label (the value is a bit mask).
Panel_item xv_panel_choice_create(Panel panel, const std::vector<std::string>& labels,
                                  bool exclusive);
void panel_set_value(Panel_item item, int value);
int panel_get_value(Panel_item item);
// String dimensions in a font (the panel's when `font` is none).
int xv_string_width(Xv_Font font, const std::string& s);
int xv_string_height(Xv_Font font, const std::string& s);

// ---- menus --------------------------------------------------------------------
Menu xv_menu_create(const std::string& title);
Menu_item xv_menu_add_item(Menu menu, const std::string& label, std::function<void(Menu_item)> notify);
// Pops the menu up at root (x, y) as a press of the menu button would.
void menu_show(Menu menu, Xv_Window on, int root_x, int root_y);

// ---- icons, fonts -------------------------------------------------------------
// Its own 64 x 64 window, the frame's icon window.
Icon xv_icon_create(Xv_Screen screen);
Window icon_drawable(Icon icon);
void icon_set_image(Icon icon, Server_image image);
// "lucida" 10 and the like, or an X font name; none when it cannot be opened.
Xv_Font xv_font_find_family(const std::string& family, int size);
Xv_Font xv_font_find_name(const std::string& name);
XFontStruct* xv_font_info(Xv_Font font);

// ---- server images and raster operations --------------------------------
// Depth 1 or the screen's depth. `bits`, when given, are rows of depth-1
// pixels, most significant bit leftmost, each row padded to 16 bits.
Server_image xv_image_create(Xv_Screen screen, int width, int height, int depth,
                             const unsigned char* bits = nullptr);
void xv_image_destroy(Server_image image);
Pixmap xv_image_pixmap(Server_image image);
int xv_image_depth(Server_image image);

enum Xv_rop_op { PIX_CLR = 0, PIX_XOR = 12, PIX_SRC = 24, PIX_OR = 28, PIX_SET = 30 };
// A destination is a server image or a window object (paint window, icon).
// With a source image (depth 1) its 1 bits draw in the foreground and its
// 0 bits in the background; XOR onto a window flips foreground and
// background, so twice restores. `src` none: the op alone (clear or set).
void xv_rop(Xv_object dst, int x, int y, int w, int h, int op, Server_image src, int sx, int sy);
// A line; `value` 1 draws in the foreground (or sets bits), 0 clears.
void xv_vector(Xv_object dst, int x0, int y0, int x1, int y1, int op, int value);
// A filled polygon moved by (dx, dy): with `pattern` (a 16 x 16 image)
// opaque-stippled from (sx, sy), else solid.
void pw_polygon_2(Xv_object dst, int dx, int dy, const std::vector<XPoint>& points, int op,
                  Server_image pattern, int sx, int sy);
// Text drawn with `op` (copy: image text) in `font` at the baseline (x, y).
void xv_text(Xv_object dst, int x, int y, int op, Xv_Font font, const std::string& s);

// ---- text subwindow ---------------------------------------------------------
// Read-only, shown from its first line, at (x, y) of the frame.
Textsw xv_textsw_create(Frame frame, int x, int y, int rows, int columns);
void textsw_reset(Textsw textsw);
void textsw_append(Textsw textsw, const std::string& text);
std::string textsw_contents(Textsw textsw);
void textsw_show_scrollbar(Textsw textsw, bool shown);

// ---- notices ------------------------------------------------------------------
// A modal notice over `owner`; returns the index of the button pressed.
// While it is up only X events are served: input and timers wait.
int notice_prompt(Xv_object owner, const std::string& message,
                  const std::vector<std::string>& buttons);
