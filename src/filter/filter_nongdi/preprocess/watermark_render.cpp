// The watermark text laid out with DirectWrite and drawn as glyph outlines,
// with its circle or frames, turned and placed on the page.
#include "watermark_context.h"

#include <win/comptr.h>
#include <win/dwrite.h>
#include <win/trace.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr ULONGLONG kTraceWatermark = 0x10;

// round(sin(k degrees) x 10000) for k = 0 to 90.
constexpr short kSineTable[91] = {
    0,    175,  349,  523,  698,  872,  1045, 1219, 1392, 1564, 1736, 1908, 2079, 2250, 2419, 2588, 2756, 2924, 3090,
    3256, 3420, 3584, 3746, 3907, 4067, 4226, 4384, 4540, 4695, 4848, 5000, 5150, 5299, 5446, 5592, 5736, 5878, 6018,
    6157, 6293, 6428, 6561, 6691, 6820, 6947, 7071, 7193, 7314, 7431, 7547, 7660, 7771, 7880, 7986, 8090, 8192, 8290,
    8387, 8480, 8572, 8660, 8746, 8829, 8910, 8988, 9063, 9135, 9205, 9272, 9336, 9397, 9455, 9511, 9563, 9613, 9659,
    9703, 9744, 9781, 9816, 9848, 9877, 9903, 9925, 9945, 9962, 9976, 9986, 9994, 9998, 10000};

size_t TextLength(const WCHAR* text, size_t capacity) {
  return static_cast<size_t>(std::find(text, text + capacity, u'\0') - text);
}

