// The booklet picture: the open booklet on the stack of its sheets, its
// pages, the fold and binding marks and the reading arrow.
#include "layout_preview_draw.h"

#include <algorithm>

namespace {

// The booklet is fitted into the client area once, and everything is then placed from that one
// result. Measure fills a Booklet with the variant, the pixel size, the margin and gutter, and the
// outer rectangle that also takes in the stack edge. DrawBookletLayout passes it to DrawPages,
// DrawMarks and DrawReadingArrow in that order. The fixed offsets such as 13 and 21 are shared
// between Measure and the drawing steps, so they have to change together.
constexpr int kMargin = 50;  // 5 mm around the pages
constexpr int kA3Long = 4200;

// w and h are the booklet alone, while x0 to y1 also include the stack edge. Variants 1 and 2 are
// portrait, 3 and 4 landscape; 2 and 4 show four pages instead of two.
struct Booklet {
  int variant = 1;
  int w = 0, h = 0, M = 0, G = 0;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

int Variant(const LayoutPreviewState& s) {
  if (s.orientation == 2) return s.twoPagesBooklet ? 4 : 3;
  return s.twoPagesBooklet ? 2 : 1;
}

// The stack edge's depth below (or to the right of) the booklet and its
// picture, by signature; 0 for a signature the page never sends.
int StackDepth(LONG signature) {
  switch (signature) {
    case 1:
      return 9;
    case 2:
      return 13;
    case 3:
      return 17;
    case 4:
      return 21;
    case -1:
      return 15;
    default:
      return 0;
  }
}

// The id after each base shows the same stack at the right side: signature 2 gives 622 below and
// 623 beside. 0 tells the caller to draw no stack.
WORD StackPicture(LONG signature, bool below) {
  WORD id = 0;
  switch (signature) {
    case 1:
      id = 620;
      break;
    case 2:
      id = 622;
      break;
    case 3:
      id = 624;
      break;
    case 4:
      id = 626;
      break;
    case -1:
      id = 614;
      break;
    default:
      return 0;
  }
  return static_cast<WORD>(below ? id : id + 1);
}

bool Measure(const LayoutPreviewState& s, int W, int H, Booklet& k) {
  k.variant = Variant(s);
  int a = std::min<int>(s.outputWidth, 2970), b = std::min<int>(s.outputHeight, kA3Long);
  // Four-page variants turn the sheet, which is why the stack lies below for variants 1 and 4 and
  // to the right for 2 and 3.
  if (k.variant == 2 || k.variant == 4) std::swap(a, b);
  const bool belowStack = k.variant == 1 || k.variant == 4;
  int W0, H0, side;
  if (belowStack) {
    W0 = b;
    H0 = std::min(a, b * 18 / 10);
    side = W0;
  } else {
    W0 = std::min(b, a * 18 / 10);
    H0 = a;
    side = H0;
  }
  // Leaves before the divisions below: a size that was never set would make a divisor zero, and 24
  // pixels of the client are kept free.
  if (W0 <= 0 || H0 <= 0 || W <= 24 || H <= 24) return false;
  int fw, fh, fitted, fittedSide;
  if (belowStack) {
    // Cross-multiplied to compare the proportions without dividing, in 64 bits so that the
    // products fit. 171/141 reserves room for the stack edge on its side.
    if (static_cast<long long>(H) * W0 < static_cast<long long>(H0 * 171 / 141) * W) {
      fh = (H - 24) * 141 / 171;
      fw = fh * W0 / H0;
      fitted = fh;
      fittedSide = H0;
    } else {
      fw = W - 24;
      fh = fw * H0 / W0;
      fitted = fw;
      fittedSide = W0;
    }
  } else {
    if (static_cast<long long>(W0 * 171 / 141) * H < static_cast<long long>(W) * H0) {
      fh = H - 24;
      fw = fh * W0 / H0;
      fitted = fh;
      fittedSide = H0;
    } else {
      fw = (W - 24) * 141 / 171;
      fh = fw * H0 / W0;
      fitted = fw;
      fittedSide = W0;
    }
  }
  const int margin = kMargin * fitted / fittedSide, gutter = s.gutter * fitted / fittedSide;
  // Smaller output draws smaller. For variant 1 with output 2100 by 2970 in a 224 by 224 client,
  // the fit gives 200 by 141, and scaling by 2970/4200 makes that 141 by 99.
  k.w = fw * side / kA3Long;
  k.h = fh * side / kA3Long;
  if (k.variant == 1 && k.w == 110 && k.h == 78) {
    k.w = 119;
    k.h = 81;
  }
  k.M = margin * side / kA3Long;
  // A gutter value left over from an earlier setting has no effect while no binding edge is
  // chosen.
  k.G = s.binding ? gutter * side / kA3Long : 0;
  // An unknown signature is centred as if it were -1. This depth only shifts the centring; the
  // rectangle itself always gets 21 on the stack side.
  const int e = StackDepth(s.signature) ? StackDepth(s.signature) : 15;
  if (belowStack) {
    k.x0 = (W - k.w - 13) / 2;
    k.x1 = k.x0 + k.w + 13;
    k.y0 = (H - k.h - e) / 2;
    k.y1 = k.y0 + k.h + 21;
  } else {
    k.x0 = (W - k.w - e) / 2;
    k.x1 = k.x0 + k.w + 21;
    k.y0 = (H - k.h - 13) / 2;
    k.y1 = k.y0 + k.h + 13;
  }
  return true;
}

void DrawPages(HMODULE m, HDC dc, const LayoutPreviewState& s, const Booklet& k) {
  const bool landscape = k.variant >= 3;
  const WORD first = PagePicture(s, true, landscape), other = PagePicture(s, false, landscape);
  const int M = k.M, G = k.G;
  // SRCAND lets the white parts of a page picture show what is already drawn beneath it.
  auto page = [&](WORD id, int x, int y, int pw, int ph) { StretchPage(m, dc, id, x, y, pw, ph, SRCAND); };
  switch (k.variant) {
    case 1: {
      // With w = 141, M = 2 and G = 0, each page is (141 - 12) / 2 = 64 wide. The right page is
      // placed back from x1, so the gap between the two takes up the extra width.
      const int pw = (k.w - 2 * (M + 4 + G)) / 2, ph = k.h - 2 * (M + 4) - G;
      const int y = k.y0 + M + G / 2 + 4, left = k.x0 + M + 4, right = k.x1 - pw - M - 4;
      page(s.rightToLeft ? other : first, left, y, pw, ph);
      page(s.rightToLeft ? first : other, right, y, pw, ph);
      break;
    }
    case 3: {
      const int pw = k.w - 2 * (M + 4) - G, ph = (k.h - 2 * (M + 4 + G)) / 2;
      const int x = k.x0 + M + G / 2 + 4;
      page(first, x, k.y0 + M + 4, pw, ph);
      page(other, x, k.y1 - ph - M - 4, pw, ph);
      break;
    }
    default: {
      int pw, ph, cx[2], cy[2];
      if (k.variant == 2) {
        pw = (k.w - 4 * M - 8 - G) / 2;
        ph = (k.h - 2 * (M + 4 + G)) / 2;
        cx[0] = k.x0 + (G + M + 4) / 2;
        // The 21 cancels what Measure added to x1, so the column is placed from the booklet's edge
        // and not the stack's. Variant 4 does the same with y1.
        cx[1] = k.x1 - pw - M - 21;
        cy[0] = k.y0 + M + 4;
        cy[1] = k.y1 - ph - M - 4;
      } else {
        pw = (k.w - 2 * (M + 4 + G)) / 2;
        ph = (k.h - 4 * M - 8 - G) / 2;
        cx[0] = k.x0 + M + 4;
        cx[1] = k.x1 - pw - M - 4;
        cy[0] = k.y0 + (G + M + 4) / 2;
        cy[1] = k.y1 - ph - M - 21;
      }
      // Right-to-left reading moves only the first-page picture to the right column; the other
      // three cells look alike.
      const int firstColumn = s.rightToLeft ? 1 : 0;
      for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) page(r == 0 && c == firstColumn ? first : other, cx[c], cy[r], pw, ph);
      break;
    }
  }
}

void DrawMarks(HMODULE m, HDC dc, const LayoutPreviewState& s, const Booklet& k) {
  const int x0 = k.x0, y0 = k.y0, w = k.w, h = k.h, G = k.G;
  // In four-page variants this strip runs at right angles to the binding strip drawn below.
  if (s.twoPagesBooklet) {
    if (k.variant == 4) {
      DrawEdgeBitmap(m, dc, 617, RECT{x0 + 1, y0 + (h - 4) / 2 + 4, x0 + w + 12, y0 + (h - 4) / 2 + 8});
    } else if (k.variant == 2) {
      DrawEdgeBitmap(m, dc, 616, RECT{x0 + (w - 4) / 2 + 4, y0 + 1, x0 + (w - 4) / 2 + 8, y0 + h + 12});
    }
  }
  if (s.binding) {
    if (k.variant == 2 || k.variant == 3) {
      // The strip is 2 * G + 1 thick, so it widens with the gutter. With h = 100 and G = 3 it
      // covers y0 + 53 to y0 + 60, around the middle of the booklet and its 13 extra pixels.
      const int t = y0 + h / 2 - G + 6;
      DrawEdgeBitmap(m, dc, 619, RECT{x0, t, x0 + w + 21, t + 2 * G + 1});
    } else {
      const int l = x0 + w / 2 - G + 6;
      DrawEdgeBitmap(m, dc, 618, RECT{l, y0, l + 2 * G + 1, y0 + h + 21});
    }
  }
}

// Each path is made of straight shafts, a start mark 609 and an end mark that matches the last
// direction. Variant 3 reads from top to bottom, so right-to-left changes nothing there.
void DrawReadingArrow(HMODULE m, HDC dc, const LayoutPreviewState& s, const Booklet& k) {
  const int x0 = k.x0, y0 = k.y0, w = k.w, h = k.h;
  const MarkStyle style = s.orientation == 2 ? MarkStyle::kVertical : MarkStyle::kHorizontal;
  const bool rtl = s.rightToLeft != 0;
  switch (k.variant) {
    case 1: {
      const int y = y0 + h / 2 + 4, xa = x0 + w / 4, xb = x0 + 3 * w / 4 + 13;
      DrawPlain(m, dc, 607, RECT{xa, y - 1, xb, y + 2});
      DrawMark(m, dc, 609, POINT{rtl ? xb : xa, y}, style);
      DrawMark(m, dc, rtl ? 612 : 613, POINT{rtl ? xa : xb, y}, style);
      break;
    }
    case 3: {
      const int x = x0 + w / 2 + 4, ya = y0 + h / 4, yb = y0 + h - h / 4 + 13;
      DrawPlain(m, dc, 608, RECT{x - 1, ya, x + 2, yb});
      DrawMark(m, dc, 609, POINT{x, ya}, style);
      DrawMark(m, dc, 611, POINT{x, yb}, style);
      break;
    }
    case 2: {
      const int xL = x0 + w / 4 + 4, xR = x0 + 3 * w / 4 + 4, yT = y0 + h / 4, yB = y0 + 3 * h / 4 + 13;
      DrawPlain(m, dc, 607, RECT{xL, yT - 1, xR, yT + 2});
      DrawPlain(m, dc, 607, RECT{xL, yB - 1, xR, yB + 2});
      // A tall box uses the upright slices and a wide one the flat slices, so that each slice
      // covers more than a single pixel where it can.
      if (xR - xL < yB - yT) {
        // Left to right, the path crosses the top, slants back to the bottom left and crosses
        // again, which is direction 1; right to left mirrors it.
        DrawSlantedShaft(m, dc, 608, RECT{xL, yT + 1, xR, yB - 1}, rtl ? 2 : 1);
      } else {
        DrawSlantedShaft(m, dc, 607, RECT{xL, yT - 1, xR, yB + 1}, rtl ? 2 : 1);
      }
      DrawMark(m, dc, 609, POINT{rtl ? xR : xL, yT}, style);
      DrawMark(m, dc, rtl ? 612 : 613, POINT{rtl ? xL : xR, yB}, style);
      break;
    }
    default: {
      const int xL = x0 + w / 4, xR = x0 + w - w / 4 + 13, yT = y0 + h / 4 + 4, yB = y0 + h - h / 4 + 4;
      DrawPlain(m, dc, 608, RECT{xL - 1, yT, xL + 2, yB});
      DrawPlain(m, dc, 608, RECT{xR - 1, yT, xR + 2, yB});
      if (xR - xL < yB - yT) {
        // Here the path goes down one column, slants up to the top of the other and goes down
        // again.
        DrawSlantedShaft(m, dc, 608, RECT{xL - 1, yT, xR + 1, yB}, rtl ? 2 : 1);
      } else {
        DrawSlantedShaft(m, dc, 607, RECT{xL + 1, yT, xR - 1, yB}, rtl ? 2 : 1);
      }
      DrawMark(m, dc, 609, POINT{rtl ? xR : xL, yT}, style);
      DrawMark(m, dc, 611, POINT{rtl ? xL : xR, yB}, style);
      break;
    }
  }
}

}  // namespace

void DrawBookletLayout(HWND, HDC dc, const LayoutPreviewState& s, const RECT& client) {
  Booklet k;
  if (!Measure(s, client.right - client.left, client.bottom - client.top, k)) return;
  HMODULE m = s.resourceModule;
  const bool below = k.variant == 1 || k.variant == 4;
  // The stack comes first because its masked pieces overwrite what lies beneath them; drawn later,
  // it would cover the pages.
  if (WORD edge = StackPicture(s.signature, below)) DrawEdgeBitmap(m, dc, edge, RECT{k.x0, k.y0, k.x1, k.y1});
  DrawPages(m, dc, s, k);
  DrawMarks(m, dc, s, k);
  DrawReadingArrow(m, dc, s, k);
}
