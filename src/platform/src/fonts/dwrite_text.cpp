// Text formats and layouts. A layout sets its text on one line per hard
// line break, in the format's font, and measures it by the sum of the
// glyphs' design advances at the format's size.
#include "fonts/dwrite_objects.h"

#include <algorithm>

namespace winplat::detail {
namespace {

// Each of these ends a line by itself. Joining CR LF into one break is left to LayOut, which can
// see the next code point.
bool IsLineBreak(char32_t c) {
  return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Unicode's white space, less the line breaks.
bool IsWhitespace(char32_t c) {
  // No-break spaces such as U+00A0 count too, so at the end of a line they are left out of its
  // width like ordinary spaces.
  return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

struct CodePoint {
  char32_t value;
  // 2 for a surrogate pair, else 1. The units of all points add up to the length of the text,
  // which lets LayOut report lengths in UTF-16 units while it walks code points.
  UINT32 units;  // UTF-16 units it takes
};

// A lone surrogate counts as U+FFFD, as DirectWrite renders it.
std::vector<CodePoint> CodePointsOf(const std::u16string& text) {
  std::vector<CodePoint> points;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t u = text[i];
    // The bound is tested before the next unit is read, so a high surrogate at the very end of the
    // text falls through to the lone surrogate case.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      points.push_back({0x10000 + ((char32_t(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00), 2});
      // Steps over the low half, which would otherwise be counted again as a lone surrogate.
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      points.push_back({0xFFFD, 1});
    } else {
      points.push_back({u, 1});
    }
  }
  return points;
}

// Lengths are in UTF-16 units and widths in the units of the font size. The widths stay double so
// that rounding to FLOAT happens only once, when TextLayout reports them.
struct Line {
  UINT32 length = 0;  // UTF-16 units, the newline included
  UINT32 trailingWhitespaceLength = 0;
  UINT32 newlineLength = 0;
  double width = 0;  // without trailing white space
  double fullWidth = 0;
};

// Splits the text at its hard line breaks (CR LF being one) and measures
// each line; text that ends in a break ends with an empty line.
std::vector<Line> LayOut(const std::u16string& text, const Face& face, double size) {
  std::vector<CodePoint> points = CodePointsOf(text);
  std::vector<uint16_t> glyphs;
  // Breaks get a placeholder glyph so that `glyphs` and `advances` keep the same indices as
  // `points`; their advance is never read. A character the face lacks also gets glyph 0 and is
  // measured with that glyph's advance.
  for (const CodePoint& p : points) glyphs.push_back(IsLineBreak(p.value) ? 0 : face.GlyphIndex(p.value));
  std::vector<int32_t> advances;
  // If the advances cannot be read, every glyph measures zero. The text is still split into lines
  // with correct lengths, and the loop below can index `advances` without a check.
  if (!face.Advances(glyphs, &advances)) advances.assign(glyphs.size(), 0);
  const double scale = size / face.Info().unitsPerEm;

  // Starts with one line, so even an empty text yields a line, with zero lengths and widths.
  std::vector<Line> lines(1);
  // Width of the white space seen since the last visible character on the current line.
  double trailing = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    // Bound afresh on each pass, because the emplace_back below may move the lines and leave this
    // reference dangling.
    Line& line = lines.back();
    const CodePoint& p = points[i];
    line.length += p.units;
    if (IsLineBreak(p.value)) {
      line.newlineLength = p.units;
      // Takes the LF together with its CR. "a\r\nb" gives a line of length 3 with a newline of 2,
      // then a line of length 1; without this step an empty line would stand between them.
      if (p.value == 0x0D && i + 1 < points.size() && points[i + 1].value == 0x0A) {
        ++i;
        line.length += 1;
        line.newlineLength += 1;
      }
      // Opens the next line at once, even when no text follows. `line` must not be used after
      // this.
      lines.emplace_back();
      trailing = 0;
      continue;
    }
    double advance = advances[i] * scale;
    line.fullWidth += advance;
    if (IsWhitespace(p.value)) {
      line.trailingWhitespaceLength += p.units;
      trailing += advance;
    } else {
      // A visible character turns the white space before it into inner space, so both trailing
      // counts start over.
      line.trailingWhitespaceLength = 0;
      trailing = 0;
    }
    // With letters 5 wide and spaces 3, "ab" and two spaces give a full width of 16 and a width of
    // 10. A following "c" brings both to 21. A line of nothing but spaces has width 0.
    line.width = line.fullWidth - trailing;
  }
  return lines;
}

// The format's slots over its values, for formats and layouts alike.
template <class Base>
class FormatMethods : public Base {
 public:
  // The values are fixed from here on: `values_` is const and the setters below refuse.
  explicit FormatMethods(TextFormatValues values) : values_(std::move(values)) {}

