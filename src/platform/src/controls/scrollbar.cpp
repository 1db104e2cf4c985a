// Scroll bar controls. The bar tells its parent what the user asked for
// (WM_HSCROLL or WM_VSCROLL with SB_ codes, SB_ENDSCROLL when the button is
// let go); the parent moves the thumb with SBM_SETPOS, as on Windows.
#include "controls/control.h"
#include "controls/painter.h"

#include <win/errors.h>

#include <algorithm>
#include <vector>

namespace winplat::controls {

namespace {

// Implements the scroll bar's window class and the SetScrollPos and GetScrollInfo family of calls,
// which do their work by sending it messages. Painting and hit testing share one layout
// calculation, so the part that is drawn is the part that is hit. Mouse and keyboard input is
// reported to the parent, and the stored position changes only when an SBM_ message comes in and
// passes through the function that clamps it. During a drag a separate track position moves the
// thumb, and it stops counting once the button is let go.
struct ScrollState {
  int min = 0;
  int max = 100;
  // Zero means that no page is set: the thumb then gets a length based on the bar's thickness, and
  // pos may go up to max itself.
  UINT page = 0;
  int pos = 0;
  // Takes the place of pos in the layout while dragging is true, so the thumb follows the mouse
  // even if the parent does not answer.
  int trackPos = 0;
  int pressed = -1;  // the part held down
  bool dragging = false;
  int dragOffset = 0;
};

enum Part { kLineUp, kLineDown, kPageUp, kPageDown, kThumb };

bool Vertical(HWND hwnd) { return StyleOf(hwnd) & SBS_VERT; }

struct Geometry {
  int length;  // along the bar
  int arrow;
  int thumbStart;
  int thumbLength;
};

// Lays out the bar in pixels along its length. For a bar 200 long and 16 across, with range 0 to
// 100 and page 10, the arrows take 16 each, the track is 168 and the thumb is 168 * 10 / 101 = 16,
// which leaves 152 free. At position 91 the thumb starts at 16 + 152 = 168 and ends at 184, where
// the second arrow begins.
Geometry Measure(HWND hwnd, const ScrollState* s) {
  RECT r;
  GetClientRect(hwnd, &r);
  Geometry g{};
  g.length = Vertical(hwnd) ? r.bottom : r.right;
  int across = Vertical(hwnd) ? r.right : r.bottom;
  // On a bar too short for two square arrows they share the length: 20 long and 16 across gives 10
  // each and no track.
  g.arrow = std::min(across, g.length / 2);
  int track = std::max(0, g.length - 2 * g.arrow);
  int range = std::max(1, s->max - s->min + 1);
  g.thumbLength =
      s->page ? std::max(8, static_cast<int>(track * static_cast<int>(s->page) / range)) : std::min(track, across);
  // With a page set, span - 1 is the distance from min to the furthest position. For 0 to 100 and
  // page 10 that is 101 - 10 + 1 - 1 = 91.
  int span = std::max(1, range - static_cast<int>(std::max<UINT>(s->page, 1)) + (s->page ? 1 : 0));
  int free = std::max(0, track - g.thumbLength);
  int at = s->dragging ? s->trackPos : s->pos;
  g.thumbStart = g.arrow + (span > 1 ? free * (at - s->min) / (span - 1 ? span - 1 : 1) : 0);
  g.thumbStart = std::clamp(g.thumbStart, g.arrow, g.arrow + free);
  return g;
}

// The arrows are tested first, so they win where a thumb of minimum length would overlap them on a
// tiny bar.
int PartAt(HWND hwnd, const ScrollState* s, LPARAM lParam) {
  int at = Vertical(hwnd) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
  Geometry g = Measure(hwnd, s);
  if (at < g.arrow) return kLineUp;
  if (at >= g.length - g.arrow) return kLineDown;
  if (at < g.thumbStart) return kPageUp;
  if (at >= g.thumbStart + g.thumbLength) return kPageDown;
  return kThumb;
}

// SendMessageW returns after the parent has handled the message, so an SBM_SETPOS sent from its
// handler has already taken effect here. The position travels in 16 bits; a parent with a larger
// range reads nTrackPos through SBM_GETSCROLLINFO instead.
void Tell(HWND hwnd, WORD code, int pos = 0) {
  HWND parent = GetParent(hwnd);
  if (parent)
    SendMessageW(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos),
                 reinterpret_cast<LPARAM>(hwnd));
}

void Paint(HWND hwnd, HDC dc, ScrollState* s) {
  RECT r;
  GetClientRect(hwnd, &r);
  Geometry g = Measure(hwnd, s);
  bool vertical = Vertical(hwnd);
  FillRect(dc, &r, ParentBrush(hwnd, dc, WM_CTLCOLORSCROLLBAR));
  // Turns a stretch along the bar into a rectangle across its full thickness, so the code below
  // need not care about the direction.
  auto span = [&](int from, int to) { return vertical ? RECT{0, from, r.right, to} : RECT{from, 0, to, r.bottom}; };
  bool disabled = !IsWindowEnabled(hwnd);
  PaintArrowButton(dc, span(0, g.arrow), vertical ? Arrow::kUp : Arrow::kLeft, s->pressed == kLineUp, disabled);
  PaintArrowButton(dc, span(g.length - g.arrow, g.length), vertical ? Arrow::kDown : Arrow::kRight,
                   s->pressed == kLineDown, disabled);
  if (!disabled && s->max > s->min) {
    RECT thumb = span(g.thumbStart, g.thumbStart + g.thumbLength);
    FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
  }
}

// Takes over just the fields named in fMask, then clamps the position against the new range and
// page together. A smaller range or a larger page can therefore move pos even without SIF_POS.
void SetInfo(HWND hwnd, ScrollState* s, const SCROLLINFO* info) {
  if (info->fMask & SIF_RANGE) {
    s->min = info->nMin;
    s->max = info->nMax;
  }
  if (info->fMask & SIF_PAGE) s->page = info->nPage;
  if (info->fMask & SIF_POS) s->pos = info->nPos;
  // The last position shows the final page rather than starting at max: range 0 to 100 with page
  // 10 stops at 91. If the page exceeds the range, top falls below min, and the std::max below
  // keeps the bounds of std::clamp in order.
  int top = s->max - (s->page ? static_cast<int>(s->page) - 1 : 0);
  s->pos = std::clamp(s->pos, s->min, std::max(s->min, top));
  InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT CALLBACK ScrollProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf<ScrollState>(hwnd);
  // The cases below use s unchecked, so messages that arrive before the state is attached must
  // leave here.
  if (!s && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE:
      AttachState<ScrollState>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      FreeState<ScrollState>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself; erasing first would only add flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Paint(hwnd, dc, s);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN: {
      int part = PartAt(hwnd, s, lParam);
      s->pressed = part;
      // With the capture set, moves and the release arrive here even when the pointer has left the
      // bar.
      SetCapture(hwnd);
      if (part == kThumb) {
        s->dragging = true;
        // Starts from the current position, so pressing the thumb without moving the mouse does
        // not shift it.
        s->trackPos = s->pos;
      } else {
        Tell(hwnd, static_cast<WORD>(part == kLineUp     ? SB_LINEUP
                                     : part == kLineDown ? SB_LINEDOWN
                                     : part == kPageUp   ? SB_PAGEUP
                                                         : SB_PAGEDOWN));
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->dragging) {
        Geometry g = Measure(hwnd, s);
        int at = Vertical(hwnd) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
        // At least 1, because the next lines divide by it and the thumb may fill the track.
        int free = std::max(1, g.length - 2 * g.arrow - g.thumbLength);
        int top = s->max - (s->page ? static_cast<int>(s->page) - 1 : 0);
        // Puts the middle of the thumb under the pointer. With arrows of 16, a thumb of 16, 152
        // free and top 91, a pointer at 100 gives (100 - 16 - 8) * 91 / 152 = 45.
        int pos = s->min + (at - g.arrow - g.thumbLength / 2) * (top - s->min) / free;
        pos = std::clamp(pos, s->min, std::max(s->min, top));
        if (pos != s->trackPos) {
          s->trackPos = pos;
          Tell(hwnd, SB_THUMBTRACK, pos);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      // The button went down elsewhere, so there is no scroll to end.
      if (s->pressed < 0) return 0;
      // Sent while dragging is still true, so a parent that asks for SIF_TRACKPOS in its handler
      // gets the dragged position and not the old pos.
      if (s->dragging) Tell(hwnd, SB_THUMBPOSITION, s->trackPos);
      s->dragging = false;
      s->pressed = -1;
      ReleaseCapture();
      Tell(hwnd, SB_ENDSCROLL);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_KEYDOWN: {
      // Stands for a key without a scroll code; zero would not do, as it is SB_LINEUP.
      WORD code = 0xFFFF;
      if (wParam == VK_UP || wParam == VK_LEFT) code = SB_LINEUP;
      if (wParam == VK_DOWN || wParam == VK_RIGHT) code = SB_LINEDOWN;
      if (wParam == VK_PRIOR) code = SB_PAGEUP;
      if (wParam == VK_NEXT) code = SB_PAGEDOWN;
      if (wParam == VK_HOME) code = SB_TOP;
      if (wParam == VK_END) code = SB_BOTTOM;
      if (code != 0xFFFF) {
        Tell(hwnd, code);
        Tell(hwnd, SB_ENDSCROLL);
      }
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case SBM_SETPOS: {
      int old = s->pos;
      // Goes through SetInfo so that the new position is clamped like one from SBM_SETSCROLLINFO.
      SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, static_cast<int>(wParam), 0};
      SetInfo(hwnd, s, &info);
      return old;
    }
    case SBM_GETPOS:
      return s->pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int old = s->pos;
      SCROLLINFO info{sizeof info, SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0, 0, 0};
      SetInfo(hwnd, s, &info);
      return old;
    }
    case SBM_GETRANGE:
      if (wParam) *reinterpret_cast<int*>(wParam) = s->min;
      if (lParam) *reinterpret_cast<int*>(lParam) = s->max;
      return 0;
    case SBM_SETSCROLLINFO:
      if (lParam) SetInfo(hwnd, s, reinterpret_cast<const SCROLLINFO*>(lParam));
      // The position after clamping, which may differ from the nPos passed in.
      return s->pos;
    case SBM_GETSCROLLINFO: {
      auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
      if (!info) return FALSE;
      if (info->fMask & SIF_RANGE) {
        info->nMin = s->min;
        info->nMax = s->max;
      }
      if (info->fMask & SIF_PAGE) info->nPage = s->page;
      if (info->fMask & SIF_POS) info->nPos = s->pos;
      // Outside a drag trackPos is stale, so pos is given instead.
      if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s->dragging ? s->trackPos : s->pos;
      return TRUE;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

void RegisterScrollBar() { RegisterControlClass(u"ScrollBar", ScrollProc, CS_DBLCLKS | CS_PARENTDC, nullptr, nullptr); }

}  // namespace winplat::controls

namespace {

// The scroll bar control the calls reach, or null with the error set.
HWND BarControl(HWND hwnd, int bar) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Only bars that are controls of their own are served; SB_HORZ and SB_VERT, which mean a
  // window's built-in bars, fail here.
  if (bar != SB_CTL) {
    SetLastError(ERROR_NO_SCROLLBARS);
    return nullptr;
  }
  return hwnd;
}

}  // namespace

// Returns the previous position. Zero can be a real position or a failure; BarControl sets the
// last error in the second case.
int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
  HWND bar = BarControl(hWnd, nBar);
  return bar ? static_cast<int>(SendMessageW(bar, SBM_SETPOS, static_cast<WPARAM>(nPos), bRedraw)) : 0;
}

int WINAPI GetScrollPos(HWND hWnd, int nBar) {
  HWND bar = BarControl(hWnd, nBar);
  return bar ? static_cast<int>(SendMessageW(bar, SBM_GETPOS, 0, 0)) : 0;
}

BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  HWND bar = BarControl(hWnd, nBar);
  if (!bar) return FALSE;
  // The answer is the old position and not a success flag, so it is dropped.
  SendMessageW(bar, bRedraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(nMinPos), nMaxPos);
  return TRUE;
}

BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos) {
  HWND bar = BarControl(hWnd, nBar);
  if (!bar) return FALSE;
  SendMessageW(bar, SBM_GETRANGE, reinterpret_cast<WPARAM>(lpMinPos), reinterpret_cast<LPARAM>(lpMaxPos));
  return TRUE;
}

int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw) {
  HWND bar = BarControl(hwnd, nBar);
  return bar && lpsi ? static_cast<int>(SendMessageW(bar, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(lpsi)))
                     : 0;
}

// The caller's fMask chooses which fields are filled in; the others keep what they held.
BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi) {
  HWND bar = BarControl(hwnd, nBar);
  return bar && lpsi ? static_cast<BOOL>(SendMessageW(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)))
                     : FALSE;
}
