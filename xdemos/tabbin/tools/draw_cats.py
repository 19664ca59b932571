#!/usr/bin/env python3
"""Draws tabbin's pictures (the cat frames, the icon and the cursor) from
simple shapes and writes them as XBM byte arrays to pictures.cc.

    tools/draw_cats.py > pictures.cc        (then clang-format is not needed)
    tools/draw_cats.py --show               (ASCII art of every picture)

A shape is a predicate over the cat's own coordinates (origin at the
picture's centre, y down); a pose is a list of shapes with a rotation, so
the diagonal and climbing pictures are the side view turned.
"""
import math
import sys

N = 32


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def ring(cx, cy, rx, ry, w=1.0):
    inner = ellipse(cx, cy, max(rx - w, 0.1), max(ry - w, 0.1))
    outer = ellipse(cx, cy, rx, ry)
    return lambda x, y: outer(x, y) and not inner(x, y)


def seg(x0, y0, x1, y1, w=1.0):
    def f(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy or 1)
        t = max(0.0, min(1.0, t))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (w / 2) ** 2
    return f


def tri(ax, ay, bx, by, cx, cy):
    def side(px, py, qx, qy, x, y):
        return (qx - px) * (y - py) - (qy - py) * (x - px)

    def f(x, y):
        a = side(ax, ay, bx, by, x, y)
        b = side(bx, by, cx, cy, x, y)
        c = side(cx, cy, ax, ay, x, y)
        return (a >= 0 and b >= 0 and c >= 0) or (a <= 0 and b <= 0 and c <= 0)
    return f


class Pic:
    def __init__(self, w=N, h=N):
        self.w, self.h = w, h
        self.bits = [[0] * w for _ in range(h)]

    def paint(self, shape, value=1, angle=0.0, flip=False, dx=0.0, dy=0.0):
        ca, sa = math.cos(-angle), math.sin(-angle)
        for j in range(self.h):
            for i in range(self.w):
                x = i + 0.5 - self.w / 2 - dx
                y = j + 0.5 - self.h / 2 - dy
                if flip:
                    x = -x
                u, v = x * ca - y * sa, x * sa + y * ca
                if shape(u, v):
                    self.bits[j][i] = value

    def outline(self):
        """Keeps only the edge of the filled areas: a line drawing."""
        out = Pic(self.w, self.h)
        for j in range(self.h):
            for i in range(self.w):
                if not self.bits[j][i]:
                    continue
                edge = False
                for di, dj in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    a, b = i + di, j + dj
                    if not (0 <= a < self.w and 0 <= b < self.h) or not self.bits[b][a]:
                        edge = True
                out.bits[j][i] = 1 if edge else 0
        return out

    def add(self, other):
        for j in range(self.h):
            for i in range(self.w):
                self.bits[j][i] |= other.bits[j][i]
        return self


def draw(fill, lines=(), clear=(), angle=0.0, flip=False, dx=0.0, dy=0.0):
    """Filled shapes become an outline; `lines` are drawn solid on top and
    `clear` shapes are cut out."""
    p = Pic()
    for s in fill:
        p.paint(s, 1, angle, flip, dx, dy)
    p = p.outline()
    for s in lines:
        p.paint(s, 1, angle, flip, dx, dy)
    for s in clear:
        p.paint(s, 0, angle, flip, dx, dy)
    return p


# The cat sitting, seen from the front: head over a pear-shaped body.
def sitting(eyes="open", mouth=False, paw=None, leg=None, whiskers=True):
    fill = [ellipse(0, 7, 9, 8), ellipse(0, -6, 7.5, 6),
            tri(-7, -8, -5.5, -15, -1.5, -11), tri(7, -8, 5.5, -15, 1.5, -11),
            ellipse(-4, 14, 3.5, 2), ellipse(4, 14, 3.5, 2),
            seg(8, 13, 13, 6, 2.5)]
    lines = []
    if eyes == "open":
        lines += [ellipse(-3, -7, 1.2, 1.5), ellipse(3, -7, 1.2, 1.5)]
    elif eyes == "wide":
        lines += [ring(-3, -7, 2.2, 2.2), ring(3, -7, 2.2, 2.2),
                  ellipse(-3, -7, 0.8, 0.8), ellipse(3, -7, 0.8, 0.8)]
    else:
        lines += [seg(-5, -7, -1.5, -7), seg(1.5, -7, 5, -7)]
    lines += [seg(-0.8, -4, 0.8, -4)]
    if whiskers and not mouth:
        lines += [seg(-9, -4.5, -3, -3.5), seg(-9, -2, -3, -2.8),
                  seg(9, -4.5, 3, -3.5), seg(9, -2, 3, -2.8)]
    if mouth:
        lines += [ring(0, -1.5, 2.2, 2.2), ellipse(0, -1.5, 1.5, 1.5)]
    if paw == "face":
        fill.append(ellipse(-4, -1, 2.5, 3))
        lines.append(seg(-6, 8, -4, 1, 2))
    if leg is not None:
        # A hind leg lifted to the ear, at one of two heights.
        top = -9 if leg == 0 else -6
        lines += [seg(9, 10, 11, top + 3, 2.5), ellipse(10.5, top, 2, 2)]
    return draw(fill, lines)