  // A layout's interface has these also per text range; its own class
  // answers those.
  using Base::GetFontCollection;
  using Base::GetFontFamilyName;
  using Base::GetFontFamilyNameLength;
  using Base::GetFontSize;
  using Base::GetFontStretch;
  using Base::GetFontStyle;
  using Base::GetFontWeight;
  using Base::GetLocaleName;
  using Base::GetLocaleNameLength;

  // None of these setters stores anything, so the constant answers of the getters below stay true
  // for the object's whole life.
  STDMETHODIMP SetTextAlignment(DWRITE_TEXT_ALIGNMENT) override { return E_NOTIMPL; }
  STDMETHODIMP SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT) override { return E_NOTIMPL; }
  STDMETHODIMP SetWordWrapping(DWRITE_WORD_WRAPPING) override { return E_NOTIMPL; }
  STDMETHODIMP SetReadingDirection(DWRITE_READING_DIRECTION) override { return E_NOTIMPL; }
  STDMETHODIMP SetFlowDirection(DWRITE_FLOW_DIRECTION) override { return E_NOTIMPL; }
  STDMETHODIMP SetIncrementalTabStop(FLOAT) override { return E_NOTIMPL; }
  STDMETHODIMP SetTrimming(const DWRITE_TRIMMING*, IDWriteInlineObject*) override { return E_NOTIMPL; }
  STDMETHODIMP SetLineSpacing(DWRITE_LINE_SPACING_METHOD, FLOAT, FLOAT) override { return E_NOTIMPL; }
  STDMETHODIMP_(DWRITE_TEXT_ALIGNMENT) GetTextAlignment() override { return DWRITE_TEXT_ALIGNMENT_LEADING; }
  STDMETHODIMP_(DWRITE_PARAGRAPH_ALIGNMENT) GetParagraphAlignment() override { return DWRITE_PARAGRAPH_ALIGNMENT_NEAR; }
  STDMETHODIMP_(DWRITE_WORD_WRAPPING) GetWordWrapping() override { return DWRITE_WORD_WRAPPING_WRAP; }
  STDMETHODIMP_(DWRITE_READING_DIRECTION) GetReadingDirection() override {
    return DWRITE_READING_DIRECTION_LEFT_TO_RIGHT;
  }
  STDMETHODIMP_(DWRITE_FLOW_DIRECTION) GetFlowDirection() override { return DWRITE_FLOW_DIRECTION_TOP_TO_BOTTOM; }
  // The tab stop follows the font size: 48 for a size of 12. It is only reported; LayOut measures
  // a tab by its glyph's advance like any other character.
  STDMETHODIMP_(FLOAT) GetIncrementalTabStop() override { return 4 * values_.size; }
  STDMETHODIMP GetTrimming(DWRITE_TRIMMING* options, IDWriteInlineObject** sign) override {
    if (!options || !sign) return E_INVALIDARG;
    *options = {DWRITE_TRIMMING_GRANULARITY_NONE, 0, 0};
    *sign = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetLineSpacing(DWRITE_LINE_SPACING_METHOD* method, FLOAT* spacing, FLOAT* baseline) override {
    if (!method || !spacing || !baseline) return E_INVALIDARG;
    *method = DWRITE_LINE_SPACING_METHOD_DEFAULT;
    *spacing = 0;
    *baseline = 0;
    return S_OK;
  }
  STDMETHODIMP GetFontCollection(IDWriteFontCollection** collection) override {
    if (collection) *collection = nullptr;
    return E_NOTIMPL;
  }
  // Leaves out the terminator, which GetFontFamilyName does copy, so a caller needs a buffer one
  // unit longer than this. The locale name pair works the same way.
  STDMETHODIMP_(UINT32) GetFontFamilyNameLength() override { return static_cast<UINT32>(values_.family.size()); }
  STDMETHODIMP GetFontFamilyName(WCHAR* name, UINT32 size) override { return CopyName(values_.family, name, size); }
  STDMETHODIMP_(DWRITE_FONT_WEIGHT) GetFontWeight() override { return values_.weight; }
  STDMETHODIMP_(DWRITE_FONT_STYLE) GetFontStyle() override { return values_.style; }
  STDMETHODIMP_(DWRITE_FONT_STRETCH) GetFontStretch() override { return values_.stretch; }
  STDMETHODIMP_(FLOAT) GetFontSize() override { return values_.size; }
  STDMETHODIMP_(UINT32) GetLocaleNameLength() override { return static_cast<UINT32>(values_.locale.size()); }
  STDMETHODIMP GetLocaleName(WCHAR* name, UINT32 size) override { return CopyName(values_.locale, name, size); }

 protected:
  const TextFormatValues values_;
};

// Adds only the interface query; everything else a format answers comes from FormatMethods.
class TextFormat final : public FormatMethods<RefCounted<IDWriteTextFormat>> {
 public:
  using FormatMethods::FormatMethods;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return AnswerQuery<IDWriteTextFormat>(riid, ppv); }
};

