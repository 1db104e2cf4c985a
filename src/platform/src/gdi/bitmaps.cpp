// Bitmaps: DDBs, DIB sections, the DIB transfer calls and bitmap resources.
#include "gdi/blit.h"
#include "gdi/dib.h"

#include <win/files.h>
#include <win/kernel_handles.h>
#include <win/resource.h>

#include <algorithm>
#include <cstring>

using namespace winplat::gdi;

namespace {

// A null store gives a null handle, so callers can pass on the result of PixelStore::Create
// unchecked. The bitmap's header is not filled here; code that needs one builds the Bitmap itself.
HBITMAP NewBitmap(std::shared_ptr<PixelStore> pixels, bool dibSection = false) {
  if (!pixels) return nullptr;
  auto bitmap = std::make_shared<Bitmap>(std::move(pixels));
  bitmap->dibSection = dibSection;
  return Insert<HBITMAP>(bitmap);
}

// The format a DC's compatible bitmaps take: its selected bitmap's for a
// memory DC, true colour for the screen and devices.
struct CompatibleFormat {
  int bits = 32;
  std::vector<RGBQUAD> colors;
  bool rgb565 = false;
  bool dibSection = false;
};
// The colours are copied, so a later SetDIBColorTable on the selected bitmap does not reach
// bitmaps made from this format. Without a DC, or with one that is not a memory DC, the defaults
// stand.
CompatibleFormat FormatOf(const DeviceContext* dc) {
  CompatibleFormat f;
  if (dc && dc->kind == DcKind::kMemory && dc->state.bitmap) {
    const PixelStore& px = *dc->state.bitmap->pixels;
    f.bits = px.Bits();
    f.colors = px.colors;
    f.rgb565 = px.rgb565;
    f.dibSection = dc->state.bitmap->dibSection;
  }
  return f;
}

std::shared_ptr<PixelStore> NewStore(const CompatibleFormat& f, int w, int h) {
  auto store = PixelStore::Create(w, h, f.bits, true);
  if (!store) return nullptr;
  // Without colours to copy, the store keeps the table PixelStore::Create gave it.
  if (f.bits <= 8 && !f.colors.empty()) store->colors = f.colors;
  store->rgb565 = f.rgb565;
  return store;
}

BITMAPINFOHEADER HeaderOf(const PixelStore& px) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = px.Width();
  // A negative height marks top-down rows: a top-down store of 50 rows gives -50.
  h.biHeight = px.TopDown() ? -px.Height() : px.Height();
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(px.Bits());
  // Plain BI_RGB at 16 bits means five bits for each colour, so a 565 store has to say
  // BI_BITFIELDS.
  h.biCompression = (px.Bits() == 16 && px.rgb565) ? BI_BITFIELDS : BI_RGB;
  h.biSizeImage = static_cast<DWORD>(px.Size());
  h.biClrUsed = px.Bits() <= 8 ? static_cast<DWORD>(px.colors.size()) : 0;
  return h;
}

// The scan lines start .. start + cLines - 1 (counted from the bottom) that
// the caller's bits hold, as a store of their own; null when none of them
// is in the picture.
std::shared_ptr<PixelStore> Band(const DibFormat& format, UINT start, UINT cLines, const void* bits, UINT* lines) {
  // Has to come before the subtraction, which would wrap for a start past the picture. With 10
  // rows, start 8 and 5 lines asked for, 2 lines remain. On a null return here `lines` is not set.
  if (start >= static_cast<UINT>(format.height)) return nullptr;
  *lines = std::min<UINT>(cLines, static_cast<UINT>(format.height) - start);
  // `bits` begins at scan line `start`, not at the start of the picture, so the copy differs from
  // the whole format in its height and byte count alone.
  DibFormat band = format;
  band.height = static_cast<int>(*lines);
  band.imageBytes = static_cast<size_t>(band.stride) * *lines;
  return StoreFromDib(band, bits);
}

}  // namespace

HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
  std::lock_guard lock(GdiLock());
  // The bounds on planes and depth also keep their product small enough for an int.
  if (nWidth < 0 || nHeight < 0 || nPlanes > 32 || nBitCount > 32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // An empty size is no error: it gives a monochrome bitmap of one pixel.
  if (nWidth == 0 || nHeight == 0) return NewBitmap(PixelStore::Create(1, 1, 1, true));
  // Planes are folded into the depth: 3 planes of 4 bits make 12, which becomes 16, and a product
  // of 0 becomes 1.
  int bits = static_cast<int>(nPlanes * nBitCount);
  // Depths between the ones GDI keeps round up to the next.
  for (int depth : {1, 4, 8, 16, 24, 32})
    if (bits <= depth) {
      bits = depth;
      break;
    }
  auto store = PixelStore::Create(nWidth, nHeight, bits, true);
  if (!store) return nullptr;
  if (lpBits) {
    // Caller's rows are whole 16-bit words, top row first.
    size_t rowBytes = ((static_cast<size_t>(nWidth) * bits + 15) / 16) * 2;
    // Rows are copied one by one because the caller's spacing may differ from the store's. Ten
    // pixels at 24 bits take 30 bytes in the caller's data; the smaller of both row lengths keeps
    // the copy within either side.
    for (int y = 0; y < nHeight; ++y)
      std::memcpy(store->Row(y), static_cast<const uint8_t*>(lpBits) + y * rowBytes,
                  std::min<size_t>(rowBytes, store->Stride()));
  }
  return NewBitmap(store);
}

HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* pbm) {
  if (!pbm) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // CreateBitmap takes the lock and checks the sizes.
  return CreateBitmap(pbm->bmWidth, pbm->bmHeight, pbm->bmPlanes, pbm->bmBitsPixel, pbm->bmBits);
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return nullptr;
  if (cx < 0 || cy < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (cx == 0 || cy == 0) return NewBitmap(PixelStore::Create(1, 1, 1, true));
  CompatibleFormat f = FormatOf(dc.get());
  auto store = NewStore(f, cx, cy);
  if (!store) return nullptr;
  if (!f.dibSection) return NewBitmap(store);
  // With a DIB section selected, the compatible bitmap is a DIB section too.
  auto bitmap = std::make_shared<Bitmap>(store);
  bitmap->dibSection = true;
  // NewBitmap leaves the header empty, so this DIB section is put together here and gets one that
  // describes its store.
  bitmap->header = HeaderOf(*store);
  return Insert<HBITMAP>(bitmap);
}

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                                DWORD offset) {
  std::lock_guard lock(GdiLock());
  // Cleared first, so that a failure further down leaves the caller a null pointer and not an old
  // one.
  if (ppvBits) *ppvBits = nullptr;
  std::shared_ptr<DeviceContext> dc;
  // A null DC is allowed, but a handle that does not lead to a DC fails the call.
  if (hdc && !(dc = LookupDc(hdc))) return nullptr;
  // Pixels kept in a caller's file mapping are not supported, so a section handle or an offset is
  // refused.
  if (hSection || offset || usage > DIB_PAL_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DibFormat format;
  if (!ReadDibFormat(pbmi, usage, dc.get(), SIZE_MAX, &format)) return nullptr;
  auto store = StoreFromDib(format, nullptr);
  if (!store) return nullptr;
  // Gives each possible pixel value an entry: an 8-bit DIB that brings 16 colours gets 256, the
  // added ones black. SetDIBColorTable cannot grow the table, so it needs the full size from here.
  if (format.bits <= 8 && store->colors.size() < (1u << format.bits)) store->colors.resize(1u << format.bits);
  auto bitmap = std::make_shared<Bitmap>(store);
  bitmap->dibSection = true;
  bitmap->header = pbmi->bmiHeader;
  // The caller's header may be one of the longer kinds; what is kept is the plain
  // BITMAPINFOHEADER, and its size has to say so.
  bitmap->header.biSize = sizeof(BITMAPINFOHEADER);
  HBITMAP h = Insert<HBITMAP>(bitmap);
  // The program draws straight into the store through this pointer, so the store's memory must
  // stay where it is as long as the bitmap lives.
  if (ppvBits) *ppvBits = store->Data();
  return h;
}

// `pbmih` gives the size of the new bitmap and the DC its format; `pbmi` describes the caller's
// bits and is read when CBM_INIT is set.
HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                              const BITMAPINFO* pbmi, UINT iUsage) {
  std::lock_guard lock(GdiLock());
  std::shared_ptr<DeviceContext> dc;
  if (hdc && !(dc = LookupDc(hdc))) return nullptr;
  // INT32_MIN has no positive counterpart, so it is refused before the height is negated below.
  if (!pbmih || pbmih->biWidth <= 0 || pbmih->biHeight == 0 || pbmih->biHeight == INT32_MIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Without a DC the bitmap is monochrome, as on Windows.
  CompatibleFormat f = dc ? FormatOf(dc.get()) : CompatibleFormat{1, {}, false, false};
  int height = pbmih->biHeight < 0 ? -pbmih->biHeight : pbmih->biHeight;
  if (!CheckBitmapSize(pbmih->biWidth, height, f.bits)) return nullptr;
  auto store = NewStore(f, pbmih->biWidth, height);
  if (!store) return nullptr;
  if (flInit & CBM_INIT) {
    DibFormat format;
    if (!ReadDibFormat(pbmi, iUsage, dc.get(), SIZE_MAX, &format) || !pjBits) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto dib = StoreFromDib(format, pjBits);
    if (!dib) return nullptr;
    // The caller's pixels are read in their own format first and then converted to the bitmap's,
    // so the two depths need not match.
    ConvertPixels(*dib, store.get());
  }
  return NewBitmap(store);
}

// Serves two kinds of call: without a buffer it fills in the header and colours and returns the
// height (1 when the depth was 0), with one it also copies scan lines and returns their number.
// The picture is converted whole into `out` and the requested lines are taken from there.
int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  auto bitmap = Lookup<Bitmap>(hbm);
  if (!dc || !bitmap) return 0;
  if (!lpbmi || lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage > DIB_PAL_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const PixelStore& px = *bitmap->pixels;
  BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  if (h.biBitCount == 0) {
    // Asked for the bitmap's own format, without bits or colours.
    BITMAPINFOHEADER own = HeaderOf(px);
    // The height is reported positive even when the store is top-down. A call that brings a buffer
    // goes on with this header and so gets bottom-up rows.
    own.biHeight = px.Height();
    h = own;
    if (!lpvBits) return 1;
  }
  if (!lpvBits && h.biBitCount && !ValidDepth(h.biBitCount)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  h.biWidth = h.biWidth ? h.biWidth : px.Width();
  // A query gets its width corrected and goes on. With a buffer the call fails, since the rows
  // would not have the width the caller expects.
  if (h.biWidth != px.Width() || !ValidDepth(h.biBitCount) ||
      (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)) {
    if (!lpvBits) {
      h.biWidth = px.Width();
    } else {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  }
  // The sign of the caller's height chooses the row order; its amount is replaced. Asking with -1
  // for a bitmap of 50 rows gives -50.
  bool topDown = h.biHeight < 0;
  int height = px.Height();
  h.biHeight = topDown ? -height : height;
  h.biPlanes = 1;
  // Counts the whole picture, even when fewer lines are asked for.
  h.biSizeImage = DibStride(px.Width(), h.biBitCount) * static_cast<DWORD>(height);
  auto out = PixelStore::Create(px.Width(), height, h.biBitCount, topDown);
  if (!out) return 0;
  if (h.biBitCount <= 8) {
    // The bitmap's own colours at its own depth, else the depth's default.
    if (px.Bits() == h.biBitCount && !px.colors.empty()) out->colors = px.colors;
    // The caller's structure must have room for the full table: at 8 bits that is 256 entries, or
    // 1024 bytes. With DIB_PAL_COLORS the table is left unwritten.
    out->colors.resize(1u << h.biBitCount);
    h.biClrUsed = 0;
    if (usage == DIB_RGB_COLORS) std::memcpy(lpbmi->bmiColors, out->colors.data(), out->colors.size() * 4);
  } else if (h.biBitCount == 16 && h.biCompression == BI_BITFIELDS) {
    out->rgb565 = true;
  }
  if (h.biBitCount == 32 && h.biCompression == BI_BITFIELDS) {
    // Red, green and blue masks, in this order, go where a colour table would begin.
    const DWORD masks[3] = {0xFF0000, 0xFF00, 0xFF};
    std::memcpy(lpbmi->bmiColors, masks, sizeof masks);
  }
  if (!lpvBits) return static_cast<int>(height);
  ConvertPixels(px, out.get());
  // Scan lines are counted from the bottom of the picture.
  if (start >= static_cast<UINT>(height)) return 0;
  UINT lines = std::min<UINT>(cLines, static_cast<UINT>(height) - start);
  auto* dst = static_cast<uint8_t*>(lpvBits);
  for (UINT i = 0; i < lines; ++i) {
    // Bottom-up rows go from the bottom scan up; top-down ones from the top.
    int row = topDown ? static_cast<int>(start + i) : height - 1 - static_cast<int>(start + i);
    std::memcpy(dst + static_cast<size_t>(i) * out->Stride(), out->Row(row), out->Stride());
  }
  return static_cast<int>(lines);
}

int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi,
                     UINT ColorUse) {
  std::lock_guard lock(GdiLock());
  std::shared_ptr<DeviceContext> dc;
  if (hdc && !(dc = LookupDc(hdc))) return 0;
  auto bitmap = Lookup<Bitmap>(hbm);
  if (!bitmap) return 0;
  DibFormat format;
  if (!lpBits || !ReadDibFormat(lpbmi, ColorUse, dc.get(), SIZE_MAX, &format)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  PixelStore& px = *bitmap->pixels;
  UINT lines = 0;
  auto dib = Band(format, start, cLines, lpBits, &lines);
  if (!dib) return 0;
  for (UINT i = 0; i < lines; ++i) {
    // `target` counts from the top of the whole picture, `bandRow` from the top of the band. In a
    // bottom-up DIB of 10 rows with start 2 and 3 lines, the first step writes row 7 from band row
    // 2 and the last writes row 5 from band row 0.
    int target = format.topDown ? static_cast<int>(start + i) : format.height - 1 - static_cast<int>(start + i);
    int bandRow = format.topDown ? static_cast<int>(i) : static_cast<int>(lines - 1 - i);
    // A DIB may be taller or wider than the bitmap. What lies outside is skipped, yet skipped rows
    // still count in the result.
    if (target >= px.Height()) continue;
    for (int x = 0; x < std::min(px.Width(), format.width); ++x)
      px.Put(x, target, px.ValueOf(dib->ColorOf(dib->Get(x, bandRow))));
  }
  return static_cast<int>(lines);
}

int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc, int SrcWidth,
                         int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  DibFormat format;
  if (!lpBits || !ReadDibFormat(lpbmi, iUsage, dc.get(), SIZE_MAX, &format)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto dib = StoreFromDib(format, lpBits);
  if (!dib) return 0;
  BlitSource source;
  source.pixels = dib.get();
  BlitRequest req;
  // Drops the top byte, which holds flags such as CAPTUREBLT, and keeps the raster operation
  // itself.
  req.rop = rop & 0x00FFFFFF;
  req.stretchMode = dc->state.stretchMode;
  // The ends are worked out with a range check, the source's in 64 bits where two values are added
  // first. In a bottom-up DIB of 100 rows, ySrc 10 and SrcHeight 20 give a srcTop of 70. srcBottom
  // serves the check alone.
  int right, bottom, srcRight, srcTop, srcBottom;
  if (!Extend(xDest, DestWidth, &right) || !Extend(yDest, DestHeight, &bottom) || !Extend(xSrc, SrcWidth, &srcRight) ||
      !Extend(format.topDown ? 0 : format.height, -(int64_t{ySrc} + SrcHeight), &srcTop) ||
      !Extend(ySrc, SrcHeight, &srcBottom))
    return 0;
  // Both corners are mapped instead of the size, so the DC's scaling applies and a negative extent
  // puts b to the left of or above a.
  POINT a = dc->ToDevice(xDest, yDest), b = dc->ToDevice(right, bottom);
  req.dst = RECT{a.x, a.y, b.x, b.y};
  // The source's y runs up from the bottom row in a bottom-up DIB.
  int top = format.topDown ? ySrc : srcTop;
  req.src = RECT{xSrc, top, srcRight, top + SrcHeight};
  if (!Transfer(*dc, source, req)) return 0;
  // The result is the source height without its sign, whatever part of it was drawn.
  return SrcHeight < 0 ? -SrcHeight : SrcHeight;
}

int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                             UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  DibFormat format;
  // Width and height come unsigned and are cast to int further down, so larger values are refused
  // here.
  if (!lpvBits || !ReadDibFormat(lpbmi, ColorUse, dc.get(), SIZE_MAX, &format) || w > INT32_MAX || h > INT32_MAX) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UINT lines = 0;
  auto dib = Band(format, StartScan, cLines, lpvBits, &lines);
  if (!dib) return 0;
  BlitSource source;
  source.pixels = dib.get();
  BlitRequest req;
  req.rop = SRCCOPY;
  // Only the origin goes through the DC's mapping; width and height are device pixels, so the
  // picture is not scaled.
  POINT a = dc->ToDevice(xDest, yDest);
  int right, bottom, srcRight;
  if (!Extend(a.x, w, &right) || !Extend(a.y, h, &bottom) || !Extend(xSrc, w, &srcRight) ||
      !InDeviceSpace(int64_t{ySrc} + h))
    return 0;
  req.dst = RECT{a.x, a.y, right, bottom};
  // ySrc counts up from the DIB's bottom row; the band holds scans
  // StartScan .. StartScan + lines - 1 with the highest at its top.
  int topScan = static_cast<int>(StartScan + lines - 1);
  // With StartScan 0, 10 lines, ySrc 2 and h 3, topScan is 9 and top is 9 - 4 = 5: band rows 5 to
  // 7 hold scans 4 to 2. When the band holds fewer scans than h asks for, top can be negative: 3
  // lines, ySrc 0 and h 10 give -7.
  int top = format.topDown ? ySrc - static_cast<int>(StartScan) : topScan - (ySrc + static_cast<int>(h) - 1);
  req.src = RECT{xSrc, top, srcRight, top + static_cast<int>(h)};
  if (!Transfer(*dc, source, req)) return 0;
  return static_cast<int>(lines);
}

UINT WINAPI GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  // Ordinary bitmaps return 0 even when they have colours; the selected one has to be a DIB
  // section.
  if (!dc || !dc->state.bitmap || !dc->state.bitmap->dibSection || !prgbq) return 0;
  const auto& colors = dc->state.bitmap->pixels->colors;
  if (iStart >= colors.size()) return 0;
  // With 16 colours, a start of 10 and 20 asked for, 6 are copied.
  UINT n = std::min<UINT>(cEntries, static_cast<UINT>(colors.size()) - iStart);
  std::memcpy(prgbq, colors.data() + iStart, n * sizeof(RGBQUAD));
  return n;
}

// Changes the table of the selected bitmap's store in place: pixel values stay, and the colours
// they stand for change. Entries past the end of the table are left out and not counted.
UINT WINAPI SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD* prgbq) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc || !dc->state.bitmap || !dc->state.bitmap->dibSection || !prgbq) return 0;
  auto& colors = dc->state.bitmap->pixels->colors;
  if (iStart >= colors.size()) return 0;
  UINT n = std::min<UINT>(cEntries, static_cast<UINT>(colors.size()) - iStart);
  std::memcpy(colors.data() + iStart, prgbq, n * sizeof(RGBQUAD));
  return n;
}

