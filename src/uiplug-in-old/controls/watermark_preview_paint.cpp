// The watermark preview's picture: the sheet to scale with its edges, the
// text in its font turned by the angle, the trim around it, at one of the
// seven placements or repeated over the page. All lengths go through one
// integer scale per paint, so the picture follows the arithmetic exactly
// and the same settings always give the same pixels.
#include "dib_picture.h"
#include "layout_preview_draw.h"
#include "watermark_preview.h"

#include <win/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The two strips are the brush for the trims and the two edges shade the sheet's border. In each
// pair the first number is laid along horizontal lines and the second along vertical ones.
constexpr WORD kStripH = 634, kStripV = 635, kEdgeH = 636, kEdgeV = 637;
constexpr BYTE kStrokeEntry = 253;
constexpr int kLargeText = 222;  // points from which the trims grow thicker

// round(sin i x 10000), i = 0..90, and one entry more.
constexpr short kSine[92] = {
    0,    175,  349,  523,  698,  872,  1045, 1219, 1392, 1564, 1736, 1908, 2079, 2250, 2419,  2588, 2756, 2924, 3090,
    3256, 3420, 3584, 3746, 3907, 4067, 4226, 4384, 4540, 4695, 4848, 5000, 5150, 5299, 5446,  5592, 5736, 5878, 6018,
    6157, 6293, 6428, 6561, 6691, 6820, 6947, 7071, 7193, 7314, 7431, 7547, 7660, 7771, 7880,  7986, 8090, 8192, 8290,
    8387, 8480, 8572, 8660, 8746, 8829, 8910, 8988, 9063, 9135, 9205, 9272, 9336, 9397, 9455,  9511, 9563, 9613, 9659,
    9703, 9744, 9781, 9816, 9848, 9877, 9903, 9925, 9945, 9962, 9976, 9986, 9994, 9998, 10000, 10000};

// Truncates toward zero, so a negative offset shrinks like a positive one: at scale 430, 612
// points give 142 pixels and -10 points give -2. The scale must not be 0, which is why painting
// stops early for a geometry without one.
int Pixels(int points, int scale) { return static_cast<SHORT>(points * 100 / scale); }

// The angle as the control draws it: a value past 359 wraps.
int Angle(const WatermarkPreviewState& s) { return s.angle % 360; }

// The angle folded into 0-90, as the rotated boxes use it.
int Folded(int a) {
  // The result indexes kSine directly, and kSine[90 - result] is the matching cosine, both without
  // sign. For example 120 folds to 60, 200 to 20 and 300 to 60.
  if (a <= 90) return a;
  if (a <= 180) return 180 - a;
  if (a <= 270) return a - 180;
  return 360 - a;
}

// Signed sine and cosine x 10000 of any angle 0-359.
int SignedSine(int a) {
  // Each quarter mirrors the index back into 0-90, so the table is never read outside its range as
  // long as the angle is 0-359.
  if (a <= 90) return kSine[a];
  if (a <= 180) return kSine[180 - a];
  if (a <= 270) return -kSine[a - 180];
  return -kSine[360 - a];
}
// The cosine is the sine a quarter turn ahead. For 300 degrees the index wraps to 30 and gives
// 5000.
int SignedCosine(int a) { return SignedSine((a + 90) % 360); }

// The floor of 1 matters because the lattice code divides by this length, and a step of an empty
// text can be the zero vector.
int Length(POINT p) {
  const double l = std::sqrt(double(p.x) * p.x + double(p.y) * p.y);
  return std::max(1, static_cast<int>(l));
}

