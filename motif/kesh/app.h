// What kesh's window modules (the font dialog, the hierarchy windows) and
// its main program offer each other.
#pragma once

#include <Mrm/MrmPublic.h>
#include <Xm/Xm.h>

#include <string>
#include <vector>

#include "logic.h"

namespace kesh_ui {

// main.cc
Widget fetch(const char* name);  // under the application shell
void post_message(const char* name, const std::vector<kesh::MsgArg>& args);
void set_value(int line, const std::string& value);  // the line's value, list and records
std::string text_of(Widget w);
void set_text(Widget w, const std::string& s);
int user_line(Widget w);
Widget app_shell();
MrmHierarchy app_hierarchy();
const char* sample_text();  // the fontText resource
// Registers stagger_x and stagger_y for the next colour form or font dialog.
void next_stagger();
std::string tag_text(XtPointer tag);

// font.cc
void open_font_dialog(const std::string& text, const std::string& value, int line);
void font_ok(Widget w);
void font_cancel(Widget w);
void prepare_font_selection_box(Widget w, XtPointer tag, XtPointer call);
void restrict_family(Widget w, XtPointer tag, XtPointer call);
void restrict_weight(Widget w, XtPointer tag, XtPointer call);
void restrict_slant(Widget w, XtPointer tag, XtPointer call);
void restrict_point_size(Widget w, XtPointer tag, XtPointer call);
void font_refilter(Widget w, XtPointer tag, XtPointer call);
void display_one_font(Widget w, XtPointer tag, XtPointer call);
void display_fonts_from_list(Widget w, XtPointer tag, XtPointer call);
void font_select_button(Widget w, XtPointer tag, XtPointer call);
void kill_global(Widget w, XtPointer tag, XtPointer call);

// hierarchy.cc: the hierarchy window from `root` down.
void show_hierarchy(Widget root);

}  // namespace kesh_ui
