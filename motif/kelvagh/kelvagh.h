// What the clock's two halves share: the face (main.cc) and the alarms
// with their menu (alarm_ui.cc).
#pragma once

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#include <string>

namespace kv {

// The face side, offered to the alarms.
void redraw_face();

// The alarm side, offered to the face.
struct AlarmDisplay {
    Display* dpy = nullptr;
    Window win = 0;
    int width = 0;  // at start-up: the banner does not follow resizes
    XFontStruct* font = nullptr;
    XmFontList font_list = nullptr;
    GC face_gc = nullptr;
    Pixel foreground = 0, background = 0;
};
void prepare_alarm_display(XtAppContext app, const AlarmDisplay& d);
// Reads the file (empty: none) and arms the timer for its next alarm.
void arm_alarms(const std::string& path);
void set_bell_period(int seconds);
// The steady indicator, when an alarm is pending.
void draw_indicator();
// Button 1 in the face opens the menu.
void open_menu(Widget parent, XEvent* event);

// Flags the menu switches, starting from the resources.
struct Flags {
    bool alarm = false, bell = false, chime = false;
    int period = 60;
    std::string path;  // the alarm file
};
Flags& flags();

}  // namespace kv