// A stroke strip recoloured: palette entry 253 becomes the colour.
class Strip {
 public:
  // Any failure returns early with width_ still 0, so ok() is false and the strip draws nothing.
  // Whatever was already created is still released by the destructor.
  Strip(HMODULE module, WORD id, COLORREF colour) {
    if (!module) return;
    HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(id), RT_BITMAP);
    HGLOBAL loaded = res ? LoadResource(module, res) : nullptr;
    const auto* dib = loaded ? static_cast<const BITMAPINFOHEADER*>(LockResource(loaded)) : nullptr;
    const DWORD size = res ? SizeofResource(module, res) : 0;
    if (!dib || !ValidPackedDib(dib, size)) return;
    // The recolouring is done on a copy because resource memory is read-only and shared by every
    // strip loaded from the same bitmap.
    std::vector<BYTE> copy(reinterpret_cast<const BYTE*>(dib), reinterpret_cast<const BYTE*>(dib) + size);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(copy.data());
    // Only an 8-bit strip whose table reaches the entry is recoloured; a strip of another format
    // keeps its own colours. RGBQUAD stores blue first, hence the reversed order of the
    // components.
    if (header->biBitCount == 8 && DibColorCount(header) > kStrokeEntry) {
      auto* table = reinterpret_cast<RGBQUAD*>(copy.data() + header->biSize);
      table[kStrokeEntry] = RGBQUAD{GetBValue(colour), GetGValue(colour), GetRValue(colour), 0};
    }
    const SIZE sz = DibSize(header);
    if (sz.cx <= 0 || sz.cy <= 0) return;
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = sz.cx;
    // A negative height makes the section top-down. The strip is converted to 32 bits once here,
    // so Run needs only plain copies.
    bmi.bmiHeader.biHeight = -sz.cy;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap_) return;
    dc_ = CreateCompatibleDC(nullptr);
    if (!dc_) return;
    old_ = SelectObject(dc_, bitmap_);
    const UINT colours = DibColorCount(header);
    const BYTE* pixels = copy.data() + header->biSize + colours * sizeof(RGBQUAD);
    SetDIBitsToDevice(dc_, 0, 0, sz.cx, sz.cy, 0, 0, 0, sz.cy, pixels, reinterpret_cast<BITMAPINFO*>(header),
                      DIB_RGB_COLORS);
    // The size is set last, because a width above 0 is what marks the strip as usable.
    width_ = sz.cx;
    height_ = sz.cy;
  }
  ~Strip() {
    // The bitmap has to leave the DC before it is deleted, since GDI does not delete a bitmap that
    // is still selected.
    if (dc_) {
      SelectObject(dc_, old_);
      DeleteDC(dc_);
    }
    if (bitmap_) DeleteObject(bitmap_);
  }
  // A copy would release the same DC and bitmap twice.
  Strip(const Strip&) = delete;
  Strip& operator=(const Strip&) = delete;
  bool ok() const { return dc_ != nullptr && width_ > 0; }

  // A run w x h at (x, y), the strip repeated end to end along it.
  void Run(HDC target, int x, int y, int w, int h, bool horizontal, DWORD rop) const {
    if (!ok() || w <= 0 || h <= 0) return;
    if (horizontal) {
      // The last piece is cut to what remains: a run of 25 with a strip 10 wide is copied as 10,
      // 10 and 5. The thickness is also limited to the strip's own, so a run can't be thicker than
      // its bitmap.
      for (int done = 0; done < w; done += width_)
        BitBlt(target, x + done, y, std::min(width_, w - done), std::min(h, height_), dc_, 0, 0, rop);
    } else {
      for (int done = 0; done < h; done += height_)
        BitBlt(target, x, y + done, std::min(w, width_), std::min(height_, h - done), dc_, 0, 0, rop);
    }
  }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  int width_ = 0, height_ = 0;
};

// A band of thickness t along the diagonal of `r`: direction 1 rises from
// bottom-left to top-right, 2 falls from top-left to bottom-right. Strip
// 634 lays horizontal runs, 635 vertical ones.
void DrawPatternBand(HDC dc, const Strip& strip, bool horizontal, const RECT& r, int direction, int t) {
  if (!strip.ok() || t <= 0) return;
  const int along = horizontal ? r.right - r.left : r.bottom - r.top;
  const int across = horizontal ? r.bottom - r.top : r.right - r.left;
  if (along <= 0) return;
  // The band is thicker than the box it should cross, so there is no slope to step through and one
  // straight run stands for it. This also keeps n below at 1 or more.
  if (t > across) {
    if (horizontal) {
      strip.Run(dc, r.left, r.top, along, t, true, SRCCOPY);
    } else {
      strip.Run(dc, r.left, r.top, t, along, false, SRCCOPY);
    }
    return;
  }
  const int n = across - t + 1;
  // The length of one step in thousandths of a pixel, so that rounding doesn't add up along the
  // band. With along 100, across 9 and t 3 there are 7 steps of 14285, and the edges fall at 14,
  // 29, 43 and so on to 100. On a steep band some runs come out empty and Run skips them.
  const int q = along * 1000 / n;
  int previous = 0;
  for (int k = 0; k < n; ++k) {
    const int edge = ((k + 1) * q + 500) / 1000;
    // A falling band starts at offset 0 and moves away from it; a rising one starts at the far
    // side, across - t, and ends at 0.
    const int step = direction == 2 ? k : across - t - k;
    if (horizontal) {
      strip.Run(dc, r.left + previous, r.top + step, edge - previous, t, true, SRCCOPY);
    } else {
      // Column k of a rising band is counted from the right, each run
      // starting at the top: the band climbs as x grows.
      strip.Run(dc, r.left + step, r.top + previous, t, edge - previous, false, SRCCOPY);
    }
    previous = edge;
  }
}

