/*
 * Stores pixels in the DIB layouts and converts between raw pixel values and colours. Create
 * checks the size, allocates zeroed rows and gives indexed depths a default colour table. Get and
 * Put then move raw values in the surface's own format, while ValueOf and ColorOf translate them
 * to and from RGB. Coordinates are not checked in Get or Put, so callers must stay within the
 * width and height.
 */
#include "gdi/pixels.h"

#include <win/errors.h>

#include <cstring>
#include <new>

namespace winplat::gdi {

bool ValidDepth(int bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

bool CheckBitmapSize(int width, int height, int bits) {
  if (width <= 0 || height <= 0 || !ValidDepth(bits)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // The side limit is tested first, which keeps the 32-bit stride arithmetic from overflowing; the
  // product is then taken in 64 bits. A 16384 by 16384 bitmap is exactly 256 MB at 8 bits and
  // passes, but at 32 bits it needs 1 GB and is refused.
  if (width > kMaxBitmapSide || height > kMaxBitmapSide ||
      static_cast<uint64_t>(DibStride(width, bits)) * height > kMaxBitmapBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  return true;
}

PixelStore::PixelStore(int width, int height, int bits, bool topDown)
    : width_(width), height_(height), bits_(bits), topDown_(topDown), stride_(DibStride(width, bits)) {}

std::shared_ptr<PixelStore> PixelStore::Create(int width, int height, int bits, bool topDown) {
  if (!CheckBitmapSize(width, height, bits)) return nullptr;
  std::shared_ptr<PixelStore> store(new PixelStore(width, height, bits, topDown));
  // The nothrow form turns a failed allocation into a null return with an error code instead of an
  // exception crossing the API.
  store->data_.reset(new (std::nothrow) uint8_t[store->Size()]);
  if (!store->data_) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::memset(store->data_.get(), 0, store->Size());
  if (bits <= 8) store->colors = DefaultColors(bits);
  return store;
}

uint32_t PixelStore::Get(int x, int y) const {
  const uint8_t* row = Row(y);
  switch (bits_) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
      // Even columns sit in the high half of the byte, odd ones in the low half.
      return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    case 8:
      return row[x];
    case 16:
      // Multi-byte pixels are stored low byte first and put together byte by byte, so the row
      // needs no alignment.
      return row[2 * x] | row[2 * x + 1] << 8;
    case 24:
      return row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
    default: {
      uint32_t v;
      std::memcpy(&v, row + 4 * x, 4);
      return v;
    }
  }
}

void PixelStore::Put(int x, int y, uint32_t value) {
  uint8_t* row = Row(y);
  switch (bits_) {
    case 1: {
      uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      // Only this pixel's bit changes; the other seven belong to its neighbours and are kept.
      row[x >> 3] = (value & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
      break;
    }
    case 4:
      if (x & 1)
        row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0xF0) | (value & 0x0F));
      else
        row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0x0F) | (value & 0x0F) << 4);
      break;
    case 8:
      row[x] = static_cast<uint8_t>(value);
      break;
    case 16:
      row[2 * x] = static_cast<uint8_t>(value);
      row[2 * x + 1] = static_cast<uint8_t>(value >> 8);
      break;
    case 24:
      row[3 * x] = static_cast<uint8_t>(value);
      row[3 * x + 1] = static_cast<uint8_t>(value >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(value >> 16);
      break;
    default:
      std::memcpy(row + 4 * x, &value, 4);
      break;
  }
}

// The 16-bit formats drop low bits and the deeper ones are exact. Indexed depths search the colour
// table, and an empty table gives 0.
uint32_t PixelStore::ValueOf(COLORREF rgb) const {
  int r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
  switch (bits_) {
    case 16:
      // Pure red with a green of 128 gives 31 << 11 | 32 << 5, or 0xFC00.
      if (rgb565) return static_cast<uint32_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
      return static_cast<uint32_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    case 24:
    case 32:
      // Blue takes the low byte, the reverse of a COLORREF, where red does. The top byte of a
      // 32-bit pixel is left zero.
      return static_cast<uint32_t>(b | g << 8 | r << 16);
    default: {
      uint32_t best = 0;
      long bestDistance = -1;
      for (size_t i = 0; i < colors.size(); ++i) {
        long dr = r - colors[i].rgbRed, dg = g - colors[i].rgbGreen, db = b - colors[i].rgbBlue;
        long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
          bestDistance = d;
          best = static_cast<uint32_t>(i);
          // Nothing can beat an exact match, and stopping here keeps the lowest index among
          // duplicates.
          if (d == 0) break;
        }
      }
      return best;
    }
  }
}

COLORREF PixelStore::ColorOf(uint32_t value) const {
  switch (bits_) {
    case 16: {
      int r, g, b;
      if (rgb565) {
        r = (value >> 11) & 31;
        g = (value >> 5) & 63;
        b = value & 31;
        // The high bits are repeated in the low ones so that the range stays full: 31 becomes 248
        // | 7 = 255, where a plain shift would stop at 248.
        return RGB(r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2);
      }
      r = (value >> 10) & 31;
      g = (value >> 5) & 31;
      b = value & 31;
      return RGB(r << 3 | r >> 2, g << 3 | g >> 2, b << 3 | b >> 2);
    }
    case 24:
    case 32:
      return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    default:
      // A table may be shorter than the depth allows, so a pixel can hold an index without an
      // entry; it reads as black.
      return value < colors.size() ? Rgb(colors[value]) : RGB(0, 0, 0);
  }
}

RGBQUAD Quad(COLORREF rgb) { return RGBQUAD{GetBValue(rgb), GetGValue(rgb), GetRValue(rgb), 0}; }

std::vector<RGBQUAD> DefaultColors(int bits) {
  if (bits == 1) return {Quad(RGB(0, 0, 0)), Quad(RGB(255, 255, 255))};
  if (bits == 4) {
    static const COLORREF vga[16] = {RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
                                     RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
                                     RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
                                     RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
    std::vector<RGBQUAD> table;
    for (COLORREF c : vga) table.push_back(Quad(c));
    return table;
  }
  if (bits == 8) {
    // The twenty static colours at both ends, a 6x6x6 cube and greys between.
    static const COLORREF low[10] = {RGB(0, 0, 0),       RGB(128, 0, 0),    RGB(0, 128, 0),   RGB(128, 128, 0),
                                     RGB(0, 0, 128),     RGB(128, 0, 128),  RGB(0, 128, 128), RGB(192, 192, 192),
                                     RGB(192, 220, 192), RGB(166, 202, 240)};
    static const COLORREF high[10] = {RGB(255, 251, 240), RGB(160, 160, 164), RGB(128, 128, 128), RGB(255, 0, 0),
                                      RGB(0, 255, 0),     RGB(255, 255, 0),   RGB(0, 0, 255),     RGB(255, 0, 255),
                                      RGB(0, 255, 255),   RGB(255, 255, 255)};
    std::vector<RGBQUAD> table;
    for (COLORREF c : low) table.push_back(Quad(c));
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) table.push_back(Quad(RGB(r * 51, g * 51, b * 51)));
    // The ten low colours and the 216 of the cube fill indexes 0 to 225. Twenty greys follow, from
    // level 0 at index 226 to 242 at index 245, and the ten high colours complete the 256.
    while (table.size() < 246) {
      int level = static_cast<int>((table.size() - 226) * 255 / 20);
      table.push_back(Quad(RGB(level, level, level)));
    }
    for (COLORREF c : high) table.push_back(Quad(c));
    return table;
  }
  return {};
}

}  // namespace winplat::gdi
