// Fonts from GDI descriptions and their faces: metrics, character map and
// glyph metrics against FreeType's view of the same file.
#include "dwrite_support.h"

#include <winplat/testctl.h>

#include <gtest/gtest.h>

namespace {

using dwrite_test::FreeTypeFace;
using dwrite_test::LogFont;

// Family, weight and italic as GDI names them, and the fontconfig pattern
// that names the same file.
struct FontRow {
  const char* name;
  // Kept as UTF-16 so that it can be copied into lfFaceName and compared directly with the name
  // that comes back from the round trip.
  std::u16string face;
  LONG weight;
  BYTE italic;
  // Spells out weight and slant along with the family, so that fontconfig is asked for one style
  // and not just for some member of the family.
  const char* pattern;
};
const FontRow kDejaVuRows[] = {
    {"sans", u"DejaVu Sans", FW_NORMAL, 0, "DejaVu Sans:weight=80:slant=0"},
    {"sans bold", u"DejaVu Sans", FW_BOLD, 0, "DejaVu Sans:bold:slant=0"},
    {"sans bold oblique", u"DejaVu Sans", FW_BOLD, 1, "DejaVu Sans:bold:oblique"},
    {"serif italic", u"DejaVu Serif", FW_NORMAL, 1, "DejaVu Serif:weight=80:italic"},
    {"mono", u"DejaVu Sans Mono", FW_NORMAL, 0, "DejaVu Sans Mono:weight=80:slant=0"},
};

// Top edge of a glyph's bounding box above the baseline, in font units because FT_LOAD_NO_SCALE
// skips scaling. Loading replaces whatever glyph the face's slot held before, so read nothing from
// an earlier load after calling this.
FT_Pos GlyphTop(const FreeTypeFace& ft, FT_ULong c) {
  EXPECT_EQ(FT_Load_Glyph(ft.get(), ft.Glyph(c), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
  return ft->glyph->metrics.horiBearingY;
}

// Holds one isolated factory and its GDI bridge for each test. Faults are cleared on both sides of
// the test, so one left armed by a failed test cannot fire in the next.
class FontFaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winplat::test::ResetFaults();
    factory_ = dwrite_test::NewFactory();
    // A fatal failure in SetUp keeps the test body from running, so the tests use factory_ and
    // interop_ without checking them again.
    ASSERT_TRUE(factory_);
    ASSERT_EQ(factory_->GetGdiInterop(interop_.ReleaseAndGetAddressOf()), S_OK);
  }
  void TearDown() override { winplat::test::ResetFaults(); }

  // Uses EXPECT because gtest's fatal assertions need a function that returns void. On failure the
  // pointer comes back null, which is why callers assert it before use.
  ComPtr<IDWriteFont> FontFor(const LOGFONTW& lf) {
    ComPtr<IDWriteFont> font;
    EXPECT_EQ(interop_->CreateFontFromLOGFONT(&lf, font.ReleaseAndGetAddressOf()), S_OK);
    return font;
  }

  ComPtr<IDWriteFactory> factory_;
  ComPtr<IDWriteGdiInterop> interop_;
};

TEST_F(FontFaceTest, MetricsAreTheFontsDesignMetrics) {
  for (const FontRow& row : kDejaVuRows) {
    SCOPED_TRACE(row.name);
    FreeTypeFace ft(row.pattern);
    ASSERT_TRUE(ft.get()) << ft.path();
    ComPtr<IDWriteFontFace> face = dwrite_test::FaceFor(factory_.Get(), LogFont(row.face, row.weight, row.italic));
    ASSERT_TRUE(face);
    // Guards the comparisons below: if fontconfig led the two sides to different files, this says
    // so at once, where the metrics would only show puzzling differences.
    ASSERT_EQ(face->GetGlyphCount(), ft->num_glyphs) << "not the font of " << ft.path();
    DWRITE_FONT_METRICS m{};
    face->GetMetrics(&m);
    EXPECT_EQ(m.designUnitsPerEm, ft->units_per_EM);
    EXPECT_EQ(m.ascent, ft->ascender);
    // FreeType gives the descender as a negative height below the baseline, while descent here is
    // a positive distance, hence the sign.
    EXPECT_EQ(m.descent, -ft->descender);
    // FreeType's height runs from baseline to baseline, so the gap is what ascent and descent
    // leave of it. With height 1200, ascender 900 and descender -250 the gap is 1200 - 1150 = 50.
    EXPECT_EQ(m.lineGap, ft->height - (ft->ascender - ft->descender));
    EXPECT_EQ(m.capHeight, GlyphTop(ft, 'H'));
    EXPECT_EQ(m.xHeight, GlyphTop(ft, 'x'));
    // Only signs are checked from here on: an underline lies below the baseline and is negative, a
    // strikethrough lies above it and is positive.
    EXPECT_LT(m.underlinePosition, 0);
    EXPECT_GT(m.underlineThickness, 0);
    EXPECT_GT(m.strikethroughPosition, 0);
    EXPECT_EQ(face->GetType(), DWRITE_FONT_FACE_TYPE_TRUETYPE);
    // The bold and oblique rows name faces with files of their own, so nothing may be emboldened
    // or slanted artificially to satisfy them.
    EXPECT_EQ(face->GetSimulations(), DWRITE_FONT_SIMULATIONS_NONE);
    EXPECT_FALSE(face->IsSymbolFont());
  }
}

TEST_F(FontFaceTest, GlyphIndicesFollowTheCharacterMapBeyondThePlane) {
  FreeTypeFace ft("DejaVu Sans");
  ComPtr<IDWriteFontFace> face = dwrite_test::FaceFor(factory_.Get(), LogFont(u"DejaVu Sans"));
  ASSERT_TRUE(face);
  struct Case {
    const char* name;
    UINT32 codePoint;
    // Stated separately from FreeType's answer, so a row still fails if both sides agree on glyph
    // 0, the missing glyph, for a character that should be there.
    bool present;
  };
  const Case cases[] = {
      {"latin A", 'A', true},
      {"e acute", 0xE9, true},
      {"euro sign", 0x20AC, true},
      {"old italic letter", 0x10300, true},
      {"double-struck A", 0x1D538, true},
      {"hole in the double-struck alphabet", 0x1D53A, false},
      {"emoji the font lacks", 0x1F624, false},
      {"emoji the font has", 0x1F600, true},
      {"ideograph of the supplementary plane", 0x20000, false},
      {"last code point", 0x10FFFF, false},
      {"past the last code point", 0x110000, false},
  };
  std::vector<UINT32> codePoints;
  for (const Case& c : cases) codePoints.push_back(c.codePoint);
  // Starts from a value no row expects, so an entry the call leaves unwritten shows up. A
  // character without a glyph must be written as 0, and must not fail the call for the others.
  std::vector<UINT16> glyphs(codePoints.size(), 0xFFFF);
  ASSERT_EQ(face->GetGlyphIndices(codePoints.data(), static_cast<UINT32>(codePoints.size()), glyphs.data()), S_OK);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(glyphs[i], ft.Glyph(cases[i].codePoint));
    EXPECT_EQ(glyphs[i] != 0, cases[i].present);
  }
  EXPECT_EQ(face->GetGlyphIndices(nullptr, 1, glyphs.data()), E_INVALIDARG);
  EXPECT_EQ(face->GetGlyphIndices(codePoints.data(), 1, nullptr), E_INVALIDARG);
  // With a count of zero neither array is needed, so null is accepted for both; with a count of
  // one, either null is an error.
  EXPECT_EQ(face->GetGlyphIndices(nullptr, 0, nullptr), S_OK);
}

