/*
 * Keeps the state of device contexts: which surface a DC draws on, how logical coordinates map to
 * device ones, which objects are selected, and the stack of saved states. The exported calls take
 * the GDI lock, look up the DC and then work on its current state. Each state, current or saved,
 * counts as one selection of every object it holds, and a bitmap also records the DC it is
 * selected into. Code that copies, moves or drops a state has to keep those counts and that record
 * in step.
 */
#include "gdi/dc.h"

#include "gdi/fonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace winplat::gdi {

namespace {

// The display this layer stands in for.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

}  // namespace

std::shared_ptr<PixelStore> ScreenSurface() {
  // Allocated once and never freed, so every screen DC can share the same pixels until the process
  // ends.
  static std::shared_ptr<PixelStore>* screen =
      new std::shared_ptr<PixelStore>(PixelStore::Create(kScreenWidth, kScreenHeight, 32, true));
  return *screen;
}

PixelStore* DeviceContext::Surface() const {
  switch (kind) {
    case DcKind::kMemory:
      return state.bitmap ? state.bitmap->pixels.get() : nullptr;
    case DcKind::kScreen:
      return screen.get();
    case DcKind::kWindow: {
      auto surface = window.surface.lock();
      return surface.get();  // the window manager keeps it alive while the DC is open
    }
    // Printer and information DCs have no pixels; callers must treat null as nothing to draw on.
    default:
      return nullptr;
  }
}

int DeviceContext::DeviceWidth() const {
  if (kind == DcKind::kPrinter || kind == DcKind::kInfo) return printer.pageWidth;
  if (kind == DcKind::kMemory || kind == DcKind::kWindow) {
    const PixelStore* px = Surface();
    return px ? px->Width() : 0;
  }
  return kScreenWidth;
}

int DeviceContext::DeviceHeight() const {
  if (kind == DcKind::kPrinter || kind == DcKind::kInfo) return printer.pageHeight;
  if (kind == DcKind::kMemory || kind == DcKind::kWindow) {
    const PixelStore* px = Surface();
    return px ? px->Height() : 0;
  }
  return kScreenHeight;
}

int DeviceContext::Dpi() const { return (kind == DcKind::kPrinter || kind == DcKind::kInfo) ? printer.dpiY : 96; }

// The result is in device coordinates, and empty when there is no surface.
RegionData DeviceContext::DrawableRegion() const {
  RegionData region;
  const PixelStore* px = Surface();
  if (!px) return region;
  if (kind == DcKind::kWindow) {
    RegionData bounds;
    // A window's surface can begin before its device origin. With an origin of (10, 20) on a 200
    // by 100 surface the bounds are (-10, -20) to (190, 80), which keeps drawing inside the pixels
    // even if the visible region reaches further.
    bounds.SetRect(-window.origin.x, -window.origin.y, px->Width() - window.origin.x, px->Height() - window.origin.y);
    region = window.visible;
    region.Intersect(bounds);
  } else {
    region.SetRect(0, 0, px->Width(), px->Height());
  }
  if (state.clip) region.Intersect(*state.clip);
  return region;
}

// A zero window extent would divide by zero, so it counts as no scaling. Extents of opposite sign
// give a negative scale, which flips the axis.
double DeviceContext::ScaleX() const {
  return state.windowExt.cx ? static_cast<double>(state.viewportExt.cx) / state.windowExt.cx : 1.0;
}
double DeviceContext::ScaleY() const {
  return state.windowExt.cy ? static_cast<double>(state.viewportExt.cy) / state.windowExt.cy : 1.0;
}

namespace {

// Results far past the device space are pinned there, so that later checks
// refuse them instead of the arithmetic overflowing.
LONG Pin(double v) { return static_cast<LONG>(std::clamp<double>(std::round(v), -(kMaxDevice << 3), kMaxDevice << 3)); }

}  // namespace

// Both limits are included.
bool InDeviceSpace(int64_t v) { return v >= -kMaxDevice && v <= kMaxDevice; }

