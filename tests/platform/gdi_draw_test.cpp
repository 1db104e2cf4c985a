// GDI's pixel rules on the pixels of DIB sections: which pixels a
// rectangle, a line, a polygon and an ellipse cover, pen widths and styles,
// fill modes, mix modes and brushes.
#include "gdi_support.h"

using gdi_test::Dib;
using gdi_test::GdiTest;
using gdi_test::Rows;
using gdi_test::Selected;

namespace {

// A new Dib is white unless told otherwise, and black is the pen a DC starts with; that is why
// RunCases selects a brush but no pen.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kPen = RGB(0, 0, 0);
constexpr COLORREF kBrush = RGB(128, 128, 128);
const std::map<COLORREF, char> kLegend{{kWhite, '.'}, {kPen, 'P'}, {kBrush, 'B'}, {RGB(255, 0, 0), 'r'}};

class GdiDrawTest : public GdiTest {};

// One drawing on an 8 x 6 white picture with a black one-pixel pen and a
// grey brush selected; null pen or brush where the row says so.
struct Case {
  const char* name;
  std::function<void(HDC)> draw;
  std::string expected;
};

// Each case gets its own Dib, so a pen or brush that draw leaves selected cannot reach the next.
// The picture size must match the expected text: a caller with four rows has to pass 4 for h.
void RunCases(const std::vector<Case>& cases, int w = 8, int h = 6) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dib dib(w, h);
    HBRUSH brush = CreateSolidBrush(kBrush);
    HGDIOBJ oldBrush = SelectObject(dib.dc(), brush);
    c.draw(dib.dc());
    EXPECT_EQ(dib.Map(kLegend), c.expected);
    // The brush has to be out of the DC before it is deleted. draw may have replaced it already;
    // putting oldBrush back works in both cases.
    SelectObject(dib.dc(), oldBrush);
    DeleteObject(brush);
  }
}

TEST_F(GdiDrawTest, RectanglesLeaveOutTheirRightAndBottomEdge) {
  // Taken by reference in the lambdas, so it must live until RunCases returns. FillRect and
  // FrameRect use this brush as an argument and not the one selected in the DC.
  HBRUSH grey = CreateSolidBrush(kBrush);
  RunCases({
      {"FillRect",
       [&](HDC dc) {
         RECT r{1, 1, 5, 4};
         FillRect(dc, &r, grey);
       },
       Rows({"........", ".BBBB...", ".BBBB...", ".BBBB...", "........", "........"})},
      {"FillRect with a system colour + 1",
       [](HDC dc) {
         RECT r{0, 0, 2, 1};
         // A system colour index plus one may be passed as a brush; the one keeps index 0 from
         // looking like a null handle.
         FillRect(dc, &r, reinterpret_cast<HBRUSH>(COLOR_WINDOWTEXT + 1));
       },
       Rows({"PP......", "........", "........", "........", "........", "........"})},
      {"Rectangle with a pen: the outline covers right - 1 and bottom - 1", [](HDC dc) { Rectangle(dc, 1, 1, 5, 5); },
       Rows({"........", ".PPPP...", ".PBBP...", ".PBBP...", ".PPPP...", "........"})},
      {"corners given the other way round", [](HDC dc) { Rectangle(dc, 5, 5, 1, 1); },
       Rows({"........", ".PPPP...", ".PBBP...", ".PBBP...", ".PPPP...", "........"})},
      {"Rectangle without a pen is one pixel smaller",
       [](HDC dc) {
         // Without a pen the rectangle loses one more column and row: 1, 1, 5, 4 gives columns 1
         // to 3 and rows 1 and 2.
         SelectObject(dc, GetStockObject(NULL_PEN));
         Rectangle(dc, 1, 1, 5, 4);
       },
       Rows({"........", ".BBB....", ".BBB....", "........", "........", "........"})},
      {"Rectangle without a brush",
       [](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_BRUSH));
         Rectangle(dc, 0, 0, 4, 3);
       },
       Rows({"PPPP....", "P..P....", "PPPP....", "........", "........", "........"})},
      {"a two-pixel rectangle is all outline", [](HDC dc) { Rectangle(dc, 6, 4, 8, 6); },
       Rows({"........", "........", "........", "........", "......PP", "......PP"})},
      {"FrameRect",
       [&](HDC dc) {
         RECT r{1, 1, 5, 4};
         FrameRect(dc, &r, grey);
       },
       Rows({"........", ".BBBB...", ".B..B...", ".BBBB...", "........", "........"})},
      {"InvertRect",
       [](HDC dc) {
         RECT r{0, 0, 2, 1};
         InvertRect(dc, &r);
       },
       Rows({"PP......", "........", "........", "........", "........", "........"})},
      {"an empty FillRect draws nothing",
       [&](HDC dc) {
         // Left is greater than right. Rectangle swaps such corners, as an earlier case shows,
         // while FillRect takes it as empty.
         RECT r{4, 4, 2, 5};
         FillRect(dc, &r, grey);
       },
       Rows({"........", "........", "........", "........", "........", "........"})},
      {"PatBlt with a negative width runs left", [](HDC dc) { PatBlt(dc, 4, 0, -2, 1, BLACKNESS); },
       Rows({"..PP....", "........", "........", "........", "........", "........"})},
  });
  DeleteObject(grey);
}

