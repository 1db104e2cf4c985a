// The layout preview's bitmap routines: pictures blitted as they are,
// masked in pieces, walked along a diagonal, and cropped without
// stretching. The pieces never scale, so a preview stays crisp at any size.
#include "bitmap_state.h"
#include "layout_preview_draw.h"

#include <win/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Pictures from a resource module are decoded into 32-bit surfaces, kept for the length of one
// paint, and copied to the target piece by piece. PreviewPicture looks a picture up in the set
// owned by the outermost PreviewPictureScope and loads it on first use. The drawing functions cut
// it into rectangles for PreviewBitmap::Piece, which clips them and blends them either by
// darkening or through a mask built on demand. StretchPage is the exception that scales. A scope
// must be alive before PreviewPicture is called, and the reference it returns ends with that
// scope.
constexpr DWORD kMagentaPixel = 0x00FF00FF;
constexpr BYTE kBackgroundEntry = 253;

struct Surface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  DWORD* bits = nullptr;
  // On failure some handles may already be set, and the caller must then call Free. There is no
  // destructor, so handles can be copied out and kept.
  bool Make(int w, int h) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    // A negative height makes the rows run top-down; at 32 bits they have no padding, so pixel (x,
    // y) is bits[y * w + x].
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* p = nullptr;
    bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &p, nullptr, 0);
    if (!bitmap || !p) return false;
    bits = static_cast<DWORD*>(p);
    dc = CreateCompatibleDC(nullptr);
    if (!dc) return false;
    old = SelectObject(dc, bitmap);
    return true;
  }
  // The bitmap has to leave the DC before it can be deleted. Null handles are skipped, so this
  // also works on a half-made or empty surface.
  void Free() {
    if (dc) {
      SelectObject(dc, old);
      DeleteDC(dc);
    }
    if (bitmap) DeleteObject(bitmap);
    *this = Surface{};
  }
};

DWORD Pixel(RGBQUAD q) { return (DWORD{q.rgbRed} << 16) | (DWORD{q.rgbGreen} << 8) | q.rgbBlue; }

// One row of a packed DIB as 0x00RRGGBB pixels.
void DecodeRow(const BITMAPINFOHEADER* dib, const RGBQUAD* table, const BYTE* row, DWORD* out) {
  const int w = dib->biWidth;
  switch (dib->biBitCount) {
    case 24:
      for (int x = 0; x < w; ++x) out[x] = (DWORD{row[3 * x + 2]} << 16) | (DWORD{row[3 * x + 1]} << 8) | row[3 * x];
      break;
    case 8:
      for (int x = 0; x < w; ++x) out[x] = Pixel(table[row[x]]);
      break;
    case 4:
      // The left pixel of a pair is in the high four bits: for byte 0x3A, x = 0 gives 3 and x = 1
      // gives 10.
      for (int x = 0; x < w; ++x) out[x] = Pixel(table[(row[x / 2] >> ((x & 1) ? 0 : 4)) & 0xF]);
      break;
    default:
      for (int x = 0; x < w; ++x) out[x] = Pixel(table[(row[x / 8] >> (7 - x % 8)) & 1]);
      break;
  }
}

}  // namespace

PreviewBitmap::PreviewBitmap(HMODULE module, WORD id) {
  if (!module) return;
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(id), RT_BITMAP);
  HGLOBAL loaded = res ? LoadResource(module, res) : nullptr;
  const auto* dib = loaded ? static_cast<const BITMAPINFOHEADER*>(LockResource(loaded)) : nullptr;
  if (!dib || !ValidPackedDib(dib, SizeofResource(module, res))) {
    if (loaded) FreeResource(loaded);
    return;
  }
  UINT colors = DibColorCount(dib);
  // Zeroed in full, so an index past the copied colours decodes as black instead of reading stray
  // memory.
  RGBQUAD table[256] = {};
  std::memcpy(table, reinterpret_cast<const BYTE*>(dib) + dib->biSize, colors * sizeof(RGBQUAD));
  // Entry 253 is replaced by the current button face colour, which lets such a picture blend with
  // the dialog. Tables too short to hold that entry are left alone.
  if (colors > kBackgroundEntry) {
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    table[kBackgroundEntry] = RGBQUAD{GetBValue(face), GetGValue(face), GetRValue(face), 0};
  }
  width_ = dib->biWidth;
  height_ = std::abs(dib->biHeight);
  Surface s;
  if (s.Make(width_, height_)) {
    const BYTE* rows = reinterpret_cast<const BYTE*>(dib) + dib->biSize + colors * sizeof(RGBQUAD);
    // Rows are padded to four bytes: 10 pixels at 4 bits are 40 bits, and (40 + 31) / 32 * 4 gives
    // 8 bytes.
    const size_t stride = ((static_cast<size_t>(width_) * dib->biBitCount + 31) / 32) * 4;
    for (int y = 0; y < height_; ++y) {
      // A positive height means the rows are stored bottom-up, so the top row is read from the
      // end.
      int source = dib->biHeight > 0 ? height_ - 1 - y : y;
      DecodeRow(dib, table, rows + stride * source, s.bits + static_cast<size_t>(y) * width_);
    }
    // The handles now belong to this object and are released in its destructor; the local surface
    // must not be freed on this path.
    dc_ = s.dc;
    bitmap_ = s.bitmap;
    old_ = s.old;
    bits_ = s.bits;
  } else {
    s.Free();
  }
  FreeResource(loaded);
}

