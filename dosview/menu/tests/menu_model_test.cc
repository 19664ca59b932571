/*
 * Checks the menu's decisions without an X server, from tables of inputs and expected results. The
 * cases sit on the edges where a rule changes, and each failure message carries its input or the
 * wanted text.
 */
#include "menu_model.h"

#include <gtest/gtest.h>

#include "adapters.h"

namespace {

// Joins the labels with commas, so one string comparison covers the choice of items, their order
// and their names.
std::string names(const std::vector<MenuItem>& items) {
    std::string s;
    for (MenuItem i : items) s += std::string(s.empty() ? "" : ",") + menu_item_name(i);
    return s;
}

TEST(MenuModel, ItemsFollowTheState) {
    struct Case {
        bool zoomed, focused, refresh, doscmap;
        const char* want;
    } cases[] = {
        {false, false, true, false, "zoom,focus,refresh,DOS colors,quit"},
        {false, true, true, false, "zoom,unfocus,refresh,DOS colors,quit"},
        {false, false, false, false, "zoom,focus,DOS colors,quit"},
        {false, false, true, true, "zoom,focus,refresh,X colors,quit"},
        {true, true, true, true, "unzoom,quit"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(menu_items(c.zoomed, c.focused, c.refresh, c.doscmap)), c.want) << c.want;
}

TEST(MenuModel, MenuIsPlacedNearThePointerAndInsideNearTheEdges) {
    struct Case {
        int rx, ry, x, y;
    } cases[] = {{30, 200, 30, 185}, {300, 20, 260, 45}, {40, 40, 40, 65}, {41, 41, 1, 26}, {0, 0, 0, 25}};
    // At 40 a coordinate is left alone and at 41 it drops to 1; y then gains 25, which is why (41,
    // 41) gives (1, 26).
    for (const Case& c : cases) {
        int x, y;
        menu_position(c.rx, c.ry, &x, &y);
        EXPECT_EQ(x, c.x) << c.rx << "," << c.ry;
        EXPECT_EQ(y, c.y) << c.rx << "," << c.ry;
    }
}

TEST(MenuModel, WarningTextEndsEachLineAndIsCut) {
    const char* lines[] = {"DOS session not set up for a mouse.", "Focus is not functional.", nullptr};
    EXPECT_EQ(warning_text(lines), "DOS session not set up for a mouse.\nFocus is not functional.\n");
    // The first line alone passes the limit, so neither its line feed nor "more" survives the cut.
    std::string longline(300, 'x');
    const char* many[] = {longline.c_str(), "more", nullptr};
    EXPECT_EQ(warning_text(many), std::string(255, 'x'));
    EXPECT_EQ(warning_text(nullptr), "");
}

TEST(MenuModel, OnlyALocalDisplayMayZoom) {
    struct Case {
        const char* display;
        bool local;
        const char* host;
    } cases[] = {{"unix:0", true, "box"}, {":0", true, "box"}, {":1.0", true, "box"}, {"box:0", true, "box"},
                 {"other:0", false, "other"}, {"box", true, "box"}, {"boxy:0", false, "boxy"}};
    // "boxy:0" shows that the whole host name must match, not just its beginning.
    for (const Case& c : cases) {
        std::string host;
        EXPECT_EQ(display_is_local(c.display, "box", &host), c.local) << c.display;
        EXPECT_EQ(host, c.host) << c.display;
    }
}

TEST(MenuModel, ZoomPermissionByAdapterAndConsole) {
    struct Case {
        int adapter, console, want;
    } cases[] = {
        {ADAPTER_CGA, 5, 1}, {ADAPTER_VGA, 4, 0}, {ADAPTER_VGA, 5, 1}, {ADAPTER_MONO, 2, 1}, {ADAPTER_HERC, 2, 1},
        {ADAPTER_HERC, 3, 0}, {ADAPTER_EGA, 3, 0}, {ADAPTER_EGA, 4, 1}, {ADAPTER_CGA, 0, -1}, {ADAPTER_CGA, 6, -1},
        {9, 5, -1},
    };
    // The table is not symmetric: CGA may zoom onto VGA, but VGA may not zoom onto EGA. Console
    // types 0 and 6 lie just outside the range.
    for (const Case& c : cases) EXPECT_EQ(zoom_allowed(c.adapter, c.console), c.want) << c.adapter << " on " << c.console;
}

}  // namespace
