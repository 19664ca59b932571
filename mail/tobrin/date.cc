/*
 * Turns the date text of a mail header into seconds since 1970 GMT, and a time back into nine
 * bytes of day, month and year. parsedate first tries day, month, year, time and zone in that
 * order; when it finds no number, or no month name after it, it hands the text to ctime_form,
 * which reads fixed columns. Both paths widen the year with fix_year and end in to_seconds, which
 * checks the ranges and adds the offset that leads from the written time to GMT.
 */
#include "date.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

struct Zone {
    const char *name;
    int east; // seconds east of GMT
};

// The named zones; the military letters are worked out below.
constexpr Zone kZones[] = {{"ut", 0},       {"gmt", 0},      {"est", -18000}, {"edt", -14400},
                           {"cst", -21600}, {"cdt", -18000}, {"mst", -25200}, {"mdt", -21600},
                           {"pst", -28800}, {"pdt", -25200}, {"met", 3600},   {"z", 0}};
// An unknown zone word counts as the table end's value.
constexpr int kUnknownZone = 1;

const char *const kMonths = "janfebmaraprmayjunjulaugsepoctnovdec";

// The letters a to m count as west and n to y as east, with j left out: k is 10 past a and gives
// -36000, n gives 3600. An empty word, j, or a word of eight letters or more is unknown.
int zone_east(const char *word, size_t len) {
    char w[8];
    if (len == 0 || len >= sizeof w)
        return kUnknownZone;
    for (size_t i = 0; i < len; i++)
        w[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(word[i])));
    w[len] = 0;
    for (const Zone &z : kZones)
        if (std::strcmp(z.name, w) == 0)
            return z.east;
    if (len == 1 && w[0] >= 'a' && w[0] <= 'm' && w[0] != 'j')
        return -3600 * (w[0] - 'a' + (w[0] > 'j' ? 0 : 1));
    if (len == 1 && w[0] >= 'n' && w[0] <= 'y')
        return 3600 * (w[0] - 'n' + 1);
    return kUnknownZone;
}

int month_of(const char *p) {
    char m[4];
    for (int i = 0; i < 3; i++) {
        if (!std::isalpha(static_cast<unsigned char>(p[i])))
            return 0;
        m[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(p[i])));
    }
    m[3] = 0;
    // A match counts only where a name begins: mar is found at 6, so 6 / 3 + 1 = 3, while anf is
    // found at 1 and refused.
    const char *at = std::strstr(kMonths, m);
    return at && (at - kMonths) % 3 == 0 ? static_cast<int>((at - kMonths) / 3) + 1 : 0;
}

bool leap(long y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Reads a decimal number at *p (skipping what is not a digit, up to the end);
// false when none is left.
bool next_number(const char **p, long *value) {
    const char *s = *p;
    while (*s && !std::isdigit(static_cast<unsigned char>(*s)))
        s++;
    if (!*s)
        return false;
    long v = 0;
    while (std::isdigit(static_cast<unsigned char>(*s))) {
        // Once v has nine digits further ones are passed over but not added, so it cannot
        // overflow; the range checks in to_seconds refuse so large a value.
        if (v < 100000000)
            v = v * 10 + (*s - '0');
        s++;
    }
    *p = s;
    *value = v;
    return true;
}

long fix_year(long y) {
    // Two-digit years are 19xx, unless that would fall before 1970.
    if (y < 100)
        return y + (y >= 70 ? 1900 : 2000);
    if (y <= 1899)
        return y + 1900;
    return y;
}

int64_t to_seconds(long year, int month, long day, long hour, long minute, long second,
                   int64_t offset) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 24 || minute < 0 ||
        minute > 59 || second < 0 || second > 59 || year < 1970 || year > 2100)
        return -1;
    int64_t days = 0;
    for (long y = 1970; y < year; y++)
        days += leap(y) ? 366 : 365;
    for (int m = 1; m < month; m++)
        days += kDays[m - 1] + (m == 2 && leap(year) ? 1 : 0);
    days += day - 1;
    if (hour == 24) { // 24:00 is 0:00 of the next day
        hour = 0;
        days++;
    }
    int64_t t = days * 86400 + hour * 3600 + minute * 60 + second + offset;
    return t < 0 || t > INT32_MAX ? -1 : t;
}