TEST_F(GdiDrawTest, LinesLeaveOutTheirLastPixel) {
  auto line = [](int x0, int y0, int x1, int y1) {
    return [=](HDC dc) {
      MoveToEx(dc, x0, y0, nullptr);
      LineTo(dc, x1, y1);
    };
  };
  // In the shallow line y grows by 0.4 per column: 0, 0.4, 0.8, 1.2, 1.6 round to rows 0, 0, 1, 1,
  // 2, and the end point (5, 2) is left out.
  RunCases(
      {
          {"left to right", line(1, 1, 5, 1), Rows({"........", ".PPPP...", "........", "........"})},
          {"right to left", line(5, 1, 1, 1), Rows({"........", "..PPPP..", "........", "........"})},
          {"down", line(2, 0, 2, 3), Rows({"..P.....", "..P.....", "..P.....", "........"})},
          {"diagonal", line(0, 0, 3, 3), Rows({"P.......", ".P......", "..P.....", "........"})},
          {"shallow: the nearest pixel of each column", line(0, 0, 5, 2),
           Rows({"PP......", "..PP....", "....P...", "........"})},
          {"no length, no pixel", line(3, 1, 3, 1), Rows({"........", "........", "........", "........"})},
          {"a polyline turns without a gap",
           [](HDC dc) {
             // The corner (4, 0) is the last pixel of the first segment, which leaves it out, and
             // the first of the second, which draws it. The open end (4, 3) stays white.
             POINT pts[] = {{1, 0}, {4, 0}, {4, 3}};
             Polyline(dc, pts, 3);
           },
           Rows({".PPPP...", "....P...", "....P...", "........"})},
          {"LineTo goes on from where the last ended",
           [](HDC dc) {
             MoveToEx(dc, 0, 3, nullptr);
             // Does not paint (3, 3) but moves the current position there, so the next line starts
             // by painting it.
             LineTo(dc, 3, 3);
             LineTo(dc, 3, 0);
           },
           Rows({"........", "...P....", "...P....", "PPPP...."})},
      },
      8, 4);
}

TEST_F(GdiDrawTest, PensOfWidthZeroAndOneArePixelWide) {
  struct Row {
    int width;
    int rows;  // rows the line covers in the middle column
  } rows[] = {{0, 1}, {1, 1}, {3, 3}, {5, 5}};
  for (const Row& row : rows) {
    SCOPED_TRACE("width " + std::to_string(row.width));
    Dib dib(16, 9);
    Selected pen(dib.dc(), CreatePen(PS_SOLID, row.width, kPen));
    MoveToEx(dib.dc(), 3, 4, nullptr);
    // The line runs from column 3 to 12, so column 8 is clear of both ends, where a wide pen's
    // caps change the height.
    LineTo(dib.dc(), 12, 4);
    int covered = 0;
    for (int y = 0; y < 9; ++y) covered += dib.At(8, y) == kPen;
    EXPECT_EQ(covered, row.rows);
    EXPECT_EQ(dib.At(8, 4), kPen) << "centred on the line";
    RECT bounds = dib.BoundsOf(kPen);
    EXPECT_EQ(bounds.bottom - bounds.top, row.rows);
  }
}

