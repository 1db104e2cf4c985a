#!/usr/bin/env python3
"""Draws the setup page's paper-source pictures and writes the areas that
trace their trays; draws the conflict dialog's warning sign as well.

Each picture shows a printer from the front left: its body, the output tray
on top, the multi-purpose tray (closed, or open with paper on it), tray 1 and
the optional tray units stacked below. The same geometry gives both the
pictures (data/resources/pictures/source_NNN.bmp, 16 colours, magenta
transparent) and the C++ tables of the clickable areas
(src/uiplug-in-old/controls/region_select_polygons.cpp), so the two always
agree. Run it again after changing either:

    python3 scripts/draw-source-pictures.py
"""

import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PICTURES = os.path.join(ROOT, "data", "resources", "pictures")
TABLES = os.path.join(ROOT, "src", "uiplug-in-old", "controls", "region_select_polygons.cpp")

PALETTE = [
    (255, 0, 255),  # 0 transparent
    (0, 0, 0),  # 1 outline
    (255, 255, 255),  # 2
    (64, 64, 64),  # 3 slot
    (128, 128, 128),  # 4
    (192, 192, 192),  # 5
    (226, 226, 222),  # 6 light body front
    (170, 170, 166),  # 7 light body side
    (242, 242, 238),  # 8 light body top
    (150, 152, 156),  # 9 tray
    (96, 98, 104),  # 10 tray handle, unit seams
    (52, 96, 168),  # 11 accent
    (250, 250, 246),  # 12 paper
    (40, 170, 60),  # 13 panel light
    (50, 56, 64),  # 14 panel
    (84, 88, 96),  # 15 dark body
]
MAGENTA, BLACK, WHITE, SLOT, GREY, SILVER = 0, 1, 2, 3, 4, 5
TRAY, HANDLE, ACCENT, PAPER, LIGHT, PANEL, DARK = 9, 10, 11, 12, 13, 14, 15

# The model-8 printer is the reference drawing; its areas are the ones the
# setup page has always used.
REF_MPT = [(49, 31), (110, 43), (108, 69), (53, 54)]
REF_MPT_OPEN = [(49, 31), (109, 44), (108, 68), (97, 77), (81, 72), (76, 73), (58, 66), (45, 72), (36, 68), (47, 63),
                (36, 59), (42, 51), (49, 48), (49, 31)]
REF_TRAY1 = [(54, 63), (106, 80), (106, 93), (54, 74)]
REF_OPTIONS = [[(56, 82), (104, 100), (104, 110), (56, 91)], [(57, 99), (103, 118), (103, 126), (57, 106)],
               [(57, 116), (103, 135), (103, 143), (57, 123)]]


def affine(src, dst):
    """The affine map that takes three points onto three others."""
    (x1, y1), (x2, y2), (x3, y3) = src
    det = (x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1)

    def solve(v1, v2, v3):
        a = ((v2 - v1) * (y3 - y1) - (v3 - v1) * (y2 - y1)) / det
        b = ((x2 - x1) * (v3 - v1) - (x3 - x1) * (v2 - v1)) / det
        return a, b, v1 - a * x1 - b * y1

    ax, bx, cx = solve(dst[0][0], dst[1][0], dst[2][0])
    ay, by, cy = solve(dst[0][1], dst[1][1], dst[2][1])
    return lambda p: (round(ax * p[0] + bx * p[1] + cx), round(ay * p[0] + by * p[1] + cy))


def moved(poly, dx, dy):
    return [(x + dx, y + dy) for x, y in poly]


class Family:
    """One printer body: where its multi-purpose tray and tray 1 are, how far
    apart the trays stack, its colours and whether it has a panel."""

    def __init__(self, mpt, tray1, step, colors, width, panel=False, wide=False, options=None):
        self.mpt = mpt
        self.tray1 = tray1
        self.step = step
        self.colors = colors  # front, side, top
        self.width = width
        self.panel = panel
        self.wide = wide
        to = affine(REF_MPT[:2] + [REF_MPT[3]], mpt[:2] + [mpt[3]])
        self.mpt_open = [to(p) for p in REF_MPT_OPEN]
        self.options = options or [moved(tray1, 0, step * (k + 1)) for k in range(3)]


def scaled(sx, sy, dx, dy):
    return lambda poly: [(round(x * sx + dx), round(y * sy + dy)) for x, y in poly]


def family_like_reference(sx, sy, dx, dy, colors, width, panel=False, wide=False):
    t = scaled(sx, sy, dx, dy)
    return Family(t(REF_MPT), t(REF_TRAY1), 0, colors, width, panel, wide, [t(o) for o in REF_OPTIONS])


LIGHT_BODY = (6, 7, 8)
SILVER_BODY = (5, 4, 6)
DARK_BODY = (15, 3, 5)

