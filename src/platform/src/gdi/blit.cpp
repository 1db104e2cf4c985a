/*
 * The exported blit calls take the GDI lock, resolve their handles and map logical rectangles to
 * device ones, then hand a request and a source description to Transfer. Transfer walks the
 * destination rows inside the clip box; for each pixel that Painter offers, it samples or combines
 * source pixels, converts them to the destination format, fetches the brush value and applies the
 * raster operation. The source description holds a plain pixel pointer without owning it, so the
 * lock has to stay held until Transfer returns.
 */
#include "gdi/blit.h"

#include "gdi/raster.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace winplat::gdi {

namespace {

// A one-bit DIB section does not count: its pixels are matched by colour through ValueOf, while
// the bitmap recognised here gets the background colour test in Convert. SourceOf applies the same
// conditions to a source.
bool DestIsMonoDdb(const DeviceContext& dc) {
  const PixelStore* px = dc.Surface();
  return px && px->Bits() == 1 && dc.kind == DcKind::kMemory && dc.state.bitmap && !dc.state.bitmap->dibSection;
}

// Converts source pixel values to destination values, GDI's way.
class Converter {
 public:
  // The mono flag and the background colour must be set before the table is filled, because
  // Convert reads both. A source of 8 bits or fewer gets one entry per possible value, 256 at
  // most, so the per-pixel work becomes a lookup; deeper sources leave the table empty and are
  // converted one by one.
  Converter(const DeviceContext& dst, const PixelStore& out, const BlitSource& src) : out_(out), src_(src) {
    monoDest_ = DestIsMonoDdb(dst) && src.pixels->Bits() != 1;
    bkSource_ = src.bkColor & 0xFFFFFF;
    if (src.monoDdb && out.Bits() != 1) {
      // Both colours come from the destination DC and are resolved there; the source DC's own text
      // and background colours play no part in this case.
      table_ = {out.ValueOf(dst.Resolve(dst.state.textColor)), out.ValueOf(dst.Resolve(dst.state.bkColor))};
    } else if (src.pixels->Bits() <= 8) {
      for (uint32_t v = 0; v < (1u << src.pixels->Bits()); ++v) table_.push_back(Convert(v));
    }
  }
  uint32_t operator()(uint32_t v) const {
    if (!table_.empty()) return v < table_.size() ? table_[v] : 0;
    return Convert(v);
  }

 private:
  // The order of the tests matters: mono bits going to a one-bit surface are copied without
  // looking at colours, then the background test for a mono destination is tried, and only then
  // the general conversion. It must not consult the table, which is built from its results.
  uint32_t Convert(uint32_t v) const {
    if (src_.monoDdb && out_.Bits() == 1) return v;
    COLORREF c = src_.pixels->ColorOf(v);
    if (monoDest_) return c == bkSource_ ? 1 : 0;
    // Equal deep formats pass the raw value through, which avoids a round trip through COLORREF.
    // The 565 flag is compared too, since two 16-bit surfaces can differ in layout.
    if (src_.pixels->Bits() == out_.Bits() && src_.pixels->Bits() > 8 && src_.pixels->rgb565 == out_.rgb565) return v;
    return out_.ValueOf(c);
  }
  const PixelStore& out_;
  const BlitSource& src_;
  bool monoDest_ = false;
  COLORREF bkSource_;
  std::vector<uint32_t> table_;
};

// Source index range [first, last) for destination index i of n, over a
// source of m pixels.
void SourceRange(int i, int n, int m, int* first, int* last) {
  *first = static_cast<int>(static_cast<int64_t>(i) * m / n);
  *last = std::max(*first + 1, static_cast<int>(static_cast<int64_t>(i + 1) * m / n));
}

}  // namespace

BlitSource SourceOf(const DeviceContext& dc) {
  BlitSource s;
  s.pixels = dc.Surface();
  s.monoDdb = s.pixels && s.pixels->Bits() == 1 && dc.kind == DcKind::kMemory && dc.state.bitmap &&
              !dc.state.bitmap->dibSection;
  s.bkColor = dc.Resolve(dc.state.bkColor);
  s.origin = dc.SurfaceOrigin();
  return s;
}

