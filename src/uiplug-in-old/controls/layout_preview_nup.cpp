// The pages-per-sheet picture: the sheet, its cells with miniature pages,
// page numbers, the reading-order arrow through the corner cells and the
// duplex corner.
#include "layout_preview_draw.h"

#include <algorithm>
#include <cstdio>

namespace {

// The grid as it stands on the drawn sheet. `turned` says the sheet lies across the page's own
// orientation: DrawNupLayout then swaps the sides of the sheet and the frame, while the miniature
// pages keep their proportions.
struct NupGrid {
  int columns = 1, rows = 1;
  bool turned = false;
};

NupGrid GridOf(const LayoutPreviewState& s) {
  NupGrid g;
  // A code above 255 packs columns in the high byte and rows in the low one: 0x0302 is three
  // columns by two rows, and 0x0101 is a single page. A zero byte passes through here, so
  // DrawNupLayout tests both counts before it divides by them.
  if (s.nupCode > 255) {
    g.columns = HIBYTE(s.nupCode);
    g.rows = LOBYTE(s.nupCode);
    g.turned = g.columns != g.rows;
    return g;
  }
  const bool portrait = s.orientation != 2;
  switch (s.nupCode) {
    case 2:
      g = portrait ? NupGrid{2, 1, true} : NupGrid{1, 2, true};
      break;
    case 4:
      g = NupGrid{2, 2, false};
      break;
    case 6:
      g = portrait ? NupGrid{3, 2, true} : NupGrid{2, 3, true};
      break;
    case 9:
      g = NupGrid{3, 3, false};
      break;
    case 16:
      g = NupGrid{4, 4, false};
      break;
    default:  // 1, and codes no page sends: one page on the sheet
      break;
  }
  return g;
}

// The sheet and its page in 0.1 mm, and the frame the pixels scale from.
struct SheetSize {
  int sw = 0, sh = 0, pgW = 0, pgH = 0, frameW = 0, frameH = 0, p = 0;
};

bool FitsA3(const LayoutPreviewState& s) { return s.orientation == 2 ? s.outputWidth <= 4200 : s.outputHeight <= 4200; }

// Fills z with the sheet and the frame, or returns false when a scale would be zero. z.p is the
// percentage the sheet was reduced by; the caller divides the gutter by it so that both shrink
// alike.
bool MeasureSheet(const LayoutPreviewState& s, SheetSize& z) {
  if (s.a3Frame && FitsA3(s)) {
    // With the A3 frame the sheet keeps its real size, so a smaller paper also looks smaller
    // inside the fixed frame.
    z.p = 100;
    z.sw = s.outputWidth;
    z.sh = s.outputHeight;
    z.frameW = 2970;
    z.frameH = 4200;
  } else {
    z.frameW = s.limitWidth;
    z.frameH = s.limitHeight;
    const int R = s.orientation == 2 ? s.limitWidth : s.limitHeight;
    const bool heightLonger = s.outputHeight >= s.outputWidth;
    const int longer = heightLonger ? s.outputHeight : s.outputWidth;
    const int other = heightLonger ? s.outputWidth : s.outputHeight;
    if (R <= 0) return false;
    // Scales the longer side to R and the other side in proportion. With 2100 x 2970 and R = 4200,
    // p is 70 and the short side becomes 3000; the whole-number percentage makes this approximate.
    z.p = longer * 100 / R;
    if (z.p <= 0) return false;
    (heightLonger ? z.sh : z.sw) = R;
    (heightLonger ? z.sw : z.sh) = other * 100 / z.p;
  }
  // Copied before the caller swaps sw and sh for a turned grid, so these stay the size of the page
  // and not of the sheet.
  z.pgW = z.sw;
  z.pgH = z.sh;
  return true;
}

// Which arrow slot a corner cell takes, by page order; -1 for other cells.
int ArrowSlot(const NupGrid& g, int order, int row, int column) {
  const bool top = row == 0, bottom = row == g.rows - 1, left = column == 0, right = column == g.columns - 1;
  // Slots follow the reading order: slot 0 is the corner holding page 1 and slot 3 the corner
  // holding the last page. The rows must agree with GetNupPageNumber; in order 3, for example,
  // page 1 is at the top right.
  static const int kSlots[4][4] = {
      // top-left, bottom-left, top-right, bottom-right
      {0, 2, 1, 3},  // orders 0 and 1
      {0, 1, 2, 3},  // order 2
      {1, 3, 0, 2},  // order 3
      {2, 3, 0, 1},  // order 4
  };
  const int* slots = kSlots[order <= 1 ? 0 : std::min(order, 4) - 1];
  // In a grid of one row or one column a cell is two corners at once and the first match wins.
  // Some slots then stay empty, and Arrow::Compact closes the gaps.
  if (top && left) return slots[0];
  if (bottom && left) return slots[1];
  if (top && right) return slots[2];
  if (bottom && right) return slots[3];
  return -1;
}

// The cell centres the arrow passes through. Cells are visited row by row, which need not be
// reading order, so they are stored by slot first; Compact then gathers the recorded ones into p,
// still in reading order.
struct Arrow {
  POINT slot[4] = {};
  bool recorded[4] = {};
  POINT p[4] = {};
  int count = 0;
  void Compact() {
    count = 0;
    for (int k = 0; k < 4; ++k)
      if (recorded[k]) p[count++] = slot[k];
  }
};

// Legs may run leftwards or upwards, so the corners are sorted: ends at x = 90 and x = 30 give
// left 30 and right 90.
RECT Ordered(int l, int t, int r, int b) {
  return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

// Draws the first leg P[0]-P[1], with four corners also the last leg P[2]-P[3] and the diagonal
// joining them, then the start mark and the head. The marks come last so that they lie over the
// shafts.
void DrawArrow(HMODULE m, HDC dc, const Arrow& a, int n, int order, bool landscape) {
  if (a.count == 0) return;
  WORD head;
  if (n == 2) {
    head = landscape ? (order >= 3 ? 610 : 611) : (order >= 3 ? 612 : 613);
  } else {
    // The head follows the last leg: orders 2 and 4 end going down a column, order 3 ends going
    // left, and the others end going right.
    head = (order == 2 || order == 4) ? 611 : order == 3 ? 612 : 613;
  }
  const POINT* P = a.p;
  const bool vertical = a.count >= 2 && P[0].x == P[1].x;
  if (a.count >= 2) {
    if (vertical) {
      DrawPlain(m, dc, 608, Ordered(P[0].x - 1, P[0].y, P[0].x + 2, P[1].y));
      if (a.count == 4) DrawPlain(m, dc, 608, Ordered(P[2].x - 1, P[2].y, P[2].x + 2, P[3].y));
    } else {
      DrawPlain(m, dc, 607, Ordered(P[0].x, P[0].y - 1, P[1].x, P[0].y + 2));
      if (a.count == 4) DrawPlain(m, dc, 607, Ordered(P[2].x, P[2].y - 1, P[3].x, P[2].y + 2));
    }
  }
  if (a.count == 4) {
    const int dx = std::abs(P[2].x - P[1].x), dy = std::abs(P[2].y - P[1].y);
    const bool steep = dx < dy;
    const WORD id = steep ? 608 : 607;
    RECT r;
    // Each case picks the two points that are the top-left and bottom-right corners of the
    // diagonal's box, so these rectangles need no sorting. In order 3, P[1] is the top-left cell
    // and P[2] the bottom-right one.
    switch (order) {
      case 2:
        r = steep ? RECT{P[0].x - 1, P[0].y, P[3].x + 1, P[3].y} : RECT{P[0].x + 1, P[0].y, P[3].x - 1, P[3].y};
        break;
      case 3:
        r = steep ? RECT{P[1].x, P[1].y + 1, P[2].x, P[2].y - 1} : RECT{P[1].x, P[1].y - 1, P[2].x, P[2].y + 1};
        break;
      case 4:
        r = steep ? RECT{P[2].x - 1, P[2].y, P[1].x + 1, P[1].y} : RECT{P[2].x + 1, P[2].y, P[1].x - 1, P[1].y};
        break;
      default:
        r = steep ? RECT{P[0].x, P[0].y + 1, P[3].x, P[3].y - 1} : RECT{P[0].x, P[0].y - 1, P[3].x, P[3].y + 1};
        break;
    }
    DrawSlantedShaft(m, dc, id, r, order >= 3 ? 2 : 1);
  }
  const MarkStyle style = vertical && order != 1 && order != 3 ? MarkStyle::kVertical : MarkStyle::kHorizontal;
  DrawMark(m, dc, 609, P[0], style);
  DrawMark(m, dc, head, P[a.count - 1], style);
}

void DrawNumber(HDC dc, int n, int x, int y, int pw, int ph) {
  WCHAR text[9];
  char narrow[9];
  int len = std::snprintf(narrow, sizeof narrow, "%d", n);
  if (len < 0) return;
  // snprintf returns the length the number needed, which can exceed the buffer. Capping it at 8
  // keeps the copy, terminator included, within nine elements.
  len = std::min(len, 8);
  for (int k = 0; k <= len; ++k) text[k] = static_cast<WCHAR>(narrow[k]);
  SIZE size{};
  GetTextExtentPoint32W(dc, text, len, &size);
  RECT cell{x, y, x + pw, y + ph}, box{x + 1, y + 1, x + 1 + size.cx, y + 1 + size.cy}, clip;
  // Limits the text and its opaque background to the miniature page, so a wide number does not
  // spill into the next cell.
  IntersectRect(&clip, &cell, &box);
  ExtTextOutW(dc, x + 1, y + 1, ETO_OPAQUE | ETO_CLIPPED, &clip, text, static_cast<UINT>(len), nullptr);
}

}  // namespace

// Works from the outside in: sheet, binding strip, the area left beside the gutter, cells, pages.
// The arrow and the duplex corner are drawn after the cells so that no page covers them.
void DrawNupLayout(HWND hwnd, HDC dc, const LayoutPreviewState& s, const RECT& client) {
  HMODULE m = s.resourceModule;
  const int W = client.right - client.left, H = client.bottom - client.top;
  const bool landscape = s.orientation == 2;
  // Picks the corner away from the bound edge: 1 is bottom left, 2 is top right and 0 is bottom
  // right, as the last block draws them.
  const int corner = s.binding == 3 ? 1 : s.binding == 4 ? 2 : (s.stapleSide == 3 ? 1 : 0);
  SheetSize z;
  if (!MeasureSheet(s, z)) return;
  const NupGrid g = GridOf(s);
  if (g.columns <= 0 || g.rows <= 0) return;
  const int N = g.columns * g.rows;
  if (g.turned) {
    std::swap(z.sw, z.sh);
    std::swap(z.frameW, z.frameH);
  }
  const int room = std::min(W, H) - 24;
  if (room <= 0) return;
  // d is hundredths of a 0.1 mm unit per pixel. A 4200 frame in 176 pixels gives 2386, and a side
  // of 2970 then takes 124 pixels. Using the longer frame side makes the scale independent of the
  // turn.
  const int d = std::max(z.frameW, z.frameH) * 100 / room;
  if (d <= 0) return;
  const int w = z.sw * 100 / d, h = z.sh * 100 / d, x0 = (W - w) / 2, y0 = (H - h) / 2;
  const int gut = ((s.gutter * 100 / z.p) * 100) / d;
  BlitBitmapMasked(m, dc, 601, RECT{x0, y0, x0 + w + 1, y0 + h + 1}, 1, s.duplex ? corner : -1, true);

  int ax = x0, ay = y0, aw = w, ah = h;
  if (s.binding >= 1 && s.binding <= 4 && w > 0 && h > 0) {
    const int k = (N == 1 || s.pageOrder == 0) ? 4 : 3;
    RECT strip{};
    switch (s.binding) {
      case 1:
        strip = RECT{x0 + 2, y0 + 2, x0 + k + gut, y0 + h - 2};
        break;
      case 2:
        strip = RECT{x0 + 2, y0 + 2, x0 + w - 2, y0 + k + gut};
        break;
      case 3:
        strip = RECT{x0 + w - k - gut, y0 + 2, x0 + w - 2, y0 + h - 2};
        break;
      default:
        strip = RECT{x0 + 2, y0 + h - k - gut, x0 + w - 2, y0 + h - 2};
        break;
    }
    BlitBitmapMasked(m, dc, 606, strip, 0, -1, true);
    if (s.binding == 1 || s.binding == 3) {
      // The width loses the gutter and the height shrinks by the same percentage, which keeps the
      // sheet's shape. With w = 124, h = 176 and a gutter of 5, the area is 119 x 167, moved down
      // by 4.
      aw = w - gut;
      ah = ((aw * 100 / w) * h) / 100;
      ay = y0 + (h - ah) / 2;
      if (s.binding == 1) ax = x0 + gut;
    } else {
      ah = h - gut;
      aw = ((ah * 100 / h) * w) / 100;
      ax = x0 + (w - aw) / 2;
      if (s.binding == 2) ay = y0 + gut;
    }
  }

  // Three pixels separate the cells and edge the area. For 124 pixels and two columns a cell is 57
  // wide and one pixel is left over; any remainder shifts the cells by a single pixel.
  int cw = (aw - 3 * g.columns - 3) / g.columns, ch = (ah - 3 * g.rows - 3) / g.rows;
  const int rx = aw - (cw + 3) * g.columns - 3, ry = ah - (ch + 3) * g.rows - 3;
  // Raised to 1 because the page scale below divides by both.
  if (cw <= 0) cw = 1;
  if (ch <= 0) ch = 1;
  const int ox = rx > 0 ? 1 : 0, oy = ry > 0 ? 1 : 0;
  // The larger ratio wins so that the page fits the cell both ways: 2100 x 2970 in a 57 x 80 cell
  // gives 3712, hence 56 x 80 pixels.
  const int scale = std::max(z.pgW * 100 / cw, z.pgH * 100 / ch);
  if (scale <= 0) return;
  const int pw = z.pgW * 100 / scale, ph = z.pgH * 100 / scale;

  const bool numbers = N != 1 && s.pageOrder != 0;
  HGDIOBJ oldFont = nullptr;
  if (numbers) {
    // The font belongs to the parent window. It is only selected here, and the previous one is put
    // back after the loop.
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(GetParent(hwnd), WM_GETFONT, 0, 0));
    if (font) oldFont = SelectObject(dc, font);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    SetBkColor(dc, RGB(255, 255, 255));
  }
  Arrow arrow;
  for (int i = 0; i < g.rows; ++i) {
    for (int j = 0; j < g.columns; ++j) {
      const int x = ax + 3 + (cw + 3) * j + ox + (cw - pw) / 2, y = ay + 3 + (ch + 3) * i + oy + (ch - ph) / 2;
      int n = 1;
      if (N != 1) {
        BlitBitmapMasked(m, dc, 602, RECT{x, y, x + pw + 1, y + ph + 1}, 1, -1, true);
        n = GetNupPageNumber(g.columns, g.rows, s.pageOrder, i, j);
      }
      StretchPage(m, dc, PagePicture(s, n == 1, landscape), x + 1, y + 1, pw - 2, ph - 2, SRCCOPY);
      if (!numbers) continue;
      DrawNumber(dc, n, x, y, pw, ph);
      // With two cells the slot comes from the page number. When they are stacked in order 3, page
      // 1 is the lower cell, whereas ArrowSlot would start at the upper one.
      const int slot = N == 2 ? (n == 1 ? 0 : 1) : ArrowSlot(g, s.pageOrder, i, j);
      if (slot >= 0) {
        arrow.slot[slot] = POINT{x + pw / 2, y + ph / 2};
        arrow.recorded[slot] = true;
      }
    }
  }
  if (oldFont) SelectObject(dc, oldFont);
  arrow.Compact();
  DrawArrow(m, dc, arrow, N, s.pageOrder, landscape);

