// The drawing objects behind the handles: pens, brushes, bitmaps and
// palettes (fonts are in fonts.h, regions in regions.h, DCs in dc.h).
#pragma once

#include "gdi/objects.h"
#include "gdi/pixels.h"

#include <vector>

namespace winplat::gdi {

class Pen : public GdiObject {
 public:
  Pen() : GdiObject(OBJ_PEN) {}
  UINT style = PS_SOLID;  // the whole style word, type, caps and joins too
  int width = 0;
  COLORREF color = 0;
  bool extended = false;  // made by ExtCreatePen: GetObject gives EXTLOGPEN
  std::vector<DWORD> userStyle;
  bool dcPen = false;  // DC_PEN: the DC's pen colour
  int Kind() const { return static_cast<int>(style & PS_STYLE_MASK); }
};

class Bitmap;

class Brush : public GdiObject {
 public:
  Brush() : GdiObject(OBJ_BRUSH) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  // BS_PATTERN: a copy of the bitmap's pixels (Windows copies them too, so
  // the bitmap may be deleted while the brush lives); monochrome patterns
  // take the DC's text and background colours.
  std::shared_ptr<PixelStore> pattern;
  bool monoPattern = false;
  bool dcBrush = false;
};

class Bitmap : public GdiObject {
 public:
  explicit Bitmap(std::shared_ptr<PixelStore> p) : GdiObject(OBJ_BITMAP), pixels(std::move(p)) {}
  std::shared_ptr<PixelStore> pixels;
  bool dibSection = false;
  BITMAPINFOHEADER header{};  // as the DIB section was made
  // The DC the bitmap is selected into; a bitmap is in at most one DC.
  HDC selectedInto = nullptr;
};

class Palette : public GdiObject {
 public:
  Palette() : GdiObject(OBJ_PAL) {}
  std::vector<PALETTEENTRY> entries;
};

// A DC's view of a brush or pen colour, resolved for one surface.
COLORREF ResolveColor(COLORREF color, const Palette* palette);

}  // namespace winplat::gdi