// One-pixel chords of a ring, ANDed so the text's white page shows through
// the strip's white.
void DrawPatternRing(HDC dc, const Strip& strip, bool horizontal, POINT c, int r1, int r2) {
  if (!strip.ok() || r2 <= 0) return;
  // Half the chord of a circle of radius r at distance v from its centre. v must not exceed r, or
  // the root is taken of a negative number; both loops below keep to that.
  auto half = [](int r, int v) { return static_cast<int>(std::sqrt(double(r) * r - double(v) * v)); };
  auto line = [&](int offset, int from, int to) {
    if (to <= from) return;
    if (horizontal) {
      strip.Run(dc, c.x + from, c.y + offset, to - from, 1, true, SRCAND);
    } else {
      strip.Run(dc, c.x + offset, c.y + from, 1, to - from, false, SRCAND);
    }
  };
  // Rows beyond the inner circle are crossed by the outer circle only, so each is one unbroken
  // chord, drawn above and below the centre.
  for (int v = r2; v >= std::max(r1, 1); --v) {
    const int o = half(r2, v);
    line(-v, -o, o + 1);
    line(v, -o, o + 1);
  }
  // Rows that cut the inner circle leave a piece on each side. With r1 3, r2 5 and v 2 the halves
  // are 4 and 2, so pixels -4 to -3 and 3 to 4 are drawn.
  for (int v = std::min(r1 - 1, r2); v >= 1; --v) {
    const int o = half(r2, v), i = half(r1, v);
    for (int side : {-v, v}) {
      line(side, -o, -i);
      line(side, i + 1, o + 1);
    }
  }
  // The loops stop at 1, so the centre row is drawn here, once.
  line(0, -r2, -r1);
  line(0, r1 + 1, r2 + 1);
}

// The rectangle turned by the angle inside its box: four corners, each on
// one edge of the box, in order around it.
struct Turned {
  POINT corner[4];
};

// a2 is the angle reduced to 1-90 (0 for 0); `rising` is the side lying
// at a2 degrees to the horizontal.
Turned TurnRectangle(int left, int top, int boxW, int boxH, int rising, int other, int a2) {
  // Corner 0 lies on the left edge of the box, 1 on the top, 2 on the right and 3 on the bottom.
  // With rising 100, other 20 and a2 30 at the origin, the box is 96 x 67 and the corners are
  // (0,50), (86,0), (96,17) and (10,67). Sides 0-1 and 2-3 are the rising ones, an order
  // DrawTurnedFrame relies on.
  const int s = kSine[a2], c = kSine[90 - a2];
  Turned t;
  t.corner[0] = POINT{left, top + rising * s / 10000};
  t.corner[1] = POINT{left + rising * c / 10000, top};
  t.corner[2] = POINT{left + boxW, top + other * c / 10000};
  t.corner[3] = POINT{left + other * s / 10000, top + boxH};
  return t;
}

// Holds references only, so the four strips must outlive it. The white pair is the same two
// bitmaps recoloured white.
struct FrameStrips {
  const Strip& h;
  const Strip& v;
  const Strip& whiteH;
  const Strip& whiteV;
};

// The four sides of a turned rectangle as bands, then each once more in
// white one thickness further out, which trims the bands' outer steps.
void DrawTurnedFrame(HDC dc, const FrameStrips& strips, const Turned& t, int thickness, int a2, bool whitePass) {
  // The mean of the corners is the frame's centre; the white pass needs it to tell which way is
  // outward.
  long cx = 0, cy = 0;
  for (const POINT& p : t.corner) {
    cx += p.x;
    cy += p.y;
  }
  cx /= 4;
  cy /= 4;
  for (int pass = 0; pass < (whitePass ? 2 : 1); ++pass) {
    for (int k = 0; k < 4; ++k) {
      const POINT a = t.corner[k], b = t.corner[(k + 1) % 4];
      // Sides 0 and 2 lie at a2 degrees; below 46 degrees they are nearer
      // the horizontal and take horizontal runs.
      const bool atAngle = k % 2 == 0;
      // At 30 degrees sides 0 and 2 take horizontal runs and sides 1 and 3 vertical ones; at 60
      // degrees it is the other way round.
      const bool horizontal = atAngle == (a2 < 46);
      const Strip& strip =
          pass == 0 ? (horizontal ? strips.h : strips.v) : (horizontal ? strips.whiteH : strips.whiteV);
      // Spreads the thickness around the ideal line: 3 adds one pixel on each side, 2 adds one
      // pixel after it only. A level side then gets a box exactly as high as the band, which is
      // drawn as a single run.
      const int shift = (thickness - 1) / 2;
      RECT r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
      if (horizontal) {
        r.top -= shift;
        r.bottom += thickness - 1 - shift;
      } else {
        r.left -= shift;
        r.right += thickness - 1 - shift;
      }
      if (pass == 1) {
        // The side's midpoint against the centre gives the direction: a negative difference is
        // above or left of it, so the white band moves further up or left.
        const long mid = horizontal ? (a.y + b.y) / 2 - cy : (a.x + b.x) / 2 - cx;
        const int out = mid < 0 ? -thickness : thickness;
        if (horizontal) {
          OffsetRect(&r, 0, out);
        } else {
          OffsetRect(&r, out, 0);
        }
      }
      // y grows downwards, so a side rises to the right when its x and y differences have opposite
      // signs. A level or upright side has product 0 and counts as falling, which makes no
      // difference with a single step.
      const bool rising = (b.x - a.x) * (b.y - a.y) < 0;
      DrawPatternBand(dc, strip, horizontal, r, rising ? 1 : 2, thickness);
    }
  }
}

