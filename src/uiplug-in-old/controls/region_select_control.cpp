// The region picture's window procedure: its state, its messages, and
// picking a region with the mouse or the arrow keys. Drawing is in
// region_select_paint.cpp.
#include "custom_controls.h"
#include "dib_picture.h"
#include "region_select_state.h"

#include <win/memory.h>
#include <win/resource.h>

#include <new>

namespace {

// Runs the control from one heap block per window, whose address is kept in window word 0 from
// WM_NCCREATE to WM_NCDESTROY. The RGNCTL messages fill the block with regions, picture, colour
// and style; mouse and key messages change the pressed, hot and selected regions, repaint, and
// report picks to the parent. Regions are numbered from 1 inside the block and from 0 in messages.
// Setting regions can move the block, so a pointer to it taken before that must not be used
// afterwards.
RegionSelectState* StateOf(HWND hwnd) { return reinterpret_cast<RegionSelectState*>(GetWindowLongPtrW(hwnd, 0)); }

// While the mouse is captured the pointer may be left of or above the window, so the halves are
// read as signed: 0xFFFF is -1, not 65535.
POINT PointOf(LPARAM lParam) { return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

bool InRegion(const RegionSelectState& s, int region, POINT p) {
  if (region < 1 || region > s.regionCount) return false;
  HRGN r = RegionsOf(s)[region - 1];
  return r && PtInRegion(r, p.x, p.y);
}

// UpdateWindow sends WM_PAINT at once instead of leaving it for the message queue, so a press
// shows immediately.
void Repaint(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

// SendMessageW returns only after the parent has dealt with the pick.
void Notify(HWND hwnd, int index) {
  SendMessageW(GetParent(hwnd), WM_COMMAND, static_cast<WPARAM>(GetWindowLongPtrW(hwnd, GWLP_ID)),
               static_cast<LPARAM>(static_cast<WORD>(index)));
}

// Each handle is deleted once, however often it was given, and never one
// that `keep` still holds: a caller that passes the regions the control
// already has must not get them deleted under it.
void DeleteRegions(RegionSelectState& s, const HRGN* keep = nullptr, int keepCount = 0) {
  HRGN* held = RegionsOf(s);
  for (int k = 0; k < s.regionCount; ++k) {
    // Set when this slot must not delete its handle, because a later slot holds the same one or
    // the caller keeps it. With held {A, B, A} and keep {B}, slot 0 leaves A to slot 2, B
    // survives, and A is deleted once.
    bool later = false;
    for (int j = k + 1; j < s.regionCount && !later; ++j) later = held[j] == held[k];
    for (int j = 0; j < keepCount && !later; ++j) later = keep[j] == held[k];
    if (held[k] && !later) DeleteObject(held[k]);
    held[k] = nullptr;
  }
  s.regionCount = 0;
}

RegionSelectState* Grow(HWND hwnd, RegionSelectState* s, int count) {
  // The capacity never shrinks, so a smaller set reuses the block as it is.
  if (count <= s->regionCapacity) return s;
  SIZE_T bytes = sizeof(RegionSelectState) + SIZE_T(count) * sizeof(HRGN);
  void* grown = HeapReAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, s, bytes);
  // A failed HeapReAlloc leaves the old block valid, so the control carries on with its old
  // capacity.
  if (!grown) return s;
  s = static_cast<RegionSelectState*>(grown);
  s->regionCapacity = count;
  // The block may have moved, and later messages find it only through the window word.
  SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
  return s;
}

// When the block cannot grow, the control keeps as many regions as it has
// room for and deletes the rest, which it was given to own.
void SetRegions(HWND hwnd, RegionSelectState* s, int count, const HRGN* given) {
  // A null array or a negative count clears the regions.
  if (!given || count < 0) count = 0;
  // This must run before the new handles are copied in, since they overwrite the slots that hold
  // the old ones.
  DeleteRegions(*s, given, count);
  s = Grow(hwnd, s, count);
  int kept = count < s->regionCapacity ? count : s->regionCapacity;
  HRGN* held = RegionsOf(*s);
  for (int k = 0; k < count; ++k) {
    if (k < kept) {
      held[k] = given[k];
      continue;
    }
    // A handle that does not fit is deleted unless it stood earlier in the array. With room for
    // two and {A, B, A}, the second A is left alone because slot 0 now owns it.
    bool duplicate = false;
    for (int j = 0; j < k && !duplicate; ++j) duplicate = given[j] == given[k];
    if (given[k] && !duplicate) DeleteObject(given[k]);
  }
  s->regionCount = kept;
  // The selection stays if its number still exists; a press under way is dropped, as its region
  // may be a different one now.
  if (s->selected > kept) s->selected = 0;
  s->pressed = s->hot = 0;
}

// `dib` points into the loaded resource, so both are cleared together.
void FreePicture(RegionSelectState& s) {
  if (s.bitmap) FreeResource(s.bitmap);
  s.bitmap = nullptr;
  s.dib = nullptr;
  if (s.palette) DeleteObject(s.palette);
  s.palette = nullptr;
}

void SetBitmap(RegionSelectState& s, HMODULE module, WORD id) {
  // The old picture goes first, so a failure further down leaves no picture and the painter draws
  // only the background.
  FreePicture(s);
  s.module = module;
  s.bitmapId = id;
  HRSRC res = module ? FindResourceW(module, MAKEINTRESOURCEW(id), RT_BITMAP) : nullptr;
  if (!res) return;
  s.bitmap = LoadResource(module, res);
  s.dib = s.bitmap ? static_cast<const BITMAPINFOHEADER*>(LockResource(s.bitmap)) : nullptr;
  // The resource's size is checked against its header before the colour table is read for the
  // palette.
  if (!ValidPackedDib(s.dib, SizeofResource(module, res))) {
    FreePicture(s);
    return;
  }
  s.palette = CreateRegionBitmapPalette(s.dib);
}

void OpenTheme(HWND hwnd, RegionSelectState& s) {
  const CustomControlEntries& e = ControlEntries();
  if (e.Themed()) s.theme = e.openThemeData(hwnd, u"Tab");
}

void CloseTheme(RegionSelectState& s) {
  const CustomControlEntries& e = ControlEntries();
  if (s.theme && e.Themed()) e.closeThemeData(s.theme);
  s.theme = nullptr;
}

LRESULT SetStyle(HWND hwnd, RegionSelectState& s, WPARAM wParam, LPARAM lParam) {
  // Returns -1 unless the low word of wParam is 1.
  if (LOWORD(wParam) != 1) return -1;
  DWORD bits = static_cast<DWORD>(lParam) & 3;
  // The two low style bits are replaced as a pair, in the window style and in the copy the painter
  // reads. Passing 0 for both changes nothing, but still repaints and returns 1.
  if (bits) {
    LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    SetWindowLongPtrW(hwnd, GWL_STYLE, (style & ~LONG_PTR{3}) | bits);
    s.style = (s.style & ~DWORD{3}) | bits;
  }
  Repaint(hwnd);
  return 1;
}

LRESULT ControlMessage(HWND hwnd, RegionSelectState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case RGNCTL_SETREGIONS:
      // Returns straight after this call, without the repaint below, because `s` may point to a
      // block that has moved.
      SetRegions(hwnd, s, static_cast<int>(wParam), reinterpret_cast<const HRGN*>(lParam));
      return 1;
    case RGNCTL_SETBITMAP:
      SetBitmap(*s, reinterpret_cast<HMODULE>(wParam), LOWORD(lParam));
      break;
    case RGNCTL_SETBKCOLOR:
      s->background = static_cast<COLORREF>(lParam);
      break;
    case RGNCTL_SELECT: {
      // wParam is zero-based, and widening it first keeps the + 1 from overflowing. With five
      // regions, 2 selects region 3, while -1 or 5 falls back to region 1.
      long long region = static_cast<long long>(static_cast<INT_PTR>(wParam)) + 1;
      s->selected = region < 1 || region > s->regionCount ? 1 : static_cast<int>(region);
      break;
    }
    case RGNCTL_SETSTYLE:
      return SetStyle(hwnd, *s, wParam, lParam);
  }
  Repaint(hwnd);
  return 1;
}

// The last region that holds the point wins, so a tray drawn over another
// takes the click.
void ButtonDown(HWND hwnd, RegionSelectState& s, POINT p) {
  s.pressed = 0;
  for (int k = 1; k <= s.regionCount; ++k) {
    if (!InRegion(s, k, p)) continue;
    s.pressed = s.hot = k;
    // Without the focus, SetFocus brings WM_SETFOCUS, whose handler repaints, so only the focused
    // case repaints here.
    if (s.hasFocus) {
      Repaint(hwnd);
    } else {
      SetFocus(hwnd);
    }
    SetCapture(hwnd);
  }
}

void MouseMove(HWND hwnd, RegionSelectState& s, POINT p) {
  if (!s.pressed) return;
  // Only the region first pressed can be hot; sliding onto another shows nothing, and sliding back
  // restores the frame.
  int hot = InRegion(s, s.pressed, p) ? s.pressed : 0;
  if (hot == s.hot) return;
  s.hot = hot;
  Repaint(hwnd);
}

void ButtonUp(HWND hwnd, RegionSelectState& s, POINT p) {
  // A pick needs press and release in the same region; letting go outside it cancels without
  // telling the parent.
  if (s.hot) {
    int picked = InRegion(s, s.hot, p) ? s.hot : 0;
    s.hot = 0;
    if (picked) {
      s.selected = picked;
      Notify(hwnd, picked - 1);
    }
    Repaint(hwnd);
  }
  s.pressed = s.hot = 0;
  if (GetCapture() == hwnd) ReleaseCapture();
}

// The selection wraps round. With five regions, left from 1 or from no selection goes to 5, and
// right from 5 goes to 1. Each step reaches the parent like a click.
void KeyUp(HWND hwnd, RegionSelectState& s, WPARAM key) {
  if (s.regionCount < 1) return;
  if (key == VK_LEFT || key == VK_UP) {
    s.selected = s.selected <= 1 ? s.regionCount : s.selected - 1;
  } else if (key == VK_RIGHT || key == VK_DOWN) {
    s.selected = s.selected >= s.regionCount ? 1 : s.selected + 1;
  } else {
    return;
  }
  Notify(hwnd, s.selected - 1);
  Repaint(hwnd);
}

void Destroy(HWND hwnd) {
  RegionSelectState* s = StateOf(hwnd);
  if (!s) return;
  DeleteRegions(*s);
  FreePicture(*s);
  CloseTheme(*s);
  // The word is cleared before the block is freed, so a later message finds no state and goes to
  // DefWindowProcW.
  SetWindowLongPtrW(hwnd, 0, 0);
  HeapFree(GetProcessHeap(), 0, s);
}

}  // namespace

