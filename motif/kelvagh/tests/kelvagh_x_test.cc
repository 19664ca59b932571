// kelvagh as a user meets it on a private server, at chosen times through
// libfaketime in UTC: sizes, hands and dial pixels, the cat moving, alarms
// sounding and acknowledged, bells, iconify and editing the alarm file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>

#include "launch.h"
#include "xinput.h"
#include "xmotif.h"
#include "xvfb_suite.h"
#include "xwin.h"

namespace {

const uint32_t kRed = 0xff0000, kWhite = 0xffffff, kBlack = 0x000000;

// A scratch folder for alarm files and fake editors, removed at the end.
struct Scratch {
    std::string dir;
    Scratch() {
        char t[] = "/tmp/kelvagh-test.XXXXXX";
        dir = mkdtemp(t);
    }
    ~Scratch() { xh::run({"rm", "-rf", dir}); }
    std::string write(const std::string& name, const std::string& text, bool exec = false) {
        std::string p = dir + "/" + name;
        std::ofstream(p) << text;
        if (exec) chmod(p.c_str(), 0755);
        return p;
    }
};

std::string libfaketime() {
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib"}) {
        std::string p = std::string(dir) + "/faketime/libfaketime.so.1";
        if (access(p.c_str(), R_OK) == 0) return p;
    }
    return "libfaketime.so.1";
}

class Kelvagh : public xh::XvfbSuite {
  protected:
    void TearDown() override { stop(); }
    Display* dpy() { return xvfb->dpy(); }
    // Starts kelvagh at `when` (UTC) and waits for its window.
    bool start(const std::vector<std::string>& args, const std::string& when = "",
               const std::vector<std::string>& env = {}) {
        xh::AppOptions o;
        o.argv = {"kelvagh"};
        o.argv.insert(o.argv.end(), args.begin(), args.end());
        o.display = xvfb->display();
        o.env = {"TZ=UTC"};
        o.env.insert(o.env.end(), env.begin(), env.end());
        o.fakes_dir = SUITE_FAKES_DIR;
        if (!when.empty()) {
            // libfaketime preloaded directly: the faketime wrapper names a
            // semaphore by its pid, and one left by any killed run makes a
            // later wrapper with that pid refuse to start.
            o.env.push_back("LD_PRELOAD=" + libfaketime());
            o.env.push_back("FAKETIME=@" + when);
            // It also comes ahead of a sanitized build's runtime.
            const char* asan = getenv("ASAN_OPTIONS");
            o.env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                            "verify_asan_link_order=0");
        }
        stop();
        app = std::make_unique<xh::App>();
        if (!app->start(o)) return false;
        // A sanitized clock under faketime starts slowly on a busy machine.
        top = xh::find_window(dpy(), "Kelvagh", 30000);
        if (!top) ADD_FAILURE() << "no window; stderr: " << app->err();
        return top && xh::wait_mapped(dpy(), top);
    }
    // Ends the running clock and waits until its window is gone, so that
    // the next lookup finds the next clock.
    void stop() {
        if (!app) return;
        app.reset();
        xh::tolerate_vanished_windows();
        xh::eventually(5000, [&] { return !xh::root_geometry(dpy(), top).viewable; });
        top = 0;
    }
    xh::Image shot() { return xh::grab_rgb(dpy(), top); }
    // xdotool's clicks post and choose in this Motif's pop-up menus, where
    // xh::Input's press and release leave the menu down.
    void click_at(Window w, int x, int y) {
        xh::Geometry g = xh::root_geometry(dpy(), w);
        xh::run({"xdotool", "mousemove", std::to_string(g.x + x), std::to_string(g.y + y), "click", "1"},
                nullptr, {"DISPLAY=" + xvfb->display()});
    }
    // The menu's items, top to bottom, once it is up.
    std::vector<Window> menu_items() {
        std::vector<Window> items;
        auto posted = [&] {
            items.clear();
            for (const xh::WindowNode& n : xh::descendants(dpy(), DefaultRootWindow(dpy()))) {
                if (n.depth != 1 || !n.geo.viewable || n.id == top) continue;
                for (const xh::WindowNode& c : xh::descendants(dpy(), n.id))
                    if (c.depth == 2 && c.geo.viewable) items.push_back(c.id);
            }
            return items.size() == 9;
        };
        // A click that lands while a fresh window still settles is lost
        // now and then: click again while the menu is down.
        for (int attempt = 0; attempt < 4 && !posted(); attempt++) {
            click_at(top, 80, 80);
            xh::eventually(1500, posted);
        }
        std::sort(items.begin(), items.end(), [&](Window a, Window b) {
            return xh::root_geometry(dpy(), a).y < xh::root_geometry(dpy(), b).y;
        });
        return items;
    }
    bool choose(int index) {
        std::vector<Window> items = menu_items();
        if (items.size() != 9) return false;
        usleep(300000);  // the menu takes its grab after it shows
        for (int attempt = 0; attempt < 3; attempt++) {
            click_at(items[index], 10, 5);
            if (xh::eventually(1500, [&] { return !xh::root_geometry(dpy(), items[index]).viewable; })) return true;
        }
        return false;
    }
    std::unique_ptr<xh::App> app;
    Window top = 0;
};

