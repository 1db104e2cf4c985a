// GDI's own rasterisation on the pixels of a surface: clipped spans with mix
// modes and raster operations, cosmetic lines with their styles and the
// excluded last pixel, and wide strokes. Cairo antialiases and samples
// differently, so nothing that GDI's pixel rules govern goes through it.
#pragma once

#include "gdi/dc.h"

#include <cstdint>
#include <vector>

namespace winplat::gdi {

// The mix of a pen or brush value P with the destination D (R2_*).
inline uint32_t Rop2(int rop2, uint32_t p, uint32_t d) {
  unsigned table = static_cast<unsigned>(rop2 - 1) & 0xF;
  uint32_t r = 0;
  if (table & 1) r |= ~p & ~d;
  if (table & 2) r |= ~p & d;
  if (table & 4) r |= p & ~d;
  if (table & 8) r |= p & d;
  return r;
}

// A ternary raster operation on pattern, source and destination values.
inline uint32_t Rop3(DWORD rop, uint32_t p, uint32_t s, uint32_t d) {
  unsigned table = (rop >> 16) & 0xFF;
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(table & (1u << i))) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}
inline bool RopUsesSource(DWORD rop) { return (((rop >> 2) ^ rop) & 0x330000) != 0; }
inline bool RopUsesPattern(DWORD rop) { return (((rop >> 4) ^ rop) & 0x0F0000) != 0; }

// A brush made ready for one surface: pattern values by device position.
struct BrushInk {
  bool none = true;
  bool solid = false;
  uint32_t value = 0;
  int w = 0, h = 0;
  std::vector<uint32_t> values;
  std::vector<uint8_t> opaque;  // hatched brushes leave their gaps alone in TRANSPARENT mode
  POINT org{0, 0};
  // False where the brush leaves the pixel as it is.
  bool At(int x, int y, uint32_t* v) const {
    if (none) return false;
    if (solid) {
      *v = value;
      return true;
    }
    int px = ((x - org.x) % w + w) % w, py = ((y - org.y) % h + h) % h;
    if (!opaque[py * w + px]) return false;
    *v = values[py * w + px];
    return true;
  }
};

// Draws on one DC's surface in device coordinates, clipped.
class Painter {
 public:
  explicit Painter(const DeviceContext& dc);
  bool Ready() const { return px_ != nullptr; }
  PixelStore* Pixels() const { return px_; }
  const RegionData& Clip() const { return clip_; }
  uint32_t ValueOf(COLORREF c) const { return px_->ValueOf(dc_.Resolve(c)); }
  COLORREF ColorAt(int x, int y) const;
  bool Visible(int x, int y) const { return clip_.Contains(x, y); }

  // Calls f(x, y, &value) for each visible pixel of the span [x0, x1) of
  // row y; f returns false to leave a pixel alone.
  template <class F>
  void EachPixel(int y, int x0, int x1, F&& f);

  void Plot(int x, int y, uint32_t value, int rop2);
  void FillSpan(int y, int x0, int x1, const BrushInk& brush, int rop2);
  void FillSpans(const std::vector<Span>& spans, const BrushInk& brush, int rop2);
  void FillRegion(const RegionData& region, const BrushInk& brush, int rop2);
  void PatBlt(const RECT& r, const BrushInk& brush, DWORD rop);

  BrushInk MakeBrush(const Brush* brush) const;
  BrushInk MakeSolid(COLORREF color) const;

 private:
  const DeviceContext& dc_;
  PixelStore* px_;
  POINT origin_;
  RegionData clip_;
  std::vector<RECT> rects_;
};

template <class F>
void Painter::EachPixel(int y, int x0, int x1, F&& f) {
  if (!px_) return;
  for (const RECT& r : rects_) {
    if (y < r.top || y >= r.bottom) continue;
    int a = std::max<int>(x0, r.left), b = std::min<int>(x1, r.right);
    for (int x = a; x < b; ++x) {
      int sx = x + origin_.x, sy = y + origin_.y;
      uint32_t v = px_->Get(sx, sy);
      if (f(x, y, &v)) px_->Put(sx, sy, v);
    }
  }
}

// The pen, made ready: colour value, dash pattern and width in pixels.
struct PenInk {
  bool none = true;
  uint32_t value = 0;
  int width = 1;            // device pixels; 1 is a cosmetic one-pixel pen
  std::vector<int> dashes;  // on, off, on, off ... in pixels; empty = solid
  bool opaqueGaps = false;
  uint32_t gapValue = 0;
  bool roundCaps = true;
};
PenInk MakePen(const DeviceContext& dc, const Painter& painter);

// Draws a cosmetic line from a to b, the last pixel left out; `phase`
// carries the dash position from one segment to the next.
void DrawThinLine(Painter& painter, const PenInk& pen, int rop2, POINT a, POINT b, int* phase);
// Strokes a path of device points with a wide pen, each pixel once.
void DrawWideLines(Painter& painter, const PenInk& pen, int rop2, const std::vector<POINT>& points, bool closed);
// Strokes a polyline (closed or not) with whatever pen it is.
void StrokePath(Painter& painter, const PenInk& pen, int rop2, const std::vector<POINT>& points, bool closed);

}  // namespace winplat::gdi