LONG WINAPI GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits) {
  std::lock_guard lock(GdiLock());
  auto bitmap = Lookup<Bitmap>(hbit);
  if (!bitmap) return 0;
  const PixelStore& px = *bitmap->pixels;
  // Rows are whole 16-bit words, top row first, the same layout CreateBitmap takes.
  LONG rowBytes = ((px.Width() * px.Bits() + 15) / 16) * 2;
  LONG total = rowBytes * px.Height();
  if (!lpvBits) return total;
  LONG n = std::min(cb, total);
  auto* dst = static_cast<uint8_t*>(lpvBits);
  // The last row may be cut short: with rows of 4 bytes and room for 10, the copies are 4, 4 and 2
  // bytes.
  for (LONG done = 0, y = 0; done < n; ++y, done += rowBytes)
    std::memcpy(dst + done, px.Row(static_cast<int>(y)), static_cast<size_t>(std::min(rowBytes, n - done)));
  return n;
}

HBRUSH WINAPI CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage) {
  std::lock_guard lock(GdiLock());
  DibFormat format;
  if (!ReadDibFormat(static_cast<const BITMAPINFO*>(lpPackedDIB), iUsage, nullptr, SIZE_MAX, &format)) return nullptr;
  // In a packed DIB the pixels follow the header and colours directly, so they begin infoBytes
  // after the start.
  auto store = StoreFromDib(format, static_cast<const uint8_t*>(lpPackedDIB) + format.infoBytes);
  if (!store) return nullptr;
  auto brush = std::make_shared<Brush>();
  brush->style = BS_DIBPATTERNPT;
  brush->pattern = store;
  return Insert<HBRUSH>(brush);
}

