/*
 * Turns sizes, times and frame numbers into pixel coordinates and text, without drawing and
 * without state of its own. A window size and a padding give a Dial, whose lengths feed the hand,
 * kite and tick functions. The cat's tail and eyes are computed per frame index, and swing_step
 * walks that index in a Swing the caller keeps. The geometry functions settle window size and text
 * origin from the user's request, and digital_origin finds the origin again for a new size.
 */
#include "face.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kv {

namespace {

const double kPi = 3.14159265358979323846;

int rnd(double v) { return static_cast<int>(std::lround(v)); }

// Integer percentages, rounded down: a radius of 74 gives tick 66, minute 51, hour 29, hand_w 5
// and second_w 3.
Dial lengths(Dial d) {
    d.tick = d.radius * 90 / 100;
    d.minute = d.radius * 70 / 100;
    d.hour = d.radius * 40 / 100;
    d.hand_w = d.radius * 7 / 100;
    d.second_w = d.radius * 5 / 100;
    return d;
}

// The sign comes from the flag, not the number, so an offset of minus zero, flush with the right
// or bottom edge, survives as "-0".
std::string position(const GeomSpec& g) {
    std::string s;
    char buf[32];
    if (g.has_x) {
        snprintf(buf, sizeof buf, g.x_neg ? "-%d" : "+%d", std::abs(g.x));
        s += buf;
    }
    if (g.has_y) {
        snprintf(buf, sizeof buf, g.y_neg ? "-%d" : "+%d", std::abs(g.y));
        s += buf;
    }
    return s;
}

std::string size_text(int w, int h) {
    char buf[32];
    snprintf(buf, sizeof buf, "%dx%d", w, h);
    return buf;
}

// Rotates by `a` with the truncation the frames were drawn with.
Point turn(Point p, double a) {
    double c = std::cos(a), s = std::sin(a);
    return {static_cast<int>(p.x * c + p.y * s), static_cast<int>(-p.x * s + p.y * c)};
}

// Projects a point of a unit sphere centred two units away; Z stays between 1 and 3, so nearer
// points spread wider. With t 0 and lon a quarter turn the result is (12, 11).
Point eye_pixel(double t, double lon) {
    double X = std::cos(t) * std::cos(lon), Z = 2 + std::cos(t) * std::sin(lon), Y = std::sin(t);
    if (Z != 0) {
        X /= Z;
        Y /= Z;
    }
    return {static_cast<int>(X * 23 + 12), static_cast<int>(Y * 23 + 11)};
}

}  // namespace

Mode mode_of(const std::string& word) {
    if (word == "cat") return Mode::Cat;
    if (word == "digital") return Mode::Digital;
    return Mode::Analog;
}

Dial analog_dial(int width, int height, int padding) {
    Dial d;
    d.width = width;
    d.height = height;
    d.cx = width / 2;
    d.cy = height / 2;
    d.radius = (std::min(width, height) - 2 * padding) / 2;
    return lengths(d);
}

Dial cat_dial(int padding) {
    Dial d;
    d.width = 150;
    d.height = 300;
    d.cx = 75;
    d.cy = 150;
    d.radius = rnd((std::min(150, 300) - 2 * padding) / 3.45);
    d = lengths(d);
    d.hand_w = (d.radius * 7 / 100) * 2;
    return d;
}

int face_padding(Mode m, int padding) {
    if (padding != -1) return padding;
    return m == Mode::Digital ? 10 : 8;
}

int clamp_ntails(int n) { return std::clamp(n, 1, 36); }

int cat_interval(int ntails) { return static_cast<int>(1000 / clamp_ntails(ntails) + 0.5); }

int sane_update(int update) { return update < 1 ? 1 : update; }

// True when update divides 60: 15 does, 7 gives 56 and fails, and anything above 60 gives 0 and
// fails.
bool aligned_ticks(int update) { return update > 1 && 60 / update * update == 60; }

