/*
 * Holds the worms' logic without any drawing: it checks the command line, moves the worms and
 * computes their colours. A step table is built once for a square size, and each move turns a worm
 * by one direction, looks its step up there and wraps the head into the window. A ring per worm
 * remembers its last squares, so a move can also tell the caller which one to clear. All state
 * lives in the structures passed in, and randomness comes from the caller's function, which must
 * not return negative numbers.
 */
#include "worms.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace worms {

namespace {

// Bounds that keep every ring in memory and every step meaningful.
constexpr long kMaxLength = 100000, kMaxCount = 100000, kMaxSquares = 1L << 24, kMaxSize = 4096;

// Takes digits only, so signs, blanks and trailing letters, some of which strtol would let pass,
// are refused. At most 9 digits keeps the value inside an int. On failure *out is left as it was.
bool whole_number(const std::string &s, long lo, long hi, int *out) {
    if (s.empty() || s.size() > 9)
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    long v = std::strtol(s.c_str(), nullptr, 10);
    if (v < lo || v > hi)
        return false;
    *out = int(v);
    return true;
}

// The remainder takes the sign of v, so a negative one needs n added once: -690 with n = 300 gives
// -90, then 210. n must be above 0.
int wrap(int v, int n) {
    int r = v % n;
    return r < 0 ? r + n : r;
}

} // namespace

std::string usage_text(const std::string &prog) {
    return "usage: " + prog +
           " -S -C -R [-l length] [-s size] [-n number]\n[-g geometry] [-d display]\n -S "
           "screensaver\n"
           " -C chromocolor\n -R Rotate colormap\n";
}

// The getopt string "SCRl:n:g:d:s:": letters may be grouped, a value may
// follow its letter or be the next argument.
Parsed parse_args(const std::vector<std::string> &argv) {
    Parsed p;
    Settings &s = p.s;
    auto bad = [&p] {
        p.usage = true;
        return p;
    };
    size_t i = 1;
    for (; i < argv.size(); ++i) {
        const std::string &a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        // The first argument that is not an option ends the parsing without an error, and so does
        // a lone "-".
        if (a.size() < 2 || a[0] != '-')
            break;
        for (size_t k = 1; k < a.size(); ++k) {
            char c = a[k];
            if (c == 'S' || c == 'C' || c == 'R') {
                (c == 'S' ? s.saver : c == 'C' ? s.march : s.rotate) = true;
                continue;
            }
            // A letter with a value takes the rest of its argument, as in "-l10", or else the
            // whole next argument, even one that starts with a dash. The break after the switch
            // then leaves the letter loop, since nothing of this argument remains.
            std::string value;
            if (k + 1 < a.size())
                value = a.substr(k + 1);
            else if (i + 1 < argv.size())
                value = argv[++i];
            else
                return bad();
            bool ok = true;
            switch (c) {
            case 'l':
                ok = whole_number(value, 0, kMaxLength, &s.length);
                break;
            case 'n':
                ok = whole_number(value, 1, kMaxCount, &s.count);
                break;
            case 's':
                ok = whole_number(value, 1, kMaxSize, &s.size);
                break;
            case 'g':
                s.geometry = value;
                break;
            case 'd':
                s.display = value;
                break;
            default:
                return bad();
            }
            if (!ok)
                return bad();
            break;
        }
    }
    // Checked after the loop because -l and -n may come in either order and may be repeated.
    if (long(s.length) * s.count > kMaxSquares)
        return bad();
    return p;
}

Table make_table(int size) {
    Table t;
    for (int k = 0; k < kDirections; ++k) {
        // The sines are kept in single precision: cos 60 and sin 30
        // degrees become exactly one half.
        double a = k * 10 * M_PI / 180.0;
        t.dx[k] = int(float(std::cos(a)) * float(size));
        t.dy[k] = int(float(std::sin(a)) * float(size));
    }
    return t;
}

// Filling the ring with the centre means that the first `length` moves clear the centre, with no
// special case for a ring that is not yet full.
Worm make_worm(int length, int width, int height, const Random &rnd) {
    Worm w;
    w.hx = width / 2;
    w.hy = height / 2;
    w.xs.assign(size_t(length), w.hx);
    w.ys.assign(size_t(length), w.hy);
    w.dir = int(rnd() % kDirections);
    return w;
}

Move move(Worm &w, const Table &t, int width, int height, const Random &rnd) {
    Move m;
    int l = int(w.xs.size());
    if (l > 0) {
        // The slot after the last written one holds the oldest square. It must be read here,
        // before the new head overwrites it below.
        w.tail = (w.tail + 1) % l;
        m.clear = true;
        m.cx = w.xs[size_t(w.tail)];
        m.cy = w.ys[size_t(w.tail)];
    }
    // Adding 35 is one direction back modulo 36 and never makes the index negative.
    w.dir = (w.dir + (rnd() & 1 ? 1 : kDirections - 1)) % kDirections;
    // Since the size is passed on every call, a head left outside by a smaller window is brought
    // inside again here. Width and height must be above 0.
    w.hx = wrap(w.hx + t.dx[w.dir] + width, width);
    w.hy = wrap(w.hy + t.dy[w.dir] + height, height);
    if (l > 0) {
        w.xs[size_t(w.tail)] = w.hx;
        w.ys[size_t(w.tail)] = w.hy;
    }
    m.hx = w.hx;
    m.hy = w.hy;
    return m;
}

// Spreads the worms evenly over the n entries, then shifts them all by c. With more worms than
// entries, neighbours share one: with 500 worms and 256 entries, worms 0 and 1 both get 0. A
// negative c still ends in 0 to n - 1.
int color_entry(int i, int count, long c, int n) {
    long e = (long(i) * n / count + c) % n;
    return int(e < 0 ? e + n : e);
}

Rgb hue_color(int i, int n) {
    const double s = 0.9, v = 1.0;
    // The circle is cut into six sectors; f is the position inside one. p is the lowest level, q
    // falls from full to p across the sector and u rises from p to full. Entry 64 of 256 has h =
    // 1.5, so sector 1 and f = 0.5, with red at q = 0.55.
    double h = double(i) / n * 6.0;
    int sector = int(h) % 6;
    double f = h - std::floor(h);
    double p = v * (1 - s), q = v * (1 - s * f), u = v * (1 - s * (1 - f));
    double r, g, b;
    switch (sector) {
    case 0:
        r = v, g = u, b = p;
        break;
    case 1:
        r = q, g = v, b = p;
        break;
    case 2:
        r = p, g = v, b = u;
        break;
    case 3:
        r = p, g = q, b = v;
        break;
    case 4:
        r = u, g = p, b = v;
        break;
    default:
        r = v, g = p, b = q;
        break;
    }
    // Truncates to 8 bits, then moves them to the high byte of a 16-bit component, so full is
    // 0xff00.
    auto c = [](double x) { return unsigned(int(255 * x)) << 8; };
    return {c(r), c(g), c(b)};
}

} // namespace worms
