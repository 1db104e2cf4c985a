// The one transfer that every blit goes through: a source rectangle of
// pixels, stretched or not, converted to the destination's format with GDI's
// colour rules, combined by a raster operation with the brush and the
// destination, clipped.
#pragma once

#include "gdi/dc.h"

#include <optional>

namespace winplat::gdi {

struct BlitSource {
  const PixelStore* pixels = nullptr;
  // A monochrome bitmap that is not a DIB section: its 0 bits take the
  // destination's text colour and its 1 bits the background colour.
  bool monoDdb = false;
  // The source DC's background colour: a colour source blitted onto a
  // monochrome bitmap gives 1 where it has this colour and 0 elsewhere.
  COLORREF bkColor = RGB(255, 255, 255);
  POINT origin{0, 0};  // source device (0, 0) on its pixels
};

struct BlitRequest {
  RECT dst{};  // device coordinates; right < left or bottom < top mirrors
  RECT src{};  // source device coordinates, the same way
  DWORD rop = SRCCOPY;
  int stretchMode = COLORONCOLOR;
  std::optional<COLORREF> transparent;  // TransparentBlt's key colour
  // MaskBlt: where the mask has a 0 bit the background operation applies.
  const PixelStore* mask = nullptr;
  POINT maskOrigin{0, 0};
  DWORD backRop = 0;
};

// False (with the last error set) only for a request it cannot carry out.
bool Transfer(DeviceContext& dst, const BlitSource& source, const BlitRequest& request);

// A source for the bitmap that a DC draws on.
BlitSource SourceOf(const DeviceContext& dc);

}  // namespace winplat::gdi