// Measures the text once, when it is built, and keeps only the resulting lines, not the text. The
// metrics calls work from those lines, the face and the font size.
class TextLayout final : public FormatMethods<RefCounted<IDWriteTextLayout>> {
 public:
  TextLayout(TextFormatValues values, const std::u16string& text, std::shared_ptr<Face> face, FLOAT maxWidth,
             FLOAT maxHeight)
      : FormatMethods(std::move(values)), face_(std::move(face)), maxWidth_(maxWidth), maxHeight_(maxHeight) {
    // Uses the members and not the parameters, since `values` and `face` have been moved from by
    // now. The face must not be null, because LayOut dereferences it.
    lines_ = LayOut(text, *face_, values_.size);
  }

  // The format's getters stay callable beside the per-range ones a layout
  // adds under the same names.
  using FormatMethods::GetFontCollection;
  using FormatMethods::GetFontFamilyName;
  using FormatMethods::GetFontFamilyNameLength;
  using FormatMethods::GetFontSize;
  using FormatMethods::GetFontStretch;
  using FormatMethods::GetFontStyle;
  using FormatMethods::GetFontWeight;
  using FormatMethods::GetLocaleName;
  using FormatMethods::GetLocaleNameLength;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    // A layout is also a text format, so it answers for both interfaces.
    return AnswerQuery<IDWriteTextLayout, IDWriteTextFormat>(riid, ppv);
  }

  // Changes only the limit that GetMetrics reports. Lines break solely at hard breaks, so a new
  // limit needs no fresh layout.
  STDMETHODIMP SetMaxWidth(FLOAT maxWidth) override { return SetLimit(maxWidth, &maxWidth_); }
  STDMETHODIMP SetMaxHeight(FLOAT maxHeight) override { return SetLimit(maxHeight, &maxHeight_); }
  // Formatting per range is refused throughout, which is what lets LayOut measure the whole text
  // with one face and one size.
  STDMETHODIMP SetFontCollection(IDWriteFontCollection*, DWRITE_TEXT_RANGE) override { return E_NOTIMPL; }
  STDMETHODIMP SetFontFamilyName(const WCHAR*, DWRITE_TEXT_RANGE) override { return E_NOTIMPL; }
  STDMETHODIMP SetFontWeight(DWRITE_FONT_WEIGHT, DWRITE_TEXT_RANGE) override { return E_NOTIMPL; }
  STDMETHODIMP SetFontStyle(DWRITE_FONT_STYLE, DWRITE_TEXT_RANGE) override { return E_NOTIMPL; }
  STDMETHODIMP SetFontStretch(DWRITE_FONT_STRETCH, DWRITE_TEXT_RANGE) override { return E_NOTIMPL; }
  STDMETHODIMP SetFontSize(FLOAT, DWRITE_TEXT_RANGE) override { return E_NOTIMPL; }
  STDMETHODIMP SetUnderline(BOOL, DWRITE_TEXT_RANGE) override { return E_NOTIMPL; }
  STDMETHODIMP SetStrikethrough(BOOL, DWRITE_TEXT_RANGE) override { return E_NOTIMPL; }
  STDMETHODIMP SetDrawingEffect(IUnknown*, DWRITE_TEXT_RANGE) override { return E_NOTIMPL; }
  STDMETHODIMP SetInlineObject(IDWriteInlineObject*, DWRITE_TEXT_RANGE) override { return E_NOTIMPL; }
  STDMETHODIMP SetTypography(IDWriteTypography*, DWRITE_TEXT_RANGE) override { return E_NOTIMPL; }
  STDMETHODIMP SetLocaleName(const WCHAR*, DWRITE_TEXT_RANGE) override { return E_NOTIMPL; }
  STDMETHODIMP_(FLOAT) GetMaxWidth() override { return maxWidth_; }
  STDMETHODIMP_(FLOAT) GetMaxHeight() override { return maxHeight_; }
  STDMETHODIMP GetFontCollection(UINT32, IDWriteFontCollection** collection, DWRITE_TEXT_RANGE*) override {
    return NotImplemented(collection);
  }
  // The per-range getters for plain values leave their out parameters untouched, while those that
  // return an interface set it to null.
  STDMETHODIMP GetFontFamilyNameLength(UINT32, UINT32*, DWRITE_TEXT_RANGE*) override { return E_NOTIMPL; }
  STDMETHODIMP GetFontFamilyName(UINT32, WCHAR*, UINT32, DWRITE_TEXT_RANGE*) override { return E_NOTIMPL; }
  STDMETHODIMP GetFontWeight(UINT32, DWRITE_FONT_WEIGHT*, DWRITE_TEXT_RANGE*) override { return E_NOTIMPL; }
  STDMETHODIMP GetFontStyle(UINT32, DWRITE_FONT_STYLE*, DWRITE_TEXT_RANGE*) override { return E_NOTIMPL; }
  STDMETHODIMP GetFontStretch(UINT32, DWRITE_FONT_STRETCH*, DWRITE_TEXT_RANGE*) override { return E_NOTIMPL; }
  STDMETHODIMP GetFontSize(UINT32, FLOAT*, DWRITE_TEXT_RANGE*) override { return E_NOTIMPL; }
  STDMETHODIMP GetUnderline(UINT32, BOOL*, DWRITE_TEXT_RANGE*) override { return E_NOTIMPL; }
  STDMETHODIMP GetStrikethrough(UINT32, BOOL*, DWRITE_TEXT_RANGE*) override { return E_NOTIMPL; }
  STDMETHODIMP GetDrawingEffect(UINT32, IUnknown** effect, DWRITE_TEXT_RANGE*) override {
    return NotImplemented(effect);
  }
  STDMETHODIMP GetInlineObject(UINT32, IDWriteInlineObject** object, DWRITE_TEXT_RANGE*) override {
    return NotImplemented(object);
  }
  STDMETHODIMP GetTypography(UINT32, IDWriteTypography** typography, DWRITE_TEXT_RANGE*) override {
    return NotImplemented(typography);
  }
  STDMETHODIMP GetLocaleNameLength(UINT32, UINT32*, DWRITE_TEXT_RANGE*) override { return E_NOTIMPL; }
  STDMETHODIMP GetLocaleName(UINT32, WCHAR*, UINT32, DWRITE_TEXT_RANGE*) override { return E_NOTIMPL; }
  STDMETHODIMP Draw(void*, IDWriteTextRenderer*, FLOAT, FLOAT) override { return E_NOTIMPL; }
  STDMETHODIMP GetLineMetrics(DWRITE_LINE_METRICS* lineMetrics, UINT32 maxLineCount, UINT32* actualLineCount) override;
  STDMETHODIMP GetMetrics(DWRITE_TEXT_METRICS* textMetrics) override;

 private:
  template <class T>
  static HRESULT NotImplemented(T** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  static HRESULT SetLimit(FLOAT value, FLOAT* limit) {
    // Written as a negation so that NaN, which fails every comparison, is refused along with
    // negative values. A refused value leaves the old limit in place; zero and infinity are
    // accepted.
    if (!(value >= 0)) return E_INVALIDARG;
    *limit = value;
    return S_OK;
  }
  // The same ratio LayOut applies to the advances, so heights and widths come out in the same
  // units.
  double Scale() const { return values_.size / face_->Info().unitsPerEm; }
  // One height serves every line, as there is only one font. Ascent 1900, descent 500 and no line
  // gap at size 16 with 2048 units per em give 2400 / 128 = 18.75.
  double LineHeight() const {
    const FaceInfo& info = face_->Info();
    return (info.ascent + info.descent + info.lineGap) * Scale();
  }

  const std::shared_ptr<Face> face_;
  FLOAT maxWidth_;
  FLOAT maxHeight_;
  // Filled by the constructor, unchanged afterwards and never empty.
  std::vector<Line> lines_;
};

