// The poster picture: the enlarged page over its tiles, the cut lines
// between the tiles with their markers, the overlap strips and the order
// in which the tiles come out.
#include "layout_preview_draw.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kA3Long = 4200;

// 64 bits: a custom poster of many tiles on a large paper outgrows 32.
struct Poster {
  long long ew = 0, eh = 0;  // the poster's extent, 0.1 mm
  int bx = 0, by = 0;        // inner boundaries across and down
};

// Multiplies the tile size by the grid and counts the inner boundaries, which are one fewer than
// the tiles in each direction.
Poster Extent(const LayoutPreviewState& s) {
  Poster e;
  const bool landscape = s.orientation == 2;
  switch (s.posterPages) {
    case 0xFFFF: {
      long long tw = s.outputWidth, th = s.outputHeight;
      // The tiles may stand the other way from the page, in which case their sides are exchanged
      // before multiplying.
      if (s.orientation != s.posterSheetOrientation) std::swap(tw, th);
      e.ew = s.posterAcross * tw;
      e.eh = s.posterDown * th;
      e.bx = s.posterAcross - 1;
      e.by = s.posterDown - 1;
      break;
    }
    case 4:
      e = Poster{2LL * s.outputWidth, 2LL * s.outputHeight, 1, 1};
      break;
    case 9:
      e = Poster{3LL * s.outputWidth, 3LL * s.outputHeight, 2, 2};
      break;
    default:
      // Two tiles, each turned against the page. A portrait 2100 x 2970 output gives a poster of
      // 2970 x 4200 with one boundary running across it.
      e = landscape ? Poster{2LL * s.outputHeight, s.outputWidth, 1, 0}
                    : Poster{s.outputHeight, 2LL * s.outputWidth, 0, 1};
      break;
  }
  return e;
}

// Boundary positions for a count of 2 to 4 tiles along a side of `length`.
std::vector<int> Boundaries(int count, int origin, int length) {
  // Counts outside 2 to 4 yield no boundaries, so no strips, cut lines or markers are drawn for
  // them. Multiplying before dividing keeps rounding from adding up: three tiles over 100 pixels
  // from 10 meet at 43 and 76.
  std::vector<int> at;
  if (count >= 2 && count <= 4)
    for (int m = 1; m < count; ++m) at.push_back(origin + m * length / count);
  return at;
}

bool FitsA3(const LayoutPreviewState& s) {
  return s.orientation == 2 ? s.outputWidth <= kA3Long : s.outputHeight <= kA3Long;
}

// Tiles run left to right and then down. The arrow follows the first row, crosses to the last row
// and ends at its right; a single column gets one vertical shaft and a single tile nothing.
void DrawTileOrder(HMODULE m, HDC dc, const LayoutPreviewState& s, int x0, int y0, int w, int h) {
  // Gives the centres of the first and last tile: three tiles over 90 pixels from 0 give 15 and
  // 75. For other counts both results are the middle of the side.
  auto centres = [](int count, int origin, int length, int& a, int& b) {
    if (count >= 2 && count <= 4) {
      const int step = length / count;
      a = origin + step / 2;
      b = origin + length - step / 2;
    } else {
      a = b = origin + length / 2;
    }
  };
  int xa, xb, ya, yb;
  centres(s.posterAcross, x0, w, xa, xb);
  centres(s.posterDown, y0, h, ya, yb);
  if (s.posterAcross == 1) {
    if (s.posterDown == 1) return;
    DrawPlain(m, dc, 608, RECT{xa - 1, ya, xa + 2, yb});
    DrawMark(m, dc, 609, POINT{xa, ya}, MarkStyle::kVertical);
    DrawMark(m, dc, 611, POINT{xb, yb}, MarkStyle::kVertical);
    return;
  }
  DrawPlain(m, dc, 607, RECT{xa, ya - 1, xb, ya + 2});
  if (s.posterDown != 1) {
    DrawPlain(m, dc, 607, RECT{xa, yb - 1, xb, yb + 2});
    if (std::abs(yb - ya) < std::abs(xb - xa)) {
      DrawSlantedShaft(m, dc, 607, RECT{xa, ya - 1, xb, yb + 1}, 1);
    } else {
      DrawSlantedShaft(m, dc, 608, RECT{xa, ya + 1, xb, yb - 1}, 1);
    }
  }
  DrawMark(m, dc, 609, POINT{xa, ya}, MarkStyle::kHorizontal);
  DrawMark(m, dc, 613, POINT{xb, yb}, MarkStyle::kHorizontal);
}

}  // namespace

