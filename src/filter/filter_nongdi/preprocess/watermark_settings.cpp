#include "watermark_settings.h"

#include <xd_exception.h>

#include <win/strings.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace {

namespace runs = keyword_runs;

constexpr LPCWSTR kWatermark = u"PageWatermark";

// Copies at most capacity - 1 units, never splitting a surrogate pair.
void CopyCut(WCHAR* destination, size_t capacity, LPCWSTR source) {
  size_t n = 0;
  while (source[n] && n + 1 < capacity) ++n;
  if (n > 0 && source[n] && source[n - 1] >= 0xD800 && source[n - 1] <= 0xDBFF) --n;
  for (size_t i = 0; i < n; ++i) destination[i] = source[i];
  destination[n] = 0;
}

class WatermarkReading {
 public:
  WatermarkReading(PrintTicketReader& reader, WatermarkSettings* settings) : r_(reader), s_(settings) {}

  HRESULT Run() {
    HeapStringW option;
    HRESULT hr = r_.GetFeatureOption(kWatermark, r_.PrivatePrefix(), &option);
    if (FAILED(hr) || wcscmp(option.Get(), u"Text") != 0) return S_OK;
    if (FAILED(hr = Text(u"Text", &option))) return hr;
    CopyCut(s_->text, 64, option.Get());
    if (s_->text[0] == 0) return hr;
    if (!ReadProperties(&hr) || !ReadNested(&hr)) return hr;
    s_->enabled = 1;
    s_->opacity = 0.5;
    s_->marginX = s_->marginY = 236;
    return hr;
  }

 private:
  HRESULT Text(LPCWSTR property, HeapStringW* text) {
    return r_.GetScoredPropertyText(kWatermark, r_.PrivatePrefix(), property, r_.PrivatePrefix(), text);
  }
  HRESULT Int(LPCWSTR property, INT32* value) {
    return r_.GetScoredPropertyInt(kWatermark, r_.PrivatePrefix(), property, r_.PrivatePrefix(), value);
  }
  HRESULT Nested(LPCWSTR sub, HeapStringW* option) {
    return r_.GetNestedFeatureOption(kWatermark, r_.PrivatePrefix(), sub, r_.PrivatePrefix(), option);
  }

  bool ReadProperties(HRESULT* hr) {
    INT32 value = 0;
    HeapStringW text;
    if (FAILED(*hr = Int(u"FontSize", &value))) return false;
    // Saturated to the record's 16 bits rather than wrapped, so that a huge
    // size stays out of range and the page road refuses it.
    s_->fontSize = static_cast<SHORT>(std::clamp<INT32>(value, INT16_MIN, INT16_MAX));
    if (FAILED(*hr = Int(u"Angle", &value))) return false;
    s_->angle = static_cast<SHORT>(value % 360);
    if (FAILED(*hr = Text(u"FontColor", &text))) return false;
    ParseColor(text.Get(), &s_->color);
    if (FAILED(*hr = Text(u"FontName", &text))) return false;
    if (text.GetLength() > 0) CopyCut(s_->fontName, 32, text.Get());
    if (FAILED(*hr = Int(u"FontWeight", &value))) return false;
    // DirectWrite refuses weights outside 1..999, which would fail the job.
    s_->fontWeight = std::clamp<INT32>(value, 0, 999);
    if (FAILED(*hr = Int(u"FontItalic", &value))) return false;
    s_->italic = static_cast<BYTE>(value);
    if (FAILED(*hr = Int(u"FontCharSet", &value))) return false;
    s_->charSet = static_cast<BYTE>(value);
    return true;
  }

  bool ReadNested(HRESULT* hr) {
    HeapStringW option;
    if (FAILED(*hr = Nested(u"PageWatermarkTrim", &option))) return false;
    int at = FindKeywordInRun(runs::WatermarkTrims, option.Get());
    s_->trim = at < 0 ? 0 : at;
    if (FAILED(*hr = Nested(u"PageWatermarkPosition", &option))) return false;
    at = FindKeywordInRun(runs::WatermarkPositions, option.Get());
    s_->position = at < 0 ? 3 : at;
    if (FAILED(*hr = Nested(u"PageWatermarkFirstPageOnly", &option))) return false;
    s_->firstPageOnly = wcscmp(option.Get(), u"On") == 0 ? 1 : 0;
    if (FAILED(*hr = Nested(u"PageWatermarkAdjustment", &option))) return false;
    s_->adjustX = s_->adjustY = 0;
    if (wcscmp(option.Get(), u"On") != 0) return true;
    INT32 x = 0, y = 0;
    constexpr LPCWSTR kAdjust = u"PageWatermarkAdjustment";
    *hr = r_.GetNestedScoredPropertyInt(kWatermark, r_.PrivatePrefix(), kAdjust, r_.PrivatePrefix(), u"AdjustmentX",
                                        r_.PrivatePrefix(), &x);
    if (FAILED(*hr)) return false;
    *hr = r_.GetNestedScoredPropertyInt(kWatermark, r_.PrivatePrefix(), kAdjust, r_.PrivatePrefix(), u"AdjustmentY",
                                        r_.PrivatePrefix(), &y);
    if (FAILED(*hr)) return false;
    s_->adjustX = static_cast<SHORT>(std::clamp<INT32>(x, INT16_MIN, INT16_MAX));
    s_->adjustY = static_cast<SHORT>(std::clamp<INT32>(y, INT16_MIN, INT16_MAX));
    return true;
  }

  PrintTicketReader& r_;
  WatermarkSettings* s_;
};

}  // namespace

HRESULT ReadWatermarkSettings(PrintTicketReader& reader, WatermarkSettings* settings) {
  if (!settings) return E_POINTER;
  settings->enabled = 0;
  return GuardedHResult([&] { return WatermarkReading(reader, settings).Run(); });
}