# The cat from behind (running up): body, head, ears, tail; the legs
# alternate between the two pictures.
def back(phase):
    s = 1 if phase else -1
    fill = [ellipse(0, 4, 8, 9), ellipse(0, -8, 6.5, 5.5),
            tri(-6, -9, -5, -15, -1.5, -12), tri(6, -9, 5, -15, 1.5, -12),
            ellipse(-5, 12 + 2 * s, 2.5, 2.5), ellipse(5, 12 - 2 * s, 2.5, 2.5)]
    lines = [seg(0, 10, 3 * s, 15, 2.5)]
    return draw(fill, lines)


# The cat coming toward the viewer (running down).
def front(phase):
    s = 1 if phase else -1
    fill = [ellipse(0, 5, 8, 8), ellipse(0, -6, 7, 6),
            tri(-7, -8, -5.5, -15, -1.5, -11), tri(7, -8, 5.5, -15, 1.5, -11),
            ellipse(-4, 13 + 2 * s, 2.5, 2), ellipse(4, 13 - 2 * s, 2.5, 2)]
    lines = [ellipse(-3, -7, 1.2, 1.5), ellipse(3, -7, 1.2, 1.5), seg(-0.8, -4, 0.8, -4),
             seg(-9, -4, -3, -3.5), seg(9, -4, 3, -3.5)]
    return draw(fill, lines)


# The cat in profile facing left: legs stretched (phase 0) or gathered.
def side_shapes(phase, climbing=False):
    fill = [ellipse(1, 2, 10, 5.5), ellipse(-9, -4, 5.5, 5),
            tri(-12, -7, -11.5, -12.5, -8, -8.5), tri(-7, -8, -5, -12.5, -4, -7)]
    if phase == 0:
        legs = [seg(-5, 5, -12, 10, 2.5), seg(7, 5, 14, 10, 2.5)]
    else:
        legs = [seg(-4, 5, -2, 11, 2.5), seg(6, 5, 3, 11, 2.5)]
    if climbing:
        # Front paws reach forward along the wall, one higher than the other.
        reach = -15 if phase == 0 else -13
        legs = [seg(-5, 0, reach, -2, 2.5), seg(-5, 3, reach + 2, 4, 2.5),
                seg(7, 5, 8, 11, 2.5), seg(10, 5, 12, 11, 2.5)]
    tail = [seg(10, 0, 15, -6, 2)]
    eye = [ellipse(-10.5, -4.5, 1, 1.2)]
    whisk = [seg(-15, -2, -11, -2.5)]
    return fill + legs + tail, eye + whisk


def side(phase, angle=0.0, flip=False, climbing=False):
    fill, lines = side_shapes(phase, climbing)
    return draw(fill, lines, angle=angle, flip=flip)


# Curled up asleep with one or two letters z above.
def sleeping(phase):
    fill = [ellipse(1, 6, 12, 8), ellipse(-7, 4, 5.5, 4.5),
            tri(-11, 2, -11, -3, -7, 0), tri(-6, 0, -3, -3, -3, 1)]
    lines = [seg(-10, 4, -8, 4), seg(-6, 4, -4, 4), seg(2, 13, 12, 9, 2)]
    z = []

    def zed(x, y, s):
        return [seg(x, y, x + s, y), seg(x + s, y, x, y + s), seg(x, y + s, x + s, y + s)]
    z += zed(3, -8, 3)
    if phase:
        z += zed(8, -14, 4)
    return draw(fill, lines + z)


# Climbing the top wall, seen from behind: paws raised in turn.
def scratch_top(phase):
    l, r = (-14, -10) if phase == 0 else (-10, -14)
    fill = [ellipse(0, 5, 7.5, 9), ellipse(0, -6, 6, 5),
            tri(-6, -7, -5, -12, -1.5, -10), tri(6, -7, 5, -12, 1.5, -10)]
    lines = [seg(-5, -2, -8, l, 2.5), seg(5, -2, 8, r, 2.5), seg(0, 12, 0, 15, 2.5),
             ellipse(-4, 14, 2, 1.5), ellipse(4, 14, 2, 1.5)]
    return draw(fill, lines)


