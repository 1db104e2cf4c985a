// Mapping modes: window and viewport origins and extents.
#include "gdi/dc.h"

#include <cmath>
#include <cstdlib>

using namespace winplat::gdi;

namespace {

// The fixed modes scale by the device's size in millimetres against its
// pixels, as the device capabilities give them.
void SetFixedExtents(DeviceContext& dc) {
  // The window extent becomes the device size in logical units and the viewport extent the same
  // size in pixels; their ratio is the scale. For 320 mm across 1920 pixels, MM_LOMETRIC gives
  // 3200 to 1920, or 0.6 pixels per unit.
  DcState& s = dc.state;
  HDC hdc = static_cast<HDC>(dc.Handle());
  SIZE tenth{GetDeviceCaps(hdc, HORZSIZE) * 10, GetDeviceCaps(hdc, VERTSIZE) * 10};
  SIZE pixels{GetDeviceCaps(hdc, HORZRES), GetDeviceCaps(hdc, VERTRES)};
  if (pixels.cx <= 0 || pixels.cy <= 0 || tenth.cx <= 0 || tenth.cy <= 0) {
    pixels = SIZE{1, 1};
    tenth = SIZE{1, 1};
  }
  double perUnit = 0;  // tenths of a millimetre per logical unit
  switch (s.mapMode) {
    case MM_LOMETRIC:
      perUnit = 1;
      break;
    case MM_HIMETRIC:
      perUnit = 0.1;
      break;
    case MM_LOENGLISH:
      perUnit = 2.54;
      break;
    case MM_HIENGLISH:
      perUnit = 0.254;
      break;
    case MM_TWIPS:
      // An inch is 254 tenths of a millimetre and 1440 twips.
      perUnit = 254.0 / 1440.0;
      break;
    default:
      // MM_TEXT comes here: one unit is one pixel, with y growing downwards.
      s.windowExt = SIZE{1, 1};
      s.viewportExt = SIZE{1, 1};
      return;
  }
  s.windowExt =
      SIZE{static_cast<LONG>(std::lround(tenth.cx / perUnit)), static_cast<LONG>(std::lround(tenth.cy / perUnit))};
  // The negative height makes y grow upwards in the metric and English modes.
  s.viewportExt = SIZE{pixels.cx, -pixels.cy};
}

// MM_ISOTROPIC keeps one unit the same length both ways: the viewport
// extent shrinks on the axis that would stretch more.
void FixIsotropic(DcState& s) {
  // A zero window extent would be a divisor below, so such a state is left alone.
  if (s.mapMode != MM_ISOTROPIC || !s.windowExt.cx || !s.windowExt.cy) return;
  double sx = std::fabs(static_cast<double>(s.viewportExt.cx) / s.windowExt.cx);
  double sy = std::fabs(static_cast<double>(s.viewportExt.cy) / s.windowExt.cy);
  // The smaller scale wins. A window of 100 by 100 with a viewport of 200 by 50 has scales 2 and
  // 0.5, so the viewport becomes 50 by 50.
  if (sx < sy) {
    LONG v = static_cast<LONG>(std::lround(std::abs(s.windowExt.cy) * sx));
    // Only the size changes; the sign is kept, so a flipped axis stays flipped.
    s.viewportExt.cy = s.viewportExt.cy < 0 ? -v : v;
  } else if (sy < sx) {
    LONG v = static_cast<LONG>(std::lround(std::abs(s.windowExt.cx) * sy));
    s.viewportExt.cx = s.viewportExt.cx < 0 ? -v : v;
  }
}

// Runs the callback with the lock held throughout, so reading the old value and storing the new
// one form a single step. An unknown handle gives FALSE without calling it.
template <class F>
BOOL WithDc(HDC hdc, F&& f) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  return f(*dc) ? TRUE : FALSE;
}

}  // namespace

int WINAPI SetMapMode(HDC hdc, int iMode) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  if (iMode < MM_TEXT || iMode > MM_ANISOTROPIC) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int old = dc->state.mapMode;
  // Setting the current mode again leaves the extents as they are, including any the caller has
  // set.
  if (iMode == old) return old;
  dc->state.mapMode = iMode;
  // MM_ANISOTROPIC keeps the scale it finds; MM_ISOTROPIC starts from the
  // metric scale and then evens the axes; the others set their own.
  if (iMode == MM_ISOTROPIC) {
    // SetFixedExtents chooses by the stored mode, and MM_ISOTROPIC would fall into its one-to-one
    // default, so the mode is switched for the length of the call.
    dc->state.mapMode = MM_LOMETRIC;
    SetFixedExtents(*dc);
    dc->state.mapMode = MM_ISOTROPIC;
    FixIsotropic(dc->state);
  } else if (iMode != MM_ANISOTROPIC) {
    SetFixedExtents(*dc);
  }
  return old;
}

