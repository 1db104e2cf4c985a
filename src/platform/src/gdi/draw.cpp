// Lines, shapes and the rectangle calls of the window manager's library,
// with GDI's pixel rules: a rectangle leaves out its right and bottom edge,
// a line its last pixel, and a shape without a pen is one pixel smaller.
#include "gdi/raster.h"

#include <win/gdi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace winplat::gdi;

namespace {

// Sorts the corners after mapping, since a mapping with a negative scale, or a caller with swapped
// corners, would otherwise give left > right or top > bottom.
RECT NormalizedDeviceRect(const DeviceContext& dc, int left, int top, int right, int bottom) {
  POINT a = dc.ToDevice(left, top), b = dc.ToDevice(right, bottom);
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The count must not be negative, as it is cast to size_t; the callers check it first.
std::vector<POINT> DevicePoints(const DeviceContext& dc, const POINT* pts, int n) {
  std::vector<POINT> out;
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back(dc.ToDevice(pts[i].x, pts[i].y));
  return out;
}

// Common frame of the drawing calls: the lock is held from the handle lookup until f has finished,
// so the DC and its surface stay put while f paints. The bool from f becomes the call's result,
// and a bad handle ends the call before a painter is made.
template <class F>
BOOL Draw(HDC hdc, F&& f) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  Painter painter(*dc);
  return f(*dc, painter) ? TRUE : FALSE;
}

// The brush of a fill call: a real handle, or a system colour + 1.
std::shared_ptr<Brush> FillBrush(HBRUSH hbr) {
  // Small values cannot be handles here: 1 to 31 stand for system colours 0 to 30. COLOR_WINDOW +
  // 1 is 6 and gives the brush of colour 5. A null brush skips this branch and goes to the lookup.
  auto value = reinterpret_cast<uintptr_t>(hbr);
  if (value > 0 && value <= 31) return Lookup<Brush>(GetSysColorBrush(static_cast<int>(value - 1)));
  return Lookup<Brush>(hbr);
}

// Pen width in device pixels, 1 for cosmetic pens and 0 for a null pen.
int PenWidth(const PenInk& pen) { return pen.none ? 0 : pen.width; }

// Fills `shape` with the brush and paints its outline with the pen: the
// one-pixel frame of the shape itself, or a band w wide around the outline.
void PaintShape(Painter& painter, const DeviceContext& dc, const PenInk& pen, const RegionData& shape,
                const RegionData& outer, const RegionData& inner) {
  // Without a pen only `shape` is used; with one only `outer` and `inner` are, so callers fill in
  // just the regions their case needs.
  int rop2 = dc.state.rop2;
  BrushInk brush = painter.MakeBrush(dc.state.brush.get());
  BrushInk ink;
  ink.none = false;
  ink.solid = true;
  ink.value = pen.value;
  if (pen.none) {
    painter.FillRegion(shape, brush, rop2);
    return;
  }
  RegionData ring;
  // The ring excludes the inside, so brush and pen do not touch the same pixel. With a mode such
  // as R2_XORPEN an overlap would be combined twice.
  ring.Combine(outer, inner, RGN_DIFF);
  painter.FillRegion(inner, brush, rop2);
  painter.FillRegion(ring, ink, rop2);
}

using SpanMaker = std::vector<Span> (*)(const RECT&, int, int, RowRange);

// The two int parameters go unused; they are there so that ellipses and rounded rectangles fit the
// same SpanMaker type.
std::vector<Span> EllipseMaker(const RECT& r, int, int, RowRange rows) { return EllipseSpans(r, rows); }
std::vector<Span> RoundMaker(const RECT& r, int w, int h, RowRange rows) { return RoundRectSpans(r, w, h, rows); }

bool InDeviceSpace(const RECT& r) {
  for (LONG v : {r.left, r.top, r.right, r.bottom})
    if (!winplat::gdi::InDeviceSpace(v)) return false;
  return true;
}
bool InDeviceSpace(const std::vector<POINT>& points) {
  for (const POINT& p : points)
    if (!winplat::gdi::InDeviceSpace(p.x) || !winplat::gdi::InDeviceSpace(p.y)) return false;
  return true;
}
// Lets a drawing lambda set the error and return false in one step; Draw turns that into FALSE.
bool Refuse() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

// The rows of the clip's bounding box. Shape makers get them so that a very tall shape yields
// spans only where something can show.
RowRange Rows(const Painter& painter) {
  RECT box = painter.Clip().Box();
  return RowRange{box.top, box.bottom};
}

// Shared body of Ellipse and RoundRect. It builds the regions in device pixels according to the
// pen width and leaves the painting to PaintShape. The corner size goes through the DC's scale and
// loses its sign, so a flipped axis does not make it negative.
BOOL CurvedShape(HDC hdc, int left, int top, int right, int bottom, int ew, int eh, SpanMaker make) {
  return Draw(hdc, [&](DeviceContext& dc, Painter& painter) {
    // A DC with nothing to draw on reports success, as in the other shape calls, so the same
    // drawing code runs on it without failing.
    if (!painter.Ready()) return true;
    RECT box = NormalizedDeviceRect(dc, left, top, right, bottom);
    if (!InDeviceSpace(box)) return Refuse();
    RowRange rows = Rows(painter);
    int sw = static_cast<int>(std::lround(std::abs(ew * dc.ScaleX())));
    int sh = static_cast<int>(std::lround(std::abs(eh * dc.ScaleY())));
    PenInk pen = MakePen(dc, painter);
    int w = PenWidth(pen);
    RegionData shape, outer, inner;
    if (w == 0) {
      shape.SetSpans(make(RECT{box.left, box.top, box.right - 1, box.bottom - 1}, sw, sh, rows));
    } else if (w == 1) {
      // One row more each way, so that the rim is found at the clip's edge.
      outer.SetSpans(make(box, sw, sh, RowRange{rows.first - 1, rows.end + 1}));
      // The inside is the shape less its one-pixel frame, which leaves exactly that frame as the
      // ring in PaintShape.
      inner.Combine(outer, outer.Frame(1, 1), RGN_DIFF);
    } else {
      // The band is split around the outline so that both parts add up to w. For w = 3, out is 1
      // and in is 2: a box from 10 to 20 gives an outer edge of 9 to 21 and an inner one of 12 to
      // 18, so columns 9 to 11 and 18 to 20 are pen.
      int out = w / 2, in = w - w / 2;
      outer.SetSpans(make(RECT{box.left - out, box.top - out, box.right + out, box.bottom + out}, sw + 2 * out,
                          sh + 2 * out, rows));
      inner.SetSpans(
          make(RECT{box.left + in, box.top + in, box.right - in, box.bottom - in}, sw - 2 * in, sh - 2 * in, rows));
    }
    PaintShape(painter, dc, pen, shape, outer, inner);
    return true;
  });
}

}  // namespace

