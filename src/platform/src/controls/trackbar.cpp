// Trackbars. Every move tells the parent with WM_HSCROLL (WM_VSCROLL for
// TBS_VERT) after the position changed: TB_LINEUP/TB_LINEDOWN for arrow
// keys, TB_PAGEUP/TB_PAGEDOWN for a click beside the thumb or the page keys,
// TB_THUMBTRACK while the thumb is dragged and TB_THUMBPOSITION when it is
// let go, then TB_ENDTRACK.
#include "controls/control.h"
#include "controls/painter.h"

#include <algorithm>
#include <vector>

namespace winplat::controls {

namespace {

// Implements the trackbar's window class, which moves its own thumb and then reports the move to
// the parent. Two functions convert between positions and pixels, and painting, hit testing and
// dragging are built on them. Input from keys, paging clicks and drags passes through one clamping
// step before the parent is told, so the reported position is the stored one. Messages that set
// the position or range change the state without telling the parent.
constexpr int kThumbLength = 11;
// Keeps the thumb inside the control at both ends: at the minimum its centre is at pixel 8, and it
// covers 3 to 14.
constexpr int kMargin = 8;

struct TrackState {
  int min = 0;
  int max = 100;
  int pos = 0;
  int line = 1;
  // Matches the rule applied when the range changes: a fifth of the range, here 100 / 5.
  int page = 20;
  int ticFreq = 1;
  bool dragging = false;
  // The button is held after a click beside the thumb. It lets WM_LBUTTONUP recognise a press that
  // began here and still owes the parent a TB_ENDTRACK.
  bool paging = false;
  bool focused = false;
};

bool Vertical(HWND hwnd) { return StyleOf(hwnd) & TBS_VERT; }

// The position is cut to 16 bits, so -1 reaches the parent as 65535; TBM_GETPOS gives the full
// value.
void Tell(HWND hwnd, WORD code, int pos = 0) {
  HWND parent = GetParent(hwnd);
  if (parent)
    SendMessageW(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                 reinterpret_cast<LPARAM>(hwnd));
}

int Length(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return Vertical(hwnd) ? r.bottom : r.right;
}

// Gives the pixel of the thumb's centre for a position. A control 216 long has a span of 200, so
// position 25 of 0 to 100 lies at 8 + 25 * 200 / 100 = 58. The lower limit of 1 on range avoids a
// division by zero when min equals max.
int PixelOf(HWND hwnd, const TrackState* s, int pos) {
  int span = std::max(1, Length(hwnd) - 2 * kMargin);
  int range = std::max(1, s->max - s->min);
  return kMargin + (pos - s->min) * span / range;
}

// The reverse of PixelOf. Adding half the span rounds to the nearest position: with a span of 200
// and range 0 to 100, pixel 59 gives (51 * 100 + 100) / 200 = 26. The clamp catches a pointer
// dragged beyond either end.
int PosAt(HWND hwnd, const TrackState* s, int pixel) {
  int span = std::max(1, Length(hwnd) - 2 * kMargin);
  int pos = s->min + ((pixel - kMargin) * (s->max - s->min) + span / 2) / span;
  return std::clamp(pos, s->min, s->max);
}

// Clamps and stores the position and returns whether it changed. It does not tell the parent;
// callers do that afterwards with s->pos, since the position they asked for may have been cut.
bool Move(HWND hwnd, TrackState* s, int pos) {
  pos = std::clamp(pos, s->min, std::max(s->min, s->max));
  if (pos == s->pos) return false;
  s->pos = pos;
  InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

RECT ThumbRect(HWND hwnd, const TrackState* s) {
  RECT r;
  GetClientRect(hwnd, &r);
  int at = PixelOf(hwnd, s, s->pos);
  // The extra 1 makes up for the odd length: 5 pixels on either side of the centre and the centre
  // itself make 11.
  if (Vertical(hwnd)) return RECT{r.right / 2 - 10, at - kThumbLength / 2, r.right / 2 + 10, at + kThumbLength / 2 + 1};
  return RECT{at - kThumbLength / 2, r.bottom / 2 - 10, at + kThumbLength / 2 + 1, r.bottom / 2 + 10};
}

void Paint(HWND hwnd, HDC dc, TrackState* s) {
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, ParentBrush(hwnd, dc, WM_CTLCOLORSTATIC));
  bool vertical = Vertical(hwnd);
  RECT channel = vertical ? RECT{r.right / 2 - 2, kMargin, r.right / 2 + 2, r.bottom - kMargin}
                          : RECT{kMargin, r.bottom / 2 - 2, r.right - kMargin, r.bottom / 2 + 2};
  DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
  // The test for a positive ticFreq matters, because with zero the loop below would not advance.
  if (!(StyleOf(hwnd) & TBS_NOTICKS) && s->ticFreq > 0 && s->max > s->min) {
    HBRUSH tick = GetSysColorBrush(COLOR_BTNTEXT);
    // Ticks count from min, so max gets one only if the step fits: 0 to 100 by 30 marks 0, 30, 60
    // and 90.
    for (int v = s->min; v <= s->max; v += s->ticFreq) {
      int at = PixelOf(hwnd, s, v);
      RECT t = vertical ? RECT{r.right / 2 + 12, at, r.right / 2 + 15, at + 1}
                        : RECT{at, r.bottom / 2 + 12, at + 1, r.bottom / 2 + 15};
      FillRect(dc, &t, tick);
    }
  }
  if (!(StyleOf(hwnd) & TBS_NOTHUMB)) {
    RECT thumb = ThumbRect(hwnd, s);
    FillRect(dc, &thumb, GetSysColorBrush(s->dragging ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE));
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
  }
  if (s->focused) {
    RECT f = r;
    PaintFocus(dc, f);
  }
}

// Works out a target that may lie outside the range and leaves the clamping to Move. The parent is
// told even when the thumb was already at the end. TB_ENDTRACK waits for WM_KEYUP, so a key held
// down gives many moves and one end.
void Key(HWND hwnd, TrackState* s, WPARAM vk) {
  WORD code;
  int to;
  switch (vk) {
    case VK_LEFT:
    case VK_UP:
      code = TB_LINEUP;
      to = s->pos - s->line;
      break;
    case VK_RIGHT:
    case VK_DOWN:
      code = TB_LINEDOWN;
      to = s->pos + s->line;
      break;
    case VK_PRIOR:
      code = TB_PAGEUP;
      to = s->pos - s->page;
      break;
    case VK_NEXT:
      code = TB_PAGEDOWN;
      to = s->pos + s->page;
      break;
    case VK_HOME:
      code = TB_TOP;
      to = s->min;
      break;
    case VK_END:
      code = TB_BOTTOM;
      to = s->max;
      break;
    default:
      return;
  }
  Move(hwnd, s, to);
  Tell(hwnd, code, s->pos);
}

LRESULT CALLBACK TrackProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf<TrackState>(hwnd);
  if (!s && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE:
      AttachState<TrackState>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      FreeState<TrackState>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_ERASEBKGND:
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
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->focused = msg == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_KEYDOWN:
      Key(hwnd, s, wParam);
      return 0;
    case WM_KEYUP:
      // The same keys that Key handles; a key added there has to be added here, or its tracking
      // would not be ended.
      if (wParam == VK_LEFT || wParam == VK_RIGHT || wParam == VK_UP || wParam == VK_DOWN || wParam == VK_PRIOR ||
          wParam == VK_NEXT || wParam == VK_HOME || wParam == VK_END)
        Tell(hwnd, TB_ENDTRACK, s->pos);
      return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      SetCapture(hwnd);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT thumb = ThumbRect(hwnd, s);
      // Grabbing the thumb neither moves it nor tells the parent; that begins with the first mouse
      // move that changes the position.
      if (PtInRect(&thumb, p)) {
        s->dragging = true;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
      }
      s->paging = true;
      int at = Vertical(hwnd) ? p.y : p.x;
      // Compared with the thumb's centre; a click before it pages towards min. With page 20,
      // position 50 goes to 30 or 70.
      bool before = at < PixelOf(hwnd, s, s->pos);
      Move(hwnd, s, before ? s->pos - s->page : s->pos + s->page);
      Tell(hwnd, before ? TB_PAGEUP : TB_PAGEDOWN, s->pos);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->dragging) {
        int at = Vertical(hwnd) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
        // Mouse moves that stay within one position send nothing.
        if (Move(hwnd, s, PosAt(hwnd, s, at))) Tell(hwnd, TB_THUMBTRACK, s->pos);
      }
      return 0;
    case WM_LBUTTONUP:
      // Ignores a release whose press did not start on this control.
      if (!s->dragging && !s->paging) return 0;
      ReleaseCapture();
      if (s->dragging) Tell(hwnd, TB_THUMBPOSITION, s->pos);
      // Cleared before the repaint, so the thumb loses its drag colour, and before the parent
      // hears of the end.
      s->dragging = s->paging = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      Tell(hwnd, TB_ENDTRACK, s->pos);
      return 0;
    case TBM_GETPOS:
      return s->pos;
    case TBM_SETPOS:
      // The inner std::max keeps the bounds of std::clamp in order even if max lies below min.
      s->pos = std::clamp(static_cast<int>(lParam), s->min, std::max(s->min, s->max));
      if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_SETRANGE:
      // Both ends are packed as signed 16-bit values; without the cast a minimum of -10 would be
      // read as 65526. Wider ranges need TBM_SETRANGEMIN and TBM_SETRANGEMAX.
      s->min = static_cast<SHORT>(LOWORD(lParam));
      s->max = static_cast<SHORT>(HIWORD(lParam));
      s->pos = std::clamp(s->pos, s->min, std::max(s->min, s->max));
      // Replaces a size set with TBM_SETPAGESIZE, so a caller has to set the range first. The
      // limit of 1 keeps paging alive on short ranges, as 3 / 5 is 0.
      s->page = std::max(1, (s->max - s->min) / 5);
      if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_SETRANGEMIN:
    // The ends change one at a time, so min may pass max in between. Setting min to 200 while max
    // is 100 puts pos at 200 and page at 1 until max follows.
    case TBM_SETRANGEMAX:
      (msg == TBM_SETRANGEMIN ? s->min : s->max) = static_cast<int>(lParam);
      s->pos = std::clamp(s->pos, s->min, std::max(s->min, s->max));
      s->page = std::max(1, (s->max - s->min) / 5);
      if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_GETRANGEMIN:
      return s->min;
    case TBM_GETRANGEMAX:
      return s->max;
    case TBM_SETTICFREQ:
      s->ticFreq = static_cast<int>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_SETPAGESIZE: {
      int old = s->page;
      s->page = static_cast<int>(lParam);
      return old;
    }
    case TBM_GETPAGESIZE:
      return s->page;
    case TBM_SETLINESIZE: {
      int old = s->line;
      s->line = static_cast<int>(lParam);
      return old;
    }
    case TBM_GETLINESIZE:
      return s->line;
    case TBM_GETNUMTICS:
      // Counts the tick at min as well: 0 to 100 by 30 gives 3 + 1 = 4, as Paint draws them.
      return s->ticFreq > 0 ? (s->max - s->min) / s->ticFreq + 1 : 2;
    case TBM_CLEARTICS:
    case TBM_SETTIC:
    case TBM_SETSEL:
    case TBM_SETSELSTART:
    case TBM_SETSELEND:
    case TBM_CLEARSEL:
      return TRUE;
    case TBM_GETTHUMBRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = ThumbRect(hwnd, s);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

void RegisterTrackbar() { RegisterControlClass(TRACKBAR_CLASSW, TrackProc, CS_DBLCLKS, nullptr, nullptr); }

}  // namespace winplat::controls
