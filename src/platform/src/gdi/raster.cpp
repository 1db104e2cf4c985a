/*
 * Turns brushes, pens and shapes into pixel writes on one DC's surface. A Painter takes the
 * surface, its origin and the clip at construction, and its fills and plots then go through
 * EachPixel, which cuts them to the clip's rectangles. MakeBrush and MakePen turn DC state into
 * surface values first. StrokePath picks DrawThinLine or DrawWideLines by the pen's width, and
 * these come back to Plot and FillSpan.
 */
#include "gdi/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace winplat::gdi {

// The clip is a snapshot, so a clip set on the DC later needs a new Painter. Without a surface it
// stays empty. The DC is held by reference and must outlive the painter.
Painter::Painter(const DeviceContext& dc) : dc_(dc), px_(dc.Surface()), origin_(dc.SurfaceOrigin()) {
  if (!px_) return;
  clip_ = dc.DrawableRegion();
  rects_ = clip_.Rects();
}

COLORREF Painter::ColorAt(int x, int y) const { return px_->ColorOf(px_->Get(x + origin_.x, y + origin_.y)); }

void Painter::Plot(int x, int y, uint32_t value, int rop2) {
  EachPixel(y, x, x + 1, [&](int, int, uint32_t* d) {
    *d = Rop2(rop2, value, *d) & px_->ValueMask();
    return true;
  });
}

void Painter::FillSpan(int y, int x0, int x1, const BrushInk& brush, int rop2) {
  if (brush.none) return;
  uint32_t mask = px_->ValueMask();
  EachPixel(y, x0, x1, [&](int x, int yy, uint32_t* d) {
    uint32_t p;
    // The brush is looked up by device position, so neighbouring spans continue one pattern
    // wherever each starts.
    if (!brush.At(x, yy, &p)) return false;
    *d = Rop2(rop2, p, *d) & mask;
    return true;
  });
}

void Painter::FillSpans(const std::vector<Span>& spans, const BrushInk& brush, int rop2) {
  for (const Span& s : spans) FillSpan(s.y, s.x0, s.x1, brush, rop2);
}

void Painter::FillRegion(const RegionData& region, const BrushInk& brush, int rop2) {
  RegionData visible = region;
  visible.Intersect(clip_);
  for (const RECT& r : visible.Rects())
    for (int y = r.top; y < r.bottom; ++y) FillSpan(y, r.left, r.right, brush, rop2);
}

void Painter::PatBlt(const RECT& r, const BrushInk& brush, DWORD rop) {
  uint32_t mask = px_->ValueMask();
  // Operations without a pattern run even under an empty brush: DSTINVERT has 0x55, whose two hex
  // digits agree. With PATINVERT, 0x5A, they differ, and pixels the brush leaves alone stay as
  // they are.
  bool pattern = RopUsesPattern(rop);
  RECT reach = clip_.Box();
  for (int y = std::max<int>(r.top, reach.top); y < std::min<int>(r.bottom, reach.bottom); ++y) {
    EachPixel(y, r.left, r.right, [&](int x, int yy, uint32_t* d) {
      uint32_t p = 0;
      if (pattern && !brush.At(x, yy, &p)) return false;
      *d = Rop3(rop, p, 0, *d) & mask;
      return true;
    });
  }
}

BrushInk Painter::MakeSolid(COLORREF color) const {
  BrushInk ink;
  ink.none = false;
  ink.solid = true;
  ink.value = ValueOf(color);
  return ink;
}

namespace {

// The 8 x 8 hatch patterns: bit set where the hatch line runs.
bool HatchAt(int hatch, int x, int y) {
  switch (hatch) {
    case HS_HORIZONTAL:
      return y == 7;
    case HS_VERTICAL:
      return x == 7;
    case HS_FDIAGONAL:
      return x == y;
    case HS_BDIAGONAL:
      return x + y == 7;
    case HS_CROSS:
      return x == 7 || y == 7;
    case HS_DIAGCROSS:
      return x == y || x + y == 7;
    default:
      return false;
  }
}

}  // namespace

