// vantrel on depth 8 (the row bytes are the pixels) and depth 24 (the bytes
// through our ramp), driven by XTest input that still arrives while the
// program holds its server grab.
#include <gtest/gtest.h>
// X after gtest: its macros (None, Bool) would break gtest's templates.
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <map>
#include <memory>

#include "editres.h"
#include "fractal.h"
#include "launch.h"
#include "xinput.h"
#include "xwin.h"

namespace {

using namespace xh;
using namespace vantrel;
using vantrel::Region;  // not Xlib's

std::map<int, std::unique_ptr<Xvfb>> servers;

Xvfb* server(int depth) {
    std::unique_ptr<Xvfb>& s = servers[depth];
    if (!s) {
        s = std::make_unique<Xvfb>();
        if (!s->start({}, "1024x768x" + std::to_string(depth))) return nullptr;
    }
    return s.get();
}

class Vantrel : public ::testing::TestWithParam<int> {
  protected:
    static void TearDownTestSuite() { servers.clear(); }

    void SetUp() override {
        xvfb = server(GetParam());
        ASSERT_NE(xvfb, nullptr);
        dpy = xvfb->dpy();
        ASSERT_EQ(DefaultDepth(dpy, DefaultScreen(dpy)), GetParam());
        ASSERT_TRUE(eventually(5000, [&] { return find_window(dpy, "Vantrel", 0) == 0; }));
        AppOptions o;
        o.argv = {"vantrel"};
        o.display = xvfb->display();
        ASSERT_TRUE(app.start(o));
        shell = find_window(dpy, "Vantrel");
        ASSERT_NE(shell, 0u);
        Editres er(xvfb->display());
        tree = er.tree(shell);
        std::optional<EditresWidget> w = find_widget(tree, "window");
        ASSERT_TRUE(w) << er.error();
        window = w->window;
        input = std::make_unique<Input>(xvfb->display());
        Geometry g = root_geometry(dpy, window);
        ASSERT_EQ(g.width, 150);
        ASSERT_EQ(g.height, 150);
    }
    void TearDown() override {
        // The Julia window is the program's; it goes with the program.
        if (app.running()) app.kill(SIGTERM);
        app.wait();
    }

