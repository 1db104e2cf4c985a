// Device-independent bitmaps as callers hand them in: a BITMAPINFO (header,
// masks, colour table) and rows of bits. Every size in the header is checked
// against what it claims and, for packed DIBs, against the bytes there are,
// before a pixel is read.
#pragma once

#include "gdi/dc.h"

#include <cstddef>
#include <memory>

namespace winplat::gdi {

struct DibFormat {
  int width = 0;
  int height = 0;  // always positive
  bool topDown = false;
  int bits = 0;
  bool rgb565 = false;
  std::vector<RGBQUAD> colors;
  size_t infoBytes = 0;  // header, masks and colour table
  uint32_t stride = 0;
  size_t imageBytes = 0;
};

// Reads and checks a BITMAPINFO. `available` bounds the header and colour
// table (SIZE_MAX when the caller gave only a pointer); DIB_PAL_COLORS
// tables index the DC's palette. False with ERROR_INVALID_PARAMETER (or
// ERROR_NOT_ENOUGH_MEMORY for sizes over the cap) on a header that lies.
bool ReadDibFormat(const BITMAPINFO* bmi, UINT usage, const DeviceContext* dc, size_t available, DibFormat* out);

// A pixel store holding the DIB's rows; `bits` has format.imageBytes bytes.
std::shared_ptr<PixelStore> StoreFromDib(const DibFormat& format, const void* bits);

// A packed DIB (header, colour table and bits in one block of `size`
// bytes, as a bitmap resource holds it) read into a pixel store.
std::shared_ptr<PixelStore> StoreFromPackedDib(const void* data, size_t size);

// Copies pixel values or colours from one store to another of the same
// size, converting formats by colour.
void ConvertPixels(const PixelStore& from, PixelStore* to);

}  // namespace winplat::gdi
