// The worms: settings from the command line, the direction table, the
// moves with their wrap, and the colour entries. No X here.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace worms {

constexpr int kDirections = 36;
constexpr int kMaxColors = 256;

struct Settings {
    int length = 50, count = 64, size = 2;
    bool saver = false, march = false, rotate = false;
    std::string geometry, display;
};

// Either the settings or the usage text (status 1).
struct Parsed {
    Settings s;
    bool usage = false;
};
Parsed parse_args(const std::vector<std::string> &argv);
std::string usage_text(const std::string &prog);

struct Table {
    int dx[kDirections], dy[kDirections];
};
Table make_table(int size);

struct Worm {
    std::vector<int> xs, ys; // the ring of the last `length` squares
    int tail = 0, dir = 0, hx = 0, hy = 0;
};

// Random numbers as random() gives them.
using Random = std::function<long()>;

// A worm with every square at the centre of a width x height window.
Worm make_worm(int length, int width, int height, const Random &rnd);

// One step: `clear` is where the oldest square was (only with a length
// above 0), the head is the square to draw.
struct Move {
    bool clear = false;
    int cx = 0, cy = 0, hx = 0, hy = 0;
};
Move move(Worm &w, const Table &t, int width, int height, const Random &rnd);

// The colour entry of worm i of `count` with march counter c over n entries.
int color_entry(int i, int count, long c, int n);

// The hue-circle colour of entry i of n (saturation 0.9, value 1), each
// component as (int)(255 * c) << 8.
struct Rgb {
    unsigned red, green, blue;
};
Rgb hue_color(int i, int n);

} // namespace worms
