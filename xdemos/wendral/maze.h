// The maze: grid set-up, carving by a randomised depth-first search around
// the logo block, and solving from the end door back to the start. No X
// here: walls and path segments go to a sink as they are made, and the
// random source is passed in.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace wendral {

constexpr int kCell = 10;      // pixels per cell
constexpr int kMinCells = 20;  // the grid is never laid out smaller
constexpr int kMaxCells = 205; // nor larger
constexpr int kLogoCells = 7;  // the logo block is 7 x 7 cells
enum Direction { kUp, kRight, kDown, kLeft, kNone = -1 };

constexpr uint16_t wall_bit(int d) {
    return uint16_t(0x8000 >> d);
}
constexpr uint16_t entered_bit(int d) {
    return uint16_t(0x0800 >> d);
}
constexpr uint16_t left_bit(int d) {
    return uint16_t(0x0080 >> d);
}
constexpr uint16_t kEnteredMask = 0x0f00;
constexpr uint16_t kStartBit = 0x0002, kEndBit = 0x0001;
constexpr int opposite(int d) {
    return (d + 2) % 4;
}

struct Door {
    int x = 0, y = 0, side = 0;
};

struct Step {
    int x, y, dir;
};

struct Maze {
    int cols = 0, rows = 0;
    std::vector<uint16_t> cells; // cols * rows, row by row
    Door start, end;
    bool logo = false;
    int lx = 0, ly = 0; // the logo block's top-left cell
    int cx = 0, cy = 0; // the carving position
    uint16_t &at(int x, int y) { return cells[size_t(y) * cols + x]; }
    uint16_t at(int x, int y) const { return cells[size_t(y) * cols + x]; }
};

// Non-negative random numbers, rand() in the program.
using Random = std::function<int()>;

// What drawing the maze takes.
class MazeSink {
  public:
    virtual ~MazeSink() = default;
    virtual void wall(int x, int y, int d) = 0;
    // A piece of the solving path; `solid` false for a dead end.
    virtual void segment(int x, int y, int d, bool solid) = 0;
    // Called after each solving step: true ends the solving at once.
    virtual bool interrupted() { return false; }
};

// Cells for a window of that many pixels: at least kMinCells, at most kMaxCells.
int cells_for(int pixels);

// Step 1: a fresh grid of cols x rows cells with its doors and logo block.
void set_up(Maze &m, int cols, int rows, const Random &rnd);
// The direction to carve on from (x, y), kNone when there is none; walls
// toward visited neighbours are put up (and drawn) on the way.
int choose_direction(Maze &m, int x, int y, const Random &rnd, MazeSink &sink);
void carve(Maze &m, const Random &rnd, MazeSink &sink);
// True when the start was reached (false when interrupted).
bool solve(Maze &m, MazeSink &sink);

struct Rect {
    int x, y, width, height;
};
// The filled rectangle of the path piece from (x, y) toward d.
Rect segment_rect(int x, int y, int d);

} // namespace wendral