// fw and fh are the size of the single frame, or of the inner one of a double frame; fw2 and fh2
// are the outer frame's. g.box must already have been computed for the same trim.
void DrawTrim(HDC dc, const WatermarkPreviewState& s, const WatermarkGeometry& g, int trim, int fw, int fh, int fw2,
              int fh2) {
  const bool wide = g.w >= g.h;
  if (trim == 1) {
    Strip strip(s.resourceModule, wide ? kStripH : kStripV, s.colour);
    // The ring begins at the circle around the text and grows outward by 2 or 3 pixels, so it lies
    // partly outside g.box.
    const int r = g.circle / 2;
    DrawPatternRing(dc, strip, wide, POINT{g.box.left + r, g.box.top + r}, r, r + (s.textSize >= kLargeText ? 3 : 2));
    return;
  }
  const int a = Angle(s);
  // Reduces the angle to 1-90 while keeping 90 itself: 90 and 180 give 90, 91 gives 1 and 300
  // gives 30. A plain remainder would turn 90 into 0 and lay the frame flat.
  const int a2 = a == 0 ? 0 : (a - 1) % 90 + 1;
  const bool nearDiagonal = a2 >= 40 && a2 <= 50;
  // The side at a2 degrees is the baseline in the first and third
  // quarters and the text's height in the others.
  const bool baselineRises = a == 0 || (a - 1) / 90 % 2 == 0;
  Strip h(s.resourceModule, kStripH, s.colour), v(s.resourceModule, kStripV, s.colour);
  Strip wh(s.resourceModule, kStripH, RGB(255, 255, 255)), wv(s.resourceModule, kStripV, RGB(255, 255, 255));
  const FrameStrips strips{h, v, wh, wv};
  const int bw = g.box.right - g.box.left, bh = g.box.bottom - g.box.top;
  const int S = kSine[a2], C = kSine[90 - a2];
  auto turned = [&](int left, int top, int w, int hgt) {
    // At 120 degrees a2 is 30 and the side lying at 30 degrees is the text's height, so width and
    // height change places before the corners are computed.
    const int rising = baselineRises ? w : hgt, other = baselineRises ? hgt : w;
    const int boxW = (rising * C + other * S) / 10000, boxH = (rising * S + other * C) / 10000;
    return TurnRectangle(left, top, boxW, boxH, rising, other, a2);
  };
  if (trim == 2) {
    const int t = (s.textSize >= kLargeText ? 3 : 2) + (nearDiagonal ? 1 : 0);
    DrawTurnedFrame(dc, strips, turned(g.box.left, g.box.top, fw, fh), t, a2, true);
    return;
  }
  const int t = s.textSize < kLargeText ? 1 : nearDiagonal ? 3 : 2;
  const int folded = Folded(a);
  const int SF = kSine[folded], CF = kSine[90 - folded];
  // The size of the inner frame's turned box. Half the difference to g.box, which belongs to the
  // outer frame, centres one frame in the other.
  const int innerW = (SF * fh + CF * fw) / 10000, innerH = (SF * fw + CF * fh) / 10000;
  DrawTurnedFrame(dc, strips, turned(g.box.left + (bw - innerW) / 2, g.box.top + (bh - innerH) / 2, fw, fh), t, a2,
                  true);
  // A one-pixel outer frame below 46 degrees is drawn without the white pass.
  DrawTurnedFrame(dc, strips, turned(g.box.left, g.box.top, fw2, fh2), t, a2, !(t == 1 && a2 < 46));
}

