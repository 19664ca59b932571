/*
 * Turns a typed message list such as "1 3-5 $" into message numbers, in the order typed and
 * without duplicates. seq_list walks the text item by item, and end_point reads the ends of each
 * one, moving the shared position forward and recording its own errors through Ctx. The first
 * error ends the parse, but numbers gathered before it stay in the result, so error has to be
 * looked at first. Empty text gives an empty list and no error.
 */
#include "seq.h"

#include <cctype>
#include <cstdio>

namespace {

const char *const kBadNumber = "bad number (type ? for help)\r\n";
const char *const kBadFirst = " bad first number (type ? for help)\r\n";
const char *const kBadLast = "bad last number (type ? for help)\r\n";
const char *const kBadMessage = " bad message number (type ? for help)\r\n";
const char *const kNoMark = "no mark set\r\n";

struct Ctx {
    int count, current, mark;
    SeqResult *out;
};

// One end point at text[*i]: a number, ".", "@" or "$". -1 when there is
// none here (nothing consumed), -2 after an error (already recorded).
long end_point(const std::string &t, size_t *i, const Ctx &c) {
    if (*i >= t.size())
        return -1;
    char ch = t[*i];
    if (std::isdigit(static_cast<unsigned char>(ch))) {
        long v = 0;
        while (*i < t.size() && std::isdigit(static_cast<unsigned char>(t[*i]))) {
            // Once v reaches 1000000 further digits are consumed but not added, so it cannot pass
            // 9999999 and overflow: "123456789" reads as 1234567.
            if (v < 1000000)
                v = v * 10 + (t[*i] - '0');
            ++*i;
        }
        return v;
    }
    ++*i;
    switch (ch) {
    case '.':
        if (c.current < 1) {
            c.out->error = kBadMessage;
            return -2;
        }
        return c.current;
    case '@':
        if (c.mark < 1 || c.mark > c.count) {
            c.out->error = kNoMark;
            return -2;
        }
        return c.mark;
    case '$':
        // This is 0 for an empty mailbox; the range checks in seq_list then reject it.
        return c.count;
    }
    // Gives the character back, so that the caller can still see a range sign or report it.
    --*i;
    return -1;
}

bool is_sep(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == '\n' || c == '\r';
}
bool is_range(char c) {
    return c == '-' || c == ':' || c == '>';
}

} // namespace

SeqResult seq_list(const std::string &t, int count, int current, int mark) {
    SeqResult out;
    Ctx c{count, current, mark, &out};
    // Indexed by message number, with slot 0 unused. count must not be negative, and add relies on
    // its callers having checked that n lies in 1 to count.
    std::vector<bool> seen(static_cast<size_t>(count) + 1, false);
    auto add = [&](long n) {
        if (!seen[static_cast<size_t>(n)]) {
            seen[static_cast<size_t>(n)] = true;
            out.numbers.push_back(static_cast<int>(n));
        }
    };
    size_t i = 0;
    while (i < t.size()) {
        if (is_sep(t[i])) {
            i++;
            continue;
        }
        long first = end_point(t, &i, c);
        if (first == -2)
            return out;
        if (i < t.size() && is_range(t[i])) {
            i++;
            // A missing first number means 1, so "-5" is 1 to 5. In an empty mailbox even that 1
            // is out of range and is refused below.
            if (first == -1)
                first = 1;
            if (first < 1 || first > count) {
                out.error = kBadFirst;
                return out;
            }
            long last = end_point(t, &i, c);
            if (last == -2)
                return out;
            if (last == -1) {
                // "3-" runs to the last message, but "3-x" is an error. A blank ends the range
                // too, so "3 - 5" is read as three items: 3, everything, and 5.
                if (i < t.size() && !is_sep(t[i])) {
                    out.error = kBadLast;
                    return out;
                }
                last = count;
            }
            // A last number that is too high is cut back with a note: with 10 messages "8-20"
            // gives 8, 9 and 10. A single number or first number beyond the end is an error
            // instead.
            if (last > count) {
                char b[64];
                std::snprintf(b, sizeof b, "... %d is last message\r\n", count);
                out.notes += b;
                last = count;
            }
            if (last < first) {
                out.error = kBadLast;
                return out;
            }
            for (long n = first; n <= last; n++)
                add(n);
        } else {
            if (first == -1) {
                out.error = kBadMessage;
                return out;
            }
            if (first < 1 || first > count) {
                out.error = kBadNumber;
                return out;
            }
            add(first);
        }
        // Items must be set apart by a separator, so "3x" and "1-3-5" fail here, after their first
        // part has been added.
        if (i < t.size() && !is_sep(t[i])) {
            out.error = kBadNumber;
            return out;
        }
    }
    return out;
}
