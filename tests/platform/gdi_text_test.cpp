// Text: drawn text lies where its measured extent says, turned text turns,
// metrics follow GDI's cell and character heights, and DrawTextW lays out
// lines, ellipses and alignment.
#include "gdi_support.h"

#include <cmath>

using gdi_test::Dib;
using gdi_test::GdiTest;
using gdi_test::Selected;

namespace {

constexpr COLORREF kInk = RGB(0, 0, 0);
constexpr COLORREF kPaper = RGB(255, 255, 255);

class GdiTextTest : public GdiTest {};

// The angle is passed as both escapement and orientation, so the baseline and the glyphs on it
// turn together. A width of 0 keeps the face's own proportions. The caller has to see that the
// handle is deleted.
HFONT Font(int height, const char16_t* face, int escapement = 0, int weight = FW_NORMAL, BYTE italic = 0,
           BYTE underline = 0) {
  return CreateFontW(height, 0, escapement, escapement, weight, italic, underline, 0, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

std::string Text(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// The texts start with letters that do not reach left of their origin: GDI
// does not count such overhangs in the extent.
TEST_F(GdiTextTest, DrawnTextLiesInsideItsMeasuredExtent) {
  struct Row {
    const char* name;
    const char16_t* face;
    int height;
    int weight;
    BYTE italic;
    const char16_t* text;
  } rows[] = {
      {"sans, 12 pixel em", u"DejaVu Sans", -12, FW_NORMAL, 0, u"Watermark"},
      {"serif, 20 pixel cell", u"DejaVu Serif", 20, FW_NORMAL, 0, u"Hy{}gQ|"},
      {"mono, bold", u"DejaVu Sans Mono", -16, FW_BOLD, 0, u"WWW iii"},
      {"sans, italic from the upright face", u"DejaVu Sans", -18, FW_NORMAL, 1, u"fjord"},
      {"a face the machine lacks", u"No Such Face", -14, FW_NORMAL, 0, u"Fallback"},
      {"large", u"DejaVu Sans", -40, FW_NORMAL, 0, u"Ag"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Dib dib(320, 80);
    Selected font(dib.dc(), CreateFontW(row.height, 0, 0, 0, row.weight, row.italic, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                        row.face));
    int n = static_cast<int>(std::char_traits<char16_t>::length(row.text));
    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32W(dib.dc(), row.text, n, &extent));
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dib.dc(), &tm));
    EXPECT_EQ(extent.cy, tm.tmHeight);
    SetBkMode(dib.dc(), TRANSPARENT);
    ASSERT_TRUE(TextOutW(dib.dc(), 20, 10, row.text, n));
    RECT ink = dib.BoundsOf(kInk);
    // Ends the test when nothing was drawn, as the checks below mean nothing for a box without
    // ink.
    ASSERT_GT(ink.right, ink.left) << "something was drawn";
    // The cell, with room for an italic's overhang past the advance.
    RECT cell{20, 10, 20 + extent.cx + (row.italic ? tm.tmHeight / 3 : 0), 10 + extent.cy};
    EXPECT_TRUE(Inside(ink, cell)) << "ink " << Text(ink) << " cell " << Text(cell);
    EXPECT_GT(ink.right - ink.left, extent.cx / 2) << "the text fills most of its extent";
    EXPECT_LE(ink.left, 20 + extent.cx / n) << "it starts near the reference point";
  }
}

TEST_F(GdiTextTest, AlignmentMovesTheTextAroundTheReferencePoint) {
  // This DC is for measuring: the expected cells come from its extent and metrics, so the font
  // made for the rows below must match this one.
  Dib reference(200, 60);
  Selected font(reference.dc(), Font(-20, u"DejaVu Sans"));
  SIZE extent{};
  GetTextExtentPoint32W(reference.dc(), u"Hello", 5, &extent);
  TEXTMETRICW tm{};
  GetTextMetricsW(reference.dc(), &tm);
  // Halving is integer division: for an extent of 45 the centred cell starts at 100 - 22 = 78. For
  // bottom and baseline the cell moves up from 30 by its whole height or by the ascent.
  struct Row {
    const char* name;
    UINT align;
    POINT cellTopLeft;  // where the cell lies for the reference point (100, 30)
  } rows[] = {
      {"left top", TA_LEFT | TA_TOP, {100, 30}},
      {"right", TA_RIGHT | TA_TOP, {100 - extent.cx, 30}},
      {"centre", TA_CENTER | TA_TOP, {100 - extent.cx / 2, 30}},
      {"bottom", TA_LEFT | TA_BOTTOM, {100, 30 - tm.tmHeight}},
      {"baseline", TA_LEFT | TA_BASELINE, {100, 30 - tm.tmAscent}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Dib dib(200, 60);
    Selected f(dib.dc(), Font(-20, u"DejaVu Sans"));
    SetTextAlign(dib.dc(), row.align);
    SetBkMode(dib.dc(), OPAQUE);
    SetBkColor(dib.dc(), RGB(255, 0, 0));
    SetTextColor(dib.dc(), kInk);
    TextOutW(dib.dc(), 100, 30, u"Hello", 5);
    // In OPAQUE mode the cell is filled: its bounds are exact.
    RECT cell = dib.BoundsOf(RGB(255, 0, 0));
    RECT ink = dib.BoundsOf(kInk);
    // Glyph pixels overwrite red ones, so a letter that touches the cell's edge could leave the
    // red box short. Joining it with the ink's box gives the cell back.
    UnionRect(&cell, &cell, &ink);
    RECT expected{row.cellTopLeft.x, row.cellTopLeft.y, row.cellTopLeft.x + extent.cx, row.cellTopLeft.y + tm.tmHeight};
    EXPECT_TRUE(EqualRect(&cell, &expected)) << Text(cell) << " expected " << Text(expected);
  }
}

TEST_F(GdiTextTest, TurnedTextTurns) {
  // A false flag asks for nothing. Unturned, the cell hangs below the reference point. A quarter
  // turn puts it to the right of the point, which the 90 degree row leaves unchecked, and a half
  // turn puts it above, so that row wants both left and above.
  struct Row {
    const char* name;
    int escapement;  // tenths of a degree, counter-clockwise
    // Where the ink lies from the reference point (150, 150).
    bool rightOf, leftOf, above, below;
  } rows[] = {
      {"0 degrees runs right", 0, true, false, false, true},
      {"90 degrees runs up", 900, false, false, true, false},
      {"180 degrees runs left, upside down", 1800, false, true, true, false},
      {"270 degrees runs down", 2700, false, false, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Dib dib(300, 300);
    Selected font(dib.dc(), Font(-24, u"DejaVu Sans", row.escapement));
    SetBkMode(dib.dc(), TRANSPARENT);
    TextOutW(dib.dc(), 150, 150, u"Turning text", 12);
    RECT ink = dib.BoundsOf(kInk);
    ASSERT_GT(ink.right, ink.left);
    int w = ink.right - ink.left, h = ink.bottom - ink.top;
    bool vertical = row.escapement == 900 || row.escapement == 2700;
    EXPECT_EQ(h > w, vertical) << Text(ink);
    if (row.rightOf) {
      // The point is at 150. The slack of two pixels is for glyph edges that fall just across it,
      // and the three checks below use the same.
      EXPECT_GE(ink.left, 148) << Text(ink);
    }
    if (row.leftOf) {
      EXPECT_LE(ink.right, 152) << Text(ink);
    }
    if (row.above) {
      EXPECT_LE(ink.bottom, 152) << Text(ink);
    }
    if (row.below) {
      EXPECT_GE(ink.top, 148) << Text(ink);
    }
    dib.Save("turned_" + std::to_string(row.escapement / 10));
  }
  // A turn of 45 degrees: the ink's box is near square for a long text.
  Dib dib(300, 300);
  // A run of length L and height H turned by 45 degrees has a box of (L + H) * 0.707 both ways, so
  // the ratio should be 1 for any L. The slack is for ink that does not fill its cell's corners.
  Selected font(dib.dc(), Font(-24, u"DejaVu Sans", 450));
  SetBkMode(dib.dc(), TRANSPARENT);
  TextOutW(dib.dc(), 60, 240, u"Diagonal text", 13);
  RECT ink = dib.BoundsOf(kInk);
  double ratio = double(ink.right - ink.left) / double(ink.bottom - ink.top);
  EXPECT_NEAR(ratio, 1.0, 0.25) << Text(ink);
  dib.Save("turned_45");
}

TEST_F(GdiTextTest, MetricsFollowTheCellOrTheCharacterHeight) {
  struct Row {
    const char* name;
    int height;
  } rows[] = {{"cell 20", 20}, {"cell 33", 33}, {"character 12", -12}, {"character 50", -50}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Dib dib(4, 4);
    Selected font(dib.dc(), Font(row.height, u"DejaVu Sans"));
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dib.dc(), &tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    if (row.height > 0) {
      EXPECT_NEAR(tm.tmHeight, row.height, 1) << "a positive height is the cell";
    } else {
      // The cell without its internal leading is the em: a height of -12 must give 12, give or
      // take a pixel of rounding.
      EXPECT_NEAR(tm.tmHeight - tm.tmInternalLeading, -row.height, 1) << "a negative one the em";
    }
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    EXPECT_EQ(tm.tmWeight, FW_NORMAL);
    WCHAR face[LF_FACESIZE] = {};
    EXPECT_GT(GetTextFaceW(dib.dc(), LF_FACESIZE, face), 0);
    EXPECT_EQ(std::u16string(face), u"DejaVu Sans");
  }
  // A DC's font scales with its mapping.
  Dib dib(4, 4);
  Selected font(dib.dc(), Font(-12, u"DejaVu Sans"));
  SIZE plain{}, scaled{};
  GetTextExtentPoint32W(dib.dc(), u"scale", 5, &plain);
  // The mode comes first, since the extents have no effect in the default MM_TEXT. With a window
  // of 1 and a viewport of 2 a logical unit is two pixels: the 12 unit font becomes 24 pixels
  // high, and its width is halved on the way back to logical units.
  SetMapMode(dib.dc(), MM_ANISOTROPIC);
  SetWindowExtEx(dib.dc(), 1, 1, nullptr);
  SetViewportExtEx(dib.dc(), 2, 2, nullptr);
  GetTextExtentPoint32W(dib.dc(), u"scale", 5, &scaled);
  // Hinted advances do not scale exactly; an unscaled font would measure half.
  EXPECT_NEAR(scaled.cx, plain.cx, plain.cx / 8) << "in logical units the text keeps its size";
}

TEST_F(GdiTextTest, ExtTextOutOpaquesClipsAndSpaces) {
  constexpr COLORREF kRed = RGB(255, 0, 0);
  Dib dib(200, 40);
  Selected font(dib.dc(), Font(-20, u"DejaVu Sans"));
  SetBkColor(dib.dc(), kRed);
  RECT box{10, 5, 60, 30};
  // Filling and clipping are separate flags. Ten M's at a 20 pixel em need far more than the 48
  // pixels from x 12 to the box's right side, so the text has to be cut there.
  ASSERT_TRUE(ExtTextOutW(dib.dc(), 12, 6, ETO_OPAQUE | ETO_CLIPPED, &box, u"MMMMMMMMMM", 10, nullptr));
  RECT ink = dib.BoundsOf(kInk);
  RECT red = dib.BoundsOf(kRed);
  EXPECT_TRUE(EqualRect(&red, &box)) << "the rectangle is filled with the background colour: " << Text(red);
  EXPECT_TRUE(Inside(ink, box)) << "and the text is clipped to it: " << Text(ink);
  EXPECT_EQ(ink.right, box.right) << "the long text runs to the clip's edge";

  // Advances of 30 pixels put each letter 30 pixels after the last.
  Dib spaced(200, 40);
  Selected f2(spaced.dc(), Font(-20, u"DejaVu Sans"));
  SetBkMode(spaced.dc(), TRANSPARENT);
  const INT dx[3] = {30, 30, 30};
  ExtTextOutW(spaced.dc(), 10, 5, 0, nullptr, u"lll", 3, dx);
  // Holds the last column so far of each run of neighbouring inked columns. Ink at 12, 13 and 42
  // goes: 12 is pushed, 13 is 12 + 1 and replaces it, 42 lies beyond 13 + 1 and is pushed, leaving
  // {13, 42}.
  std::vector<int> columns;
  for (int x = 0; x < 200; ++x) {
    bool any = false;
    for (int y = 0; y < 40; ++y) any |= spaced.At(x, y) == kInk;
    if (any && (columns.empty() || x > columns.back() + 1)) columns.push_back(x);
    if (any && !columns.empty() && x == columns.back() + 1) columns.back() = x;
  }
  ASSERT_EQ(columns.size(), 3u) << "three separate letters";
}

TEST_F(GdiTextTest, GlyphIndexesDrawWhatTheStringDraws) {
  Dib byString(160, 40), byGlyphs(160, 40);
  for (Dib* dib : {&byString, &byGlyphs}) {
    SelectObject(dib->dc(), Font(-18, u"DejaVu Serif"));
    SetBkMode(dib->dc(), TRANSPARENT);
  }
  const char16_t* text = u"Glyphs";
  WCHAR glyphs[16] = {};
  INT dx[16] = {};
  GCP_RESULTSW results{};
  results.lStructSize = sizeof results;
  results.lpGlyphs = glyphs;
  results.lpDx = dx;
  // Going in, this is the room in the two arrays; coming out, it is the number of glyphs written,
  // and that count is passed on to ExtTextOutW.
  results.nGlyphs = 16;
  DWORD size = GetCharacterPlacementW(byGlyphs.dc(), text, 6, 0, &results, 0);
  ASSERT_NE(size, 0u);
  EXPECT_EQ(results.nGlyphs, 6u);
  SIZE extent{};
  GetTextExtentPoint32W(byString.dc(), text, 6, &extent);
  // The result packs the width in its low word and the height in its high word.
  EXPECT_EQ(LOWORD(size), extent.cx);
  EXPECT_EQ(HIWORD(size), extent.cy);
  int sum = 0;
  for (int i = 0; i < 6; ++i) sum += dx[i];
  EXPECT_EQ(sum, extent.cx);
  TextOutW(byString.dc(), 5, 5, text, 6);
  // The flag makes the call read the array as glyph numbers, not characters. With no advances
  // given it spaces the glyphs by the font's own, as TextOutW does.
  ExtTextOutW(byGlyphs.dc(), 5, 5, ETO_GLYPH_INDEX, nullptr, glyphs, results.nGlyphs, nullptr);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 160; ++x) ASSERT_EQ(byString.At(x, y), byGlyphs.At(x, y)) << x << "," << y;
  // A font must not be deleted while a DC holds it. SelectObject puts the stock font in and
  // returns the test's font, which DeleteObject then frees.
  for (Dib* dib : {&byString, &byGlyphs}) DeleteObject(SelectObject(dib->dc(), GetStockObject(SYSTEM_FONT)));
}

TEST_F(GdiTextTest, DrawTextLaysOutLinesInItsRectangle) {
  Dib dib(300, 120);
  Selected font(dib.dc(), Font(-14, u"DejaVu Sans"));
  TEXTMETRICW tm{};
  GetTextMetricsW(dib.dc(), &tm);
  std::u16string longText = u"a watermark text that is much too long for its box";
  SIZE whole{};
  GetTextExtentPoint32W(dib.dc(), longText.data(), static_cast<int>(longText.size()), &whole);

  RECT calc{0, 0, 0, 0};
  // With DT_CALCRECT nothing is drawn: the call writes the measured size into the rectangle and
  // returns the height. An empty rectangle will do for a single line, because its width grows to
  // fit.
  EXPECT_EQ(DrawTextW(dib.dc(), longText.data(), -1, &calc, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
  EXPECT_EQ(calc.right, whole.cx) << "a single line is as wide as the text";
  EXPECT_EQ(calc.bottom, tm.tmHeight);

  RECT wrapped{0, 0, 120, 0};
  // When wrapping, the width that goes in is the limit, and the bottom comes from the number of
  // lines. No external leading is added between them, so the height divides evenly by tmHeight.
  int height = DrawTextW(dib.dc(), longText.data(), -1, &wrapped, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_GE(height, 3 * tm.tmHeight) << "the words wrap onto several lines";
  EXPECT_EQ(height % tm.tmHeight, 0);
  EXPECT_LE(wrapped.right, 120);

  // An end ellipsis that changes the caller's string.
  std::vector<WCHAR> buffer(longText.begin(), longText.end());
  // DT_MODIFYSTRING lets the call write up to four characters past the text. The vector was copied
  // without a terminator, so the five zeros give both that room and the end that a length of -1
  // looks for.
  buffer.resize(buffer.size() + 5, 0);
  RECT band{0, 0, 100, 20};
  DrawTextW(dib.dc(), buffer.data(), -1, &band, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING);
  std::u16string shown(buffer.data());
  // The size is unsigned, so without this check size() - 3 would wrap around for a shorter string.
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
  SIZE shownSize{};
  GetTextExtentPoint32W(dib.dc(), shown.data(), static_cast<int>(shown.size()), &shownSize);
  EXPECT_LE(shownSize.cx, 100);
  EXPECT_EQ(longText.substr(0, shown.size() - 3), shown.substr(0, shown.size() - 3));

  // Centred on one line, the ink sits in the middle of the rectangle.
  dib.Fill(kPaper);
  SetBkMode(dib.dc(), TRANSPARENT);
  RECT centre{0, 0, 300, 120};
  std::u16string word = u"centre";
  int offset = DrawTextW(dib.dc(), word.data(), -1, &centre, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  RECT ink = dib.BoundsOf(kInk);
  EXPECT_NEAR((ink.left + ink.right) / 2, 150, 3) << Text(ink);
  EXPECT_NEAR((ink.top + ink.bottom) / 2, 60, tm.tmHeight / 2) << Text(ink);
  // With DT_VCENTER the result runs from the rectangle's top to the text's bottom, not just over
  // the text's height: for a cell of 16 it is (120 - 16) / 2 + 16 = 68.
  EXPECT_EQ(offset, (120 - tm.tmHeight) / 2 + tm.tmHeight);

  // A prefix underlines its letter and is not drawn itself.
  dib.Fill(kPaper);
  std::u16string prefixed = u"&Print", plain = u"Print";
  RECT at{0, 0, 300, 40};
  DrawTextW(dib.dc(), prefixed.data(), -1, &at, DT_SINGLELINE);
  int withPrefix = dib.Count(kInk);
  dib.Fill(kPaper);
  DrawTextW(dib.dc(), plain.data(), -1, &at, DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_GT(withPrefix, dib.Count(kInk)) << "the underline adds ink";
  EXPECT_EQ(DrawTextW(nullptr, plain.data(), -1, &at, 0), 0);
}

TEST_F(GdiTextTest, UnderlinedTextHasALineUnderItsBaseline) {
  Dib plain(200, 50), lined(200, 50);
  Selected f1(plain.dc(), Font(-20, u"DejaVu Sans"));
  Selected f2(lined.dc(), Font(-20, u"DejaVu Sans", 0, FW_NORMAL, 0, 1));
  TEXTMETRICW tm{};
  GetTextMetricsW(lined.dc(), &tm);
  for (Dib* dib : {&plain, &lined}) {
    SetBkMode(dib->dc(), TRANSPARENT);
    // Puts the baseline itself at y = 30 in both bitmaps, so the rows from 31 down are below it.
    SetTextAlign(dib->dc(), TA_BASELINE);
    TextOutW(dib->dc(), 10, 30, u"nnnn", 4);
  }
  int below = 0;
  // Counts ink that the underlined text has and the plain one lacks. Over 50 columns, even a line
  // one pixel thick passes 20 if it runs under most of the text.
  for (int y = 31; y < 30 + tm.tmDescent; ++y)
    for (int x = 10; x < 60; ++x) below += lined.At(x, y) == kInk && plain.At(x, y) != kInk;
  EXPECT_GT(below, 20) << "a line of ink below the baseline";
}

TEST_F(GdiTextTest, FontsAreEnumeratedOnlyWhenTheMachineHasThem) {
  Dib dib(4, 4);
  struct Found {
    int count = 0;
    std::u16string face;
  };
  // A lambda without captures converts to the plain function pointer the call takes, so what it
  // finds has to travel through the LPARAM.
  auto proc = [](const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM data) -> int {
    auto* found = reinterpret_cast<Found*>(data);
    ++found->count;
    found->face = lf->lfFaceName;
    EXPECT_EQ(type, static_cast<DWORD>(TRUETYPE_FONTTYPE));
    return 0;  // the first is enough, as the watermark dialog takes it
  };
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  std::memcpy(lf.lfFaceName, u"dejavu sans", sizeof(u"dejavu sans"));
  Found found;
  // The call returns what the callback returned last, 0 here. When no font matches, the callback
  // does not run and the result is 1, as checked below.
  EXPECT_EQ(EnumFontFamiliesExW(dib.dc(), &lf, proc, reinterpret_cast<LPARAM>(&found), 0), 0);
  EXPECT_EQ(found.count, 1);
  EXPECT_EQ(found.face, u"DejaVu Sans");
  std::memcpy(lf.lfFaceName, u"No Such Face", sizeof(u"No Such Face"));
  Found none;
  EXPECT_EQ(EnumFontFamiliesExW(dib.dc(), &lf, proc, reinterpret_cast<LPARAM>(&none), 0), 1);
  EXPECT_EQ(none.count, 0);
}

}  // namespace