# The front-loading body of models 19, 20, 23 and 24: a tall multi-purpose
# door above a shallow tray 1.
FRONT_MPT = [(41, 71), (100, 78), (100, 101), (41, 93)]
FRONT_TRAY1 = [(42, 110), (100, 119), (101, 129), (42, 120)]

FAMILIES = {
    "compact": family_like_reference(1.0, 1.0, -6, 6, SILVER_BODY, 140),
    "front": Family(FRONT_MPT, FRONT_TRAY1, 17, LIGHT_BODY, 140),
    "front_panel": Family(FRONT_MPT, FRONT_TRAY1, 17, LIGHT_BODY, 140, panel=True),
    "office": family_like_reference(1.05, 1.0, -2, 8, LIGHT_BODY, 150),
    "office_panel": family_like_reference(1.05, 1.0, -2, 8, LIGHT_BODY, 150, panel=True),
    "wide": family_like_reference(1.3, 1.0, -14, 6, LIGHT_BODY, 170, wide=True),
    "colour": family_like_reference(1.1, 1.05, -4, 4, DARK_BODY, 150),
    "reference": family_like_reference(1.0, 1.0, 0, 0, LIGHT_BODY, 140),
    "mono": family_like_reference(1.0, 1.0, 2, 4, SILVER_BODY, 140, panel=True),
    "mono_plus": family_like_reference(1.08, 1.0, -3, 4, DARK_BODY, 150, panel=True),
    "tall": family_like_reference(1.0, 0.95, 0, 2, LIGHT_BODY, 140, panel=True),
}

# Picture id: family, optional trays, multi-purpose tray open.
PICTURES_DRAWN = {}


def pictures(family, ids_closed, ids_open):
    for k, pid in enumerate(ids_closed):
        PICTURES_DRAWN[pid] = (family, k, False)
    for k, pid in enumerate(ids_open):
        PICTURES_DRAWN[pid] = (family, k, True)


pictures("compact", [301, 302, 303], [311, 312, 313])
pictures("front_panel", [321, 322], [324, 325])
pictures("front", [391, 392], [393, 394])
pictures("office_panel", [401, 402], [403, 404])
pictures("office", [411, 412], [413, 414])
pictures("wide", [431, 432], [433, 434])
pictures("colour", [440, 441, 442], [443, 444, 445])
pictures("reference", [446, 447, 448], [449, 450, 451])
pictures("mono", [468, 469], [470, 471])
pictures("mono_plus", [472, 473], [474, 475])
pictures("tall", [476, 477, 478, 479], [480, 481, 482, 483])
# The device page shows the same bodies by installed tray count; the three
# trays of the front-panel body are a count no source row uses.
PICTURES_DRAWN[323] = ("front_panel", 2, False)

# Rows of the selection table, as the C++ side names them: the pictures of
# options 0-3 and 8-11 (None where the option falls back to option 0) and
# the layout of the areas: "sources" (placeholder, multi-purpose tray,
# tray 1, optional trays), "mpt_first" or "tray_first" (two areas, no
# placeholder).
ROWS = [
    ("3", [301, 302, 303, None], [311, 312, 313, None], "sources"),
    ("4", [301, None, None, None], [311, None, None, None], "mpt_first"),
    ("5", [301, 302, 303, None], [311, 312, 313, None], "sources"),
    ("6", [301, 302, 303, None], [311, 312, 313, None], "sources"),
    ("7", [440, 441, 442, None], [443, 444, 445, None], "sources"),
    ("8", [446, 447, 448, None], [449, 450, 451, None], "sources"),
    ("17", [411, 412, None, None], [413, 414, None, None], "sources"),
    ("19", [321, 322, None, None], [324, 325, None, None], "sources"),
    ("20", [391, 392, None, None], [393, 394, None, None], "sources"),
    ("21", [431, 432, None, None], [433, 434, None, None], "sources"),
    ("22", [431, 432, None, None], [433, 434, None, None], "sources"),
    ("23", [321, None, None, None], [324, None, None, None], "tray_first"),
    ("24", [321, None, None, None], [324, None, None, None], "tray_first"),
    ("44", [468, 469, None, None], [470, 471, None, None], "sources"),
    ("45", [472, 473, None, None], [474, 475, None, None], "sources"),
    ("46", [476, 477, 478, 479], [480, 481, 482, 483], "sources"),
    ("48", [468, 469, None, None], [470, 471, None, None], "sources"),
    ("49", [472, 473, None, None], [474, 475, None, None], "sources"),
    ("Default", [391, 392, None, None], [393, 394, None, None], "sources"),
]


