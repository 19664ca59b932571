// tabbin in a real window: its names and hints, the cat found in window
// grabs chasing a warped pointer and falling asleep, and Alt+q.
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <set>

#include "launch.h"
#include "pictures.h"
#include "rgbgrab.h"
#include "xinput.h"
#include "xvfb_suite.h"
#include "xwin.h"

namespace {

using tabbin::kCatSize;

// frame stays -1 when no picture matched; (x, y) is the top left of the 32 x 32 square, not of its
// first black pixel.
struct Seen {
    int frame = -1, x = 0, y = 0;
};

// The cat picture in a grab, matched pixel for pixel against the table.
Seen find_cat(const xh::Image &img) {
    // Finds the leftmost black column and the topmost black row, which may come from different
    // pixels. Starting at the image size lets the first black pixel replace both.
    int bx = img.width, by = img.height;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.at(x, y) == 0) {
                bx = std::min(bx, x);
                by = std::min(by, y);
            }
    // Starts at 1 because the blank picture has no black pixel to line up with.
    for (int f = 1; f < tabbin::kCatCount; ++f) {
        const unsigned char *bits = tabbin::kCatBits[f];
        int fx = kCatSize, fy = kCatSize; // the picture's first black column and row
        for (int y = 0; y < kCatSize; ++y)
            for (int x = 0; x < kCatSize; ++x)
                if (tabbin::picture_bit(bits, kCatSize, x, y)) {
                    fx = std::min(fx, x);
                    fy = std::min(fy, y);
                }
        // Lining up the first black column and row gives the one place where the picture could be:
        // black from column 30 in a picture whose black starts at column 6 puts the square at 24.
        int ox = bx - fx, oy = by - fy;
        bool same = true;
        for (int y = 0; y < kCatSize && same; ++y)
            for (int x = 0; x < kCatSize && same; ++x) {
                int ix = ox + x, iy = oy + y;
                // Parts of the square outside the grab cannot be compared, so they do not count
                // against the match.
                if (ix < 0 || iy < 0 || ix >= img.width || iy >= img.height)
                    continue;
                bool black = img.at(ix, iy) == 0;
                // White pixels must agree as well, or a picture would match any other that
                // contains its black ones.
                same = black == tabbin::picture_bit(bits, kCatSize, x, y);
            }
        if (same)
            return {f, ox, oy};
    }
    return {};
}

class TabbinX : public xh::XvfbSuite {
  protected:
    Display *dpy() { return xvfb->dpy(); }
    xh::AppOptions on_display(std::vector<std::string> argv) {
        xh::AppOptions o;
        o.argv = std::move(argv);
        o.display = xvfb->display();
        return o;
    }
};

TEST_F(TabbinX, NamesIconAndIconicStartThenAltQEnds) {
    xh::App app;
    ASSERT_TRUE(
        app.start(on_display({"tabbin", "-title", "Kitty", "-iconic", "-geometry", "+30+40"})));
    Window w = xh::find_window_named(dpy(), "Kitty");
    ASSERT_NE(w, 0u) << app.err();
    EXPECT_EQ(xh::wm_icon_name(dpy(), w), "Kitty");
    xh::Geometry g = xh::root_geometry(dpy(), w);
    // 30 from -geometry plus the border of 2.
    EXPECT_EQ(g.x, 32); // inside the 2-pixel border
    EXPECT_EQ(g.y, 42);
    EXPECT_EQ(g.width, 320);
    EXPECT_EQ(g.height, 256);
    XWMHints *h = XGetWMHints(dpy(), w);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->flags & IconPixmapHint);
    EXPECT_NE(h->icon_pixmap, 0u);
    EXPECT_TRUE(h->flags & StateHint);
    // This is a request to a window manager, so the test reads the hint and not whether the window
    // is really an icon.
    EXPECT_EQ(h->initial_state, IconicState);
    XFree(h);

    xh::Input in(xvfb->display());
    // With no window holding the focus, keys go to the one under the pointer, so the pointer has
    // to be inside before a key is sent.
    in.move_to(w, 100, 100);
    ASSERT_TRUE(in.chord("q"));
    ASSERT_TRUE(in.chord("alt+Q")); // Mod1 with the capital
    EXPECT_EQ(app.wait(), 0) << app.err();
}

