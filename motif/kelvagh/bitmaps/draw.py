#!/usr/bin/env python3
"""Draws kelvagh's one-bit pictures and writes them as XBM sources.
Run it here after changing a shape; the .xbm files are committed."""
import math


class Bits:
    def __init__(self, w, h, fill=0):
        self.w, self.h = w, h
        self.b = [[fill] * w for _ in range(h)]

    def set(self, x, y, v=1):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.b[y][x] = v

    def ellipse(self, cx, cy, rx, ry, v=1):
        for y in range(self.h):
            for x in range(self.w):
                if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1:
                    self.b[y][x] = v

    def ring(self, cx, cy, r, t, v=1):
        for y in range(self.h):
            for x in range(self.w):
                d = math.hypot(x - cx, y - cy)
                if r - t <= d <= r:
                    self.b[y][x] = v

    def rect(self, x0, y0, x1, y1, v=1):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.b[y][x] = v

    def poly(self, pts, v=1):
        for y in range(self.h):
            for x in range(self.w):
                inside = False
                j = len(pts) - 1
                for i in range(len(pts)):
                    (xi, yi), (xj, yj) = pts[i], pts[j]
                    if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                        inside = not inside
                    j = i
                if inside:
                    self.b[y][x] = v

    def line(self, x0, y0, x1, y1, t=1, v=1):
        n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for k in range(n + 1):
            x = x0 + (x1 - x0) * k / n
            y = y0 + (y1 - y0) * k / n
            for dy in range(-(t // 2), t - t // 2):
                for dx in range(-(t // 2), t - t // 2):
                    self.set(int(round(x + dx)), int(round(y + dy)), v)

    def write(self, name):
        out = [f"#define {name}_width {self.w}", f"#define {name}_height {self.h}",
               f"static const unsigned char {name}_bits[] = {{"]
        data = []
        for row in self.b:
            for x0 in range(0, self.w, 8):
                byte = 0
                for k in range(8):
                    if x0 + k < self.w and row[x0 + k]:
                        byte |= 1 << k
                data.append(f"0x{byte:02x}")
        for i in range(0, len(data), 12):
            out.append("   " + ", ".join(data[i:i + 12]) + ",")
        out[-1] = out[-1][:-1] + "};"
        with open(name + ".xbm", "w") as f:
            f.write("\n".join(out) + "\n")


def cat_outline(b, cx, top, scale, v=1):
    """Head with two ears, centred at cx."""
    s = scale
    b.ellipse(cx, top + 40 * s, 42 * s, 34 * s, v)
    b.poly([(cx - 40 * s, top + 32 * s), (cx - 34 * s, top), (cx - 12 * s, top + 12 * s)], v)
    b.poly([(cx + 40 * s, top + 32 * s), (cx + 34 * s, top), (cx + 12 * s, top + 12 * s)], v)


# Icons, 51 by 51.
a = Bits(51, 51)
a.ring(25, 25, 24, 3)
for i in range(12):
    ang = i * math.pi / 6
    a.line(25 + math.sin(ang) * 17, 25 - math.cos(ang) * 17,
           25 + math.sin(ang) * 21, 25 - math.cos(ang) * 21, 2)
a.line(25, 25, 25, 9, 3)
a.line(25, 25, 36, 25, 3)
a.write("analog_icon")

d = Bits(51, 51)
d.rect(1, 12, 50, 39)
d.rect(4, 15, 47, 36, 0)
seg = {"1": "bc", "2": "abged", "0": "abcdef"}
for ox, ch in ((7, "1"), (16, "2"), (29, "0"), (38, "0")):
    w, top, mid, bot = 6, 18, 25, 32
    parts = seg[ch]
    if "a" in parts: d.rect(ox, top, ox + w, top + 2)
    if "g" in parts: d.rect(ox, mid, ox + w, mid + 2)
    if "d" in parts: d.rect(ox, bot, ox + w, bot + 2)
    if "f" in parts: d.rect(ox, top, ox + 2, mid + 2)
    if "b" in parts: d.rect(ox + w - 2, top, ox + w, mid + 2)
    if "e" in parts: d.rect(ox, mid, ox + 2, bot + 2)
    if "c" in parts: d.rect(ox + w - 2, mid, ox + w, bot + 2)
d.rect(25, 21, 27, 23)
d.rect(25, 29, 27, 31)
d.write("digital_icon")

c = Bits(51, 51)
cat_outline(c, 25, 6, 0.55)
c.ellipse(17, 27, 4, 5, 0)
c.ellipse(33, 27, 4, 5, 0)
c.poly([(22, 34), (28, 34), (25, 37)], 0)
c.line(4, 34, 18, 36, 1, 0)
c.line(32, 36, 46, 34, 1, 0)
c.write("cat_icon")

# The cat, 150 by 300: body in catColor, details and tie over it.
body = Bits(150, 300)
cat_outline(body, 75, 2, 1.0)
body.ellipse(75, 150, 58, 66)        # belly holding the dial
body.rect(40, 100, 111, 212)
body.ellipse(75, 205, 36, 7)
body.ellipse(18, 170, 12, 30)        # paws at the sides
body.ellipse(132, 170, 12, 30)
body.write("cat_body")

det = Bits(150, 300)
det.ellipse(75, 150, 44, 44)         # the dial plate
for i in range(12):
    ang = i * math.pi / 6
    det.line(75 + math.sin(ang) * 42, 150 - math.cos(ang) * 42,
             75 + math.sin(ang) * 44, 150 - math.cos(ang) * 44, 2, 0)
det.poly([(69, 58), (81, 58), (75, 65)])  # nose
det.line(75, 65, 75, 70, 2)
det.line(75, 70, 66, 74, 2)
det.line(75, 70, 84, 74, 2)
for dy in (-4, 2, 8):                # whiskers
    det.line(8, 60 + dy * 1.5, 52, 64 + dy, 1)
    det.line(98, 64 + dy, 142, 60 + dy * 1.5, 1)
for x in (10, 18, 26, 124, 132, 140):  # toes
    det.line(x, 192, x, 199, 1)
det.write("cat_details")

tie = Bits(150, 300)
tie.poly([(75, 88), (52, 78), (52, 100)])
tie.poly([(75, 88), (98, 78), (98, 100)])
tie.ellipse(75, 88, 5, 5)
tie.write("cat_tie")

eye = Bits(54, 23, 1)
eye.ellipse(12, 11, 11.5, 11.5, 0)
eye.ellipse(43, 11, 11.5, 11.5, 0)
eye.write("eye_background")

ind = Bits(15, 15)
ind.ellipse(7, 7, 6, 6)
ind.rect(1, 9, 14, 12)
ind.rect(0, 11, 15, 13)
ind.rect(6, 0, 9, 2)
ind.ellipse(7, 13.5, 2, 1.5)
ind.ellipse(7, 7, 3, 3.5, 0)
ind.rect(4, 7, 11, 11, 0)
ind.write("indicator")
