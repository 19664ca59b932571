// gaudrin in a real window, reading a fixture shown at /proc/stat in a
// private mount namespace and rewritten between ticks.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editres.h"
#include "launch.h"
#include "meter.h"
#include "textread.h"
#include "xvfb_suite.h"
#include "xwin.h"

namespace {

constexpr uint32_t kBlack = 0x000000;

// Fixture that runs gaudrin with its own temporary directory, which holds the counters, the list
// of mounts and the X resources.
class Gaudrin : public xh::XvfbSuite {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/gaudrin-e2e.XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
        // The counters start at zero, so the shares seen after the next write are computed from
        // that write alone.
        write_stat("cpu  0 0 0 0 0 0 0 0 0 0\nintr 0\n");
        std::ofstream(dir + "/mounts") << dir + "/stat /proc/stat\n";
        // The labels get the font that LabelsAndHost later uses to read them from pixels.
        std::ofstream(dir + "/resources") << "gaudrin*info.font: 6x13\n";
        dpy = xvfb->dpy();
    }
    void TearDown() override {
        // Some tests see the program exit by itself, so it is signalled only if still running.
        if (app.running()) app.kill(SIGTERM);
        app.wait();
        // rmdir() removes only an empty directory, so the files go first.
        for (const char* f : {"/stat", "/mounts", "/resources"}) unlink((dir + f).c_str());
        rmdir(dir.c_str());
    }
    // Rewritten in place: the bind shows the same file.
    void write_stat(const std::string& text) { std::ofstream(dir + "/stat", std::ios::trunc) << text; }
    bool start(std::vector<std::string> args) {
        args.insert(args.begin(), "gaudrin");
        xh::AppOptions o;
        o.argv = args;
        o.display = xvfb->display();
        o.mounts_file = dir + "/mounts";
        o.env = {"XENVIRONMENT=" + dir + "/resources"};
        return app.start(o);
    }
    // The window of each meter, left to right.
    bool find_meters() {
        shell = xh::find_window(dpy, "Gaudrin");
        if (!shell) return false;
        return xh::eventually(5000, [&] {
            // The tree is read afresh on each try. Without clearing, widgets found in an earlier,
            // incomplete tree would be counted again.
            meters.clear();
            labels.clear();
            for (const xh::EditresWidget& w : editres.tree(shell)) {
                if (w.name == "meter") meters.push_back(w.window);
                if (w.name == "info") labels.push_back(w.window);
            }
            // The size check comes first, so meters[3] exists when it is used.
            return meters.size() == 4 && xh::wait_mapped(dpy, meters[3], 100);
        });
    }
    // Needle ink near the point at value v and radius k: black inside a 5x5
    // box (the needle is inverted on the white face).
    static bool ink_near(const xh::Image& img, int v, double k) {
        // The program's own geometry gives the point. In a 100 by 100 meter, value 0 at radius
        // 0.45 lies at (39, 70).
        gaudrin::Point p = gaudrin::dial_point(img.width, img.height, gaudrin::value_angle(v), k);
        return xh::count_pixels(img, kBlack, p.x - 2, p.y - 2, 5, 5) > 0;
    }
    bool needle_at(int dial, int v) {
        xh::Image img = xh::grab(dpy, meters[dial]);
        // Two radii are needed because the thick scale marks begin at 0.75 and put ink there
        // without a needle. 0.45 lies between the hub at 0.1 and the digits around 0.65.
        return ink_near(img, v, 0.45) && ink_near(img, v, 0.75);
    }

    std::string dir;
    Display* dpy = nullptr;
    xh::App app;
    // Member initializers run before SetUp(), hence the check for a missing display.
    xh::Editres editres{xvfb ? xvfb->display() : ""};
    Window shell = 0;
    std::vector<Window> meters, labels;
};

