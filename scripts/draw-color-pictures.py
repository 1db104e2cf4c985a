#!/usr/bin/env python3
# Draws the colour page's pictures (8-bit, so that the sample's colour
# adjustment works on their palettes): python3 scripts/draw-color-pictures.py
# data/resources/pictures/color
import struct, math, sys
out = sys.argv[1]
def write_bmp(path, w, h, pix):  # pix[y][x] = (r,g,b), y top-down
    pal = []
    idx = {}
    for row in pix:
        for c in row:
            if c not in idx:
                idx[c] = len(pal); pal.append(c)
    assert len(pal) <= 256, (path, len(pal))
    stride = (w + 3) & ~3
    data = b''
    for y in range(h - 1, -1, -1):
        row = bytes(idx[c] for c in pix[y]) + b'\0' * (stride - w)
        data += row
    ncol = len(pal)
    table = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in pal)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 0, len(data), 2835, 2835, ncol, ncol)
    off = 14 + 40 + len(table)
    hdr = struct.pack('<2sIHHI', b'BM', off + len(data), 0, 0, off)
    open(path, 'wb').write(hdr + info + table + data)

def lerp(a, b, t): return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))

def scene(w, h, vivid):
    sky0, sky1 = ((30, 90, 255), (150, 210, 255)) if vivid else ((80, 140, 220), (200, 225, 250))
    green0, green1 = ((10, 170, 30), (120, 240, 60)) if vivid else ((50, 120, 50), (130, 190, 100))
    red = (240, 20, 30) if vivid else (190, 60, 50)
    sun = (255, 220, 0) if vivid else (240, 210, 90)
    pix = []
    for y in range(h):
        row = []
        for x in range(w):
            hill = h * 0.62 + 6 * math.sin(x / w * 6.28)
            if (x - w * 0.78) ** 2 + (y - h * 0.22) ** 2 < (h * 0.12) ** 2:
                c = sun
            elif y > hill:
                c = lerp(green0, green1, round((1 - (y - hill) / (h - hill + 1)) * 7) / 7)
            else:
                c = lerp(sky0, sky1, round(y / hill * 11) / 11)
            if w * 0.15 < x < w * 0.42 and h * 0.45 < y < h * 0.8:
                c = red
                if w * 0.22 < x < w * 0.3 and h * 0.52 < y < h * 0.64: c = (250, 245, 210)
            if y > h * 0.88:
                c = lerp((0, 0, 0), (255, 255, 255), round(x / (w - 1) * 7) / 7)
            row.append(c)
        pix.append(row)
    return pix

def grey(pix, levels, shift, ordered):
    bayer = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]
    res = []
    for y, row in enumerate(pix):
        r2 = []
        for x, (r, g, b) in enumerate(row):
            v = max(0, min(255, 0.3 * r + 0.59 * g + 0.11 * b + shift))
            if ordered:
                t = (bayer[y % 4][x % 4] + 0.5) / 16
                q = min(levels - 1, int(v / 255 * (levels - 1) + t))
            else:
                q = int(round(v / 255 * (levels - 1)))
            g8 = int(round(q * 255 / (levels - 1)))
            r2.append((g8, g8, g8))
        res.append(r2)
    return res

W, H = 84, 66
col = scene(W, H, False)
write_bmp(f'{out}/sample_color.bmp', W, H, col)
write_bmp(f'{out}/sample_vivid.bmp', W, H, scene(W, H, True))
write_bmp(f'{out}/sample_grey.bmp', W, H, grey(col, 16, 0, False))
for n, (ordered, shift) in {380: (False, 0), 381: (False, 35), 382: (False, -35),
                            383: (True, 0), 384: (True, 35), 385: (True, -35)}.items():
    write_bmp(f'{out}/sample_dither_{n}.bmp', W, H, grey(col, 4 if ordered else 16, shift, ordered))

M = (255, 0, 255)
def small(w, h, f):
    return [[f(x, y) for x in range(w)] for y in range(h)]
cw, ch = 39, 45
def composite(x, y):
    inc = lambda cx, cy: abs(x - cx) < 10 and abs(y - cy) < 10
    c, m, yy = inc(14, 16), inc(24, 16), inc(19, 27)
    if c and m and yy: return (40, 30, 35)
    if c and m: return (40, 40, 160)
    if c and yy: return (30, 160, 60)
    if m and yy: return (220, 40, 40)
    if c: return (0, 170, 230)
    if m: return (230, 0, 140)
    if yy: return (250, 230, 0)
    return M
write_bmp(f'{out}/finish_composite.bmp', cw, ch, small(cw, ch, composite))
write_bmp(f'{out}/finish_black.bmp', cw, ch,
          small(cw, ch, lambda x, y: (0, 0, 0) if 6 <= x < 33 and 8 <= y < 37 else M))
ew, eh = 12, 21
disc = lambda x, y, r: (x - 5.5) ** 2 + (y - 10) ** 2 < r * r
write_bmp(f'{out}/end_dark.bmp', ew, eh, small(ew, eh, lambda x, y: (60, 60, 60) if disc(x, y, 4) else M))
write_bmp(f'{out}/end_light.bmp', ew, eh,
          small(ew, eh, lambda x, y: (255, 230, 80) if disc(x, y, 3) else (250, 200, 0) if disc(x, y, 5) else M))
write_bmp(f'{out}/end_flat.bmp', ew, eh,
          small(ew, eh, lambda x, y: ((150, 150, 150) if x < 6 else (110, 110, 110)) if 4 <= y < 17 else M))
write_bmp(f'{out}/end_steep.bmp', ew, eh,
          small(ew, eh, lambda x, y: ((255, 255, 255) if x < 6 else (0, 0, 0)) if 4 <= y < 17 else M))
write_bmp(f'{out}/end_dull.bmp', ew, eh, small(ew, eh, lambda x, y: (128, 128, 128) if disc(x, y, 5) else M))
write_bmp(f'{out}/end_vivid.bmp', ew, eh,
          small(ew, eh, lambda x, y: [(230, 0, 0), (0, 190, 0), (0, 60, 230)][x // 4] if 4 <= y < 17 else M))
