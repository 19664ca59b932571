// dogs as a user meets it, on a private server: its silent exit without
// dogs.uid, its display failure, barking with the bell and wagging.
#include <gtest/gtest.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>

#include "launch.h"
#include "xinput.h"
#include "xmotif.h"
#include "xvfb_suite.h"
#include "xwin.h"

namespace {

// The first dog of dogs.uid: bell volume 50, barkTime 600 ms, wagTime 100 ms.
constexpr int kBarkMs = 600, kWagMs = 100, kBellPercent = 75;

class Dogs {
  public:
    explicit Dogs(xh::Xvfb* x) : dpy(x->dpy()), in(x->display()) {
        xh::AppOptions o;
        o.argv = {"dogs"};
        o.display = x->display();
        started = app.start(o) && (top = xh::find_client(dpy, "Dogs")) != 0 && find_dogs();
    }
    // The three dogs: the windows of the Dog's preferred size, left to right.
    bool find_dogs() {
        return xh::eventually(5000, [&] {
            std::vector<xh::WindowNode> found;
            for (const xh::WindowNode& n : xh::descendants(dpy, top))
                if (n.geo.width >= 152 && n.geo.width <= 170 && n.geo.height >= 91 &&
                    n.geo.height <= 110 && n.geo.viewable)
                    found.push_back(n);
            std::sort(found.begin(), found.end(), [](const xh::WindowNode& a, const xh::WindowNode& b) {
                return a.geo.x < b.geo.x;
            });
            dogs.clear();
            for (const xh::WindowNode& n : found) dogs.push_back(n.id);
            return dogs.size() == 3;
        });
    }
    // The picture inside the dog's shadow and highlight (which focus changes).
    std::vector<uint32_t> look(int i = 0) {
        xh::Image img = xh::grab(dpy, dogs[i]);
        std::vector<uint32_t> inner;
        for (int y = 8; y < img.height - 8; y++)
            for (int x = 8; x < img.width - 8; x++) inner.push_back(img.at(x, y));
        return inner;
    }
    // Button 2 on a dog, with Shift held when asked.
    void button2(int i, bool shift) {
        Display* d = in.dpy();
        KeyCode k = XKeysymToKeycode(d, XK_Shift_L);
        if (shift) XTestFakeKeyEvent(d, k, True, CurrentTime);
        in.click_at(dogs[i], 80, 50, 2);
        if (shift) XTestFakeKeyEvent(d, k, False, CurrentTime);
        in.sync();
    }
    Display* dpy;
    xh::Input in;
    xh::App app;
    bool started = false;
    Window top = 0;
    std::vector<Window> dogs;
};

class DogsX : public xh::XvfbSuite {
  protected:
    static void SetUpTestSuite() {
        XvfbSuite::SetUpTestSuite();
        xh::tolerate_vanished_windows();
    }
};

TEST_F(DogsX, ClickBarksOnceWithItsBellAndTheStillPictureComesBack) {
    xh::BellCounter bells(xvfb->display());
    Dogs d(xvfb);
    ASSERT_TRUE(d.started) << d.app.err();
    std::vector<uint32_t> still = d.look();
    d.in.click_at(d.dogs[0], 80, 50);
    ASSERT_TRUE(bells.wait_for(1));
    EXPECT_EQ(bells.percents(), std::vector<int>({kBellPercent}));
    EXPECT_TRUE(xh::eventually(kBarkMs / 2, [&] { return d.look() != still; }));
    usleep(kBarkMs * 1000);
    EXPECT_TRUE(xh::eventually(2000, [&] { return d.look() == still; }));
    usleep(200000);
    EXPECT_EQ(bells.count(), 1);
}

TEST_F(DogsX, Button2WagsAndShiftButton2Stops) {
    Dogs d(xvfb);
    ASSERT_TRUE(d.started) << d.app.err();
    std::vector<uint32_t> still = d.look();
    d.button2(0, false);
    // Wagging: the tail leaves the still picture and comes back to it.
    ASSERT_TRUE(xh::eventually(3 * kWagMs, [&] { return d.look() != still; }));
    EXPECT_TRUE(xh::eventually(3 * kWagMs, [&] { return d.look() == still; }));
    // It goes on: several changes within ten periods.
    int changes = 0;
    std::vector<uint32_t> last = d.look();
    for (int i = 0; i < 40; i++) {
        usleep(kWagMs * 1000 / 4);
        std::vector<uint32_t> now = d.look();
        if (now != last) changes++;
        last = now;
    }
    EXPECT_GE(changes, 3);
    d.button2(0, true);
    usleep(2 * kWagMs * 1000);
    std::vector<uint32_t> stopped = d.look();
    usleep(5 * kWagMs * 1000);
    EXPECT_EQ(d.look(), stopped);
    EXPECT_TRUE(d.app.running());
}

TEST_F(DogsX, TheUidArgumentsReachDogCreate) {
    Dogs d(xvfb);
    ASSERT_TRUE(d.started) << d.app.err();
    // dogs.uid places each dog at (10, 10) of its Square board.
    for (Window w : d.dogs) {
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(d.dpy, w, &a));
        EXPECT_EQ(a.x, 10);
        EXPECT_EQ(a.y, 10);
    }
}

TEST_F(DogsX, KeysWAndSStartAndStopTheWag) {
    Dogs d(xvfb);
    ASSERT_TRUE(d.started) << d.app.err();
    std::vector<uint32_t> still = d.look(1);
    d.in.click_at(d.dogs[1], 80, 50);  // a bark gives it the focus
    usleep(1200000);                    // its bark ends (1000 ms)
    ASSERT_EQ(d.look(1), still);
    d.in.type("W");
    d.in.sync();
    EXPECT_TRUE(xh::eventually(1000, [&] { return d.look(1) != still; }));
    d.in.type("S");
    d.in.sync();
    usleep(400000);
    std::vector<uint32_t> stopped = d.look(1);
    usleep(600000);
    EXPECT_EQ(d.look(1), stopped);
}

TEST(DogsStart, WithoutDogsUidItEndsSilentlyWithStatusZero) {
    char tmpl[] = "/tmp/dogs-empty.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    xh::Xvfb x;
    ASSERT_TRUE(x.start());
    xh::App app;
    xh::AppOptions o;
    o.argv = {"dogs"};
    o.display = x.display();
    o.env = {"UIDPATH=" + std::string(tmpl) + "/%U"};
    ASSERT_TRUE(app.start(o));
    EXPECT_EQ(app.wait(), 0);
    EXPECT_EQ(app.out(), "");
    EXPECT_EQ(app.err(), "");
    rmdir(tmpl);
}

TEST(DogsStart, WithoutADisplayItSaysSoAndExitsOne) {
    xh::App app;
    xh::AppOptions o;
    o.argv = {"dogs"};
    ASSERT_TRUE(app.start(o));
    EXPECT_EQ(app.wait(), 1);
    EXPECT_NE(app.err().find("dogs:  Can't open display\n"), std::string::npos) << app.err();
}

}  // namespace
