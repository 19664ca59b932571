// wendral in a real window: the logo where the grid puts it, reverse
// video, the screen-size window, a resize, button 3 and the usage text.
#include <gtest/gtest.h>

#include "launch.h"
#include "logo.h"
#include "maze.h"
#include "xinput.h"
#include "xvfb_suite.h"
#include "xwin.h"

namespace {

using wendral::kLogoSize;

// The logo's cell (lx, ly) in a grab: copied at (lx * 10 + 3, ly * 10 + 3),
// its 1 bits in `fg`, its 0 bits in `bg`. (-1, -1) when it is not there.
std::pair<int, int> find_logo(const xh::Image &img, uint32_t fg, uint32_t bg) {
    // Both loops stop where the logo would pass the image's edge, so a grab that is too small
    // falls through to (-1, -1).
    for (int ly = 3; ly * 10 + 3 + kLogoSize <= img.height; ++ly)
        for (int lx = 3; lx * 10 + 3 + kLogoSize <= img.width; ++lx) {
            bool same = true;
            for (int y = 0; y < kLogoSize && same; ++y)
                for (int x = 0; x < kLogoSize && same; ++x) {
                    // Eight bytes make a row and the lowest bit is the leftmost pixel: x = 10
                    // reads byte 1, bit 2.
                    bool bit = (wendral::kLogoBits[y * 8 + x / 8] >> (x % 8)) & 1;
                    same = img.at(lx * 10 + 3 + x, ly * 10 + 3 + y) == (bit ? fg : bg);
                }
            if (same)
                return {lx, ly};
        }
    return {-1, -1};
}

class WendralX : public xh::XvfbSuite {
  protected:
    Display *dpy() { return xvfb->dpy(); }
    bool start(xh::App &app, std::vector<std::string> args) {
        xh::AppOptions o;
        o.argv = {"wendral"};
        o.argv.insert(o.argv.end(), args.begin(), args.end());
        o.display = xvfb->display();
        return app.start(o);
    }
};

TEST_F(WendralX, DrawsTheLogoInItsBlockInBothColourSchemes) {
    struct Row {
        std::vector<std::string> args;
        uint32_t fg, bg;
    } rows[] = {{{}, 0x000000, 0xffffff}, {{"-r"}, 0xffffff, 0x000000}};
    for (const Row &r : rows) {
        xh::App app;
        ASSERT_TRUE(start(app, r.args));
        Window w = xh::find_window_named(dpy(), "Wendral");
        ASSERT_NE(w, 0u) << app.err();
        xh::Geometry g = xh::root_geometry(dpy(), w);
        EXPECT_EQ(g.x, 12);
        EXPECT_EQ(g.y, 12);
        // 636 x 456 pixels give 63 x 45 whole cells, the numbers behind the bounds below.
        EXPECT_EQ(g.width, 636);
        EXPECT_EQ(g.height, 456);
        std::pair<int, int> at{-1, -1};
        // The program draws in its own time, so the window is grabbed again until the logo shows;
        // `at` keeps the hit for the checks that follow.
        EXPECT_TRUE(xh::eventually(
            8000, [&] { return (at = find_logo(xh::grab(dpy(), w), r.fg, r.bg)).first >= 0; }));
        // first + 7 is the column after the block, so at least three columns must stay free on the
        // right.
        EXPECT_LE(at.first + 7, 63 - 3);
        EXPECT_LE(at.second + 7, 45 - 3);
        xh::Image img = xh::grab(dpy(), w);
        EXPECT_GT(xh::count_pixels(img, r.bg), img.width * img.height / 2) << "background";
        // 63 cells of 10 pixels make 630 across; a door on this side opens one cell, which still
        // leaves more than 600.
        EXPECT_GT(xh::count_pixels(img, r.fg, 0, 0, 630, 1), 600) << "top wall";
        xh::Input in(xvfb->display());
        in.click_at(w, 300, 200, 3);
        EXPECT_EQ(app.wait(15000), 0);
    }
}

TEST_F(WendralX, AResizeThrowsTheMazeAwayAndCarvesOneForTheNewSize) {
    xh::App app;
    ASSERT_TRUE(start(app, {}));
    Window w = xh::find_window_named(dpy(), "Wendral");
    ASSERT_NE(w, 0u);
    // Waiting for the first logo makes sure that the resize meets a maze already laid out.
    ASSERT_TRUE(xh::eventually(
        8000, [&] { return find_logo(xh::grab(dpy(), w), 0, 0xffffff).first >= 0; }));
    XResizeWindow(dpy(), w, 300, 200);
    XSync(dpy(), False);
    // The new grid's bottom wall lies on the window's last row, open only at a door.
    EXPECT_TRUE(xh::eventually(10000, [&] {
        // All conditions are tried on one grab. The height comes first because row 199 is the
        // bottom row only at the new size; 285 of 300 leaves room for a door one cell wide.
        xh::Image img = xh::grab(dpy(), w);
        return img.height == 200 && xh::count_pixels(img, 0, 0, 199, 300, 1) >= 285 &&
               find_logo(img, 0, 0xffffff).first >= 0;
    }));
    xh::Input in(xvfb->display());
    in.click_at(w, 100, 100, 3);
    EXPECT_EQ(app.wait(15000), 0);
}

TEST_F(WendralX, ScreenSizeWindowAndUsage) {
    xh::App app;
    ASSERT_TRUE(start(app, {"-S"}));
    Window w = xh::find_window_named(dpy(), "Wendral");
    ASSERT_NE(w, 0u);
    xh::Geometry g = xh::root_geometry(dpy(), w);
    EXPECT_EQ(g.x, 2);
    EXPECT_EQ(g.y, 2);
    EXPECT_EQ(g.width, 1020);
    EXPECT_EQ(g.height, 764);
    XSizeHints h;
    ASSERT_TRUE(xh::size_hints(dpy(), w, &h));
    // The mask lets other flags be set as well, while the three named ones are all required.
    EXPECT_EQ(h.flags & (USPosition | USSize | PMinSize), USPosition | USSize | PMinSize);
    // 200 is 20 cells of 10 pixels, the smallest grid.
    EXPECT_EQ(h.min_width, 200);
    xh::Input in(xvfb->display());
    in.click_at(w, 10, 10, 3);
    EXPECT_EQ(app.wait(15000), 0);

    xh::App bad;
    ASSERT_TRUE(start(bad, {"-x"}));
    // An unknown option is expected to end with status 0 too; the text is compared whole, with
    // directory and newline.
    EXPECT_EQ(bad.wait(), 0);
    EXPECT_EQ(bad.err(), "usage: " + std::string(SUITE_BIN_DIR) +
                             "/wendral -S -r [-g geometry] [-d display]\n");
}

} // namespace