TEST_F(FontFaceTest, DesignGlyphMetricsAreInFontUnits) {
  FreeTypeFace ft("DejaVu Sans");
  ComPtr<IDWriteFontFace> face = dwrite_test::FaceFor(factory_.Get(), LogFont(u"DejaVu Sans"));
  ASSERT_TRUE(face);
  DWRITE_FONT_METRICS fm{};
  face->GetMetrics(&fm);
  // The list includes a blank glyph, whose box has no size but which still has an advance, and a
  // character beyond the 16-bit range.
  for (char32_t c : {U'A', U'g', U'W', U' ', U'\u00E9', U'\U0001D538'}) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    UINT16 glyph = static_cast<UINT16>(ft.Glyph(c));
    ASSERT_NE(glyph, 0);
    DWRITE_GLYPH_METRICS m{};
    ASSERT_EQ(face->GetDesignGlyphMetrics(&glyph, 1, &m, FALSE), S_OK);
    ASSERT_EQ(FT_Load_Glyph(ft.get(), glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    // Refers into the face's glyph slot, so it holds only until the next FT_Load_Glyph on ft.
    const FT_Glyph_Metrics& g = ft->glyph->metrics;
    EXPECT_EQ(m.advanceWidth, static_cast<UINT32>(g.horiAdvance));
    EXPECT_EQ(m.leftSideBearing, g.horiBearingX);
    // Bearings and box add up to the advance: an advance of 1400 with a left bearing of 100 and a
    // box 1200 wide leaves 100 on the right. A bearing may be negative where ink overhangs.
    EXPECT_EQ(m.leftSideBearing + (g.width) + m.rightSideBearing, g.horiAdvance);
    EXPECT_EQ(m.topSideBearing + g.height + m.bottomSideBearing, static_cast<FT_Pos>(m.advanceHeight));
    // Both values are measured along the vertical, so their difference is the height of the box's
    // top above the baseline: an origin at 1900 with a top bearing of 400 puts it at 1500.
    EXPECT_EQ(m.verticalOriginY - m.topSideBearing, g.horiBearingY);
  }
  // Glyph indices run from 0 to the count less one, so the count itself is the first index to be
  // refused.
  UINT16 pastTheEnd = face->GetGlyphCount();
  DWRITE_GLYPH_METRICS m{};
  EXPECT_EQ(face->GetDesignGlyphMetrics(&pastTheEnd, 1, &m, FALSE), E_INVALIDARG);
}

TEST_F(FontFaceTest, LogFontRoundTripKeepsWeightItalicAndFaceName) {
  for (const FontRow& row : kDejaVuRows) {
    SCOPED_TRACE(row.name);
    ComPtr<IDWriteFont> font = FontFor(LogFont(row.face, row.weight, row.italic));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetWeight(), row.weight);
    // Compares only slanted against upright, since lfItalic has one flag for both oblique and
    // italic styles and the table has a row of each.
    EXPECT_EQ(font->GetStyle() != DWRITE_FONT_STYLE_NORMAL, row.italic != 0);
    LOGFONTW back{};
    BOOL system = FALSE;
    ASSERT_EQ(interop_->ConvertFontToLOGFONT(font.Get(), &back, &system), S_OK);
    EXPECT_EQ(back.lfWeight, row.weight);
    EXPECT_EQ(back.lfItalic, row.italic);
    EXPECT_EQ(std::u16string(back.lfFaceName), row.face);
    EXPECT_TRUE(system);
  }
}

