// The watermark preview's window procedure: its state block and the
// private messages that fill it. The picture is drawn by
// watermark_preview_paint.cpp.
#include "watermark_preview.h"

#include "window_state.h"

#include <win/memory.h>

#include <cstring>

namespace {

using LockedState = LockedWindowState<WatermarkPreviewState>;

// Tells the preview's own messages from the rest. WatermarkPreviewProc passes any other message it
// does not handle itself to DefWindowProcW; these it gives to StoreValue with the window's state
// locked. A message added to StoreValue must be listed here too, or it never arrives there.
bool IsValueMessage(UINT msg) {
  switch (msg) {
    case WMPCTL_SETPAPERSIZE:
    case WMPCTL_SETOFFSET:
    case WMPCTL_SETFONT:
    case WMPCTL_SETANGLE:
    case WMPCTL_SETSIZE:
    case WMPCTL_SETPRESETCOLOR:
    case WMPCTL_SETCOLOR:
    case WMPCTL_REALIZEPALETTE:
    case WMPCTL_SETTEXT:
    case WMPCTL_SETPOSITION:
    case WMPCTL_SETPRINTMARGINS:
    case WMPCTL_SETWMMARGINS:
    case WMPCTL_SETTRIM:
    case WMPCTL_SETRESOURCE:
      return true;
    default:
      return false;
  }
}

void SetColour(WatermarkPreviewState& s, COLORREF colour) {
  // The palette holds the old colour in its middle entry; the next paint
  // builds one for the new colour when the device needs it.
  if (s.palette && colour != s.colour) {
    DeleteObject(s.palette);
    s.palette = nullptr;
  }
  s.colour = colour;
}

// Realizes the palette in the foreground and repaints if any system entries changed. The old
// palette is selected back before the DC is released, so the DC no longer holds the control's
// palette.
void RealizeHeldPalette(HWND hwnd, WatermarkPreviewState& s) {
  if (!s.palette) return;
  HDC dc = GetDC(hwnd);
  if (!dc) return;
  HPALETTE old = SelectPalette(dc, s.palette, FALSE);
  UINT changed = RealizePalette(dc);
  if (old) SelectPalette(dc, old, FALSE);
  ReleaseDC(hwnd, dc);
  if (changed) InvalidateRect(hwnd, nullptr, TRUE);
}

// Returns whether wParam asks for a repaint.
bool StoreValue(HWND hwnd, WatermarkPreviewState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Paired values travel as two 16-bit halves of lParam. Offsets and margins are read as signed,
  // so 0xFFF6 means -10; paper sizes and the angle are not.
  const WORD lo = LOWORD(lParam), hi = HIWORD(lParam);
  switch (msg) {
    case WMPCTL_SETPAPERSIZE:
      s.paperWidth = lo;
      s.paperHeight = hi;
      break;
    case WMPCTL_SETOFFSET:
      s.xOffset = static_cast<SHORT>(lo);
      s.yOffset = static_cast<SHORT>(hi);
      break;
    case WMPCTL_SETFONT:
      // The font is copied, so the caller's LOGFONTW need only last for the call; a null pointer
      // keeps the current font.
      if (lParam) std::memcpy(&s.font, reinterpret_cast<const LOGFONTW*>(lParam), sizeof s.font);
      break;
    case WMPCTL_SETANGLE:
      s.angle = lo;
      break;
    case WMPCTL_SETSIZE:
      s.textSize = lo;
      break;
    case WMPCTL_SETPRESETCOLOR:
      // Only 0 (white) and 50 (mid grey) are told apart; every other value, 100 or 51 alike, gives
      // black.
      SetColour(s, lo == 0 ? RGB(255, 255, 255) : lo == 50 ? RGB(128, 128, 128) : RGB(0, 0, 0));
      break;
    case WMPCTL_SETCOLOR:
      SetColour(s, static_cast<COLORREF>(lParam));
      break;
    case WMPCTL_REALIZEPALETTE:
      RealizeHeldPalette(hwnd, s);
      break;
    case WMPCTL_SETTEXT: {
      // Null text leaves the string empty. Longer text is cut to 63 characters, with the
      // terminator in the 64th place.
      s.text[0] = 0;
      const auto* text = reinterpret_cast<const WCHAR*>(lParam);
      if (text) {
        int n = 0;
        while (n < 63 && text[n]) {
          s.text[n] = text[n];
          ++n;
        }
        s.text[n] = 0;
      }
      break;
    }
    case WMPCTL_SETPOSITION:
      s.position = lo;
      break;
    case WMPCTL_SETPRINTMARGINS:
      s.printMarginX = static_cast<SHORT>(lo);
      s.printMarginY = static_cast<SHORT>(hi);
      break;
    case WMPCTL_SETWMMARGINS:
      s.wmMarginX = static_cast<SHORT>(lo);
      s.wmMarginY = static_cast<SHORT>(hi);
      break;
    case WMPCTL_SETTRIM:
      s.trim = lo;
      break;
    case WMPCTL_SETRESOURCE:
      // The module comes in wParam, which is also the repaint flag, so setting a non-null module
      // always asks for a repaint.
      s.resourceModule = reinterpret_cast<HMODULE>(wParam);
      break;
  }
  return wParam != 0;
}

// The palette is the control's own; the block goes with the window.
void Destroy(HWND hwnd) {
  {
    // The inner block ends the lock before FreeWindowState releases the memory it refers to.
    LockedState locked(hwnd);
    if (locked.get() && locked.get()->palette) DeleteObject(locked.get()->palette);
  }
  FreeWindowState(hwnd);
}

}  // namespace

BOOL GetWatermarkPreviewState(HWND hwnd, WatermarkPreviewState* out) { return CopyWindowState(hwnd, out); }

LRESULT CALLBACK WatermarkPreviewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      return CreateWindowState<WatermarkPreviewState>(hwnd);
    case WM_DESTROY:
      Destroy(hwnd);
      return 0;
    case WM_PAINT:
      PaintWindowState<WatermarkPreviewState>(hwnd, PaintWatermarkPreview);
      return 0;
    case WM_ERASEBKGND:
      // The background is not erased here, which leaves it to the painter.
      return 0;
    default:
      break;
  }
  if (!IsValueMessage(msg)) return DefWindowProcW(hwnd, msg, wParam, lParam);
  bool repaint = false;
  {
    LockedState locked(hwnd);
    // The message is dropped if the window has no state block, for instance after WM_DESTROY has
    // freed it.
    if (!locked.get()) return 0;
    repaint = StoreValue(hwnd, *locked.get(), msg, wParam, lParam);
  }
  // Invalidated once the lock is gone; the paint itself comes later through WM_PAINT.
  if (repaint) InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}
