// The clock's faces as numbers: sizes, hands, dial ticks, the cat's tail
// and eye frames and the digital text. No X header: the window side turns
// these points into requests.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace kv {

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};
using Points = std::vector<Point>;

enum class Mode { Analog, Digital, Cat };
Mode mode_of(const std::string& word);

// Lengths of the dial, all from the radius.
struct Dial {
    int width = 0, height = 0;
    int cx = 0, cy = 0;
    int radius = 0, tick = 0, minute = 0, hour = 0, hand_w = 0, second_w = 0;
};
Dial analog_dial(int width, int height, int padding);
Dial cat_dial(int padding);

// The padding a face uses for -1.
int face_padding(Mode m, int padding);
int clamp_ntails(int n);
// Milliseconds between cat ticks (integer division, then the half added
// and dropped again: 62 at 16 tails).
int cat_interval(int ntails);
// A tick interval below one second would spin the loop.
int sane_update(int update);
bool aligned_ticks(int update);
// Milliseconds from a tick at second `sec` to the next one.
int tick_delay_ms(Mode m, int update, int sec);

// Six points P1 P2 P2 P3 P3 P1 of a minute or hour hand.
Points hand_points(const Dial& d, int length, int half_width, double fraction);
// Seven points of the second hand's kite.
Points kite_points(const Dial& d, double fraction);
// 60 dial tick segments as 120 points (pairs).
Points dial_ticks(const Dial& d);
double minute_fraction(int minute);
double hour_fraction(int hour, int minute);

// Tail polyline (7 points) and eye polygon (26 points, the left eye) of
// frame i of 0..ntails.
Points tail_frame(int i, int ntails);
Points eye_frame(int i, int ntails);

// Frame index walk: 0..ntails and back.
struct Swing {
    int index = 0, dir = 1;
};
void swing_step(Swing& s, int ntails);

// The 24-character date and time, hour's leading zero blank; without
// seconds the ":SS" goes.
std::string digital_text(const std::tm& t, bool seconds);

// A geometry string as parsed: which parts were given.
struct GeomSpec {
    bool has_w = false, has_h = false, has_x = false, has_y = false;
    bool x_neg = false, y_neg = false;
    int w = 0, h = 0, x = 0, y = 0;
};
struct Placed {
    std::string geometry;  // written back to the shell
    int width = 0, height = 0;
    int text_x = 0, text_y = 0;  // digital only
};
// `given` false: no geometry resource at all.
Placed analog_geometry(bool given, const GeomSpec& g);
Placed cat_geometry(bool given, const GeomSpec& g);
struct TextBox {
    int text_width = 0, ascent = 0, descent = 0, max_ascent = 0, padding = 0;
};
Placed digital_geometry(bool given, const GeomSpec& g, const TextBox& t);
// Text origin after a resize of the digital face.
Point digital_origin(int width, int height, const TextBox& t);

// Bells to ring at this minute; `chimed` keeps a half hour from ringing twice.
int chime_bells(bool& chimed, int minute);

}  // namespace kv
