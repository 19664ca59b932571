/*
 * Builds and solves a maze on a grid of 16-bit cells, each holding wall, entered and left bits for
 * its four sides. set_up lays out the border, doors and logo block, carve walks on from the start
 * cell with choose_direction picking each step, and solve searches from the end door back to the
 * start. They share one Maze and must run in that order, since each reads bits that the one before
 * has set. Walls and path pieces go to the MazeSink as soon as they arise.
 */
#include "maze.h"

#include <algorithm>

namespace wendral {

namespace {

const int kDx[4] = {0, 1, 0, -1};
const int kDy[4] = {-1, 0, 1, 0};

// A door cell on `side`, with new random numbers.
Door door_on(const Maze &m, int side, const Random &rnd) {
    Door d;
    d.side = side;
    switch (side) {
    case kUp:
        d.x = rnd() % m.cols, d.y = 0;
        break;
    case kRight:
        d.x = m.cols - 1, d.y = rnd() % m.rows;
        break;
    case kDown:
        d.x = rnd() % m.cols, d.y = m.rows - 1;
        break;
    default:
        d.x = 0, d.y = rnd() % m.rows;
        break;
    }
    return d;
}

bool visited(uint16_t cell) {
    return cell & kEnteredMask;
}

} // namespace

int cells_for(int pixels) {
    return std::clamp(pixels / kCell, kMinCells, kMaxCells);
}

void set_up(Maze &m, int cols, int rows, const Random &rnd) {
    m.cols = cols;
    m.rows = rows;
    m.cells.assign(size_t(cols) * rows, 0);
    for (int x = 0; x < cols; ++x) {
        m.at(x, 0) |= wall_bit(kUp);
        m.at(x, rows - 1) |= wall_bit(kDown);
    }
    for (int y = 0; y < rows; ++y) {
        m.at(0, y) |= wall_bit(kLeft);
        m.at(cols - 1, y) |= wall_bit(kRight);
    }
    int s = rnd() % 4;
    m.start = door_on(m, s, rnd);
    uint16_t &sc = m.at(m.start.x, m.start.y);
    // The entered bit on the door side keeps carving from leaving through the gap and marks the
    // start cell as visited.
    sc = uint16_t((sc | kStartBit | entered_bit(s)) & ~wall_bit(s));
    int e = opposite(s);
    m.end = door_on(m, e, rnd);
    uint16_t &ec = m.at(m.end.x, m.end.y);
    // A left bit bars this gap to carving too, but it lies outside kEnteredMask, so the end cell
    // still counts as unvisited and can be carved into.
    ec = uint16_t((ec | kEndBit | left_bit(e)) & ~wall_bit(e));
    m.logo = cols >= 16 && rows >= 16;
    if (m.logo) {
        // With 16 columns the remainder is 0 to 2, so lx is 3 to 5 and the block ends at column 11
        // at most.
        m.lx = rnd() % (cols - 13) + 3;
        m.ly = rnd() % (rows - 13) + 3;
        // Marked as entered, these cells look visited, so carving walls them off instead of going
        // in.
        for (int y = m.ly; y < m.ly + kLogoCells; ++y)
            for (int x = m.lx; x < m.lx + kLogoCells; ++x)
                m.at(x, y) |= entered_bit(kUp);
    }
    m.cx = m.start.x;
    m.cy = m.start.y;
}

int choose_direction(Maze &m, int x, int y, const Random &rnd, MazeSink &sink) {
    int candidates[4], n = 0;
    for (int d = 0; d < 4; ++d) {
        uint16_t c = m.at(x, y);
        if (c & (wall_bit(d) | entered_bit(d) | left_bit(d)))
            continue;
        int nx = x + kDx[d], ny = y + kDy[d];
        if (visited(m.at(nx, ny))) {
            m.at(x, y) |= wall_bit(d);
            m.at(nx, ny) |= wall_bit(opposite(d));
            sink.wall(x, y, d);
        } else {
            candidates[n++] = d;
        }
    }
    if (n == 0)
        return kNone;
    return n == 1 ? candidates[0] : candidates[rnd() % n];
}

void carve(Maze &m, const Random &rnd, MazeSink &sink) {
    std::vector<Step> stack;
    stack.reserve(m.cells.size());
    for (;;) {
        stack.push_back({m.cx, m.cy, kNone});
        int d = choose_direction(m, m.cx, m.cy, rnd, sink);
        while (d == kNone) {
            if (stack.empty())
                return;
            m.cx = stack.back().x;
            m.cy = stack.back().y;
            stack.pop_back();
            d = choose_direction(m, m.cx, m.cy, rnd, sink);
        }
        m.at(m.cx, m.cy) |= left_bit(d);
        m.cx += kDx[d];
        m.cy += kDy[d];
        m.at(m.cx, m.cy) |= entered_bit(opposite(d));
    }
}

bool solve(Maze &m, MazeSink &sink) {
    // Closing both doors keeps the search inside the grid, as nothing below checks bounds.
    m.at(m.start.x, m.start.y) |= wall_bit(m.start.side);
    m.at(m.end.x, m.end.y) |= wall_bit(m.end.side);
    std::vector<Step> stack;
    stack.reserve(m.cells.size());
    stack.push_back({m.end.x, m.end.y, kNone});
    while (!stack.empty()) {
        Step &top = stack.back();
        // dir starts at kNone, which is -1, so the first increment tries kUp; above 3 all four
        // sides are used up.
        if (++top.dir > 3) {
            stack.pop_back();
            if (!stack.empty())
                sink.segment(stack.back().x, stack.back().y, stack.back().dir, false);
        } else {
            int d = top.dir;
            int nx = top.x + kDx[d], ny = top.y + kDy[d];
            // The passage to the parent cell is open as well; without this test the walk would
            // turn straight back.
            bool back = stack.size() > 1 && stack[stack.size() - 2].x == nx &&
                        stack[stack.size() - 2].y == ny;
            if (!(m.at(top.x, top.y) & wall_bit(d)) && !back) {
                sink.segment(top.x, top.y, d, true);
                stack.push_back({nx, ny, kNone});
                if (m.at(nx, ny) & kStartBit)
                    return true;
            }
        }
        if (sink.interrupted())
            return false;
    }
    return false;
}

Rect segment_rect(int x, int y, int d) {
    // A piece covers its own cell's 4 x 4 centre and ends where the next centre begins: down from
    // (0, 0) fills rows 3 to 12, and the next centre starts at 13.
    int px = kCell * x + 3, py = kCell * y + 3;
    switch (d) {
    case kDown:
        return {px, py, 4, 10};
    case kUp:
        return {px, py - 6, 4, 10};
    case kRight:
        return {px, py, 10, 4};
    default:
        return {px - 6, py, 10, 4};
    }
}

} // namespace wendral