# Scratching at the bottom wall from the front: paws down in turn.
def scratch_bottom(phase):
    l, r = (15, 12) if phase == 0 else (12, 15)
    fill = [ellipse(0, 2, 8, 7.5), ellipse(0, -9, 6.5, 5.5),
            tri(-6.5, -11, -5, -15.5, -1.5, -13), tri(6.5, -11, 5, -15.5, 1.5, -13)]
    lines = [ellipse(-2.8, -10, 1, 1.3), ellipse(2.8, -10, 1, 1.3), seg(-0.8, -7, 0.8, -7),
             seg(-4, 7, -6, l, 2.5), seg(4, 7, 6, r, 2.5)]
    return draw(fill, lines)


def cat_pictures():
    up_left = math.radians(40)
    down_left = math.radians(-40)
    pics = [Pic(),                                          # 0 blank
            sitting(), sitting(paw="face"),                # 1 rest, 2 wash
            sitting(leg=0, whiskers=False), sitting(leg=1, whiskers=False),  # 3, 4 scratch
            sitting(eyes="shut", mouth=True),              # 5 yawn
            sleeping(0), sleeping(1),                      # 6, 7 sleep
            sitting(eyes="wide"),                          # 8 awake
            back(0), back(1),                              # 9, 10 up
            front(0), front(1),                            # 11, 12 down
            side(0), side(1),                              # 13, 14 left
            side(0, flip=True), side(1, flip=True),        # 15, 16 right
            side(0, up_left), side(1, up_left),            # 17, 18 up-left
            side(0, up_left, True), side(1, up_left, True),  # 19, 20 up-right
            side(0, down_left), side(1, down_left),        # 21, 22 down-left
            side(0, down_left, True), side(1, down_left, True),  # 23, 24 down-right
            scratch_top(0), scratch_top(1),                # 25, 26 top wall
            scratch_bottom(0), scratch_bottom(1),          # 27, 28 bottom wall
            side(0, math.radians(60), climbing=True),     # 29, 30 left wall
            side(1, math.radians(60), climbing=True),
            side(0, math.radians(60), True, True),        # 31, 32 right wall
            side(1, math.radians(60), True, True)]
    return pics


def icon():
    fill = [ellipse(0, 2, 12, 10), tri(-12, -2, -10, -14, -3, -7), tri(12, -2, 10, -14, 3, -7)]
    lines = [ellipse(-5, 0, 2, 2.5), ellipse(5, 0, 2, 2.5), tri(-1.5, 4, 1.5, 4, 0, 6),
             seg(0, 6, -2.5, 8), seg(0, 6, 2.5, 8),
             seg(-15, 3, -6, 5), seg(-15, 7, -6, 6.5), seg(15, 3, 6, 5), seg(15, 7, 6, 6.5)]
    return draw(fill, lines)


# The cursor: a small mouse facing left, its nose at the hot spot's row.
def cursor():
    shapes = [ellipse(1.5, 0.5, 5.5, 3.5), ellipse(-1, -3, 1.8, 1.8), tri(-4, -1.5, -4, 2.5, -8.5, 0.8),
              seg(6.5, 1, 8.5, 4.5, 1.2)]
    img, mask = Pic(17, 12), Pic(17, 12)
    for s in shapes:
        img.paint(s)
    for s in shapes:
        mask.paint(lambda x, y, s=s: any(s(x + a, y + b) for a in (-1, 0, 1) for b in (-1, 0, 1)))
    return img, mask


def xbm_bytes(p):
    out = []
    for row in p.bits:
        for b in range(0, p.w, 8):
            v = 0
            for k in range(8):
                if b + k < p.w and row[b + k]:
                    v |= 1 << k
            out.append(v)
    return out


def c_array(name, p, static=True):
    data = xbm_bytes(p)
    lines = []
    for i in range(0, len(data), 12):
        lines.append("    " + ", ".join("0x%02x" % v for v in data[i:i + 12]) + ",")
    return "const unsigned char %s[] = {\n%s\n};\n" % (name, "\n".join(lines))


def show(p):
    return "\n".join("".join("#" if v else "." for v in row) for row in p.bits)


def main():
    cats = cat_pictures()
    img, mask = cursor()
    if "--show" in sys.argv:
        for i, p in enumerate(cats):
            print("picture %d\n%s\n" % (i, show(p)))
        print("icon\n%s\n\ncursor\n%s\n\nmask\n%s" % (show(icon()), show(img), show(mask)))
        return
    print("// Generated by tools/draw_cats.py: edit the drawing there, not here.")
    print('#include "pictures.h"\n')
    print("namespace tabbin {\n")
    print("namespace {\n")
    for i, p in enumerate(cats):
        print(c_array("cat%d" % i, p))
    print("}  // namespace\n")
    print("const unsigned char* const kCatBits[kCatCount] = {")
    print("    " + ", ".join("cat%d" % i for i in range(len(cats))) + ",\n};\n")
    print(c_array("kIconBits", icon()))
    print(c_array("kCursorBits", img))
    print(c_array("kCursorMaskBits", mask))
    print("}  // namespace tabbin")


if __name__ == "__main__":
    main()
