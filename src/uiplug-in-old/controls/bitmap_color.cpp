// The colour samples' adjustment: contrast and brightness per channel as a
// gain and an offset, and a saturation shift through hue-saturation-value.
#include "bitmap_control.h"

#include <algorithm>

GainOffset ContrastBrightnessToGainOffset(int contrast, int brightness) {
  int c = std::clamp(contrast, -128, 128);
  int b = std::clamp(brightness, -255, 255);
  GainOffset g{};
  if (c < 0) {
    g.gain = ((c + 128) * 100) >> 7;
    g.offset = -c * 100;
  } else if (c < 128) {
    g.gain = 12800 / (128 - c);
    g.offset = -g.gain * c;
  } else {
    // No finite gain: every level becomes mid-grey plus the brightness.
    g.gain = 0;
    g.offset = 12800;
  }
  g.offset += b * 100;
  return g;
}

BYTE ApplyGainOffset(BYTE level, GainOffset g) {
  int64_t v = (int64_t(level) * g.gain + g.offset) / 100;
  return static_cast<BYTE>(std::clamp<int64_t>(v, 0, 255));
}

ColorAdjustRecord BuildColorAdjustRecord(const BitmapColorAdjust& adjust) {
  ColorAdjustRecord r{};
  for (int i = 0; i < 3; ++i) r.channel[i] = ContrastBrightnessToGainOffset(adjust.contrast[i], adjust.brightness[i]);
  r.saturation = adjust.saturation;
  return r;
}

Hsv RgbToHsv(BYTE r, BYTE g, BYTE b) {
  int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  Hsv h{0, 0, mx};
  if (mx == 0 || mx == mn) return h;
  int d = mx - mn;
  h.saturation = d * 100 / mx;
  int hue = 0;
  if (r == mx) hue = 60 * (g - b) / d;
  if (g == mx) hue = 120 + 60 * (b - r) / d;
  if (b == mx) hue = 240 + 60 * (r - g) / d;
  h.hue = ((hue % 360) + 360) % 360;
  return h;
}

void HsvToRgb(Hsv hsv, BYTE& r, BYTE& g, BYTE& b) {
  int hue = hsv.hue % 360;
  int s = hsv.saturation, v = hsv.value;
  int i = hue / 60;
  int f = hue * 100 / 60 - i * 100;
  int p = (100 - s) * v / 100;
  int q = (100 - f * s / 100) * v / 100;
  int t = (100 - (100 - f) * s / 100) * v / 100;
  int rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
  r = BYTE(std::clamp(rgb[i][0], 0, 255));
  g = BYTE(std::clamp(rgb[i][1], 0, 255));
  b = BYTE(std::clamp(rgb[i][2], 0, 255));
}

void AdjustPaletteColors(const RGBQUAD* in, RGBQUAD* out, UINT count, const ColorAdjustRecord& record) {
  for (UINT k = 0; k < count; ++k) {
    BYTE r = in[k].rgbRed, g = in[k].rgbGreen, b = in[k].rgbBlue;
    if (record.saturation != 0) {
      Hsv h = RgbToHsv(r, g, b);
      h.saturation = std::clamp(h.saturation + record.saturation, 0, 100);
      if (h.saturation == 0) {
        r = g = b = BYTE(h.value);
      } else {
        HsvToRgb(h, r, g, b);
      }
    }
    out[k] = in[k];
    out[k].rgbRed = ApplyGainOffset(r, record.channel[0]);
    out[k].rgbGreen = ApplyGainOffset(g, record.channel[1]);
    out[k].rgbBlue = ApplyGainOffset(b, record.channel[2]);
  }
}
