// Stock objects, pens, brushes, the system colours, and the calls that work
// on any object (DeleteObject, GetObjectW).
#include "gdi/dc.h"
#include "gdi/fonts.h"

#include <cstring>
#include <map>

namespace winplat::gdi {

namespace {

std::shared_ptr<Pen> MakePen(UINT style, int width, COLORREF color) {
  auto pen = std::make_shared<Pen>();
  pen->style = style;
  pen->width = width;
  pen->color = color;
  return pen;
}

// The mask keeps the 24 colour bits and the two low bits of the top byte, which mark PALETTEINDEX
// and PALETTERGB values.
std::shared_ptr<Brush> MakeSolid(COLORREF color) {
  auto brush = std::make_shared<Brush>();
  brush->style = BS_SOLID;
  brush->color = color & 0x03FFFFFF;
  return brush;
}

// The structure starts zeroed and the name is copied without its terminator, so face must be
// shorter than LF_FACESIZE for the name to end in a zero.
LOGFONTW StockLogFont(int height, const char16_t* face, int weight, BYTE pitch) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = pitch;
  std::memcpy(lf.lfFaceName, face, std::char_traits<char16_t>::length(face) * 2);
  return lf;
}

// Builds a new object on every call; StockObject is what makes it unique. An index without a case
// gives null.
std::shared_ptr<GdiObject> MakeStock(int index) {
  switch (index) {
    // An index of this program's own, for a 1 x 1 bitmap of one bit. GetStockObject refuses
    // negative numbers, so it is reached only through StockObject.
    case -1:
      return std::make_shared<Bitmap>(PixelStore::Create(1, 1, 1));
    case WHITE_BRUSH:
      return MakeSolid(RGB(255, 255, 255));
    case LTGRAY_BRUSH:
      return MakeSolid(RGB(192, 192, 192));
    case GRAY_BRUSH:
      return MakeSolid(RGB(128, 128, 128));
    case DKGRAY_BRUSH:
      return MakeSolid(RGB(64, 64, 64));
    case BLACK_BRUSH:
      return MakeSolid(RGB(0, 0, 0));
    case NULL_BRUSH: {
      auto brush = std::make_shared<Brush>();
      brush->style = BS_NULL;
      return brush;
    }
    case WHITE_PEN:
      return MakePen(PS_SOLID, 0, RGB(255, 255, 255));
    case BLACK_PEN:
      return MakePen(PS_SOLID, 0, RGB(0, 0, 0));
    case NULL_PEN:
      return MakePen(PS_NULL, 0, 0);
    // A positive height asks for a cell of that many pixels, while the negative ones below ask for
    // a character height without the internal leading.
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
      return std::make_shared<Font>(StockLogFont(16, u"Courier New", FW_NORMAL, FIXED_PITCH | FF_MODERN));
    case ANSI_VAR_FONT:
      return std::make_shared<Font>(StockLogFont(-11, u"MS Sans Serif", FW_NORMAL, VARIABLE_PITCH | FF_SWISS));
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
      return std::make_shared<Font>(StockLogFont(16, u"System", FW_BOLD, VARIABLE_PITCH | FF_SWISS));
    case DEFAULT_GUI_FONT:
      return std::make_shared<Font>(StockLogFont(-11, u"MS Shell Dlg", FW_NORMAL, VARIABLE_PITCH | FF_SWISS));
    case DEFAULT_PALETTE: {
      auto palette = std::make_shared<Palette>();
      for (const RGBQUAD& q : DefaultColors(4)) palette->entries.push_back({q.rgbRed, q.rgbGreen, q.rgbBlue, 0});
      // The twenty static colours: the sixteen VGA ones and four more.
      palette->entries.insert(palette->entries.begin() + 8, {{192, 220, 192, 0}, {166, 202, 240, 0}});
      // After the first insertion the last eight entries are still the second VGA half, so these
      // two land at 10 and 11, and the VGA colours keep the first eight and last eight places of
      // the twenty.
      palette->entries.insert(palette->entries.end() - 8, {{255, 251, 240, 0}, {160, 160, 164, 0}});
      return palette;
    }
    // Style and colour equal those of WHITE_BRUSH; only the flag tells the two apart. DC_PEN
    // stands to BLACK_PEN in the same way.
    case DC_BRUSH: {
      auto brush = MakeSolid(RGB(255, 255, 255));
      brush->dcBrush = true;
      return brush;
    }
    case DC_PEN: {
      auto pen = MakePen(PS_SOLID, 0, 0);
      pen->dcPen = true;
      return pen;
    }
    default:
      return nullptr;
  }
}

// The classic Windows scheme ("Windows Standard").
const COLORREF kSysColors[31] = {RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128),
                                 RGB(212, 208, 200), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
                                 RGB(0, 0, 0),       RGB(255, 255, 255), RGB(212, 208, 200), RGB(212, 208, 200),
                                 RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255), RGB(212, 208, 200),
                                 RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
                                 RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),
                                 RGB(255, 255, 225), RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240),
                                 RGB(192, 192, 192), RGB(10, 36, 106),   RGB(212, 208, 200)};

}  // namespace