// Copies of the text on a lattice from the placement area's top-left
// corner, each drawn when its turned box meets the page.
void DrawRepeatedText(HDC dc, const WatermarkPreviewState& s, const WatermarkGeometry& g, const WCHAR* glyphs,
                      UINT count) {
  const int ax = g.area.left, ay = g.area.top;
  const int a = Angle(s);
  const int S = SignedSine(a), C = SignedCosine(a);
  // u runs along the baseline and v from the top of the text to its bottom. The minus sign is
  // there because angles turn counter-clockwise while y grows downwards.
  const POINT u{C * g.textWidth / 10000, -S * g.textWidth / 10000};
  const POINT v{S * g.textHeight / 10000, C * g.textHeight / 10000};
  auto neg = [](POINT p) { return POINT{-p.x, -p.y}; };
  POINT R, K;
  // R steps from row to row and K from copy to copy. The choice per quarter keeps R pointing right
  // or down and K right or up, so rows counted from 0 at the top-left corner sweep the page at any
  // angle.
  if (a <= 90) {
    R = v;
    K = u;
  } else if (a <= 180) {
    R = neg(u);
    K = v;
  } else if (a <= 270) {
    R = neg(v);
    K = neg(u);
  } else {
    R = u;
    K = neg(v);
  }
  const int LR = Length(R), LK = Length(K);
  // The page's corners relative to the lattice origin. Their projections on R and K bound those of
  // the whole page and so give the range of steps needed.
  const POINT corners[4] = {{g.x0 - ax, g.y0 - ay},
                            {g.x0 + g.w - ax, g.y0 - ay},
                            {g.x0 - ax, g.y0 + g.h - ay},
                            {g.x0 + g.w - ax, g.y0 + g.h - ay}};
  long maxR = 0, minK = 0, maxK = 0;
  bool first = true;
  for (const POINT& p : corners) {
    const long pr = (long(p.x) * R.x + long(p.y) * R.y) / LR;
    const long pk = (long(p.x) * K.x + long(p.y) * K.y) / LK;
    maxR = first ? pr : std::max(maxR, pr);
    minK = first ? pk : std::min(minK, pk);
    maxK = first ? pk : std::max(maxK, pk);
    first = false;
  }
  // A lattice finer than a pixel would draw the same pixel over and over;
  // the page is never more than a few hundred pixels across.
  constexpr long kMostSteps = 1024;
  // One step is added beyond the page at each end, as a copy may start outside and reach in. At
  // angle 0, with a 50 x 10 text on a 142 x 184 page without margins, rows run from 0 to 19 and
  // copies from -1 to 3.
  const long rows = std::min(std::max(maxR, 0L) / LR + 1, kMostSteps);
  const long firstCopy = std::max(-1 - std::labs(minK) / LK, -kMostSteps);
  const long lastCopy = std::min(maxK / LK + 1, kMostSteps);
  const RECT page{g.x0, g.y0, g.x0 + g.w, g.y0 + g.h};
  for (long j = 0; j <= rows; ++j) {
    for (long i = firstCopy; i <= lastCopy; ++i) {
      const POINT p{static_cast<LONG>(ax + j * R.x + i * K.x), static_cast<LONG>(ay + j * R.y + i * K.y)};
      // p is the bottom-left of the copy, so its other corners are found by adding u for the width
      // and subtracting v for the height.
      const POINT q[4] = {p, {p.x + u.x, p.y + u.y}, {p.x - v.x, p.y - v.y}, {p.x + u.x - v.x, p.y + u.y - v.y}};
      RECT b{q[0].x, q[0].y, q[0].x + 1, q[0].y + 1};
      for (const POINT& c : q) {
        b.left = std::min(b.left, c.x);
        b.top = std::min(b.top, c.y);
        b.right = std::max(b.right, c.x + 1);
        b.bottom = std::max(b.bottom, c.y + 1);
      }
      RECT meet;
      // No clipping is needed at the page's edge: this draws into the memory picture, and only the
      // page's rectangle is copied to the window.
      if (IntersectRect(&meet, &b, &page)) ExtTextOutW(dc, p.x, p.y, ETO_GLYPH_INDEX, nullptr, glyphs, count, nullptr);
    }
  }
}

void DrawOutline(HWND hwnd, HDC dc, int W, int H) {
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HGDIOBJ old = SelectObject(dc, shadow);
  // LineTo leaves out its end point. The top-right pixel is therefore drawn by the light pen, and
  // the last line runs to -1 to include column 0.
  MoveToEx(dc, 0, H - 1, nullptr);
  LineTo(dc, 0, 0);
  LineTo(dc, W - 1, 0);
  SelectObject(dc, light);
  LineTo(dc, W - 1, H - 1);
  LineTo(dc, -1, H - 1);
  // The pens must be out of the DC before they can be deleted.
  SelectObject(dc, old);
  DeleteObject(shadow);
  DeleteObject(light);
  (void)hwnd;
}

