/*
 * Scan conversion turns ellipses, rounded rectangles and polygons into rows of pixels, and
 * RegionData keeps sets of pixels in a pixman region. The three shape functions test pixel centres
 * and return spans in rising row order, with x1 one past the last pixel; SetSpans turns such a
 * list into a region. All pixman calls go through the table that detail::PixmanLib() returns.
 * Between calls region_ is always an initialised pixman region, so a method that rebuilds it must
 * first fini the old one and then init it on every path.
 */
#include "gdi/regions.h"
#include "gdi/raster_libraries.h"

#include <algorithm>
#include <cmath>

namespace winplat::gdi {

namespace {

// Swaps edges given in the wrong order, so {10, 5, 2, 9} becomes {2, 5, 10, 9} and later code can
// rely on left <= right and top <= bottom.
RECT Normalized(const RECT& r) {
  return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
              std::max(r.top, r.bottom)};
}

// The half width of an ellipse of radii a and b at a height dy from its
// centre (pixel centres), or a negative value outside it.
double HalfWidth(double a, double b, double dy) {
  // A box without height has no rows, and this keeps the division below away from zero.
  if (b <= 0) return -1;
  double t = dy / b;
  if (t * t > 1.0) return -1;
  return a * std::sqrt(1.0 - t * t);
}

// The span of row y of the ellipse in box, or an empty one.
bool EllipseRow(const RECT& box, int y, int* x0, int* x1) {
  // Dividing by 2.0 keeps the half pixel of odd sizes: a box from 0 to 5 has radius and centre
  // 2.5.
  double a = (box.right - box.left) / 2.0, b = (box.bottom - box.top) / 2.0;
  double cx = box.left + a, cy = box.top + b;
  double half = HalfWidth(a, b, y + 0.5 - cy);
  if (half < 0) return false;
  // Pixel x is in when its centre x + 0.5 lies within the chord; a tiny
  // tolerance keeps the widest rows full where the chord meets a centre.
  *x0 = static_cast<int>(std::ceil(cx - half - 0.5 - 1e-9));
  *x1 = static_cast<int>(std::floor(cx + half - 0.5 + 1e-9)) + 1;
  // The chord can fall between two pixel centres. With cx = 1 and half = 0.3 both x0 and x1 come
  // out as 1; the fallback then takes floor(0.5) = 0, the left one of the two middle pixels.
  if (*x1 <= *x0) {
    // A row through the middle of a thin ellipse keeps its centre pixel.
    if (half > 0) {
      *x0 = static_cast<int>(std::floor(cx - 0.5 + 1e-9));
      *x0 = std::max(*x0, static_cast<int>(box.left));
      *x1 = *x0 + 1;
      return true;
    }
    // A chord of no length, as in a box without width, gives no pixel at all.
    return false;
  }
  return true;
}

}  // namespace

std::vector<Span> EllipseSpans(const RECT& in, RowRange rows) {
  RECT box = Normalized(in);
  std::vector<Span> spans;
  for (int y = std::max<int>(box.top, rows.first); y < std::min<int>(box.bottom, rows.end); ++y) {
    int x0, x1;
    if (EllipseRow(box, y, &x0, &x1)) spans.push_back({y, x0, x1});
  }
  return spans;
}

// The corners come from one w x h ellipse: its upper rows serve the top of the box, its lower rows
// the bottom, and its right half is moved out to the box's right edge.
std::vector<Span> RoundRectSpans(const RECT& in, int w, int h, RowRange rows) {
  RECT box = Normalized(in);
  int bw = box.right - box.left, bh = box.bottom - box.top;
  // Signs are dropped and the ellipse is held to the box, so bw - w below can't go negative.
  w = std::min(std::abs(w), bw);
  h = std::min(std::abs(h), bh);
  // An ellipse under two pixels either way rounds nothing, so the plain box is returned. A box
  // without width gives empty spans here, which SetSpans drops.
  if (w < 2 || h < 2) {
    std::vector<Span> spans;
    for (int y = std::max<int>(box.top, rows.first); y < std::min<int>(box.bottom, rows.end); ++y)
      spans.push_back({y, box.left, box.right});
    return spans;
  }
  RECT corner{box.left, box.top, box.left + w, box.top + h};
  // With an odd h the middle row goes to the bottom zone: h = 5 splits into 2 and 3.
  int topZone = h / 2, bottomZone = h - h / 2;
  std::vector<Span> spans;
  for (int y = std::max<int>(box.top, rows.first); y < std::min<int>(box.bottom, rows.end); ++y) {
    // Stays -1 for the straight rows between the corners. For a box from 0 to 20 with h = 6, row
    // 17 maps to ellipse row 6 - (20 - 17) = 3 and row 19 to row 5.
    int cornerRow = -1;
    if (y < box.top + topZone)
      cornerRow = y - box.top;
    else if (y >= box.bottom - bottomZone)
      cornerRow = h - (box.bottom - y);
    if (cornerRow < 0) {
      spans.push_back({y, box.left, box.right});
      continue;
    }
    int x0, x1;
    if (!EllipseRow(corner, box.top + cornerRow, &x0, &x1)) continue;
    spans.push_back({y, x0, x1 + (bw - w)});
  }
  return spans;
}

