// The quibrel program: its one main window, the dialogs, and the state they
// share. One browser per process.
#pragma once

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

#include "topicstore.h"

namespace quibrel {

struct Browser {
    XtAppContext app = nullptr;
    Widget top = nullptr;
    Widget text = nullptr;   // "textFile"
    Widget title = nullptr;  // "titleLabel"
    Widget save = nullptr;   // the Save menu entry, edit mode only
    Widget menu_box = nullptr, button_bar = nullptr, quit = nullptr;
    HelpBrowser store;  // store.cwd is the current-directory string
    std::string search_path;
    Pixmap icon = 0, icon_mask = 0, msg_icon = 0;
};

extern Browser g;

// The main window, under g.top.
void build_main_window();

// The store's hooks.
void show_topic(int index);
void show_message(const std::string& text);

// Dialogs (dialogs.cc). Each popup is built when opened and destroyed when
// closed.
void open_prompt(Widget opener);
void open_topic_list(Widget opener);
void open_chooser(Widget opener);
void open_about(Widget opener);
void quit_pressed();
// The actions that prompt dialogs bind.
void register_prompt_actions();

// A fresh topic: "None", the no-topic id and "<Enter Text Here>".
Topic fresh_topic();

}  // namespace quibrel