TEST_F(Kelvagh, HelpThroughAnotherName) {
    Scratch s;
    std::string link = s.dir + "/foo";
    ASSERT_EQ(symlink((std::string(SUITE_BIN_DIR) + "/kelvagh").c_str(), link.c_str()), 0);
    xh::AppOptions o;
    o.argv = {link, "-help"};
    o.display = xvfb->display();
    app = std::make_unique<xh::App>();
    ASSERT_TRUE(app->start(o));
    EXPECT_EQ(app->wait(), 0);
    std::string out = app->out();
    EXPECT_EQ(out.rfind("Usage: kelvagh [toolkitoptions]\n       [-mode <analog, digital, cat>]\n", 0), 0u) << out;
    EXPECT_NE(out.find("       [-ntails <number]\n       [-help]\n\n"), std::string::npos);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 13);
}

TEST_F(Kelvagh, Sizes) {
    struct Case {
        std::vector<std::string> args;
        int w, h, x, y;
    } cases[] = {
        {{}, 164, 164, -1, -1},
        {{"-geometry", "+10+10"}, 164, 164, 10, 10},
        {{"-mode", "bogus"}, 164, 164, -1, -1},
        {{"-geometry", "200x120"}, 200, 120, -1, -1},
        {{"-mode", "cat", "-geometry", "+30+40"}, 150, 300, 30, 40},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(start(c.args)) << c.args.size();
        xh::Geometry g = xh::root_geometry(dpy(), top);
        EXPECT_EQ(g.width, c.w) << c.w << "x" << c.h;
        EXPECT_EQ(g.height, c.h);
        if (c.x >= 0) {
            EXPECT_EQ(g.x, c.x);
            EXPECT_EQ(g.y, c.y);
        }
        stop();
    }
}

TEST_F(Kelvagh, CatCannotResizeAndDigitalFitsItsText) {
    ASSERT_TRUE(start({"-mode", "cat"}));
    XSizeHints h;
    ASSERT_TRUE(xh::size_hints(dpy(), top, &h));
    EXPECT_EQ(h.min_width, 150);
    EXPECT_EQ(h.max_width, 150);
    EXPECT_EQ(h.min_height, 300);
    EXPECT_EQ(h.max_height, 300);

    ASSERT_TRUE(start({"-mode", "digital"}, "2024-01-08 23:59:30"));
    XFontStruct* f = XLoadQueryFont(dpy(), "fixed");
    ASSERT_NE(f, nullptr);
    const char text[] = "Mon Jan  8 23:59 2024";
    int dir, asc, desc;
    XCharStruct all;
    XTextExtents(f, text, sizeof text - 1, &dir, &asc, &desc, &all);
    xh::Geometry g = xh::root_geometry(dpy(), top);
    EXPECT_EQ(g.width, all.width + 2 * 31);
    EXPECT_EQ(g.height, asc + desc + 20);
    XFreeFont(dpy(), f);
}