BrushInk Painter::MakeBrush(const Brush* brush) const {
  BrushInk ink;
  // Ink starts with none set, so a null brush or missing surface yields ink that paints nothing.
  if (!brush || !px_) return ink;
  ink.org = dc_.state.brushOrg;
  switch (brush->style) {
    case BS_SOLID:
      return MakeSolid(brush->dcBrush ? dc_.state.dcBrushColor : brush->color);
    case BS_HATCHED: {
      ink.none = false;
      ink.w = ink.h = 8;
      uint32_t fore = ValueOf(brush->color), back = ValueOf(dc_.state.bkColor);
      bool opaque = dc_.state.bkMode == OPAQUE;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          // Pushed row by row, the order in which BrushInk::At reads them: x 2, y 1 is entry 10.
          bool line = HatchAt(brush->hatch, x, y);
          ink.values.push_back(line ? fore : back);
          ink.opaque.push_back(line || opaque);
        }
      return ink;
    }
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT: {
      const PixelStore& pat = *brush->pattern;
      ink.none = false;
      ink.w = pat.Width();
      ink.h = pat.Height();
      // Monochrome patterns: 0 bits take the text colour, 1 bits the
      // background colour, as a monochrome source does in a blit.
      uint32_t fore = ValueOf(dc_.state.textColor), back = ValueOf(dc_.state.bkColor);
      for (int y = 0; y < ink.h; ++y)
        for (int x = 0; x < ink.w; ++x) {
          uint32_t v = pat.Get(x, y);
          if (brush->monoPattern)
            ink.values.push_back(v ? back : fore);
          else
            ink.values.push_back(px_->ValueOf(pat.ColorOf(v)));
          ink.opaque.push_back(1);
        }
      return ink;
    }
    default:
      return ink;
  }
}

PenInk MakePen(const DeviceContext& dc, const Painter& painter) {
  PenInk ink;
  const Pen* pen = dc.state.pen.get();
  if (!pen || !painter.Ready() || pen->Kind() == PS_NULL) return ink;
  ink.none = false;
  ink.value = painter.ValueOf(pen->dcPen ? dc.state.dcPenColor : pen->color);
  bool geometric = (pen->style & PS_TYPE_MASK) == PS_GEOMETRIC || (!pen->extended && pen->width > 1);
  if (geometric) {
    double w = pen->width * std::fabs(dc.ScaleX());
    // Halves round away from zero: width 3 at scale 0.5 is 1.5 and becomes 2. A result of 1 lets
    // the pen take a dash style below.
    ink.width = std::max(1, static_cast<int>(std::lround(w)));
  }
  ink.roundCaps = (pen->style & PS_ENDCAP_MASK) == PS_ENDCAP_ROUND;
  // Styles apply to one-pixel pens; wider ones draw solid, as Windows does
  // for pens made by CreatePen.
  if (ink.width == 1) {
    switch (pen->Kind()) {
      case PS_DASH:
        ink.dashes = {18, 6};
        break;
      case PS_DOT:
        ink.dashes = {3, 3};
        break;
      case PS_DASHDOT:
        ink.dashes = {9, 6, 3, 6};
        break;
      case PS_DASHDOTDOT:
        ink.dashes = {9, 3, 3, 3, 3, 3};
        break;
      case PS_ALTERNATE:
        ink.dashes = {1, 1};
        break;
      case PS_USERSTYLE:
        for (DWORD d : pen->userStyle) ink.dashes.push_back(static_cast<int>(std::max<DWORD>(d, 1)));
        // Entries alternate on and off, so an odd list repeats its last: 4, 2, 3 becomes 4, 2, 3,
        // 3. Otherwise two dashes would meet at the wrap.
        if (ink.dashes.size() % 2) ink.dashes.push_back(ink.dashes.back());
        break;
      default:
        break;
    }
  }
  ink.opaqueGaps = dc.state.bkMode == OPAQUE;
  ink.gapValue = painter.ValueOf(dc.state.bkColor);
  return ink;
}