bool Transfer(DeviceContext& dst, const BlitSource& source, const BlitRequest& req) {
  Painter painter(dst);
  if (!painter.Ready()) return true;  // nothing to draw on: success, as on a printer DC
  PixelStore& out = *painter.Pixels();
  int dw = req.dst.right - req.dst.left, dh = req.dst.bottom - req.dst.top;
  int sw = req.src.right - req.src.left, sh = req.src.bottom - req.src.top;
  if (dw == 0 || dh == 0) return true;
  // The background operation counts only when there is a mask, so without one its default of 0
  // cannot call for a source or a brush.
  bool usesSource = RopUsesSource(req.rop) || (req.mask && RopUsesSource(req.backRop));
  if (usesSource && (!source.pixels || sw == 0 || sh == 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Mirroring: an extent of the other sign from the source's flips.
  bool flipX = (dw < 0) != (sw < 0), flipY = (dh < 0) != (sh < 0);
  // Only differing signs mirror: widths of -10 and -10 copy straight, -10 and 10 flip. From here
  // on sizes are positive and the direction lives in the flip flags.
  int adw = std::abs(dw), adh = std::abs(dh), asw = std::abs(sw), ash = std::abs(sh);
  // A negative extent runs back from the origin, which it includes: the
  // pixels are origin + extent + 1 .. origin, as the mirroring idiom
  // StretchBlt(x + w - 1, y, -w, h, ...) relies on.
  auto first = [](LONG origin, int extent) { return extent < 0 ? origin + extent + 1 : origin; };
  // For example origin 9 with extent -10 starts at 9 - 10 + 1 = 0 and covers 0 to 9.
  int dx0 = first(req.dst.left, dw), dy0 = first(req.dst.top, dh);
  int sx0 = first(req.src.left, sw), sy0 = first(req.src.top, sh);
  BrushInk brush = painter.MakeBrush(dst.state.brush.get());
  bool usesPattern = RopUsesPattern(req.rop) || (req.mask && RopUsesPattern(req.backRop));
  // The converter dereferences the source pixels in its constructor, and a pattern-only request
  // may have none, so it is built only when an operation reads the source.
  std::optional<Converter> convert;
  if (usesSource) convert.emplace(dst, out, source);
  uint32_t mask = out.ValueMask();
  // Combining applies when at least one axis shrinks. An axis that does not shrink then still gets
  // a range of one source pixel from SourceRange.
  bool shrinkCombine = (adw < asw || adh < ash) && (req.stretchMode == BLACKONWHITE || req.stretchMode == WHITEONBLACK);
  bool halftone = req.stretchMode == HALFTONE && out.Bits() >= 16 && (adw < asw || adh < ash);
  const PixelStore* sp = source.pixels;

  // Returns false for a point off the source surface, which lets callers leave the destination
  // pixel alone or skip the sample. The origin is added here, so callers pass source device
  // coordinates.
  auto sourceAt = [&](int sx, int sy, uint32_t* value, COLORREF* color) -> bool {
    int px = sx + source.origin.x, py = sy + source.origin.y;
    if (px < 0 || py < 0 || px >= sp->Width() || py >= sp->Height()) return false;
    uint32_t raw = sp->Get(px, py);
    if (color) *color = sp->ColorOf(raw);
    *value = raw;
    return true;
  };

  RECT reach = painter.Clip().Box();
  // Rows outside the clip box are skipped up front: with a box top of 10 and a destination top of
  // 4, the loop starts at row 6. If the two do not meet, the end is not above the start and
  // nothing is drawn.
  int jFirst = std::max(0, static_cast<int>(reach.top) - dy0);
  int jEnd = std::min(adh, static_cast<int>(reach.bottom) - dy0);
  for (int j = jFirst; j < jEnd; ++j) {
    int y = dy0 + j;
    int sj = flipY ? adh - 1 - j : j;
    int syFirst, syLast;
    // Shrinking 8 source rows to 3 gives the ranges 0-2, 2-5 and 5-8, end excluded, so no row is
    // lost or counted twice. Enlarging 2 to 4 would give empty ranges for some rows, which
    // SourceRange widens to one.
    SourceRange(sj, adh, std::max(ash, 1), &syFirst, &syLast);
    painter.EachPixel(y, dx0, dx0 + adw, [&](int x, int, uint32_t* d) {
      int i = x - dx0;
      int si = flipX ? adw - 1 - i : i;
      uint32_t s = 0;
      if (usesSource) {
        int sxFirst, sxLast;
        SourceRange(si, adw, asw, &sxFirst, &sxLast);
        // Shrinking 8 source pixels to 3 picks (1 * 8) / 6 = 1, (3 * 8) / 6 = 4 and (5 * 8) / 6 =
        // 6. The doubled index expresses the half-pixel centre in integers.
        if (!shrinkCombine && !halftone) {
          // Centre sample: the source pixel under the destination's centre.
          int sx = static_cast<int>((static_cast<int64_t>(2 * si + 1) * asw) / (2 * adw));
          int sy = static_cast<int>((static_cast<int64_t>(2 * sj + 1) * ash) / (2 * adh));
          uint32_t raw;
          COLORREF color;
          if (!sourceAt(sx0 + sx, sy0 + sy, &raw, &color)) return false;
          if (req.transparent && color == (*req.transparent & 0xFFFFFF)) return false;
          s = (*convert)(raw);
        } else if (halftone) {
          int r = 0, g = 0, b = 0, n = 0;
          for (int yy = syFirst; yy < syLast; ++yy)
            for (int xx = sxFirst; xx < sxLast; ++xx) {
              uint32_t raw;
              COLORREF color;
              if (!sourceAt(sx0 + xx, sy0 + yy, &raw, &color)) continue;
              r += GetRValue(color);
              g += GetGValue(color);
              b += GetBValue(color);
              ++n;
            }
          // The average is over the samples actually found on the surface; with none there is
          // nothing to divide by and the destination pixel stays.
          if (!n) return false;
          s = out.ValueOf(RGB(r / n, g / n, b / n));
        } else {
          bool any = false;
          // Each accumulator starts at the neutral value of its operation, all ones for AND and 0
          // for OR. On one-bit values 1, 0, 1, BLACKONWHITE yields 0 and WHITEONBLACK yields 1.
          // Values are converted first, so the bits combined are those of the destination format.
          uint32_t acc = req.stretchMode == BLACKONWHITE ? mask : 0;
          for (int yy = syFirst; yy < syLast; ++yy)
            for (int xx = sxFirst; xx < sxLast; ++xx) {
              uint32_t raw;
              if (!sourceAt(sx0 + xx, sy0 + yy, &raw, nullptr)) continue;
              uint32_t v = (*convert)(raw);
              acc = req.stretchMode == BLACKONWHITE ? (acc & v) : (acc | v);
              any = true;
            }
          if (!any) return false;
          s = acc;
        }
      }
      uint32_t p = 0;
      if (usesPattern && !brush.At(x, y, &p)) p = 0;
      DWORD rop = req.rop;
      if (req.mask) {
        // The mask is indexed by the offset in the destination, not by the mirrored or scaled
        // source position. Points outside the mask count as 0 bits and take the background
        // operation.
        int mx = req.maskOrigin.x + i, my = req.maskOrigin.y + j;
        bool fore = mx >= 0 && my >= 0 && mx < req.mask->Width() && my < req.mask->Height() && req.mask->Get(mx, my);
        if (!fore) rop = req.backRop;
      }
      *d = Rop3(rop, p, s, *d) & mask;
      return true;
    });
  }
  return true;
}

}  // namespace winplat::gdi

using namespace winplat::gdi;

namespace {

// The device rectangle of a logical one; false past the device space.
bool DeviceRect(const DeviceContext& dc, int x, int y, int w, int h, RECT* out) {
  // The far corner is checked in logical units before mapping, and the mapped corners are checked
  // again below, because scaling can carry an accepted point out of range. The corners stay
  // unsorted, so a negative extent reaches Transfer as a mirror.
  int right, bottom;
  if (!Extend(x, w, &right) || !Extend(y, h, &bottom)) return false;
  POINT a = dc.ToDevice(x, y), b = dc.ToDevice(right, bottom);
  *out = RECT{a.x, a.y, b.x, b.y};
  for (LONG v : {a.x, a.y, b.x, b.y})
    if (!InDeviceSpace(v)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
  return true;
}

BOOL Blit(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc, int hSrc,
          DWORD rop, std::optional<COLORREF> key, bool stretch) {
  std::lock_guard lock(GdiLock());
  auto dst = LookupDc(hdcDest);
  if (!dst) return FALSE;
  // These two are flags on the operation code, not part of the operation.
  rop &= ~(NOMIRRORBITMAP | CAPTUREBLT);
  BlitRequest req;
  req.rop = rop;
  // Even BitBlt can scale, since each DC maps the same logical size by its own extents; it then
  // samples single pixels whatever the DC's stretch mode is.
  req.stretchMode = stretch ? dst->state.stretchMode : COLORONCOLOR;
  req.transparent = key;
  if (!DeviceRect(*dst, xDest, yDest, wDest, hDest, &req.dst)) return FALSE;
  BlitSource source;
  // The source handle is looked at only when the operation reads it, so PATBLT works with a null
  // source DC.
  if (RopUsesSource(rop)) {
    auto src = LookupDc(hdcSrc);
    if (!src) return FALSE;
    source = SourceOf(*src);
    if (!DeviceRect(*src, xSrc, ySrc, wSrc, hSrc, &req.src)) return FALSE;
    // Must come before Transfer, which reports a missing source surface as an error; here it is a
    // success that draws nothing.
    if (!source.pixels) return TRUE;
  }
  return Transfer(*dst, source, req) ? TRUE : FALSE;
}

}  // namespace

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  return Blit(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop, std::nullopt, false);
}

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, DWORD rop) {
  return Blit(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop, std::nullopt, true);
}

