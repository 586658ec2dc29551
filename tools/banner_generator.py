#!/usr/bin/env python3
"""Draws a 4-bit bitmap from a drawing description and writes it as a .bmp file.

The description is a list of statements, one a line ('#' starts a comment):

    size W H                          the image, W x H pixels
    colour I R G B                    colour table entry I (all 16 must be given)
    pattern NAME I0 I1 I2             a row pattern: the index at x mod 3 = 0, 1, 2
    rows Y0 Y1 P0 P1 P2               rows Y0..Y1 take pattern P0, P1, P2 by y mod 3
    box I X0 Y0 X1 Y1                 pixels X0..X1 by Y0..Y1, both inclusive
    ring I centre CX CY outer A B width WA WB
                                      the band between the ellipse with half-axes A, B and the
                                      one with half-axes A - WA, B - WB, around (CX, CY)
    polygon I X,Y X,Y ...             a closed polygon (even-odd rule)
    line I X,Y X,Y width W            a stroke of width W with round ends
    circle I centre CX CY radius R    a filled circle

Statements draw in order, each over what is there. Every pixel must be given an index, by the
background rows or by a box. Shapes other than boxes take a pixel when its centre
(x + 0.5, y + 0.5) lies inside them, on the edge included; their numbers may be halves. All
arithmetic is on integers (doubled coordinates), so the picture is the same on every machine.
"""

import argparse
import struct
import sys
from fractions import Fraction


class DescriptionError(Exception):
    pass


def doubled(text):
    """A coordinate in half-pixel units; halves are the finest the description allows."""
    value = Fraction(text) * 2
    if value.denominator != 1:
        raise DescriptionError(f"{text}: coordinates are whole or half pixels")
    return int(value)


def point(text):
    x, _, y = text.partition(",")
    return doubled(x), doubled(y)


def index(text):
    i = int(text)
    if not 0 <= i < 16:
        raise DescriptionError(f"{text}: not a colour index of a 4-bit image")
    return i


def inside_ellipse(px, py, cx, cy, a, b):
    dx, dy = px - cx, py - cy
    return dx * dx * b * b + dy * dy * a * a <= a * a * b * b


def inside_polygon(px, py, vertices):
    inside = False
    for (x1, y1), (x2, y2) in zip(vertices, vertices[1:] + vertices[:1]):
        if (y1 > py) != (y2 > py):
            # Is the point left of where the edge crosses its row? Compared without division.
            lhs, rhs = (px - x1) * (y2 - y1), (py - y1) * (x2 - x1)
            if (lhs < rhs) if y2 > y1 else (lhs > rhs):
                inside = not inside
    return inside


def near_segment(px, py, p0, p1, width):
    (x0, y0), (x1, y1) = p0, p1
    dx, dy = x1 - x0, y1 - y0
    qx, qy = px - x0, py - y0
    t, length2 = qx * dx + qy * dy, dx * dx + dy * dy
    if t <= 0 or length2 == 0:
        d2, scale = qx * qx + qy * qy, 1
    elif t >= length2:
        d2, scale = (px - x1) ** 2 + (py - y1) ** 2, 1
    else:
        d2, scale = (qx * dy - qy * dx) ** 2, length2
    # In doubled units the radius is half the doubled width.
    return 4 * d2 <= width * width * scale


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[None] * width for _ in range(height)]
        self.palette = [None] * 16

    def fill(self, colour, test, box=None):
        x0, y0, x1, y1 = box or (0, 0, self.width - 1, self.height - 1)
        for y in range(max(y0, 0), min(y1, self.height - 1) + 1):
            row = self.pixels[y]
            for x in range(max(x0, 0), min(x1, self.width - 1) + 1):
                if test(2 * x + 1, 2 * y + 1):
                    row[x] = colour