STDMETHODIMP TextLayout::GetLineMetrics(DWRITE_LINE_METRICS* lineMetrics, UINT32 maxLineCount,
                                        UINT32* actualLineCount) {
  // A null array is allowed with a capacity of zero, so a caller can ask for the line count first
  // and come back with a large enough array.
  if (!actualLineCount || (!lineMetrics && maxLineCount)) return E_INVALIDARG;
  *actualLineCount = static_cast<UINT32>(lines_.size());
  // The needed count has already been stored at this point, and no line is written unless all of
  // them fit.
  if (maxLineCount < lines_.size()) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    // The fields are positional and follow DWRITE_LINE_METRICS. Height and baseline are the same
    // for each line; only the three lengths differ.
    lineMetrics[i] = {line.length,
                      line.trailingWhitespaceLength,
                      line.newlineLength,
                      static_cast<FLOAT>(LineHeight()),
                      static_cast<FLOAT>(face_->Info().ascent * Scale()),
                      FALSE};
  }
  return S_OK;
}

STDMETHODIMP TextLayout::GetMetrics(DWRITE_TEXT_METRICS* textMetrics) {
  if (!textMetrics) return E_INVALIDARG;
  if (auto f = TakeFault("IDWriteTextLayout::GetMetrics")) return f->hr;
  double width = 0, fullWidth = 0;
  // The two maxima are taken separately and may come from different lines: lines of 10 wide (16
  // with trailing space) and 15 wide (15) report 15 and 16. The height is the line height times
  // the line count, so a break at the end of the text adds one more line's height.
  for (const Line& line : lines_) {
    width = std::max(width, line.width);
    fullWidth = std::max(fullWidth, line.fullWidth);
  }
  *textMetrics = {0,
                  0,
                  static_cast<FLOAT>(width),
                  static_cast<FLOAT>(fullWidth),
                  static_cast<FLOAT>(LineHeight() * lines_.size()),
                  maxWidth_,
                  maxHeight_,
                  1,
                  static_cast<UINT32>(lines_.size())};
  return S_OK;
}

}  // namespace

IDWriteTextFormat* NewTextFormat(TextFormatValues values) { return NewComObject<TextFormat>(std::move(values)); }

// The layout reads `text` only while it is being built, so passing the local string by reference
// is enough.
IDWriteTextLayout* NewTextLayout(TextFormatValues values, std::u16string text, std::shared_ptr<Face> face,
                                 FLOAT maxWidth, FLOAT maxHeight) {
  return NewComObject<TextLayout>(std::move(values), text, std::move(face), maxWidth, maxHeight);
}

}  // namespace winplat::detail