BOOL WINAPI TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                           int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, UINT crTransparent) {
  // Negative extents are refused here, unlike StretchBlt.
  if (wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Blit(hdcDest, xoriginDest, yoriginDest, wDest, hDest, hdcSrc, xoriginSrc, yoriginSrc, wSrc, hSrc, SRCCOPY,
              crTransparent, true);
}

BOOL WINAPI MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc, int ySrc,
                    HBITMAP hbmMask, int xMask, int yMask, DWORD rop) {
  // Without a mask the foreground operation applies everywhere, so the top byte, which holds the
  // background operation, is cut off. This returns before the lock is taken, as BitBlt takes it
  // itself.
  if (!hbmMask) return BitBlt(hdcDest, xDest, yDest, width, height, hdcSrc, xSrc, ySrc, rop & 0x00FFFFFF);
  std::lock_guard lock(GdiLock());
  auto dst = LookupDc(hdcDest);
  auto mask = Lookup<Bitmap>(hbmMask);
  if (!dst || !mask) return FALSE;
  if (mask->pixels->Bits() != 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BlitRequest req;
  // For 0xAACC0020 the foreground becomes 0x00CCAAAA, a source copy, and the background
  // 0x00AA0000, which leaves the destination as it is.
  req.rop = (rop & 0x00FF0000) | 0x0000AAAA;  // the low word is not used by the evaluator
  req.backRop = (rop >> 8) & 0x00FF0000;
  // A plain pointer: the local mask reference keeps the bitmap alive until Transfer is done.
  req.mask = mask->pixels.get();
  req.maskOrigin = POINT{xMask, yMask};
  if (!DeviceRect(*dst, xDest, yDest, width, height, &req.dst)) return FALSE;
  BlitSource source;
  if (RopUsesSource(req.rop) || RopUsesSource(req.backRop)) {
    auto src = LookupDc(hdcSrc);
    if (!src) return FALSE;
    source = SourceOf(*src);
    if (!DeviceRect(*src, xSrc, ySrc, width, height, &req.src)) return FALSE;
    if (!source.pixels) return TRUE;
  }
  return Transfer(*dst, source, req) ? TRUE : FALSE;
}
