// Popup layout, cursor moves and help text wrapping.
#include "popup.h"

#include <gtest/gtest.h>

namespace {

OptList monitors(int n) {
    OptList l{"Monitor types", "monitor", 23, false, {}, 0};
    for (int i = 0; i < n; i++) l.items.push_back({"m" + std::to_string(i), i});
    return l;
}

TEST(PopupGeom, ColumnsRowsWidthAndIndent) {
    PopupGeom g = popup_geom(monitors(13), 80, 24);
    EXPECT_EQ(g.cols, 3);
    EXPECT_EQ(g.rows, 5);
    EXPECT_EQ(g.width, 75);
    EXPECT_EQ(g.indent, 1);
    EXPECT_EQ(g.visible, 5);

    // A narrow one-column list under a longer title is widened and indented.
    OptList d{"Delay (sec)", "seconds", 0, true, {{"none", 0}, {"0.25", 15}}, 0};
    g = popup_geom(d, 80, 24);
    EXPECT_EQ(g.w, 4);
    EXPECT_EQ(g.cols, 1);
    EXPECT_EQ(g.width, 15);
    EXPECT_EQ(g.indent, (15 - 6) / 2 + 1);

    OptList empty{"Default display formats", "format", 0, true, {}, 0};
    g = popup_geom(empty, 80, 24);
    EXPECT_EQ(g.rows, 0);
    EXPECT_EQ(g.width, 27);
}

// 42 monitors fill the rows that fit above the key bar at 80x24; more scroll.
TEST(PopupGeom, TallListsScroll) {
    EXPECT_EQ(popup_geom(monitors(42), 80, 24).visible, 14);
    PopupGeom g = popup_geom(monitors(128), 80, 24);
    EXPECT_EQ(g.rows, 43);
    EXPECT_EQ(g.visible, 14);
    EXPECT_EQ(popup_scroll(g, 0, 13), 0);
    EXPECT_EQ(popup_scroll(g, 0, 14), 1);
    EXPECT_EQ(popup_scroll(g, 29, 42), 29);
    EXPECT_EQ(popup_scroll(g, 29, 0), 0);
}

TEST(PopupMove, ThirteenMonitorsInThreeColumns) {
    PopupGeom g = popup_geom(monitors(13), 80, 24);
    struct {
        int from;
        PopupMove m;
        int to;
    } cases[] = {
        {1, MOVE_UP, 10},    // row 4 of column 2 is empty: row 3
        {0, MOVE_UP, 12},    // row 4 of column 1 holds item 12
        {12, MOVE_DOWN, 0},  // past the last item back to row 0
        {10, MOVE_DOWN, 1},  // below is empty: back to row 0
        {4, MOVE_DOWN, 7},
        {3, MOVE_LEFT, 5},   // from the first column to the last
        {12, MOVE_LEFT, 12}, // the last row has only its first cell
        {5, MOVE_RIGHT, 3},  // past the last column back to column 0
        {12, MOVE_RIGHT, 12},
        {4, MOVE_RIGHT, 5},
        {7, MOVE_UP, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " move " + std::to_string(c.m));
        EXPECT_EQ(popup_move(g, 13, c.from, c.m), c.to);
    }
}

TEST(PopupMove, OneColumnAndEmpty) {
    OptList d{"Delay (sec)", "seconds", 0, true, {{"a", 0}, {"b", 1}, {"c", 2}}, 0};
    PopupGeom g = popup_geom(d, 80, 24);
    EXPECT_EQ(popup_move(g, 3, 0, MOVE_UP), 2);
    EXPECT_EQ(popup_move(g, 3, 2, MOVE_DOWN), 0);
    EXPECT_EQ(popup_move(g, 3, 1, MOVE_LEFT), 1);
    EXPECT_EQ(popup_move(g, 3, 1, MOVE_RIGHT), 1);
    OptList e{"x", "y", 0, true, {}, 0};
    EXPECT_EQ(popup_move(popup_geom(e, 80, 24), 0, 0, MOVE_UP), 0);
}

TEST(Wrap, AtBlanksWithinTheWidth) {
    std::vector<std::string> lines = wrap_text(
        "Select the type of monitor that is connected to your computer.  If your monitor is not "
        "listed, select one that is similar to the monitor you have.",
        55);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Select the type of monitor that is connected to your",
                         "computer.  If your monitor is not listed, select one",
                         "that is similar to the monitor you have."}));
    EXPECT_EQ(wrap_text(std::string(60, 'x'), 55),
              (std::vector<std::string>{std::string(55, 'x'), std::string(5, 'x')}));
    EXPECT_EQ(wrap_text(std::string(55, 'y') + " z", 55),
              (std::vector<std::string>{std::string(55, 'y'), "z"}));
}

}  // namespace
