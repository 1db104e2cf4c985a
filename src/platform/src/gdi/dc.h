// Device contexts: what is selected, the colours and modes, the mapping, the
// clip region and the stack of saved states, over the surface the DC draws
// on. A memory DC draws on its selected bitmap, the screen DC on the
// off-screen screen, a window DC on the surface the window manager hands in,
// and printer and information DCs on nothing.
#pragma once

#include "gdi/kinds.h"
#include "gdi/regions.h"
#include "gdi/window_dc.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace winplat::gdi {

class Font;

enum class DcKind { kMemory, kScreen, kWindow, kPrinter, kInfo };

struct DcState {
  std::shared_ptr<Pen> pen;
  std::shared_ptr<Brush> brush;
  std::shared_ptr<Font> font;
  std::shared_ptr<Bitmap> bitmap;
  std::shared_ptr<Palette> palette;
  std::optional<RegionData> clip;  // device coordinates; none = no clipping
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int polyFillMode = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  UINT textAlign = TA_LEFT | TA_TOP;
  POINT brushOrg{0, 0};
  COLORREF dcBrushColor = RGB(255, 255, 255);
  COLORREF dcPenColor = RGB(0, 0, 0);
  POINT position{0, 0};
  int mapMode = MM_TEXT;
  POINT windowOrg{0, 0};
  SIZE windowExt{1, 1};
  POINT viewportOrg{0, 0};
  SIZE viewportExt{1, 1};
};

// What a printer or information DC was made for.
struct PrinterSetupData {
  std::u16string printer;
  std::vector<BYTE> devmode;  // public part and driver extra
  int dpiX = 600;
  int dpiY = 600;
  int pageWidth = 0;  // device pixels
  int pageHeight = 0;
  int offsetX = 0;
  int offsetY = 0;
  DWORD jobId = 0;
  bool inDoc = false;
  bool inPage = false;
};

class DeviceContext : public GdiObject {
 public:
  explicit DeviceContext(DcKind kind) : GdiObject(kind == DcKind::kMemory ? OBJ_MEMDC : OBJ_DC), kind(kind) {}

  DcKind kind;
  DcState state;
  std::vector<DcState> saved;
  // Window DCs: where the window's client origin lies on the surface and
  // what of it is visible, in device coordinates.
  WindowDcSetup window;
  std::shared_ptr<PixelStore> screen;  // the screen DC's surface
  PrinterSetupData printer;

  // The pixels this DC draws on, or null (printer and information DCs, and
  // window DCs whose surface has gone).
  PixelStore* Surface() const;
  POINT SurfaceOrigin() const { return kind == DcKind::kWindow ? window.origin : POINT{0, 0}; }
  int DeviceWidth() const;
  int DeviceHeight() const;
  // Where drawing may land, in device coordinates: the visible area and the
  // clip region.
  RegionData DrawableRegion() const;

  // Logical to device and back.
  POINT ToDevice(int x, int y) const;
  POINT ToLogical(int x, int y) const;
  // A logical length along x or y in device pixels (sign kept).
  double ScaleX() const;
  double ScaleY() const;
  COLORREF Resolve(COLORREF color) const { return ResolveColor(color, state.palette.get()); }
  int Dpi() const;
};

// GDI's device space is 27 bits wide. Coordinates and extents past it are
// refused (ERROR_INVALID_PARAMETER) before any sum of them can overflow.
inline constexpr int64_t kMaxDevice = 1 << 27;
bool InDeviceSpace(int64_t v);
// origin + extent, when both lie in the device space.
bool Extend(int origin, int64_t extent, int* end);

// The DC behind a handle, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<DeviceContext> LookupDc(HDC hdc);
// Selects `object` (a kind the DC takes) and returns the handle it
// replaced; the selection counts are kept here.
HGDIOBJ Select(DeviceContext& dc, const std::shared_ptr<GdiObject>& object);
// Lets go of everything a state holds.
void ReleaseState(DcState& state);
// A fresh state with the stock objects.
DcState DefaultState(DeviceContext& dc);
std::shared_ptr<Font> DefaultFont();
// Stock objects by GetStockObject index; -1 is the one-pixel monochrome
// bitmap every memory DC starts with.
std::shared_ptr<GdiObject> StockObject(int index);
// The off-screen screen that the screen DC draws on.
std::shared_ptr<PixelStore> ScreenSurface();

}  // namespace winplat::gdi
