// Logical palettes. The screen is a true-colour device, so realising a
// palette changes no system entry; what a palette does here is give
// PALETTEINDEX colours their meaning in the DC it is selected into.
#include "gdi/dc.h"

#include <algorithm>
#include <cstring>
#include <utility>

using namespace winplat::gdi;

HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal) {
  // An empty palette is refused here, along with a null pointer or another version, so one made by
  // this call has at least one entry.
  if (!plpal || plpal->palVersion != 0x300 || plpal->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto palette = std::make_shared<Palette>();
  palette->entries.assign(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries);
  return Insert<HPALETTE>(palette);
}

// Makes the palette the DC's current one and returns the handle it replaces, or null when there
// was none or the call failed. The third argument is ignored.
HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  auto palette = Lookup<Palette>(hPal);
  if (!dc || !palette) return nullptr;
  // A deleted palette stays in the table while a DC has it selected, so the lookup still finds it;
  // it must not gain new selections.
  if (palette->deletePending) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HPALETTE previous = dc->state.palette ? static_cast<HPALETTE>(dc->state.palette->Handle()) : nullptr;
  // Counted up before the old one is let go: selecting the palette that is already current takes
  // its count from 1 to 2 and back to 1.
  ++palette->selections;
  auto old = std::exchange(dc->state.palette, palette);
  Deselected(old);
  return previous;
}

UINT WINAPI RealizePalette(HDC hdc) {
  std::lock_guard lock(GdiLock());
  if (!LookupDc(hdc)) return GDI_ERROR;
  return 0;  // no system palette entry changes on a true-colour device
}

UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries) {
  std::lock_guard lock(GdiLock());
  auto palette = Lookup<Palette>(hpal);
  if (!palette) return 0;
  UINT size = static_cast<UINT>(palette->entries.size());
  // A null buffer asks for the size, whatever the start index.
  if (!pPalEntries) return size;
  if (iStart >= size) return 0;
  // The start is below the size by now, so the unsigned subtraction cannot wrap: 10 entries asked
  // from index 250 of 256 give 6.
  UINT n = std::min(cEntries, size - iStart);
  std::memcpy(pPalEntries, palette->entries.data() + iStart, n * sizeof(PALETTEENTRY));
  return n;
}

UINT WINAPI SetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, const PALETTEENTRY* pPalEntries) {
  std::lock_guard lock(GdiLock());
  auto palette = Lookup<Palette>(hpal);
  // Stock palettes are shared by the whole process and stay as they were made.
  if (!palette || !pPalEntries || palette->Stock()) return 0;
  UINT size = static_cast<UINT>(palette->entries.size());
  if (iStart >= size) return 0;
  UINT n = std::min(cEntries, size - iStart);
  std::memcpy(palette->entries.data() + iStart, pPalEntries, n * sizeof(PALETTEENTRY));
  return n;
}

UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT, UINT, LPPALETTEENTRY) {
  std::lock_guard lock(GdiLock());
  LookupDc(hdc);
  return 0;  // a device without a palette has no system palette
}

UINT WINAPI GetNearestPaletteIndex(HPALETTE h, COLORREF color) {
  std::lock_guard lock(GdiLock());
  auto palette = Lookup<Palette>(h);
  if (!palette || palette->entries.empty()) return CLR_INVALID;
  UINT best = 0;
  // Minus one means nothing has been compared yet, so the first entry is taken; after that only a
  // strictly smaller distance wins, and a tie keeps the lower index.
  long bestDistance = -1;
  for (UINT i = 0; i < palette->entries.size(); ++i) {
    const PALETTEENTRY& e = palette->entries[i];
    long dr = GetRValue(color) - e.peRed, dg = GetGValue(color) - e.peGreen, db = GetBValue(color) - e.peBlue;
    long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF rgb = dc->Resolve(color);
  const PixelStore* px = dc->Surface();
  // The trip to a pixel value and back shows what the surface can hold: a red of 200 on a 5-5-5
  // surface becomes 25 and returns as 206. Without a surface the resolved colour is returned
  // unchanged.
  return px ? px->ColorOf(px->ValueOf(rgb)) : rgb;
}
