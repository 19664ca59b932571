// A small intrinsics widget set for the administration client: shells,
// popup windows with Apply/Reset and a footer, control areas, captions,
// static texts, text fields, a scrolling list, buttons and a button stack,
// notices and help, over Xt and Motif. One typed call per facility.
#pragma once

#include <X11/Intrinsic.h>

#include <functional>
#include <string>

// ---- the layout settings, by meaning --------------------------------------
enum OlLayoutType { OL_FIXEDCOLS = 19, OL_FIXEDROWS = 21 };  // a column / a row
enum OlSide { OL_LEFT = 35, OL_CENTER = 68 };  // text or caption side; caption centred on its child
enum OlSameSize { OL_COLUMNS = 42 };           // controls of a column get one width
enum { OL_WEST_GRAVITY = 4 };                  // X's WestGravity: text kept at the left

// ---- application --------------------------------------------------------------
// Opens the display (the toolkit's options are taken out of argv) and
// returns the application's base shell, never shown. A display that
// cannot be opened, or a toolkit error, ends the program with status 2.
Widget OlInitialize(const char* shell_name, const char* app_class, int* argc, char** argv);
void _OlSetApplicationTitle(const char* title);
// Another application shell on the base shell's display, for one window.
Widget ol_app_shell(Widget base, const char* name, const char* cls);
XtAppContext ol_app_context();
// With false, toolkit warnings are dropped.
void ol_set_warnings(bool on);
// A Boolean application resource of the base shell.
bool ol_bool_resource(const char* name, const char* cls, bool def);
void _OlBeepDisplay(Widget w, int volume);
void ol_main_loop();

// ---- popup window ---------------------------------------------------------------
struct OlPopupProcs {
    std::function<void()> apply, reset;
    std::function<bool()> verify;   // may the window pop down now
    std::function<void()> popdown;  // after it went down, by any route
};
struct OlPopupWindow {
    Widget shell = nullptr;
    Widget upper = nullptr;   // the upper control area (a column)
    Widget footer = nullptr;  // the footer panel
    Widget apply = nullptr, reset = nullptr;
    OlPopupProcs procs;
};
// A top-level window titled `title`, child of its own application shell.
OlPopupWindow* ol_popup_window(Widget app_shell, const char* name, const char* title,
                               OlPopupProcs procs);
void ol_popup(OlPopupWindow* p);
void ol_popdown(OlPopupWindow* p);

// ---- containers -----------------------------------------------------------------
Widget ol_control_area(Widget parent, const char* name, OlLayoutType layout, bool align_captions);
// A caption (OL_LEFT of its child, OL_CENTER on it); its child is made in
// the returned widget.
Widget ol_caption(Widget control_area, const char* name, const char* label);

// ---- primitives -----------------------------------------------------------------
// Left-aligned, keeps its size; an empty string shows one blank.
Widget ol_static_text(Widget parent, const char* name, const char* text);
void ol_static_text_set(Widget w, const char* text);

// `verify` runs on Return and when the field loses the focus.
Widget ol_text_field(Widget caption, const char* name, std::function<void(Widget)> verify);
std::string ol_text_field_get(Widget w);
void ol_text_field_set(Widget w, const std::string& text);

Widget ol_oblong_button(Widget parent, const char* name, const char* label,
                        std::function<void()> select, bool is_default = false);
// A button whose click runs the default item and whose button 3 shows the pane.
Widget ol_button_stack(Widget parent, const char* name, const char* label);
Widget ol_button_stack_item(Widget stack, const char* name, const char* label,
                            std::function<void()> select, bool is_default);
void ol_set_sensitive(Widget w, bool on);

// ---- scrolling list ---------------------------------------------------------------
struct OlListItemRec;
using OlListToken = OlListItemRec*;
struct OlScrollingList;
// `rows` items high, in `font` when it loads; the make-current callback is
// given the item the user picked.
OlScrollingList* ol_scrolling_list(Widget caption, const char* name, int rows, const char* font,
                                   std::function<void(OlListToken)> make_current);
// In front of `before`, or at the end when it is null.
OlListToken ol_list_add(OlScrollingList* l, OlListToken before, const std::string& label,
                        void* user_data);
void ol_list_delete(OlScrollingList* l, OlListToken t);
// Shows the item's label and current mark as they now stand. The first
// item touched fixes the list's width.
void ol_list_touch(OlScrollingList* l, OlListToken t);
void ol_list_view(OlScrollingList* l, bool on);  // off: no drawing until on
void ol_list_view_item(OlScrollingList* l, OlListToken t);
std::string& ol_item_label(OlListToken t);
bool& ol_item_current(OlListToken t);
void* ol_item_data(OlListToken t);
Widget ol_list_widget(OlScrollingList* l);

// ---- notices and help ---------------------------------------------------------------
struct OlNotice;
// A modal question with "Yes" (the default) and "No".
OlNotice* ol_notice(Widget parent, const char* name, const char* text, std::function<void()> yes,
                    std::function<void()> no);
void ol_notice_popup(OlNotice* n);
// F1 in `w` (or below it) shows the text file under `title`.
void OlRegisterHelp(Widget w, const char* title, const char* file);
