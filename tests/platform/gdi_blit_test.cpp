// Blits: every raster operation the controls use against its truth table,
// GDI's monochrome conversions, stretching, and the three ways the
// controls make magenta transparent.
#include "gdi_support.h"

#include <win/module.h>
#include <win/resource.h>

using gdi_test::Dib;
using gdi_test::GdiTest;
using gdi_test::Rows;
using gdi_test::Selected;

namespace {

class GdiBlitTest : public GdiTest {};

// Index 0 is black and index 1 is white, so a pixel's stored bit equals the logical bit that a
// raster operation sees.
const std::vector<RGBQUAD> kBlackWhite = {{0, 0, 0, 0}, {255, 255, 255, 0}};

// Column i of an eight-pixel row holds pattern bit i >> 2, source bit
// (i >> 1) & 1 and destination bit i & 1, so the row after the blit is the
// operation's truth table.
TEST_F(GdiBlitTest, RasterOperationsFollowTheirTruthTables) {
  using F = bool (*)(bool p, bool s, bool d);
  struct Row {
    const char* name;
    DWORD rop;
    F expected;
  } rows[] = {
      {"SRCCOPY", SRCCOPY, [](bool, bool s, bool) { return s; }},
      {"SRCPAINT", SRCPAINT, [](bool, bool s, bool d) { return s || d; }},
      {"SRCAND", SRCAND, [](bool, bool s, bool d) { return s && d; }},
      {"SRCINVERT", SRCINVERT, [](bool, bool s, bool d) { return s != d; }},
      {"SRCERASE", SRCERASE, [](bool, bool s, bool d) { return s && !d; }},
      {"NOTSRCCOPY", NOTSRCCOPY, [](bool, bool s, bool) { return !s; }},
      {"NOTSRCERASE", NOTSRCERASE, [](bool, bool s, bool d) { return !(s || d); }},
      {"MERGECOPY", MERGECOPY, [](bool p, bool s, bool) { return p && s; }},
      {"MERGEPAINT", MERGEPAINT, [](bool, bool s, bool d) { return !s || d; }},
      {"PATCOPY", PATCOPY, [](bool p, bool, bool) { return p; }},
      {"PATPAINT", PATPAINT, [](bool p, bool s, bool d) { return p || !s || d; }},
      {"PATINVERT", PATINVERT, [](bool p, bool, bool d) { return p != d; }},
      {"DSTINVERT", DSTINVERT, [](bool, bool, bool d) { return !d; }},
      {"BLACKNESS", BLACKNESS, [](bool, bool, bool) { return false; }},
      {"WHITENESS", WHITENESS, [](bool, bool, bool) { return true; }},
      {"emboss (PSDPxax)", 0x00B8074A, [](bool p, bool s, bool d) { return ((d != p) && s) != p; }},
      {"invert with a mask (DSxn)", 0x00990066, [](bool, bool s, bool d) { return s == d; }},
  };
  // Columns 0 to 3 are clear and 4 to 7 set, which makes P equal to i >> 2. Clear bits paint in
  // the DC's text colour and set ones in its background colour; the defaults, black and white,
  // keep them 0 and 1.
  const WORD patternRows[8] = {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F};
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, patternRows);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Dib src(8, 1, 1, RGB(0, 0, 0), kBlackWhite);
    Dib dst(8, 1, 1, RGB(0, 0, 0), kBlackWhite);
    // 0x33 is 00110011 and 0x55 is 01010101, read from column 0 at the top bit, so the eight
    // columns go through the eight combinations of P, S and D once.
    src.bits()[0] = 0x33;
    dst.bits()[0] = 0x55;
    Selected brush(dst.dc(), CreatePatternBrush(pattern));
    ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 8, 1, src.dc(), 0, 0, row.rop));
    for (int i = 0; i < 8; ++i) {
      bool p = (i >> 2) & 1, s = (i >> 1) & 1, d = i & 1;
      bool got = (dst.bits()[0] >> (7 - i)) & 1;
      // For the emboss row, column 6 has P = 1, S = 1, D = 0: ((0 != 1) && 1) != 1 is false, so
      // bit 1 of the byte must be clear.
      EXPECT_EQ(got, row.expected(p, s, d)) << "P=" << p << " S=" << s << " D=" << d;
    }
  }
  DeleteObject(pattern);
}

