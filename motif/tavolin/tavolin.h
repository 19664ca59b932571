// The program's one state, shared by the main window, the resource editor
// and the colour dialog; and the routines each of them offers the others.
#pragma once

#include <Xm/Xm.h>

#include <string>

namespace tv {

struct ResourceList;

struct State {
    XtAppContext app = nullptr;
    Display* dpy = nullptr;
    int screen = 0;
    Colormap cmap = 0;
    bool mono = false;
    Pixel class_colours[4] = {};
    int class_colour_count = 0;

    Widget top = nullptr;
    Widget work = nullptr;            // the main window's work area
    Widget display_region = nullptr;  // parent of the active widget
    Widget scroller = nullptr;        // holds the resource edit region
    Widget kind_dialog = nullptr, kind_box = nullptr;
    Widget actions_dialog = nullptr, methods_dialog = nullptr;
    Widget res_file_dialog = nullptr, print_dialog = nullptr, text_dialog = nullptr;
    Widget error_dialog = nullptr, question_dialog = nullptr;
    Widget create_message_item = nullptr;

    Widget active = nullptr;  // the active widget, or none
    int active_kind = -1;     // its row of the kinds table
    std::string active_label;
    std::string message_text;
    bool create_message = false;
    ResourceList* list = nullptr;
};
extern State g;

// The error dialog with `text`.
void show_message(const char* text);
// The question dialog with `text`; the caller sets its OK callbacks.
void ask_question(const char* text);

// The widget of the kinds-table row labelled `label` in the display region,
// managed; null when there is no such row.
Widget create_from_label(const char* label);
// Destroys the active widget, its resource list and labels.
void tear_down(bool free_values);

}  // namespace tv