// Creates each stock object at its first request and hands out the same one from then on. The lock
// covers both lookup and insertion, so two threads can't create it twice.
std::shared_ptr<GdiObject> StockObject(int index) {
  std::lock_guard lock(GdiLock());
  // The map is allocated and never freed, so stock objects outlive the destructors that run at
  // exit.
  static auto* stock = new std::map<int, std::shared_ptr<GdiObject>>;
  auto it = stock->find(index);
  if (it != stock->end()) return it->second;
  auto object = MakeStock(index);
  // An unknown index is neither registered nor remembered.
  if (!object) return nullptr;
  InsertObject(object, true);
  stock->emplace(index, object);
  return object;
}

}  // namespace winplat::gdi

using namespace winplat::gdi;

HGDIOBJ WINAPI GetStockObject(int i) {
  // Keeps the internal index -1 out of callers' reach.
  if (i < 0) return nullptr;
  auto object = StockObject(i);
  return object ? object->Handle() : nullptr;
}

DWORD WINAPI GetSysColor(int nIndex) {
  // An index out of range gives 0, which is also black, so the result alone doesn't show the
  // failure.
  if (nIndex < 0 || nIndex >= 31) return 0;
  return kSysColors[nIndex];
}

// Brushes are made on demand, one for each colour index, and kept for the life of the process, so
// repeated calls return the same handle.
HBRUSH WINAPI GetSysColorBrush(int nIndex) {
  if (nIndex < 0 || nIndex >= 31) return nullptr;
  std::lock_guard lock(GdiLock());
  static auto* brushes = new std::map<int, std::shared_ptr<Brush>>;
  // The subscript adds an empty entry for a new index, which the test below then fills through the
  // reference.
  auto& slot = (*brushes)[nIndex];
  if (!slot) {
    slot = MakeSolid(kSysColors[nIndex]);
    InsertObject(slot, true);
  }
  return static_cast<HBRUSH>(slot->Handle());
}

// The order of the tests matters: stock objects are left alone before anything else is considered,
// and DCs are turned away before the selection count is looked at.
BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  std::lock_guard lock(GdiLock());
  auto object = LookupObject(ho);
  if (!object) return FALSE;
  // Reports success but deletes nothing, so code that deletes a stock object does no harm to its
  // other users.
  if (object->Stock()) return TRUE;
  DWORD type = object->Type();
  // Device contexts are released with DeleteDC or ReleaseDC instead.
  if (type == OBJ_DC || type == OBJ_MEMDC) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // An object still selected isn't removed here. A bitmap makes the call fail; any other kind is
  // marked for later deletion and the call reports success, its handle staying in the table for
  // now.
  if (object->selections > 0) {
    if (type == OBJ_BITMAP) return FALSE;
    object->deletePending = true;
    return TRUE;
  }
  RemoveObject(ho);
  return TRUE;
}

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
  if (iStyle < PS_SOLID || iStyle > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Wide pens of the dashed styles draw solid, as on Windows.
  if (cWidth > 1 && iStyle >= PS_DASH && iStyle <= PS_DASHDOTDOT) iStyle = PS_SOLID;
  auto pen = std::make_shared<Pen>();
  pen->style = static_cast<UINT>(iStyle);
  // A negative width is taken as 0, the thinnest line.
  pen->width = cWidth < 0 ? 0 : cWidth;
  pen->color = color & 0x03FFFFFF;
  return Insert<HPEN>(pen);
}

