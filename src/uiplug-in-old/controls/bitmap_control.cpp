// The bitmap control's window procedure: its state, its messages and the
// push-button behaviour. Drawing is in bitmap_paint.cpp.
#include "bitmap_control.h"

#include "bitmap_state.h"
#include "custom_controls.h"
#include "window_state.h"

#include <win/memory.h>
#include <win/resource.h>

namespace {

using LockedState = LockedWindowState<BitmapControlState>;

bool IsPushButton(const BitmapControlState& s) { return (s.style & BMPS_PUSHBUTTON) && !s.disabled; }

bool InHit(const BitmapControlState& s, LPARAM lParam) {
  POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  return PtInRect(&s.layout.hit, p);
}

void NotifyClick(HWND hwnd) {
  SendMessageW(GetParent(hwnd), WM_COMMAND, static_cast<WPARAM>(GetWindowLongPtrW(hwnd, GWLP_ID)), kBitmapControlClick);
}

void FreePicture(BitmapControlState& s) {
  if (s.bitmap) FreeResource(s.bitmap);
  s.bitmap = nullptr;
  s.dib = nullptr;
  if (s.palette) DeleteObject(s.palette);
  s.palette = nullptr;
}

void OpenTheme(HWND hwnd, BitmapControlState& s) {
  const CustomControlEntries& e = ControlEntries();
  if (e.Themed()) s.theme = e.openThemeData(hwnd, u"Button");
}

void CloseTheme(BitmapControlState& s) {
  const CustomControlEntries& e = ControlEntries();
  if (s.theme && e.Themed()) e.closeThemeData(s.theme);
  s.theme = nullptr;
}

void SetBitmap(HWND hwnd, BitmapControlState& s, HMODULE module, WORD id) {
  FreePicture(s);
  s.module = module;
  s.bitmapId = id;
  if (HRSRC res = module ? FindResourceW(module, MAKEINTRESOURCEW(id), RT_BITMAP) : nullptr) {
    s.bitmap = LoadResource(module, res);
    s.dib = s.bitmap ? static_cast<const BITMAPINFOHEADER*>(LockResource(s.bitmap)) : nullptr;
    s.dibSize = SizeofResource(module, res);
    if (!ValidPackedDib(s.dib, s.dibSize)) {
      FreeResource(s.bitmap);
      s.bitmap = nullptr;
      s.dib = nullptr;
    }
  }
  if (s.dib) s.palette = CreateBitmapPalette(s);
  LayoutControl(hwnd, s);
  InvalidateBitmapControl(hwnd, s);
}

LRESULT Create(HWND hwnd, BitmapControlState& s, const CREATESTRUCTW* cs) {
  s.style = static_cast<DWORD>(cs->style);
  OpenTheme(hwnd, s);
  LayoutControl(hwnd, s);
  return 0;
}

void Destroy(HWND hwnd) {
  HGLOBAL h = reinterpret_cast<HGLOBAL>(GetWindowLongPtrW(hwnd, 0));
  if (!h) return;
  if (auto* s = static_cast<BitmapControlState*>(GlobalLock(h))) {
    FreePicture(*s);
    CloseTheme(*s);
    GlobalUnlock(h);
  }
  GlobalFree(h);
  SetWindowLongPtrW(hwnd, 0, 0);
}

void SetFocusState(HWND hwnd, BitmapControlState& s, bool focus) {
  if (focus) {
    if (!IsPushButton(s)) return;
    s.hasFocus = 1;
    RepaintInParent(hwnd);
    return;
  }
  if (IsPushButton(s)) {
    s.hasFocus = 0;
    if (s.style & BMPS_FOCUSRECT) InvalidateBitmapControl(hwnd, s);
  }
  s.buttonDown = 0;
  s.pressedInside = 0;
}

void ButtonDown(HWND hwnd, BitmapControlState& s, LPARAM lParam) {
  if (!IsPushButton(s) || !InHit(s, lParam)) return;
  bool hadFocus = s.hasFocus;
  s.hasFocus = s.buttonDown = s.pressedInside = 1;
  if (hadFocus) {
    InvalidateBitmapControl(hwnd, s);
  } else {
    SetFocus(hwnd);
  }
  SetCapture(hwnd);
}

void MouseMove(HWND hwnd, BitmapControlState& s, LPARAM lParam) {
  if (!IsPushButton(s)) return;
  bool changed = false;
  if (s.buttonDown && s.hasFocus) {
    DWORD inside = InHit(s, lParam) ? 1 : 0;
    changed = inside != s.pressedInside;
    s.pressedInside = inside;
  }
  const CustomControlEntries& e = ControlEntries();
  if (!s.hot && e.trackMouseEvent) {
    TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, hwnd, 0};
    e.trackMouseEvent(&tme);
    s.hot = 1;
    changed = true;
  }
  if (changed) InvalidateBitmapControl(hwnd, s);
}

