// quenfold in a real window, started under faketime at chosen times: the
// figures read back from pixels segment by segment, the bells the server
// rang, the alarm's flash, setting the alarm by clicks, the keys, the usage.
#include <gtest/gtest.h>

#include <unistd.h>

#include "engine.h"
#include "launch.h"
#include "textread.h"
#include "xinput.h"
#include "xvfb_suite.h"
#include "xwin.h"

namespace {

const uint32_t kInk = 0x000000, kPaper = 0xFFFFFF;
const char kLibFaketime[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

class QuenfoldX : public xh::XvfbSuite {
  protected:
    Display* dpy() { return xvfb->dpy(); }

    // Starts the clock at `when` (local time, UTC) and returns the widget's
    // window once it shows.
    Window start(xh::App& app, const std::string& when, std::vector<std::string> args) {
        xh::AppOptions o;
        o.argv = {"quenfold"};
        o.argv.insert(o.argv.end(), args.begin(), args.end());
        o.display = xvfb->display();
        // faketime's library preloaded straight into the clock: faketime(1)
        // itself forks, and ending it would leave the clock running. With
        // the sanitizer runtime ASan's link-order check refuses the library.
        o.env = {"TZ=UTC", "LD_PRELOAD=" + std::string(kLibFaketime),
                 "FAKETIME=@2026-03-05 " + when, "ASAN_OPTIONS=verify_asan_link_order=0"};
        // A clock of an earlier case may still be going away.
        xh::eventually(5000, [&] { return xh::find_window(dpy(), "QuenFold", 0) == 0; });
        if (!app.start(o)) return 0;
        return widget_of(xh::find_window(dpy(), "QuenFold"));
    }
    Window widget_of(Window shell) {
        if (!shell) return 0;
        Window w = 0;
        xh::eventually(5000, [&] {
            for (const xh::WindowNode& n : xh::descendants(dpy(), shell))
                if (n.depth == 1 && n.geo.viewable) w = n.id;
            return w != 0;
        });
        return w;
    }
};

// The four figures as the window shows them: each segment is lit when the
// pixel at the middle of its polygon has ink. ' ' is a figure with no
// segment lit, '?' one that is no figure.
std::string read_figures(const xh::Image& img, const qf::Layout& l, uint32_t ink = kInk) {
    std::string out;
    for (int i = 0; i < 4; ++i) {
        int mask = 0;
        for (int s = 0; s < qf::kSegments; ++s) {
            int sx = 0, sy = 0;
            for (const qf::Point& p : l.seg[s]) sx += p.x, sy += p.y;
            int n = static_cast<int>(l.seg[s].size());
            int x = l.fig_x[i] + sx / n, y = l.fig_y + sy / n;
            if (x >= 0 && y >= 0 && x < img.width && y < img.height && img.at(x, y) == ink)
                mask |= 1 << s;
        }
        char c = mask ? '?' : ' ';
        for (char d = '0'; d <= '9'; ++d)
            if (qf::segment_mask(d, false) == mask || qf::segment_mask(d, true) == mask) c = d;
        out += c;
    }
    return out;
}

// Waits until the figures read `want`; returns what they read last.
std::string wait_figures(Display* dpy, Window w, const qf::Layout& l, const std::string& want,
                         int ms = 5000) {
    std::string got;
    xh::eventually(ms, [&] {
        got = read_figures(xh::grab(dpy, w), l);
        return got == want;
    });
    return got;
}

TEST_F(QuenfoldX, BadArgumentsPrintTheUsageAndExitOne) {
    xh::App app;
    xh::AppOptions o;
    o.argv = {"quenfold", "-seconds", "stray", "two words"};
    o.display = xvfb->display();
    ASSERT_TRUE(app.start(o));
    EXPECT_EQ(app.wait(), 1);
    EXPECT_EQ(app.err(), "Invalid Args: \"stray\" \"two words\"\n"
                         "usage: quenfold [-options ...]\n"
                         "where options include:\n"
                         "    -bg color\t\t\tbackground color\n"
                         "    -fg color\t\t\tforeground color\n"
                         "    -fn font\t\t\tfont name\n"
                         "    -geometry geom\t\tsize of mailbox\n"
                         "    -display host:dpy\t\tX server to contact\n"
                         "    -seconds [on/off]\t\tdisplay seconds\n"
                         "    -miltime [on/off]\t\tdisplay time in 24 hour format\n"
                         "    -bell [on/off]\t\tring bell each half hour\n"
                         "    -scroll [on/off]\t\tturn on/off scrolling of numbers\n"
                         "    -date \"date format\"\tshow the date in specified format\n"
                         "    -alarm [on/off]\t\tturn on/off alarm\n"
                         "    -alarmTime hh:mm\t\tTime alarm goes off\n"
                         "    -tails\t\t\tput tails on 6 and 9\n"
                         "    -fade\t\t\tfade numbers\n"
                         "    -fadeRate\t\t\twait between fade steps (in msec)\n");
    EXPECT_EQ(app.out(), "");
}

TEST_F(QuenfoldX, ABadAlarmTimeWarnsAndTheWidgetIsNamedAfterTheProgram) {
    // A second name for the program: the shell and the widget take it.
    xh::App app;
    char tmpl[] = "/tmp/quenfold-name.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string link = std::string(tmpl) + "/wallclock";
    ASSERT_EQ(symlink(SUITE_BIN_DIR "/quenfold", link.c_str()), 0);
    xh::AppOptions o;
    o.argv = {link, "-alarmTime", "24:00", "-xrm", "wallclock.wallclock.width: 300", "-xrm",
              "*Quenfold.height: 90"};
    o.display = xvfb->display();
    ASSERT_TRUE(app.start(o));
    Window shell = xh::find_window(dpy(), "QuenFold");
    ASSERT_NE(shell, 0u) << app.err();
    EXPECT_EQ(xh::wm_class(dpy(), shell).first, "wallclock");
    Window w = widget_of(shell);
    ASSERT_NE(w, 0u);
    xh::Geometry g = xh::root_geometry(dpy(), w);
    EXPECT_EQ(g.width, 300);
    EXPECT_EQ(g.height, 90);
    EXPECT_NE(app.err().find("Alarm Time is in incorrect format."), std::string::npos) << app.err();
    unlink(link.c_str());
    rmdir(tmpl);
}

TEST_F(QuenfoldX, FiguresAtDesignSizeAndDoubleSize) {
    int ink_at[3] = {0, 0, 0};
    for (int scale : {1, 2}) {
        xh::App app;
        std::string wd = std::to_string(256 * scale), ht = std::to_string(80 * scale);
        Window w = start(app, "12:34:10",
                         {"-miltime", "-xrm", "*Quenfold.width: " + wd, "-xrm",
                          "*Quenfold.height: " + ht});
        ASSERT_NE(w, 0u) << app.err();
        qf::Layout l = qf::layout(256 * scale, 80 * scale, 0, false, true);
        EXPECT_EQ(wait_figures(dpy(), w, l, "1234"), "1234") << scale;
        xh::Image img = xh::grab(dpy(), w);
        ASSERT_EQ(img.width, 256 * scale);
        // Every length doubles, so the ink of each figure covers four times
        // the pixels; and the ink of figure 1 starts where it should.
        ink_at[scale] = xh::count_pixels(img, kInk);
        EXPECT_GT(ink_at[scale], 3000 * scale * scale);
        int first = img.width;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (img.at(x, y) == kInk) first = std::min(first, x);
        // The 1's right segments at 5 + 48 - 6: inner edge of the lower right.
        EXPECT_NEAR(first, scale * 47, 2) << scale;
        // The colon: two dots in the gap between the second and third figure.
        EXPECT_GT(xh::count_pixels(img, kInk, scale * 106, 0, scale * 30, img.height), 20 * scale);
    }
    // Within 5%: the 2-pixel insets of the segments do not scale.
    EXPECT_NEAR(ink_at[2], 4 * ink_at[1], ink_at[1] / 5);
}

TEST_F(QuenfoldX, TwelveHourDisplayHidesTheLeadingZero) {
    xh::App app;
    Window w = start(app, "09:05:10", {});
    ASSERT_NE(w, 0u) << app.err();
    qf::Layout l = qf::layout(256, 80, 0, false, false);
    EXPECT_EQ(wait_figures(dpy(), w, l, " 905"), " 905");
    // Nothing of the hidden figure shows left of the first 9.
    xh::Image img = xh::grab(dpy(), w);
    EXPECT_EQ(xh::count_pixels(img, kInk, 0, 0, l.fig_x[1], img.height), 0);
}

TEST_F(QuenfoldX, HalfHourBellsWithTheirVolume) {
    struct Case {
        const char* when;
        std::vector<std::string> args;
        int bells;
        const char* after;
    } cases[] = {
        {"09:59:57", {"-bell"}, 2, "1000"},
        {"10:29:57", {"-bell", "-miltime"}, 1, "1030"},
        {"10:29:58", {"-bell", "-seconds", "-miltime"}, 1, "1030"},
    };
    for (const Case& c : cases) {
        xh::BellCounter bells(xvfb->display());
        xh::App app;
        Window w = start(app, c.when, c.args);
        ASSERT_NE(w, 0u) << app.err();
        bool secs = c.args.size() > 2;
        qf::Layout l = qf::layout(256, 80, 0, secs, c.args.size() > 1);
        EXPECT_EQ(wait_figures(dpy(), w, l, c.after, 8000), c.after) << c.when;
        ASSERT_TRUE(bells.wait_for(c.bells, 3000)) << c.when << ": " << bells.count();
        // No further bell in the next seconds (with seconds: ticks at :01, :02).
        usleep(2200 * 1000);
        EXPECT_EQ(bells.count(), c.bells) << c.when;
        for (int p : bells.percents()) EXPECT_EQ(p, 75) << "volume 50";
    }
}

TEST_F(QuenfoldX, TheAlarmFlashesFiveSecondsThenTheColoursComeBack) {
    xh::BellCounter bells(xvfb->display());
    xh::App app;
    Window w = start(app, "07:29:58", {"-alarm", "-alarmTime", "07:30", "-bell"});
    ASSERT_NE(w, 0u) << app.err();
    EXPECT_EQ(xh::grab(dpy(), w).at(1, 1), kPaper);
    bool inverted = xh::eventually(5000, [&] { return xh::grab(dpy(), w).at(1, 1) == kInk; });
    EXPECT_TRUE(inverted);
    EXPECT_TRUE(bells.wait_for(10, 9000)) << bells.count();
    // Five inversions: the colours it had come back after the flash.
    EXPECT_TRUE(xh::eventually(3000, [&] { return xh::grab(dpy(), w).at(1, 1) == kPaper; }));
    usleep(1500 * 1000);
    EXPECT_EQ(bells.count(), 10) << "two a second, seconds 0-4, and no half-hour bell";
    EXPECT_EQ(xh::grab(dpy(), w).at(1, 1), kPaper);
    EXPECT_TRUE(app.running());
}

TEST_F(QuenfoldX, KeysToggleTheDisplay) {
    xh::App app;
    Window w = start(app, "09:58:05", {});
    ASSERT_NE(w, 0u) << app.err();
    xh::Input in(xvfb->display());
    in.move_to(w, 100, 40);
    qf::Layout twelve = qf::layout(256, 80, 0, false, false);
    ASSERT_EQ(wait_figures(dpy(), w, twelve, " 958"), " 958");

    in.chord("m");
    qf::Layout mil = qf::layout(256, 80, 0, false, true);
    EXPECT_EQ(wait_figures(dpy(), w, mil, "0958"), "0958") << "m: 24 hours";

    in.chord("r");
    EXPECT_TRUE(xh::eventually(3000, [&] { return xh::grab(dpy(), w).at(1, 1) == kInk; }))
        << "r: reverse video";
    EXPECT_EQ(read_figures(xh::grab(dpy(), w), mil, kPaper), "0958");
    in.chord("r");
    EXPECT_TRUE(xh::eventually(3000, [&] { return xh::grab(dpy(), w).at(1, 1) == kPaper; }));

    in.chord("s");
    qf::Layout secs = qf::layout(256, 80, 0, true, true);
    EXPECT_EQ(wait_figures(dpy(), w, secs, "0958"), "0958") << "s: seconds, narrower figures";
    xh::Image img = xh::grab(dpy(), w);
    EXPECT_GT(xh::count_pixels(img, kInk, secs.small_x[0], 0, -1, secs.small_h + 5), 100)
        << "the small seconds figures";

    in.chord("d");
    xh::CellFont fixed(dpy(), "fixed");
    ASSERT_TRUE(fixed.ok());
    std::string date;
    xh::eventually(3000, [&] {
        xh::Image i = xh::grab(dpy(), w);
        date = xh::read_text(i, fixed, 0, i.height - 16, -1, 16);
        return date == "Thursday, March 5";
    });
    EXPECT_EQ(date, "Thursday, March 5") << "d: the alternative date";

    in.chord("a");
    std::string star;
    xh::eventually(3000, [&] {
        xh::Image i = xh::grab(dpy(), w);
        return (star = xh::read_text(i, fixed, 0, i.height - 16, 14, 16)) == "*";
    });
    EXPECT_EQ(star, "*") << "a: the alarm on, marked in the date line";

    // t: the 9 (figure 1) gets its tail, the bottom bar.
    qf::Layout dated = qf::layout(256, 80, 13, true, true);
    auto tail_lit = [&] {
        const std::vector<qf::Point>& bar = dated.seg[2];
        int x = dated.fig_x[1] + (bar[0].x + bar[1].x + bar[2].x + bar[3].x) / 4;
        int y = dated.fig_y + (bar[0].y + bar[1].y + bar[2].y + bar[3].y) / 4;
        return xh::grab(dpy(), w).at(x, y) == kInk;
    };
    EXPECT_FALSE(tail_lit());
    in.chord("t");
    EXPECT_TRUE(xh::eventually(3000, tail_lit)) << "t: tails";

    xh::BellCounter bells(xvfb->display());
    in.chord("b");
    EXPECT_TRUE(bells.wait_for(1));
    in.chord("b");  // off again: no bell
    in.chord("q");
    EXPECT_EQ(app.wait(), 0) << app.err();
    EXPECT_EQ(bells.count(), 1);
}

TEST_F(QuenfoldX, FadeStipplesTheSegmentsThatChange) {
    xh::App app;
    Window w = start(app, "09:59:58", {"-miltime", "-noscroll", "-fadeRate", "200"});
    ASSERT_NE(w, 0u) << app.err();
    qf::Layout l = qf::layout(256, 80, 0, false, true);
    ASSERT_EQ(wait_figures(dpy(), w, l, "0959"), "0959");
    xh::Input in(xvfb->display());
    in.move_to(w, 100, 40);
    in.chord("f");
    // Without fade the change is instant (no scroll). 9 to 0 in the last
    // figure: its middle bar thins out through the stipples, ink and paper
    // mixed, before the 0 stands.
    const std::vector<qf::Point>& mid = l.seg[1];
    int x = l.fig_x[3] + mid[1].x, y = l.fig_y + mid[1].y;
    int width = mid[2].x - mid[1].x, height = mid[4].y - mid[1].y;
    bool mixed = xh::eventually(6000, [&] {
        xh::Image img = xh::grab(dpy(), w);
        int ink = xh::count_pixels(img, kInk, x, y, width, height);
        return ink > width * height / 10 && ink < width * height * 9 / 10;
    });
    EXPECT_TRUE(mixed);
    EXPECT_EQ(wait_figures(dpy(), w, l, "1000"), "1000");
}

TEST_F(QuenfoldX, SettingTheAlarmByClicksThenItRings) {
    xh::App app;
    Window w = start(app, "18:59:52", {"-date", "%d %m"});
    ASSERT_NE(w, 0u) << app.err();
    xh::Input in(xvfb->display());
    xh::CellFont fixed(dpy(), "fixed");
    ASSERT_TRUE(fixed.ok());
    int strip = 13;  // "fixed": ascent 11, descent 2
    auto strip_text = [&](int x, int width = -1) {
        xh::Image i = xh::grab(dpy(), w);
        return xh::read_text(i, fixed, x, i.height - strip - 3, width, strip + 3);
    };
    qf::Layout clock = qf::layout(256, 80, strip, false, false);
    ASSERT_EQ(wait_figures(dpy(), w, clock, " 659"), " 659");

    in.click_at(w, 100, 30, 3);
    qf::Layout set = qf::layout(256, 80, strip, false, true);
    EXPECT_EQ(wait_figures(dpy(), w, set, "0000"), "0000") << "the alarm time, 24 hours";
    std::string text;
    xh::eventually(3000, [&] { return (text = strip_text(20)) == "Push HERE to Set/Unset Alarm"; });
    EXPECT_EQ(text, "Push HERE to Set/Unset Alarm");

    xh::Image before = xh::grab(dpy(), w);
    in.click_at(w, 20, 30, 1);  // selects the tens of hours: a frame
    qf::Rect f = qf::figure_frame(set, 0);
    EXPECT_TRUE(xh::eventually(3000, [&] { return xh::grab(dpy(), w).at(f.x, f.y + 20) == kInk; }));
    EXPECT_EQ(before.at(f.x, f.y + 20), kPaper);
    in.click_at(w, 20, 30, 1);
    EXPECT_EQ(wait_figures(dpy(), w, set, "1000"), "1000");
    in.click_at(w, 70, 30, 1);  // select the units of hours
    in.click_at(w, 70, 30, 2);  // and take one off: 0 wraps to 9
    EXPECT_EQ(wait_figures(dpy(), w, set, "1900"), "1900");
    EXPECT_TRUE(xh::eventually(3000, [&] {
        return xh::grab(dpy(), w).at(f.x, f.y + 20) == kPaper;
    })) << "the old frame is gone";

    xh::BellCounter bells(xvfb->display());
    in.click_at(w, 8, 80 - 5, 1);  // the strip: the alarm goes on
    xh::eventually(3000, [&] { return (text = strip_text(0, 14)) == "*"; });
    EXPECT_EQ(text, "*");
    in.click_at(w, 100, 30, 4);  // another button in this mode: the bell
    EXPECT_TRUE(bells.wait_for(1));

    in.click_at(w, 100, 30, 3);
    EXPECT_EQ(wait_figures(dpy(), w, clock, " 659"), " 659") << "back to the time";
    EXPECT_TRUE(bells.wait_for(1 + 2, 12000)) << "the alarm at 19:00: " << bells.count();
}

}  // namespace