int64_t ctime_form(const char *text, time_t now) {
    if (std::strlen(text) < 24)
        return -1;
    int month = month_of(text + 4);
    long day = std::atol(text + 8), hour = std::atol(text + 11), minute = std::atol(text + 14);
    long second = std::atol(text + 17), year = std::atol(text + 20);
    struct tm g, l;
    gmtime_r(&now, &g);
    localtime_r(&now, &l);
    // Taking the daylight hour out first gives the zone's standard offset. With GMT at 4 and local
    // daylight time at 0, lh is -1 and diff 5, so 18000 is added; GMT at 2 and standard time at 21
    // give -19, which wraps to the same 5.
    int lh = l.tm_hour - (l.tm_isdst > 0 ? 1 : 0);
    int diff = g.tm_hour - lh;
    if (diff > 12)
        diff -= 24;
    if (diff < -12)
        diff += 24;
    return to_seconds(fix_year(year), month, day, hour, minute, second, diff * 3600);
}

} // namespace

int64_t parsedate(const char *text, time_t now) {
    const char *p = text;
    while (*p == ' ' || *p == '\t')
        p++;
    const char *day_at = p;
    long day;
    // In ctime text such as Mon Jan  5 12:30:00 2026 the first number is the 5 behind the month;
    // no month name follows it, so the text goes to ctime_form.
    if (!next_number(&day_at, &day))
        return ctime_form(p, now);
    const char *q = day_at;
    while (*q == ' ' || *q == '\t' || *q == '-')
        q++;
    int month = month_of(q);
    if (!month)
        return ctime_form(p, now);
    q += 3;
    long year, hour, minute = 0, second = 0;
    if (!next_number(&q, &year) || !next_number(&q, &hour))
        return -1;
    // A number from 61 up is hours and minutes run together: 1430 gives 14 and 30. A smaller one
    // is the hour alone, and minutes must follow a colon.
    if (hour < 61) {
        const char *c = std::strchr(q, ':');
        if (!c || !next_number(&c, &minute))
            return -1;
        q = c;
    } else {
        minute = hour % 100;
        hour /= 100;
    }
    if (*q == ':') {
        const char *c = q;
        if (next_number(&c, &second))
            q = c;
    }
    while (*q == ' ' || *q == '\t')
        q++;
    int64_t offset;
    if ((*q == '+' || *q == '-') && std::isdigit(static_cast<unsigned char>(q[1]))) {
        int sign = *q == '-' ? -1 : 1;
        long hhmm = std::strtol(q + 1, nullptr, 10);
        // An offset east of GMT has to be subtracted: -0500 gives 500, then 18000 seconds, and the
        // two minus signs make it an addition.
        offset = -(sign * ((hhmm / 100) * 3600 + (hhmm % 100) * 60));
    } else {
        if (*q == '+' || *q == '-')
            q++;
        const char *w = q;
        while (std::isalpha(static_cast<unsigned char>(*q)))
            q++;
        offset = -zone_east(w, static_cast<size_t>(q - w));
    }
    return to_seconds(fix_year(year), month, day, hour, minute, second, offset);
}

// In the C locale strftime gives nine characters here, such as 05 Jan 26, so the copy takes the
// whole text without its NUL.
void datetext(time_t t, char out[9]) {
    struct tm l;
    char buf[32];
    localtime_r(&t, &l);
    std::strftime(buf, sizeof buf, "%d %b %y", &l); // ctime's day, month and year digits
    if (l.tm_mday < 10)
        buf[0] = ' '; // ctime pads the day with a blank
    std::memcpy(out, buf, 9);
}