PreviewBitmap::~PreviewBitmap() {
  Surface parts[3] = {
      {dc_, bitmap_, old_, bits_}, {maskDc_, mask_, oldMask_, nullptr}, {imageDc_, image_, oldImage_, nullptr}};
  for (Surface& p : parts) p.Free();
}

// Built at the first masked piece and then kept. If either surface fails, both are dropped and
// masked pieces draw nothing.
void PreviewBitmap::MakeMasks() {
  if (maskDc_ || !dc_) return;
  Surface mask, image;
  if (!mask.Make(width_, height_) || !image.Make(width_, height_)) {
    mask.Free();
    image.Free();
    return;
  }
  const size_t n = static_cast<size_t>(width_) * height_;
  for (size_t k = 0; k < n; ++k) {
    bool key = (bits_[k] & 0x00FFFFFF) == kMagentaPixel;
    // White in the mask keeps the target under SRCAND and black clears it. The image is black
    // where the key was, so the following SRCPAINT adds nothing there.
    mask.bits[k] = key ? 0x00FFFFFF : 0;
    image.bits[k] = key ? 0 : bits_[k];
  }
  maskDc_ = mask.dc;
  mask_ = mask.bitmap;
  oldMask_ = mask.old;
  imageDc_ = image.dc;
  image_ = image.bitmap;
  oldImage_ = image.old;
}

void PreviewBitmap::Piece(HDC target, int x, int y, int w, int h, int sx, int sy, bool masked) {
  if (!dc_) return;
  // Only what the picture holds: a piece is never stretched or wrapped.
  if (sx < 0) {
    // sx is negative, so this moves the target right and shortens the piece: sx = -3, w = 10
    // becomes x + 3, w = 7, sx = 0.
    x -= sx;
    w += sx;
    sx = 0;
  }
  if (sy < 0) {
    y -= sy;
    h += sy;
    sy = 0;
  }
  w = std::min(w, width_ - sx);
  h = std::min(h, height_ - sy);
  if (w <= 0 || h <= 0) return;
  if (!masked) {
    // Unmasked does not mean a plain copy: ANDing lets white picture pixels leave the target as it
    // was and black ones turn it black.
    BitBlt(target, x, y, w, h, dc_, sx, sy, SRCAND);
    return;
  }
  MakeMasks();
  if (!maskDc_) return;
  BitBlt(target, x, y, w, h, maskDc_, sx, sy, SRCAND);
  BitBlt(target, x, y, w, h, imageDc_, sx, sy, SRCPAINT);
}

// A paint uses a few dozen pictures at most, so a list serves; the
// standard ordered containers would also leave template symbols that the
// module would export.
struct PreviewPictureScope::Set {
  struct Entry {
    HMODULE module;
    WORD id;
    std::unique_ptr<PreviewBitmap> picture;
  };
  std::vector<Entry> pictures;
};

namespace {
// Paints run on the sheet's thread, one at a time.
PreviewPictureScope::Set* g_pictures = nullptr;
}  // namespace

PreviewPictureScope::PreviewPictureScope() {
  // A nested scope owns nothing, so only the outermost one deletes the set.
  if (g_pictures) return;
  set_ = new Set;
  g_pictures = set_;
}

PreviewPictureScope::~PreviewPictureScope() {
  if (!set_) return;
  g_pictures = nullptr;
  delete set_;
}

// Each entry holds its picture by pointer, so references handed out earlier stay valid when the
// vector grows. A picture that failed to load is kept too and is not tried again within the scope.
PreviewBitmap& PreviewPicture(HMODULE module, WORD id) {
  for (auto& e : g_pictures->pictures)
    if (e.module == module && e.id == id) return *e.picture;
  g_pictures->pictures.push_back({module, id, std::make_unique<PreviewBitmap>(module, id)});
  return *g_pictures->pictures.back().picture;
}