TEST_F(GdiDrawTest, PenStylesDashAndGapsFollowTheBackgroundMode) {
  std::string solid(30, 'P');
  struct Row {
    const char* name;
    int style;
    int bkMode;
    // The pattern starts over after the listed lengths. Dash: 18 + 6 = 24, so the last 6 of 30
    // pixels are the start of the next dash; dash-dot and dash-dot-dot also add up to 24 and end
    // on 6 of their 9.
    std::string expected;
  } rows[] = {
      {"solid", PS_SOLID, OPAQUE, solid},
      {"dot: 3 on, 3 off", PS_DOT, TRANSPARENT, "PPP...PPP...PPP...PPP...PPP..."},
      {"dash: 18 on, 6 off", PS_DASH, TRANSPARENT, std::string(18, 'P') + "......" + std::string(6, 'P')},
      {"dash-dot: 9, 6, 3, 6", PS_DASHDOT, TRANSPARENT, "PPPPPPPPP......PPP......PPPPPP"},
      {"dash-dot-dot: 9, 3, 3, 3, 3, 3", PS_DASHDOTDOT, TRANSPARENT, "PPPPPPPPP...PPP...PPP...PPPPPP"},
      {"null", PS_NULL, OPAQUE, std::string(30, '.')},
      {"opaque gaps take the background colour", PS_DOT, OPAQUE, "PPPrrrPPPrrrPPPrrrPPPrrrPPPrrr"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Dib dib(30, 1);
    Selected pen(dib.dc(), CreatePen(row.style, 1, kPen));
    // TRANSPARENT leaves the white picture in the gaps, and OPAQUE paints them red. The null pen
    // is run as OPAQUE as well and must draw neither dashes nor gaps.
    SetBkMode(dib.dc(), row.bkMode);
    SetBkColor(dib.dc(), RGB(255, 0, 0));
    MoveToEx(dib.dc(), 0, 0, nullptr);
    // Ends one pixel past the picture, since the end point is not drawn and column 29 has to be.
    LineTo(dib.dc(), 30, 0);
    EXPECT_EQ(dib.Map(kLegend), row.expected + "\n");
  }
}

TEST_F(GdiDrawTest, PolygonsFillByTheirFillMode) {
  RunCases({
      {"with a pen the outline covers every vertex",
       [](HDC dc) {
         POINT pts[] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
         Polygon(dc, pts, 4);
       },
       Rows({"........", ".PPPPP..", ".PBBBP..", ".PBBBP..", ".PPPPP..", "........"})},
      {"without a pen the right and bottom edges stay out",
       [](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_PEN));
         // The pen draws on the edges themselves, column 5 and row 4 included; the fill alone
         // covers columns 1 to 4 and rows 1 to 3.
         POINT pts[] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
         Polygon(dc, pts, 4);
       },
       Rows({"........", ".BBBB...", ".BBBB...", ".BBBB...", "........", "........"})},
      {"a triangle",
       [](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_PEN));
         // The expected rows fit a test of pixel centres. In row 0, at height 0.5, the slanted
         // edge is at x 5.5, so centres 0.5 to 4.5 count and the one at 5.5, right on the edge,
         // does not: five pixels.
         POINT pts[] = {{0, 0}, {6, 0}, {0, 6}};
         Polygon(dc, pts, 3);
       },
       Rows({"BBBBB...", "BBBB....", "BBB.....", "BB......", "B.......", "........"})},
  });
  // Two nested squares: the hole depends on the mode and on the direction
  // in which the inner one runs.
  struct Row {
    const char* name;
    int mode;
    bool innerReversed;
    bool holeFilled;
  } rows[] = {{"alternate, same direction", ALTERNATE, false, false},
              {"winding, same direction", WINDING, false, true},
              {"alternate, opposite direction", ALTERNATE, true, false},
              {"winding, opposite direction", WINDING, true, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Dib dib(10, 10);
    Selected brush(dib.dc(), CreateSolidBrush(kBrush));
    SelectObject(dib.dc(), GetStockObject(NULL_PEN));
    SetPolyFillMode(dib.dc(), row.mode);
    std::vector<POINT> pts = {{0, 0}, {9, 0}, {9, 9}, {0, 9}, {3, 3}, {6, 3}, {6, 6}, {3, 6}};
    // Reverses the inner square alone. Under WINDING the middle then counts 1 - 1 = 0 and stays
    // empty, where equal directions give 2 and fill it. ALTERNATE counts the edges crossed on the
    // way out, two either way, so the direction makes no difference.
    if (row.innerReversed) std::reverse(pts.begin() + 4, pts.end());
    INT counts[] = {4, 4};
    ASSERT_TRUE(PolyPolygon(dib.dc(), pts.data(), counts, 2));
    EXPECT_EQ(dib.At(1, 1), kBrush) << "the ring";
    EXPECT_EQ(dib.At(4, 4), row.holeFilled ? kBrush : kWhite) << "the hole";
    SelectObject(dib.dc(), GetStockObject(BLACK_PEN));
  }
}