// The sum is made in 64 bits, so an extent near the int limit is refused rather than wrapping
// round. On failure the output is left untouched.
bool Extend(int origin, int64_t extent, int* end) {
  int64_t e = int64_t{origin} + extent;
  if (!InDeviceSpace(origin) || !InDeviceSpace(e)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  *end = static_cast<int>(e);
  return true;
}

// With window origin 4, scale 0.5 and viewport origin 100, x = 10 maps to (10 - 4) * 0.5 + 100 =
// 103. Pin rounds halves away from zero.
POINT DeviceContext::ToDevice(int x, int y) const {
  double dx = (static_cast<double>(x) - state.windowOrg.x) * ScaleX() + state.viewportOrg.x;
  double dy = (static_cast<double>(y) - state.windowOrg.y) * ScaleY() + state.viewportOrg.y;
  return POINT{Pin(dx), Pin(dy)};
}

// The inverse of ToDevice: with the same numbers, 103 goes back to (103 - 100) / 0.5 + 4 = 10. A
// zero scale, from a zero viewport extent, is replaced by 1 to avoid the division.
POINT DeviceContext::ToLogical(int x, int y) const {
  double sx = ScaleX(), sy = ScaleY();
  double lx = (static_cast<double>(x) - state.viewportOrg.x) / (sx ? sx : 1) + state.windowOrg.x;
  double ly = (static_cast<double>(y) - state.viewportOrg.y) / (sy ? sy : 1) + state.windowOrg.y;
  return POINT{Pin(lx), Pin(ly)};
}

std::shared_ptr<DeviceContext> LookupDc(HDC hdc) { return Lookup<DeviceContext>(hdc); }

namespace {

// The new object is counted before the old one is given up, so putting the same object back into
// its slot cannot bring its count to zero on the way. The slot already holds the new object when
// Deselected runs.
template <class T>
void Hold(std::shared_ptr<T>& slot, const std::shared_ptr<T>& object) {
  if (object) ++object->selections;
  std::shared_ptr<T> old = std::move(slot);
  slot = object;
  Deselected(old);
}

// Copying a state copies its shared pointers but not the selection counts, which have to be
// adjusted by hand for the copy.
void CountState(DcState& state, int delta) {
  GdiObject* objects[] = {state.pen.get(), state.brush.get(), state.font.get(), state.bitmap.get(),
                          state.palette.get()};
  for (GdiObject* o : objects)
    if (o) o->selections += delta;
}

}  // namespace

void ReleaseState(DcState& state) {
  // These extra references keep the objects alive after the slots are cleared, until Deselected
  // has seen each one.
  std::shared_ptr<GdiObject> objects[] = {state.pen, state.brush, state.font, state.bitmap, state.palette};
  state.pen.reset();
  state.brush.reset();
  state.font.reset();
  state.palette.reset();
  // Checked before the count drops, so 1 means that this state is the last holder. A bitmap that
  // is both current and saved once has a count of 2 and keeps its owner when one of the two states
  // goes.
  if (state.bitmap && state.bitmap->selections <= 1) state.bitmap->selectedInto = nullptr;
  state.bitmap.reset();
  for (auto& o : objects) Deselected(o);
}

DcState DefaultState(DeviceContext& dc) {
  DcState state;
  Hold(state.pen, std::static_pointer_cast<Pen>(StockObject(BLACK_PEN)));
  Hold(state.brush, std::static_pointer_cast<Brush>(StockObject(WHITE_BRUSH)));
  Hold(state.font, std::static_pointer_cast<Font>(StockObject(SYSTEM_FONT)));
  Hold(state.palette, std::static_pointer_cast<Palette>(StockObject(DEFAULT_PALETTE)));
  // Only a memory DC draws on a selected bitmap, so the others start with none. The kind must
  // therefore be settled before this is called.
  if (dc.kind == DcKind::kMemory) {
    auto mono = std::static_pointer_cast<Bitmap>(StockObject(-1));
    Hold(state.bitmap, mono);
  }
  return state;
}

// Returns the handle of the object replaced, taken before Hold can release it, or null when the
// selection is refused. The caller sets the last error.
HGDIOBJ Select(DeviceContext& dc, const std::shared_ptr<GdiObject>& object) {
  HGDIOBJ previous = nullptr;
  switch (object->Type()) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
      previous = dc.state.pen ? dc.state.pen->Handle() : nullptr;
      Hold(dc.state.pen, std::static_pointer_cast<Pen>(object));
      return previous;
    case OBJ_BRUSH:
      previous = dc.state.brush ? dc.state.brush->Handle() : nullptr;
      Hold(dc.state.brush, std::static_pointer_cast<Brush>(object));
      return previous;
    case OBJ_FONT:
      previous = dc.state.font ? dc.state.font->Handle() : nullptr;
      Hold(dc.state.font, std::static_pointer_cast<Font>(object));
      return previous;
    case OBJ_BITMAP: {
      auto bitmap = std::static_pointer_cast<Bitmap>(object);
      if (dc.kind != DcKind::kMemory) return nullptr;
      // Selecting the current bitmap again changes neither counts nor owner.
      if (bitmap == dc.state.bitmap) return bitmap->Handle();
      // A bitmap draws into one DC at a time; the stock bitmap goes anywhere.
      if (!bitmap->Stock() && bitmap->selectedInto && bitmap->selectedInto != dc.Handle()) return nullptr;
      previous = dc.state.bitmap ? dc.state.bitmap->Handle() : nullptr;
      auto old = dc.state.bitmap;
      Hold(dc.state.bitmap, bitmap);
      if (!bitmap->Stock()) bitmap->selectedInto = static_cast<HDC>(dc.Handle());
      // Runs after Hold has given up the old bitmap. The count is still above zero if a saved
      // state holds it, and then the bitmap stays tied to this DC so that RestoreDC can bring it
      // back.
      if (old && old->selections <= 0) old->selectedInto = nullptr;
      // A new surface: the clip region stays, the pixels are the bitmap's.
      return previous;
    }
    default:
      return nullptr;
  }
}

}  // namespace winplat::gdi