std::vector<Span> PolygonSpans(const POINT* points, const INT* counts, int polygons, int mode, RowRange rows) {
  // An edge is stored from its upper to its lower end, so y0 < y1; dir remembers whether it was
  // drawn downwards (1) or upwards (-1).
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  int minY = 0, maxY = 0;
  bool first = true;
  const POINT* p = points;
  for (int k = 0; k < polygons; ++k) {
    int n = counts[k];
    for (int i = 0; i < n; ++i) {
      const POINT& a = p[i];
      // The modulo joins the last point back to the first, so callers needn't close a polygon.
      const POINT& b = p[(i + 1) % n];
      if (first) {
        minY = maxY = a.y;
        first = false;
      }
      minY = std::min<int>(minY, a.y);
      maxY = std::max<int>(maxY, a.y);
      // A level edge can't cross a row centre and would divide by zero in the slope. Its point has
      // already been counted in minY and maxY.
      if (a.y == b.y) continue;
      if (a.y < b.y)
        edges.push_back({double(a.x), double(a.y), double(b.x), double(b.y), 1});
      else
        edges.push_back({double(b.x), double(b.y), double(a.x), double(a.y), -1});
    }
    p += n;
  }
  std::vector<Span> spans;
  std::vector<std::pair<double, int>> crossings;
  for (int y = std::max(minY, rows.first); y < std::min(maxY, rows.end); ++y) {
    double yc = y + 0.5;
    crossings.clear();
    for (const Edge& e : edges) {
      // Points are whole numbers and yc ends in .5, so a row never runs exactly through a vertex.
      if (yc < e.y0 || yc >= e.y1) continue;
      double x = e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
      crossings.push_back({x, e.dir});
    }
    std::sort(crossings.begin(), crossings.end());
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].second;
      // Crossings of all polygons are taken together. For x = 2, 4, 6, 8 with directions 1, 1, -1,
      // -1, WINDING fills 2 to 8 in three touching spans, while the even-odd rule fills 2 to 4 and
      // 6 to 8.
      bool inside = mode == WINDING ? winding != 0 : (i % 2) == 0;
      if (!inside) continue;
      // Both ends round alike, so shapes sharing an edge never both take a pixel: a crossing at
      // 2.5 starts a span at pixel 2 or ends one just before it.
      int x0 = static_cast<int>(std::ceil(crossings[i].first - 0.5));
      int x1 = static_cast<int>(std::ceil(crossings[i + 1].first - 0.5));
      if (x1 > x0) spans.push_back({y, x0, x1});
    }
  }
  return spans;
}

RegionData::RegionData() { detail::PixmanLib().pixman_region32_init(&region_); }
RegionData::~RegionData() { detail::PixmanLib().pixman_region32_fini(&region_); }
RegionData::RegionData(const RegionData& other) {
  // pixman's copy needs an initialised destination.
  detail::PixmanLib().pixman_region32_init(&region_);
  detail::PixmanLib().pixman_region32_copy(&region_, &other.region_);
}
RegionData& RegionData::operator=(const RegionData& other) {
  if (this != &other) detail::PixmanLib().pixman_region32_copy(&region_, &other.region_);
  return *this;
}

void RegionData::SetRect(int left, int top, int right, int bottom) {
  RECT r = Normalized(RECT{left, top, right, bottom});
  // The init calls overwrite the structure without freeing what it held, so fini comes first.
  detail::PixmanLib().pixman_region32_fini(&region_);
  if (r.right > r.left && r.bottom > r.top)
    detail::PixmanLib().pixman_region32_init_rect(&region_, r.left, r.top, r.right - r.left, r.bottom - r.top);
  else
    detail::PixmanLib().pixman_region32_init(&region_);
}

void RegionData::SetSpans(const std::vector<Span>& spans) {
  std::vector<pixman_box32_t> boxes;
  boxes.reserve(spans.size());
  for (const Span& s : spans)
    if (s.x1 > s.x0) boxes.push_back({s.x0, s.y, s.x1, s.y + 1});
  detail::PixmanLib().pixman_region32_fini(&region_);
  // init_rects bands and coalesces the rows, so equal sets give equal lists.
  if (boxes.empty() ||
      !detail::PixmanLib().pixman_region32_init_rects(&region_, boxes.data(), static_cast<int>(boxes.size())))
    detail::PixmanLib().pixman_region32_init(&region_);
}