// The position is kept in logical units and mapped only when a line is drawn, so a mapping change
// in between moves where that line starts. Nothing is drawn, so no painter is needed.
BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  if (lppt) *lppt = dc->state.position;
  dc->state.position = POINT{x, y};
  return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  return Draw(hdc, [&](DeviceContext& dc, Painter& painter) {
    POINT from = dc.state.position;
    // The position moves before the checks below, so it is updated even when the DC has no pixels
    // or the line is refused.
    dc.state.position = POINT{x, y};
    if (!painter.Ready()) return true;
    std::vector<POINT> line{dc.ToDevice(from.x, from.y), dc.ToDevice(x, y)};
    if (!InDeviceSpace(line)) return Refuse();
    StrokePath(painter, MakePen(dc, painter), dc.state.rop2, line, false);
    return true;
  });
}

// Unlike PolylineTo, this neither starts from the current position nor changes it.
BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt) {
  if (!apt || cpt < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Draw(hdc, [&](DeviceContext& dc, Painter& painter) {
    if (!painter.Ready()) return true;
    std::vector<POINT> points = DevicePoints(dc, apt, cpt);
    if (!InDeviceSpace(points)) return Refuse();
    StrokePath(painter, MakePen(dc, painter), dc.state.rop2, points, false);
    return true;
  });
}

BOOL WINAPI PolylineTo(HDC hdc, const POINT* apt, DWORD cpt) {
  // cpt is unsigned, so a negative count passed by mistake arrives as a huge one and fails the
  // upper limit. The limit also keeps the point count, with the position added, within an int.
  if (!apt || cpt == 0 || cpt > 0x100000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Draw(hdc, [&](DeviceContext& dc, Painter& painter) {
    // The current position becomes the first point, so a single given point already makes a line.
    // It has to be read before the next statement replaces it.
    std::vector<POINT> logical{dc.state.position};
    logical.insert(logical.end(), apt, apt + cpt);
    dc.state.position = apt[cpt - 1];
    if (!painter.Ready()) return true;
    std::vector<POINT> points = DevicePoints(dc, logical.data(), static_cast<int>(logical.size()));
    if (!InDeviceSpace(points)) return Refuse();
    StrokePath(painter, MakePen(dc, painter), dc.state.rop2, points, false);
    return true;
  });
}

// `apt` holds the points of the polygons one after another and `asz` how many belong to each. They
// are filled together, and then each is outlined separately.
BOOL WINAPI PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz) {
  if (!apt || !asz || csz <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int total = 0;
  for (int i = 0; i < csz; ++i) {
    // Counts are checked before any point is read, since their sum decides how far into `apt` the
    // code goes.
    if (asz[i] < 2) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    total += asz[i];
  }
  return Draw(hdc, [&](DeviceContext& dc, Painter& painter) {
    if (!painter.Ready()) return true;
    std::vector<POINT> device = DevicePoints(dc, apt, total);
    if (!InDeviceSpace(device)) return Refuse();
    BrushInk brush = painter.MakeBrush(dc.state.brush.get());
    // One fill for all polygons lets the fill mode see them as a single figure: with ALTERNATE, a
    // polygon inside another one leaves a hole.
    painter.FillSpans(PolygonSpans(device.data(), asz, csz, dc.state.polyFillMode, Rows(painter)), brush,
                      dc.state.rop2);
    PenInk pen = MakePen(dc, painter);
    size_t at = 0;
    for (int i = 0; i < csz; ++i) {
      // `at` is the index of the polygon's first point. Counts of 3 and 4 take points 0 to 2 and
      // then 3 to 6.
      std::vector<POINT> ring(device.begin() + static_cast<long>(at), device.begin() + static_cast<long>(at + asz[i]));
      StrokePath(painter, pen, dc.state.rop2, ring, true);
      at += static_cast<size_t>(asz[i]);
    }
    return true;
  });
}

BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt) {
  INT count = cpt;
  return PolyPolygon(hdc, apt, &count, 1);
}

// Unlike the curved shapes, the inside is filled row by row and the outline is then stroked as a
// closed path.
BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  return Draw(hdc, [&](DeviceContext& dc, Painter& painter) {
    if (!painter.Ready()) return true;
    RECT r = NormalizedDeviceRect(dc, left, top, right, bottom);
    if (!InDeviceSpace(r)) return Refuse();
    // Rows are limited to the clip's bounding box, so a rectangle far taller than the surface
    // costs no more than its visible part.
    RECT reach = painter.Clip().Box();
    PenInk pen = MakePen(dc, painter);
    int w = PenWidth(pen);
    BrushInk brush = painter.MakeBrush(dc.state.brush.get());
    int rop2 = dc.state.rop2;
    // Without a pen the fill is one pixel smaller at the right and bottom;
    // with one the outline covers (left, top) to (right - 1, bottom - 1).
    int inset = w == 0 ? 0 : w == 1 ? 1 : w / 2 + 1;
    // For a box from 10 to 20, no pen fills columns 10 to 18. A pen of width 1 fills 11 to 18
    // inside an outline on 10 and 19, and one of width 3 fills 12 to 17.
    int farInset = w == 0 ? 1 : inset;
    for (int y = std::max<int>(r.top + inset, reach.top); y < std::min<int>(r.bottom - farInset, reach.bottom); ++y)
      painter.FillSpan(y, r.left + inset, r.right - farInset, brush, rop2);
    if (w > 0 && r.right - r.left >= 1 && r.bottom - r.top >= 1) {
      std::vector<POINT> outline{
          {r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}};
      // In a box one pixel wide or high, the closed outline would run back over its own pixels, so
      // each row is filled once with the pen's value instead.
      if (w == 1 && (r.right - r.left == 1 || r.bottom - r.top == 1)) {
        BrushInk ink = painter.MakeSolid(0);
        // The pen's value is already in the surface's format, so it replaces the one MakeSolid
        // worked out.
        ink.value = pen.value;
        for (int y = std::max<int>(r.top, reach.top); y < std::min<int>(r.bottom, reach.bottom); ++y)
          painter.FillSpan(y, r.left, r.right, ink, rop2);
      } else {
        StrokePath(painter, pen, rop2, outline, true);
      }
    }
    return true;
  });
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  return CurvedShape(hdc, left, top, right, bottom, 0, 0, EllipseMaker);
}

BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  return CurvedShape(hdc, left, top, right, bottom, width, height, RoundMaker);
}

namespace {

// Calls f(painter, device point) for a visible logical point of a DC that
// has pixels; CLR_INVALID otherwise, as GetPixel and SetPixel answer.
template <class F>
COLORREF AtPixel(HDC hdc, int x, int y, F&& f) {
  // A bad handle, a DC without pixels and a point outside the visible area all give the same
  // CLR_INVALID, so callers cannot tell them apart.
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return CLR_INVALID;
  Painter painter(*dc);
  if (!painter.Ready()) return CLR_INVALID;
  POINT p = dc->ToDevice(x, y);
  if (!painter.Visible(p.x, p.y)) return CLR_INVALID;
  return f(painter, p);
}

}  // namespace

// The colour is read back after plotting, so the result is what the surface could store and may
// differ from `color` on low depths. The DC's own drawing mode is ignored.
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  return AtPixel(hdc, x, y, [&](Painter& painter, POINT p) {
    painter.Plot(p.x, p.y, painter.ValueOf(color), R2_COPYPEN);
    return painter.ColorAt(p.x, p.y);
  });
}

// A point that is clipped away counts as failure here, because SetPixel answers CLR_INVALID for
// it.
BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  return AtPixel(hdc, x, y, [](Painter& painter, POINT p) { return painter.ColorAt(p.x, p.y); });
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  return Draw(hdc, [&](DeviceContext& dc, Painter& painter) {
    if (!painter.Ready()) return true;
    // A raster code with a nonzero high byte passes only if one of its top two bits,
    // NOMIRRORBITMAP or CAPTUREBLT, is set. 0x40F00021 passes and 0x01F00021 does not.
    if ((rop & 0x00FFFFFF) != rop && (rop & 0xC0000000) == 0) return false;
    // There is no source bitmap in this call, so codes that need one fail.
    if (RopUsesSource(rop)) return false;
    int right, bottom;
    // The far corner is computed through Extend because x + w could overflow an int. Negative
    // sizes are put in order by NormalizedDeviceRect.
    if (!Extend(x, w, &right) || !Extend(y, h, &bottom)) return false;
    RECT r = NormalizedDeviceRect(dc, x, y, right, bottom);
    if (!InDeviceSpace(r)) return Refuse();
    painter.PatBlt(r, painter.MakeBrush(dc.state.brush.get()), rop);
    return true;
  });
}

