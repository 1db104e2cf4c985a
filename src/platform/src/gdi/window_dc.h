// The window manager's hook into GDI. The window manager owns windows and
// their surfaces; GDI owns the DCs that draw on them. For GetDC, GetWindowDC
// and BeginPaint the window manager makes a DC with OpenWindowDc, naming the
// surface (a top-level window's pixels), where the window's client origin
// lies on it and which part of it the DC may touch (the visible client area,
// or the update region while painting); ReleaseDC and EndPaint end it with
// CloseWindowDc. GetDC(hwnd) and ReleaseDC(hwnd, hdc) ask the provider set
// with SetWindowDcProvider; without one only the screen DC (GetDC(NULL))
// exists.
#pragma once

#include "gdi/pixels.h"
#include "gdi/regions.h"

#include <functional>
#include <memory>

namespace winplat::gdi {

struct WindowDcSetup {
  HWND window = nullptr;
  std::weak_ptr<PixelStore> surface;
  POINT origin{0, 0};  // device (0, 0) on the surface
  RegionData visible;  // device coordinates
};

// A new DC on the surface; null when the surface has gone.
HDC OpenWindowDc(const WindowDcSetup& setup);
// Ends a DC made by OpenWindowDc; false for any other handle.
bool CloseWindowDc(HDC hdc);
// Moves an open window DC (the window moved or its visible part changed).
bool UpdateWindowDc(HDC hdc, const POINT& origin, const RegionData& visible);

struct WindowDcProvider {
  std::function<HDC(HWND)> getDc;
  std::function<int(HWND, HDC)> releaseDc;
};
void SetWindowDcProvider(WindowDcProvider provider);

}  // namespace winplat::gdi