using namespace winplat::gdi;

namespace {

std::shared_ptr<DeviceContext> NewDc(DcKind kind) {
  auto dc = std::make_shared<DeviceContext>(kind);
  dc->state = DefaultState(*dc);
  return dc;
}

}  // namespace

HDC WINAPI CreateCompatibleDC(HDC hdc) {
  std::lock_guard lock(GdiLock());
  std::shared_ptr<DeviceContext> like;
  // A null handle is allowed and gives a plain memory DC, but a handle that is not null has to
  // resolve.
  if (hdc && !(like = LookupDc(hdc))) return nullptr;
  auto dc = NewDc(DcKind::kMemory);
  if (like && (like->kind == DcKind::kPrinter || like->kind == DcKind::kInfo)) dc->printer = like->printer;
  return Insert<HDC>(dc);
}

BOOL WINAPI DeleteDC(HDC hdc) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  if (dc->kind == DcKind::kWindow) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;  // ReleaseDC ends a window's DC
  }
  // An open document is aborted while the handle still resolves, so this comes before the states
  // are released and the handle is removed.
  if (dc->printer.inDoc) AbortDoc(hdc);
  // Saved states hold selections of their own; left uncounted, their objects would seem selected
  // for ever.
  for (DcState& s : dc->saved) ReleaseState(s);
  dc->saved.clear();
  ReleaseState(dc->state);
  RemoveObject(hdc);
  return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return nullptr;
  auto object = LookupObject(h);
  if (!object) return nullptr;
  // A region is not kept as a selected object but becomes the clip region, and the value returned
  // is SelectClipRgn's result code cast to a handle, not a previous object.
  if (object->Type() == OBJ_REGION)
    return reinterpret_cast<HGDIOBJ>(static_cast<INT_PTR>(SelectClipRgn(hdc, static_cast<HRGN>(h))));
  // An object whose deletion is waiting for its last deselection must not gain a new one.
  if (object->deletePending) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ previous = Select(*dc, object);
  if (!previous) SetLastError(ERROR_INVALID_PARAMETER);
  return previous;
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return nullptr;
  GdiObject* o = nullptr;
  switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
      o = dc->state.pen.get();
      break;
    case OBJ_BRUSH:
      o = dc->state.brush.get();
      break;
    case OBJ_FONT:
      o = dc->state.font.get();
      break;
    case OBJ_BITMAP:
      o = dc->state.bitmap.get();
      break;
    case OBJ_PAL:
      o = dc->state.palette.get();
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  // The plain pointer is good here because the DC's state holds the object and the lock is still
  // held.
  return o ? o->Handle() : nullptr;
}

int WINAPI SaveDC(HDC hdc) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  // The current state stays in force; the stack gets a copy, counted as a second selection of each
  // object. The level returned is the new depth, so the first save gives 1 and 0 is free to mean
  // failure.
  dc->saved.push_back(dc->state);
  CountState(dc->saved.back(), 1);
  return static_cast<int>(dc->saved.size());
}

BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  int depth = static_cast<int>(dc->saved.size());
  // Negative values count back from the top: at depth 3, -1 means level 3 and -3 means level 1.
  // Zero, or -4 at that depth, falls below 1 and is refused.
  int target = nSavedDC < 0 ? depth + nSavedDC + 1 : nSavedDC;
  if (target < 1 || target > depth) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A bitmap restored from the stack must not be in another DC meanwhile.
  auto& restoring = dc->saved[target - 1];
  if (restoring.bitmap && !restoring.bitmap->Stock() && restoring.bitmap->selectedInto &&
      restoring.bitmap->selectedInto != hdc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The state is moved, not copied, so its selection counts pass to the current state without
  // adjustment. At depth 3 with target 1, levels 3 and 2 are released and the resize drops all
  // three, so the restored level leaves the stack as well.
  DcState state = std::move(restoring);
  for (int i = depth - 1; i >= target; --i) ReleaseState(dc->saved[i]);
  dc->saved.resize(target - 1);
  ReleaseState(dc->state);
  dc->state = std::move(state);
  if (dc->state.bitmap && !dc->state.bitmap->Stock()) dc->state.bitmap->selectedInto = hdc;
  return TRUE;
}