def geometry(pid):
    name, options, open_ = PICTURES_DRAWN[pid]
    f = FAMILIES[name]
    return f, (f.mpt_open if open_ else f.mpt), f.tray1, f.options[:options], open_


def areas(pid, layout):
    _, mpt, tray1, options, _ = geometry(pid)
    if layout == "mpt_first":
        return [mpt, tray1]
    if layout == "tray_first":
        return [tray1, mpt]
    return [[(0, 0)], mpt, tray1] + options


# Drawing.
class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[MAGENTA] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def fill(self, poly, c):
        n = len(poly)
        ys = [p[1] for p in poly]
        for y in range(max(0, min(ys)), min(self.h, max(ys) + 1)):
            yc = y + 0.5
            xs = []
            for i in range(n):
                (x1, y1), (x2, y2) = poly[i], poly[(i + 1) % n]
                if (y1 <= yc < y2) or (y2 <= yc < y1):
                    xs.append(x1 + (yc - y1) * (x2 - x1) / (y2 - y1))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for x in range(int(a + 0.5), int(b + 0.5)):
                    self.put(x, y, c)

    def line(self, p, q, c):
        (x0, y0), (x1, y1) = p, q
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.put(x0, y0, c)
            if (x0, y0) == (x1, y1):
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def outline(self, poly, c):
        for i in range(len(poly)):
            self.line(poly[i], poly[(i + 1) % len(poly)], c)

    def shape(self, poly, fill, edge=BLACK):
        self.fill(poly, fill)
        self.outline(poly, edge)


def at(p, q, t):
    return (round(p[0] + (q[0] - p[0]) * t), round(p[1] + (q[1] - p[1]) * t))


def draw_tray(c, quad, color=TRAY):
    tl, tr, br, bl = quad
    c.shape(quad, color)
    # A lip along the top and a recessed handle in the middle.
    c.line(at(tl, bl, 0.3), at(tr, br, 0.3), SILVER)
    h0, h1 = at(at(tl, bl, 0.6), at(tr, br, 0.6), 0.38), at(at(tl, bl, 0.6), at(tr, br, 0.6), 0.62)
    c.line(h0, h1, HANDLE)
    c.line((h0[0], h0[1] + 1), (h1[0], h1[1] + 1), HANDLE)


def draw_picture(pid):
    f, mpt, tray1, options, open_ = geometry(pid)
    front, side, top = f.colors
    trays = [tray1] + options
    points = f.mpt + [p for quad in trays for p in quad]
    slope = (tray1[1][1] - tray1[0][1]) / (tray1[1][0] - tray1[0][0])
    left = min(p[0] for p in points) - 6
    right = max(p[0] for p in points) + 6
    top_y = round(min(p[1] - slope * (p[0] - left) for p in points)) - 7
    bottom_y = max(p[1] for p in trays[-1]) + 6 - round(slope * (right - left))
    rise = round(slope * (right - left))
    depth = (22 if f.wide else 18, -12)
    height = bottom_y + rise + 6
    c = Canvas(f.width, height)
    fl, fr = (left, top_y), (right, top_y + rise)
    bl, br = (left, bottom_y), (right, bottom_y + rise)
    d = lambda p: (p[0] + depth[0], p[1] + depth[1])
    # Side, top and front faces.
    c.shape([fr, d(fr), d(br), br], side)
    c.shape([fl, d(fl), d(fr), fr], top)
    c.shape([fl, fr, br, bl], front)
    # The output tray: a dark slot on the top with a sheet coming out.
    s0, s1 = at(fl, d(fl), 0.35), at(fr, d(fr), 0.35)
    s2, s3 = at(fr, d(fr), 0.75), at(fl, d(fl), 0.75)
    slot = [at(s0, s1, 0.15), at(s0, s1, 0.8), at(s3, s2, 0.8), at(s3, s2, 0.15)]
    c.shape(slot, SLOT)
    sheet = [at(slot[0], slot[3], 0.3), at(slot[1], slot[2], 0.3), at(slot[1], slot[2], 0.9), at(slot[0], slot[3], 0.9)]
    c.shape([at(sheet[0], sheet[1], 0.1), at(sheet[0], sheet[1], 0.7), sheet[2], sheet[3]], PAPER, GREY)
    if f.panel:
        p0, p1 = at(fl, fr, 0.62), at(fl, fr, 0.95)
        panel = [at(p0, d(p0), 0.05), at(p1, d(p1), 0.05), at(p1, d(p1), 0.3), at(p0, d(p0), 0.3)]
        c.shape(panel, PANEL)
        c.fill([at(panel[0], panel[1], 0.15), at(panel[0], panel[1], 0.7), at(panel[3], panel[2], 0.7),
                at(panel[3], panel[2], 0.15)], ACCENT)
        lamp = at(at(panel[0], panel[1], 0.85), at(panel[3], panel[2], 0.85), 0.5)
        c.put(lamp[0], lamp[1], LIGHT)
        c.put(lamp[0] + 1, lamp[1], LIGHT)
    # Seams between the printer and each optional tray unit.
    for quad in options:
        y = quad[0][1] - 3
        c.line((left, y), (right, y + rise), HANDLE)
        c.line((right, y + rise), (right + depth[0], y + rise + depth[1]), HANDLE)
    for quad in trays:
        draw_tray(c, quad)
    # The multi-purpose tray: a door in the front, or opened out with paper.
    if open_:
        c.fill(f.mpt, SLOT)
        c.shape(mpt, SILVER)
        inner = [at(mpt[k], mpt[(k + 7) % 14], 0.25) for k in range(14)]
        c.shape(inner, PAPER, GREY)
    else:
        c.shape(mpt, SILVER)
        g0, g1 = at(at(mpt[0], mpt[3], 0.2), at(mpt[1], mpt[2], 0.2), 0.3), at(at(mpt[0], mpt[3], 0.2),
                                                                                at(mpt[1], mpt[2], 0.2), 0.7)
        c.line(g0, g1, HANDLE)
    c.line(fl, fr, BLACK)
    return c


