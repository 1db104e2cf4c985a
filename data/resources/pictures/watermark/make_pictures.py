#!/usr/bin/env python3
"""Draws the watermark preview's pictures as 8-bit BMPs into this folder.

Run it again after changing a picture here; the BMPs are kept in the tree so
the build needs no Python. 634 and 635 are the trims' stroke strips: every
pixel is palette entry 253, which the control replaces by the watermark
colour. 636 and 637 are the page's edge (its first row or column) and
shadow (its second); magenta (entry 2) is transparent.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

PALETTE = [(255, 255, 255)] * 256
PALETTE[0] = (0, 0, 0)
PALETTE[2] = (255, 0, 255)
PALETTE[3] = (64, 64, 64)     # the edge
PALETTE[4] = (128, 128, 128)  # the shadow
PALETTE[253] = (0, 0, 0)      # the stroke, recoloured by the control

EDGE, SHADOW, MAGENTA, STROKE = 3, 4, 2, 253
LONG = 1600  # longer than any page side the control draws


def save(name, w, h, pixel):
    stride = (w + 3) & ~3
    rows = b"".join(bytes(pixel(x, y) for x in range(w)) + b"\0" * (stride - w) for y in reversed(range(h)))
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
    palette = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in PALETTE)
    offset = 14 + len(header) + len(palette)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset))
        f.write(header + palette + rows)


def edge(along, across):
    """The first line is the edge; the second the shadow, which starts two
    pixels in so it falls beside the page, not under its corner."""
    if across == 0:
        return EDGE
    return MAGENTA if along < 2 else SHADOW


save("watermark_634.bmp", 256, 4, lambda x, y: STROKE)
save("watermark_635.bmp", 4, 256, lambda x, y: STROKE)
save("watermark_636.bmp", LONG, 2, lambda x, y: edge(x, y))
save("watermark_637.bmp", 2, LONG, lambda x, y: edge(y, x))