namespace {

// FillRect and FrameRect: the brush (or system colour + 1) over the device
// rectangle of a non-empty logical one; 0 for a bad DC or brush.
template <class F>
int WithRectBrush(HDC hDC, const RECT* lprc, HBRUSH hbr, F&& f) {
  // Emptiness is judged on the logical rectangle, before mapping can swap its edges. An empty
  // rectangle or a DC without pixels returns 1, but only after the DC and brush have proved valid.
  if (!lprc) return 0;
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hDC);
  auto brush = FillBrush(hbr);
  if (!dc || !brush) return 0;
  Painter painter(*dc);
  if (!painter.Ready() || lprc->right <= lprc->left || lprc->bottom <= lprc->top) return 1;
  f(painter, NormalizedDeviceRect(*dc, lprc->left, lprc->top, lprc->right, lprc->bottom),
    painter.MakeBrush(brush.get()));
  return 1;
}

}  // namespace

// Paints with the brush given here, not the one selected in the DC, and PATCOPY leaves the DC's
// drawing mode out of it.
int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  return WithRectBrush(hDC, lprc, hbr,
                       [](Painter& painter, const RECT& r, const BrushInk& ink) { painter.PatBlt(r, ink, PATCOPY); });
}

// The frame is one device pixel thick whatever the mapping, as the sides are cut from the mapped
// rectangle. The top and bottom strips take the corners, and the side strips run between them.
int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  return WithRectBrush(hDC, lprc, hbr, [](Painter& painter, const RECT& r, const BrushInk& ink) {
    for (RECT side :
         {RECT{r.left, r.top, r.right, r.top + 1}, RECT{r.left, r.bottom - 1, r.right, r.bottom},
          RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}})
      painter.PatBlt(side, ink, PATCOPY);
  });
}