void ButtonUp(HWND hwnd, BitmapControlState& s, LPARAM lParam) {
  if (!s.disabled && ((s.style & BMPS_PUSHBUTTON) || s.hasFocus)) {
    ReleaseCapture();
    bool click = InHit(s, lParam) && s.hasFocus && s.buttonDown;
    s.pressedInside = 0;
    s.buttonDown = 0;
    if (click) NotifyClick(hwnd);
    InvalidateBitmapControl(hwnd, s);
  }
  s.buttonDown = 0;
}

LRESULT ControlMessage(HWND hwnd, BitmapControlState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case BMPCTL_SETBITMAP:
      SetBitmap(hwnd, s, reinterpret_cast<HMODULE>(wParam), LOWORD(lParam));
      return 0;
    case BMPCTL_GETBITMAP:
      return LOWORD(reinterpret_cast<UINT_PTR>(s.bitmap));
    case BMPCTL_SETCHECK:
      s.checked = static_cast<DWORD>(wParam);
      if (lParam) InvalidateBitmapControl(hwnd, s);
      return 0;
    case BMPCTL_GETCHECK:
      return s.checked;
    case BMPCTL_SETDISABLED:
      s.disabled = static_cast<DWORD>(wParam);
      if (lParam) InvalidateBitmapControl(hwnd, s);
      return 0;
    case BMPCTL_SETCOLORADJUST:
      if (lParam) s.adjust = *reinterpret_cast<const BitmapColorAdjust*>(lParam);
      InvalidateBitmapControl(hwnd, s);
      return 0;
    default:
      return 1;  // 0x405 and 0x406: nothing changes
  }
}

}  // namespace

LRESULT CALLBACK BitmapControlWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BitmapControlState));
    if (!h) return FALSE;
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(h));
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  if (msg == WM_NCDESTROY) {
    Destroy(hwnd);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  LockedState locked(hwnd);
  BitmapControlState* s = locked.get();
  if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      return Create(hwnd, *s, reinterpret_cast<const CREATESTRUCTW*>(lParam));
    case WM_PAINT:
      PaintBitmapControl(hwnd, *s);
      return 0;
    case WM_SETFOCUS:
      SetFocusState(hwnd, *s, true);
      return 0;
    case WM_KILLFOCUS:
      SetFocusState(hwnd, *s, false);
      return 0;
    case WM_LBUTTONDOWN:
      ButtonDown(hwnd, *s, lParam);
      return 0;
    case WM_MOUSEMOVE:
      MouseMove(hwnd, *s, lParam);
      return 0;
    case WM_LBUTTONUP:
      ButtonUp(hwnd, *s, lParam);
      return 0;
    case WM_MOUSELEAVE:
      s->hot = 0;
      InvalidateBitmapControl(hwnd, *s);
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && IsPushButton(*s)) {
        NotifyClick(hwnd);
        InvalidateBitmapControl(hwnd, *s);
      }
      return 0;
    case WM_QUERYNEWPALETTE:
      return RealizeControlPalette(hwnd, *s);
    case WM_THEMECHANGED:
      if (!ControlEntries().Themed()) break;
      {
        bool had = s->theme != nullptr;
        CloseTheme(*s);
        OpenTheme(hwnd, *s);
        if (had != (s->theme != nullptr)) LayoutControl(hwnd, *s);
      }
      return 0;
    default:
      if (msg >= BMPCTL_SETBITMAP && msg <= BMPCTL_SETCOLORADJUST) return ControlMessage(hwnd, *s, msg, wParam, lParam);
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
