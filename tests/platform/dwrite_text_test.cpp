// The factory, text formats and text layouts: what a layout measures,
// against the advances FreeType gives for the same font.
#include "dwrite_support.h"

#include <winplat/testctl.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using dwrite_test::FreeTypeFace;

TEST(DWriteFactory, SharedIsOneObjectIsolatedIsNew) {
  ComPtr<IDWriteFactory> shared1 = dwrite_test::NewFactory(DWRITE_FACTORY_TYPE_SHARED);
  ComPtr<IDWriteFactory> shared2 = dwrite_test::NewFactory(DWRITE_FACTORY_TYPE_SHARED);
  ComPtr<IDWriteFactory> isolated1 = dwrite_test::NewFactory(DWRITE_FACTORY_TYPE_ISOLATED);
  ComPtr<IDWriteFactory> isolated2 = dwrite_test::NewFactory(DWRITE_FACTORY_TYPE_ISOLATED);
  ASSERT_TRUE(shared1 && shared2 && isolated1 && isolated2);
  // Both references are held at the same time, so equal addresses mean one object and not memory
  // used again after a release.
  EXPECT_EQ(shared1.Get(), shared2.Get());
  EXPECT_NE(isolated1.Get(), isolated2.Get());
  EXPECT_NE(isolated1.Get(), shared1.Get());
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IID_IUnknown, unknown.ReleaseAndGetAddressOf()), S_OK);
  // The pointers have different interface types, so they are compared as plain addresses.
  EXPECT_EQ(static_cast<void*>(unknown.Get()), static_cast<void*>(shared1.Get()));
}

TEST(DWriteFactory, BadRequestsFail) {
  struct Case {
    const char* name;
    DWRITE_FACTORY_TYPE type;
    const IID* iid;
    HRESULT expected;
  };
  const Case cases[] = {
      {"an interface the factory is not", DWRITE_FACTORY_TYPE_SHARED, &IID_IDWriteFont, E_NOINTERFACE},
      {"a layout's interface, isolated", DWRITE_FACTORY_TYPE_ISOLATED, &IID_IDWriteTextLayout, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as a value that is not null, to show that a failed call clears the output. It is
    // never dereferenced, and a raw pointer is used because a ComPtr would try to release it.
    IUnknown* factory = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(DWriteCreateFactory(c.type, *c.iid, &factory), c.expected);
    EXPECT_EQ(factory, nullptr);
  }
  EXPECT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IID_IDWriteFactory, nullptr), E_INVALIDARG);
  winplat::test::FailCallHr("DWriteCreateFactory", 1, E_OUTOFMEMORY);
  IUnknown* factory = nullptr;
  EXPECT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IID_IDWriteFactory, &factory), E_OUTOFMEMORY);
  EXPECT_EQ(factory, nullptr);
  // These tests have no fixture to clean up after them, so the fault state is reset by hand.
  winplat::test::ResetFaults();
}

// Pairs layouts from an isolated factory with FreeType's face of the same family. Width and
// LineHeight work out from FreeType what Measure should report for the layer.
class TextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winplat::test::ResetFaults();
    factory_ = dwrite_test::NewFactory();
    ASSERT_TRUE(factory_);
    ASSERT_TRUE(ft_.get()) << ft_.path();
  }
  void TearDown() override { winplat::test::ResetFaults(); }

  ComPtr<IDWriteTextFormat> Format(FLOAT size, const WCHAR* family = u"DejaVu Sans") {
    ComPtr<IDWriteTextFormat> format;
    EXPECT_EQ(factory_->CreateTextFormat(family, nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                         DWRITE_FONT_STRETCH_NORMAL, size, u"", format.ReleaseAndGetAddressOf()),
              S_OK);
    return format;
  }
  // The box is a million units each way, so no line wraps and only breaks in the text itself start
  // a new one. On failure the metrics stay zero and the failure has already been reported.
  DWRITE_TEXT_METRICS Measure(const std::u16string& text, FLOAT size) {
    DWRITE_TEXT_METRICS m{};
    ComPtr<IDWriteTextFormat> format = Format(size);
    ComPtr<IDWriteTextLayout> layout;
    EXPECT_EQ(factory_->CreateTextLayout(text.data(), static_cast<UINT32>(text.size()), format.Get(), 1e6f, 1e6f,
                                         layout.ReleaseAndGetAddressOf()),
              S_OK);
    if (layout) {
      EXPECT_EQ(layout->GetMetrics(&m), S_OK);
    }
    return m;
  }
  // The width FreeType's advances give for these characters at `size`.
  double Width(const std::u32string& text, double size) {
    double units = 0;
    // Sums whole font units and scales once at the end: 3000 units at size 96 with 2048 to the em
    // make 140.625. Nothing is added for kerning, so the layout has to place glyphs by their plain
    // advances to match.
    for (char32_t c : text) units += ft_.Advance(ft_.Glyph(c));
    return units * size / ft_->units_per_EM;
  }
  // FreeType's height is the distance between baselines, so the font's line gap is part of each
  // line.
  double LineHeight(double size) { return ft_->height * size / ft_->units_per_EM; }

  ComPtr<IDWriteFactory> factory_;
  FreeTypeFace ft_{"DejaVu Sans"};
};