void DrawPosterLayout(HWND, HDC dc, const LayoutPreviewState& s, const RECT& client) {
  HMODULE m = s.resourceModule;
  const int W = client.right - client.left, H = client.bottom - client.top;
  const bool landscape = s.orientation == 2;
  const Poster e = Extent(s);
  const int R = landscape ? s.limitWidth : s.limitHeight;
  if (R <= 0 || e.ew <= 0 || e.eh <= 0) return;
  const bool heightLonger = e.eh >= e.ew;
  const long long longer = heightLonger ? e.eh : e.ew, other = heightLonger ? e.ew : e.eh;
  // p is the percentage that brings the poster's longer side to R. An extent of 4200 x 5940 with R
  // = 4200 gives p = 141 and a shorter side of 2978. The paper is reduced by the same p, so page
  // and poster stay comparable.
  const long long p = longer * 100 / R;
  if (p <= 0) return;
  const int shorter = static_cast<int>(other * 100 / p);
  const int sew = heightLonger ? shorter : R, seh = heightLonger ? R : shorter;
  const int spw = static_cast<int>(s.paperWidth * 100 / p), sph = static_cast<int>(s.paperHeight * 100 / p);
  const int room = std::min(W, H) - 24;
  if (room <= 0) return;
  const int d = std::max(s.limitWidth, s.limitHeight) * 100 / room;
  if (d <= 0) return;
  int w = sew * 100 / d, h = seh * 100 / d;
  const bool a3 = s.a3Frame && FitsA3(s);
  long long q = p;
  if (a3) {
    // In the A3 frame the poster shrinks by the output sheet's share of the A3 length: a 2970
    // sheet gives q = 70, so the picture is drawn at 70 percent.
    q = std::max(s.outputWidth, s.outputHeight) * 100 / kA3Long;
    w = static_cast<int>(w * q / 100);
    h = static_cast<int>(h * q / 100);
  }
  // q is zero when the output's longer side is under one percent of the A3 length. Returning here
  // keeps dq from becoming a zero divisor.
  if (q <= 0) return;
  const long long dq = d * q;
  const int x0 = (W - w) / 2, y0 = (H - h) / 2;
  BlitBitmapMasked(m, dc, 601, RECT{x0, y0, x0 + w + 1, y0 + h + 1}, 1, -1, true);

  // The page, as large as the poster lets it be.
  const int a = spw * 100 / d, b = sph * 100 / d;
  int px = 0, py = 0, pw = 0, ph = 0;
  if (a > 0 && b > 0) {
    // The smaller percentage lets the page fit both the width and the height of the poster.
    const int k = std::min(w * 100 / a, h * 100 / b);
    pw = k * a / 100;
    ph = k * b / 100;
    if (s.overlap && pw > 0 && ph > 0) {
      const int v = static_cast<int>(s.overlapWidth * 10000LL / dq);
      const int a2 = pw - e.bx * v / 2, b2 = ph - e.by * v / 2;
      // The overlap changes the page only when the boundary counts differ. If the page already
      // fills the side with more boundaries, its other side is reduced: pw = 100, ph = 140, v = 10
      // and one boundary across give ph = 133. Otherwise the page is widened by v.
      if (e.by < e.bx) {
        if (w - pw < 2) {
          ph = b2 * a2 / pw;
        } else {
          pw = pw + v;
        }
      } else if (e.bx < e.by) {
        if (h - ph < 2) {
          pw = b2 * a2 / ph;
        } else {
          ph = ph + v;
        }
      }
    }
    px = (W - pw) / 2;
    py = (H - ph) / 2;
    StretchPage(m, dc, PagePicture(s, true, landscape), px + 2, py + 2, pw - 4, ph - 4, SRCCOPY);
  }

  // The strips, cut lines and markers all use these positions, so they stay aligned. They are
  // drawn in that order, each over the one before.
  const std::vector<int> xs = Boundaries(s.posterAcross, x0, w), ys = Boundaries(s.posterDown, y0, h);
  if (s.overlap) {
    const int F = static_cast<int>(500000 / dq);
    const int o = a3 ? s.overlapWidth * 100 / d : static_cast<int>(s.overlapWidth * 10000LL / dq);
    int lo = -(2 + F + o), hi = F + o + 2;
    // With the frame on and an overlap of zero pixels both limits are 0, so the strips have no
    // width.
    if (s.a3Frame && o == 0) lo = hi = 0;
    for (int x : xs) DrawPlain(m, dc, 606, RECT{x + lo, y0 + 1, x + hi, y0 + h - 1});
    for (int y : ys) DrawPlain(m, dc, 606, RECT{x0 + 1, y + lo, x0 + w - 1, y + hi});
  }
  for (int x : xs) BlitBitmapMasked(m, dc, 631, RECT{x - 5, y0, x + 5, y0 + h + 1}, 0, s.cropMarks ? 5 : 7, true);
  for (int y : ys) BlitBitmapMasked(m, dc, 630, RECT{x0, y - 5, x0 + w + 1, y + 5}, 0, s.cropMarks ? 4 : 6, true);
  for (int x : xs) BlitResourceDib(m, dc, 633, RECT{x, y0, x, y0});
  for (int y : ys) BlitResourceDib(m, dc, 632, RECT{x0, y, x0, y});
  if (pw > 0 && ph > 0) BlitBitmapMasked(m, dc, 628, RECT{px + 1, py + 1, px + pw - 2, py + ph - 2}, 0, -1, true);
  // Drawn last so that the arrow lies over the page and the cut lines.
  DrawTileOrder(m, dc, s, x0, y0, w, h);
}
