// The Quenfold widget's insides.
#pragma once

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>

#include "Quenfold.h"
#include "engine.h"

struct QuenfoldClassPart {
    int unused;
};

struct QuenfoldClassRec {
    CoreClassPart core_class;
    QuenfoldClassPart quenfold_class;
};

extern QuenfoldClassRec quenfoldClassRec;

struct QuenfoldPart {
    // Resources.
    Pixel foreground;
    Boolean reverse_video, tails, fade, scroll, display_time, alarm, bell, seconds, military;
    int fade_rate;
    String alarm_time;
    String date;
    XFontStruct* font;

    // State. `alarm_time` and `date` are private copies, freed by destroy.
    String alt_date;  // what toggle-date swaps in
    GC draw_gc, erase_gc;
    Pixmap stipple[8];  // 1..7
    qf::Layout lay;
    Pixmap figure[10], small[10], blank, colon;
    XtIntervalId timer;
    int alarm_hour, alarm_minute;
    char last[5];  // the figures drawn last; "" forgotten
    int last_yday;  // the day of the date line drawn last; -1 forgotten
    int selected;   // the framed alarm figure, -1 none
    Boolean saved_seconds, saved_military;  // kept while setting the alarm
    Boolean flashing, flash_saved_rv;
    long last_tick;  // the minute of day of the last tick (-1 none)
    long last_tick_second;  // its second of day, so no second chimes twice
};

struct QuenfoldRec {
    CorePart core;
    QuenfoldPart quenfold;
};
