// Regions and clipping: combine results and boxes, shapes, painting a
// region, and what a clip region lets through, checked on pixels.
#include "gdi_support.h"

using gdi_test::Dib;
using gdi_test::GdiTest;
using gdi_test::Rows;
using gdi_test::Selected;

namespace {

// Checks regions in two ways: by what the region calls answer (kind, box, point and rectangle
// tests) and by the pixels that painting or clipping leaves in a small Dib. Tables of rows hold
// the input, a call and the expected result, with pictures written as text through Rows and
// compared with Dib::Map. Rectangles are half-open throughout, which explains most expected boxes.
// OwnedRegion and Selected free their handles at the end of a scope, as GdiTest fails a test that
// leaves GDI objects behind.
class GdiRegionTest : public GdiTest {};

// Owns one region handle and deletes it when the scope ends, also when an ASSERT returns early.
// Copying is barred because two owners would delete the same handle.
struct OwnedRegion {
  HRGN h;
  explicit OwnedRegion(HRGN r) : h(r) {}
  ~OwnedRegion() { DeleteObject(h); }
  OwnedRegion(const OwnedRegion&) = delete;
  OwnedRegion& operator=(const OwnedRegion&) = delete;
};

// SIMPLEREGION means one rectangle, COMPLEXREGION more than one, NULLREGION no pixels. Taking
// {2,2,6,6} from {0,0,4,4} leaves an L, complex with its box unchanged; taking {2,-1,6,6} removes
// columns 2 and 3 entirely and leaves the single rectangle {0,0,2,4}.
TEST_F(GdiRegionTest, CombineAnswersWithTheKindAndBoxOfTheResult) {
  struct Row {
    const char* name;
    RECT a, b;
    int mode;
    int kind;
    RECT box;
  } rows[] = {
      {"and of overlapping", {0, 0, 4, 4}, {2, 2, 6, 6}, RGN_AND, SIMPLEREGION, {2, 2, 4, 4}},
      {"and of disjoint", {0, 0, 2, 2}, {3, 3, 5, 5}, RGN_AND, NULLREGION, {0, 0, 0, 0}},
      {"and of edge-touching", {0, 0, 2, 2}, {2, 0, 4, 2}, RGN_AND, NULLREGION, {0, 0, 0, 0}},
      {"or of side by side is one rectangle", {0, 0, 2, 2}, {2, 0, 4, 2}, RGN_OR, SIMPLEREGION, {0, 0, 4, 2}},
      {"or of overlapping", {0, 0, 4, 4}, {2, 2, 6, 6}, RGN_OR, COMPLEXREGION, {0, 0, 6, 6}},
      {"diff cutting a corner", {0, 0, 4, 4}, {2, 2, 6, 6}, RGN_DIFF, COMPLEXREGION, {0, 0, 4, 4}},
      {"diff cutting a side", {0, 0, 4, 4}, {2, -1, 6, 6}, RGN_DIFF, SIMPLEREGION, {0, 0, 2, 4}},
      {"diff of itself", {0, 0, 4, 4}, {0, 0, 4, 4}, RGN_DIFF, NULLREGION, {0, 0, 0, 0}},
      {"xor of overlapping", {0, 0, 4, 4}, {2, 2, 6, 6}, RGN_XOR, COMPLEXREGION, {0, 0, 6, 6}},
      {"xor of itself", {1, 1, 3, 3}, {1, 1, 3, 3}, RGN_XOR, NULLREGION, {0, 0, 0, 0}},
      {"copy", {1, 2, 3, 4}, {9, 9, 10, 10}, RGN_COPY, SIMPLEREGION, {1, 2, 3, 4}},
      {"an empty source", {3, 3, 3, 9}, {1, 1, 2, 2}, RGN_AND, NULLREGION, {0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // CombineRgn writes into an existing region, so out starts as an empty one.
    OwnedRegion a(CreateRectRgnIndirect(&row.a)), b(CreateRectRgnIndirect(&row.b)), out(CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(CombineRgn(out.h, a.h, b.h, row.mode), row.kind);
    // Starts with values no row expects, so a call that leaves the box untouched fails even where
    // the expected box is all zeros.
    RECT box{-1, -1, -1, -1};
    EXPECT_EQ(GetRgnBox(out.h, &box), row.kind);
    EXPECT_TRUE(EqualRect(&box, &row.box)) << box.left << "," << box.top << "," << box.right << "," << box.bottom;
  }
  OwnedRegion a(CreateRectRgn(0, 0, 1, 1)), out(CreateRectRgn(0, 0, 0, 0));
  // The modes run from RGN_AND, 1, to RGN_COPY, 5, so 6 is the first value past them.
  EXPECT_EQ(CombineRgn(out.h, a.h, a.h, 6), ERROR) << "no mode 6";
  HRGN gone = CreateRectRgn(0, 0, 1, 1);
  DeleteObject(gone);
  EXPECT_EQ(CombineRgn(out.h, a.h, gone, RGN_OR), ERROR);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(GdiRegionTest, RegionsHoldTheirPixelsRightAndBottomExcluded) {
  OwnedRegion rect(CreateRectRgn(1, 1, 4, 3));
  struct Row {
    int x, y;
    bool in;
  } points[] = {{1, 1, true}, {3, 2, true}, {4, 2, false}, {3, 3, false}, {0, 1, false}};
  for (const Row& p : points) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_EQ(PtInRegion(rect.h, p.x, p.y) != 0, p.in);
  }
  // The region covers x 1 to 3 and y 1 to 2. The first rectangle starts at x = 4 and shares no
  // pixel; the second shares just the pixel (3, 2).
  RECT touching{4, 0, 6, 6}, crossing{3, 2, 9, 9};
  EXPECT_FALSE(RectInRegion(rect.h, &touching));
  EXPECT_TRUE(RectInRegion(rect.h, &crossing));
  EXPECT_EQ(OffsetRgn(rect.h, 10, -1), SIMPLEREGION);
  RECT box;
  GetRgnBox(rect.h, &box);
  // {1, 1, 4, 3} moved by (10, -1) gives {11, 0, 14, 2}; the size stays 3 by 2.
  RECT moved{11, 0, 14, 2};
  EXPECT_TRUE(EqualRect(&box, &moved));
  // One set of pixels made two ways is one region.
  OwnedRegion whole(CreateRectRgn(0, 0, 4, 2)), left(CreateRectRgn(0, 0, 2, 2)), right(CreateRectRgn(2, 0, 4, 2)),
      joined(CreateRectRgn(0, 0, 0, 0));
  CombineRgn(joined.h, left.h, right.h, RGN_OR);
  EXPECT_TRUE(EqualRgn(whole.h, joined.h));
  EXPECT_FALSE(EqualRgn(whole.h, left.h));
}

// The pixels of a region, as FillRgn paints them.
std::string Painted(HRGN region, int w, int h) {
  // The Dib starts white, so '.' marks pixels the region left alone. Parts of the region beyond w
  // by h are not seen, so callers pass a size that holds its box.
  Dib dib(w, h);
  FillRgn(dib.dc(), region, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  return dib.Map({{RGB(0, 0, 0), '#'}, {RGB(255, 255, 255), '.'}});
}

TEST_F(GdiRegionTest, PolygonRegionsFollowTheFillMode) {
  // A star drawn in one stroke: its middle is inside only when winding.
  POINT star[] = {{5, 0}, {8, 10}, {0, 4}, {10, 4}, {2, 10}};
  OwnedRegion alternate(CreatePolygonRgn(star, 5, ALTERNATE)), winding(CreatePolygonRgn(star, 5, WINDING));
  // The outline winds twice round the middle: two is even, so ALTERNATE leaves it out, and not
  // zero, so WINDING takes it in. The point (5, 2) lies in the top tip, wound once, and is inside
  // in both modes.
  EXPECT_FALSE(PtInRegion(alternate.h, 5, 5));
  EXPECT_TRUE(PtInRegion(winding.h, 5, 5));
  EXPECT_TRUE(PtInRegion(alternate.h, 5, 2)) << "a point of the star";
  EXPECT_TRUE(PtInRegion(winding.h, 5, 2));
  RECT a, w;
  GetRgnBox(alternate.h, &a);
  GetRgnBox(winding.h, &w);
  // The fill mode changes only the middle, so both boxes span the same points of the star.
  EXPECT_TRUE(EqualRect(&a, &w));
  EXPECT_EQ(GetRgnBox(winding.h, &w), COMPLEXREGION);

  POINT square[] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
  OwnedRegion poly(CreatePolygonRgn(square, 4, WINDING)), rect(CreateRectRgn(1, 1, 5, 4));
  EXPECT_TRUE(EqualRgn(poly.h, rect.h)) << "a rectangle as a polygon leaves out its right and bottom edges too";
  POINT one[] = {{3, 3}};
  // Degenerate input is not an error here: the call gives a valid handle to an empty region, which
  // still has to be deleted. A null array or unknown mode gives no handle.
  OwnedRegion dot(CreatePolygonRgn(one, 1, WINDING));
  ASSERT_NE(dot.h, nullptr) << "a one-point polygon is a region";
  EXPECT_EQ(GetRgnBox(dot.h, &a), NULLREGION) << "that encloses nothing";
  EXPECT_EQ(CreatePolygonRgn(square, 4, 3), nullptr) << "no fill mode 3";
  EXPECT_EQ(CreatePolygonRgn(nullptr, 4, WINDING), nullptr);
  POINT far[] = {{0, 0}, {1, 0}, {0, 1 << 30}};
  EXPECT_EQ(CreatePolygonRgn(far, 3, WINDING), nullptr) << "coordinates past GDI's range";
}

TEST_F(GdiRegionTest, EllipticRegionsAreSymmetricInTheirBox) {
  OwnedRegion e(CreateEllipticRgn(0, 0, 10, 6));
  RECT box;
  EXPECT_EQ(GetRgnBox(e.h, &box), COMPLEXREGION);
  RECT expected{0, 0, 10, 6};
  EXPECT_TRUE(EqualRect(&box, &expected));
  std::string pixels = Painted(e.h, 10, 6);
  std::vector<std::string> rows;
  // Map ends each row with a newline, so the row starts are 0, 11, 22 and so on to 55. After the
  // last newline, at becomes 66, the size of the text, and the loop ends.
  for (size_t at = 0; at < pixels.size(); at = pixels.find('\n', at) + 1) rows.push_back(pixels.substr(at, 10));
  ASSERT_EQ(rows.size(), 6u);
  for (int y = 0; y < 6; ++y) {
    SCOPED_TRACE(pixels);
    EXPECT_EQ(rows[y], std::string(rows[y].rbegin(), rows[y].rend())) << "row " << y << " mirrors";
    // Row y pairs with row 5 - y, so 0 with 5, 1 with 4 and 2 with 3.
    EXPECT_EQ(rows[y], rows[5 - y]) << "rows mirror top to bottom";
  }
  EXPECT_EQ(rows[0][0], '.');
  EXPECT_EQ(rows[3], "##########");
  // The 4 by 4 corner ellipse rounds off about two pixels at each end of a side, so the corner
  // pixel is out while the middles of the top and left edges stay in.
  OwnedRegion round(CreateRoundRectRgn(0, 0, 8, 8, 4, 4));
  EXPECT_FALSE(PtInRegion(round.h, 0, 0));
  EXPECT_TRUE(PtInRegion(round.h, 4, 0));
  EXPECT_TRUE(PtInRegion(round.h, 0, 4));
}

TEST_F(GdiRegionTest, PaintingARegionHonoursBrushAndMixMode) {
  constexpr COLORREF kFace = RGB(212, 208, 200);
  std::map<COLORREF, char> legend{{kFace, 'f'}, {RGB(0, 0, 0), '#'}, {RGB(255, 0, 0), 'r'}};
  OwnedRegion region(CreateRectRgn(1, 1, 7, 5));
  struct Row {
    const char* name;
    std::function<void(HDC)> paint;
    std::string expected;
  } rows[] = {
      {"FillRgn",
       [&](HDC dc) {
         // The red brush is a decoy: FillRgn must use the brush it is given, and an 'r' in the
         // picture would show that it took the DC's.
         Selected brush(dc, CreateSolidBrush(RGB(255, 0, 0)));
         FillRgn(dc, region.h, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
       },
       Rows({"ffffffff", "f######f", "f######f", "f######f", "f######f", "ffffffff"})},
      {"FrameRgn, two wide and one high",
       [&](HDC dc) { FrameRgn(dc, region.h, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 2, 1); },
       Rows({"ffffffff", "f######f", "f##ff##f", "f##ff##f", "f######f", "ffffffff"})},
      {"PaintRgn with the DC's brush",
       [&](HDC dc) {
         Selected brush(dc, CreateSolidBrush(RGB(255, 0, 0)));
         PaintRgn(dc, region.h);
       },
       Rows({"ffffffff", "frrrrrrf", "frrrrrrf", "frrrrrrf", "frrrrrrf", "ffffffff"})},
      {"a checkerboard in R2_MASKPEN blackens every other pixel",
       [&](HDC dc) {
         // Rows of a 1-bit bitmap are padded to 16 bits, hence one WORD for each of the 8 rows.
         // Bits set to 1 take the DC's background colour, white, and 0 bits the text colour,
         // black.
         const WORD checks[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
         HBITMAP pattern = CreateBitmap(8, 8, 1, 1, checks);
         Selected brush(dc, CreatePatternBrush(pattern));
         // The brush keeps its own copy of the pattern, so the bitmap can go before the brush
         // paints.
         DeleteObject(pattern);
         // R2_MASKPEN ANDs brush and destination: white pattern pixels keep the face colour and
         // black ones turn it black. In row 1, 0x55 has its 0 bits at even x, which blackens x =
         // 2, 4 and 6 within the region.
         SetROP2(dc, R2_MASKPEN);
         PaintRgn(dc, region.h);
       },
       Rows({"ffffffff", "ff#f#f#f", "f#f#f#ff", "ff#f#f#f", "f#f#f#ff", "ffffffff"})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Dib dib(8, 6, 24, kFace);
    row.paint(dib.dc());
    EXPECT_EQ(dib.Map(legend), row.expected);
  }
}

TEST_F(GdiRegionTest, TheClipRegionDecidesWhereDrawingLands) {
  std::map<COLORREF, char> legend{{RGB(0, 0, 0), '#'}, {RGB(255, 255, 255), '.'}};
  struct Row {
    const char* name;
    std::function<int(HDC)> clip;
    int kind;
    RECT box;
    std::string expected;
  } rows[] = {
      {"IntersectClipRect",
       [](HDC dc) { return IntersectClipRect(dc, 1, 1, 4, 3); },
       SIMPLEREGION,
       {1, 1, 4, 3},
       Rows({"......", ".###..", ".###..", "......"})},
      {"ExcludeClipRect",
       [](HDC dc) { return ExcludeClipRect(dc, 1, 1, 4, 3); },
       COMPLEXREGION,
       {0, 0, 6, 4},
       Rows({"######", "#...##", "#...##", "######"})},
      {"SelectClipRgn copies the region",
       [](HDC dc) {
         HRGN r = CreateRectRgn(2, 0, 3, 4);
         int kind = SelectClipRgn(dc, r);
         SetRectRgn(r, 0, 0, 6, 4);  // later changes do not reach the DC
         DeleteObject(r);
         return kind;
       },
       SIMPLEREGION,
       {2, 0, 3, 4},
       Rows({"..#...", "..#...", "..#...", "..#..."})},
      {"ExtSelectClipRgn with RGN_OR adds",
       [](HDC dc) {
         // Narrows the clip to the pixel (0, 0) first; from the whole bitmap, adding a region
         // would change nothing. The result is two distant pixels, whose box still spans the full
         // 6 by 4.
         IntersectClipRect(dc, 0, 0, 1, 1);
         HRGN r = CreateRectRgn(5, 3, 6, 4);
         int kind = ExtSelectClipRgn(dc, r, RGN_OR);
         DeleteObject(r);
         return kind;
       },
       COMPLEXREGION,
       {0, 0, 6, 4},
       Rows({"#.....", "......", "......", ".....#"})},
      {"a clip outside the bitmap",
       [](HDC dc) { return IntersectClipRect(dc, 10, 10, 20, 20); },
       NULLREGION,
       {0, 0, 0, 0},
       Rows({"......", "......", "......", "......"})},
      {"SelectClipRgn(NULL) lifts the clip",
       [](HDC dc) {
         // Sets a clip so that there is one to lift; the box and picture must then be the whole
         // bitmap again.
         IntersectClipRect(dc, 0, 0, 1, 1);
         return SelectClipRgn(dc, nullptr);
       },
       SIMPLEREGION,
       {0, 0, 6, 4},
       Rows({"######", "######", "######", "######"})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Dib dib(6, 4);
    EXPECT_EQ(row.clip(dib.dc()), row.kind);
    RECT box{-1, -1, -1, -1};
    EXPECT_EQ(GetClipBox(dib.dc(), &box), row.kind);
    EXPECT_TRUE(EqualRect(&box, &row.box)) << box.left << "," << box.top << "," << box.right << "," << box.bottom;
    // Blackens the whole bitmap, so the black pixels are exactly those the clip lets through.
    PatBlt(dib.dc(), 0, 0, 6, 4, BLACKNESS);
    // The clip must go before the pixels are read: GetPixel gives CLR_INVALID outside it, which
    // Map would print as '?' instead of '.'.
    SelectClipRgn(dib.dc(), nullptr);
    EXPECT_EQ(dib.Map(legend), row.expected);
  }
}

}  // namespace
