// Packed DIBs from a resource library as the controls draw them: checks,
// palettes, device bitmaps, and the mask that makes magenta transparent.
#pragma once

#include <win/gdi.h>
#include <win/types.h>

// A packed DIB the controls can draw: a plain header, 1 to 8 bits with its
// colour table or 24 bits, and all its rows inside the resource.
bool ValidPackedDib(const BITMAPINFOHEADER* dib, DWORD size);
UINT DibColorCount(const BITMAPINFOHEADER* dib);
SIZE DibSize(const BITMAPINFOHEADER* dib);
const RGBQUAD* DibColorTable(const BITMAPINFOHEADER* dib);
// The colour table as a version-0x300 logical palette, null without one.
HPALETTE CreateDibPalette(const BITMAPINFOHEADER* dib);
// The picture as a bitmap of the device; with a palette, the palette's
// entries replace the colour table.
HBITMAP CreatePictureBitmap(HDC dc, const BITMAPINFOHEADER* dib, HPALETTE palette);

// A memory DC with its own bitmap selected; both go when it does.
struct PictureDcs {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  void Make(HDC like, HBITMAP b);
  PictureDcs() = default;
  PictureDcs(const PictureDcs&) = delete;
  PictureDcs& operator=(const PictureDcs&) = delete;
  ~PictureDcs();
};

// From a colour picture: `mask` white where it is magenta and black
// elsewhere, `work` the picture with magenta turned white. MERGEPAINT of
// the mask then SRCAND of the work copy leave the target where magenta was.
void MakeTransparencyMask(HDC like, HDC picture, SIZE size, PictureDcs& mask, PictureDcs& work);

// Selects and realizes a palette on a DC for its own life; nothing happens
// without a palette.
class SelectedPalette {
 public:
  SelectedPalette(HDC dc, HPALETTE palette);
  ~SelectedPalette();
  SelectedPalette(const SelectedPalette&) = delete;
  SelectedPalette& operator=(const SelectedPalette&) = delete;

 private:
  HDC dc_;
  HPALETTE palette_;
  HPALETTE old_ = nullptr;
};

// Realizes the palette on the window's DC: the number of entries that
// changed, 0 without a palette.
UINT RealizeWindowPalette(HWND hwnd, HPALETTE palette);