int WINAPI GetMapMode(HDC hdc) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  return dc ? dc->state.mapMode : 0;
}

namespace {

// The member pointer selects the window or the viewport origin, so one body serves all four
// setters. The old value is copied out before the change.
BOOL SetPoint(HDC hdc, POINT DcState::*field, int x, int y, LPPOINT old, bool offset) {
  return WithDc(hdc, [&](DeviceContext& dc) {
    POINT& p = dc.state.*field;
    if (old) *old = p;
    p = offset ? POINT{p.x + x, p.y + y} : POINT{x, y};
    return true;
  });
}

BOOL GetPoint(HDC hdc, POINT DcState::*field, LPPOINT out) {
  return WithDc(hdc, [&](DeviceContext& dc) {
    if (!out) return false;
    *out = dc.state.*field;
    return true;
  });
}

BOOL SetExtent(HDC hdc, SIZE DcState::*field, int x, int y, LPSIZE old) {
  return WithDc(hdc, [&](DeviceContext& dc) {
    // The old extent is reported first, even when the call then changes nothing or fails.
    if (old) *old = dc.state.*field;
    // Only the scalable modes take extents; the others ignore the call.
    if (dc.state.mapMode != MM_ISOTROPIC && dc.state.mapMode != MM_ANISOTROPIC) return true;
    // Extents act as divisors in the scale, so zero is refused in the scalable modes. The fixed
    // modes have already returned TRUE by then.
    if (x == 0 || y == 0) return false;
    dc.state.*field = SIZE{x, y};
    // In MM_ISOTROPIC, setting the window extent can shrink the viewport extent too, and a later
    // window change does not grow it back. Callers should therefore set the window first and the
    // viewport second.
    FixIsotropic(dc.state);
    return true;
  });
}

BOOL GetExtent(HDC hdc, SIZE DcState::*field, LPSIZE out) {
  return WithDc(hdc, [&](DeviceContext& dc) {
    if (!out) return false;
    *out = dc.state.*field;
    return true;
  });
}

}  // namespace

BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return SetPoint(hdc, &DcState::windowOrg, x, y, lppt, false);
}
BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return SetPoint(hdc, &DcState::windowOrg, x, y, lppt, true);
}
BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint) { return GetPoint(hdc, &DcState::windowOrg, lppoint); }
BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return SetPoint(hdc, &DcState::viewportOrg, x, y, lppt, false);
}
BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return SetPoint(hdc, &DcState::viewportOrg, x, y, lppt, true);
}
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint) { return GetPoint(hdc, &DcState::viewportOrg, lppoint); }
BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
  return SetExtent(hdc, &DcState::windowExt, x, y, lpsz);
}
BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE lpsize) { return GetExtent(hdc, &DcState::windowExt, lpsize); }
BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
  return SetExtent(hdc, &DcState::viewportExt, x, y, lpsz);
}
BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE lpsize) { return GetExtent(hdc, &DcState::viewportExt, lpsize); }

// Converts the points in place. A count of zero or less succeeds without touching the pointer, so
// null is accepted then.
BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c) {
  return WithDc(hdc, [&](DeviceContext& dc) {
    if (!lppt && c > 0) return false;
    for (int i = 0; i < c; ++i) lppt[i] = dc.ToDevice(lppt[i].x, lppt[i].y);
    return true;
  });
}

BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c) {
  return WithDc(hdc, [&](DeviceContext& dc) {
    if (!lppt && c > 0) return false;
    for (int i = 0; i < c; ++i) lppt[i] = dc.ToLogical(lppt[i].x, lppt[i].y);
    return true;
  });
}

// Only GM_COMPATIBLE is accepted and no mode is stored, so the previous mode returned on success
// is that same constant.
int WINAPI SetGraphicsMode(HDC hdc, int iMode) {
  std::lock_guard lock(GdiLock());
  if (!LookupDc(hdc)) return 0;
  if (iMode != GM_COMPATIBLE) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  return GM_COMPATIBLE;
}

int WINAPI GetGraphicsMode(HDC hdc) {
  std::lock_guard lock(GdiLock());
  return LookupDc(hdc) ? GM_COMPATIBLE : 0;
}

BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM*) {
  std::lock_guard lock(GdiLock());
  // The lookup comes first so that ERROR_NOT_SUPPORTED is set only for a real DC.
  if (LookupDc(hdc)) SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;  // only GM_ADVANCED takes a world transform
}