int tick_delay_ms(Mode m, int update, int sec) {
    if (m == Mode::Cat) return update;
    update = sane_update(update);
    // Lands on a multiple of update within the minute: 15 at second 52 waits 8 seconds. On a
    // multiple already, it waits a full interval, so the delay is never zero.
    if (aligned_ticks(update)) return (update - sec % update) * 1000;
    return update * 1000;
}

Points hand_points(const Dial& d, int length, int w, double fraction) {
    double a = fraction * 2 * kPi, c = std::cos(a), s = std::sin(a);
    Point p1{d.cx + rnd(s * length), d.cy - rnd(c * length)};
    Point p2{d.cx - rnd(w * c + w * s), d.cy + rnd(w * c - w * s)};
    Point p3{d.cx - rnd(w * s - w * c), d.cy + rnd(w * c + w * s)};
    return {p1, p2, p2, p3, p3, p1};
}

// For radius 74 the kite spans 53 to 64 from the centre, between the minute hand's end at 51 and
// the long ticks at 66, so erasing it leaves both intact.
Points kite_points(const Dial& d, double fraction) {
    double ang = fraction * 2 * kPi, c = std::cos(ang), s = std::sin(ang);
    int a = d.tick - 2, in = d.minute + 2, m = (a + in) / 2, w = d.second_w;
    Point tip{d.cx + rnd(s * a), d.cy - rnd(c * a)};
    Point inner{d.cx + rnd(s * in), d.cy - rnd(c * in)};
    Point one{d.cx + rnd(s * m - c * w), d.cy - rnd(c * m + s * w)};
    Point two{d.cx + rnd(c * w + s * m), d.cy - rnd(c * m - s * w)};
    return {tip, one, one, inner, inner, two, tip};
}

Points dial_ticks(const Dial& d) {
    Points p;
    int minor = d.radius - (d.radius - d.tick) / 3;
    for (int i = 0; i < 60; i++) {
        double a = i / 60.0 * 2 * kPi, s = std::sin(a), c = std::cos(a);
        int from = i % 5 == 0 ? d.tick : minor;
        p.push_back({d.cx + static_cast<int>(s * from), d.cy - static_cast<int>(c * from)});
        p.push_back({d.cx + static_cast<int>(s * d.radius), d.cy - static_cast<int>(c * d.radius)});
    }
    return p;
}

double minute_fraction(int minute) { return minute / 60.0; }

double hour_fraction(int hour, int minute) {
    if (hour > 12) hour -= 12;
    return (hour + minute / 60.0) / 12.0;
}

Points tail_frame(int i, int ntails) {
    static const Point kShape[7] = {{0, 0}, {0, 76}, {3, 82}, {10, 84}, {18, 82}, {21, 76}, {21, 70}};
    // Frame 0 swings to -0.4 radians and frame ntails to 0.4; the sine slows the tail near both
    // ends.
    double phase = i * kPi / ntails, swing = 0.4 * std::sin(phase + 3 * kPi / 2);
    Points p;
    for (Point q : kShape) {
        // Two separate turns, since each one truncates to whole pixels; adding the angles first
        // could shift points.
        q = turn(turn(q, -0.08), swing);
        p.push_back({q.x + 74, q.y - 15});
    }
    return p;
}

Points eye_frame(int i, int ntails) {
    const double k = 0.4487989505128276;
    // Same phase as the tail, but a growing angle moves the eye left while the tail goes right.
    // The outline follows longitude A + k one way and A - k back, 13 points each.
    double phase = i * kPi / ntails, A = 0.7 * std::sin(phase + 3 * kPi / 2) + kPi / 2;
    Points p;
    for (double t = -kPi / 2; t < kPi / 2; t += 0.25) p.push_back(eye_pixel(t, A + k));
    for (double t = kPi / 2; t > -kPi / 2; t -= 0.25) p.push_back(eye_pixel(t, A - k));
    return p;
}

