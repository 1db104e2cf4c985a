// For tests and hosts only: the pixels of a DC or a bitmap as a PNG file, so
// that what GDI drew can be looked at. No deliverable calls this.
#pragma once

#include <win/gdi.h>

#include <string>

namespace winplat {

// Writes the pixels of the bitmap (a DDB or DIB section), or of the surface
// a DC draws on (its selected bitmap, the screen, a window's visible part),
// as an 8-bit RGB PNG at the host path. False when the handle has no pixels
// or the file cannot be written.
WINPLAT_API bool WritePicture(HGDIOBJ bitmapOrDc, const std::string& hostPath);

}  // namespace winplat