// Bitmap resources and files.
namespace {

// Returns nothing for a file that cannot be opened or read in full, and also for one that is empty
// or has kMaxBitmapBytes or more.
std::vector<uint8_t> ReadWholeFile(LPCWSTR path) {
  std::vector<uint8_t> bytes;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < static_cast<LONGLONG>(kMaxBitmapBytes)) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size())
      bytes.clear();
  }
  CloseHandle(file);
  return bytes;
}

std::shared_ptr<PixelStore> LoadPackedDib(HINSTANCE module, LPCWSTR name, UINT fuLoad) {
  if (fuLoad & LR_LOADFROMFILE) {
    std::vector<uint8_t> file = ReadWholeFile(name);
    // The size is checked first, so the two letters are read from a header that is there. An empty
    // result from ReadWholeFile is reported as a missing file, whatever its cause.
    if (file.size() < sizeof(BITMAPFILEHEADER) || file[0] != 'B' || file[1] != 'M') {
      SetLastError(file.empty() ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_DATA);
      return nullptr;
    }
    BITMAPFILEHEADER fh;
    std::memcpy(&fh, file.data(), sizeof fh);
    // Past the file header a bitmap file is laid out like a bitmap resource, so both ways end in
    // StoreFromPackedDib, with the byte count that bounds it.
    auto store = StoreFromPackedDib(file.data() + sizeof fh, file.size() - sizeof fh);
    return store;
  }
  HRSRC info = FindResourceW(module, name, RT_BITMAP);
  if (!info) return nullptr;
  HGLOBAL data = LoadResource(module, info);
  const void* bytes = data ? LockResource(data) : nullptr;
  if (!bytes) return nullptr;
  return StoreFromPackedDib(bytes, SizeofResource(module, info));
}

