// Fonts and font faces over one open FreeType face.
#include "fonts/dwrite_objects.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace winplat::detail {
namespace {

// Saturates an int to T's range instead of letting the cast wrap. As UINT16, 70000 becomes 65535
// and -5 becomes 0; as INT16, -5 stays -5, so fields that may lie below the baseline keep their
// sign.
template <class T>
T Clamped(int value) {
  return static_cast<T>(std::clamp<int>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// The initialisers are positional, so their order must follow DWRITE_FONT_METRICS. Font and
// FontFace both answer GetMetrics through here and so report the same numbers for one face.
DWRITE_FONT_METRICS MetricsOf(const FaceInfo& info) {
  return {Clamped<UINT16>(info.unitsPerEm),
          Clamped<UINT16>(info.ascent),
          Clamped<UINT16>(info.descent),
          Clamped<INT16>(info.lineGap),
          Clamped<UINT16>(info.capHeight),
          Clamped<UINT16>(info.xHeight),
          Clamped<INT16>(info.underlinePosition),
          Clamped<UINT16>(info.underlineThickness),
          Clamped<INT16>(info.strikethroughPosition),
          Clamped<UINT16>(info.strikethroughThickness)};
}

DWRITE_FONT_STYLE StyleOf(FontSlant slant) {
  switch (slant) {
    case FontSlant::kOblique:
      return DWRITE_FONT_STYLE_OBLIQUE;
    case FontSlant::kItalic:
      return DWRITE_FONT_STYLE_ITALIC;
    // Covers kNormal and also any value outside the enum, so there is a result for every input.
    default:
      return DWRITE_FONT_STYLE_NORMAL;
  }
}

// Clears the out pointer before refusing, so a caller that releases it without looking at the
// result finds null and not a stale value.
template <class T>
HRESULT NotImplemented(T** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

// Where each glyph of a run sits: the pen moves by each advance, to the
// left for right-to-left runs, whose glyphs lie left of their pen position;
// offsets move a glyph along the reading direction and up.
struct GlyphPlacement {
  // Relative to the run's origin, in the units of the em size, with y already pointing down as the
  // sink expects.
  double x;
  double y;
};
std::vector<GlyphPlacement> PlaceGlyphs(const std::vector<double>& advances, const DWRITE_GLYPH_OFFSET* offsets,
                                        bool rightToLeft) {
  std::vector<GlyphPlacement> places;
  double pen = 0;
  for (size_t i = 0; i < advances.size(); ++i) {
    double along = offsets ? offsets[i].advanceOffset : 0;
    double up = offsets ? offsets[i].ascenderOffset : 0;
    // With advances 10 and 20, a left-to-right run puts its glyphs at x = 0 and 10, a
    // right-to-left one at -10 and -30. An advance offset of 2 on the first glyph gives 2 and -12.
    // The ascender offset is negated because up is negative here.
    places.push_back({rightToLeft ? pen - advances[i] - along : pen + along, -up});
    // The offsets stay out of the pen, so shifting one glyph does not move those after it.
    pen += rightToLeft ? -advances[i] : advances[i];
  }
  return places;
}

// Feeds one glyph's contours to the sink, scaled and with y turned to
// point down: one filled, closed figure per contour, runs of lines and of
// Beziers each in one call.
void EmitGlyph(const std::vector<OutlineContour>& contours, double scale, GlyphPlacement at,
               ID2D1SimplifiedGeometrySink* sink) {
  // Scales the design point, then adds the glyph's place. With scale 0.01 and a place of (10, 0),
  // the point (500, 700) lands at (15, -7).
  auto map = [&](const OutlinePoint& p) {
    return D2D1_POINT_2F{static_cast<FLOAT>(at.x + p.x * scale), static_cast<FLOAT>(at.y - p.y * scale)};
  };
  for (const OutlineContour& contour : contours) {
    sink->BeginFigure(map(contour.start), D2D1_FIGURE_BEGIN_FILLED);
    std::vector<D2D1_POINT_2F> lines;
    std::vector<D2D1_BEZIER_SEGMENT> beziers;
    // At most one of the two batches holds anything at a time, because each kind of segment
    // flushes the other before it is added. That keeps the segments in contour order whichever
    // batch is sent first here.
    auto flush = [&] {
      if (!lines.empty()) sink->AddLines(lines.data(), static_cast<UINT32>(lines.size()));
      if (!beziers.empty()) sink->AddBeziers(beziers.data(), static_cast<UINT32>(beziers.size()));
      lines.clear();
      beziers.clear();
    };
    for (const OutlineSegment& s : contour.segments) {
      if (s.cubic) {
        if (!lines.empty()) flush();
        beziers.push_back({map(s.points[0]), map(s.points[1]), map(s.points[2])});
      } else {
        if (!beziers.empty()) flush();
        lines.push_back(map(s.points[0]));
      }
    }
    // Sends the last batch, which no change of segment kind has flushed. It has to come before
    // EndFigure, since segments belong to an open figure.
    flush();
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  }
}

// A COM view of a shared Face. It holds no state of its own beyond that pointer, so several font
// faces can stand over one open face.
class FontFace final : public RefCounted<IDWriteFontFace> {
 public:
  explicit FontFace(std::shared_ptr<Face> face) : face_(std::move(face)) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return AnswerQuery<IDWriteFontFace>(riid, ppv); }

  STDMETHODIMP_(DWRITE_FONT_FACE_TYPE) GetType() override {
    // The collection test comes first, so a CFF face inside a collection reports the collection
    // type and not CFF.
    const FaceInfo& info = face_->Info();
    return info.collection ? DWRITE_FONT_FACE_TYPE_TRUETYPE_COLLECTION
           : info.cff      ? DWRITE_FONT_FACE_TYPE_CFF
                           : DWRITE_FONT_FACE_TYPE_TRUETYPE;
  }
  STDMETHODIMP GetFiles(UINT32*, IDWriteFontFile** files) override { return NotImplemented(files); }
  STDMETHODIMP_(UINT32) GetIndex() override { return static_cast<UINT32>(face_->Info().index); }
  STDMETHODIMP_(DWRITE_FONT_SIMULATIONS) GetSimulations() override { return DWRITE_FONT_SIMULATIONS_NONE; }
  STDMETHODIMP_(BOOL) IsSymbolFont() override { return face_->Info().symbol; }
  STDMETHODIMP_(void) GetMetrics(DWRITE_FONT_METRICS* metrics) override {
    if (metrics) *metrics = MetricsOf(face_->Info());
  }
  STDMETHODIMP_(UINT16) GetGlyphCount() override { return static_cast<UINT16>(face_->Info().glyphCount); }
  STDMETHODIMP GetDesignGlyphMetrics(const UINT16* glyphIndices, UINT32 glyphCount, DWRITE_GLYPH_METRICS* metrics,
                                     BOOL isSideways) override;
  STDMETHODIMP GetGlyphIndices(const UINT32* codePoints, UINT32 codePointCount, UINT16* glyphIndices) override;
  STDMETHODIMP TryGetFontTable(UINT32, const void** tableData, UINT32* tableSize, void** tableContext,
                               BOOL* exists) override {
    // Every out parameter is cleared before the refusal, so a caller that goes by `exists` or the
    // pointer sees no table.
    if (tableData) *tableData = nullptr;
    if (tableSize) *tableSize = 0;
    if (tableContext) *tableContext = nullptr;
    if (exists) *exists = FALSE;
    return E_NOTIMPL;
  }
  // Has nothing to free, because TryGetFontTable only ever hands out a null context.
  STDMETHODIMP_(void) ReleaseFontTable(void*) override {}
  STDMETHODIMP GetGlyphRunOutline(FLOAT emSize, const UINT16* glyphIndices, const FLOAT* glyphAdvances,
                                  const DWRITE_GLYPH_OFFSET* glyphOffsets, UINT32 glyphCount, BOOL isSideways,
                                  BOOL isRightToLeft, IDWriteGeometrySink* geometrySink) override;

 private:
  const std::shared_ptr<Face> face_;
};

STDMETHODIMP FontFace::GetDesignGlyphMetrics(const UINT16* glyphIndices, UINT32 glyphCount,
                                             DWRITE_GLYPH_METRICS* metrics, BOOL) {
  // A fault taken under this name decides the result before the arguments are even checked.
  if (auto f = TakeFault("IDWriteFontFace::GetDesignGlyphMetrics")) return f->hr;
  // Null arrays are accepted only together with a count of zero, which then succeeds without
  // touching them.
  if (glyphCount && (!glyphIndices || !metrics)) return E_INVALIDARG;
  for (UINT32 i = 0; i < glyphCount; ++i) {
    GlyphDesignMetrics m;
    // Stops at the first glyph the face cannot measure; entries before it have already been
    // written by then.
    if (!face_->DesignMetrics(glyphIndices[i], &m)) return E_INVALIDARG;
    metrics[i] = {m.leftSideBearing, m.advanceWidth,      m.rightSideBearing, m.topSideBearing,
                  m.advanceHeight,   m.bottomSideBearing, m.verticalOriginY};
  }
  return S_OK;
}

STDMETHODIMP FontFace::GetGlyphIndices(const UINT32* codePoints, UINT32 codePointCount, UINT16* glyphIndices) {
  if (auto f = TakeFault("IDWriteFontFace::GetGlyphIndices")) return f->hr;
  if (codePointCount && (!codePoints || !glyphIndices)) return E_INVALIDARG;
  // A code point the face lacks yields glyph 0 and is no error, so the call succeeds and the
  // caller has to look for zeros.
  for (UINT32 i = 0; i < codePointCount; ++i) glyphIndices[i] = face_->GlyphIndex(codePoints[i]);
  return S_OK;
}

STDMETHODIMP FontFace::GetGlyphRunOutline(FLOAT emSize, const UINT16* glyphIndices, const FLOAT* glyphAdvances,
                                          const DWRITE_GLYPH_OFFSET* glyphOffsets, UINT32 glyphCount, BOOL isSideways,
                                          BOOL isRightToLeft, IDWriteGeometrySink* geometrySink) {
  if (auto f = TakeFault("IDWriteFontFace::GetGlyphRunOutline")) return f->hr;
  // The finite check keeps NaN and infinity out of the scale, and so out of every coordinate sent
  // to the sink.
  if (!geometrySink || (glyphCount && !glyphIndices) || !std::isfinite(emSize)) return E_INVALIDARG;
  // Sideways runs (vertical text) are not set by this system.
  if (isSideways) return E_NOTIMPL;
  // Turns design units into em size units: at size 20 with 1000 units per em the scale is 0.02,
  // and an advance of 600 becomes 12.
  const double scale = emSize / face_->Info().unitsPerEm;
  std::vector<uint16_t> glyphs(glyphIndices, glyphIndices + glyphCount);
  std::vector<double> advances(glyphCount);
  // Advances from the caller are already in em size units and are taken unscaled; only the face's
  // own design advances need the scale.
  if (glyphAdvances) {
    std::copy(glyphAdvances, glyphAdvances + glyphCount, advances.begin());
  } else {
    std::vector<int32_t> design;
    if (!face_->Advances(glyphs, &design)) return E_INVALIDARG;
    std::transform(design.begin(), design.end(), advances.begin(), [&](int32_t a) { return a * scale; });
  }
  // Every glyph is read before the sink hears of any, so that a bad index
  // leaves the sink untouched.
  std::vector<std::vector<OutlineContour>> outlines(glyphCount);
  for (UINT32 i = 0; i < glyphCount; ++i) {
    if (!face_->Outline(glyphs[i], &outlines[i])) return E_INVALIDARG;
  }
  std::vector<GlyphPlacement> places = PlaceGlyphs(advances, glyphOffsets, isRightToLeft);
  // The fill mode applies to the whole geometry and has to be set before the first figure begins.
  // Winding fill keeps overlapping contours of the same direction solid, where alternate fill
  // would cut holes in them. The sink is not closed here; that stays with the caller.
  geometrySink->SetFillMode(D2D1_FILL_MODE_WINDING);
  for (UINT32 i = 0; i < glyphCount; ++i) EmitGlyph(outlines[i], scale, places[i], geometrySink);
  return S_OK;
}

class Font final : public RefCounted<IDWriteFont> {
 public:
  explicit Font(std::shared_ptr<Face> face) : face_(std::move(face)) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return AnswerQuery<IDWriteFont>(riid, ppv); }

  STDMETHODIMP GetFontFamily(IDWriteFontFamily** family) override { return NotImplemented(family); }
  // The face's weight is on the same numeric scale as the DirectWrite enum, 400 being normal, so a
  // cast is enough. The same goes for the stretch below, where 5 is normal.
  STDMETHODIMP_(DWRITE_FONT_WEIGHT) GetWeight() override {
    return static_cast<DWRITE_FONT_WEIGHT>(face_->Info().weight);
  }
  STDMETHODIMP_(DWRITE_FONT_STRETCH) GetStretch() override {
    return static_cast<DWRITE_FONT_STRETCH>(face_->Info().stretch);
  }
  STDMETHODIMP_(DWRITE_FONT_STYLE) GetStyle() override { return StyleOf(face_->Info().slant); }
  STDMETHODIMP_(BOOL) IsSymbolFont() override { return face_->Info().symbol; }
  STDMETHODIMP GetFaceNames(IDWriteLocalizedStrings** names) override { return NotImplemented(names); }
  STDMETHODIMP GetInformationalStrings(DWRITE_INFORMATIONAL_STRING_ID, IDWriteLocalizedStrings** strings,
                                       BOOL* exists) override {
    if (exists) *exists = FALSE;
    return NotImplemented(strings);
  }
  STDMETHODIMP_(DWRITE_FONT_SIMULATIONS) GetSimulations() override { return DWRITE_FONT_SIMULATIONS_NONE; }
  STDMETHODIMP_(void) GetMetrics(DWRITE_FONT_METRICS* metrics) override {
    if (metrics) *metrics = MetricsOf(face_->Info());
  }
  // Relies on GlyphIndex answering 0 for a code point without a glyph.
  STDMETHODIMP HasCharacter(UINT32 unicodeValue, BOOL* exists) override {
    if (!exists) return E_INVALIDARG;
    *exists = face_->GlyphIndex(unicodeValue) != 0;
    return S_OK;
  }
  STDMETHODIMP CreateFontFace(IDWriteFontFace** fontFace) override {
    if (!fontFace) return E_INVALIDARG;
    *fontFace = nullptr;
    if (auto f = TakeFault("IDWriteFont::CreateFontFace")) return f->hr;
    // The new face shares ownership of the open Face, so it stays usable after this font is
    // released.
    return HandOut(NewComObject<FontFace>(face_), fontFace);
  }

  // Not part of the COM interface; FaceOfFont uses it to get from the interface pointer back to
  // the Face.
  const std::shared_ptr<Face>& FaceOf() const { return face_; }

 private:
  const std::shared_ptr<Face> face_;
};

}  // namespace

IDWriteFont* NewFont(std::shared_ptr<Face> face) { return NewComObject<Font>(std::move(face)); }

std::shared_ptr<Face> FaceOfFont(IDWriteFont* font) {
  // The cast also gives null for a null `font`, so that case needs no test of its own.
  auto* ours = dynamic_cast<Font*>(font);
  return ours ? ours->FaceOf() : nullptr;
}

}  // namespace winplat::detail