TEST_F(TabbinX, DefaultsNameTheWindowAfterTheProgramInTheNormalState) {
    xh::App app;
    ASSERT_TRUE(app.start(on_display({"tabbin"})));
    Window w = 0;
    // The window appears some time after the start. main names it before mapping it, so once it is
    // viewable the names can be read.
    xh::eventually(5000, [&] {
        for (const xh::WindowNode &n : xh::descendants(dpy(), DefaultRootWindow(dpy())))
            if (n.depth == 1 && n.geo.viewable && n.geo.width == 320)
                w = n.id;
        return w != 0;
    });
    ASSERT_NE(w, 0u);
    std::string name = xh::wm_name(dpy(), w);
    // The title falls back to argv[0], which may carry a path, so just the six letters at the end
    // are compared.
    EXPECT_EQ(name.substr(name.size() - 6), "tabbin");
    EXPECT_EQ(xh::wm_icon_name(dpy(), w), name);
    // The default x of 1 plus the border of 2.
    EXPECT_EQ(xh::root_geometry(dpy(), w).x, 3);
    XWMHints *h = XGetWMHints(dpy(), w);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->initial_state, NormalState);
    XFree(h);
    xh::Input in(xvfb->display());
    in.move_to(w, 10, 10);
    in.chord("alt+q");
    EXPECT_EQ(app.wait(), 0);
}

// With a short tick the cat is seen running toward the pointer with the
// running pictures and then asleep where the pointer rests.
void chase(xh::Xvfb &x) {
    Display *dpy = x.dpy();
    xh::App app;
    xh::AppOptions o;
    // At 20 ms a tick the 42 ticks from rest to sleep take 0.84 s, against 5.25 s at the default
    // rate, so the whole chase fits in the wait below.
    o.argv = {"tabbin", "-title", "Chase", "-time", "20000", "-geometry", "+500+300"};
    o.display = x.display();
    ASSERT_TRUE(app.start(o));
    Window w = xh::find_window_named(dpy, "Chase");
    ASSERT_NE(w, 0u) << app.err();
    xh::Input in(x.display());
    in.move_to(w, 40, 40); // the cat ends with its bottom middle there: at (24, 8)

    std::set<int> frames;
    Seen first, last;
    bool running_between = false;
    xh::eventually(8000, [&] {
        Seen s = find_cat(xh::grab_rgb(dpy, w));
        if (s.frame < 0)
            return false;
        if (first.frame < 0)
            first = s;
        frames.insert(s.frame);
        // Pictures 9 to 24 are the running ones. The strict bounds leave out the start at 152 and
        // the end at 24, so a jump from one to the other would not count.
        if (s.frame >= 9 && s.frame <= 24 && s.x < 152 && s.x > 24)
            running_between = true;
        last = s;
        // Picture 6 or 7 is the sleeping cat and ends the polling, with `last` already holding
        // where it lies.
        return s.frame == 6 || s.frame == 7;
    });
    EXPECT_EQ(first.x, 152);
    EXPECT_EQ(first.y, 120);
    EXPECT_TRUE(running_between);
    // The aim point goes from (168, 152) to (40, 40), a way of (-128, -112). Its sine is 112 / 170
    // = 0.66, between the thresholds 0.38 and 0.92, so the run is diagonal.
    EXPECT_TRUE(frames.count(17) || frames.count(18)) << "no up-left running picture";
    EXPECT_TRUE(last.frame == 6 || last.frame == 7) << "last picture " << last.frame;
    EXPECT_EQ(last.x, 24);
    EXPECT_EQ(last.y, 8);
    in.chord("alt+q");
    EXPECT_EQ(app.wait(), 0);
}

TEST_F(TabbinX, TheCatRunsToTheWarpedPointerAndFallsAsleep) {
    chase(*xvfb);
}

TEST(TabbinDepth8, TheCatRunsAndSleepsOnAPseudoColorScreenToo) {
    // Uses a server of its own with 8-bit pixels. The tiles must follow the depth read from the
    // window here, and black and white their pixel values on this screen.
    xh::Xvfb x;
    ASSERT_TRUE(x.start({}, "1024x768x8"));
    chase(x);
}

TEST_F(TabbinX, ADisplayThatCannotBeOpenedIsNamed) {
    xh::App app;
    ASSERT_TRUE(app.start(xh::AppOptions{{"tabbin", "-display", ":4093"}, "", {}, "", "", ""}));
    // Waiting for the end first means the whole message has been written when it is read. The
    // search starts at the colon because the program name before it may be a path.
    EXPECT_EQ(app.wait(), 1);
    std::string err = app.err();
    EXPECT_NE(err.find(": Can't open display :4093.\n"), std::string::npos) << err;
}

} // namespace