void RegionData::Clear() {
  detail::PixmanLib().pixman_region32_fini(&region_);
  detail::PixmanLib().pixman_region32_init(&region_);
}

// The result is built in a local region, so a or b may be this region itself, as in Intersect.
void RegionData::Combine(const RegionData& a, const RegionData& b, int mode) {
  pixman_region32_t result;
  detail::PixmanLib().pixman_region32_init(&result);
  auto* ra = const_cast<pixman_region32_t*>(&a.region_);
  auto* rb = const_cast<pixman_region32_t*>(&b.region_);
  switch (mode) {
    case RGN_AND:
      detail::PixmanLib().pixman_region32_intersect(&result, ra, rb);
      break;
    case RGN_OR:
      detail::PixmanLib().pixman_region32_union(&result, ra, rb);
      break;
    case RGN_DIFF:
      detail::PixmanLib().pixman_region32_subtract(&result, ra, rb);
      break;
    // Built as the union of a less b and b less a.
    case RGN_XOR: {
      pixman_region32_t ab, ba;
      detail::PixmanLib().pixman_region32_init(&ab);
      detail::PixmanLib().pixman_region32_init(&ba);
      detail::PixmanLib().pixman_region32_subtract(&ab, ra, rb);
      detail::PixmanLib().pixman_region32_subtract(&ba, rb, ra);
      detail::PixmanLib().pixman_region32_union(&result, &ab, &ba);
      detail::PixmanLib().pixman_region32_fini(&ab);
      detail::PixmanLib().pixman_region32_fini(&ba);
      break;
    }
    // Any other mode, RGN_COPY included, yields a copy of a.
    default:
      detail::PixmanLib().pixman_region32_copy(&result, ra);
      break;
  }
  detail::PixmanLib().pixman_region32_copy(&region_, &result);
  detail::PixmanLib().pixman_region32_fini(&result);
}

void RegionData::Intersect(const RegionData& other) { Combine(*this, other, RGN_AND); }

void RegionData::Offset(int dx, int dy) { detail::PixmanLib().pixman_region32_translate(&region_, dx, dy); }

bool RegionData::Contains(int x, int y) const {
  return detail::PixmanLib().pixman_region32_contains_point(const_cast<pixman_region32_t*>(&region_), x, y, nullptr);
}

bool RegionData::Overlaps(const RECT& in) const {
  RECT r = Normalized(in);
  if (r.right <= r.left || r.bottom <= r.top) return false;
  pixman_box32_t box{r.left, r.top, r.right, r.bottom};
  // Partial cover counts as overlap too; only a rectangle wholly outside gives false.
  return detail::PixmanLib().pixman_region32_contains_rectangle(const_cast<pixman_region32_t*>(&region_), &box) !=
         PIXMAN_REGION_OUT;
}

bool RegionData::Empty() const {
  return !detail::PixmanLib().pixman_region32_not_empty(const_cast<pixman_region32_t*>(&region_));
}

RECT RegionData::Box() const {
  if (Empty()) return RECT{0, 0, 0, 0};
  const pixman_box32_t* b = detail::PixmanLib().pixman_region32_extents(const_cast<pixman_region32_t*>(&region_));
  return RECT{b->x1, b->y1, b->x2, b->y2};
}

int RegionData::Complexity() const {
  int n = detail::PixmanLib().pixman_region32_n_rects(const_cast<pixman_region32_t*>(&region_));
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool RegionData::Equals(const RegionData& other) const {
  return detail::PixmanLib().pixman_region32_equal(const_cast<pixman_region32_t*>(&region_),
                                                   const_cast<pixman_region32_t*>(&other.region_));
}

// The array belongs to the region, so its boxes are copied out and stay valid after later changes.
std::vector<RECT> RegionData::Rects() const {
  int n = 0;
  const pixman_box32_t* boxes =
      detail::PixmanLib().pixman_region32_rectangles(const_cast<pixman_region32_t*>(&region_), &n);
  std::vector<RECT> rects;
  for (int i = 0; i < n; ++i) rects.push_back(RECT{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
  return rects;
}

RegionData RegionData::Frame(int w, int h) const {
  // The inside keeps a pixel only when the pixels w across and h down on
  // each side are in the region too.
  RegionData inside = *this;
  // Each shift keeps the pixels whose neighbour at that distance is also in the region. A 10 x 10
  // square with w = h = 1 leaves an 8 x 8 inside, and a frame of 36 pixels.
  for (auto [dx, dy] : {std::pair{w, 0}, std::pair{-w, 0}, std::pair{0, h}, std::pair{0, -h}}) {
    RegionData moved = *this;
    moved.Offset(dx, dy);
    inside.Intersect(moved);
  }
  RegionData frame;
  frame.Combine(*this, inside, RGN_DIFF);
  return frame;
}

}  // namespace winplat::gdi