// Properties of an ellipse's pixels that hold whatever GDI's exact
// rasterisation: inside its box, touching all four sides, symmetric, and
// with the pen only on its rim.
TEST_F(GdiDrawTest, EllipsesFillTheirBoxSymmetrically) {
  // The boxes mix even and odd sizes, offsets from the corner and a shape 2 pixels wide, because
  // the centre lies on a pixel for odd extents and between two for even ones.
  RECT boxes[] = {{0, 0, 8, 8}, {0, 0, 9, 5}, {1, 2, 12, 7}, {0, 0, 3, 3}, {2, 1, 4, 6}, {0, 0, 14, 14}};
  for (bool pen : {true, false}) {
    for (const RECT& box : boxes) {
      SCOPED_TRACE((pen ? "pen, box " : "no pen, box ") + std::to_string(box.left) + "," + std::to_string(box.top) +
                   "," + std::to_string(box.right) + "," + std::to_string(box.bottom));
      Dib dib(16, 16);
      Selected brush(dib.dc(), CreateSolidBrush(kBrush));
      if (!pen) SelectObject(dib.dc(), GetStockObject(NULL_PEN));
      ASSERT_TRUE(Ellipse(dib.dc(), box.left, box.top, box.right, box.bottom));
      SelectObject(dib.dc(), GetStockObject(BLACK_PEN));
      // Without a pen the shape loses its right and bottom pixel.
      RECT area = pen ? box : RECT{box.left, box.top, box.right - 1, box.bottom - 1};
      auto painted = [&](int x, int y) { return dib.At(x, y) != kWhite; };
      // These are the last pixels inside, not the exclusive edges, so x mirrors to l + r - x: for
      // the box 1 to 12 with a pen, l is 1, r is 11, and column 3 pairs with 9.
      int l = area.left, t = area.top, r = area.right - 1, b = area.bottom - 1;
      bool touchesLeft = false, touchesRight = false, touchesTop = false, touchesBottom = false;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
          if (!painted(x, y)) continue;
          EXPECT_TRUE(x >= l && x <= r && y >= t && y <= b) << "outside the box at " << x << "," << y;
          // A pixel outside is already reported, and its mirror image could lie off the picture.
          if (x < l || x > r || y < t || y > b) continue;
          EXPECT_TRUE(painted(l + r - x, y)) << "not mirrored across at " << x << "," << y;
          EXPECT_TRUE(painted(x, t + b - y)) << "not mirrored down at " << x << "," << y;
          touchesLeft |= x == l;
          touchesRight |= x == r;
          touchesTop |= y == t;
          touchesBottom |= y == b;
          if (pen && dib.At(x, y) == kBrush) {
            // A brush pixel with an unpainted neighbour would itself be on the rim, where the pen
            // belongs, so its four neighbours must be painted.
            for (auto [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
              EXPECT_TRUE(painted(x + dx, y + dy)) << "brush pixel on the rim at " << x << "," << y;
          }
        }
      EXPECT_TRUE(touchesLeft && touchesRight && touchesTop && touchesBottom);
      // Small shapes are left out: in a box of three pixels or so the curve may reach the corners,
      // and no pixel inside need belong to the brush.
      if (r - l >= 4 && b - t >= 4) {
        EXPECT_FALSE(painted(l, t)) << "a corner of the box";
        EXPECT_FALSE(painted(r, b));
        EXPECT_EQ(dib.At((l + r) / 2, (t + b) / 2), kBrush) << "the middle is the brush's";
      }
    }
  }
}

TEST_F(GdiDrawTest, RoundRectanglesRoundOnlyTheirCorners) {
  Dib dib(12, 10);
  Selected brush(dib.dc(), CreateSolidBrush(kBrush));
  // The corners come from a 6 x 6 ellipse, so the curve takes about 3 pixels at each end of a
  // side. Column 6 and row 5 lie on the straight parts.
  ASSERT_TRUE(RoundRect(dib.dc(), 0, 0, 12, 10, 6, 6));
  EXPECT_EQ(dib.At(0, 0), kWhite);
  EXPECT_EQ(dib.At(11, 9), kWhite);
  EXPECT_EQ(dib.At(6, 0), kPen) << "straight top edge";
  EXPECT_EQ(dib.At(0, 5), kPen) << "straight left edge";
  EXPECT_EQ(dib.At(11, 5), kPen);
  EXPECT_EQ(dib.At(6, 9), kPen);
  EXPECT_EQ(dib.At(6, 5), kBrush);
}

TEST_F(GdiDrawTest, MixModesCombinePenAndDestinationBitByBit) {
  constexpr COLORREF kDest = RGB(0x3C, 0xAA, 0x55);
  constexpr COLORREF kColour = RGB(0xF0, 0xCC, 0xAA);
  struct Row {
    const char* name;
    int rop2;
    // Worked per channel: dest and not pen has red 0x3C & 0x0F = 0x0C, green 0xAA & 0x33 = 0x22
    // and blue 0x55 & 0x55 = 0x55.
    COLORREF expected;
  } rows[] = {
      {"black", R2_BLACK, RGB(0, 0, 0)},
      {"not (pen or dest)", R2_NOTMERGEPEN, RGB(0x03, 0x11, 0x00)},
      {"dest and not pen", R2_MASKNOTPEN, RGB(0x0C, 0x22, 0x55)},
      {"not pen", R2_NOTCOPYPEN, RGB(0x0F, 0x33, 0x55)},
      {"pen and not dest", R2_MASKPENNOT, RGB(0xC0, 0x44, 0xAA)},
      {"not dest", R2_NOT, RGB(0xC3, 0x55, 0xAA)},
      {"pen xor dest", R2_XORPEN, RGB(0xCC, 0x66, 0xFF)},
      {"not (pen and dest)", R2_NOTMASKPEN, RGB(0xCF, 0x77, 0xFF)},
      {"pen and dest", R2_MASKPEN, RGB(0x30, 0x88, 0x00)},
      {"not (pen xor dest)", R2_NOTXORPEN, RGB(0x33, 0x99, 0x00)},
      {"dest", R2_NOP, kDest},
      {"not pen or dest", R2_MERGENOTPEN, RGB(0x3F, 0xBB, 0x55)},
      {"pen", R2_COPYPEN, kColour},
      {"pen or not dest", R2_MERGEPENNOT, RGB(0xF3, 0xDD, 0xAA)},
      {"pen or dest", R2_MERGEPEN, RGB(0xFC, 0xEE, 0xFF)},
      {"white", R2_WHITE, RGB(255, 255, 255)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Dib dib(4, 1, 24, kDest);
    Selected pen(dib.dc(), CreatePen(PS_SOLID, 1, kColour));
    EXPECT_EQ(SetROP2(dib.dc(), row.rop2), R2_COPYPEN);
    MoveToEx(dib.dc(), 0, 0, nullptr);
    LineTo(dib.dc(), 3, 0);
    EXPECT_EQ(dib.At(1, 0), row.expected);
    EXPECT_EQ(dib.At(3, 0), kDest) << "the last pixel is left out";
  }
  // The mix mode applies to the brush of a filled shape too: xor twice is
  // nothing.
  Dib dib(4, 4, 24, kDest);
  Selected brush(dib.dc(), CreateSolidBrush(kColour));
  SelectObject(dib.dc(), GetStockObject(NULL_PEN));
  SetROP2(dib.dc(), R2_XORPEN);
  // With no pen this fills columns and rows 0 to 2, so (1, 1) is brush alone. Red goes 0x3C ^ 0xF0
  // = 0xCC, and the second pass gives 0xCC ^ 0xF0 = 0x3C.
  Rectangle(dib.dc(), 0, 0, 4, 4);
  EXPECT_EQ(dib.At(1, 1), RGB(0xCC, 0x66, 0xFF));
  Rectangle(dib.dc(), 0, 0, 4, 4);
  EXPECT_EQ(dib.At(1, 1), kDest);
  SelectObject(dib.dc(), GetStockObject(BLACK_PEN));
}

TEST_F(GdiDrawTest, HatchedAndPatternBrushesTileFromTheBrushOrigin) {
  constexpr COLORREF kBlue = RGB(0, 0, 255), kYellow = RGB(255, 255, 0);
  std::map<COLORREF, char> legend{{kBlue, 'b'}, {kYellow, 'y'}, {kWhite, '.'}};
  struct Row {
    const char* name;
    int bkMode;
    // HS_CROSS has its lines in column 7 and row 7 of an 8 x 8 tile. An origin of (2, 3) moves
    // them to (7 + 2) % 8 = 1 and (7 + 3) % 8 = 2.
    POINT origin;
    std::string expected;
  } rows[] = {
      {"opaque: the gaps take the background colour",
       OPAQUE,
       {0, 0},
       Rows({"yyyyyyyby", "yyyyyyyby", "yyyyyyyby", "yyyyyyyby", "yyyyyyyby", "yyyyyyyby", "yyyyyyyby", "bbbbbbbbb",
             "yyyyyyyby"})},
      {"transparent: the gaps stay",
       TRANSPARENT,
       {0, 0},
       Rows({".......b.", ".......b.", ".......b.", ".......b.", ".......b.", ".......b.", ".......b.", "bbbbbbbbb",
             ".......b."})},
      {"the origin moves the pattern",
       TRANSPARENT,
       {2, 3},
       Rows({".b.......", ".b.......", "bbbbbbbbb", ".b.......", ".b.......", ".b.......", ".b.......", ".b.......",
             ".b......."})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Dib dib(9, 9);
    Selected brush(dib.dc(), CreateHatchBrush(HS_CROSS, kBlue));
    SetBkMode(dib.dc(), row.bkMode);
    SetBkColor(dib.dc(), kYellow);
    SetBrushOrgEx(dib.dc(), row.origin.x, row.origin.y, nullptr);
    PatBlt(dib.dc(), 0, 0, 9, 9, PATCOPY);
    EXPECT_EQ(dib.Map(legend), row.expected);
  }
  // A monochrome pattern: 0 bits in the text colour, 1 bits in the
  // background colour.
  const WORD checks[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, checks);
  Dib dib(4, 2);
  Selected brush(dib.dc(), CreatePatternBrush(pattern));
  DeleteObject(pattern);  // the brush keeps its own copy
  // Set after the brush was made and selected: a monochrome pattern takes its colours from the DC
  // when it paints. 0xAA starts 1010, so the first row is yellow, blue, yellow, blue.
  SetTextColor(dib.dc(), kBlue);
  SetBkColor(dib.dc(), kYellow);
  PatBlt(dib.dc(), 0, 0, 4, 2, PATCOPY);
  EXPECT_EQ(dib.Map(legend), Rows({"ybyb", "byby"}));
}

TEST_F(GdiDrawTest, FocusRectanglesInvertEveryOtherPixelAndUndoThemselves) {
  Dib dib(6, 4);
  RECT r{0, 0, 6, 4};
  // Along the border the pixels whose x + y is even are inverted: 0, 2 and 4 on top, then (5, 1),
  // (0, 2), and 1, 3, 5 at the bottom.
  ASSERT_TRUE(DrawFocusRect(dib.dc(), &r));
  EXPECT_EQ(dib.Map(kLegend), Rows({"P.P.P.", ".....P", "P.....", ".P.P.P"}));
  DrawFocusRect(dib.dc(), &r);
  EXPECT_EQ(dib.Count(kWhite), 24);
}

TEST_F(GdiDrawTest, EdgesUseTheClassicColours) {
  std::map<COLORREF, char> legend{{GetSysColor(COLOR_BTNSHADOW), 's'},
                                  {GetSysColor(COLOR_BTNHIGHLIGHT), 'h'},
                                  {GetSysColor(COLOR_3DDKSHADOW), 'd'},
                                  {GetSysColor(COLOR_3DLIGHT), 'l'},
                                  {RGB(0, 255, 0), 'g'}};
  // The outer ring first, then the inner; the bottom and right lines own
  // the far corners.
  struct Row {
    const char* name;
    UINT edge;
    UINT flags;
    std::string expected;
    // What r holds after the call. In these rows just BF_ADJUST changes it: two one-pixel rings
    // take 2 off each side, from 0, 0, 6, 6 to 2, 2, 4, 4.
    RECT after;
  } rows[] = {
      {"sunken",
       EDGE_SUNKEN,
       BF_RECT,
       Rows({"sssssh", "sdddlh",
             "sdggl"
             "h",
             "sdgglh", "sllllh", "hhhhhh"}),
       {0, 0, 6, 6}},
      {"raised, adjusted to its inside",
       EDGE_RAISED,
       BF_RECT | BF_ADJUST,
       Rows({"llllld", "lhhhsd", "lhggsd", "lhggsd", "lssssd", "dddddd"}),
       {2, 2, 4, 4}},
      {"top and left only",
       BDR_SUNKENOUTER,
       BF_TOPLEFT,
       Rows({"sssssg", "sggggg", "sggggg", "sggggg", "sggggg", "gggggg"}),
       {0, 0, 6, 6}},
      {"with the middle filled",
       BDR_RAISEDINNER,
       BF_RECT | BF_MIDDLE,
       Rows({"hhhhhs", "hlllls", "hlllls", "hlllls", "hlllls", "ssssss"}),
       {0, 0, 6, 6}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Dib dib(6, 6, 24, RGB(0, 255, 0));
    RECT r{0, 0, 6, 6};
    ASSERT_TRUE(DrawEdge(dib.dc(), &r, row.edge, row.flags));
    EXPECT_EQ(dib.Map(legend), row.expected);
    EXPECT_TRUE(EqualRect(&r, &row.after));
  }
}

// Shapes far larger than the picture draw what of them falls on it, and
// coordinates past GDI's 27-bit device space are refused.
TEST_F(GdiDrawTest, HugeShapesDrawTheirVisiblePartOnly) {
  // Coordinates of 2^26 make shapes 2^27 across, and squares such as 2^52 in curve or slope
  // arithmetic, which 32 bits cannot hold.
  constexpr int kBig = 1 << 26;
  struct Row {
    const char* name;
    std::function<BOOL(HDC)> draw;
    bool drawn;
    int expectedInk;  // pixels of the 8 x 4 picture that change
  } rows[] = {
      {"rectangle", [](HDC dc) { return Rectangle(dc, -kBig, -kBig, kBig, kBig); }, true, 32},
      {"ellipse", [](HDC dc) { return Ellipse(dc, -kBig, -kBig, kBig, kBig); }, true, 32},
      {"round rectangle", [](HDC dc) { return RoundRect(dc, -kBig, -kBig, kBig, kBig, 8, 8); }, true, 32},
      {"line across",
       [](HDC dc) {
         MoveToEx(dc, -kBig, 1, nullptr);
         return LineTo(dc, kBig, 1);
       },
       true, 8},
      {"steep line",
       [](HDC dc) {
         MoveToEx(dc, 2, -kBig, nullptr);
         return LineTo(dc, 2, kBig);
       },
       true, 4},
      {"polygon",
       [](HDC dc) {
         // The tip is at the bottom. Around y = 0, half way down, the triangle still reaches from
         // about -2^25 to 2^25, so it covers the picture.
         POINT pts[] = {{-kBig, -kBig}, {kBig, -kBig}, {0, kBig}};
         return Polygon(dc, pts, 3);
       },
       true, 32},
      {"PatBlt", [](HDC dc) { return PatBlt(dc, -kBig, -kBig, 2 * kBig, 2 * kBig, BLACKNESS); }, true, 32},
      {"region",
       [](HDC dc) {
         HRGN r = CreateRectRgn(-kBig, -kBig, kBig, kBig);
         BOOL ok = FillRgn(dc, r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         DeleteObject(r);
         return ok;
       },
       true, 32},
      {"past the device space", [](HDC dc) { return Rectangle(dc, -(1 << 30), 0, 1 << 30, 4); }, false, 0},
      {"a line past it",
       [](HDC dc) {
         // The start is on the picture, yet nothing may be drawn: the line is refused as a whole,
         // not clipped.
         MoveToEx(dc, 0, 0, nullptr);
         return LineTo(dc, 1 << 30, 0);
       },
       false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Dib dib(8, 4);
    Selected brush(dib.dc(), CreateSolidBrush(kBrush));
    EXPECT_EQ(row.draw(dib.dc()) != FALSE, row.drawn);
    // Pen and brush both count as ink, so it does not matter which of them covers the 8 * 4 = 32
    // pixels.
    EXPECT_EQ(32 - dib.Count(kWhite), row.expectedInk);
  }
  Dib src(2, 2, 24, RGB(255, 0, 0));
  Dib dst(8, 4);
  // A source pixel is stretched to 2^26 pixels a side, and the target's corner lies exactly that
  // far into the stretched image, so source pixel (1, 1) covers it.
  EXPECT_TRUE(StretchBlt(dst.dc(), -kBig, -kBig, 2 * kBig, 2 * kBig, src.dc(), 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(dst.Count(RGB(255, 0, 0)), 32);
}

}  // namespace
