/*
 * Checks packed DIBs and turns them into GDI palettes, bitmaps and transparency masks.
 * ValidPackedDib has to accept a block first, since the other helpers use its header fields
 * unchecked to find the colour table and the pixels. A picture then goes through
 * CreatePictureBitmap into a PictureDcs, from which MakeTransparencyMask derives the two bitmaps
 * for transparent drawing. PictureDcs and SelectedPalette undo their selections when they go out
 * of scope.
 */
#include "dib_picture.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr int kLargestSide = 8192;

const BYTE* DibBits(const BITMAPINFOHEADER* dib) {
  // Uses biSize rather than the structure size, so longer headers are skipped correctly.
  return reinterpret_cast<const BYTE*>(dib) + dib->biSize + DibColorCount(dib) * sizeof(RGBQUAD);
}

}  // namespace

UINT DibColorCount(const BITMAPINFOHEADER* dib) {
  if (dib->biBitCount > 8) return 0;
  // Zero biClrUsed means a full table, such as 16 colours at 4 bits.
  return dib->biClrUsed ? dib->biClrUsed : 1u << dib->biBitCount;
}

// A negative height marks a top-down DIB, so the sign is dropped.
SIZE DibSize(const BITMAPINFOHEADER* dib) { return SIZE{dib->biWidth, std::abs(dib->biHeight)}; }

const RGBQUAD* DibColorTable(const BITMAPINFOHEADER* dib) {
  return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(dib) + dib->biSize);
}

bool ValidPackedDib(const BITMAPINFOHEADER* dib, DWORD size) {
  // The size test comes before the first read of the header, so a short block is not read past its
  // end.
  if (!dib || size < sizeof(BITMAPINFOHEADER) || dib->biSize < sizeof(BITMAPINFOHEADER) || dib->biSize > size)
    return false;
  const int bits = dib->biBitCount;
  if (dib->biPlanes != 1 || dib->biCompression != BI_RGB) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;
  if (dib->biWidth <= 0 || dib->biWidth > kLargestSide || dib->biHeight == 0 || std::abs(dib->biHeight) > kLargestSide)
    return false;
  // Keeps the table at 256 entries or fewer, which also fits the WORD palNumEntries.
  if (bits <= 8 && dib->biClrUsed > (1u << bits)) return false;
  // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, giving 32 bytes. Ten such rows
  // after a 40-byte header need 360 bytes.
  uint64_t stride = ((uint64_t(dib->biWidth) * bits + 31) / 32) * 4;
  uint64_t need = uint64_t(dib->biSize) + DibColorCount(dib) * sizeof(RGBQUAD) + stride * std::abs(dib->biHeight);
  return need <= size;
}

HPALETTE CreateDibPalette(const BITMAPINFOHEADER* dib) {
  UINT colors = dib ? DibColorCount(dib) : 0;
  if (colors == 0) return nullptr;
  const RGBQUAD* table = DibColorTable(dib);
  std::vector<BYTE> buffer(sizeof(LOGPALETTE) + colors * sizeof(PALETTEENTRY));
  auto* pal = reinterpret_cast<LOGPALETTE*>(buffer.data());
  pal->palVersion = 0x300;
  pal->palNumEntries = static_cast<WORD>(colors);
  for (UINT k = 0; k < colors; ++k)
    pal->palPalEntry[k] = PALETTEENTRY{table[k].rgbRed, table[k].rgbGreen, table[k].rgbBlue, 0};
  return CreatePalette(pal);
}

HBITMAP CreatePictureBitmap(HDC dc, const BITMAPINFOHEADER* dib, HPALETTE palette) {
  UINT colors = DibColorCount(dib);
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + colors * sizeof(RGBQUAD));
  std::memcpy(info.data(), dib, sizeof(BITMAPINFOHEADER));
  auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
  // Just the basic header was copied, so its size must say so; the colour table then follows it
  // directly.
  bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  std::memcpy(bmi->bmiColors, DibColorTable(dib), colors * sizeof(RGBQUAD));
  // The palette's colours replace the table's, with red and blue changing places between the two
  // structures.
  if (palette) {
    std::vector<PALETTEENTRY> entries(colors);
    GetPaletteEntries(palette, 0, colors, entries.data());
    for (UINT k = 0; k < colors; ++k)
      bmi->bmiColors[k] = RGBQUAD{entries[k].peBlue, entries[k].peGreen, entries[k].peRed, 0};
  }
  return CreateDIBitmap(dc, &bmi->bmiHeader, CBM_INIT, DibBits(dib), bmi, DIB_RGB_COLORS);
}

// Takes over the bitmap, which the destructor deletes. Call it once per object, as a second call
// would overwrite the handles.
void PictureDcs::Make(HDC like, HBITMAP b) {
  dc = CreateCompatibleDC(like);
  bitmap = b;
  old = SelectObject(dc, b);
}

PictureDcs::~PictureDcs() {
  if (!dc) return;
  // A bitmap must be out of the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
}

void MakeTransparencyMask(HDC like, HDC picture, SIZE size, PictureDcs& mask, PictureDcs& work) {
  mask.Make(like, CreateBitmap(size.cx, size.cy, 1, 1, nullptr));
  // In a colour-to-monochrome copy, pixels of the source's background colour become 1 and others
  // 0, so the mask is white where the picture is magenta.
  SetBkColor(picture, kMagenta);
  BitBlt(mask.dc, 0, 0, size.cx, size.cy, picture, 0, 0, SRCCOPY);
  work.Make(like, CreateCompatibleBitmap(like, size.cx, size.cy));
  BitBlt(work.dc, 0, 0, size.cx, size.cy, picture, 0, 0, SRCCOPY);
  SetTextColor(work.dc, RGB(0, 0, 0));
  SetBkColor(work.dc, RGB(255, 255, 255));
  // OR with the mask turns the magenta pixels white and leaves the others unchanged.
  BitBlt(work.dc, 0, 0, size.cx, size.cy, mask.dc, 0, 0, SRCPAINT);
}

SelectedPalette::SelectedPalette(HDC dc, HPALETTE palette) : dc_(dc), palette_(palette) {
  if (!palette_) return;
  old_ = SelectPalette(dc_, palette_, FALSE);
  RealizePalette(dc_);
}

SelectedPalette::~SelectedPalette() {
  if (palette_) SelectPalette(dc_, old_, FALSE);
}

UINT RealizeWindowPalette(HWND hwnd, HPALETTE palette) {
  if (!palette) return 0;
  HDC dc = GetDC(hwnd);
  HPALETTE old = SelectPalette(dc, palette, FALSE);
  UINT changed = RealizePalette(dc);
  // The DC must not keep the palette, whose owner may delete it later.
  SelectPalette(dc, old, FALSE);
  ReleaseDC(hwnd, dc);
  return changed;
}
