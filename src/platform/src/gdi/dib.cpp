/*
 * Turns a caller's BITMAPINFO and pixel rows into pixel stores, and copies pixels between stores
 * of differing formats. ReadDibFormat checks the header and fills a DibFormat, whose sizes
 * StoreFromDib then relies on without checking them again. StoreFromPackedDib joins the two for a
 * single block of memory, finding the rows at infoBytes. ConvertPixels works on finished stores
 * and needs no header.
 */
#include "gdi/dib.h"

#include <cstdint>
#include <cstring>

namespace winplat::gdi {

bool ReadDibFormat(const BITMAPINFO* bmi, UINT usage, const DeviceContext* dc, size_t available, DibFormat* out) {
  auto fail = [](DWORD error) {
    SetLastError(error);
    return false;
  };
  if (!bmi || available < sizeof(BITMAPINFOHEADER)) return fail(ERROR_INVALID_PARAMETER);
  // Copied out: a DIB read from a file sits right after the 14-byte file
  // header, so its fields need not be aligned.
  BITMAPINFOHEADER h;
  std::memcpy(&h, bmi, sizeof h);
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > available) return fail(ERROR_INVALID_PARAMETER);
  // INT32_MIN is refused because negating it below would overflow. Other negative heights are
  // legal and mark a top-down image: -20 gives height 20 and topDown true.
  if (h.biPlanes != 1 || !ValidDepth(h.biBitCount) || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
    return fail(ERROR_INVALID_PARAMETER);
  DibFormat f;
  f.width = h.biWidth;
  f.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  f.topDown = h.biHeight < 0;
  f.bits = h.biBitCount;
  if (!CheckBitmapSize(f.width, f.height, f.bits)) return false;
  // offset moves past each part of the info block in turn and ends as infoBytes. A 40-byte header
  // with masks and no colour table ends at 52.
  size_t offset = h.biSize;
  const auto* base = reinterpret_cast<const uint8_t*>(bmi);
  if (h.biCompression == BI_BITFIELDS) {
    if (f.bits != 16 && f.bits != 32) return fail(ERROR_INVALID_PARAMETER);
    // A plain header has its three masks behind it; later headers hold them.
    size_t masksAt = h.biSize == sizeof(BITMAPINFOHEADER) ? offset : sizeof(BITMAPINFOHEADER);
    if (masksAt + 12 > available) return fail(ERROR_INVALID_PARAMETER);
    DWORD masks[3];
    std::memcpy(masks, base + masksAt, 12);
    if (h.biSize == sizeof(BITMAPINFOHEADER)) offset += 12;
    if (f.bits == 16) {
      if (masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F)
        f.rgb565 = true;
      else if (!(masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F))
        return fail(ERROR_INVALID_PARAMETER);
    } else if (!(masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF)) {
      return fail(ERROR_INVALID_PARAMETER);
    }
  } else if (h.biCompression != BI_RGB) {
    return fail(ERROR_INVALID_PARAMETER);
  }
  if (f.bits <= 8) {
    uint32_t most = 1u << f.bits;
    // A biClrUsed of 0 means a full table: 4 bits give 16 entries, which take 64 bytes as RGBQUADs
    // or 32 as palette indexes.
    uint32_t count = h.biClrUsed ? h.biClrUsed : most;
    if (count > most) return fail(ERROR_INVALID_PARAMETER);
    size_t entry = usage == DIB_PAL_COLORS ? 2 : 4;
    if (offset + count * entry > available) return fail(ERROR_INVALID_PARAMETER);
    for (uint32_t i = 0; i < count; ++i) {
      if (usage == DIB_PAL_COLORS) {
        WORD index;
        std::memcpy(&index, base + offset + i * 2, 2);
        // Without a DC there is no palette to look in, so the entry becomes black.
        COLORREF c = dc ? dc->Resolve(PALETTEINDEX(index)) : RGB(0, 0, 0);
        f.colors.push_back(Quad(c));
      } else {
        RGBQUAD q;
        std::memcpy(&q, base + offset + i * 4, 4);
        q.rgbReserved = 0;
        f.colors.push_back(q);
      }
    }
    offset += count * entry;
  }
  f.infoBytes = offset;
  f.stride = DibStride(f.width, f.bits);
  f.imageBytes = static_cast<size_t>(f.stride) * f.height;
  *out = std::move(f);
  return true;
}

std::shared_ptr<PixelStore> StoreFromDib(const DibFormat& format, const void* bits) {
  auto store = PixelStore::Create(format.width, format.height, format.bits, format.topDown);
  if (!store) return nullptr;
  if (format.bits <= 8) store->colors = format.colors;
  store->rgb565 = format.rgb565;
  if (bits) std::memcpy(store->Data(), bits, format.imageBytes);
  return store;
}

std::shared_ptr<PixelStore> StoreFromPackedDib(const void* data, size_t size) {
  DibFormat format;
  if (!ReadDibFormat(static_cast<const BITMAPINFO*>(data), DIB_RGB_COLORS, nullptr, size, &format)) return nullptr;
  // The rows must fit in the block too, because StoreFromDib copies imageBytes bytes without
  // knowing where the block ends.
  if (format.infoBytes + format.imageBytes > size) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return StoreFromDib(format, static_cast<const uint8_t*>(data) + format.infoBytes);
}

// Stores of the same format copy raw values. Otherwise a source with a colour table has each entry
// matched once up front, and deeper sources are converted pixel by pixel. Only the overlapping top
// left area is copied when the sizes differ.
void ConvertPixels(const PixelStore& from, PixelStore* to) {
  bool same = from.Bits() == to->Bits() && from.rgb565 == to->rgb565 &&
              (from.Bits() > 8 || from.colors.size() == to->colors.size());
  // Three bytes are compared, so a different rgbReserved alone does not force a conversion.
  if (same && from.Bits() <= 8)
    for (size_t i = 0; i < from.colors.size() && same; ++i) same = std::memcmp(&from.colors[i], &to->colors[i], 3) == 0;
  int w = std::min(from.Width(), to->Width()), h = std::min(from.Height(), to->Height());
  std::vector<uint32_t> table;
  if (!same && from.Bits() <= 8)
    for (const RGBQUAD& q : from.colors) table.push_back(to->ValueOf(Rgb(q)));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t v = from.Get(x, y);
      // An index past the end of the source's colour table becomes value 0.
      if (!same) v = !table.empty() ? (v < table.size() ? table[v] : 0) : to->ValueOf(from.ColorOf(v));
      to->Put(x, y, v);
    }
}

}  // namespace winplat::gdi