// Attributes: each setter returns the old value, or its failure value for a
// bad DC (CLR_INVALID for colours, 0 for modes).
namespace {

// Getters use this too: the callback runs under the lock on the current state, and what it returns
// is the result.
template <class T, class F>
T SetAttribute(HDC hdc, T failure, F&& f) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return failure;
  return f(dc->state);
}

}  // namespace

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF c) {
  return SetAttribute<COLORREF>(hdc, CLR_INVALID, [&](DcState& s) { return std::exchange(s.textColor, c); });
}
COLORREF WINAPI GetTextColor(HDC hdc) {
  return SetAttribute<COLORREF>(hdc, CLR_INVALID, [](DcState& s) { return s.textColor; });
}
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF c) {
  return SetAttribute<COLORREF>(hdc, CLR_INVALID, [&](DcState& s) { return std::exchange(s.bkColor, c); });
}
COLORREF WINAPI GetBkColor(HDC hdc) {
  return SetAttribute<COLORREF>(hdc, CLR_INVALID, [](DcState& s) { return s.bkColor; });
}
COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF c) {
  return SetAttribute<COLORREF>(hdc, CLR_INVALID, [&](DcState& s) { return std::exchange(s.dcBrushColor, c); });
}
COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF c) {
  return SetAttribute<COLORREF>(hdc, CLR_INVALID, [&](DcState& s) { return std::exchange(s.dcPenColor, c); });
}

namespace {

// The ranges passed in begin at 1, so 0 cannot be mistaken for an old mode. For a value out of
// range the DC is still looked up, and the parameter error is set only if the DC is good.
int SetMode(HDC hdc, int DcState::*field, int value, int low, int high) {
  if (value < low || value > high) {
    std::lock_guard lock(GdiLock());
    if (LookupDc(hdc)) SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return SetAttribute<int>(hdc, 0, [&](DcState& s) { return std::exchange(s.*field, value); });
}

int GetMode(HDC hdc, int DcState::*field) {
  return SetAttribute<int>(hdc, 0, [&](DcState& s) { return s.*field; });
}

}  // namespace

int WINAPI SetBkMode(HDC hdc, int mode) { return SetMode(hdc, &DcState::bkMode, mode, TRANSPARENT, OPAQUE); }
int WINAPI GetBkMode(HDC hdc) { return GetMode(hdc, &DcState::bkMode); }
int WINAPI SetROP2(HDC hdc, int rop2) { return SetMode(hdc, &DcState::rop2, rop2, R2_BLACK, R2_WHITE); }
int WINAPI GetROP2(HDC hdc) { return GetMode(hdc, &DcState::rop2); }
int WINAPI SetPolyFillMode(HDC hdc, int mode) { return SetMode(hdc, &DcState::polyFillMode, mode, ALTERNATE, WINDING); }
int WINAPI GetPolyFillMode(HDC hdc) { return GetMode(hdc, &DcState::polyFillMode); }
int WINAPI SetStretchBltMode(HDC hdc, int mode) {
  return SetMode(hdc, &DcState::stretchMode, mode, BLACKONWHITE, HALFTONE);
}
int WINAPI GetStretchBltMode(HDC hdc) { return GetMode(hdc, &DcState::stretchMode); }

UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
  // Bits outside the mask are dropped silently instead of failing the call.
  return SetAttribute<UINT>(hdc, GDI_ERROR, [&](DcState& s) { return std::exchange(s.textAlign, align & TA_MASK); });
}
UINT WINAPI GetTextAlign(HDC hdc) {
  return SetAttribute<UINT>(hdc, GDI_ERROR, [](DcState& s) { return s.textAlign; });
}

BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return SetAttribute<BOOL>(hdc, FALSE, [&](DcState& s) {
    // The old origin is written out before it is replaced; a null pointer means the caller does
    // not want it.
    if (lppt) *lppt = s.brushOrg;
    s.brushOrg = POINT{x, y};
    return TRUE;
  });
}
BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT lppt) {
  return SetAttribute<BOOL>(hdc, FALSE, [&](DcState& s) {
    if (lppt) *lppt = s.brushOrg;
    return TRUE;
  });
}
BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt) {
  return SetAttribute<BOOL>(hdc, FALSE, [&](DcState& s) {
    if (lppt) *lppt = s.position;
    return TRUE;
  });
}