TEST_F(FontFaceTest, WeightZeroIsNormalAndAFaceNameNeedNotEndInTheBuffer) {
  LOGFONTW dontCare = LogFont(u"DejaVu Serif", FW_DONTCARE);
  LOGFONTW unterminated = LogFont(u"DejaVu Sans");
  // Fills the whole array, leaving no terminator, so a reader must stop at the array's end. The
  // name no longer means DejaVu Sans, so only the weight of the font that comes back is checked.
  std::fill(std::begin(unterminated.lfFaceName), std::end(unterminated.lfFaceName), u'x');
  struct Case {
    const char* name;
    LOGFONTW lf;
    LONG weight;
  };
  for (const Case& c : {Case{"weight zero", dontCare, FW_NORMAL}, Case{"32 units of name", unterminated, FW_NORMAL}}) {
    SCOPED_TRACE(c.name);
    ComPtr<IDWriteFont> font = FontFor(c.lf);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetWeight(), c.weight);
  }
}

// A face the machine lacks is answered with fontconfig's substitute, a
// usable font; the caller cannot tell.
TEST_F(FontFaceTest, AFaceTheMachineLacksGivesItsBestSubstitute) {
  ComPtr<IDWriteFont> font = FontFor(LogFont(u"Velnora Imaginary Grotesk", FW_BOLD));
  ASSERT_TRUE(font);
  BOOL has = FALSE;
  EXPECT_EQ(font->HasCharacter('W', &has), S_OK);
  EXPECT_TRUE(has);
  ComPtr<IDWriteFontFace> face;
  ASSERT_EQ(font->CreateFontFace(face.ReleaseAndGetAddressOf()), S_OK);
  DWRITE_FONT_METRICS m{};
  face->GetMetrics(&m);
  // Which font fontconfig substitutes depends on the machine, so only properties of a usable font
  // are tested, not exact values.
  EXPECT_GT(m.designUnitsPerEm, 0);
  EXPECT_GT(m.ascent, 0);
}

