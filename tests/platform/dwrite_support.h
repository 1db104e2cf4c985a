// Shared pieces of the DirectWrite tests: a sink that records what it is
// told, and the machine's DejaVu faces opened with FreeType directly, to
// check the layer against.
#pragma once

#include <win/comptr.h>
#include <win/dwrite.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// The leak checker of sanitizer builds; absent from other builds.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace dwrite_test {

inline ComPtr<IDWriteFactory> NewFactory(DWRITE_FACTORY_TYPE type = DWRITE_FACTORY_TYPE_ISOLATED) {
  ComPtr<IDWriteFactory> factory;
  EXPECT_EQ(
      DWriteCreateFactory(type, IID_IDWriteFactory, reinterpret_cast<IUnknown**>(factory.ReleaseAndGetAddressOf())),
      S_OK);
  return factory;
}

inline LOGFONTW LogFont(const std::u16string& face, LONG weight = FW_NORMAL, BYTE italic = 0) {
  LOGFONTW lf{};
  lf.lfHeight = -48;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  face.copy(lf.lfFaceName, LF_FACESIZE - 1);
  return lf;
}

// The layer's face for a GDI font description.
inline ComPtr<IDWriteFontFace> FaceFor(IDWriteFactory* factory, const LOGFONTW& lf) {
  ComPtr<IDWriteGdiInterop> interop;
  ComPtr<IDWriteFont> font;
  ComPtr<IDWriteFontFace> face;
  EXPECT_EQ(factory->GetGdiInterop(interop.ReleaseAndGetAddressOf()), S_OK);
  if (!interop) return face;
  EXPECT_EQ(interop->CreateFontFromLOGFONT(&lf, font.ReleaseAndGetAddressOf()), S_OK);
  if (font) {
    EXPECT_EQ(font->CreateFontFace(face.ReleaseAndGetAddressOf()), S_OK);
  }
  return face;
}

// What a geometry sink was told, in order.
struct SinkCall {
  enum Kind { kFillMode, kSegmentFlags, kBegin, kLines, kBeziers, kEnd, kClose } kind;
  unsigned value = 0;                 // fill mode, begin or end kind
  std::vector<D2D1_POINT_2F> points;  // three per Bezier
};

class RecordingSink final : public ID2D1SimplifiedGeometrySink {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_ID2D1SimplifiedGeometrySink) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  STDMETHODIMP_(void) SetFillMode(D2D1_FILL_MODE mode) override { calls.push_back({SinkCall::kFillMode, mode, {}}); }
  STDMETHODIMP_(void) SetSegmentFlags(D2D1_PATH_SEGMENT flags) override {
    calls.push_back({SinkCall::kSegmentFlags, flags, {}});
  }
  STDMETHODIMP_(void) BeginFigure(D2D1_POINT_2F start, D2D1_FIGURE_BEGIN begin) override {
    calls.push_back({SinkCall::kBegin, begin, {start}});
  }
  STDMETHODIMP_(void) AddLines(const D2D1_POINT_2F* points, UINT32 count) override {
    calls.push_back({SinkCall::kLines, 0, {points, points + count}});
  }
  STDMETHODIMP_(void) AddBeziers(const D2D1_BEZIER_SEGMENT* beziers, UINT32 count) override {
    SinkCall call{SinkCall::kBeziers, 0, {}};
    for (UINT32 i = 0; i < count; ++i)
      call.points.insert(call.points.end(), {beziers[i].point1, beziers[i].point2, beziers[i].point3});
    calls.push_back(std::move(call));
  }
  STDMETHODIMP_(void) EndFigure(D2D1_FIGURE_END end) override { calls.push_back({SinkCall::kEnd, end, {}}); }
  STDMETHODIMP Close() override {
    calls.push_back({SinkCall::kClose, 0, {}});
    return S_OK;
  }

  ULONG refs = 1;
  std::vector<SinkCall> calls;
};

// The file fontconfig gives for a family, found without the layer.
inline std::string FontFileOf(const std::string& family) {
  // Fontconfig loses a few bytes when it first parses its configuration.
  if (__lsan_disable) __lsan_disable();
  FcInit();
  if (__lsan_enable) __lsan_enable();
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string path;
  FcChar8* file = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) path = reinterpret_cast<char*>(file);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return path;
}

// A FreeType face of its own, on its own library.
class FreeTypeFace {
 public:
  explicit FreeTypeFace(const std::string& family) {
    path_ = FontFileOf(family);
    if (FT_Init_FreeType(&library_) != 0) return;
    if (FT_New_Face(library_, path_.c_str(), 0, &face_) != 0) face_ = nullptr;
  }
  ~FreeTypeFace() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;

  FT_Face get() const { return face_; }
  FT_Face operator->() const { return face_; }
  const std::string& path() const { return path_; }

  FT_UInt Glyph(FT_ULong codePoint) const { return FT_Get_Char_Index(face_, codePoint); }
  // The design advance of a glyph, unhinted.
  FT_Pos Advance(FT_UInt glyph) const {
    EXPECT_EQ(FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    return face_->glyph->metrics.horiAdvance;
  }

 private:
  std::string path_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

}  // namespace dwrite_test