TEST_F(Gaudrin, NeedlesFollowTheCounters) {
    // Ticks of one second instead of the default three keep the waits short.
    ASSERT_TRUE(start({"-update", "1"}));
    ASSERT_TRUE(find_meters()) << app.err();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(xh::eventually(5000, [&] { return needle_at(i, 0); })) << i;
    // idle 50, user 20+5, system 10+5+5+0, wait 5
    write_stat("cpu  20 5 10 50 5 5 5 0 0 0\nintr 0\n");
    // The counters add up to 100 from a baseline of zero, so the sums are themselves the
    // percentages.
    const int want[4] = {50, 25, 20, 5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(xh::eventually(8000, [&] { return needle_at(i, want[i]); })) << "dial " << i;
        EXPECT_FALSE(ink_near(xh::grab(dpy, meters[i]), 0, 0.45)) << "old needle gone " << i;
        // Ten above the target must be blank as well as 0, since a sweep that failed to erase
        // itself would leave more than one needle.
        EXPECT_FALSE(ink_near(xh::grab(dpy, meters[i]), want[i] + 10, 0.45)) << "one needle " << i;
    }
    // No time elapsed: the needles stay where they are through more ticks.
    xh::Image before = xh::grab(dpy, meters[1]);
    // Retried because a grab may catch the repaint halfway. A match also shows that the redraw put
    // the needle back exactly where the sweep had left it.
    ASSERT_TRUE(xh::eventually(5000, [&] {
        // An exposure redraws the face and the needle where it stands.
        XClearArea(dpy, meters[1], 0, 0, 0, 0, True);
        XSync(dpy, False);
        usleep(100 * 1000);
        xh::Image after = xh::grab(dpy, meters[1]);
        return !xh::rect_changed(before, after, 0, 0, after.width, after.height);
    }));
    EXPECT_TRUE(needle_at(1, 25));
}

TEST_F(Gaudrin, LabelsAndHost) {
    // The host given here replaces the machine's own name in the first label.
    ASSERT_TRUE(start({"-host", "far", "-mon", "wait"}));
    ASSERT_TRUE(find_meters()) << app.err();
    ASSERT_EQ(labels.size(), 4u);
    xh::CellFont font(dpy, "6x13");
    const char* want[4] = {"far : Idle", "User", "System", "Wait I/O"};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(xh::eventually(5000, [&] { return xh::window_text(dpy, labels[i], font) == want[i]; }))
            << xh::window_text(dpy, labels[i], font);
    xh::Geometry g = xh::root_geometry(dpy, meters[0]);
    EXPECT_EQ(g.width, 100);
    EXPECT_EQ(g.height, 100);
}

TEST_F(Gaudrin, OneArgumentAloneIsIgnored) {
    // With fewer than two arguments left, parse_options() reads nothing, so the missing value is
    // no error.
    ASSERT_TRUE(start({"-update"}));
    EXPECT_TRUE(find_meters()) << app.err();
    EXPECT_TRUE(app.running());
}

TEST_F(Gaudrin, BadOptionsUsage) {
    const std::vector<std::vector<std::string>> bad = {
        {"-mon", "load"}, {"-update", "2", "-host"}, {"-x", "1"}};
    // The cases are an unknown -mon value, a last option without its value, and an unknown option.
    // wait() sees each run end before the next one starts.
    for (const auto& args : bad) {
        ASSERT_TRUE(start(args));
        EXPECT_EQ(app.wait(), 255) << args[0];
        EXPECT_EQ(app.err(),
                  "gaudril <Toolkit Options> [-host hostname] [-mon sys|user|idle] [-update second]\n")
            << args[0];
    }
}

TEST_F(Gaudrin, NoCountersNoNamelist) {
    // With no counters in the file the lookup of "sysinfo" fails, and main() gives up before the
    // window is realized.
    write_stat("");
    ASSERT_TRUE(start({}));
    EXPECT_EQ(app.wait(), 1);
    EXPECT_EQ(app.err(), "no namelist in /stand/unix\n");
}

}  // namespace
