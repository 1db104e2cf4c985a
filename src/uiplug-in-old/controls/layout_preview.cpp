// The layout preview's window procedure: its state block, the private
// messages that fill it and the hidden test menu. The pictures are drawn by
// layout_preview_nup.cpp, layout_preview_booklet.cpp and
// layout_preview_poster.cpp.
#include "layout_preview.h"

#include "layout_preview_draw.h"
#include "window_state.h"

#include <win/memory.h>

#include <initializer_list>

namespace {

using LockedPreview = LockedWindowState<LayoutPreviewState>;

// Messages store plain values in a state block kept for each window, and a stored value is not
// drawn until a repaint follows. LayoutPreviewWndProc locks the block and passes value messages to
// StoreValue and menu picks to TestMenuCommand. Both reach the screen through Repaint, whose
// WM_PAINT leads to PaintLayoutPreview, which draws the frame and hands the client rectangle to
// the drawing routine for the mode. The block is made in WM_CREATE and given up in WM_DESTROY, and
// the handlers test for a missing one.
bool IsValueMessage(UINT msg) {
  if (msg < LPV_SETPAPERSIZE || msg > LPV_SETA3FRAME) return false;
  // These four numbers lie inside the range but have no case in StoreValue, so they go on to
  // DefWindowProcW.
  return msg != 4387 && msg != 4388 && msg != 4389 && msg != 4391;
}

// UpdateWindow sends WM_PAINT before it returns, so the painting runs while the caller still holds
// its LockedPreview.
void Repaint(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

// Sizes arrive as two words in lParam: 0x0B9A0834 gives width 0x0834 = 2100 and height 0x0B9A =
// 2970. Values are stored unchecked, so the drawing code has to cope with zero or odd ones.
void StoreValue(HWND hwnd, LayoutPreviewState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
  const WORD lo = LOWORD(lParam), hi = HIWORD(lParam), w = LOWORD(wParam);
  switch (msg) {
    case LPV_SETPAPERSIZE:
      s.paperWidth = lo;
      s.paperHeight = hi;
      break;
    case LPV_SETORIENTATION:
      s.orientation = lo;
      break;
    case LPV_SETBORDER:
      s.border = lo;
      break;
    case LPV_SETLIMITSIZE:
      s.limitWidth = lo;
      s.limitHeight = hi;
      break;
    case LPV_SETNUP:
      s.nupCode = lo;
      s.pageOrder = hi;
      break;
    case LPV_REPAINT:
      if (wParam) Repaint(hwnd);
      break;
    case LPV_SETPAPERKIND:
      s.paperKind = w;
      break;
    case LPV_SETDUPLEX:
      s.duplex = w;
      break;
    case LPV_SETBINDING:
      s.binding = w;
      s.gutter = lo;
      break;
    case LPV_SETOUTPUTSIZE:
      s.outputWidth = lo;
      s.outputHeight = hi;
      break;
    case LPV_SETMODE:
      s.mode = w;
      break;
    case LPV_SETSTAPLE:
      s.stapleCode = w;
      s.stapleSide = lo;
      break;
    case LPV_SETPOSTER:
      s.posterPages = w;
      s.posterAcross = lo;
      s.posterDown = hi;
      break;
    case LPV_SETCROPMARKS:
      s.cropMarks = static_cast<DWORD>(wParam);
      break;
    case LPV_SETOVERLAP:
      s.overlap = static_cast<DWORD>(wParam);
      break;
    case LPV_SETOVERLAPWIDTH:
      s.overlapWidth = w;
      break;
    case LPV_SETPOSTERORIENT:
      s.posterSheetOrientation = w;
      break;
    case LPV_SETRIGHTTOLEFT:
      s.rightToLeft = w;
      break;
    case LPV_SETTWOPAGES:
      s.twoPagesBooklet = w;
      break;
    case LPV_SETRESOURCES:
      s.resourceModule = reinterpret_cast<HMODULE>(wParam);
      break;
    case LPV_SETCOLOR:
      s.colour = w;
      break;
    case LPV_SETSIGNATURE:
      // Kept as a signed 32-bit value because -1 is a valid setting; cut to a WORD it would read
      // 65535 and match no case in the booklet code.
      s.signature = static_cast<LONG>(lParam);
      break;
    case LPV_SETA3FRAME:
      s.a3Frame = w;
      break;
  }
}

struct MenuItem {
  UINT id;
  const char16_t* text;
};
// A null text marks a separator. The ids must stay within the ranges that TestMenuCommand tests,
// since it turns them into values by subtraction.
const MenuItem kMenu[] = {
    {60, u"1-UP"},
    {61, u"2-UP"},
    {62, u"4-UP"},
    {63, u"6-UP"},
    {64, u"9-UP"},
    {65, u"16-UP"},
    {0, nullptr},
    {66, u"1x2"},
    {67, u"4x2"},
    {68, u"2x4"},
    {69, u"3x4"},
    {70, u"4x3"},
    {71, u"5x5"},
    {0, nullptr},
    {10, u"N-UP DEFAULT"},
    {11, u"N-UP LRLR"},
    {12, u"N-UP LLRR"},
    {13, u"N-UP RLRL"},
    {14, u"N-UP RRLL"},
    {0, nullptr},
    {20, u"Border"},
    {0, nullptr},
    {30, u"Duplex None"},
    {31, u"Duplex Vert."},
    {32, u"Duplex Hori."},
    {0, nullptr},
    {40, u"Bainding none"},
    {41, u"Bainding Left"},
    {42, u"Bainding Top"},
    {43, u"Bainding Right"},
    {44, u"Bainding Bottom"},
};

void OpenTestMenu(HWND hwnd, LPARAM lParam) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  for (const MenuItem& item : kMenu) {
    if (item.text) {
      AppendMenuW(menu, MF_STRING, item.id, item.text);
    } else {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    }
  }
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ClientToScreen(hwnd, &p);
  // Without TPM_RETURNCMD the choice comes back as a WM_COMMAND to this window, which is where it
  // is applied.
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, p.x, p.y, 0, hwnd, nullptr);
  DestroyMenu(menu);
}

