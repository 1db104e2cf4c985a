/*
 * Makes, moves and ends window DCs in GDI's handle table, and routes GetDC and ReleaseDC either to
 * a screen DC built here or to the callbacks of the window manager. Shared state is touched under
 * GdiLock, which has to be recursive, since the test helpers hold it while calling functions that
 * take it again. The callbacks are copied under that lock and called after it is dropped. A DC
 * refers to its surface only weakly, so whoever opens one must keep the pixels alive.
 */
#include "gdi/window_dc.h"

#include "gdi/dc.h"

#include <winplat/testctl.h>

#include <cstring>
#include <map>

using namespace winplat::gdi;

namespace winplat::gdi {

namespace {

// Allocated once and not freed, so the callbacks can still be reached while static destructors
// run.
WindowDcProvider& Provider() {
  static WindowDcProvider* provider = new WindowDcProvider;
  return *provider;
}

}  // namespace

HDC OpenWindowDc(const WindowDcSetup& setup) {
  std::lock_guard lock(GdiLock());
  if (setup.surface.expired()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  auto dc = std::make_shared<DeviceContext>(DcKind::kWindow);
  dc->window = setup;
  dc->state = DefaultState(*dc);
  return Insert<HDC>(dc);
}

bool CloseWindowDc(HDC hdc) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc || dc->kind != DcKind::kWindow) return false;
  // Each saved state is released as well as the current one, and before the handle goes.
  for (DcState& s : dc->saved) ReleaseState(s);
  dc->saved.clear();
  ReleaseState(dc->state);
  RemoveObject(hdc);
  return true;
}

// Replaces only the placement and the visible part; the surface and the DC's state stay as they
// were.
bool UpdateWindowDc(HDC hdc, const POINT& origin, const RegionData& visible) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc || dc->kind != DcKind::kWindow) return false;
  dc->window.origin = origin;
  dc->window.visible = visible;
  return true;
}

void SetWindowDcProvider(WindowDcProvider provider) {
  std::lock_guard lock(GdiLock());
  Provider() = std::move(provider);
}

}  // namespace winplat::gdi

HDC WINAPI GetDC(HWND hWnd) {
  std::function<HDC(HWND)> getDc;
  {
    std::lock_guard lock(GdiLock());
    if (!hWnd) {
      auto dc = std::make_shared<DeviceContext>(DcKind::kScreen);
      dc->screen = ScreenSurface();
      dc->state = DefaultState(*dc);
      return Insert<HDC>(dc);
    }
    getDc = winplat::gdi::Provider().getDc;
  }
  if (!getDc) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // The window manager takes its own lock and then GDI's: calling it with
  // GDI's held would take the two in the other order.
  return getDc(hWnd);
}

int WINAPI ReleaseDC(HWND hWnd, HDC hDC) {
  std::function<int(HWND, HDC)> releaseDc;
  {
    std::lock_guard lock(GdiLock());
    auto dc = LookupDc(hDC);
    if (!dc) return 0;
    // A screen DC is released only with a null window; with a window given it falls through to the
    // kind check and yields 0.
    if (dc->kind == DcKind::kScreen && !hWnd) {
      for (DcState& s : dc->saved) ReleaseState(s);
      dc->saved.clear();
      ReleaseState(dc->state);
      RemoveObject(hDC);
      return 1;
    }
    if (dc->kind != DcKind::kWindow) return 0;
    releaseDc = winplat::gdi::Provider().releaseDc;
  }
  // Outside GDI's lock, as in GetDC; a DC another thread released in the
  // meantime is no longer the window manager's, which then answers 0.
  return releaseDc ? releaseDc(hWnd, hDC) : 0;
}

HWND WINAPI WindowFromDC(HDC hDC) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hDC);
  return dc && dc->kind == DcKind::kWindow ? dc->window.window : nullptr;
}

namespace winplat::test {

namespace {

// Holds the owning reference to each test surface, the part a window manager would play.
std::map<HDC, std::shared_ptr<gdi::PixelStore>>& TestSurfaces() {
  static auto* surfaces = new std::map<HDC, std::shared_ptr<gdi::PixelStore>>;
  return *surfaces;
}

}  // namespace

HDC OpenTestWindowDc(int surfaceWidth, int surfaceHeight, POINT origin, RECT visible) {
  std::lock_guard lock(gdi::GdiLock());
  auto surface = gdi::PixelStore::Create(surfaceWidth, surfaceHeight, 32, true);
  if (!surface) return nullptr;
  std::memset(surface->Data(), 0xFF, surface->Size());
  gdi::WindowDcSetup setup;
  setup.surface = surface;
  setup.origin = origin;
  setup.visible.SetRect(visible.left, visible.top, visible.right, visible.bottom);
  HDC hdc = gdi::OpenWindowDc(setup);
  // Without this entry the surface would die on return, as the setup and the DC hold only weak
  // references.
  if (hdc) TestSurfaces()[hdc] = surface;
  return hdc;
}

bool CloseTestWindowDc(HDC hdc) {
  std::lock_guard lock(gdi::GdiLock());
  bool closed = gdi::CloseWindowDc(hdc);
  TestSurfaces().erase(hdc);
  return closed;
}

// Coordinates count from the surface's corner, not the DC's origin: with origin (10, 20), device
// (0, 0) is read as (10, 20).
COLORREF TestWindowPixel(HDC hdc, int x, int y) {
  std::lock_guard lock(gdi::GdiLock());
  auto it = TestSurfaces().find(hdc);
  if (it == TestSurfaces().end() || x < 0 || y < 0 || x >= it->second->Width() || y >= it->second->Height())
    return CLR_INVALID;
  return it->second->ColorOf(it->second->Get(x, y));
}

}  // namespace winplat::test