// DSTINVERT uses no brush pattern, and a second call with the same rectangle restores the pixels.
BOOL WINAPI InvertRect(HDC hDC, const RECT* lprc) {
  if (!lprc) return FALSE;
  return PatBlt(hDC, lprc->left, lprc->top, lprc->right - lprc->left, lprc->bottom - lprc->top, DSTINVERT);
}

BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc) {
  if (!lprc) return FALSE;
  return Draw(hDC, [&](DeviceContext& dc, Painter& painter) {
    if (!painter.Ready()) return true;
    RECT r = NormalizedDeviceRect(dc, lprc->left, lprc->top, lprc->right, lprc->bottom);
    if (r.right <= r.left || r.bottom <= r.top) return true;
    // Every other pixel of the one-pixel border is inverted, so a second
    // call takes the rectangle away again.
    uint32_t mask = painter.Pixels()->ValueMask();
    // The dots depend on the device position, x + y being even, and not on the rectangle's corner.
    // The mask keeps the inverted value within the bits a pixel has.
    auto invertDots = [&](int y, int x0, int x1) {
      painter.EachPixel(y, x0, x1, [&](int x, int yy, uint32_t* d) {
        if ((x + yy) & 1) return false;
        *d = ~*d & mask;
        return true;
      });
    };
    invertDots(r.top, r.left, r.right);
    // In a rectangle one row high, top and bottom are the same row, and inverting it twice would
    // make it vanish. The test on the right column below guards narrow rectangles in the same way.
    if (r.bottom - 1 > r.top) invertDots(r.bottom - 1, r.left, r.right);
    RECT reach = painter.Clip().Box();
    // The side columns leave out the first and last row, whose corner pixels are already inverted.
    for (int y = std::max<int>(r.top + 1, reach.top); y < std::min<int>(r.bottom - 1, reach.bottom); ++y) {
      invertDots(y, r.left, r.left + 1);
      if (r.right - 1 > r.left) invertDots(y, r.right - 1, r.right);
    }
    return true;
  });
}

