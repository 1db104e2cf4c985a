// The region calls and the DC's clip region.
#include "gdi/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace winplat::gdi;

namespace {

HRGN NewRegion(const RegionData& data) {
  auto region = std::make_shared<Region>();
  region->data = data;
  return Insert<HRGN>(region);
}

// Coordinates past these are refused, as GDI refuses them: pixman's boxes
// are 32-bit and a shape's spans must stay countable.
constexpr int kMaxCoordinate = 1 << 27;
constexpr int kMaxShapeSide = 1 << 16;

bool SaneRect(int l, int t, int r, int b) {
  for (int v : {l, t, r, b})
    if (v < -kMaxCoordinate || v > kMaxCoordinate) return false;
  return true;
}

// SaneRect runs first: with corners held to 2^27 the differences stay within 2^28 and cannot
// overflow. abs lets reversed corners be measured too.
bool SaneShape(int l, int t, int r, int b) {
  return SaneRect(l, t, r, b) && std::abs(r - l) <= kMaxShapeSide && std::abs(b - t) <= kMaxShapeSide;
}

}  // namespace

HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) {
  if (!SaneRect(x1, y1, x2, y2)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  RegionData data;
  data.SetRect(x1, y1, x2, y2);
  return NewRegion(data);
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect) {
  if (!lprect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

HRGN WINAPI CreateEllipticRgn(int x1, int y1, int x2, int y2) {
  if (!SaneShape(x1, y1, x2, y2)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  RegionData data;
  data.SetSpans(EllipseSpans(RECT{x1, y1, x2, y2}));
  return NewRegion(data);
}

HRGN WINAPI CreateEllipticRgnIndirect(const RECT* lprect) {
  if (!lprect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateEllipticRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

HRGN WINAPI CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h) {
  if (!SaneShape(x1, y1, x2, y2)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  RegionData data;
  data.SetSpans(RoundRectSpans(RECT{x1, y1, x2, y2}, w, h));
  return NewRegion(data);
}

HRGN WINAPI CreatePolyPolygonRgn(const POINT* pptl, const INT* pc, int cPoly, int iMode) {
  if (!pptl || !pc || cPoly <= 0 || (iMode != ALTERNATE && iMode != WINDING)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int total = 0;
  LONG minY = 0, maxY = 0;
  for (int i = 0; i < cPoly; ++i) {
    if (pc[i] < 0 || pc[i] > 0x100000) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    total += pc[i];
  }
  for (int i = 0; i < total; ++i) {
    // The zero corner passes by itself, so this tests just the point.
    if (!SaneRect(pptl[i].x, pptl[i].y, 0, 0)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // The first point seeds both limits; starting from 0 would count the distance to the axis as
    // part of the height.
    minY = i ? std::min(minY, pptl[i].y) : pptl[i].y;
    maxY = i ? std::max(maxY, pptl[i].y) : pptl[i].y;
  }
  // Points within 2^27 keep this difference in range, so the test has to follow the loop above. It
  // limits the height, and with it the number of rows that can hold spans.
  if (maxY - minY > kMaxShapeSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A polygon of fewer than three points encloses nothing: an empty region.
  std::vector<INT> counts(pc, pc + cPoly);
  for (INT& n : counts)
    if (n < 3) n = 0;
  RegionData data;
  data.SetSpans(PolygonSpans(pptl, counts.data(), cPoly, iMode));
  return NewRegion(data);
}

// Passes a list of one polygon, so the mode, count and coordinate checks above apply here too, and
// a negative count is refused there.
HRGN WINAPI CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode) {
  INT count = cPoint;
  return CreatePolyPolygonRgn(pptl, &count, 1, iMode);
}

int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
  std::lock_guard lock(GdiLock());
  // The target must already be a region: its data is replaced and its handle stays the same. The
  // lock covers lookup and change together.
  auto dst = Lookup<Region>(hrgnDst);
  auto a = Lookup<Region>(hrgnSrc1);
  if (!dst || !a) return ERROR;
  if (iMode < RGN_AND || iMode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  // A copy has no second source, so hrgnSrc2 is looked up for the other modes alone and is ignored
  // here.
  if (iMode == RGN_COPY) {
    dst->data = a->data;
  } else {
    auto b = Lookup<Region>(hrgnSrc2);
    if (!b) return ERROR;
    dst->data.Combine(a->data, b->data, iMode);
  }
  return dst->data.Complexity();
}

BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
  std::lock_guard lock(GdiLock());
  auto region = Lookup<Region>(hrgn);
  // Refused coordinates leave the region as it was.
  if (!region || !SaneRect(left, top, right, bottom)) return FALSE;
  region->data.SetRect(left, top, right, bottom);
  return TRUE;
}

int WINAPI OffsetRgn(HRGN hrgn, int x, int y) {
  std::lock_guard lock(GdiLock());
  auto region = Lookup<Region>(hrgn);
  if (!region) return ERROR;
  RECT box = region->data.Box();
  // Sums are taken in 64 bits and clamped, so a wrap cannot bring a far offset back into range:
  // 100 + 2147483647 becomes 2147483647 and is refused. An empty region skips the check.
  if (!region->data.Empty() &&
      !SaneRect(static_cast<int>(std::clamp<int64_t>(int64_t{box.left} + x, INT32_MIN, INT32_MAX)),
                static_cast<int>(std::clamp<int64_t>(int64_t{box.top} + y, INT32_MIN, INT32_MAX)),
                static_cast<int>(std::clamp<int64_t>(int64_t{box.right} + x, INT32_MIN, INT32_MAX)),
                static_cast<int>(std::clamp<int64_t>(int64_t{box.bottom} + y, INT32_MIN, INT32_MAX)))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  region->data.Offset(x, y);
  return region->data.Complexity();
}

BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y) {
  std::lock_guard lock(GdiLock());
  auto region = Lookup<Region>(hrgn);
  return region && region->data.Contains(x, y) ? TRUE : FALSE;
}

BOOL WINAPI RectInRegion(HRGN hrgn, const RECT* lprect) {
  std::lock_guard lock(GdiLock());
  auto region = Lookup<Region>(hrgn);
  return region && lprect && region->data.Overlaps(*lprect) ? TRUE : FALSE;
}

int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc) {
  std::lock_guard lock(GdiLock());
  auto region = Lookup<Region>(hrgn);
  if (!region || !lprc) return ERROR;
  *lprc = region->data.Box();
  return region->data.Complexity();
}

BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2) {
  std::lock_guard lock(GdiLock());
  auto a = Lookup<Region>(hrgn1);
  auto b = Lookup<Region>(hrgn2);
  if (!a || !b) return ERROR;
  return a->data.Equals(b->data) ? TRUE : FALSE;
}

namespace {

// A region in the DC's logical coordinates, moved to device coordinates
// (regions are not scaled, as with MM_TEXT on Windows; only offsets apply).
RegionData ToDevice(const DeviceContext& dc, const RegionData& region) {
  // The copy keeps the caller's region where it is. The device position of logical (0,0) is the
  // whole offset.
  RegionData moved = region;
  POINT origin = dc.ToDevice(0, 0);
  moved.Offset(origin.x, origin.y);
  return moved;
}

// Shared body of FillRgn, PaintRgn and InvertRgn. brushOverride counts when useDcBrush is false,
// and a rop2Override of 0 means the DC's own mix, which is free for that because R2 codes start at
// 1. GdiLock() is taken here while FillRgn and InvertRgn already hold it, so it must be a lock
// that one thread can take twice.
BOOL PaintRegion(HDC hdc, HRGN hrgn, const Brush* brushOverride, bool useDcBrush, int rop2Override) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  auto region = Lookup<Region>(hrgn);
  if (!dc || !region) return FALSE;
  Painter painter(*dc);
  // A DC without a surface has nothing to paint on and still reports success.
  if (!painter.Ready()) return TRUE;
  const Brush* brush = useDcBrush ? dc->state.brush.get() : brushOverride;
  int rop2 = rop2Override ? rop2Override : dc->state.rop2;
  painter.FillRegion(ToDevice(*dc, region->data), painter.MakeBrush(brush), rop2);
  return TRUE;
}

}  // namespace

BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
  std::lock_guard lock(GdiLock());
  auto brush = Lookup<Brush>(hbr);
  if (!brush) return FALSE;
  return PaintRegion(hdc, hrgn, brush.get(), false, 0);
}

BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn) { return PaintRegion(hdc, hrgn, nullptr, true, 0); }

BOOL WINAPI InvertRgn(HDC hdc, HRGN hrgn) {
  std::lock_guard lock(GdiLock());
  // R2_NOT gives ~d whatever the brush value: code 6 is table 5, which joins ~p & ~d with p & ~d.
  // A solid brush is needed all the same, because FillSpan paints nothing with an empty one.
  auto black = Lookup<Brush>(GetStockObject(BLACK_BRUSH));
  return PaintRegion(hdc, hrgn, black.get(), false, R2_NOT);
}

BOOL WINAPI FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  auto region = Lookup<Region>(hrgn);
  auto brush = Lookup<Brush>(hbr);
  if (!dc || !region || !brush) return FALSE;
  if (w <= 0 || h <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Painter painter(*dc);
  if (!painter.Ready()) return TRUE;
  // The region is moved to device coordinates first and w and h are not converted, so the frame's
  // thickness is in device pixels.
  RegionData frame = ToDevice(*dc, region->data).Frame(w, h);
  painter.FillRegion(frame, painter.MakeBrush(brush.get()), dc->state.rop2);
  return TRUE;
}

// Clipping.
namespace {

// With no clip set, the largest rectangle that SaneRect accepts takes its place, so the combine
// modes have a first operand. Excluding a rectangle from an unclipped DC then leaves everything
// but that rectangle.
RegionData ClipOrBounds(const DeviceContext& dc) {
  if (dc.state.clip) return *dc.state.clip;
  RegionData all;
  all.SetRect(-kMaxCoordinate, -kMaxCoordinate, kMaxCoordinate, kMaxCoordinate);
  return all;
}

int ResultOf(const DeviceContext& dc) {
  RegionData drawable = dc.DrawableRegion();
  // The result describes what can be drawn, not the stored clip alone. A DC without a surface is
  // judged by its clip, or as SIMPLEREGION when it has none.
  if (!dc.Surface()) return dc.state.clip ? dc.state.clip->Complexity() : SIMPLEREGION;
  return drawable.Complexity();
}

}  // namespace

int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return ERROR;
  if (mode < RGN_AND || mode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  if (!hrgn) {
    // A null region has a meaning for RGN_COPY alone, where it removes the clip; the other modes
    // would lack their second operand.
    if (mode != RGN_COPY) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return ERROR;
    }
    dc->state.clip.reset();
    return ResultOf(*dc);
  }
  auto region = Lookup<Region>(hrgn);
  if (!region) return ERROR;
  // The region is copied in device coordinates; later changes to it do not
  // reach the DC.
  if (mode == RGN_COPY) {
    dc->state.clip = region->data;
  } else {
    RegionData current = ClipOrBounds(*dc);
    RegionData combined;
    combined.Combine(current, region->data, mode);
    dc->state.clip = combined;
  }
  return ResultOf(*dc);
}

int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

namespace {

// Combines a logical rectangle with the clip, which is kept in device coordinates. Afterwards the
// DC has a clip of its own even if it had none, so GetClipRgn returns 1 until the clip is reset.
int ClipRect(HDC hdc, int left, int top, int right, int bottom, int mode) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return ERROR;
  POINT a = dc->ToDevice(left, top), b = dc->ToDevice(right, bottom);
  RegionData rect;
  rect.SetRect(a.x, a.y, b.x, b.y);
  RegionData combined;
  combined.Combine(ClipOrBounds(*dc), rect, mode);
  dc->state.clip = combined;
  return ResultOf(*dc);
}

}  // namespace