// A null `dib` passes straight through, so the error LoadPackedDib met is what the caller sees.
HBITMAP BitmapFromDib(std::shared_ptr<PixelStore> dib, int cx, int cy, UINT fuLoad) {
  if (!dib) return nullptr;
  int w = cx > 0 ? cx : dib->Width(), h = cy > 0 ? cy : dib->Height();
  // A monochrome picture keeps its format and colours without being asked to; others become 32-bit
  // unless LR_CREATEDIBSECTION is given. LR_MONOCHROME is tested first below and wins over both.
  bool keepFormat = (fuLoad & LR_CREATEDIBSECTION) || dib->Bits() == 1;
  std::shared_ptr<PixelStore> store;
  if (fuLoad & LR_MONOCHROME) {
    store = PixelStore::Create(w, h, 1, true);
  } else if (keepFormat) {
    store = PixelStore::Create(w, h, dib->Bits(), dib->TopDown());
    if (store) {
      store->colors = dib->colors;
      store->rgb565 = dib->rgb565;
    }
  } else {
    store = PixelStore::Create(w, h, 32, true);  // the screen's format
  }
  if (!store) return nullptr;
  if (w == dib->Width() && h == dib->Height()) {
    ConvertPixels(*dib, store.get());
  } else {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Takes the nearest source pixel, rounded down: when 4 columns are stretched to 8, column
        // 5 reads source column 5 * 4 / 8 = 2.
        COLORREF c = dib->ColorOf(dib->Get(x * dib->Width() / w, y * dib->Height() / h));
        store->Put(x, y, store->ValueOf(c));
      }
  }
  auto bitmap = std::make_shared<Bitmap>(store);
  // Follows the flag and not keepFormat: a monochrome picture that kept its format is still an
  // ordinary bitmap and gets no header.
  bitmap->dibSection = (fuLoad & LR_CREATEDIBSECTION) != 0;
  if (bitmap->dibSection) bitmap->header = HeaderOf(*store);
  return Insert<HBITMAP>(bitmap);
}

}  // namespace

HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName) {
  std::lock_guard lock(GdiLock());
  return BitmapFromDib(LoadPackedDib(hInstance, lpBitmapName, 0), 0, 0, 0);
}

// Loads bitmaps and no other type of image. A size of 0 takes the picture's own, in each direction
// by itself.
HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  std::lock_guard lock(GdiLock());
  if (type != IMAGE_BITMAP || cx < 0 || cy < 0) {
    SetLastError(type != IMAGE_BITMAP ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return BitmapFromDib(LoadPackedDib(hInst, name, fuLoad), cx, cy, fuLoad);
}