void DrawPageEdges(HDC dc, const WatermarkPreviewState& s, const WatermarkGeometry& g) {
  if (!s.resourceModule) return;
  const int x0 = g.x0, y0 = g.y0, w = g.w, h = g.h;
  // The edges lie just outside the page, one pixel at the top and left and two at the right and
  // bottom, so the later copy of the page doesn't cover them.
  BlitBitmapMasked(s.resourceModule, dc, kEdgeH, RECT{x0 - 1, y0 - 1, x0 + w, y0}, 0, 3, true);
  BlitBitmapMasked(s.resourceModule, dc, kEdgeV, RECT{x0 + w, y0 - 1, x0 + w + 2, y0 + h + 2}, 0, 3, true);
  BlitBitmapMasked(s.resourceModule, dc, kEdgeH, RECT{x0 - 1, y0 + h, x0 + w, y0 + h + 2}, 0, 3, true);
  BlitBitmapMasked(s.resourceModule, dc, kEdgeV, RECT{x0 - 1, y0, x0, y0 + h}, 0, 3, true);
}

// Builds the colour's palette when a palette device cannot show it.
void EnsurePalette(HDC dc, WatermarkPreviewState& s) {
  // An existing palette is kept, so later paints reuse it; none is made when the device shows the
  // colour exactly.
  if (s.palette || GetNearestColor(dc, s.colour) == s.colour) return;
  if (!(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)) return;
  const int n = GetDeviceCaps(dc, SIZEPALETTE);
  if (n <= 0 || n > 256) return;
  // LOGPALETTE already contains one entry, so the block has room for one more than is used.
  std::vector<BYTE> block(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(n);
  GetSystemPaletteEntries(dc, 0, n, lp->palPalEntry);
  // The colour replaces the middle system entry, slot 128 of 256. DrawWatermark selects the text
  // colour by the same index, so the two must change together.
  PALETTEENTRY& middle = lp->palPalEntry[n / 2];
  middle = PALETTEENTRY{GetRValue(s.colour), GetGValue(s.colour), GetBValue(s.colour), PC_RESERVED};
  s.palette = CreatePalette(lp);
}

void DrawWatermark(HDC dc, HDC screen, WatermarkPreviewState& s, WatermarkGeometry& g, int W, int H) {
  LOGFONTW lf = s.font;
  lf.lfFaceName[LF_FACESIZE - 1] = 0;
  // Far past any size a sheet shows, a font only costs memory.
  const int most = 4 * std::max(W, H);
  // Rounds to the nearest pixel where Pixels would truncate: 50 points at scale 430 give 12, not
  // 11. The minimum of 1 matters because a height of 0 asks GDI for a default size.
  lf.lfHeight = std::clamp((s.textSize * 200 + g.scale) / (2 * g.scale), 1, most);
  lf.lfWidth = 0;
  // GDI counts these angles in tenths of a degree.
  lf.lfEscapement = Angle(s) * 10;
  lf.lfOrientation = lf.lfEscapement;
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  HPALETTE oldPalette = nullptr;
  if (s.palette) {
    oldPalette = SelectPalette(dc, s.palette, FALSE);
    RealizePalette(dc);
  }
  // The palette size is read from the window's DC, the one EnsurePalette built the palette for.
  const COLORREF oldColour =
      SetTextColor(dc, s.palette ? PALETTEINDEX(GetDeviceCaps(screen, SIZEPALETTE) / 2) : s.colour);
  // With this alignment the point given to ExtTextOutW is the bottom-left of the unrotated text,
  // which is what g.reference and the lattice points hold.
  const UINT oldAlign = SetTextAlign(dc, TA_BOTTOM | TA_LEFT);
  const int length = static_cast<int>(std::char_traits<char16_t>::length(s.text));
  SIZE extent{0, 0};
  // The extent is that of level text whatever the escapement; PlaceWatermarkText does the turning.
  if (length > 0) GetTextExtentPoint32W(dc, s.text, length, &extent);
  int cx = extent.cx;
  if (s.position == 7) {
    // A space added to the width keeps repeated copies from touching along the baseline.
    SIZE space{0, 0};
    GetTextExtentPoint32W(dc, u" ", 1, &space);
    cx += space.cx;
  }
  // Must come before the trim and the text, which both read the box and sizes it fills in.
  PlaceWatermarkText(s, cx, extent.cy, g);
  const int trim = s.position == 7 ? 0 : s.trim;
  if (length > 0 && trim >= 1 && trim <= 3) {
    // The same formulas stand in PlaceWatermarkText and must stay equal, or the frame no longer
    // fits its box. A 100 x 20 text gives 112 x 28. The trim is drawn before the text because its
    // white bands are copied opaquely and would erase letters.
    const int fh = extent.cy * 120 / 100 + 4, fw = cx - 4 + 2 * (fh - extent.cy);
    const int grow = s.textSize >= kLargeText ? 8 : 6;
    DrawTrim(dc, s, g, trim, fw, fh, fw + grow, fh + grow);
  }
  // Below 5 points the text is left out, while its trim is still drawn.
  if (length > 0 && s.textSize >= 5) {
    WCHAR glyphs[64] = {};
    GCP_RESULTSW r{};
    r.lStructSize = sizeof r;
    r.lpGlyphs = glyphs;
    r.nGlyphs = 64;
    // A failed call counts as no glyphs, and the count is held to the buffer's size.
    const UINT count = GetCharacterPlacementW(dc, s.text, length, 0, &r, 0) ? std::min<UINT>(r.nGlyphs, 64) : 0;
    if (count > 0) {
      if (s.position == 7) {
        DrawRepeatedText(dc, s, g, glyphs, count);
      } else {
        const int p1x = Pixels(s.printMarginX, g.scale), p1y = Pixels(s.printMarginY, g.scale);
        // Only a single text is clipped to the print margins; repeated copies run to the page's
        // edge.
        const RECT clip{g.x0 + p1x, g.y0 + p1y, g.x0 + g.w - p1x, g.y0 + g.h - p1y};
        // Margins that meet or cross leave no printable room, so no text.
        if (clip.left < clip.right && clip.top < clip.bottom)
          ExtTextOutW(dc, g.reference.x, g.reference.y, ETO_GLYPH_INDEX | ETO_CLIPPED, &clip, glyphs, count, nullptr);
      }
    }
  }
  // Everything selected goes back before the font is deleted, since a selected font can't be
  // freed.
  SetTextAlign(dc, oldAlign);
  SetTextColor(dc, oldColour);
  if (s.palette) SelectPalette(dc, oldPalette, FALSE);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
  if (font) DeleteObject(font);
}

}  // namespace