WARNING_PALETTE = [(255, 0, 255), (0, 0, 0), (250, 200, 20), (160, 110, 0)] + [(0, 0, 0)] * 12


def draw_warning():
    """The conflict dialog's sign: a yellow warning triangle with a mark."""
    c = Canvas(32, 32)
    c.shape([(16, 2), (30, 28), (2, 28)], 2, 3)
    c.fill([(14, 9), (18, 9), (17, 20), (15, 20)], 1)
    c.fill([(14, 22), (18, 22), (18, 26), (14, 26)], 1)
    return c


def write_bmp(path, c, palette=PALETTE):
    stride = ((c.w * 4 + 31) // 32) * 4
    rows = []
    for y in range(c.h - 1, -1, -1):
        row = bytearray(stride)
        for x in range(c.w):
            v = c.px[y][x]
            row[x // 2] |= v << 4 if x % 2 == 0 else v
        rows.append(bytes(row))
    bits = b"".join(rows)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    header = struct.pack("<IiiHHIIiiII", 40, c.w, c.h, 1, 4, 0, len(bits), 2835, 2835, 16, 16)
    offset = 14 + len(header) + len(table)
    with open(path, "wb") as out:
        out.write(b"BM" + struct.pack("<IHHI", offset + len(bits), 0, 0, offset))
        out.write(header + table + bits)


def write_tables():
    lines = [
        "// The clickable areas of the paper-source pictures, in picture pixels,",
        "// made by scripts/draw-source-pictures.py from the geometry it draws the",
        "// pictures with; change both there. Tables of three or more areas start",
        "// with a one-point placeholder for the automatic source, which can be",
        "// selected but never clicked.",
        '#include "region_select_tables.h"',
        "",
        "// clang-format off",
        "namespace {",
        "",
    ]
    sets = []
    for row, closed, opened, layout in ROWS:
        for option, pid in list(zip([0, 1, 2, 3], closed)) + list(zip([8, 9, 10, 11], opened)):
            if pid is None:
                continue
            name = "k%s_%d" % (row, option)
            polys = areas(pid, layout)
            for k, poly in enumerate(polys):
                pts = ", ".join("{%d, %d}" % p for p in poly)
                lines.append("const POINT %s_%d[] = {%s};" % (name, k + 1, pts))
            regions = ", ".join("{%d, %s_%d}" % (len(poly), name, k + 1) for k, poly in enumerate(polys))
            lines.append("const SourcePolygon %s[] = {%s};" % (name, regions))
            sets.append("    {SourceRow::k%s, %d, %d, %s}," % (row, option, len(polys), name))
    lines += ["", "}  // namespace", "", "const SourcePolygonSet kSourcePolygonSets[] = {"] + sets + ["};", ""]
    lines.append("const int kSourcePolygonSetCount = sizeof kSourcePolygonSets / sizeof kSourcePolygonSets[0];")
    lines.append("// clang-format on")
    with open(TABLES, "w") as out:
        out.write("\n".join(lines) + "\n")
    return len(sets)


def main():
    for pid in sorted(PICTURES_DRAWN):
        write_bmp(os.path.join(PICTURES, "source_%d.bmp" % pid), draw_picture(pid))
    write_bmp(os.path.join(PICTURES, "conflict_warning.bmp"), draw_warning(), WARNING_PALETTE)
    print("%d pictures, %d area tables" % (len(PICTURES_DRAWN), write_tables()))


if __name__ == "__main__":
    main()