// At 03:00:05 the hour hand points at three, the minute hand at twelve and
// the second hand at five seconds.
TEST_F(Kelvagh, AnalogPixels) {
    const std::string at = "2024-01-08 03:00:05";
    auto red_near = [](const xh::Image& i, int x, int y) { return xh::count_pixels(i, kRed, x - 3, y - 3, 7, 7); };
    ASSERT_TRUE(start({"-hd", "red", "-bg", "white", "-fg", "black", "-update", "30"}, at));
    xh::Image i;
    ASSERT_TRUE(xh::eventually(5000, [&] {
        i = shot();
        return i.at(95, 82) == kRed;
    }));
    EXPECT_EQ(i.at(82, 50), kRed) << "minute hand";
    EXPECT_EQ(i.at(40, 40), kWhite) << "background";
    EXPECT_EQ(i.at(152, 82), kBlack) << "three o'clock tick";
    EXPECT_GT(red_near(i, 111, 32), 5) << "second hand";

    ASSERT_TRUE(start({"-hd", "red", "-bg", "white", "-fg", "black", "-update", "31"}, at));
    ASSERT_TRUE(xh::eventually(5000, [&] {
        i = shot();
        return i.at(95, 82) == kRed;
    }));
    EXPECT_EQ(red_near(i, 111, 32), 0) << "no second hand";

    ASSERT_TRUE(start({"-hd", "white", "-bg", "white", "-fg", "black"}, at));
    ASSERT_TRUE(xh::eventually(5000, [&] {
        i = shot();
        return xh::count_pixels(i, kBlack, 78, 76, 33, 13) > 10;
    }));
    EXPECT_EQ(i.at(95, 82), kWhite) << "outline only";
}

// A resized analog face draws its dial for the new size.
TEST_F(Kelvagh, AnalogFollowsAResize) {
    ASSERT_TRUE(start({"-bg", "white", "-fg", "black"}));
    ASSERT_TRUE(xh::eventually(5000, [&] { return shot().at(152, 82) == kBlack; })) << "first drawn";
    xh::run({"xdotool", "windowsize", std::to_string(top), "300", "200"}, nullptr,
            {"DISPLAY=" + xvfb->display()});
    // Radius (200 - 16) / 2 = 92 about (150, 100): the three o'clock tick
    // runs from x 232 to 242.
    EXPECT_TRUE(xh::eventually(5000, [&] {
        xh::Image i = shot();
        return i.width == 300 && i.at(238, 100) == kBlack && i.at(238, 82) == kWhite;
    }));
}

TEST_F(Kelvagh, CatTailAndEyesMove) {
    ASSERT_TRUE(start({"-mode", "cat"}));
    xh::Image first = shot();
    EXPECT_TRUE(xh::eventually(3000, [&] {
        xh::Image now = shot();
        return xh::rect_changed(first, now, 0, 211, 150, 89) && xh::rect_changed(first, now, 49, 30, 54, 23);
    }));
}

bool keeps_changing(const std::function<xh::Image()>& shot, int x, int y, int w, int h, int timeout_ms) {
    return xh::eventually(timeout_ms, [&] {
        xh::Image a = shot();
        usleep(250000);
        return xh::rect_changed(a, shot(), x, y, w, h);
    });
}

const char kMonday[] = "2024-01-08 23:59:57";

TEST_F(Kelvagh, AlarmsThatSound) {
    for (const char* line : {"12:00\tlunch\n", "Tu 0:00\tx\n"}) {
        Scratch s;
        std::string file = s.write("alarms", line);
        ASSERT_TRUE(start({"-alarm", "-file", file}, kMonday)) << line;
        auto grab = [&] { return shot(); };
        EXPECT_TRUE(keeps_changing(grab, 27, 3, 137, 13, 8000)) << "banner scrolls: " << line;
        EXPECT_TRUE(keeps_changing(grab, 3, 3, 15, 15, 3000)) << "indicator blinks: " << line;
    }
}

TEST_F(Kelvagh, AlarmsThatStayQuiet) {
    Scratch s;
    std::string file = s.write("alarms", "Th 0:00\tx\n12:00p\tlunch\n");
    ASSERT_TRUE(start({"-alarm", "-file", file}, kMonday));
    xh::Image before;
    ASSERT_TRUE(xh::eventually(3000, [&] {
        before = shot();
        return xh::count_pixels(before, kBlack, 3, 3, 15, 15) > 0;
    })) << "the indicator shows a pending alarm";
    usleep(500000);  // the first drawing done
    before = shot();
    sleep(5);  // past midnight: nothing may have sounded
    EXPECT_FALSE(xh::rect_changed(before, shot(), 0, 0, 164, 20));
}

TEST_F(Kelvagh, AcknowledgeStopsTheSounding) {
    Scratch s;
    std::string file = s.write("alarms", "0:00\tnow\n");
    ASSERT_TRUE(start({"-alarm", "-file", file}, kMonday));
    auto grab = [&] { return shot(); };
    ASSERT_TRUE(keeps_changing(grab, 27, 3, 137, 13, 8000));
    ASSERT_TRUE(choose(4));
    EXPECT_TRUE(xh::eventually(3000, [&] {
        xh::Image a = shot();
        usleep(600000);
        return !xh::rect_changed(a, shot(), 0, 0, 164, 20);
    }));
}

