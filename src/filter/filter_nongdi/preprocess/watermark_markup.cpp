// The stored watermark text and the Path elements written into it.
#include "watermark_context.h"

#include <allocation.h>

#include <win/strings.h>

#include <climits>
#include <cstdarg>
#include <cstring>

WatermarkMarkup::~WatermarkMarkup() { Discard(); }

void WatermarkMarkup::Discard() {
  FreeBuffer(buffer_);
  buffer_ = position_ = nullptr;
  used_ = capacity_ = 0;
}

HRESULT WatermarkMarkup::Create() {
  Discard();
  void* buffer = nullptr;
  HRESULT hr = AllocateZeroedBuffer(kInitialCapacity, &buffer);
  if (FAILED(hr)) return hr;
  buffer_ = position_ = static_cast<char*>(buffer);
  capacity_ = kInitialCapacity;
  return S_OK;
}

HRESULT WatermarkMarkup::Grow(size_t n) {
  size_t capacity = static_cast<size_t>(capacity_);
  if (n > static_cast<size_t>(INT32_MAX) || n + 2 * capacity > static_cast<size_t>(INT32_MAX)) return E_OUTOFMEMORY;
  size_t grown = n + 2 * capacity;
  void* buffer = nullptr;
  HRESULT hr = AllocateZeroedBuffer(grown, &buffer);
  if (FAILED(hr)) return hr;
  if (used_) std::memcpy(buffer, buffer_, static_cast<size_t>(used_));
  FreeBuffer(buffer_);
  buffer_ = static_cast<char*>(buffer);
  position_ = buffer_ + used_;
  capacity_ = static_cast<INT32>(grown);
  return S_OK;
}

HRESULT WatermarkMarkup::Write(const char* text, size_t n) {
  // One byte stays free for the terminator that replay relies on.
  if (static_cast<size_t>(capacity_ - used_) < n + 1) {
    HRESULT hr = Grow(n);
    if (FAILED(hr)) return hr;
  }
  std::memcpy(position_, text, n);
  position_ += n;
  *position_ = '\0';
  used_ += static_cast<INT32>(n);
  return S_OK;
}

HRESULT WatermarkMarkup::Append(LPCSTR text) {
  if (!text) return E_INVALIDARG;
  return Write(text, std::strlen(text));
}

HRESULT WatermarkMarkup::AppendFormat(LPCSTR format, ...) {
  if (!format) return E_INVALIDARG;
  // Most pieces are a few numbers: formatted once into a local buffer, and
  // measured first only when they do not fit (or do not format).
  char small[256];
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int length = _vsnprintf_s(small, sizeof small, _TRUNCATE, format, copy);
  va_end(copy);
  if (length >= 0) {
    va_end(args);
    return Write(small, static_cast<size_t>(length));
  }
  va_copy(copy, args);
  length = _vscprintf(format, copy);
  va_end(copy);
  HRESULT hr = length < 0 ? E_INVALIDARG : S_OK;
  std::string text;
  if (SUCCEEDED(hr)) {
    text.resize(static_cast<size_t>(length) + 1);
    if (vsprintf_s(text.data(), text.size(), format, args) != length) hr = E_FAIL;
  }
  va_end(args);
  if (FAILED(hr)) return hr;
  return Write(text.data(), static_cast<size_t>(length));
}

namespace {

// The Path name: the prefix, the page placeholder left for replay, and the
// Path's number in the job.
constexpr char kNameFormat[] = "<Path Name=\"%s%%d_%d\"";

HRESULT AppendTransform(WatermarkMarkup& markup, const WatermarkTransform& t) {
  return markup.AppendFormat(" RenderTransform=\"%f,%f,%f,%f,%f,%f\"", t.m11, t.m12, t.m21, t.m22, t.dx, t.dy);
}

HRESULT AppendFigure(WatermarkMarkup& markup, const OutlineFigure& figure) {
  HRESULT hr = markup.AppendFormat("M%f,%f", figure.start.x, figure.start.y);
  size_t at = 0;
  for (BYTE segment : figure.segments) {
    if (FAILED(hr)) break;
    size_t points = segment == kSegmentBezier ? 3 : 1;
    if (at + 2 * points > figure.coordinates.size()) return E_UNEXPECTED;
    hr = markup.Append(segment == kSegmentBezier ? "C" : "L");
    for (size_t i = 0; i < points && SUCCEEDED(hr); ++i, at += 2)
      hr = markup.AppendFormat(" %f,%f", figure.coordinates[at], figure.coordinates[at + 1]);
  }
  if (SUCCEEDED(hr)) hr = markup.Append("Z");
  return hr;
}

}  // namespace

HRESULT WatermarkContext::WriteGlyphPath(const PointSnappingSink& glyph, const WatermarkTransform& transform) {
  HRESULT hr = markup.AppendFormat(kNameFormat, kWatermarkNamePrefix, pathCount);
  if (FAILED(hr)) return hr;
  ++pathCount;
  hr = AppendTransform(markup, transform);
  if (SUCCEEDED(hr))
    hr = markup.AppendFormat(" Fill=\"#%.6x\" Opacity=\"%f\" Data=\"F1", settings.color & 0xFFFFFFu, settings.opacity);
  for (const OutlineFigure& figure : glyph.Figures()) {
    if (FAILED(hr)) break;
    hr = AppendFigure(markup, figure);
  }
  if (SUCCEEDED(hr)) hr = markup.Append("\"/>");
  return hr;
}

HRESULT WatermarkContext::WriteFrame(FLOAT left, FLOAT top, FLOAT right, FLOAT bottom, FLOAT thickness,
                                     const WatermarkTransform& transform) {
  HRESULT hr = markup.AppendFormat(kNameFormat, kWatermarkNamePrefix, pathCount);
  if (FAILED(hr)) return hr;
  ++pathCount;
  hr = markup.AppendFormat(" Opacity=\"%f\" Stroke=\"#%.6x\" StrokeThickness=\"%f\" StrokeLineJoin=\"Round\"",
                           settings.opacity, settings.color & 0xFFFFFFu, thickness);
  if (SUCCEEDED(hr)) hr = AppendTransform(markup, transform);
  if (SUCCEEDED(hr))
    hr = markup.AppendFormat(" Data=\"M%f,%fL%f,%f %f,%f %f,%fZ\"/>", left, top, right, top, right, bottom, left,
                             bottom);
  return hr;
}

HRESULT WatermarkContext::WriteCircle(const WatermarkTransform& transform, FLOAT radius, FLOAT thickness) {
  HRESULT hr = markup.AppendFormat(kNameFormat, kWatermarkNamePrefix, pathCount);
  if (FAILED(hr)) return hr;
  ++pathCount;
  hr = markup.AppendFormat(" Opacity=\"%f\" Stroke=\"#%.6x\" StrokeThickness=\"%f\"", settings.opacity,
                           settings.color & 0xFFFFFFu, thickness);
  if (SUCCEEDED(hr)) hr = AppendTransform(markup, transform);
  // Two half circles, since one arc cannot close on its own start.
  if (SUCCEEDED(hr))
    hr = markup.AppendFormat(" Data=\"M%f,0A1,1 0 1 1 %f,0M%f,0A1,1 0 1 1 %f,0\"/>", -radius, radius, radius, -radius);
  return hr;
}
