// The maze over many seeds: doors, the logo block, the carved passages as a
// tree with walls that agree, the solving path, and the sizes.
#include <gtest/gtest.h>

#include <queue>
#include <random>

#include "maze.h"

namespace wendral {
namespace {

// Stands in for the window: it stores the reported pieces in order, solid and grey apart, so that
// tests can count them and look at the first and last.
struct Recorder : MazeSink {
    std::vector<Step> walls, solid, grey;
    int interrupt_after = -1; // solving steps before interrupted() says yes
    void wall(int x, int y, int d) override { walls.push_back({x, y, d}); }
    void segment(int x, int y, int d, bool s) override { (s ? solid : grey).push_back({x, y, d}); }
    // With 3, the first three calls count down to 0 and say no, and the fourth says yes and leaves
    // -1. From then on the first test fails, so the count stays at -1 and the answer is no again.
    bool interrupted() override { return interrupt_after >= 0 && interrupt_after-- == 0; }
};

// Copying a std::function copies its callable, so the generator sits behind a shared_ptr and all
// copies go on with one sequence. The mask keeps the value within 31 bits and thus non-negative,
// which the remainders in the maze code need.
Random seeded(unsigned seed) {
    auto gen = std::make_shared<std::mt19937>(seed);
    return [gen] { return int((*gen)() & 0x7fffffff); };
}

bool in_logo(const Maze &m, int x, int y) {
    return m.logo && x >= m.lx && x < m.lx + kLogoCells && y >= m.ly && y < m.ly + kLogoCells;
}

// maze.cc keeps its own tables in an unnamed namespace, so the tests need these; the order must
// follow Direction.
const int kDx[4] = {0, 1, 0, -1}, kDy[4] = {-1, 0, 1, 0};

bool on_side(const Maze &m, const Door &d) {
    switch (d.side) {
    case kUp:
        return d.y == 0;
    case kRight:
        return d.x == m.cols - 1;
    case kDown:
        return d.y == m.rows - 1;
    default:
        return d.x == 0;
    }
}

TEST(Maze, DoorsAreOnOppositeSidesWithTheirOuterWallOpen) {
    for (unsigned seed = 0; seed < 300; ++seed) {
        Maze m;
        // 30 and 17 share no factor, so in 300 seeds no pair of width (20 to 49) and height (20 to
        // 36) comes twice.
        set_up(m, 20 + seed % 30, 20 + seed % 17, seeded(seed));
        EXPECT_EQ(m.end.side, opposite(m.start.side)) << seed;
        EXPECT_TRUE(on_side(m, m.start)) << seed;
        EXPECT_TRUE(on_side(m, m.end)) << seed;
        EXPECT_FALSE(m.at(m.start.x, m.start.y) & wall_bit(m.start.side)) << seed;
        EXPECT_FALSE(m.at(m.end.x, m.end.y) & wall_bit(m.end.side)) << seed;
        EXPECT_TRUE(m.at(m.start.x, m.start.y) & kStartBit);
        EXPECT_TRUE(m.at(m.end.x, m.end.y) & kEndBit);
    }
}

TEST(Maze, TheLogoBlockNeedsSixteenCellsAndStaysThreeFromTheEdges) {
    for (unsigned seed = 0; seed < 200; ++seed) {
        Maze small;
        // 15 is one short of the threshold, and 16 below is the smallest size that gets a logo.
        set_up(small, 15, 15, seeded(seed));
        EXPECT_FALSE(small.logo);
        Maze m;
        set_up(m, 16, 16, seeded(seed));
        ASSERT_TRUE(m.logo);
        EXPECT_GE(m.lx, 3);
        EXPECT_GE(m.ly, 3);
        // The largest lx is 5, and 5 + 7 - 1 = 11.
        EXPECT_LE(m.lx + kLogoCells - 1, 11) << seed;
        EXPECT_LE(m.ly + kLogoCells - 1, 11) << seed;
        // On a fresh grid this bit is found only in logo cells and in a start cell whose door is
        // at the top. carve sets it in other cells too, so the check has to come before carving.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(bool(m.at(x, y) & entered_bit(kUp)),
                          in_logo(m, x, y) ||
                              (x == m.start.x && y == m.start.y && m.start.side == kUp));
    }
}

// The passages between cells outside the logo, from the wall bits: every
// cell is reached from the start and there is one passage fewer than cells.
void expect_tree(const Maze &m, unsigned seed) {
    int cells = 0, passages = 0;
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x) {
            if (in_logo(m, x, y))
                continue;
            ++cells;
            EXPECT_TRUE(m.at(x, y) & kEnteredMask)
                << "unvisited " << x << "," << y << " seed " << seed;
            for (int d = 0; d < 4; ++d) {
                int nx = x + kDx[d], ny = y + kDy[d];
                if (nx < 0 || ny < 0 || nx >= m.cols || ny >= m.rows)
                    continue;
                // A wall is stored in both cells that it parts, and a bit set on one side only
                // would let a passage be open in one direction.
                bool here = m.at(x, y) & wall_bit(d), there = m.at(nx, ny) & wall_bit(opposite(d));
                EXPECT_EQ(here, there) << x << "," << y << " side " << d << " seed " << seed;
                if (in_logo(m, nx, ny)) {
                    EXPECT_TRUE(here) << "open into the logo, seed " << seed;
                }
                // Counting only up and right takes each passage once, from one of its two cells.
                if (!here && d < 2 && !in_logo(m, nx, ny))
                    ++passages;
            }
        }
    // Together with the full reach checked below this rules out loops: a connected graph with one
    // edge fewer than nodes is a tree.
    EXPECT_EQ(passages, cells - 1) << seed;
    std::vector<bool> seen(m.cells.size());
    std::queue<std::pair<int, int>> q;
    q.push({m.start.x, m.start.y});
    seen[size_t(m.start.y) * m.cols + m.start.x] = true;
    int reached = 0;
    while (!q.empty()) {
        auto [x, y] = q.front();
        q.pop();
        ++reached;
        for (int d = 0; d < 4; ++d) {
            int nx = x + kDx[d], ny = y + kDy[d];
            // The bounds are tested here because the neighbour's index is used right after; a
            // negative nx would otherwise land in another row.
            if (m.at(x, y) & wall_bit(d) || nx < 0 || ny < 0 || nx >= m.cols || ny >= m.rows)
                continue;
            if (!seen[size_t(ny) * m.cols + nx]) {
                seen[size_t(ny) * m.cols + nx] = true;
                q.push({nx, ny});
            }
        }
    }
    // Equality works both ways: a smaller count means cells cut off, a larger one a way into the
    // logo.
    EXPECT_EQ(reached, cells) << seed;
}

