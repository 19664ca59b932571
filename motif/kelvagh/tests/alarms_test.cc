// The alarm file's lines, the next-alarm search, the schedule and the
// banner, at fixed times in UTC.
#include "alarms.h"

#include <gtest/gtest.h>

namespace {

// An entry with used false has its other fields left uncompared, so the zeros there carry no
// meaning. In a used entry, day counts from Sunday as 0, and -1 stands for a line that names no
// weekday.
struct LineCase {
    const char* line;
    bool used;
    int day, hour, minute;
    const char* message;
};

// Hours follow a twelve-hour reading with a trailing p: 12:00 alone is hour 0, 12:00p is 12 and
// 7:15p is 19. A lone T gives Tuesday and a lone S gives Sunday, so Thursday and Saturday need
// their second letter. An unknown letter such as Q drops the weekday but keeps the line, and 30:75
// is clamped to 23:59.
TEST(AlarmLine, FieldsAndClamps) {
    const LineCase cases[] = {
        {"12:00\tlunch", true, -1, 0, 0, "lunch"},
        {"12:00p\tlunch", true, -1, 12, 0, "lunch"},
        {"7:15p\tdinner", true, -1, 19, 15, "dinner"},
        {"7:15 P\tdinner", true, -1, 19, 15, "dinner"},
        {"Th 9:00\tx", true, 4, 9, 0, "x"},
        {"tu 9:00\tx", true, 2, 9, 0, "x"},
        {"T 9:00\tx", true, 2, 9, 0, "x"},
        {"S 9:00\tx", true, 0, 9, 0, "x"},
        {"  Sa 9:00\tx", true, 6, 9, 0, "x"},
        {"F9:00\tx", true, 5, 9, 0, "x"},
        {"m 9:00\tx", true, 1, 9, 0, "x"},
        {"W 9:00\tx", true, 3, 9, 0, "x"},
        {"Q 9:00\tx", true, -1, 9, 0, "x"},
        {"9:00 lunch", false, 0, 0, 0, ""},
        {"9\t:00 lunch", false, 0, 0, 0, ""},
        {"#9:00\tlunch", false, 0, 0, 0, ""},
        {"no colon\tat all", false, 0, 0, 0, ""},
        {"30:75\tbig", true, -1, 23, 59, "big"},
        {"5:-3\tneg", true, -1, 5, 0, "neg"},
        {"99999999999999999999:99999999999\tx", true, -1, 23, 59, "x"},
        {":\t", true, -1, 0, 0, ""},
        {"1:05\t  spaced out  \r", true, -1, 1, 5, "spaced out"},
        {"11:59p\t", true, -1, 23, 59, ""},
    };
    for (const LineCase& c : cases) {
        kv::AlarmLine a;
        bool used = kv::parse_alarm_line(c.line, &a);
        EXPECT_EQ(used, c.used) << c.line;
        // A rejected line promises nothing about the contents of a, and a mismatch in used has
        // already been reported above.
        if (!used || !c.used) continue;
        EXPECT_EQ(a.day, c.day) << c.line;
        EXPECT_EQ(a.hour, c.hour) << c.line;
        EXPECT_EQ(a.minute, c.minute) << c.line;
        EXPECT_EQ(a.message, c.message) << c.line;
    }
}

// Mon 2024-01-08 23:59:57 UTC.
const time_t kMonday = 1704758397;

// gmtime_r ignores the TZ setting, so the expected delays hold on a machine in any time zone.
std::tm utc(time_t t) {
    std::tm lt;
    gmtime_r(&t, &lt);
    return lt;
}

// Delays count from 23:59:57. An alarm at 23:00 passed 3597 seconds ago, so it next falls due in
// 86400 - 3597 = 82803 seconds, or a week less 3597 when the line names Monday. When two lines
// fall due together, the earlier line wins.
TEST(NextAlarm, Search) {
    struct Case {
        const char* file;
        bool found;
        long delay;
        const char* message;
    } cases[] = {
        {"12:00\tlunch\n", true, 3, "lunch"},             // midnight, three seconds on
        {"Tu 0:00\tx\n", true, 3, "x"},
        {"Th 0:00\tx\n", true, 3 + 2 * 86400, "x"},
        {"12:00p\tlunch\n", true, 3 + 12 * 3600, "lunch"},
        {"23:00\tpassed\n", true, 86400 - 3597, "passed"},
        {"M 23:00\tweek\n", true, 7 * 86400 - 3597, "week"},
        {"1:00\tlater\n0:30\tsooner\n", true, 3 + 1800, "sooner"},
        {"0:30\tfirst\n0:30\tsecond\n", true, 3 + 1800, "first"},
        {"0:30\t\n", true, 3 + 1800, ""},
        {"# nothing\nbad line\n", false, 0, ""},
        {"", false, 0, ""},
    };
    for (const Case& c : cases) {
        kv::NextAlarm n = kv::next_alarm(c.file, kMonday, utc(kMonday));
        EXPECT_EQ(n.found, c.found) << c.file;
        EXPECT_EQ(n.delay, c.delay) << c.file;
        EXPECT_EQ(n.message, c.message) << c.file;
        if (n.found) {
            EXPECT_EQ(n.when, kMonday + n.delay) << c.file;
        }
    }
}

// The 0:10 line comes second and ends without a newline, yet it must win with its message whole.
TEST(NextAlarm, LongLineIsOneLine) {
    std::string text = "0:30\t" + std::string(3000, 'a') + "\n0:10\t" + std::string(2000, 'b');
    kv::NextAlarm n = kv::next_alarm(text, kMonday, utc(kMonday));
    ASSERT_TRUE(n.found);
    EXPECT_EQ(n.message, std::string(2000, 'b'));
    // The tail of a long line is no line of its own.
    text = "0:30\t" + std::string(1020, 'a') + "0:10\tx\n";
    // If the 0:10 inside the message were taken as an alarm, the delay would be 3 + 600 = 603
    // instead of 1803.
    n = kv::next_alarm(text, kMonday, utc(kMonday));
    EXPECT_EQ(n.delay, 3 + 1800);
}

// The limit of 360 is inclusive. At 361 the wait is 300 seconds without a sound, which leaves 61
// for the next look, well inside the timed range.
TEST(Schedule, NearTimedFarReread) {
    EXPECT_TRUE(kv::schedule_for(360).sound);
    EXPECT_EQ(kv::schedule_for(360).seconds, 360);
    EXPECT_FALSE(kv::schedule_for(361).sound);
    EXPECT_EQ(kv::schedule_for(361).seconds, 300);
    EXPECT_EQ(kv::schedule_for(600).seconds, 300);
    // Due this second: sounds at once.
    EXPECT_TRUE(kv::schedule_for(0).sound);
    EXPECT_EQ(kv::schedule_for(0).seconds, 0);
}

// The counts fit avail / unit_width rounded up, plus one spare, with a minimum of two. For 100
// over 30 that is 4 + 1 = 5 copies, or 150 pixels, so 120 remain to cover the 100 after a shift of
// one whole unit.
TEST(Banner, Copies) {
    std::string u = kv::banner_unit("lunch");
    EXPECT_EQ(u, "lunch ... ");
    EXPECT_EQ(kv::banner_unit(""), "alarm ... ");
    struct Case {
        int unit_width, avail;
        size_t copies;
    } cases[] = {{30, 100, 5}, {30, 90, 4}, {30, 1, 2}, {30, 0, 2}, {30, -50, 2}, {1000, 100, 2}};
    for (const Case& c : cases) {
        kv::Banner b = kv::build_banner(u, c.unit_width, c.avail);
        EXPECT_EQ(b.text.size(), c.copies * u.size()) << c.unit_width << " " << c.avail;
        EXPECT_EQ(b.unit_len, 10);
    }
    // The 1023 limit is not a multiple of the ten-character unit, so the text may end in the
    // middle of a copy. The next case shows that a single oversized unit is cut as well.
    kv::Banner big = kv::build_banner(u, 1, 100000);
    EXPECT_EQ(big.text.size(), 1023u);
    kv::Banner huge = kv::build_banner(std::string(5000, 'x'), 10, 100);
    EXPECT_EQ(huge.text.size(), 1023u);
}

// The position moves before the drawing is worked out. From -3 the first step gives -2, which
// draws two columns of 6 pixels right of the left edge 27. The unit has seven characters, so the
// step from 6 reaches its end and returns to 0.
TEST(Banner, ScrollsInThenWraps) {
    kv::Banner b = kv::build_banner("ab ... ", 42, 100);
    int pos = -3;
    kv::ScrollDraw d = kv::scroll_step(pos, b, 27, 6);
    EXPECT_EQ(pos, -2);
    EXPECT_EQ(d.x, 27 + 12);
    EXPECT_EQ(d.first, 0);
    kv::scroll_step(pos, b, 27, 6);
    d = kv::scroll_step(pos, b, 27, 6);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(d.x, 27);
    pos = 6;
    d = kv::scroll_step(pos, b, 27, 6);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(d.first, 0);
}

}  // namespace

namespace {

// The path stays one element whatever it contains, so spaces and semicolons are not split as a
// shell would split them. A null editor means vi, and emacs is started without an xterm around it.
TEST(Editor, ArgumentVectors) {
    using V = std::vector<std::string>;
    EXPECT_EQ(kv::editor_argv(nullptr, "/h/.Xclock"), (V{"xterm", "-e", "vi", "/h/.Xclock"}));
    EXPECT_EQ(kv::editor_argv("vi", "a b;rm"), (V{"xterm", "-e", "vi", "a b;rm"}));
    EXPECT_EQ(kv::editor_argv("emacs", "/p"), (V{"emacs", "/p"}));
    EXPECT_EQ(kv::editor_argv("nano", "/p"), (V{"xterm", "-e", "nano", "/p"}));
}

}  // namespace
