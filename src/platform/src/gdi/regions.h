// Regions over pixman: a region is a set of pixels kept as y-x banded
// rectangles, which is the form GDI keeps them in too, so combining,
// comparing and boxing them answer as Windows does. The shapes (ellipses,
// rounded rectangles, polygons) are turned into pixel spans here, once, and
// both the region calls and the drawing calls use these spans.
#pragma once

#include "gdi/objects.h"

#include <pixman.h>

#include <cstdint>
#include <vector>

namespace winplat::gdi {

struct Span {
  int y;
  int x0;  // first pixel
  int x1;  // one past the last
};

// Rows a shape's spans are wanted for: drawing asks only for the rows it
// can reach, so a shape far larger than the surface costs no more than one
// that fits.
struct RowRange {
  int first = INT32_MIN;
  int end = INT32_MAX;
};

// Pixels of the ellipse that fills the box [left, right) x [top, bottom).
std::vector<Span> EllipseSpans(const RECT& box, RowRange rows = {});
// Pixels of the box with its corners rounded by an ellipse of w x h.
std::vector<Span> RoundRectSpans(const RECT& box, int w, int h, RowRange rows = {});
// Pixels whose centres lie inside the polygons (ALTERNATE or WINDING); the
// right and bottom edges are outside, as for rectangles.
std::vector<Span> PolygonSpans(const POINT* points, const INT* counts, int polygons, int mode, RowRange rows = {});

class RegionData {
 public:
  RegionData();
  ~RegionData();
  RegionData(const RegionData& other);
  RegionData& operator=(const RegionData& other);

  void SetRect(int left, int top, int right, int bottom);
  void SetSpans(const std::vector<Span>& spans);
  void Clear();
  // RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF into this region.
  void Combine(const RegionData& a, const RegionData& b, int mode);
  void Intersect(const RegionData& other);
  void Offset(int dx, int dy);
  bool Contains(int x, int y) const;
  bool Overlaps(const RECT& rect) const;
  bool Empty() const;
  RECT Box() const;
  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int Complexity() const;
  bool Equals(const RegionData& other) const;
  std::vector<RECT> Rects() const;
  // The region less its inside shrunk by w across and h down: the frame
  // that FrameRgn paints.
  RegionData Frame(int w, int h) const;

  pixman_region32_t* Raw() { return &region_; }
  const pixman_region32_t* Raw() const { return &region_; }

 private:
  pixman_region32_t region_;
};

class Region : public GdiObject {
 public:
  Region() : GdiObject(OBJ_REGION) {}
  RegionData data;
};

}  // namespace winplat::gdi