namespace {

// System colour indexes for one ring: one for the top and left lines, one for the bottom and
// right.
struct EdgeColors {
  int topLeft;
  int bottomRight;
};

// One of the two one-pixel rings of an edge, by its border bits.
bool RingColors(UINT edge, bool outer, UINT flags, EdgeColors* out) {
  // False means that `edge` does not ask for this ring, and DrawEdge then neither draws it nor
  // shrinks the rectangle. BF_MONO wins over BF_FLAT, and raised wins over sunken if both bits are
  // set.
  UINT raised = outer ? BDR_RAISEDOUTER : BDR_RAISEDINNER;
  UINT sunken = outer ? BDR_SUNKENOUTER : BDR_SUNKENINNER;
  // Soft edges swap the two top-left shades between the rings. A raised edge normally has
  // COLOR_3DLIGHT outside and COLOR_BTNHIGHLIGHT inside, and a soft one has them the other way
  // round.
  bool soft = (flags & BF_SOFT) != 0;
  if (flags & BF_MONO) {
    if (!(edge & (raised | sunken))) return false;
    *out = outer ? EdgeColors{COLOR_WINDOWFRAME, COLOR_WINDOWFRAME} : EdgeColors{COLOR_WINDOW, COLOR_WINDOW};
    return true;
  }
  if (flags & BF_FLAT) {
    if (!(edge & (raised | sunken))) return false;
    *out = outer ? EdgeColors{COLOR_BTNSHADOW, COLOR_BTNSHADOW} : EdgeColors{COLOR_BTNFACE, COLOR_BTNFACE};
    return true;
  }
  if (edge & raised) {
    *out = outer ? EdgeColors{soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW}
                 : EdgeColors{soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};
    return true;
  }
  if (edge & sunken) {
    *out = outer ? EdgeColors{soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT}
                 : EdgeColors{soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT};
    return true;
  }
  return false;
}

// Draws a line as a filled rectangle in logical units; `r` and `b` are exclusive.
void Line(HDC hdc, int l, int t, int r, int b, int color) {
  RECT side{l, t, r, b};
  FillRect(hdc, &side, GetSysColorBrush(color));
}

}  // namespace

// Draws the outer ring, then the inner one in what is left, and finally the middle. `r` shrinks
// along the way and ends as the area inside the edge.
BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags) {
  if (!qrc) return FALSE;
  {
    // The handle is checked up front because the line calls below drop their results. The lock is
    // released again at the end of this block, and each FillRect takes it for itself.
    std::lock_guard lock(GdiLock());
    if (!LookupDc(hdc)) return FALSE;
  }
  RECT r = *qrc;
  for (bool outer : {true, false}) {
    EdgeColors c;
    // If the outer ring is absent, `r` is still the full rectangle, so the inner ring is drawn at
    // its border.
    if (!RingColors(edge, outer, grfFlags, &c)) continue;
    if (r.right <= r.left || r.bottom <= r.top) break;
    // The bottom and right lines own the far corners.
    if (grfFlags & BF_TOP) Line(hdc, r.left, r.top, r.right - 1, r.top + 1, c.topLeft);
    if (grfFlags & BF_LEFT) Line(hdc, r.left, r.top, r.left + 1, r.bottom - 1, c.topLeft);
    if (grfFlags & BF_BOTTOM) Line(hdc, r.left, r.bottom - 1, r.right, r.bottom, c.bottomRight);
    if (grfFlags & BF_RIGHT) Line(hdc, r.right - 1, r.top, r.right, r.bottom, c.bottomRight);
    // Only sides that were asked for shrink the rectangle. With EDGE_RAISED and BF_RECT, a box
    // from 0 to 10 becomes 1 to 9 after the outer ring and 2 to 8 after the inner one.
    if (grfFlags & BF_LEFT) ++r.left;
    if (grfFlags & BF_TOP) ++r.top;
    if (grfFlags & BF_RIGHT) --r.right;
    if (grfFlags & BF_BOTTOM) --r.bottom;
  }
  if ((grfFlags & BF_MIDDLE) && r.right > r.left && r.bottom > r.top)
    FillRect(hdc, &r, GetSysColorBrush((grfFlags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE));
  // The caller's rectangle is written only on request and receives the area inside the edge, even
  // if BF_MIDDLE was not set.
  if (grfFlags & BF_ADJUST) *qrc = r;
  return TRUE;
}