int WatermarkSine(int degrees) { return degrees < 0 || degrees > 90 ? 0 : kSine[degrees]; }

WatermarkGeometry WatermarkPageGeometry(const WatermarkPreviewState& s, int width, int height) {
  WatermarkGeometry g;
  if (s.paperWidth == 0 || s.paperHeight == 0) return g;
  // Leaves 8 pixels on each side of the longer dimension when the client is square.
  const int room = std::min(width, height) - 16;
  if (room <= 0) return g;
  // The longer side sets the scale. Letter paper of 612 x 792 points in a 200 x 200 client has
  // room 184 and scale 430, so the page is 142 x 184 at (29, 8).
  const int scale = static_cast<SHORT>(std::max(s.paperWidth, s.paperHeight) * 100 / room);
  // Below 1 the paper is too small for the client: the control draws only
  // its outline rather than divide by nothing.
  if (scale <= 0) return g;
  g.scale = scale;
  g.w = Pixels(s.paperWidth, scale);
  g.h = Pixels(s.paperHeight, scale);
  g.x0 = (width - g.w) / 2;
  g.y0 = (height - g.h) / 2;
  return g;
}

// g must come from WatermarkPageGeometry with a scale above 0, because every length here is
// divided by it.
void PlaceWatermarkText(const WatermarkPreviewState& s, int cx, int cy, WatermarkGeometry& g) {
  const bool tiled = s.position == 7;
  int ox = Pixels(s.xOffset, g.scale), oy = Pixels(s.yOffset, g.scale);
  const int p1x = Pixels(s.printMarginX, g.scale), p1y = Pixels(s.printMarginY, g.scale);
  int p2x = Pixels(s.wmMarginX, g.scale), p2y = Pixels(s.wmMarginY, g.scale);
  // Repeated text ignores the offset and its own margins; only the print margins still move where
  // the lattice starts.
  if (tiled) ox = oy = p2x = p2y = 0;
  const int mx = std::max(p1x, p2x), my = std::max(p1y, p2y);
  const int ax = g.x0 + ox + mx, ay = g.y0 + oy + my, aw = g.w - 2 * mx, ah = g.h - 2 * my;
  const int a = Angle(s), folded = Folded(a);
  const int S = kSine[folded], C = kSine[90 - folded];
  // The upright box around the turned text: 100 x 20 at 30 degrees gives 96 x 67.
  const int Wt = (S * cy + C * cx) / 10000, Ht = (S * cx + C * cy) / 10000;
  int dx, dy;
  // dx and dy lead from the turned box's top-left to the text's own bottom-left, which moves from
  // corner to corner with each quarter. In the example above they are 10 and 67; at 180 degrees
  // they are the full width and 0.
  if (a <= 90) {
    dx = S * cy / 10000;
    dy = Ht;
  } else if (a <= 180) {
    dx = Wt;
    dy = S * cx / 10000;
  } else if (a <= 270) {
    dx = C * cx / 10000;
    dy = 0;
  } else {
    dx = 0;
    dy = C * cy / 10000;
  }
  const int fh = cy * 120 / 100 + 4, fw = cx - 4 + 2 * (fh - cy);
  const int grow = s.textSize >= kLargeText ? 8 : 6;
  const int fw2 = fw + grow, fh2 = fh + grow;
  // The text's diagonal, so the circle encloses it at any angle and its size doesn't change as the
  // text turns.
  const int D = static_cast<int>(std::sqrt(double(cx) * cx + double(cy) * cy));
  const int trim = tiled ? 0 : s.trim;
  int bw, bh;
  switch (trim) {
    case 1:
      bw = bh = D;
      break;
    case 2:
      bw = (S * fh + C * fw) / 10000;
      bh = (S * fw + C * fh) / 10000;
      break;
    case 3:
      bw = (S * fh2 + C * fw2) / 10000;
      bh = (S * fw2 + C * fh2) / 10000;
      break;
    default:
      bw = Wt;
      bh = Ht;
      break;
  }
  int px = 0, py = 0;
  switch (s.position) {
    case 0:
      break;
    case 1:
      // Each half is truncated separately, so an odd size can land one pixel away from half the
      // difference. A box wider than the area gives a negative px and hangs over on both sides.
      px = aw / 2 - bw / 2;
      break;
    case 2:
      px = aw - bw;
      break;
    case 4:
      py = ah - bh;
      break;
    case 5:
      px = aw / 2 - bw / 2;
      py = ah - bh;
      break;
    case 6:
      px = aw - bw;
      py = ah - bh;
      break;
    case 7:
      bw = bh = 0;
      break;
    // Position 3 and any value past 7 end here, centred both ways.
    default:
      px = aw / 2 - bw / 2;
      py = ah / 2 - bh / 2;
      break;
  }
  const int bx = ax + px, by = ay + py;
  g.area = RECT{ax, ay, ax + aw, ay + ah};
  g.box = RECT{bx, by, bx + bw, by + bh};
  // Centres the text's box in the trim's box. Without a trim the two are equal and this changes
  // nothing.
  const int tx = bx + bw / 2 - Wt / 2, ty = by + bh / 2 - Ht / 2;
  g.reference = POINT{tx + dx, ty + dy};
  g.textWidth = cx;
  g.textHeight = cy;
  g.rotatedWidth = Wt;
  g.rotatedHeight = Ht;
  g.circle = D;
}