void BlitResourceDib(HMODULE module, HDC dc, WORD id, const RECT& rect) {
  PreviewPictureScope scope;
  PreviewBitmap& b = PreviewPicture(module, id);
  // Only the top-left corner of the rectangle counts; the picture is copied at its own size.
  if (b.ok()) BitBlt(dc, rect.left, rect.top, b.width(), b.height(), b.dc(), 0, 0, SRCCOPY);
}

namespace {

// The sheet outline's turned corners, kept apart in the picture (see
// make_pictures.py): bottom-right, bottom-left, top-right.
constexpr POINT kTurnedCorner[3] = {{300, 300}, {340, 300}, {380, 300}};
constexpr int kCorner = 21;

// The far strips come from the picture's own right and bottom ends, so one large picture serves
// many sizes. For a 100 by 80 rectangle and e = 5, the body is 95 by 75 and the right strip 5 by
// 75. A rectangle larger than the picture leaves gaps, as Piece does not stretch.
void BodyAndEdges(PreviewBitmap& b, HDC dc, const RECT& r, int e, bool masked) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  b.Piece(dc, r.left, r.top, w - e, h - e, 0, 0, masked);
  b.Piece(dc, r.right - e, r.top, e, h - e, b.width() - e, 0, masked);
  b.Piece(dc, r.left, r.bottom - e, w - e, e, 0, b.height() - e, masked);
  b.Piece(dc, r.right - e, r.bottom - e, e, e, b.width() - e, b.height() - e, masked);
}

// Drawn after the body so that it lands on top. The piece grows by e only towards the right and
// bottom, where the edge strips are; code must be 0 to 2, because it indexes the table.
void TurnedCorner(PreviewBitmap& b, HDC dc, const RECT& r, int e, int code, bool masked) {
  const POINT at = kTurnedCorner[code];
  switch (code) {
    case 0:
      b.Piece(dc, r.right - kCorner - e, r.bottom - kCorner - e, kCorner + e, kCorner + e, at.x, at.y, masked);
      break;
    case 1:
      b.Piece(dc, r.left, r.bottom - kCorner - e, kCorner, kCorner + e, at.x, at.y, masked);
      break;
    default:
      b.Piece(dc, r.right - kCorner - e, r.top, kCorner + e, kCorner, at.x, at.y, masked);
      break;
  }
}

}  // namespace

// Without masking, shadow and variant are ignored and a single piece is drawn from the picture's
// top-left.
void BlitBitmapMasked(HMODULE module, HDC dc, WORD id, const RECT& rect, int shadow, int variant, bool masked) {
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0) return;
  PreviewPictureScope scope;
  PreviewBitmap& b = PreviewPicture(module, id);
  if (!b.ok()) return;
  if (!masked) {
    b.Piece(dc, rect.left, rect.top, w, h, 0, 0, false);
    return;
  }
  const int e = shadow + 1;
  switch (variant) {
    case 0:
    case 1:
    case 2:
      BodyAndEdges(b, dc, rect, e, true);
      TurnedCorner(b, dc, rect, e, variant, true);
      break;
    case 3:
      b.Piece(dc, rect.left, rect.top, w, h, 0, 0, true);
      break;
    case 4:
      // The last 6 columns come from the picture's right end, so that end survives any shorter
      // width: 40 pixels are 34 from the left and 6 from the right. Variant 5 does the same with
      // rows.
      b.Piece(dc, rect.left, rect.top, w - 6, h, 0, 0, true);
      b.Piece(dc, rect.right - 6, rect.top, 6, h, b.width() - 6, 0, true);
      break;
    case 5:
      b.Piece(dc, rect.left, rect.top, w, h - 6, 0, 0, true);
      b.Piece(dc, rect.left, rect.bottom - 6, w, 6, 0, b.height() - 6, true);
      break;
    case 6:
      b.Piece(dc, rect.left, rect.top, w, h, 5, 0, true);
      break;
    case 7:
      b.Piece(dc, rect.left, rect.top, w, h, 0, 5, true);
      break;
    default:
      BodyAndEdges(b, dc, rect, e, true);
      break;
  }
}