TEST_F(TextLayoutTest, WidthIsTheSumOfAdvancesWithoutTrailingWhiteSpace) {
  struct Case {
    const char* name;
    std::u16string text;
    // UTF-32, so that a character needing two UTF-16 units in the text counts as one glyph here.
    std::u32string inked;  // what the width covers
    std::u32string whole;  // what the width with trailing white space covers
    UINT32 lines;
  };
  // Widths come from the widest line, and line break characters add nothing. In the row with three
  // lines the second decides: WWWW without its trailing blank and the same with it. Empty text
  // still has one line, and a break at the very end opens another, empty one.
  const Case cases[] = {
      {"a word", u"Velnora", U"Velnora", U"Velnora", 1},
      {"trailing blanks", u"Velnora   ", U"Velnora", U"Velnora   ", 1},
      {"leading blanks count", u"  Velnora", U"  Velnora", U"  Velnora", 1},
      {"blanks between words count", u"CONFIDENTIAL COPY \t", U"CONFIDENTIAL COPY", U"CONFIDENTIAL COPY \t", 1},
      {"no-break and ideographic spaces trail too", u"Draft\u00A0\u3000", U"Draft", U"Draft\u00A0\u3000", 1},
      {"only blanks", u"   ", U"", U"   ", 1},
      {"nothing", u"", U"", U"", 1},
      {"a character beyond the plane is one glyph", u"A\U0001D538B", U"A\U0001D538B", U"A\U0001D538B", 1},
      {"the widest line", u"ab  \r\nWWWW \nc", U"WWWW", U"WWWW ", 3},
      {"a final break opens a line", u"Top\n", U"Top", U"Top", 2},
  };
  const FLOAT size = 96;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DWRITE_TEXT_METRICS m = Measure(c.text, size);
    // At widths above 1024 neighbouring floats are already about 1.2e-4 apart, so the tolerance is
    // wider than for outline points.
    EXPECT_NEAR(m.width, Width(c.inked, size), 1e-3);
    EXPECT_NEAR(m.widthIncludingTrailingWhitespace, Width(c.whole, size), 1e-3);
    EXPECT_EQ(m.lineCount, c.lines);
    // Lines without ink count in full: "Top" with a final break is two line heights tall.
    EXPECT_NEAR(m.height, c.lines * LineHeight(size), 1e-3);
    EXPECT_EQ(m.left, 0);
    EXPECT_EQ(m.top, 0);
    // The box width comes back as it was passed in, not shrunk to the text.
    EXPECT_EQ(m.layoutWidth, 1e6f);
  }
}

TEST_F(TextLayoutTest, WidthGrowsWithTheFormatsSize) {
  const std::u16string text = u"Watermark ";
  DWRITE_TEXT_METRICS small = Measure(text, 12), large = Measure(text, 300);
  // The text ends in a blank that this width must leave out, so the expected string has none.
  EXPECT_NEAR(small.width, Width(U"Watermark", 12), 1e-4);
  EXPECT_NEAR(large.width, Width(U"Watermark", 300), 1e-3);
  // The sizes are 12 and 300, so the ratio is 25. Widths rounded to whole pixels or hinted at the
  // small size would miss it.
  EXPECT_NEAR(large.width / small.width, 25.0, 1e-4);
}