void TestMenuCommand(HWND hwnd, LayoutPreviewState& s, UINT id) {
  static const WORD kNup[] = {1, 2, 4, 6, 9, 16};
  // Columns sit in the high byte and rows in the low one: id 67 picks 0x402, 4 columns by 2 rows.
  static const WORD kGrids[] = {0x102, 0x402, 0x204, 0x304, 0x403, 0x505};
  if (id >= 60 && id <= 65) {
    s.nupCode = kNup[id - 60];
  } else if (id >= 66 && id <= 71) {
    s.nupCode = kGrids[id - 66];
  } else if (id >= 10 && id <= 14) {
    s.pageOrder = static_cast<WORD>(id - 10);
  } else if (id == kLpvMenuBorder) {
    s.border = s.border ? 0 : 1;
  } else if (id >= 30 && id <= 32) {
    s.duplex = static_cast<WORD>(id - 30);
  } else if (id >= 40 && id <= 44) {
    s.binding = static_cast<WORD>(id - 40);
  }
  Repaint(hwnd);
}

}  // namespace

BOOL GetLayoutPreviewState(HWND hwnd, LayoutPreviewState* out) { return CopyWindowState(hwnd, out); }

LRESULT CALLBACK LayoutPreviewWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      return CreateWindowState<LayoutPreviewState>(hwnd);
    case WM_DESTROY:
      FreeWindowState(hwnd);
      return 0;
    case WM_PAINT:
      PaintWindowState<LayoutPreviewState>(hwnd, PaintLayoutPreview);
      return 0;
    // Nothing is erased here because PaintLayoutPreview fills the whole client area itself, which
    // avoids a flash between the two.
    case WM_ERASEBKGND:
      return 0;
    case WM_LBUTTONDOWN:
      // The comparison with the full mask demands both keys; a plain test for non-zero would
      // accept either one.
      if ((wParam & (MK_CONTROL | MK_SHIFT)) == (MK_CONTROL | MK_SHIFT) && GetWindowLongPtrW(hwnd, 0))
        OpenTestMenu(hwnd, lParam);
      return 0;
    case WM_COMMAND: {
      LockedPreview locked(hwnd);
      if (locked.get()) TestMenuCommand(hwnd, *locked.get(), LOWORD(wParam));
      return 0;
    }
    default:
      break;
  }
  if (IsValueMessage(msg)) {
    LockedPreview locked(hwnd);
    if (locked.get()) StoreValue(hwnd, *locked.get(), msg, wParam, lParam);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void PaintLayoutPreview(HWND hwnd, HDC dc, const LayoutPreviewState& s) {
  HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HPEN face = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
  RECT client;
  GetClientRect(hwnd, &client);
  HGDIOBJ oldPen = SelectObject(dc, shadow);
  HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_BTNFACE));
  Rectangle(dc, client.left, client.top, client.right, client.bottom);
  const int r = client.right - 1, b = client.bottom - 1;
  // LineTo leaves out its end point, so the order decides the corners. In a 100 by 60 client the
  // shadow runs from (0,59) up and across to (98,0); the highlight starts at (99,0), goes down,
  // and ends at x = -1 so that column 0 is still drawn.
  MoveToEx(dc, client.left, b, nullptr);
  LineTo(dc, client.left, client.top);
  LineTo(dc, r, client.top);
  SelectObject(dc, light);
  LineTo(dc, r, b);
  LineTo(dc, client.left - 1, b);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  // Held across the whole drawing, so a picture used many times is loaded once in each paint.
  PreviewPictureScope pictures;
  switch (s.mode) {
    case 0:
      DrawNupLayout(hwnd, dc, s, client);
      break;
    case 1:
      DrawBookletLayout(hwnd, dc, s, client);
      break;
    case 2:
      DrawPosterLayout(hwnd, dc, s, client);
      break;
    default:
      break;
  }
  // A pen must not be deleted while selected, so the old one was put back above.
  for (HPEN pen : {black, light, shadow, face}) DeleteObject(pen);
}