TEST_F(FontFaceTest, BadArgumentsAndArmedFaultsFail) {
  ComPtr<IDWriteFont> font;
  EXPECT_EQ(interop_->CreateFontFromLOGFONT(nullptr, font.ReleaseAndGetAddressOf()), E_INVALIDARG);
  EXPECT_FALSE(font);
  LOGFONTW lf = LogFont(u"DejaVu Sans");
  EXPECT_EQ(interop_->CreateFontFromLOGFONT(&lf, nullptr), E_INVALIDARG);
  // Makes the first following call of that name fail with the given code. FontFor makes the same
  // call below and succeeds, which shows that the fault is spent after one use.
  winplat::test::FailCallHr("IDWriteGdiInterop::CreateFontFromLOGFONT", 1, E_OUTOFMEMORY);
  EXPECT_EQ(interop_->CreateFontFromLOGFONT(&lf, font.ReleaseAndGetAddressOf()), E_OUTOFMEMORY);
  EXPECT_FALSE(font);
  font = FontFor(lf);
  ASSERT_TRUE(font);
  winplat::test::FailCallHr("IDWriteFont::CreateFontFace", 1, E_FAIL);
  ComPtr<IDWriteFontFace> face;
  EXPECT_EQ(font->CreateFontFace(face.ReleaseAndGetAddressOf()), E_FAIL);
  EXPECT_FALSE(face);
  // Armed directly before the call it is meant for, because another allocation in between could
  // use it up.
  winplat::test::FailAllocation(1);
  EXPECT_EQ(font->CreateFontFace(face.ReleaseAndGetAddressOf()), E_OUTOFMEMORY);
  EXPECT_FALSE(face);
}

// The face keeps what it needs: it works after the factory, the bridge and
// the font that made it are gone.
TEST_F(FontFaceTest, AFaceOutlivesTheObjectsThatMadeIt) {
  ComPtr<IDWriteFontFace> face = dwrite_test::FaceFor(factory_.Get(), LogFont(u"DejaVu Sans"));
  ASSERT_TRUE(face);
  // The font and the bridge inside FaceFor went when it returned; these two resets drop the
  // fixture's references, leaving the face on its own.
  interop_.Reset();
  factory_.Reset();
  UINT32 cp = 'O';
  UINT16 glyph = 0;
  ASSERT_EQ(face->GetGlyphIndices(&cp, 1, &glyph), S_OK);
  dwrite_test::RecordingSink sink;
  EXPECT_EQ(face->GetGlyphRunOutline(20, &glyph, nullptr, nullptr, 1, FALSE, FALSE, &sink), S_OK);
  // The fill mode alone would be one call, so more than two means that a figure was really drawn.
  EXPECT_GT(sink.calls.size(), 2u);
}

}  // namespace