TEST_F(TextLayoutTest, LineMetricsSplitTheTextAtItsBreaks) {
  const std::u16string text = u"ab  \r\ncd\n";
  ComPtr<IDWriteTextFormat> format = Format(20);
  ComPtr<IDWriteTextLayout> layout;
  ASSERT_EQ(factory_->CreateTextLayout(text.data(), static_cast<UINT32>(text.size()), format.Get(), 500, 500,
                                       layout.ReleaseAndGetAddressOf()),
            S_OK);
  UINT32 count = 0;
  // With no buffer the call fails but still reports how many lines there are, so a caller can ask
  // first and allocate afterwards.
  EXPECT_EQ(layout->GetLineMetrics(nullptr, 0, &count), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_EQ(count, 3u);
  DWRITE_LINE_METRICS lines[3] = {};
  ASSERT_EQ(layout->GetLineMetrics(lines, 3, &count), S_OK);
  struct Expected {
    UINT32 length, trailing, newline;
  };
  // The first line has 2 letters, 2 blanks and a two-unit break: length 6, with blanks and break
  // counted separately. The second has 2 letters and a one-unit break. The last is empty, opened
  // by the final break. The lengths add up to the 9 units of the text.
  const Expected expected[] = {{6, 2, 2}, {3, 0, 1}, {0, 0, 0}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    EXPECT_EQ(lines[i].length, expected[i].length);
    EXPECT_EQ(lines[i].trailingWhitespaceLength, expected[i].trailing);
    EXPECT_EQ(lines[i].newlineLength, expected[i].newline);
    EXPECT_NEAR(lines[i].height, LineHeight(20), 1e-4);
  }
}

TEST_F(TextLayoutTest, AFormatKeepsWhatItWasMadeWith) {
  ComPtr<IDWriteTextFormat> format;
  ASSERT_EQ(factory_->CreateTextFormat(u"DejaVu Serif", nullptr, DWRITE_FONT_WEIGHT_BOLD, DWRITE_FONT_STYLE_ITALIC,
                                       DWRITE_FONT_STRETCH_CONDENSED, 150, u"de-DE", format.ReleaseAndGetAddressOf()),
            S_OK);
  EXPECT_EQ(format->GetFontWeight(), DWRITE_FONT_WEIGHT_BOLD);
  EXPECT_EQ(format->GetFontStyle(), DWRITE_FONT_STYLE_ITALIC);
  EXPECT_EQ(format->GetFontStretch(), DWRITE_FONT_STRETCH_CONDENSED);
  EXPECT_EQ(format->GetFontSize(), 150);
  // The length leaves out the terminator, so a buffer needs one unit more: 13 for this name. With
  // 12 the name alone would fit but the call must still fail.
  ASSERT_EQ(format->GetFontFamilyNameLength(), 12u);
  WCHAR name[13];
  ASSERT_EQ(format->GetFontFamilyName(name, 13), S_OK);
  EXPECT_EQ(std::u16string(name), u"DejaVu Serif");
  EXPECT_EQ(format->GetFontFamilyName(name, 12), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
  // Five units of locale name and the terminator.
  WCHAR locale[6];
  ASSERT_EQ(format->GetLocaleName(locale, 6), S_OK);
  EXPECT_EQ(std::u16string(locale), u"de-DE");

  // A layout answers for its format, and is one.
  ComPtr<IDWriteTextLayout> layout;
  ASSERT_EQ(factory_->CreateTextLayout(u"x", 1, format.Get(), 10, 10, layout.ReleaseAndGetAddressOf()), S_OK);
  // The layout was given no size of its own, so this can only come from the format it was made
  // with.
  EXPECT_EQ(layout->GetFontSize(), 150);
  ComPtr<IDWriteTextFormat> asFormat;
  // The same object must answer as a text format, and the weight read through that interface is
  // still the format's.
  ASSERT_EQ(layout->QueryInterface(IID_IDWriteTextFormat, reinterpret_cast<void**>(asFormat.ReleaseAndGetAddressOf())),
            S_OK);
  EXPECT_EQ(asFormat->GetFontWeight(), DWRITE_FONT_WEIGHT_BOLD);
  ComPtr<IDWriteFont> notAFont;
  EXPECT_EQ(layout->QueryInterface(IID_IDWriteFont, reinterpret_cast<void**>(notAFont.ReleaseAndGetAddressOf())),
            E_NOINTERFACE);
}

TEST_F(TextLayoutTest, BadFormatsAreRefused) {
  struct Case {
    const char* name;
    const WCHAR* family;
    DWRITE_FONT_WEIGHT weight;
    DWRITE_FONT_STYLE style;
    DWRITE_FONT_STRETCH stretch;
    FLOAT size;
    const WCHAR* locale;
  };
  // Valid defaults, so that each row below has a single bad argument and the error can only be due
  // to that one.
  const auto normalWeight = DWRITE_FONT_WEIGHT_NORMAL;
  const auto normalStyle = DWRITE_FONT_STYLE_NORMAL;
  const auto normalStretch = DWRITE_FONT_STRETCH_NORMAL;
  // The numeric rows sit right at the limits: weights 0 and 1000 lie on either side of 1 to 999,
  // style 3 follows italic, and stretch 10 follows the widest, 9. Not-a-number has a row of its
  // own because it compares false with everything, so a test such as size <= 0 alone would let it
  // through.
  const Case cases[] = {
      {"no family", nullptr, normalWeight, normalStyle, normalStretch, 10, u""},
      {"no locale", u"DejaVu Sans", normalWeight, normalStyle, normalStretch, 10, nullptr},
      {"size zero", u"DejaVu Sans", normalWeight, normalStyle, normalStretch, 0, u""},
      {"negative size", u"DejaVu Sans", normalWeight, normalStyle, normalStretch, -4, u""},
      {"size not a number", u"DejaVu Sans", normalWeight, normalStyle, normalStretch, NAN, u""},
      {"infinite size", u"DejaVu Sans", normalWeight, normalStyle, normalStretch, INFINITY, u""},
      {"weight zero", u"DejaVu Sans", static_cast<DWRITE_FONT_WEIGHT>(0), normalStyle, normalStretch, 10, u""},
      {"weight 1000", u"DejaVu Sans", static_cast<DWRITE_FONT_WEIGHT>(1000), normalStyle, normalStretch, 10, u""},
      {"unknown style", u"DejaVu Sans", normalWeight, static_cast<DWRITE_FONT_STYLE>(3), normalStretch, 10, u""},
      {"undefined stretch", u"DejaVu Sans", normalWeight, normalStyle, DWRITE_FONT_STRETCH_UNDEFINED, 10, u""},
      {"stretch past the widest", u"DejaVu Sans", normalWeight, normalStyle, static_cast<DWRITE_FONT_STRETCH>(10), 10,
       u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IDWriteTextFormat> format;
    EXPECT_EQ(factory_->CreateTextFormat(c.family, nullptr, c.weight, c.style, c.stretch, c.size, c.locale,
                                         format.ReleaseAndGetAddressOf()),
              E_INVALIDARG);
    // A refused request must not leave an object behind in the output.
    EXPECT_FALSE(format);
  }
}

TEST_F(TextLayoutTest, BadLayoutRequestsAreRefused) {
  // A valid format shared by the rows, so that a refusal comes from the one argument a row spoils.
  ComPtr<IDWriteTextFormat> format = Format(10);
  struct Case {
    const char* name;
    const WCHAR* text;
    UINT32 length;
    IDWriteTextFormat* format;
    FLOAT maxWidth;
  };
  const Case cases[] = {
      {"no text for a length", nullptr, 3, format.Get(), 10},
      {"no format", u"abc", 3, nullptr, 10},
      {"negative width", u"abc", 3, format.Get(), -1},
      {"width not a number", u"abc", 3, format.Get(), NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IDWriteTextLayout> layout;
    EXPECT_EQ(factory_->CreateTextLayout(c.text, c.length, c.format, c.maxWidth, 10, layout.ReleaseAndGetAddressOf()),
              E_INVALIDARG);
    EXPECT_FALSE(layout);
  }
  // The fault is tied to GetMetrics by name, so creating the layout in between does not use it up.
  winplat::test::FailCallHr("IDWriteTextLayout::GetMetrics", 1, E_FAIL);
  ComPtr<IDWriteTextLayout> layout;
  ASSERT_EQ(factory_->CreateTextLayout(u"abc", 3, format.Get(), 10, 10, layout.ReleaseAndGetAddressOf()), S_OK);
  DWRITE_TEXT_METRICS m{};
  EXPECT_EQ(layout->GetMetrics(&m), E_FAIL);
  // The fault is spent and the layout is unharmed by the failed call: the same object measures
  // normally.
  EXPECT_EQ(layout->GetMetrics(&m), S_OK);
}

// A family the machine lacks is laid out in fontconfig's substitute, so the
// text still measures; the caller cannot tell.
TEST_F(TextLayoutTest, AFamilyTheMachineLacksStillMeasures) {
  ComPtr<IDWriteTextFormat> format = Format(50, u"Velnora Imaginary Grotesk");
  ComPtr<IDWriteTextLayout> layout;
  ASSERT_EQ(factory_->CreateTextLayout(u"Copy", 4, format.Get(), 1000, 1000, layout.ReleaseAndGetAddressOf()), S_OK);
  DWRITE_TEXT_METRICS m{};
  ASSERT_EQ(layout->GetMetrics(&m), S_OK);
  // The substitute depends on the machine, so there is no FreeType reference to compare with and
  // only a size above zero is asked for.
  EXPECT_GT(m.width, 0);
  EXPECT_GT(m.height, 0);
}

// A layout made by an isolated factory keeps its fonts after the factory
// is released.
TEST_F(TextLayoutTest, ALayoutOutlivesItsFactory) {
  ComPtr<IDWriteTextFormat> format = Format(40);
  ComPtr<IDWriteTextLayout> layout;
  ASSERT_EQ(factory_->CreateTextLayout(u"Velnora", 7, format.Get(), 1000, 1000, layout.ReleaseAndGetAddressOf()), S_OK);
  // The layout has to hold for itself what it needs of both objects. Their references are dropped
  // before the first measurement, so metrics worked out only on demand are covered too.
  format.Reset();
  factory_.Reset();
  DWRITE_TEXT_METRICS m{};
  ASSERT_EQ(layout->GetMetrics(&m), S_OK);
  // Checked against the full expected width, not just above zero, so falling back to another font
  // after the release would be noticed.
  EXPECT_NEAR(m.width, Width(U"Velnora", 40), 1e-3);
}

}  // namespace