TEST(Maze, CarvingVisitsEveryCellAndLeavesATreeOfPassages) {
    for (unsigned seed = 0; seed < 100; ++seed) {
        Maze m;
        set_up(m, 20 + seed % 44, 20 + seed % 26, seeded(seed));
        Recorder r;
        carve(m, seeded(seed + 1000), r);
        // The doors' outer sides stay open until solving closes them.
        m.at(m.start.x, m.start.y) |= wall_bit(m.start.side);
        m.at(m.end.x, m.end.y) |= wall_bit(m.end.side);
        expect_tree(m, seed);
        EXPECT_FALSE(r.walls.empty());
    }
}

TEST(Maze, SolvingWalksFromTheEndToTheStart) {
    for (unsigned seed = 0; seed < 100; ++seed) {
        Maze m;
        // 63 x 45 is the grid of the program's 636 x 456 window.
        set_up(m, 63, 45, seeded(seed));
        Recorder r;
        carve(m, seeded(seed + 7), r);
        ASSERT_TRUE(solve(m, r)) << seed;
        ASSERT_FALSE(r.solid.empty());
        EXPECT_EQ(r.solid.front().x, m.end.x);
        EXPECT_EQ(r.solid.front().y, m.end.y);
        // solve returns on the very step that enters the start cell, so the last solid piece must
        // point at it.
        const Step &last = r.solid.back();
        EXPECT_EQ(last.x + kDx[last.dir], m.start.x) << seed;
        EXPECT_EQ(last.y + kDy[last.dir], m.start.y) << seed;
        // Each dead end turns grey once: solid pieces are the path plus the greyed ones.
        EXPECT_LE(r.grey.size(), r.solid.size());
    }
}

TEST(Maze, AnInterruptionEndsTheSolvingAtOnce) {
    Maze m;
    set_up(m, 40, 30, seeded(5));
    Recorder r;
    carve(m, seeded(6), r);
    // Three steps pass and the fourth is interrupted; a step reports at most one piece, hence the
    // limit of 4.
    r.interrupt_after = 3;
    EXPECT_FALSE(solve(m, r));
    EXPECT_LE(r.solid.size() + r.grey.size(), 4u);
}

TEST(Maze, PathSegmentRectangles) {
    // For cell (5, 7) the base corner is (53, 73), and up and left move it back by 6, to 67 and
    // 47. Cell (0, 0) gives -3 there, since nothing is clipped.
    struct Row {
        int x, y, d;
        Rect r;
    } rows[] = {
        {0, 0, kDown, {3, 3, 4, 10}},    {0, 0, kUp, {3, -3, 4, 10}},
        {0, 0, kRight, {3, 3, 10, 4}},   {0, 0, kLeft, {-3, 3, 10, 4}},
        {5, 7, kDown, {53, 73, 4, 10}},  {5, 7, kUp, {53, 67, 4, 10}},
        {5, 7, kRight, {53, 73, 10, 4}}, {5, 7, kLeft, {47, 73, 10, 4}},
    };
    for (const Row &r : rows) {
        Rect got = segment_rect(r.x, r.y, r.d);
        EXPECT_EQ(got.x, r.r.x) << r.x << "," << r.y << " " << r.d;
        EXPECT_EQ(got.y, r.r.y) << r.x << "," << r.y << " " << r.d;
        EXPECT_EQ(got.width, r.r.width);
        EXPECT_EQ(got.height, r.r.height);
    }
}

TEST(Maze, TheGridIsLaidOutFor20To205Cells) {
    // 199 / 10 is 19 and is raised to 20, 2059 / 10 drops the rest and gives 205, and 2100 / 10 is
    // 210 and is cut to 205.
    struct Row {
        int pixels, cells;
    } rows[] = {{5, 20},   {0, 20},     {199, 20},   {200, 20},  {636, 63},
                {456, 45}, {2050, 205}, {2059, 205}, {2100, 205}};
    for (const Row &r : rows)
        EXPECT_EQ(cells_for(r.pixels), r.cells) << r.pixels;
    // These two sides give the smallest and the largest grid, 20 and 205 cells, and take both
    // through all the steps.
    for (int side : {5, 2100}) {
        Maze m;
        int n = cells_for(side);
        set_up(m, n, n, seeded(1));
        Recorder r;
        carve(m, seeded(2), r);
        EXPECT_TRUE(solve(m, r)) << side;
    }
}

} // namespace
} // namespace wendral