// Picture 608 is cut into upright slices, one for each column, and any other into flat slices, one
// for each row. A picture too small for the rectangle draws nothing.
void DrawSlantedShaft(HDC dc, WORD id, const RECT& rect, int direction, PreviewBitmap& b) {
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0 || !b.ok()) return;
  if (id == 608) {
    if (b.width() < 4 || b.height() < h) return;
    if (w <= 3) {
      b.Piece(dc, rect.left, rect.top, 3, h, 0, 0, false);
      return;
    }
    // Slices are 4 wide and advance by 1, so w - 3 of them end exactly at the right edge.
    const int steps = w - 3;
    // The slope is kept in thousandths and rounded at each step. With w = 13 and h = 25 there are
    // 10 steps of 2500: the first covers 0 to 3, the second 3 to 5, and neighbours always meet.
    const long step = static_cast<long>(h) * 1000 / steps;
    for (int i = 0; i < steps; ++i) {
      int from = static_cast<int>((i * step + 500) / 1000), to = static_cast<int>(((i + 1) * step + 500) / 1000);
      // At least one pixel, or a shallow slope would leave holes in the line.
      int len = std::max(1, to - from);
      int top = direction == 1 ? rect.bottom - from - len : rect.top + from;
      b.Piece(dc, rect.left + i, top, 4, len, 0, 0, false);
    }
    return;
  }
  if (b.height() < 4 || b.width() < w) return;
  if (h <= 3) {
    b.Piece(dc, rect.left, rect.top, w, 3, 0, 0, false);
    return;
  }
  const int steps = h - 3;
  const long step = static_cast<long>(w) * 1000 / steps;
  for (int i = 0; i < steps; ++i) {
    int from = static_cast<int>((i * step + 500) / 1000), to = static_cast<int>(((i + 1) * step + 500) / 1000);
    int len = std::max(1, to - from);
    // Direction 1 runs from the bottom-left to the top-right: row i from
    // the top sits at the far end of the walk.
    int left = direction == 1 ? rect.right - from - len : rect.left + from;
    b.Piece(dc, left, rect.top + i, len, 4, 0, 0, false);
  }
}

void DrawSlantedShaft(HMODULE module, HDC dc, WORD id, const RECT& rect, int direction) {
  PreviewPictureScope scope;
  DrawSlantedShaft(dc, id, rect, direction, PreviewPicture(module, id));
}

// The picture's four corners meet in the middle of the rectangle, so a
// mark keeps both its ends whatever its length.
void DrawEdgeBitmap(HDC dc, WORD, const RECT& rect, PreviewBitmap& b) {
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0 || !b.ok() || b.width() < w || b.height() < h) return;
  // The second half takes the odd pixel: w = 7 splits into 3 and 4, so the halves always cover the
  // rectangle.
  const int lw = w / 2, rw = w - lw, th = h / 2, bh = h - th;
  b.Piece(dc, rect.left, rect.top, lw, th, 0, 0, true);
  b.Piece(dc, rect.left + lw, rect.top, rw, th, b.width() - rw, 0, true);
  b.Piece(dc, rect.left, rect.top + th, lw, bh, 0, b.height() - bh, true);
  b.Piece(dc, rect.left + lw, rect.top + th, rw, bh, b.width() - rw, b.height() - bh, true);
}

void DrawEdgeBitmap(HMODULE module, HDC dc, WORD id, const RECT& rect) {
  PreviewPictureScope scope;
  DrawEdgeBitmap(dc, id, rect, PreviewPicture(module, id));
}

// The mark is a 10 by 10 box set off centre by one pixel across its line: at (50, 50) the vertical
// style covers x 46 to 56 and y 45 to 55.
void DrawMark(HMODULE module, HDC dc, WORD id, POINT at, MarkStyle style) {
  RECT r = style == MarkStyle::kVertical ? RECT{at.x - 4, at.y - 5, at.x + 6, at.y + 5}
                                         : RECT{at.x - 5, at.y - 4, at.x + 5, at.y + 6};
  BlitBitmapMasked(module, dc, id, r, 0, -1, false);
}

void DrawPlain(HMODULE module, HDC dc, WORD id, const RECT& rect) {
  BlitBitmapMasked(module, dc, id, rect, 0, -1, false);
}

void StretchPage(HMODULE module, HDC dc, WORD id, int x, int y, int w, int h, DWORD rop) {
  if (w <= 0 || h <= 0) return;
  PreviewPictureScope scope;
  PreviewBitmap& b = PreviewPicture(module, id);
  if (!b.ok()) return;
  // COLORONCOLOR drops surplus rows and columns rather than combining them. The old mode is put
  // back because the DC belongs to the caller.
  int old = SetStretchBltMode(dc, COLORONCOLOR);
  StretchBlt(dc, x, y, w, h, b.dc(), 0, 0, b.width(), b.height(), rop);
  SetStretchBltMode(dc, old);
}

WORD PagePicture(const LayoutPreviewState& s, bool firstPage, bool landscape) {
  // The id is a sum of choices: colour, a later page and landscape give 340 + 20 + 1 = 361.
  WORD id = s.colour ? 340 : 350;
  if (!firstPage) id += 20;
  return static_cast<WORD>(id + (landscape ? 1 : 0));
}