def bounds(points, margin=0):
    """The pixel box around doubled points, grown by a doubled margin."""
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return ((min(xs) - margin) // 2, (min(ys) - margin) // 2, (max(xs) + margin) // 2, (max(ys) + margin) // 2)


def draw(lines):
    canvas, patterns = None, {}
    for number, raw in enumerate(lines, 1):
        words = raw.split("#", 1)[0].split()
        if not words:
            continue
        try:
            op, args = words[0], words[1:]
            if op == "size":
                canvas = Canvas(int(args[0]), int(args[1]))
                continue
            if canvas is None:
                raise DescriptionError("'size' must come first")
            if op == "colour":
                canvas.palette[index(args[0])] = tuple(int(v) for v in args[1:4])
            elif op == "pattern":
                patterns[args[0]] = [index(v) for v in args[1:4]]
            elif op == "rows":
                y0, y1 = int(args[0]), int(args[1])
                by_row = [patterns[name] for name in args[2:5]]
                for y in range(y0, y1 + 1):
                    pattern = by_row[y % 3]
                    canvas.pixels[y] = [pattern[x % 3] for x in range(canvas.width)]
            elif op == "box":
                x0, y0, x1, y1 = (int(v) for v in args[1:5])
                canvas.fill(index(args[0]), lambda px, py: True, (x0, y0, x1, y1))
            elif op == "ring":
                assert args[1] == "centre" and args[4] == "outer" and args[7] == "width", "ring syntax"
                cx, cy, a, b, wa, wb = (doubled(v) for v in args[2:4] + args[5:7] + args[8:10])
                canvas.fill(index(args[0]),
                            lambda px, py: inside_ellipse(px, py, cx, cy, a, b)
                            and not inside_ellipse(px, py, cx, cy, a - wa, b - wb),
                            bounds([(cx - a, cy - b), (cx + a, cy + b)]))
            elif op == "polygon":
                vertices = [point(v) for v in args[1:]]
                canvas.fill(index(args[0]), lambda px, py: inside_polygon(px, py, vertices), bounds(vertices))
            elif op == "line":
                assert args[3] == "width", "line syntax"
                p0, p1, w = point(args[1]), point(args[2]), doubled(args[4])
                canvas.fill(index(args[0]), lambda px, py: near_segment(px, py, p0, p1, w), bounds([p0, p1], w))
            elif op == "circle":
                assert args[1] == "centre" and args[4] == "radius", "circle syntax"
                cx, cy, r = (doubled(v) for v in args[2:4] + args[5:6])
                canvas.fill(index(args[0]),
                            lambda px, py: inside_ellipse(px, py, cx, cy, r, r),
                            bounds([(cx - r, cy - r), (cx + r, cy + r)]))
            else:
                raise DescriptionError(f"unknown statement '{op}'")
        except (DescriptionError, AssertionError, IndexError, KeyError, ValueError) as e:
            raise DescriptionError(f"line {number}: {e}") from None
    if canvas is None:
        raise DescriptionError("no 'size'")
    if None in canvas.palette:
        raise DescriptionError("a 4-bit image needs all 16 colours")
    if any(p is None for row in canvas.pixels for p in row):
        raise DescriptionError("some pixels are given no colour")
    return canvas


def bmp_bytes(canvas):
    """A bottom-up BI_RGB .bmp: file header, 40-byte info header, colour table, rows."""
    stride = (canvas.width * 4 + 31) // 32 * 4
    rows = bytearray()
    for row in reversed(canvas.pixels):
        packed = bytearray(stride)
        for x, i in enumerate(row):
            packed[x // 2] |= i << (0 if x % 2 else 4)
        rows += packed
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in canvas.palette)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 4, 0, len(rows), 0, 0, 0, 0)
    offset = 14 + len(info) + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    return header + info + table + bytes(rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("description")
    parser.add_argument("output")
    args = parser.parse_args()
    try:
        with open(args.description, encoding="utf-8") as f:
            canvas = draw(f.read().splitlines())
    except (OSError, DescriptionError) as e:
        sys.exit(f"{args.description}: {e}")
    with open(args.output, "wb") as f:
        f.write(bmp_bytes(canvas))


if __name__ == "__main__":
    main()