HPEN WINAPI CreatePenIndirect(const LOGPEN* plpen) {
  if (!plpen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Only the x of lopnWidth counts as the width; y is ignored, as in GDI.
  return CreatePen(static_cast<int>(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle, const DWORD* pstyle) {
  DWORD kind = iPenStyle & PS_STYLE_MASK;
  bool cosmetic = (iPenStyle & PS_TYPE_MASK) == PS_COSMETIC;
  // A user style needs an array of 1 to 16 lengths; every other style must come with a count of 0
  // and no array.
  bool badUserStyle = kind == PS_USERSTYLE ? (cStyle == 0 || cStyle > 16 || !pstyle) : (cStyle != 0 || pstyle);
  // Cosmetic pens must be one unit wide, PS_ALTERNATE exists only for cosmetic pens, and the brush
  // has to be solid.
  if (!plbrush || kind > PS_ALTERNATE || (cosmetic && cWidth != 1) || (kind == PS_ALTERNATE && !cosmetic) ||
      badUserStyle || plbrush->lbStyle != BS_SOLID) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto pen = std::make_shared<Pen>();
  // The whole style word is kept, with its type, cap and join bits, so GetObjectW can return it as
  // it was given.
  pen->style = iPenStyle;
  pen->width = static_cast<int>(cWidth);
  pen->color = plbrush->lbColor & 0x03FFFFFF;
  pen->extended = true;
  // The lengths are copied, so the caller may free its array after the call.
  if (kind == PS_USERSTYLE) pen->userStyle.assign(pstyle, pstyle + cStyle);
  return Insert<HPEN>(pen);
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) { return Insert<HBRUSH>(MakeSolid(color)); }

HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color) {
  if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Starting from a solid brush brings the masked colour; the style is then replaced.
  auto brush = MakeSolid(color);
  brush->style = BS_HATCHED;
  brush->hatch = iHatch;
  return Insert<HBRUSH>(brush);
}

// The brush gets its own copy of the pixels, so drawing on the bitmap or deleting it later doesn't
// change the pattern.
HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm) {
  std::lock_guard lock(GdiLock());
  auto bitmap = Lookup<Bitmap>(hbm);
  if (!bitmap) return nullptr;
  const PixelStore& src = *bitmap->pixels;
  // Size, depth and row order are the same as the source's, so the pixel data can be copied as one
  // block.
  auto copy = PixelStore::Create(src.Width(), src.Height(), src.Bits(), src.TopDown());
  if (!copy) return nullptr;
  std::memcpy(copy->Data(), src.Data(), src.Size());
  // The colour table and the 16-bit layout go along, because the raw pixel values have no meaning
  // without them.
  copy->colors = src.colors;
  copy->rgb565 = src.rgb565;
  auto brush = std::make_shared<Brush>();
  brush->style = BS_PATTERN;
  brush->pattern = copy;
  // GDI paints a monochrome device bitmap pattern in the DC's text and background colours, whereas
  // a 1-bit DIB section has a colour table of its own.
  brush->monoPattern = src.Bits() == 1 && !bitmap->dibSection;
  brush->hatch = 0;
  return Insert<HBRUSH>(brush);
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush) {
  if (!plbrush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The style decides what lbHatch holds: a hatch number, a bitmap handle or a pointer to a packed
  // DIB.
  switch (plbrush->lbStyle) {
    case BS_SOLID:
      return CreateSolidBrush(plbrush->lbColor);
    case BS_NULL: {
      auto brush = std::make_shared<Brush>();
      brush->style = BS_NULL;
      return Insert<HBRUSH>(brush);
    }
    case BS_HATCHED:
      return CreateHatchBrush(static_cast<int>(plbrush->lbHatch), plbrush->lbColor);
    case BS_PATTERN:
      return CreatePatternBrush(reinterpret_cast<HBITMAP>(plbrush->lbHatch));
    case BS_DIBPATTERNPT:
      // For a DIB pattern the low word of lbColor isn't a colour but says how the DIB's colour
      // table is to be read.
      return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(plbrush->lbHatch), plbrush->lbColor & 0xFFFF);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

namespace {

// Without a buffer the answer is the size needed. Otherwise the data is cut to the buffer: 8 bytes
// of room for a 16-byte LOGPEN copies 8 and returns 8, and a count of 0 or less copies nothing.
int CopyOut(const void* what, int size, int c, LPVOID pv) {
  if (!pv) return size;
  int n = std::min(size, c);
  if (n <= 0) return 0;
  std::memcpy(pv, what, static_cast<size_t>(n));
  return n;
}

BITMAP BitmapInfoOf(const Bitmap& b) {
  const PixelStore& px = *b.pixels;
  BITMAP bm{};
  bm.bmWidth = px.Width();
  bm.bmHeight = px.Height();
  bm.bmPlanes = 1;
  bm.bmBitsPixel = static_cast<WORD>(px.Bits());
  // Only a DIB section exposes its memory and real row size; a device bitmap leaves bmBits null. A
  // 1-bit device bitmap 17 pixels wide reports (17 + 15) / 16 * 2 = 4 bytes a row.
  if (b.dibSection) {
    bm.bmWidthBytes = static_cast<LONG>(px.Stride());
    bm.bmBits = const_cast<uint8_t*>(px.Data());
  } else {
    // DDB rows are counted in whole 16-bit words.
    bm.bmWidthBytes = ((px.Width() * px.Bits() + 15) / 16) * 2;
  }
  return bm;
}

}  // namespace

int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv) {
  std::lock_guard lock(GdiLock());
  auto object = LookupObject(h);
  if (!object) return 0;
  switch (object->Type()) {
    case OBJ_PEN: {
      auto& pen = static_cast<Pen&>(*object);
      if (pen.extended) {
        EXTLOGPEN ext{};
        ext.elpPenStyle = pen.style;
        ext.elpWidth = static_cast<DWORD>(pen.width);
        ext.elpBrushStyle = BS_SOLID;
        ext.elpColor = pen.color;
        ext.elpNumEntries = static_cast<DWORD>(pen.userStyle.size());
        // EXTLOGPEN already declares one style entry, so the size counts from that field's offset:
        // three entries take the offset plus 12 bytes.
        int size = static_cast<int>(offsetof(EXTLOGPEN, elpStyleEntry) + pen.userStyle.size() * sizeof(DWORD));
        if (!pv) return size;
        // An extended pen is copied whole or not at all, unlike the structures that go through
        // CopyOut.
        if (c < size) return 0;
        std::memcpy(pv, &ext, offsetof(EXTLOGPEN, elpStyleEntry));
        if (!pen.userStyle.empty())
          std::memcpy(static_cast<BYTE*>(pv) + offsetof(EXTLOGPEN, elpStyleEntry), pen.userStyle.data(),
                      pen.userStyle.size() * sizeof(DWORD));
        return size;
      }
      LOGPEN lp{pen.style, POINT{pen.width, 0}, pen.color};
      return CopyOut(&lp, sizeof lp, c, pv);
    }
    case OBJ_BRUSH: {
      auto& brush = static_cast<Brush&>(*object);
      LOGBRUSH lb{brush.style, brush.color, static_cast<ULONG_PTR>(brush.hatch)};
      return CopyOut(&lb, sizeof lb, c, pv);
    }
    case OBJ_FONT: {
      auto& font = static_cast<Font&>(*object);
      return CopyOut(&font.logfont, sizeof(LOGFONTW), c, pv);
    }
    case OBJ_PAL: {
      // A palette answers with its number of entries only, not with the colours.
      WORD n = static_cast<WORD>(static_cast<Palette&>(*object).entries.size());
      return CopyOut(&n, sizeof n, c, pv);
    }
    case OBJ_BITMAP: {
      auto& bitmap = static_cast<Bitmap&>(*object);
      BITMAP bm = BitmapInfoOf(bitmap);
      // The longer DIBSECTION is returned only when the buffer can hold it. A size query or a
      // smaller buffer gets the plain BITMAP, even for a DIB section.
      if (bitmap.dibSection && pv && c >= static_cast<int>(sizeof(DIBSECTION))) {
        DIBSECTION ds{};
        ds.dsBm = bm;
        ds.dsBmih = bitmap.header;
        ds.dsBmih.biSizeImage = static_cast<DWORD>(bitmap.pixels->Size());
        // These masks describe five red, six green and five blue bits; for other layouts the
        // fields stay zero.
        if (bitmap.pixels->Bits() == 16 && bitmap.pixels->rgb565) {
          ds.dsBitfields[0] = 0xF800;
          ds.dsBitfields[1] = 0x07E0;
          ds.dsBitfields[2] = 0x001F;
        }
        std::memcpy(pv, &ds, sizeof ds);
        return sizeof ds;
      }
      // A buffer too small for a BITMAP fails here, before CopyOut could shorten the structure.
      if (pv && c < static_cast<int>(sizeof(BITMAP))) return 0;
      return CopyOut(&bm, sizeof bm, c, pv);
    }
    case OBJ_REGION:
    case OBJ_DC:
    case OBJ_MEMDC:
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
  }
}