TEST_F(Kelvagh, AlarmBellRingsEachPeriod) {
    Scratch s;
    std::string file = s.write("alarms", "0:00\tbell\n");
    xh::BellCounter bells(xvfb->display());
    ASSERT_TRUE(start({"-alarm", "-bell", "-period", "10", "-file", file}, kMonday));
    ASSERT_TRUE(bells.wait_for(1, 8000));
    usleep(8000000);
    EXPECT_EQ(bells.count(), 1) << "no second bell before the period";
    ASSERT_TRUE(bells.wait_for(2, 5000));
    // Xvfb reports a bell rung at p per cent of the base volume 50 as
    // 50 + p / 2, rounded: 25 shows as 63, 50 as 75.
    EXPECT_EQ(bells.percents(), (std::vector<int>{63, 63}));
}

TEST_F(Kelvagh, ChimeOnTheHourAndHalfHour) {
    struct Case {
        const char* when;
        std::vector<int> bells;
    } cases[] = {{"2024-01-08 23:59:58", {75, 75}}, {"2024-01-08 00:29:58", {75}}};  // rung at 50
    for (const Case& c : cases) {
        xh::BellCounter bells(xvfb->display());
        ASSERT_TRUE(start({"-chime", "-update", "1"}, c.when));
        ASSERT_TRUE(bells.wait_for(static_cast<int>(c.bells.size()), 6000)) << c.when;
        usleep(1500000);
        EXPECT_EQ(bells.percents(), c.bells) << c.when;
    }
}

TEST_F(Kelvagh, IconifiedClockStops) {
    ASSERT_TRUE(start({"-update", "1", "-hd", "red"}));
    auto grab = [&] { return shot(); };
    ASSERT_TRUE(keeps_changing(grab, 0, 0, 164, 164, 4000));
    long desktop = 3;
    xh::set_property(dpy(), top, "_NET_WM_DESKTOP", "CARDINAL", 32, &desktop, 1);
    XSync(dpy(), False);
    EXPECT_TRUE(keeps_changing(grab, 0, 0, 164, 164, 4000)) << "a desktop change does not stop it";
    xh::set_wm_state(dpy(), top, 3);
    XSync(dpy(), False);
    usleep(1200000);  // a tick already under way may still land
    xh::Image a = shot();
    sleep(3);
    EXPECT_FALSE(xh::rect_changed(a, shot(), 0, 0, 164, 164)) << "iconified";
    xh::set_wm_state(dpy(), top, 1);
    XSync(dpy(), False);
    EXPECT_TRUE(keeps_changing(grab, 0, 0, 164, 164, 4000)) << "resumed";
}

TEST_F(Kelvagh, EditArmsTheNewAlarm) {
    Scratch s;
    std::string file = s.write("alarms", "# none yet\n");
    std::string editor = s.write("add-alarm", "#!/bin/sh\nprintf '0:00\\tedited\\n' >> \"$1\"\n", true);
    ASSERT_TRUE(start({"-file", file}, kMonday, {"EDITOR=" + editor, "REC_DIR=" + s.dir}));
    ASSERT_TRUE(choose(6));
    EXPECT_TRUE(xh::eventually(5000, [&] { return xh::count_pixels(shot(), kBlack, 3, 3, 15, 15) > 0; }));
    EXPECT_EQ(xh::slurp(s.dir + "/xterm.1").rfind("xterm\n-e\n" + editor + "\n" + file + "\n", 0), 0u)
        << xh::slurp(s.dir + "/xterm.1");
    EXPECT_NE(xh::slurp(file).find("0:00\tedited"), std::string::npos);
}

TEST_F(Kelvagh, EditorThatCannotStartChangesNothing) {
    Scratch s;
    std::string file = s.write("alarms", "# none yet\n");
    // Without an xterm on PATH nothing can be started at all.
    ASSERT_TRUE(start({"-file", file}, "", {"EDITOR=no-such-editor", "PATH=/nonexistent"}));
    ASSERT_TRUE(choose(6));
    EXPECT_TRUE(xh::eventually(3000, [&] { return app->err().find("could not start xterm") != std::string::npos; }))
        << app->err();
    EXPECT_TRUE(app->running());
    EXPECT_EQ(xh::slurp(file), "# none yet\n");
}

}  // namespace
