#!/usr/bin/env python3
"""Draws the layout preview's pictures as 8-bit BMPs into this folder.

Run it again after changing a picture here; the BMPs are kept in the tree so
the build needs no Python. Every picture shares one palette: index 2 is
magenta (transparent where the control masks), index 253 is the control's
background and is replaced by the button-face colour when the picture is
loaded, so a cut-off corner shows the background behind the sheet.

Sizes: the pieces the control crops from are larger than any preview it
draws (the control never stretches them); the page pictures are stretched.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

PALETTE = [(0, 0, 0)] * 256
NAMED = {
    "black": 0, "white": 1, "magenta": 2, "grey": 3, "silver": 4, "dark": 5,
    "arrow": 6, "red": 7, "green": 8, "yellow": 9, "sky": 10, "text": 11,
    "light": 12, "navy": 13, "orange": 14, "shadow": 15, "paper": 16, "fold": 17, "hatch": 18, "hatchline": 19,
    "back": 253,
}
COLOURS = {
    "black": (0, 0, 0), "white": (255, 255, 255), "magenta": (255, 0, 255),
    "grey": (128, 128, 128), "silver": (192, 192, 192), "dark": (64, 64, 64),
    "arrow": (0, 70, 210), "red": (210, 30, 30), "green": (40, 150, 60),
    "yellow": (240, 200, 40), "sky": (140, 185, 240), "text": (150, 150, 150),
    "light": (228, 228, 228), "navy": (30, 60, 140), "orange": (240, 140, 40),
    "shadow": (110, 110, 110), "paper": (250, 250, 250), "fold": (200, 225, 200), "hatch": (226, 232, 240), "hatchline": (170, 180, 200), "back": (192, 192, 192),
}
for name, index in NAMED.items():
    PALETTE[index] = COLOURS[name]
GREYS = {}  # colour index -> its grey, for the monochrome pages
for name, index in NAMED.items():
    r, g, b = COLOURS[name]
    level = (r * 30 + g * 59 + b * 11) // 100
    GREYS[index] = level
# Indexes 32..63 hold greys for the monochrome pages.
for i in range(32):
    v = i * 255 // 31
    PALETTE[32 + i] = (v, v, v)


def grey_index(index):
    return 32 + GREYS.get(index, 0) * 31 // 255


class Picture:
    def __init__(self, w, h, fill="magenta"):
        self.w, self.h = w, h
        self.px = [[NAMED[fill]] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = NAMED[c] if isinstance(c, str) else c

    def rect(self, x0, y0, x1, y1, c):  # inclusive-exclusive
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        self.rect(x0, y0, x1, y0 + 1, c)
        self.rect(x0, y1 - 1, x1, y1, c)
        self.rect(x0, y0, x0 + 1, y1, c)
        self.rect(x1 - 1, y0, x1, y1, c)

    def transposed(self):
        t = Picture(self.h, self.w)
        for y in range(self.h):
            for x in range(self.w):
                t.px[x][y] = self.px[y][x]
        return t

    def mirrored(self):
        m = Picture(self.w, self.h)
        for y in range(self.h):
            m.px[y] = list(reversed(self.px[y]))
        return m

    def flipped(self):
        f = Picture(self.w, self.h)
        f.px = [list(r) for r in reversed(self.px)]
        return f

    def monochrome(self):
        m = Picture(self.w, self.h)
        m.px = [[grey_index(i) if i not in (2, 253) else i for i in row] for row in self.px]
        return m

    def save(self, name):
        stride = (self.w + 3) & ~3
        rows = b"".join(bytes(r) + b"\0" * (stride - self.w) for r in reversed(self.px))
        header = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
        palette = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in PALETTE)
        offset = 14 + len(header) + len(palette)
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset))
            f.write(header + palette + rows)


def page(w, h, first):
    """A printed page: a heading, lines of text and, on page 1, a photo."""
    p = Picture(w, h, "paper")
    m = max(3, w // 10)
    y = m
    p.rect(m, y, w - m, y + max(2, h // 14), "navy" if first else "text")
    y += max(2, h // 14) + max(2, h // 20)
    if first:
        ph = h // 3
        pw = (w - 2 * m) * 3 // 5
        p.rect(m, y, m + pw, y + ph, "sky")
        p.rect(m, y + ph * 2 // 3, m + pw, y + ph, "green")
        p.rect(m + pw * 2 // 3, y + 2, m + pw * 2 // 3 + max(2, pw // 6), y + 2 + max(2, pw // 6), "yellow")
        for ly in range(y + 1, y + ph, 3):
            p.rect(m + pw + 2, ly, w - m, ly + 1, "text")
        y += ph + 3
    else:
        p.rect(m, y, w - m - (w - 2 * m) // 2, y + h // 5, "orange")
        for ly in range(y + 1, y + h // 5, 3):
            p.rect(w - m - (w - 2 * m) // 2 + 2, ly, w - m, ly + 1, "text")
        y += h // 5 + 3
    while y < h - m:
        p.rect(m, y, w - m - (0 if (y // 3) % 4 else (w - 2 * m) // 3), y + 1, "text")
        y += 3
    return p


def pages():
    for base, colour in ((340, True), (350, False)):
        for other, off in ((False, 0), (True, 20)):
            for landscape in (False, True):
                w, h = (84, 60) if landscape else (60, 84)
                p = page(w, h, not other)
                if not colour:
                    p = p.monochrome()
                p.save("layout_%d.bmp" % (base + off + (1 if landscape else 0)))


def dog_ear(p, x0, y0, w, h, corner_x, corner_y):
    """Turns the sheet's corner at (corner_x, corner_y) of the w x h piece
    at (x0, y0): the cut-off triangle shows the background, the flap lies
    over the sheet."""
    for y in range(h):
        for x in range(w):
            u, v = abs(corner_x - x), abs(corner_y - y)
            if u + v < 12:
                c = "back"
            elif u + v <= 13:
                c = "black"
            elif u <= 12 and v <= 12:
                c = "black" if u == 12 or v == 12 else "fold"
            else:
                continue
            p.set(x0 + x, y0 + y, c)


def sheet_outline():
    # 601: the sheet with a one-pixel edge and a shadow on the right and
    # the bottom. The body and the edges come from the picture's edges; the
    # folded corners of the duplex variants are kept apart at (300, 300),
    # (340, 300) and (380, 300), where no preview's body reaches.
    n = 420
    p = Picture(n, n, "white")
    p.rect(0, 0, n - 1, 1, "black")
    p.rect(0, 0, 1, n - 1, "black")
    p.rect(n - 2, 0, n - 1, n - 1, "black")
    p.rect(0, n - 2, n - 1, n - 1, "black")
    p.rect(n - 1, 0, n, n, "magenta")
    p.rect(0, n - 1, n, n, "magenta")
    p.rect(n - 1, 2, n, n, "shadow")
    p.rect(2, n - 1, n, n, "shadow")
    # The pieces as the outline has them there, then the corner turned.
    def piece(x0, y0, w, h, border_right, border_bottom, border_left, border_top):
        for y in range(h):
            for x in range(w):
                c = "white"
                if border_left and x == 0 or border_top and y == 0:
                    c = "black"
                if border_right and x == w - 2 or border_bottom and y == h - 2:
                    c = "black"
                if border_right and x == w - 1:
                    c = "shadow"
                if border_bottom and y == h - 1:
                    c = "shadow"
                p.set(x0 + x, y0 + y, c)
    piece(300, 300, 23, 23, True, True, False, False)
    dog_ear(p, 300, 300, 23, 23, 21, 21)
    piece(340, 300, 21, 23, False, True, True, False)
    dog_ear(p, 340, 300, 21, 23, 0, 21)
    piece(380, 300, 23, 21, True, False, False, True)
    dog_ear(p, 380, 300, 23, 21, 21, 0)
    p.save("layout_601.bmp")


def cell_frame():
    n = 300
    p = Picture(n, n, "magenta")
    p.frame(0, 0, n - 1, n - 1, "dark")
    p.rect(n - 1, 2, n, n, "silver")
    p.rect(2, n - 1, n, n, "silver")
    p.save("layout_602.bmp")


def duplex_marks():
    # 22 x 22 corner marks: the sheet's corner turned over, with a little
    # two-sided arrow on the turned part.
    base = Picture(22, 22, "white")
    dog_ear(base, 0, 0, 22, 22, 21, 21)
    for k in range(3):  # a small turn-over arrow on the flap
        base.set(13 + k, 13, "arrow")
        base.set(13, 13 + k, "arrow")
    base.save("layout_603.bmp")          # bottom-right
    base.mirrored().save("layout_604.bmp")  # bottom-left
    base.flipped().save("layout_605.bmp")   # top-right


def gutter_strip():
    n = 300
    p = Picture(n, n, "hatch")
    for y in range(n):
        for x in range(n):
            if (x + y) % 4 == 0:
                p.set(x, y, "hatchline")
    p.save("layout_606.bmp")


def shafts():
    h = Picture(512, 4, "white")
    h.rect(0, 0, 512, 3, "arrow")
    h.save("layout_607.bmp")
    h.transposed().save("layout_608.bmp")


def marks():
    start = Picture(10, 10, "white")
    for y in range(10):
        for x in range(10):
            if (x - 4.5) ** 2 + (y - 4.5) ** 2 <= 12:
                start.set(x, y, "arrow")
    start.save("layout_609.bmp")
    # heads: 610 up, 611 down, 612 left, 613 right
    down = Picture(10, 10, "white")
    for y in range(10):
        half = 5 - (y + 1) // 2
        for x in range(5 - half, 5 + half):
            if y < 9:
                down.set(x, y, "arrow")
    down.rect(0, 0, 10, 1, "arrow")
    down.save("layout_611.bmp")
    down.flipped().save("layout_610.bmp")
    right = down.transposed()
    right.save("layout_613.bmp")
    right.mirrored().save("layout_612.bmp")


def stack_edge(lines_below, lines_right):
    # The closed booklet and the edges of the sheets under it: the booklet
    # at the top left, sheet edges below and to the right.
    n = 420
    p = Picture(n, n, "magenta")
    bw, bh = n - 14, n - 22
    for k in range(max(lines_below, lines_right), 0, -1):
        d = 2 * k
        if k <= lines_below:
            p.rect(d, bh - 1 + d, bw + min(d, 2 * lines_right), bh + d, "grey")
        if k <= lines_right:
            p.rect(bw - 1 + d, d, bw + d, bh + min(d, 2 * lines_below), "grey")
    p.rect(0, 0, bw, bh, "white")
    p.frame(0, 0, bw, bh, "dark")
    return p


def stack_edges():
    # 614 (no limit) and 620/622/624/626 (signature 1-4): edges below;
    # 615 and 621/623/625/627: edges to the right.
    for id_below, id_right, lines in ((614, 615, 7), (620, 621, 4), (622, 623, 6), (624, 625, 8), (626, 627, 10)):
        stack_edge(lines, 6).save("layout_%d.bmp" % id_below)
        stack_edge(lines, 6).transposed().save("layout_%d.bmp" % id_right)


def folds_and_binding():
    fold = Picture(4, 420, "magenta")
    for y in range(420):
        if y % 6 < 4:
            fold.rect(1, y, 3, y + 1, "dark")
    fold.save("layout_616.bmp")
    fold.transposed().save("layout_617.bmp")
    bind = Picture(64, 420, "magenta")
    for y in range(420):
        for x in range(64):
            if (x + y) % 3 == 0:
                bind.set(x, y, "silver")
    bind.rect(31, 0, 33, 420, "dark")
    bind.save("layout_618.bmp")
    bind.transposed().save("layout_619.bmp")


def poster_pieces():
    n = 420
    frame = Picture(n, n, "magenta")
    frame.frame(0, 0, n, n, "navy")
    frame.save("layout_628.bmp")
    cut = Picture(512, 10, "magenta")
    for x in range(5, 512 - 6):
        if x % 7 < 4:
            cut.rect(x, 4, x + 1, 6, "red")
    cut.rect(2, 0, 3, 10, "black")  # crop marks at both ends
    cut.rect(512 - 3, 0, 512 - 2, 10, "black")
    cut.rect(512 - 6, 4, 512 - 3, 6, "red")
    cut.save("layout_630.bmp")
    cut.transposed().save("layout_631.bmp")
    # Markers at the cut lines' ends, their corner on the line: a small
    # red wedge on the sheet's white.
    left = Picture(6, 5, "white")
    for x in range(6):
        for y in range(4 - x // 2):
            left.set(x, y, "red")
    left.save("layout_632.bmp")
    left.transposed().save("layout_633.bmp")


if __name__ == "__main__":
    pages()
    sheet_outline()
    cell_frame()
    duplex_marks()
    gutter_strip()
    shafts()
    marks()
    stack_edges()
    folds_and_binding()
    poster_pieces()
