// The bitmap picture and image-button control (class ZEMBITMAP_CTL): one
// bitmap of a resource library, optionally captioned and framed, optionally
// a push button that reports clicks to its parent, with per-channel colour
// adjustment for the colour samples.
#pragma once

#include <win/gdi.h>
#include <win/types.h>
#include <win/user.h>

#include <cstdint>

#define BMPCTL_SETBITMAP 0x401
#define BMPCTL_GETBITMAP 0x402
#define BMPCTL_SETCHECK 0x403
#define BMPCTL_GETCHECK 0x404
#define BMPCTL_SETDISABLED 0x407
#define BMPCTL_SETCOLORADJUST 0x408

// Style bits of the low word.
#define BMPS_VPLACE 0x0003
#define BMPS_HPLACE 0x000C
#define BMPS_CAPTION_V 0x0030
#define BMPS_CAPTION_H 0x00C0
#define BMPS_PUSHBUTTON 0x0100
#define BMPS_FRAME 0x0200
#define BMPS_BORDER 0x0400
#define BMPS_FOCUSRECT 0x0800
#define BMPS_INVERTCHECKED 0x2000
#define BMPS_COLORADJUST 0x4000
#define BMPS_OPAQUE 0x8000

// The lParam of the WM_COMMAND a click sends to the parent, in place of
// the control's window handle.
inline constexpr LPARAM kBitmapControlClick = 2;

// The class procedure; the module exports it as MemBmpWndProc.
LRESULT CALLBACK BitmapControlWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Brightness R, G, B (-255..255), contrast R, G, B (-128..128), saturation
// shift, as BMPCTL_SETCOLORADJUST carries them.
struct BitmapColorAdjust {
  int16_t brightness[3];
  int16_t contrast[3];
  int16_t saturation;
};

// Gains and offsets in hundredths. Kept in 32 bits: steep contrasts (93 and
// above) and contrast -128 with full brightness do not fit 16.
struct GainOffset {
  int32_t gain;
  int32_t offset;
};
struct ColorAdjustRecord {
  GainOffset channel[3];  // red, green, blue
  int saturation;
};

GainOffset ContrastBrightnessToGainOffset(int contrast, int brightness);
ColorAdjustRecord BuildColorAdjustRecord(const BitmapColorAdjust& adjust);
BYTE ApplyGainOffset(BYTE level, GainOffset g);
void AdjustPaletteColors(const RGBQUAD* in, RGBQUAD* out, UINT count, const ColorAdjustRecord& record);
struct Hsv {
  int hue, saturation, value;
};
Hsv RgbToHsv(BYTE r, BYTE g, BYTE b);
void HsvToRgb(Hsv hsv, BYTE& r, BYTE& g, BYTE& b);

// Where each part of the control goes, from its client size, style,
// picture size (0 × 0 for none) and caption size.
struct BitmapLayout {
  RECT hit, dest, frame, border, focus, textClip;
  POINT source;  // top-left of the part of the picture shown
  SIZE sourceSize;
  POINT textOrigin;
};
BitmapLayout LayoutBitmapControl(SIZE client, DWORD style, SIZE picture, SIZE caption, bool themed);