void DrawThinLine(Painter& painter, const PenInk& pen, int rop2, POINT a, POINT b, int* phase) {
  int64_t dx = std::abs(static_cast<int64_t>(b.x) - a.x), dy = std::abs(static_cast<int64_t>(b.y) - a.y);
  int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  bool xMajor = dx >= dy;
  int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
  // Steps run from 0 to major - 1, which leaves out b; equal ends draw nothing. From (0,0) to
  // (5,2), x 0 to 4 get y 0, 0, 1, 1, 2.
  int64_t steps = major;
  int total = 0;
  for (int d : pen.dashes) total += d;
  // Only the steps whose major coordinate lies inside the clip's box are
  // walked, so a line far longer than the surface costs what the surface
  // holds; the style keeps its phase along the whole line.
  RECT box = painter.Clip().Box();
  int64_t start = xMajor ? a.x : a.y, dir = xMajor ? sx : sy;
  int64_t lo = xMajor ? box.left : box.top, hi = (xMajor ? box.right : box.bottom) - 1;
  // The clip's edges become step numbers counted from a. Running left from x 150 into a box over 0
  // to 99, first is 150 - 99 = 51 and last is 150.
  int64_t first = dir > 0 ? lo - start : start - hi, last = dir > 0 ? hi - start : start - lo;
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, steps - 1);
  // A line that misses the box still moves the phase by its full length, so the next segment's
  // dashes stay in place.
  if (first > last || box.right <= box.left) {
    *phase += static_cast<int>(steps);
    return;
  }
  // Bresenham: the minor axis steps when the error passes half a pixel;
  // ties step late, so a line and its reverse pick the same pixels except
  // for the end left out. After i steps the minor offset is
  // ceil((2 minor i - major) / (2 major)), at least 0.
  auto minorAfter = [&](int64_t i) -> int64_t {
    int64_t num = 2 * minor * i - major;
    if (num <= 0 || major == 0) return 0;
    return (num + 2 * major - 1) / (2 * major);
  };
  int64_t k = minorAfter(first);
  // At the top of each pass err is 2 minor i - 2 major k. Starting from that form makes a clipped
  // line pick the same pixels as a walk from a.
  int64_t err = 2 * minor * first - 2 * major * k;
  *phase += static_cast<int>(first);
  for (int64_t i = first; i <= last; ++i) {
    int64_t mj = start + dir * i;
    int64_t mn = (xMajor ? a.y : a.x) + (xMajor ? sy : sx) * k;
    int x = static_cast<int>(xMajor ? mj : mn), y = static_cast<int>(xMajor ? mn : mj);
    bool on = true;
    if (total > 0) {
      // Entries with an even index are drawn. With dashes 18, 6 a phase of 20 passes the 18,
      // leaves 2 in entry 1 and falls in the gap.
      int pos = (*phase) % total, n = 0;
      while (pos >= pen.dashes[n]) pos -= pen.dashes[n++];
      on = (n % 2) == 0;
      ++*phase;
    }
    if (on)
      painter.Plot(x, y, pen.value, rop2);
    else if (pen.opaqueGaps)
      painter.Plot(x, y, pen.gapValue, rop2);
    err += 2 * minor;
    if (err > major) {
      ++k;
      err -= 2 * major;
    }
  }
  *phase += static_cast<int>(steps - 1 - last);
}

namespace {

// Clamping t measures points past an end from that end, which rounds the stroke's ends. For (0,0)
// to (10,0) the point (13,4) has t 1.3, cut to 1, and the result is 9 + 16 = 25.
double SegmentDistance2(double px, double py, POINT a, POINT b) {
  double vx = b.x - a.x, vy = b.y - a.y;
  double len2 = vx * vx + vy * vy;
  double t = len2 > 0 ? ((px - a.x) * vx + (py - a.y) * vy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  double cx = a.x + t * vx - px, cy = a.y + t * vy - py;
  return cx * cx + cy * cy;
}

}  // namespace

// Tests the pixels of the clipped bounding box against the segments and fills runs of hits. A
// pixel is decided once for the whole path, so an XOR mix does not undo itself where segments
// cross.
void DrawWideLines(Painter& painter, const PenInk& pen, int rop2, const std::vector<POINT>& points, bool closed) {
  if (points.empty()) return;
  int half = pen.width / 2 + 1;
  LONG minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
  for (const POINT& p : points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  RECT box = painter.Clip().Box();
  minX = std::max<LONG>(minX - half, box.left);
  maxX = std::min<LONG>(maxX + half, box.right - 1);
  minY = std::max<LONG>(minY - half, box.top);
  maxY = std::min<LONG>(maxY + half, box.bottom - 1);
  double r = pen.width / 2.0, r2 = r * r;
  size_t segments = closed ? points.size() : points.size() - 1;
  for (LONG y = minY; y <= maxY; ++y) {
    int runStart = -1;
    // One column past maxX is visited with in false, which flushes a run reaching the edge.
    for (LONG x = minX; x <= maxX + 1; ++x) {
      bool in = false;
      if (x <= maxX) {
        if (points.size() == 1) in = SegmentDistance2(x, y, points[0], points[0]) <= r2;
        for (size_t i = 0; i < segments && !in; ++i)
          in = SegmentDistance2(x, y, points[i], points[(i + 1) % points.size()]) <= r2;
      }
      if (in && runStart < 0) runStart = x;
      if (!in && runStart >= 0) {
        BrushInk ink;
        ink.none = false;
        ink.solid = true;
        ink.value = pen.value;
        painter.FillSpan(y, runStart, x, ink, rop2);
        runStart = -1;
      }
    }
  }
}

void StrokePath(Painter& painter, const PenInk& pen, int rop2, const std::vector<POINT>& points, bool closed) {
  if (pen.none || points.empty()) return;
  if (pen.width > 1) {
    DrawWideLines(painter, pen, rop2, points, closed);
    return;
  }
  int phase = 0;
  // Each segment leaves out its end, which the next draws as its start, so the joint is not mixed
  // twice. An open path thus lacks its last point.
  for (size_t i = 0; i + 1 < points.size(); ++i) DrawThinLine(painter, pen, rop2, points[i], points[i + 1], &phase);
  if (closed && points.size() > 1) DrawThinLine(painter, pen, rop2, points.back(), points.front(), &phase);
}

}  // namespace winplat::gdi