int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return ClipRect(hdc, left, top, right, bottom, RGN_AND);
}

int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return ClipRect(hdc, left, top, right, bottom, RGN_DIFF);
}

int WINAPI OffsetClipRgn(HDC hdc, int x, int y) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return ERROR;
  // A displacement is scaled but takes no origin: at scale 2 an x of 5 moves the clip 10 pixels.
  // With no clip nothing moves, and the result is still reported.
  if (dc->state.clip) {
    dc->state.clip->Offset(static_cast<int>(std::lround(x * dc->ScaleX())),
                           static_cast<int>(std::lround(y * dc->ScaleY())));
  }
  return ResultOf(*dc);
}

int WINAPI GetClipBox(HDC hdc, LPRECT lprect) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc || !lprect) return ERROR;
  RegionData area;
  if (dc->Surface()) {
    area = dc->DrawableRegion();
  } else {
    // Without a surface the device's full size stands for the drawable area, and the clip has to
    // be applied here.
    area.SetRect(0, 0, dc->DeviceWidth(), dc->DeviceHeight());
    if (dc->state.clip) area.Intersect(*dc->state.clip);
  }
  // The converted corners are sorted below, since a mapping with a reversed axis swaps left and
  // right or top and bottom.
  RECT box = area.Box();
  // The box is given in logical coordinates.
  POINT a = dc->ToLogical(box.left, box.top), b = dc->ToLogical(box.right, box.bottom);
  *lprect = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  return area.Complexity();
}

// Returns -1 for a bad handle, 0 with hrgn unchanged when no clip is set, and 1 after a copy. The
// copy is in device coordinates, which SelectClipRgn takes back unconverted.
int WINAPI GetClipRgn(HDC hdc, HRGN hrgn) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  auto region = Lookup<Region>(hrgn);
  if (!dc || !region) return -1;
  if (!dc->state.clip) return 0;
  region->data = *dc->state.clip;
  return 1;
}

BOOL WINAPI PtVisible(HDC hdc, int x, int y) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  // Here -1 sets an unknown DC apart from FALSE, a point that cannot be seen.
  if (!dc) return -1;
  POINT p = dc->ToDevice(x, y);
  return dc->DrawableRegion().Contains(p.x, p.y) ? TRUE : FALSE;
}

BOOL WINAPI RectVisible(HDC hdc, const RECT* lprect) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc || !lprect) return FALSE;
  // The rectangle counts as visible when it overlaps the drawable region; it need not lie wholly
  // inside.
  POINT a = dc->ToDevice(lprect->left, lprect->top), b = dc->ToDevice(lprect->right, lprect->bottom);
  return dc->DrawableRegion().Overlaps(RECT{a.x, a.y, b.x, b.y}) ? TRUE : FALSE;
}