HPALETTE CreateRegionBitmapPalette(const BITMAPINFOHEADER* dib) { return CreateDibPalette(dib); }

LRESULT CALLBACK RegionSelectWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    void* block = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(RegionSelectState));
    // Returning FALSE from WM_NCCREATE makes the window's creation fail, so no window exists
    // without its block.
    if (!block) return FALSE;
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(new (block) RegionSelectState{}));
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  if (msg == WM_NCDESTROY) {
    Destroy(hwnd);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  RegionSelectState* s = StateOf(hwnd);
  if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      s->style = static_cast<DWORD>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->style);
      OpenTheme(hwnd, *s);
      return 0;
    case WM_PAINT:
      PaintRegionControl(hwnd, *s);
      return 0;
    case WM_GETDLGCODE:
      // Keeps the dialog manager from using the arrow keys to move between controls, so KeyUp
      // receives them.
      return DLGC_WANTARROWS;
    case WM_SETFOCUS:
      s->hasFocus = 1;
      Repaint(hwnd);
      return 0;
    case WM_KILLFOCUS:
      // Losing the focus also cancels a press under way, so the button release that follows picks
      // nothing.
      s->pressed = s->hasFocus = s->hot = 0;
      if (!(s->style & RGNS_NOFOCUSRECT)) Repaint(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
      ButtonDown(hwnd, *s, PointOf(lParam));
      return 0;
    case WM_MOUSEMOVE:
      MouseMove(hwnd, *s, PointOf(lParam));
      return 0;
    case WM_LBUTTONUP:
      ButtonUp(hwnd, *s, PointOf(lParam));
      return 0;
    case WM_KEYUP:
      KeyUp(hwnd, *s, wParam);
      return 0;
    case WM_QUERYNEWPALETTE:
      return RealizeRegionPalette(hwnd, *s);
    case WM_THEMECHANGED:
      if (!ControlEntries().Themed()) break;
      CloseTheme(*s);
      OpenTheme(hwnd, *s);
      return 0;
    default:
      if (msg >= RGNCTL_SETREGIONS && msg <= RGNCTL_SETSTYLE) return ControlMessage(hwnd, s, msg, wParam, lParam);
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
