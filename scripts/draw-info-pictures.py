#!/usr/bin/env python3
"""Draws the pictures of the sample information-page library (BRNTASK):
the logo (bitmap 1100, 8 bits with a palette, drawn with its colour table)
and the picture beside the support button (bitmap 1003, 24 bits, magenta
transparent), and the page's tab icon (1102). No text on any of them, so
one drawing serves every language. Run it again after changing a drawing:

    python3 scripts/draw-info-pictures.py
"""

import math
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "data", "resources", "pictures", "info")

MAGENTA = (255, 0, 255)
BLUE = (52, 96, 168)
LIGHT = (232, 238, 248)
WHITE = (255, 255, 255)
ORANGE = (236, 140, 32)
DARK = (40, 44, 52)


def bmp(path, width, height, pixel, bits):
    """Writes a bottom-up BMP; pixel(x, y) gives an RGB tuple, top row y = 0."""
    if bits == 8:
        palette = []
        for y in range(height):
            for x in range(width):
                c = pixel(x, y)
                if c not in palette:
                    palette.append(c)
        index = {c: i for i, c in enumerate(palette)}
        stride = (width + 3) & ~3
        rows = b""
        for y in reversed(range(height)):
            row = bytes(index[pixel(x, y)] for x in range(width))
            rows += row + b"\0" * (stride - width)
        table = b"".join(struct.pack("<BBBB", c[2], c[1], c[0], 0) for c in palette)
        colours = len(palette)
    else:
        stride = (width * 3 + 3) & ~3
        rows = b""
        for y in reversed(range(height)):
            row = b"".join(struct.pack("<BBB", *reversed(pixel(x, y))) for x in range(width))
            rows += row + b"\0" * (stride - width * 3)
        table = b""
        colours = 0
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(rows), 2835, 2835, colours, colours)
    offset = 14 + len(header) + len(table)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset))
        f.write(header + table + rows)


def logo(x, y):
    # A blue band with a white wave and an orange dot: the maker's mark.
    if 14 <= x <= 26 and 14 <= y <= 26 and (x - 20) ** 2 + (y - 20) ** 2 <= 36:
        return ORANGE
    wave = 20 + int(6 * math.sin(x / 9.0))
    if x > 34 and abs(y - wave) <= 2:
        return WHITE
    return BLUE if y < 40 else LIGHT


def question(x, y):
    # A round speech bubble with a question mark, on magenta.
    cx, cy, r = 48, 44, 40
    d = (x - cx) ** 2 + (y - cy) ** 2
    tail = 70 <= y <= 92 and 20 <= x <= 36 and x - 20 <= (92 - y)
    if d > r * r and not tail:
        return MAGENTA
    if d > (r - 3) ** 2 and not tail:
        return DARK
    # The mark: an arc, a stem and a dot.
    arc = 14 ** 2 <= (x - 48) ** 2 + (y - 34) ** 2 <= 20 ** 2 and (y < 34 or x > 48)
    stem = 44 <= x <= 52 and 48 <= y <= 60
    dot = (x - 48) ** 2 + (y - 70) ** 2 <= 25
    if arc or stem or dot:
        return BLUE
    return WHITE


def icon(path):
    size = 32
    xor = b""
    for y in reversed(range(size)):
        for x in range(size):
            c = question(x * 3, y * 3)
            alpha = 0 if c == MAGENTA else 255
            xor += struct.pack("<BBBB", c[2], c[1], c[0], alpha)
    mask = b""
    for y in reversed(range(size)):
        bits = 0
        for x in range(size):
            if question(x * 3, y * 3) == MAGENTA:
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, 1))
        f.write(struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 22))
        f.write(image)


def main():
    os.makedirs(OUT, exist_ok=True)
    bmp(os.path.join(OUT, "logo_1100.bmp"), 160, 44, logo, 8)
    bmp(os.path.join(OUT, "picture_1003.bmp"), 96, 96, question, 24)
    icon(os.path.join(OUT, "icon_1102.ico"))


if __name__ == "__main__":
    main()