  if (s.duplex) {
    const int r = x0 + w + 1, b = y0 + h + 1;
    if (corner == 1) {
      BlitResourceDib(m, dc, 604, RECT{x0, b - 22, x0, b - 22});
    } else if (corner == 2) {
      BlitResourceDib(m, dc, 605, RECT{r - 22, y0, r - 22, y0});
    } else {
      BlitResourceDib(m, dc, 603, RECT{r - 22, b - 22, r - 22, b - 22});
    }
  }
}

// Rows and columns count from 0 at the top left, pages from 1. In a grid of three columns and two
// rows, the top-right cell is page 3 in order 1, 5 in order 2, and 1 in orders 3 and 4.
int GetNupPageNumber(int columns, int rows, int order, int row, int column) {
  // Two cells have only a forward and a reverse sequence. The general formula for order 3 would
  // number a single column from the top, so the reverse orders are settled here.
  if (columns * rows == 2) {
    const bool first = row == 0 && column == 0;
    if (order == 3 || order == 4) return first ? 2 : 1;
    return first ? 1 : 2;
  }
  switch (order) {
    case 2:
      return column * rows + row + 1;
    case 3:
      return columns * (row + 1) - column;
    case 4:
      return (columns - column - 1) * rows + row + 1;
    default:
      return row * columns + column + 1;
  }
}
