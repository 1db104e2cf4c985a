// Pixels in GDI's own formats. Every surface a DC draws on, a bitmap, a DIB
// section or a window's surface, is a PixelStore: rows of 1, 4, 8, 16, 24 or
// 32 bits per pixel with a colour table for the indexed depths. Drawing works
// on pixel values in the surface's format, as GDI does, so raster operations
// combine palette indexes bit by bit and a monochrome mask stays one bit deep.
#pragma once

#include <win/gdi.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace winplat::gdi {

// Bitmaps larger than this are refused, as an allocation that failed would
// be: no picture of the system comes near it, and a lying header cannot make
// the layer allocate gigabytes.
inline constexpr int kMaxBitmapSide = 16384;
inline constexpr uint64_t kMaxBitmapBytes = 256ull << 20;

// Bytes of one row of a DIB: rows are padded to four bytes.
inline uint32_t DibStride(int width, int bits) { return ((static_cast<uint32_t>(width) * bits + 31) / 32) * 4; }
bool ValidDepth(int bits);
// Depth and size a bitmap may have; false with ERROR_NOT_ENOUGH_MEMORY or
// ERROR_INVALID_PARAMETER set otherwise.
bool CheckBitmapSize(int width, int height, int bits);

class PixelStore {
 public:
  // Zero-filled pixels; null when the size is refused.
  static std::shared_ptr<PixelStore> Create(int width, int height, int bits, bool topDown = false);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Bits() const { return bits_; }
  bool TopDown() const { return topDown_; }
  uint32_t Stride() const { return stride_; }
  uint8_t* Data() { return data_.get(); }
  const uint8_t* Data() const { return data_.get(); }
  size_t Size() const { return static_cast<size_t>(stride_) * height_; }

  // Colour table of the indexed depths (2, 16 or 256 entries, or fewer).
  std::vector<RGBQUAD> colors;
  // 16-bit pixels as 5-6-5 instead of 5-5-5 (BI_BITFIELDS).
  bool rgb565 = false;

  // Row `y` counted from the top, whatever the order in memory.
  uint8_t* Row(int y) { return data_.get() + static_cast<size_t>(topDown_ ? y : height_ - 1 - y) * stride_; }
  const uint8_t* Row(int y) const {
    return data_.get() + static_cast<size_t>(topDown_ ? y : height_ - 1 - y) * stride_;
  }
  uint32_t Get(int x, int y) const;
  void Put(int x, int y, uint32_t value);

  // The pixel value nearest to an RGB colour, and the colour of a value.
  uint32_t ValueOf(COLORREF rgb) const;
  COLORREF ColorOf(uint32_t value) const;
  // Mask of the bits a pixel value has.
  uint32_t ValueMask() const { return bits_ >= 32 ? 0xFFFFFFFFu : (1u << bits_) - 1; }

 private:
  PixelStore(int width, int height, int bits, bool topDown);
  int width_;
  int height_;
  int bits_;
  bool topDown_;
  uint32_t stride_;
  std::unique_ptr<uint8_t[]> data_;
};

// The colour table GDI gives a depth when a DIB brings none: black and white
// for one bit, the sixteen VGA colours for four, the halftone set of 256 for
// eight.
std::vector<RGBQUAD> DefaultColors(int bits);
RGBQUAD Quad(COLORREF rgb);
inline COLORREF Rgb(const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

}  // namespace winplat::gdi