// The text's characters as Unicode code points: a surrogate pair is one
// character, a surrogate without its partner the replacement character.
std::u32string CodePoints(const WCHAR* text, size_t length) {
  std::u32string points;
  for (size_t i = 0; i < length; ++i) {
    char32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      points.push_back(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      points.push_back(unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
    }
  }
  return points;
}

// The face the text is drawn with and what it measures.
struct TextFace {
  ComPtr<IDWriteFontFace> face;
  DWRITE_FONT_METRICS metrics{};
  FLOAT width = 0;  // of the laid-out text, 600-dpi units
};

HRESULT OpenTextFace(IDWriteFactory* factory, const WatermarkSettings& s, const WCHAR* family, INT32 size,
                     TextFace* out) {
  DWRITE_FONT_WEIGHT weight = static_cast<DWRITE_FONT_WEIGHT>(s.fontWeight ? s.fontWeight : 400);
  ComPtr<IDWriteTextFormat> format;
  HRESULT hr = factory->CreateTextFormat(
      family, nullptr, weight, s.italic ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL,
      DWRITE_FONT_STRETCH_NORMAL, static_cast<FLOAT>(size), u"", format.ReleaseAndGetAddressOf());
  ComPtr<IDWriteTextLayout> layout;
  if (SUCCEEDED(hr))
    hr = factory->CreateTextLayout(s.text, static_cast<UINT32>(TextLength(s.text, 64)), format.Get(), FLT_MAX, FLT_MAX,
                                   layout.ReleaseAndGetAddressOf());
  DWRITE_TEXT_METRICS textMetrics{};
  if (SUCCEEDED(hr)) hr = layout->GetMetrics(&textMetrics);
  if (FAILED(hr)) return hr;
  out->width = textMetrics.width;

  LOGFONTW logFont{};
  logFont.lfHeight = -size;
  logFont.lfWeight = s.fontWeight;
  logFont.lfItalic = s.italic;
  logFont.lfCharSet = s.charSet;
  logFont.lfOutPrecision = OUT_TT_PRECIS;
  std::memcpy(logFont.lfFaceName, family, std::min<size_t>(TextLength(family, LF_FACESIZE), LF_FACESIZE - 1) * 2);
  ComPtr<IDWriteGdiInterop> interop;
  ComPtr<IDWriteFont> font;
  hr = factory->GetGdiInterop(interop.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) hr = interop->CreateFontFromLOGFONT(&logFont, font.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) hr = font->CreateFontFace(out->face.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  out->face->GetMetrics(&out->metrics);
  return out->metrics.designUnitsPerEm ? S_OK : E_FAIL;
}

// The named face, or the default one when the machine has no such face,
// so that a ticket naming another machine's font still gets its watermark.
HRESULT OpenTextFaceOrDefault(IDWriteFactory* factory, const WatermarkSettings& s, INT32 size, TextFace* out) {
  const WCHAR* family = s.fontName[0] ? s.fontName : kDefaultWatermarkFace;
  HRESULT hr = OpenTextFace(factory, s, family, size, out);
  if (hr != DWRITE_E_NOFONT || family == kDefaultWatermarkFace) return hr;
  TRACE_WARNING(kTraceWatermark, "watermark face not found; drawn with the default face");
  out->face.Reset();
  out->metrics = {};
  out->width = 0;
  return OpenTextFace(factory, s, kDefaultWatermarkFace, size, out);
}

}  // namespace

float IntegerSine(int degrees) {
  int a = degrees % 360;
  if (a < 0) return -IntegerSine(-a);
  if (a > 180) return -IntegerSine(a - 180);
  if (a > 90) return IntegerSine(180 - a);
  return kSineTable[a] / 10000.0f;
}

WatermarkTransform WatermarkTurn(INT16 angle, D2D1_POINT_2F centre) {
  float cosine = IntegerSine(angle + 90);
  float minusSine = IntegerSine(-angle);
  return {cosine, minusSine, -minusSine, cosine, centre.x, centre.y};
}

bool SameWatermarkSettings(const WatermarkSettings& a, const WatermarkSettings& b) {
  auto sameText = [](const WCHAR* x, const WCHAR* y, size_t capacity) {
    size_t n = TextLength(x, capacity);
    return n == TextLength(y, capacity) && std::equal(x, x + n, y);
  };
  return a.enabled == b.enabled && a.firstPageOnly == b.firstPageOnly && a.fontSize == b.fontSize &&
         a.color == b.color && a.fontWeight == b.fontWeight && a.italic == b.italic && a.charSet == b.charSet &&
         a.opacity == b.opacity && a.adjustX == b.adjustX && a.adjustY == b.adjustY && a.angle == b.angle &&
         a.trim == b.trim && a.position == b.position && sameText(a.text, b.text, 64) &&
         sameText(a.fontName, b.fontName, 32) && a.marginX == b.marginX && a.marginY == b.marginY;
}

bool WatermarkContext::NeedsRender(const WatermarkSettings& newSettings, const PageProperty& page) const {
  if (!rendered || !SameWatermarkSettings(settings, newSettings)) return true;
  INT32 width = page.portrait ? page.mediaWidth : page.mediaHeight;
  INT32 height = page.portrait ? page.mediaHeight : page.mediaWidth;
  return record.portrait != page.portrait || record.mediaWidth != width || record.mediaHeight != height;
}

HRESULT WatermarkContext::Place(INT32 size, FLOAT width, FLOAT height, D2D1_POINT_2F* centre, D2D1_POINT_2F* halfSize,
                                FLOAT* radius) const {
  if (!centre || !halfSize || !radius) return E_POINTER;
  float mx = static_cast<float>(settings.marginX), my = static_cast<float>(settings.marginY);
  if (settings.trim == kWatermarkTrimDoubleFrame) {
    mx -= size / 16.0f;
    my -= size / 16.0f;
  }
  float r = std::sqrt((height / 10000.0f) * (height / 10000.0f) + (width / 10000.0f) * (width / 10000.0f)) * 5000.0f;
  float boxWidth = width, boxHeight = height;
  if (settings.trim == kWatermarkTrimFrame || settings.trim == kWatermarkTrimDoubleFrame) {
    boxWidth = width + 0.4f * height;
    boxHeight = 1.2f * height;
  }
  float ex = r, ey = r;
  if (settings.trim != kWatermarkTrimCircle) {
    float s = std::fabs(IntegerSine(settings.angle)), c = std::fabs(IntegerSine(settings.angle + 90));
    ex = boxWidth / 2 * c + boxHeight / 2 * s;
    ey = boxWidth / 2 * s + boxHeight / 2 * c;
  }
  float pw = static_cast<float>(record.mediaWidth), ph = static_cast<float>(record.mediaHeight);
  float midX = static_cast<float>(record.mediaWidth / 2), midY = static_cast<float>(record.mediaHeight / 2);
  float left = mx + ex, right = pw - mx - ex, top = my + ey, bottom = ph - my - ey;
  float x = 0, y = 0;
  switch (settings.position) {
    case 0:
      x = left, y = top;
      break;
    case 1:
      x = midX, y = top;
      break;
    case 2:
      x = right, y = top;
      break;
    case 3:
      x = midX, y = midY;
      break;
    case 4:
      x = left, y = bottom;
      break;
    case 5:
      x = midX, y = bottom;
      break;
    case 6:
      x = right, y = bottom;
      break;
    default:
      return E_FAIL;
  }
  centre->x = x * 0.16f + settings.adjustX * 96 / 72.0f;
  centre->y = y * 0.16f + settings.adjustY * 96 / 72.0f;
  halfSize->x = boxWidth * 0.08f;
  halfSize->y = boxHeight * 0.08f;
  *radius = r * 0.16f;
  return S_OK;
}

HRESULT WatermarkContext::Render(const WatermarkSettings& newSettings, const PageProperty& page) {
  settings = newSettings;
  record = page;
  if (!record.portrait) std::swap(record.mediaWidth, record.mediaHeight);
  rendered = false;
  HRESULT hr = markup.Create();
  if (FAILED(hr)) return hr;

  INT32 size = static_cast<INT32>(std::trunc(settings.fontSize * 600.0 / 72.0));
  FLOAT emSize = settings.fontSize * 96 / 72.0f;
  FLOAT thickness = settings.fontSize * 96 / 600.0f * 0.5f;

  ComPtr<IDWriteFactory> factory;
  hr = DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IID_IDWriteFactory,
                           reinterpret_cast<IUnknown**>(factory.ReleaseAndGetAddressOf()));
  TextFace text;
  if (SUCCEEDED(hr)) hr = OpenTextFaceOrDefault(factory.Get(), settings, size, &text);
  if (FAILED(hr)) return hr;
  const FLOAT unitsPerEm = text.metrics.designUnitsPerEm;
  const FLOAT height = (text.metrics.ascent + text.metrics.descent) * size / unitsPerEm;

  D2D1_POINT_2F centre{}, halfSize{};
  FLOAT radius = 0;
  hr = Place(size, text.width, height, &centre, &halfSize, &radius);
  if (FAILED(hr)) return hr;
  const WatermarkTransform turn = WatermarkTurn(settings.angle, centre);

  // The text's centre is the origin; the pen starts on its baseline.
  FLOAT x = -text.width / 2 * 0.16f;
  const FLOAT y = (-height / 2 + text.metrics.ascent * size / unitsPerEm) * 0.16f;
  for (char32_t point : CodePoints(settings.text, TextLength(settings.text, 64))) {
    UINT32 codePoint = point;
    UINT16 glyph = 0;
    hr = text.face->GetGlyphIndices(&codePoint, 1, &glyph);
    if (FAILED(hr)) break;
    GlyphOutlineSink sink(x, y);
    hr = text.face->GetGlyphRunOutline(emSize, &glyph, nullptr, nullptr, 1, FALSE, FALSE, &sink);
    if (SUCCEEDED(hr) && sink.Failed()) hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr) && !sink.Figures().empty()) hr = WriteGlyphPath(sink, turn);
    DWRITE_GLYPH_METRICS metrics{};
    HRESULT advance = text.face->GetDesignGlyphMetrics(&glyph, 1, &metrics, FALSE);
    if (SUCCEEDED(advance)) x += emSize * metrics.advanceWidth / unitsPerEm;
    if (SUCCEEDED(hr)) hr = advance;
    if (FAILED(hr)) break;
  }
  if (FAILED(hr)) return hr;

  switch (settings.trim) {
    case kWatermarkTrimCircle:
      hr = WriteCircle(turn, radius, thickness);
      break;
    case kWatermarkTrimFrame:
      hr = WriteFrame(-halfSize.x, -halfSize.y, halfSize.x, halfSize.y, thickness, turn);
      break;
    case kWatermarkTrimDoubleFrame: {
      FLOAT inset = static_cast<FLOAT>(static_cast<INT32>(std::trunc(settings.fontSize * 96 / 72.0)) / 16);
      hr = WriteFrame(-halfSize.x, -halfSize.y, halfSize.x, halfSize.y, thickness / 2, turn);
      if (SUCCEEDED(hr))
        hr = WriteFrame(-halfSize.x + inset, -halfSize.y + inset, halfSize.x - inset, halfSize.y - inset, thickness / 2,
                        turn);
      break;
    }
    default:
      break;
  }
  rendered = SUCCEEDED(hr);
  return hr;
}