TEST_F(GdiBlitTest, RasterOperationsCombineTrueColoursBitByBit) {
  constexpr COLORREF kSource = RGB(0xF0, 0xCC, 0xAA), kDest = RGB(0x3C, 0xAA, 0x55);
  struct Row {
    const char* name;
    DWORD rop;
    // Worked per channel: MERGEPAINT is not source or destination, so red is 0x0F | 0x3C = 0x3F,
    // green 0x33 | 0xAA = 0xBB and blue 0x55 | 0x55 = 0x55.
    COLORREF expected;
  } rows[] = {
      {"SRCCOPY", SRCCOPY, kSource},
      {"SRCAND", SRCAND, RGB(0x30, 0x88, 0x00)},
      {"SRCPAINT", SRCPAINT, RGB(0xFC, 0xEE, 0xFF)},
      {"SRCINVERT", SRCINVERT, RGB(0xCC, 0x66, 0xFF)},
      {"NOTSRCCOPY", NOTSRCCOPY, RGB(0x0F, 0x33, 0x55)},
      {"MERGEPAINT", MERGEPAINT, RGB(0x3F, 0xBB, 0x55)},
      {"DSTINVERT", DSTINVERT, RGB(0xC3, 0x55, 0xAA)},
      {"PATCOPY with a red brush", PATCOPY, RGB(255, 0, 0)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Dib src(2, 2, 32, kSource);
    Dib dst(2, 2, 24, kDest);
    Selected brush(dst.dc(), CreateSolidBrush(RGB(255, 0, 0)));
    ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, row.rop));
    EXPECT_EQ(dst.At(1, 1), row.expected);
  }
}