    void press_button(const char* name) {
        std::optional<EditresWidget> b = find_widget(tree, name);
        ASSERT_TRUE(b) << name;
        Geometry g = root_geometry(dpy, b->window);
        input->click_at(b->window, g.width / 2, g.height / 2);
        input->sync();
    }
    // After Zoom or Julia: the program is reading the drawing window's
    // buttons once it has selected them.
    bool listening() {
        return eventually(5000, [&] {
            XWindowAttributes a;
            XGetWindowAttributes(dpy, window, &a);
            return (a.all_event_masks & ButtonReleaseMask) != 0;
        });
    }
    // The whole drag goes out in one flush on the XTest connection, with
    // no round trip between press and release: while the program holds
    // its server grab this connection was not served (measured), though
    // it asked to be.
    void drag(int x0, int y0, int x1, int y1) {
        Geometry g = root_geometry(dpy, window);
        Display* d = input->dpy();
        XTestFakeMotionEvent(d, -1, g.x + x0, g.y + y0, CurrentTime);
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeMotionEvent(d, -1, g.x + (x0 + x1) / 2, g.y + (y0 + y1) / 2, CurrentTime);
        XTestFakeMotionEvent(d, -1, g.x + x1, g.y + y1, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XFlush(d);
    }

    // The pixel as the program meant it: the byte itself at depth 8, its
    // ramp colour at depth 24.
    uint32_t want(uint8_t byte) const { return GetParam() == 8 ? byte : ramp_rgb(byte); }
    std::vector<uint32_t> row_of(Window w, int row, int width) {
        std::vector<uint32_t> out(width);
        if (GetParam() == 8) {
            XImage* img = XGetImage(dpy, w, 0, row, width, 1, AllPlanes, ZPixmap);
            for (int c = 0; c < width; ++c) out[c] = static_cast<uint32_t>(XGetPixel(img, c, 0));
            XDestroyImage(img);
        } else {
            Image img = grab(dpy, w);
            for (int c = 0; c < width; ++c) out[c] = img.at(c, row);
        }
        return out;
    }
    std::vector<uint32_t> expected_mandel_row(const Region& r, int row, int width, int noted_h) {
        std::vector<uint8_t> bytes(width);
        mandel_picture_row(r, mandel_frame(r, width, noted_h), row, width, 256, false, bytes.data());
        std::vector<uint32_t> out;
        for (uint8_t b : bytes) out.push_back(want(b));
        return out;
    }
    // Waits until the last row is drawn, then compares the rows asked for.
    void expect_mandel(const Region& r, std::initializer_list<int> rows, int height = 150,
                       int noted_h = 150) {
        ASSERT_TRUE(eventually(5000, [&] {
            return row_of(window, height - 1, 150) == expected_mandel_row(r, height - 1, 150, noted_h);
        }));
        for (int row : rows)
            EXPECT_EQ(row_of(window, row, 150), expected_mandel_row(r, row, 150, noted_h)) << row;
    }
    bool blank() {
        std::vector<uint32_t> row = row_of(window, 75, 150);
        return row == std::vector<uint32_t>(150, row[0]);
    }

    Xvfb* xvfb = nullptr;
    Display* dpy = nullptr;
    App app;
    Window shell = 0, window = 0;
    std::vector<EditresWidget> tree;
    std::unique_ptr<Input> input;
};

std::string zoom_line(const Region& z) {
    char buf[200];
    snprintf(buf, sizeof buf, "zoom: lx, ux, ly, uy = %f %f %f %f\n", z.lx, z.ux, z.ly, z.uy);
    return buf;
}

TEST_P(Vantrel, MandelDrawsEveryPixel) {
    EXPECT_TRUE(blank()) << "nothing is drawn at start-up";
    press_button("mandel");
    expect_mandel(kInitial, {0, 1, 40, 75, 110, 149});
    // Points of the set at the colour limit 256 wrap to 16, as far points do.
    EXPECT_EQ(row_of(window, 75, 150)[100], want(16));
}

TEST_P(Vantrel, ZoomEitherWayAndUnzoom) {
    press_button("mandel");
    expect_mandel(kInitial, {});
    press_button("zoom");
    ASSERT_TRUE(listening());
    drag(30, 40, 90, 120);
    Region z = zoom_region(kInitial, 30, 40, 90, 120, 150, 150);
    ASSERT_TRUE(eventually(5000, [&] { return app.out() == zoom_line(z); })) << app.out();
    expect_mandel(z, {0, 60, 120});
    press_button("unzoom");
    expect_mandel(kInitial, {0, 75});
    press_button("zoom");
    drag(90, 120, 30, 40);
    ASSERT_TRUE(eventually(5000, [&] { return app.out() == zoom_line(z) + zoom_line(z); }))
        << app.out();
    expect_mandel(z, {30});
    // Unzoom past the initial region redraws the initial region.
    press_button("unzoom");
    expect_mandel(kInitial, {});
    press_button("clear");
    ASSERT_TRUE(eventually(5000, [&] { return blank(); }));
    press_button("unzoom");
    expect_mandel(kInitial, {0, 75});
}

TEST_P(Vantrel, JuliaOfAClickedPoint) {
    press_button("mandel");
    expect_mandel(kInitial, {});
    press_button("julia");
    ASSERT_TRUE(listening());
    input->click_at(window, 100, 40);
    double a, b;
    region_point(kInitial, 100, 40, 150, 150, &a, &b);
    char line[100], name[100];
    snprintf(line, sizeof line, "julia: a = %f, b = %f\n", a, b);
    snprintf(name, sizeof name, "%f + %fi", a, b);
    ASSERT_TRUE(eventually(5000, [&] { return app.out() == line; })) << app.out();
    Window jw = find_window_named(dpy, name);
    ASSERT_NE(jw, 0u);
    Geometry g = root_geometry(dpy, jw);
    EXPECT_EQ(g.width, 200);
    EXPECT_EQ(g.height, 200);
    auto julia_row = [&](int r, bool mirror) {
        std::vector<uint8_t> row(200), m(200);
        julia_rows(a, b, r, 200, 200, 256, false, row.data(), m.data());
        std::vector<uint32_t> out;
        for (uint8_t v : mirror ? m : row) out.push_back(want(v));
        return out;
    };
    // Row 100, the middle, is drawn last.
    EXPECT_TRUE(eventually(5000, [&] { return row_of(jw, 100, 200) == julia_row(100, false); }));
    std::vector<uint32_t> top = julia_row(50, false), bottom = julia_row(50, true);
    EXPECT_EQ(row_of(jw, 50, 200), top);
    EXPECT_EQ(row_of(jw, 150, 200), bottom);
}

TEST_P(Vantrel, HeightOnlyResizeKeepsTheVerticalStep) {
    press_button("mandel");
    expect_mandel(kInitial, {});
    Geometry s = root_geometry(dpy, shell);
    XResizeWindow(dpy, shell, s.width, s.height + 50);
    XSync(dpy, False);
    ASSERT_TRUE(eventually(5000, [&] { return root_geometry(dpy, window).height == 200; }))
        << root_geometry(dpy, window).height;
    ASSERT_EQ(root_geometry(dpy, window).width, 150);
    press_button("mandel");
    expect_mandel(kInitial, {0, 100, 150, 190}, 200, 150);
    EXPECT_NE(expected_mandel_row(kInitial, 100, 150, 150), expected_mandel_row(kInitial, 100, 150, 200))
        << "the two steps must show apart";
}

TEST_P(Vantrel, ZoomBeforeMandelDoesNothing) {
    press_button("zoom");
    press_button("julia");
    press_button("unzoom");
    input->click_at(window, 20, 20);
    press_button("mandel");
    expect_mandel(kInitial, {10});
    EXPECT_EQ(app.out(), "");
    press_button("quit");
    EXPECT_EQ(app.wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Depth, Vantrel, ::testing::Values(8, 24));

}  // namespace