void swing_step(Swing& s, int ntails) {
    // Turning steps straight to the neighbour, so an end frame is shown once per pass: with ntails
    // 2 the walk is 0, 1, 2, 1, 0.
    if (s.index <= 0 && s.dir < 0) {
        s.index = 1;
        s.dir = 1;
    } else if (s.index >= ntails && s.dir > 0) {
        s.index = ntails - 1;
        s.dir = -1;
    } else {
        s.index += s.dir;
    }
    s.index = std::clamp(s.index, 0, ntails);
}

std::string digital_text(const std::tm& t, bool seconds) {
    static const char kDays[] = "SunMonTueWedThuFriSat";
    static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    int wd = std::clamp(t.tm_wday, 0, 6), mo = std::clamp(t.tm_mon, 0, 11);
    char buf[64];
    snprintf(buf, sizeof buf, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDays + 3 * wd, kMonths + 3 * mo,
             t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 1900 + t.tm_year);
    std::string s = buf;
    // The offsets rely on the fixed layout: the hour starts at 11 and ":SS" at 16. Blanking
    // instead of removing keeps them in place.
    if (s.size() > 11 && s[11] == '0') s[11] = ' ';
    if (!seconds && s.size() > 19) s.erase(16, 3);
    return s;
}

Placed analog_geometry(bool given, const GeomSpec& g) {
    Placed p;
    if (given && g.has_w && g.has_h && g.has_x && g.has_y) {
        p.width = g.w;
        p.height = g.h;
        p.geometry = size_text(g.w, g.h) + position(g);
        return p;
    }
    p.width = given && g.has_w ? g.w : 164;
    p.height = given && g.has_h ? g.h : 164;
    p.geometry = size_text(p.width, p.height);
    if (given) p.geometry += position(g);
    return p;
}

Placed cat_geometry(bool given, const GeomSpec& g) {
    Placed p;
    p.width = 150;
    p.height = 300;
    p.geometry = size_text(150, 300);
    if (given) p.geometry += position(g);
    return p;
}

Placed digital_geometry(bool given, const GeomSpec& g, const TextBox& t) {
    int left = t.padding + 21;
    int w0 = t.text_width + 2 * left, h0 = t.ascent + t.descent + 2 * t.padding;
    Placed p;
    p.width = w0;
    p.height = h0;
    p.text_x = left;
    p.text_y = t.ascent + t.padding;
    if (!given) {
        p.geometry = size_text(w0, h0);
        return p;
    }
    if (g.has_w) {
        p.width = g.w;
        // Centring in the larger of both widths keeps the text at least left from the edge. For
        // text 144 wide and padding 10, left is 31 and w0 206; a requested 300 puts it at 78.
        p.text_x = static_cast<int>(std::max(g.w, w0) / 2.0 + 0.5 - t.text_width / 2.0);
    }
    if (g.has_h) {
        p.height = g.h;
        p.text_y = static_cast<int>(std::max(g.h, h0) / 2.0 + 0.5 + t.max_ascent / 2.0);
    }
    if (g.has_w && g.has_h && g.has_x && g.has_y) {
        p.text_x = std::max(left, static_cast<int>(g.w / 2.0 + 0.5 - t.text_width / 2.0));
        p.text_y = std::max(0, static_cast<int>(g.h / 2.0 + 0.5 + t.max_ascent / 2.0));
    }
    p.geometry = size_text(p.width, p.height) + position(g);
    return p;
}

Point digital_origin(int width, int height, const TextBox& t) {
    int x = static_cast<int>(width / 2.0 - t.text_width / 2.0 + 0.5);
    int y = static_cast<int>((height - (t.ascent + t.descent)) / 2.0 + 0.5 + t.ascent);
    return {std::max(x, t.padding + 21), std::max(y, 0)};
}

int chime_bells(bool& chimed, int minute) {
    // Leaving minute 0 or 30 re-arms the chime; until then later ticks in the same minute return
    // 0.
    if (minute != 0 && minute != 30) {
        chimed = false;
        return 0;
    }
    if (chimed) return 0;
    chimed = true;
    return minute == 0 ? 2 : 1;
}

}  // namespace kv