TEST_F(GdiBlitTest, MonochromeBitmapsConvertByTheDcColours) {
  constexpr COLORREF kMagenta = RGB(255, 0, 255), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);
  // Colour to monochrome: the source's background colour becomes 1 (white).
  Dib colour(4, 1, 24);
  // Column 3 keeps the white it started with. It must become 0 in the mask just as red does,
  // because the test is equality with the background colour, not brightness.
  for (int x : {0, 2}) SetPixel(colour.dc(), x, 0, kMagenta);
  SetPixel(colour.dc(), 1, 0, kRed);
  HDC maskDc = CreateCompatibleDC(nullptr);
  HBITMAP mask = CreateBitmap(4, 1, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(maskDc, mask);
  SetBkColor(colour.dc(), kMagenta);
  ASSERT_TRUE(BitBlt(maskDc, 0, 0, 4, 1, colour.dc(), 0, 0, SRCCOPY));
  std::string bits;
  for (int x = 0; x < 4; ++x) bits += GetPixel(maskDc, x, 0) == RGB(255, 255, 255) ? '1' : '0';
  EXPECT_EQ(bits, "1010");
  // Monochrome to colour: 0 takes the destination's text colour, 1 its
  // background colour.
  Dib out(4, 1, 24);
  // Here the destination DC's colours count, the other way round from the blit above. The mask
  // 1010 turns into blue, red, blue, red.
  SetTextColor(out.dc(), kRed);
  SetBkColor(out.dc(), kBlue);
  ASSERT_TRUE(BitBlt(out.dc(), 0, 0, 4, 1, maskDc, 0, 0, SRCCOPY));
  EXPECT_EQ(out.Map({{kRed, 'r'}, {kBlue, 'b'}}), "brbr\n");
  // A one-bit DIB section brings its own colours instead.
  Dib table(4, 1, 1, RGB(0, 0, 0), {{0, 255, 0, 0}, {0, 255, 255, 0}});
  // 0xA0 is 1010 again, with entry 1 yellow. The red and blue still set on the target DC must not
  // show.
  table.bits()[0] = 0xA0;
  ASSERT_TRUE(BitBlt(out.dc(), 0, 0, 4, 1, table.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(out.Map({{RGB(0, 255, 0), 'g'}, {RGB(255, 255, 0), 'y'}}), "ygyg\n");
  SelectObject(maskDc, old);
  DeleteObject(mask);
  DeleteDC(maskDc);
}

TEST_F(GdiBlitTest, StretchModesDecideWhatShrinkingKeeps) {
  constexpr COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255);
  struct Row {
    const char* name;
    int mode;
    COLORREF left, right;
  } rows[] = {
      {"black on white keeps black", BLACKONWHITE, kBlack, kBlack},
      {"white on black keeps white", WHITEONBLACK, kWhite, kWhite},
      {"colour on colour drops pixels", COLORONCOLOR, kWhite, kWhite},
      {"halftone averages", HALFTONE, RGB(127, 127, 127), RGB(127, 127, 127)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Dib src(4, 1, 24);
    // The source becomes black, white, black, white, so each target pixel stands for one black and
    // one white. BLACKONWHITE ANDs the pair, WHITEONBLACK ORs it, COLORONCOLOR is expected to keep
    // the second, and HALFTONE gives (0 + 255) / 2 = 127.
    SetPixel(src.dc(), 0, 0, kBlack);
    SetPixel(src.dc(), 2, 0, kBlack);
    Dib dst(2, 1, 24, RGB(0, 255, 0));
    // A fresh DC answers the default mode, so this also shows that no earlier row's mode carries
    // over.
    EXPECT_EQ(SetStretchBltMode(dst.dc(), row.mode), BLACKONWHITE);
    ASSERT_TRUE(StretchBlt(dst.dc(), 0, 0, 2, 1, src.dc(), 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ(dst.At(0, 0), row.left);
    EXPECT_EQ(dst.At(1, 0), row.right);
  }
  // Extents of opposite signs mirror; enlarging repeats pixels.
  Dib src(3, 1, 24);
  SetPixel(src.dc(), 0, 0, RGB(255, 0, 0));
  SetPixel(src.dc(), 2, 0, RGB(0, 0, 255));
  Dib dst(6, 1, 24);
  SetStretchBltMode(dst.dc(), COLORONCOLOR);
  // Starting at column 5 and running left over 6 pixels covers columns 5 to 0, so source column 0,
  // red, fills the two rightmost.
  ASSERT_TRUE(StretchBlt(dst.dc(), 5, 0, -6, 1, src.dc(), 0, 0, 3, 1, SRCCOPY));
  EXPECT_EQ(dst.Map({{RGB(255, 0, 0), 'r'}, {RGB(0, 0, 255), 'b'}, {kWhite, '.'}}), "bb..rr\n");
}

// A small picture with magenta in it, over a yellow page: each way the
// controls draw it leaves the page where the picture is magenta.
TEST_F(GdiBlitTest, MagentaIsTransparentInEachWayTheControlsDrawIt) {
  constexpr COLORREF kMagenta = RGB(255, 0, 255), kYellow = RGB(255, 255, 0);
  const std::map<COLORREF, char> legend{{kMagenta, 'm'},       {kYellow, 'Y'},        {RGB(255, 0, 0), 'r'},
                                        {RGB(0, 255, 0), 'g'}, {RGB(0, 0, 255), 'b'}, {RGB(255, 255, 255), 'w'},
                                        {RGB(0, 0, 0), 'k'}};
  auto picture = [](Dib& dib) {
    // White and black next to magenta matter: the mask methods turn magenta into black or white,
    // and real pixels of those colours must still be drawn.
    COLORREF px[2][4] = {{RGB(255, 0, 255), RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 0, 255)},
                         {RGB(0, 0, 255), RGB(255, 0, 255), RGB(255, 255, 255), RGB(0, 0, 0)}};
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) SetPixel(dib.dc(), x, y, px[y][x]);
  };
  // A monochrome mask of the magenta pixels, made as the controls make it.
  struct Mask {
    // Members are initialised in the order declared: the DC and the bitmap must exist before old
    // selects one into the other. The destructor undoes this backwards.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(4, 2, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    explicit Mask(Dib& src) {
      // Magenta as the source's background colour becomes 1 in the mask, the rest 0. The former
      // colour is put back because later blits read from the same DC.
      COLORREF bk = SetBkColor(src.dc(), RGB(255, 0, 255));
      BitBlt(dc, 0, 0, 4, 2, src.dc(), 0, 0, SRCCOPY);
      SetBkColor(src.dc(), bk);
    }
    ~Mask() {
      SelectObject(dc, old);
      DeleteObject(bitmap);
      DeleteDC(dc);
    }
  };
  struct Row {
    const char* name;
    std::function<void(Dib& page, Dib& src)> draw;
  } rows[] = {
      {"TransparentBlt with the key colour",
       [](Dib& page, Dib& src) {
         ASSERT_TRUE(TransparentBlt(page.dc(), 0, 0, 4, 2, src.dc(), 0, 0, 4, 2, RGB(255, 0, 255)));
       }},
      {"mask ANDed, then the picture with black for magenta ORed",
       [](Dib& page, Dib& src) {
         Mask mask(src);
         Dib image(4, 2);
         // Drawn into a DC with default colours the mask is white where it is 1; NOTSRCCOPY makes
         // that black. ANDing the picture in then blackens magenta and leaves the rest as it was.
         BitBlt(image.dc(), 0, 0, 4, 2, mask.dc, 0, 0, NOTSRCCOPY);
         BitBlt(image.dc(), 0, 0, 4, 2, src.dc(), 0, 0, SRCAND);
         // ANDing must come before ORing. Over magenta the page is kept and black is ORed in;
         // elsewhere the page is first cleared to black, so that the picture's colour comes out
         // unmixed.
         BitBlt(page.dc(), 0, 0, 4, 2, mask.dc, 0, 0, SRCAND);
         BitBlt(page.dc(), 0, 0, 4, 2, image.dc(), 0, 0, SRCPAINT);
       }},
      {"mask with MERGEPAINT, then the picture with white for magenta ANDed",
       [](Dib& page, Dib& src) {
         Mask mask(src);
         Dib work(4, 2);
         BitBlt(work.dc(), 0, 0, 4, 2, src.dc(), 0, 0, SRCCOPY);
         BitBlt(work.dc(), 0, 0, 4, 2, mask.dc, 0, 0, SRCPAINT);  // magenta to white
         // MERGEPAINT is not mask or page: where the mask is 1 the page stays, elsewhere it turns
         // white. The final AND then gives page & white = page over magenta and white & picture =
         // picture elsewhere.
         BitBlt(page.dc(), 0, 0, 4, 2, mask.dc, 0, 0, MERGEPAINT);
         BitBlt(page.dc(), 0, 0, 4, 2, work.dc(), 0, 0, SRCAND);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Dib src(4, 2);
    picture(src);
    Dib page(4, 2, 24, kYellow);
    row.draw(page, src);
    EXPECT_EQ(page.Map(legend), Rows({"YrgY", "bYwk"}));
  }
}

TEST_F(GdiBlitTest, TheLogoGoesTransparentlyOverAPattern) {
  HMODULE library = LoadLibraryExW(u"BRNTRLOC.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(library, nullptr);
  HBITMAP logo = HBITMAP(LoadImageW(library, MAKEINTRESOURCEW(1), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  // The loaded bitmap does not depend on the module, so the library can go at once.
  FreeLibrary(library);
  ASSERT_NE(logo, nullptr);
  HDC logoDc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(logoDc, logo);
  constexpr COLORREF kMagenta = RGB(255, 0, 255);
  int magenta = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 48; ++x) magenta += GetPixel(logoDc, x, y) == kMagenta;
  ASSERT_GT(magenta, 0) << "the sample logo has a transparent background";

  // A page of blue diagonal hatching on yellow, the logo twice its size on it.
  auto hatch = [](Dib& page) {
    // The hatch lines are blue and the gaps take the background colour. Drawing it twice gives one
    // page to cover and one untouched copy to compare with.
    Selected brush(page.dc(), CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 255)));
    SetBkColor(page.dc(), RGB(255, 255, 0));
    PatBlt(page.dc(), 0, 0, page.width(), page.height(), PATCOPY);
  };
  Dib page(112, 64);
  hatch(page);
  Dib pattern(112, 64);
  hatch(pattern);
  ASSERT_TRUE(TransparentBlt(page.dc(), 8, 8, 96, 48, logoDc, 0, 0, 48, 24, kMagenta));
  page.Save("logo_over_hatching");
  EXPECT_EQ(page.Count(kMagenta), 0) << "no magenta pixel left";
  int shown = 0;
  for (int y = 8; y < 56; ++y)
    for (int x = 8; x < 104; ++x) {
      // Undoes the offset and the doubling: columns 8 and 9 both come from source column 0, and
      // 103 from (103 - 8) / 2 = 47.
      COLORREF source = GetPixel(logoDc, (x - 8) / 2, (y - 8) / 2);
      if (source == kMagenta) {
        ASSERT_EQ(page.At(x, y), pattern.At(x, y)) << "the pattern shows through at " << x << "," << y;
      } else {
        ASSERT_EQ(page.At(x, y), source) << "the logo at " << x << "," << y;
        ++shown;
      }
    }
  // A visible source pixel covers 2 x 2 page pixels, hence the factor 4.
  EXPECT_EQ(shown, (48 * 24 - magenta) * 4);
  SelectObject(logoDc, old);
  DeleteObject(logo);
  DeleteDC(logoDc);
}

TEST_F(GdiBlitTest, BlitsStayInsideTheClipAndTheSource) {
  Dib src(4, 1, 24, RGB(255, 0, 0));
  Dib dst(6, 1);
  // The clip's right edge is left out, so just columns 1 and 2 can be drawn.
  IntersectClipRect(dst.dc(), 1, 0, 3, 1);
  ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 6, 1, src.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(dst.dc(), 0, 0), CLR_INVALID) << "GetPixel answers only inside the clip";
  SelectClipRgn(dst.dc(), nullptr);
  EXPECT_EQ(dst.Map({{RGB(255, 0, 0), 'r'}, {RGB(255, 255, 255), '.'}}), ".rr...\n");
  // Source columns 1 to 3 exist and land on 2 to 4; the fourth would be column 4 of a 4-pixel
  // source, so target column 5 keeps its white.
  ASSERT_TRUE(BitBlt(dst.dc(), 2, 0, 4, 1, src.dc(), 1, 0, SRCCOPY));
  EXPECT_EQ(dst.Map({{RGB(255, 0, 0), 'r'}, {RGB(255, 255, 255), '.'}}), ".rrrr.\n")
      << "nothing comes from beyond the source's edge";
  EXPECT_FALSE(BitBlt(dst.dc(), 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY)) << "a source operation needs a source";
  EXPECT_TRUE(BitBlt(dst.dc(), 0, 0, 1, 1, nullptr, 0, 0, BLACKNESS)) << "a pattern operation does not";
  EXPECT_FALSE(PatBlt(dst.dc(), 0, 0, 1, 1, SRCCOPY));
  EXPECT_FALSE(TransparentBlt(dst.dc(), 0, 0, -1, 1, src.dc(), 0, 0, 1, 1, 0));
  // Coordinates whose sums would overflow are refused, not wrapped.
  EXPECT_FALSE(BitBlt(dst.dc(), INT32_MAX - 1, 0, 10, 1, src.dc(), 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(dst.dc(), 0, 0, 4, 1, src.dc(), INT32_MIN + 1, 0, SRCCOPY));
  EXPECT_FALSE(PatBlt(dst.dc(), INT32_MAX, 0, 10, 1, BLACKNESS));
  EXPECT_FALSE(StretchBlt(dst.dc(), 0, 0, INT32_MAX, 1, src.dc(), 0, 0, 1, 1, SRCCOPY));
  EXPECT_EQ(dst.Map({{RGB(255, 0, 0), 'r'}, {RGB(255, 255, 255), '.'}, {RGB(0, 0, 0), 'k'}}), "krrrr.\n")
      << "and draw nothing; only the BLACKNESS above did";
}

TEST_F(GdiBlitTest, MaskBltUsesTheForegroundOperationWhereTheMaskIsSet) {
  Dib src(4, 1, 24, RGB(255, 0, 0));
  Dib dst(4, 1, 24, RGB(0, 0, 255));
  // WORD rows are stored low byte first, so 0x60 is the first byte and its top four bits are the
  // mask's four pixels.
  const WORD maskBits[1] = {0x60};  // 0110
  HBITMAP mask = CreateBitmap(4, 1, 1, 1, maskBits);
  // MAKEROP4 takes the operation for set mask bits first. 0x00AA0029 is the one that leaves the
  // destination alone, so columns 0 and 3 stay blue.
  ASSERT_TRUE(MaskBlt(dst.dc(), 0, 0, 4, 1, src.dc(), 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029)));
  EXPECT_EQ(dst.Map({{RGB(255, 0, 0), 'r'}, {RGB(0, 0, 255), 'b'}}), "brrb\n");
  DeleteObject(mask);
}

}  // namespace
