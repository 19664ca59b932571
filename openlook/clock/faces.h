// The clock's faces drawn through the toolkit layer: the analog face and
// icon, the digital face and the layout run on every resize.
#pragma once

#include <ctime>
#include <string>

#include "geometry.h"
#include "settings.h"
#include "xview.h"

struct DigitLayout {
    Server_image digit[12] = {};
    DigitGeometry geo;
    int top = 0;
};

struct FaceLayout {
    DigitLayout digits;
    Line second{-1, 0, 0, 0};  // x0 -1: no second hand drawn
    Server_image hands = nullptr, face = nullptr, dot = nullptr;
    int ox = 0, oy = 0;  // centring offsets of the hands image
};

struct ClockSettings {
    Frame frame = nullptr;
    Panel panel = nullptr;
    Panel_item apply = nullptr, reset = nullptr, defaults = nullptr;
    Panel_item face_label = nullptr, options_label = nullptr;
    Panel_item face_choice = nullptr, seconds_toggle = nullptr, date_toggle = nullptr;
    Settings now, applied;
};

// One per run, never destroyed: the X resources stay reachable.
struct ClockContext {
    Frame frame = nullptr;
    Canvas canvas = nullptr;
    Xv_Window paint = nullptr;
    Icon icon = nullptr;
    Xv_Screen screen = nullptr;
    Xv_Font font = nullptr;
    Menu menu = nullptr;
    ClockSettings settings;
    FaceLayout layout;
    Server_image pattern = nullptr;
    Server_image icon_picture = nullptr, icon_face = nullptr, icon_hands = nullptr, icon_dot = nullptr;
    int canvas_hm = -1, icon_hm = -1;  // hour * 60 + minute last drawn in full
    std::string label;                 // the date last put into the label
};

// The local time now.
std::tm clock_now();

void make_pattern(ClockContext* ctx);
void make_icon(ClockContext* ctx);
void build_analog(ClockContext* ctx, int a, int b);
void layout_faces(ClockContext* ctx);

void full_redraw(ClockContext* ctx);
void icon_draw(ClockContext* ctx);
void tick(ClockContext* ctx);

void frame_opened(ClockContext* ctx);
void frame_closed_to_icon(ClockContext* ctx);

// Seconds turned off: clears the digital seconds column.
void clear_seconds_column(ClockContext* ctx);
void forget_second_hand(ClockContext* ctx);
void update_date(ClockContext* ctx);