void PaintWatermarkPreview(HWND hwnd, HDC dc, WatermarkPreviewState& s) {
  RECT client;
  GetClientRect(hwnd, &client);
  const int W = client.right - client.left, H = client.bottom - client.top;
  DrawOutline(hwnd, dc, W, H);
  WatermarkGeometry g = WatermarkPageGeometry(s, W, H);
  // A scale of 0 means there is no page to draw, and the divisions further on depend on this
  // return.
  if (g.scale == 0) return;
  PreviewPictureScope pictures;
  DrawPageEdges(dc, s, g);
  EnsurePalette(dc, s);
  HDC mem = CreateCompatibleDC(dc);
  // Made compatible with the window's DC, because a new memory DC holds a monochrome bitmap and
  // would give a picture without colour. If this fails, the outline and page edges stay and the
  // sheet is left out.
  HBITMAP picture = mem ? CreateCompatibleBitmap(dc, W, H) : nullptr;
  if (!picture) {
    if (mem) DeleteDC(mem);
    return;
  }
  HGDIOBJ oldBitmap = SelectObject(mem, picture);
  // The white fill is the sheet itself, and the ring's AND drawing needs it as background.
  PatBlt(mem, 0, 0, W, H, WHITENESS);
  DrawWatermark(mem, dc, s, g, W, H);
  HPALETTE oldPalette = nullptr;
  // The window's DC needs the same palette as the picture before the copy, or the palette index
  // would show another colour.
  if (s.palette) {
    oldPalette = SelectPalette(dc, s.palette, FALSE);
    RealizePalette(dc);
  }
  BitBlt(dc, g.x0, g.y0, g.w, g.h, mem, g.x0, g.y0, SRCCOPY);
  if (s.palette) SelectPalette(dc, oldPalette, FALSE);
  SelectObject(mem, oldBitmap);
  DeleteObject(picture);
  DeleteDC(mem);
}
